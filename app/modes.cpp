#include "app/modes.h"

#include <optional>
#include <ostream>
#include <utility>

#include "app/arguments.h"
#include "app/single_instance.h"
#include "install/carried_resources.h"
#include "install/identity.h"
#include "install/install.h"
#include "install/locations.h"
#include "system/environment.h"
#include "system/files.h"
#include "system/paths.h"
#include "ui/message_box.h"
#include "ui/window_mode.h"
#include "uninstall/uninstall.h"

namespace zv {
namespace {

// Shows *message* in Tk's error box; where Tk cannot start (no display, a damaged executable), the
// message goes to the standard error stream and into the system's own box, where it has one.
void report_in_error_box(const std::string& message, std::ostream& err) {
    try {
        show_error_box(message);
    } catch (const std::exception&) {
        err << message << '\n' << std::flush;
        show_system_error_box(message);
    }
}

int run_uninstall(const std::string& target, bool quiet, std::ostream& out, std::ostream& err) {
    try {
        const UninstallDialogs boxes{ask_yes_no_box, show_info_box};
        perform_uninstall(target, quiet, boxes);
        return 0;
    } catch (const std::exception& failure) {
        if (quiet) {
            out << "UNINSTALL_FAILED=" << failure.what() << '\n' << std::flush;
        } else {
            report_in_error_box(std::string("Uninstall failed:\n") + failure.what(), err);
        }
        return 1;
    }
}

int run_smoke_install(const std::string& target, const ArchiveLocation& payload, std::ostream& out,
                      std::ostream& err) {
    std::string installed;
    try {
        installed = perform_install(target, payload);
    } catch (const std::exception& failure) {
        err << failure.what() << '\n' << std::flush;
        return 1;
    }
    out << "SMOKE_INSTALL_OK=" << installed << '\n' << std::flush;
    return 0;
}

// Where a start finds its files: the payload archive and, for the window, the window's files.
struct StartFiles {
    ArchiveLocation payload;
    std::optional<WindowResources> window;
};

// Where the payload archive and the window's files lie: inside this packaged installer's own
// file, which is checked whole and whose small files are read into memory first for the window;
// or, for the loose installer, beside the program. A failure of the packaged installer, a damaged
// download most of all, is reported before anything is installed: in the unattended mode on the
// standard error stream, otherwise in an error box; nothing is returned then.
std::optional<StartFiles> locate_files(Packaging packaging, RunMode mode, std::ostream& err) {
    try {
        if (packaging == Packaging::loose) {
            return StartFiles{ArchiveLocation{resource_path(ZIP_NAME)},
                              WindowResources::in_folder(resource_dir())};
        }
        const std::string executable = resolve_path(self_executable_path());
        if (mode != RunMode::window) {
            return StartFiles{use_carried_payload(executable), std::nullopt};
        }
        CarriedResources carried = use_carried_resources(executable);
        return StartFiles{std::move(carried.payload), std::move(carried.window)};
    } catch (const std::exception& failure) {
        if (mode == RunMode::window) {
            report_in_error_box(failure.what(), err);
        } else {
            err << failure.what() << '\n' << std::flush;
        }
        return std::nullopt;
    }
}

}  // namespace

int run_installer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                  Packaging packaging) {
    const Invocation invocation = scan_arguments(arguments);
    const std::string target = invocation.target.value_or(normalize_path(default_install_dir()));
    // Uninstalling needs nothing that the installer carries, so a damaged copy still uninstalls.
    if (invocation.mode == RunMode::uninstall) {
        return run_uninstall(target, invocation.quiet, out, err);
    }
    const InstanceLock instance(installer_lock_name());
    if (!instance.held()) {
        return refuse_second_installer(invocation.mode, instance, err);
    }
    const std::optional<StartFiles> files = locate_files(packaging, invocation.mode, err);
    if (!files) {
        return 1;
    }
    if (invocation.mode == RunMode::smoke_install) {
        return run_smoke_install(target, files->payload, out, err);
    }
    try {
        return run_window_mode(files->payload, *files->window);
    } catch (const std::exception& failure) {
        // Tk could not start (no display, a damaged executable): a windowed program also says
        // so in the system's own box.
        err << failure.what() << '\n' << std::flush;
        show_system_error_box(failure.what());
        return 1;
    }
}

}  // namespace zv
