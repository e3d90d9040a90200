// Starting another program from the window.
#pragma once

#include <string>

namespace zv {

// Starts *program* without arguments in *working_dir*, without a console window and without
// waiting for it; it keeps this process's standard handles. Throws std::system_error when the
// program cannot be started.
void start_program(const std::string& program, const std::string& working_dir);

}  // namespace zv
