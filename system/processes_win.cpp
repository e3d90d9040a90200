#include "system/processes.h"
#include "system/windows_support.h"

namespace zv {

std::vector<RunningProcess> running_processes(std::span<const std::string_view> names,
                                              const std::string& target) {
    try {
        return query_running_processes(system_tool(POWERSHELL), names, target);
    } catch (const std::exception&) {
        return {};
    }
}

void terminate_processes(const std::vector<RunningProcess>& processes) noexcept {
    try {
        end_processes(system_tool("taskkill.exe"), processes);
    } catch (const std::exception&) {
        // Without the system folder there is no taskkill to run.
    }
}

}  // namespace zv
