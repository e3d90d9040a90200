#include <windows.h>

#include "system/windows_support.h"
#include "ui/fonts.h"

namespace zv {

bool register_private_font(const std::string& path) {
    return AddFontResourceExW(widen(path).c_str(), FR_PRIVATE, nullptr) > 0;
}

}  // namespace zv
