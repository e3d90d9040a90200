// Programs that run from a folder: finding them by their executables' names, and ending them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// One running program.
struct RunningProcess {
    std::string pid;   // the process identifier in decimal; empty when the query gave none
    std::string name;  // the executable's file name as the system reports it; may be empty
    std::string path;  // the executable's full path

    bool operator==(const RunningProcess&) const = default;
};

// The running programs named like one of *names* whose executable lies inside *target* (compared
// by whole path components, without regard to case), in the order the system lists them. Every
// problem of the query (no PowerShell, no output, output that is not JSON) gives an empty list.
// Where the system has no PowerShell, nothing is started and the list is empty.
std::vector<RunningProcess> running_processes(std::span<const std::string_view> names,
                                              const std::string& target);

// Ends each listed process together with its child processes. Never fails.
void terminate_processes(const std::vector<RunningProcess>& processes) noexcept;

// What the bodies above are made of, the same on every system.

// The arguments after the program with which Windows PowerShell is asked for the processes of the
// executables *names*, as compressed JSON of ProcessId, Name and ExecutablePath. The command first
// sets PowerShell's output encoding to UTF-8 (without byte-order mark): redirected output would
// otherwise arrive in the console's code page, where a path with characters outside it turns
// into question marks and no longer matches its folder.
std::vector<std::string> process_query_arguments(std::span<const std::string_view> names);

// The processes of the query's *output* that lie inside *target*: the output trimmed, one JSON
// object or an array of them. Output that is empty, not JSON or not such objects gives an empty
// list. Paths are Windows paths.
std::vector<RunningProcess> parse_process_query(std::string_view output, std::string_view target);

// Runs the query with the PowerShell at *powershell* and returns what parse_process_query makes of
// its output, read as UTF-8; a PowerShell that cannot be started gives an empty list. Its exit
// status is not examined.
std::vector<RunningProcess> query_running_processes(const std::string& powershell,
                                                    std::span<const std::string_view> names,
                                                    const std::string& target);

// The arguments after the program with which taskkill ends the process *pid* and its children,
// forcibly.
std::vector<std::string> taskkill_arguments(const std::string& pid);

// Runs the taskkill at *taskkill* for each listed process that has a pid, one after the other,
// waiting for each and ignoring every failure (also a taskkill that cannot be started).
void end_processes(const std::string& taskkill,
                   const std::vector<RunningProcess>& processes) noexcept;

}  // namespace zv
