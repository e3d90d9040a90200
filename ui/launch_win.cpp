#include <windows.h>

#include <string>

#include "system/error.h"
#include "ui/launch.h"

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

void start_program(const std::string& program, const std::string& working_dir) {
    const std::wstring application = to_utf16(program);
    const std::wstring folder = to_utf16(working_dir);
    // The program's own path, quoted, is its whole command line: no argument follows it.
    std::wstring command_line = L"\"" + application + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &started)) {
        throw system_failure(last_system_error(), "Cannot start " + program);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

}  // namespace zv
