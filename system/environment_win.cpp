#include <windows.h>

#include <vector>

#include "system/environment.h"
#include "system/error.h"
#include "system/windows_support.h"

namespace zv {

std::optional<std::string> get_env(const std::string& name) {
    const std::wstring wide_name = widen(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    }
    std::wstring value(size, L'\0');
    const DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(written);
    return narrow(value);
}

std::string home_dir() {
    if (auto profile = get_env("USERPROFILE"); profile && !profile->empty()) {
        return *profile;
    }
    auto drive = get_env("HOMEDRIVE");
    auto path = get_env("HOMEPATH");
    if (drive && path) {
        return *drive + *path;
    }
    return "C:\\";
}

std::string self_executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            throw_last_error("Cannot find the path of the running program");
        }
        if (length < buffer.size()) {
            return narrow(std::wstring_view(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

unsigned long current_process_id() {
    return GetCurrentProcessId();
}

std::string temp_dir() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    std::wstring path(buffer, length);
    if (path.size() > 3 && path.back() == L'\\') {
        path.pop_back();
    }
    return narrow(path);
}

std::string local_date_text() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

}  // namespace zv
