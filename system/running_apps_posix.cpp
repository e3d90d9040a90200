#include "system/running_apps.h"

namespace zv {

// The suite's applications are Windows programs: on this system none of them can be running.
std::vector<RunningProcess> running_zorvik_processes(const std::string&) {
    return {};
}

void terminate_processes(const std::vector<RunningProcess>&) noexcept {}

}  // namespace zv
