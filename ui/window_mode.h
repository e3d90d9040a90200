// The installer window as a run mode.
#pragma once

#include "extract/archive_location.h"

namespace zv {

// Builds the installer window, which installs from the archive at *payload*, and runs the event
// loop until it is destroyed; returns the exit status.
int run_window_mode(const ArchiveLocation& payload);

}  // namespace zv
