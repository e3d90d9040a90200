#include <windows.h>

#include <string>

#include "ui/fonts.h"

namespace zv {
namespace {

std::wstring to_utf16(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

}  // namespace

bool register_private_font(const std::string& path) {
    return AddFontResourceExW(to_utf16(path).c_str(), FR_PRIVATE, nullptr) > 0;
}

}  // namespace zv
