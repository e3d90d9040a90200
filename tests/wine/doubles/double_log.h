// What the test doubles share: their arguments as UTF-16, and a log in the test's folder.
//
// A double started without a console (CREATE_NO_WINDOW) has nowhere to report but a file: each
// appends UTF-8 lines to "<name>.log" in the folder that ZV_WINE_TEST_DIR names, an environment
// variable of the test that reaches the double through every process in between.
#pragma once

#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::doubles {

inline std::string utf8(std::wstring_view text) {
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

inline std::wstring environment_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// The test's folder, or nothing when the double runs outside a test.
inline std::wstring test_dir() {
    return environment_variable(L"ZV_WINE_TEST_DIR");
}

// Appends *fields*, separated by tabs, as one line to the double's log.
inline void log_line(const wchar_t* name, const std::vector<std::wstring>& fields) {
    const std::wstring folder = test_dir();
    if (folder.empty()) {
        return;
    }
    std::string line;
    for (const std::wstring& field : fields) {
        line += (line.empty() ? "" : "\t") + utf8(field);
    }
    line += '\n';
    const std::wstring path = folder + L"\\" + name + L".log";
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The arguments after the program, as the C runtime split the command line.
inline std::vector<std::wstring> arguments(int argc, wchar_t** argv) {
    return std::vector<std::wstring>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// The process id that *text* spells in decimal as a whole; nothing when it spells anything else.
inline std::optional<unsigned long> process_id(const std::wstring& text) {
    wchar_t* end = nullptr;
    const unsigned long id = std::wcstoul(text.c_str(), &end, 10);
    if (text.empty() || *end != L'\0') {
        return std::nullopt;
    }
    return id;
}

// Logs a call that the double does not know, with its arguments, and returns its exit status.
inline int unexpected_call(const wchar_t* name, const std::vector<std::wstring>& args) {
    std::vector<std::wstring> fields = {L"unexpected"};
    fields.insert(fields.end(), args.begin(), args.end());
    log_line(name, fields);
    return 1;
}

// Writes bytes to standard output as they are.
inline void write_out(std::string_view bytes) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && !bytes.empty()) {
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

}  // namespace zv::doubles
