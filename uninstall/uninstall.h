// The removal of one installation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "install/suite_processes.h"
#include "system/deferred_removal.h"

namespace zv {

// The questions and the closing note of an interactive uninstall: the standard message boxes in
// the program, something that answers by itself in tests.
struct UninstallDialogs {
    std::function<bool(const std::string& question)> ask_yes_no;
    std::function<void(const std::string& message)> inform;
};

inline constexpr const char* NOT_AN_INSTALLATION_MESSAGE =
    "A valid Zorvik Velnor installation was not found.";
inline constexpr const char* CONFIRM_UNINSTALL_QUESTION =
    "Are you sure you want to uninstall Zorvik Velnor?";
inline constexpr const char* UNINSTALLED_MESSAGE = "Zorvik Velnor has been uninstalled.";

// The script that removes the folder after the uninstaller inside it has exited:
// "zorvik_uninstall_{pid}" in the temporary folder, given the folder in ZORVIK_REMOVE_DIR.
inline const RemovalScript INSTALL_DIR_REMOVAL{"zorvik_uninstall_", "ZORVIK_REMOVE_DIR"};

// Has the script remove *target* once this process has exited: the usual case of the uninstaller
// inside the folder it removes.
void schedule_remove_install_dir(const std::string& target);

// Removes the installation in *target* (a leading "~" stands for the home folder): after the
// safety test and, unless *quiet*, the user's consent, it ends the suite's applications running
// from the folder, removes the shortcuts and the uninstall entry, and removes the folder, at once
// or, when this program runs from inside it, by a script after this process has exited. With
// *quiet* nothing is asked or shown. Returns normally when done and when the user declined a
// question (then nothing has changed). Throws InstallerError for a folder that is not an
// installation, before anything is changed. A leading "~" of *target* is the home folder; whether
// it runs from inside the folder it asks the environment (its own file), and the script lies in
// the temporary folder.
void perform_uninstall(const std::string& target, bool quiet, const UninstallDialogs& dialogs);

// The question asked before running applications are ended.
std::string running_applications_question(const std::vector<RunningProcess>& running);

// Ends the *running* applications: at once when *quiet*, otherwise after asking. False when the
// user said No (and nothing was ended); true when there was nothing to end.
bool close_running_applications(const std::vector<RunningProcess>& running, bool quiet,
                                const UninstallDialogs& dialogs);

// Whether the running program lies inside *target* (both resolved, whole components compared
// without regard to case). False when it cannot be told.
bool runs_from_inside(const std::string& target);

}  // namespace zv
