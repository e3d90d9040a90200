// The suite's applications that run from an installation folder: finding them, listing them for a
// question, and ending them.
#pragma once

#include <string>
#include <vector>

namespace zv {

// One running suite application as the system reports it.
struct RunningProcess {
    std::string pid;   // decimal; empty when the system gave none
    std::string name;  // the executable's file name, for example "Zorvik Quor.exe"; may be empty
    std::string path;  // the executable's full path

    bool operator==(const RunningProcess&) const = default;
};

// The suite's processes whose executable lies under *target*, in the order the system lists them.
// Every problem of the query counts as no running application.
std::vector<RunningProcess> running_zorvik_processes(const std::string& target);

// Ends each process that has a pid, with its child processes. Never fails.
void terminate_processes(const std::vector<RunningProcess>& processes) noexcept;

// The list of applications shown in questions: the distinct non-empty names sorted by character
// code, one "• name" line each; "• Zorvik applications" when no process has a name.
std::string app_list_text(const std::vector<RunningProcess>& processes);

}  // namespace zv
