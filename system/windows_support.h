// What the Windows bodies share: UTF-8 and UTF-16 conversions at the boundary of the API, long
// path forms, owners of handles and registry keys, the system's own tools, and the error category
// of Win32 codes. Included by *_win.cpp files only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <system_error>

namespace zv {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// A path in the form the wide file functions take: made absolute, and given the "\\?\" prefix
// when it is long, so paths beyond 260 characters work.
std::wstring win32_path(const std::string& path);
// The same with the prefix whatever the length, for walking a tree whose deeper entries may pass
// the usual limit.
std::wstring extended_path(const std::string& path);
// *path* without the long-path prefix ("\\?\C:\x" is "C:\x", "\\?\UNC\host\share" is
// "\\host\share"), as people and child processes know it.
std::string without_long_prefix(std::wstring_view path);

// One of the system's tools by its path inside the system folder (normally C:\Windows\System32):
// "cmd.exe", POWERSHELL. The system's own tools are started by full path, never looked up beside
// the installer or in the current folder.
std::string system_tool(std::string_view name);
inline constexpr std::string_view POWERSHELL = "WindowsPowerShell\\v1.0\\powershell.exe";

// Win32 error codes, described by FormatMessageW.
const std::error_category& win32_category();

// The owner of one kernel handle: closed when the owner goes. Empty is null or
// INVALID_HANDLE_VALUE, whichever the function that opened it answers on failure.
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // Where a function writes a new handle; the owner must be empty.
    HANDLE* out() { return &handle_; }
    void reset() {
        if (*this) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

// The owner of one open registry key.
class UniqueKey {
  public:
    UniqueKey() = default;
    ~UniqueKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    UniqueKey(const UniqueKey&) = delete;
    UniqueKey& operator=(const UniqueKey&) = delete;

    HKEY get() const { return key_; }
    // Where RegOpenKeyExW or RegCreateKeyExW writes the key; the owner must be empty.
    HKEY* out() { return &key_; }

  private:
    HKEY key_ = nullptr;
};

}  // namespace zv
