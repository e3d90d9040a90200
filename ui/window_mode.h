// The installer window as a run mode.
#pragma once

namespace zv {

// Builds the installer window and runs the event loop until it is destroyed; returns the exit
// status.
int run_window_mode();

}  // namespace zv
