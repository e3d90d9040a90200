#include "system/windows_support.h"

namespace zv {
namespace {

// An absolute path in the extended form: "\\?\" before a drive, "\\?\UNC\" for a share.
std::wstring with_long_prefix(std::wstring full) {
    if (full.starts_with(L"\\\\?\\")) {
        return full;
    }
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::string system_folder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return "C:\\Windows\\System32";
    }
    return narrow(std::wstring_view(buffer, length));
}

}  // namespace

std::wstring widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring win32_path(const std::string& path) {
    const std::wstring wide = widen(path);
    if (wide.starts_with(L"\\\\?\\")) {
        return wide;
    }
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return wide;
    }
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    full.resize(written);
    // Short paths stay as they are, so error messages and child processes see familiar text.
    if (full.size() < 240) {
        return full;
    }
    return with_long_prefix(std::move(full));
}

std::wstring extended_path(const std::string& path) {
    return with_long_prefix(win32_path(path));
}

std::string without_long_prefix(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        return "\\\\" + narrow(path.substr(8));
    }
    if (path.starts_with(L"\\\\?\\")) {
        return narrow(path.substr(4));
    }
    return narrow(path);
}

std::string system_tool(std::string_view name) {
    return system_folder() + "\\" + std::string(name);
}

}  // namespace zv
