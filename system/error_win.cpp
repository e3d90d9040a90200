#include <windows.h>

#include <cerrno>

#include "system/error.h"
#include "system/windows_support.h"

namespace zv {
namespace {

// Win32 error codes described in the system's own words.
class Win32Category : public std::error_category {
  public:
    const char* name() const noexcept override { return "win32"; }
    std::string message(int code) const override {
        wchar_t* buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
        LocalFree(buffer);
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' ||
                                 text.back() == L' ' || text.back() == L'.')) {
            text.pop_back();
        }
        if (text.empty()) {
            return "Windows error " + std::to_string(code);
        }
        return narrow(text);
    }
};

}  // namespace

const std::error_category& win32_category() {
    static const Win32Category category;
    return category;
}

std::error_code last_system_error() {
    return {static_cast<int>(GetLastError()), win32_category()};
}

bool is_access_denied(const std::error_code& code) {
    if (code.category() == win32_category() || code.category() == std::system_category()) {
        switch (code.value()) {
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
            case ERROR_WRITE_PROTECT:
                return true;
            default:
                return false;
        }
    }
    if (code.category() == std::generic_category()) {
        return code.value() == EACCES || code.value() == EPERM;
    }
    return false;
}

}  // namespace zv
