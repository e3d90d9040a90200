// Stands in for tasklist (Wine's prints nothing), for the one use the deferred removal makes of it:
//
//   tasklist /FI "PID eq N"
//
// It answers truthfully: a table row with the process's image name and N while process N runs,
// otherwise the line real tasklist prints when nothing matches. Log lines ("tasklist.log"):
// "N running", "N ended", or "unexpected <argument>...".
#include <windows.h>

#include <cwchar>
#include <string>

#include "double_log.h"

namespace {

using namespace zv::doubles;

// The file name of the running process *pid*, or nothing when it does not run.
std::wstring running_image(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return {};
    }
    std::wstring name;
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        wchar_t path[32768];
        DWORD size = 32768;
        name = QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size)
                                                                   : L"unknown.exe";
        name = name.substr(name.find_last_of(L"\\/") + 1);
    }
    CloseHandle(process);
    return name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args = arguments(argc, argv);
    const bool filter = args.size() == 2 && args[0] == L"/FI" && args[1].rfind(L"PID eq ", 0) == 0;
    const std::optional<unsigned long> pid = filter ? process_id(args[1].substr(7)) : std::nullopt;
    if (!pid) {
        return unexpected_call(L"tasklist", args);
    }
    const std::wstring image = running_image(*pid);
    const std::wstring id = std::to_wstring(*pid);
    log_line(L"tasklist", {id, image.empty() ? L"ended" : L"running"});
    if (image.empty()) {
        write_out("INFO: No tasks are running which match the specified criteria.\r\n");
        return 0;
    }
    std::string row = utf8(image);
    row.resize(std::max<std::size_t>(row.size() + 1, 26), ' ');
    write_out(
        "\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n"
        "========================= ======== ================ =========== ============\r\n" +
        row + utf8(id) + " Console                    1     10,000 K\r\n");
    return 0;
}
