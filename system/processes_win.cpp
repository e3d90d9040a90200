#include <windows.h>

#include "system/processes.h"
#include "system/windows_support.h"

namespace zv {

std::vector<RunningProcess> running_zorvik_processes(const std::string& target) {
    try {
        return query_running_processes(
            system_folder() + "\\WindowsPowerShell\\v1.0\\powershell.exe", target);
    } catch (const std::exception&) {
        return {};
    }
}

void terminate_processes(const std::vector<RunningProcess>& processes) noexcept {
    try {
        end_processes(system_folder() + "\\taskkill.exe", processes);
    } catch (const std::exception&) {
        // Without the system folder there is no taskkill to run.
    }
}

std::string query_output_text(const std::string& bytes) {
    if (bytes.empty()) {
        return {};
    }
    // PowerShell runs in a console of its own (no window), which starts in the OEM code page.
    const UINT code_page = GetOEMCP();
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), length);
    return narrow(wide);
}

}  // namespace zv
