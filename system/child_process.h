// Child processes: started from an argument vector (never a command line assembled from text), the
// program named by its full path and never looked up on the search path or in the current folder.
// On Windows every child is created without a console window.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zv {

// Variables added to (or replacing those of) the environment the child inherits. Data that a
// script needs travels this way, never inside the script's text.
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

struct CapturedRun {
    int exit_status = -1;  // the exit code; 128 + signal number when a signal ended it
    std::string output;    // everything the child wrote to its standard output
};

// Runs *program* with *arguments* and waits for it to end. Standard input is empty, standard
// output is captured, standard error is discarded. Throws std::system_error when the program
// cannot be started; its exit status is only reported.
CapturedRun run_and_capture(const std::string& program, const std::vector<std::string>& arguments,
                            const EnvironmentAdditions& environment = {});

// Runs *program* and waits for it to end, all of its output discarded; returns its exit status.
// Throws std::system_error when the program cannot be started.
int run_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                 const EnvironmentAdditions& environment = {});

// Starts *program* in *working_dir* and returns at once. The child has no standard input or
// output, is detached from this process's session and console, and outlives this process.
// Throws std::system_error when it cannot be started (also when *working_dir* cannot be entered).
void start_detached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& working_dir, const EnvironmentAdditions& environment = {});

}  // namespace zv
