// The programs looked for are Windows programs: without Windows none of them can be running here,
// and there is neither PowerShell to ask nor taskkill to end them.
#include "system/processes.h"

namespace zv {

std::vector<RunningProcess> running_processes(std::span<const std::string_view>,
                                              const std::string&) {
    return {};
}

void terminate_processes(const std::vector<RunningProcess>&) noexcept {}

}  // namespace zv
