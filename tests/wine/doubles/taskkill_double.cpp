// Stands in for taskkill, whose Wine version rejects /T. It accepts exactly what the installer
// sends,
//
//   taskkill /PID N /T /F
//
// and ends process N and every process below it, forcibly, as the real one does. Log lines
// ("taskkill.log"): "N ended", "N not found", or "unexpected <argument>...".
//
// When the test's folder holds "taskkill.hold", it first writes "taskkill.waiting" there and
// waits (at most a minute) for "taskkill.release": the test sees the caller in the middle of the
// call.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <cwchar>
#include <map>
#include <string>

#include "double_log.h"

namespace {

using namespace zv::doubles;

// Each process's children, from a snapshot of all processes.
std::multimap<DWORD, DWORD> children_by_parent() {
    std::multimap<DWORD, DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return children;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != entry.th32ParentProcessID) {
            children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return children;
}

bool end_tree(DWORD pid, const std::multimap<DWORD, DWORD>& children) {
    const auto [first, last] = children.equal_range(pid);
    for (auto it = first; it != last; ++it) {
        end_tree(it->second, children);
    }
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return false;
    }
    const bool ended = TerminateProcess(process, 1) != 0;
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
    return ended;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args = arguments(argc, argv);
    const bool fixed =
        args.size() == 4 && args[0] == L"/PID" && args[2] == L"/T" && args[3] == L"/F";
    const std::optional<unsigned long> pid = fixed ? process_id(args[1]) : std::nullopt;
    if (!pid) {
        return unexpected_call(L"taskkill", args);
    }
    const std::wstring folder = test_dir();
    if (!folder.empty() &&
        GetFileAttributesW((folder + L"\\taskkill.hold").c_str()) != INVALID_FILE_ATTRIBUTES) {
        HANDLE waiting = CreateFileW((folder + L"\\taskkill.waiting").c_str(), GENERIC_WRITE, 0,
                                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        CloseHandle(waiting);
        const std::wstring release = folder + L"\\taskkill.release";
        for (int waited = 0;
             waited < 60000 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES;
             waited += 50) {
            Sleep(50);
        }
    }
    const bool ended = end_tree(*pid, children_by_parent());
    log_line(L"taskkill", {args[1], ended ? L"ended" : L"not found"});
    write_out(ended ? "SUCCESS: The process with PID " + utf8(args[1]) + " has been terminated.\r\n"
                    : "ERROR: The process \"" + utf8(args[1]) + "\" not found.\r\n");
    return ended ? 0 : 128;
}
