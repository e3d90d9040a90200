// The whole installation as one call, without any user interface.
#pragma once

#include <string>

#include "extract/extract.h"

namespace zv {

// What an installation makes besides the suite's files: the shortcuts the user asked for.
struct InstallOptions {
    bool desktop_shortcuts = false;
    bool start_menu_shortcuts = false;
};

// Creates the folder, removes local state, unpacks the archive at *payload*, makes the root-level
// copies, the shortcuts that *options* ask for, the marker file, the uninstaller copy and the
// uninstall entry. A relative *requested* folder is made absolute against the current folder
// before anything happens; the marker file and the uninstall entry name it so. Returns the folder
// installed into, absolute and in normal form. Besides its arguments it asks the environment for
// the running program's own file (the uninstaller copy), the user's folders (locations.h) and
// today's date (the uninstall entry).
std::string perform_install(const std::string& requested, const ArchiveLocation& payload,
                            const InstallOptions& options = {},
                            const ProgressCallback& progress = {});

// Refuses (InstallerError) a target for which a path that the installation creates would be
// longer than MAX_INSTALL_PATH: the files and folders of *plan*, the root-level copies, the
// marker file, the uninstaller copy and the shortcuts' targets. The check is on the text alone.
void check_path_lengths(const std::string& target, const ExtractionPlan& plan);

// Removes the state files that the suite's applications leave behind. Never fails.
void cleanup_local_state(const std::string& target) noexcept;

// Copies the applications to the folder's root under the names earlier installations used.
void ensure_root_compatibility_exes(const std::string& target);

// Places the copy of the installer that the uninstall entry starts.
void install_uninstaller(const std::string& target);

// Whether *name* matches *pattern* ("*" any run, "?" one character) without regard to case.
bool matches_pattern_ignoring_case(const std::string& pattern, const std::string& name);

}  // namespace zv
