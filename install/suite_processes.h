// The suite's applications that run from an installation folder, and how the questions before
// they are closed name them.
#pragma once

#include <string>
#include <vector>

#include "system/processes.h"

namespace zv {

// The suite's applications whose executable lies inside *target*: running_processes() for the
// suite's application names.
std::vector<RunningProcess> running_zorvik_processes(const std::string& target);

// The lines listing the applications in the questions before they are closed: the distinct
// names, sorted by character code, each as "• name" on its own line; "• Zorvik applications"
// when no process has a name.
std::string app_list(const std::vector<RunningProcess>& processes);

}  // namespace zv
