#include <windows.h>

#include "system/text.h"
#include "system/windows_support.h"

namespace zv {

std::string to_lower(std::string_view text) {
    std::wstring wide = widen(text);
    if (wide.empty()) {
        return {};
    }
    const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                                   static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    std::wstring lower(static_cast<std::size_t>(size), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                  static_cast<int>(wide.size()), lower.data(), size, nullptr, nullptr, 0);
    return narrow(lower);
}

}  // namespace zv
