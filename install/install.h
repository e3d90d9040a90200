// The whole installation as one call, without any user interface.
#pragma once

#include <string>

#include "install/extract.h"

namespace zv {

// Creates the folder, removes local state, unpacks the payload, makes the root-level copies, the
// shortcuts asked for, the marker file, the uninstaller copy and the uninstall entry. A relative
// *requested* folder is made absolute against the current folder before anything happens; the
// marker file and the uninstall entry name it so. Returns the folder installed into, absolute and
// in normal form.
std::string perform_install(const std::string& requested, const std::string& payload_zip,
                            bool make_desktop_shortcuts, bool make_start_shortcuts,
                            const ProgressCallback& progress = {});

// Removes the state files that the suite's applications leave behind. Never fails.
void cleanup_local_state(const std::string& target) noexcept;

// Copies the applications to the folder's root under the names earlier installations used.
void ensure_root_compatibility_exes(const std::string& target);

// Places the copy of the installer that the uninstall entry starts.
void install_uninstaller(const std::string& target);

// Whether *name* matches *pattern* ("*" any run, "?" one character) without regard to case.
bool matches_pattern_ignoring_case(const std::string& pattern, const std::string& name);

}  // namespace zv
