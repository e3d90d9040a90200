// The installer window as a run mode.
#pragma once

#include "extract/archive_location.h"
#include "install/carried_resources.h"

namespace zv {

// Builds the installer window, drawn with the files of *resources*, which installs from the
// archive at *payload*, and runs the event loop until it is destroyed; returns the exit status.
int run_window_mode(const ArchiveLocation& payload, const WindowResources& resources);

}  // namespace zv
