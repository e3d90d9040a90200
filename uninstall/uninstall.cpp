#include "uninstall/uninstall.h"

#include "install/locations.h"
#include "install/suite_shortcuts.h"
#include "install/uninstall_entry.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/files.h"
#include "system/folder_tree.h"
#include "system/paths.h"

namespace zv {
void schedule_remove_install_dir(const std::string& target) {
    schedule_removal_after_exit(INSTALL_DIR_REMOVAL, target, current_process_id());
}

std::string running_applications_question(const std::vector<RunningProcess>& running) {
    return "Running Zorvik applications were detected:\n\n" + app_list(running) +
           "\n\nThey must be closed before uninstalling.\n\nClose them and continue?";
}

bool close_running_applications(const std::vector<RunningProcess>& running, bool quiet,
                                const UninstallDialogs& dialogs) {
    if (running.empty()) {
        return true;
    }
    if (!quiet && !dialogs.ask_yes_no(running_applications_question(running))) {
        return false;
    }
    terminate_processes(running);
    return true;
}

bool runs_from_inside(const std::string& target) {
    try {
        return is_same_or_inside(resolve_path(self_executable_path()), resolve_path(target));
    } catch (const std::exception&) {
        return false;
    }
}

void perform_uninstall(const std::string& requested, bool quiet, const UninstallDialogs& dialogs) {
    const std::string target = expand_home(requested);
    if (!is_safe_install_target(target)) {
        throw InstallerError(NOT_AN_INSTALLATION_MESSAGE);
    }
    if (!quiet && !dialogs.ask_yes_no(CONFIRM_UNINSTALL_QUESTION)) {
        return;
    }
    if (!close_running_applications(running_zorvik_processes(target), quiet, dialogs)) {
        return;
    }
    cleanup_shortcuts();
    unregister_uninstall_entry();
    if (runs_from_inside(target)) {
        schedule_remove_install_dir(target);
    } else {
        // The folder the safety test approved, which is not a link that happens to lead to it.
        std::string folder = target;
        try {
            folder = resolve_path(target);
        } catch (const std::exception&) {
            // Resolved a moment ago; if it cannot be now, the text as given is what is left.
        }
        remove_tree_best_effort(folder);
    }
    if (!quiet) {
        dialogs.inform(UNINSTALLED_MESSAGE);
    }
}

}  // namespace zv
