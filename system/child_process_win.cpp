#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "system/child_process.h"
#include "system/command_line.h"
#include "system/error.h"
#include "system/windows_support.h"

namespace zv {
namespace {

// The program and the arguments, each quoted where the child's command-line parser would not
// give it back unchanged otherwise.
std::wstring command_line(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = quote_arg_if_needed(program);
    for (const std::string& argument : arguments) {
        line += ' ' + quote_arg_if_needed(argument);
    }
    return widen(line);
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// This process's environment with the additions set, as a block for CreateProcessW.
std::wstring environment_block(const EnvironmentAdditions& additions) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            entries.emplace_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : additions) {
        const std::wstring wide_name = widen(name);
        std::erase_if(entries, [&](const std::wstring& entry) {
            const auto equals = entry.find(L'=', 1);
            return equals != std::wstring::npos &&
                   same_name(std::wstring_view(entry).substr(0, equals), wide_name);
        });
        entries.push_back(wide_name + L"=" + widen(value));
    }
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

HANDLE open_null(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                       0, nullptr);
}

// Starts the child with exactly the given handles inherited as its standard input, output and
// error, and no other handle of this process; returns the owner of the child's process handle.
UniqueHandle start(const std::string& program, const std::vector<std::string>& arguments,
                   const EnvironmentAdditions& environment, const std::string& working_dir,
                   HANDLE in, HANDLE out, HANDLE err, DWORD extra_flags) {
    std::vector<HANDLE> inherited = {in, out};
    if (err != out) {
        inherited.push_back(err);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                   nullptr)) {
        throw_last_error("Cannot start " + program);
    }
    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = in;
    info.StartupInfo.hStdOutput = out;
    info.StartupInfo.hStdError = err;
    info.lpAttributeList = attributes;

    std::wstring line = command_line(program, arguments);
    std::wstring block = environment_block(environment);
    const std::wstring folder = working_dir.empty() ? std::wstring() : widen(working_dir);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(
        widen(program).c_str(), line.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | extra_flags,
        block.data(), folder.empty() ? nullptr : folder.c_str(), &info.StartupInfo, &process);
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!started) {
        SetLastError(error);
        throw_last_error("Cannot start " + program);
    }
    CloseHandle(process.hThread);
    return UniqueHandle(process.hProcess);
}

int wait_for(const UniqueHandle& process) {
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

}  // namespace

CapturedRun run_and_capture(const std::string& program, const std::vector<std::string>& arguments,
                            const EnvironmentAdditions& environment) {
    UniqueHandle read_end;
    UniqueHandle write_end;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(read_end.out(), write_end.out(), &inherit, 0)) {
        throw_last_error("Cannot start " + program);
    }
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
    UniqueHandle in(open_null(GENERIC_READ));
    UniqueHandle err(open_null(GENERIC_WRITE));
    const UniqueHandle process =
        start(program, arguments, environment, "", in.get(), write_end.get(), err.get(), 0);
    write_end.reset();
    CapturedRun result;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(read_end.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        result.output.append(buffer, read);
    }
    result.exit_status = wait_for(process);
    return result;
}

int run_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                 const EnvironmentAdditions& environment) {
    UniqueHandle in(open_null(GENERIC_READ));
    UniqueHandle out(open_null(GENERIC_WRITE));
    return wait_for(start(program, arguments, environment, "", in.get(), out.get(), out.get(), 0));
}

void start_detached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& working_dir, const EnvironmentAdditions& environment) {
    UniqueHandle in(open_null(GENERIC_READ));
    UniqueHandle out(open_null(GENERIC_WRITE));
    start(program, arguments, environment, working_dir, in.get(), out.get(), out.get(),
          CREATE_NEW_PROCESS_GROUP);
}

}  // namespace zv
