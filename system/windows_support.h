// What the Windows bodies share: UTF-8 and UTF-16 conversions at the boundary of the API, long
// path forms, and the error category of Win32 codes. Included by *_win.cpp files only.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace zv {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// A path in the form the wide file functions take: made absolute, and given the "\\?\" prefix
// when it is long, so paths beyond 260 characters work.
std::wstring win32_path(const std::string& path);

// The system folder (normally C:\Windows\System32), from which the system's own tools are
// started by full path, never looked up beside the installer or in the current folder.
std::string system_folder();

// Win32 error codes, described by FormatMessageW.
const std::error_category& win32_category();

}  // namespace zv
