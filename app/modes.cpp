#include "app/modes.h"

#include <ostream>

#include "app/arguments.h"
#include "install/identity.h"
#include "install/install.h"
#include "install/locations.h"
#include "install/paths.h"
#include "ui/message_box.h"
#include "ui/window_mode.h"
#include "uninstall/uninstall.h"

namespace zv {
namespace {

int run_uninstall(const std::string& target, bool quiet, std::ostream& out, std::ostream& err) {
    try {
        const UninstallDialogs boxes{ask_yes_no_box, show_info_box};
        perform_uninstall(target, quiet, boxes);
        return 0;
    } catch (const std::exception& failure) {
        if (quiet) {
            out << "UNINSTALL_FAILED=" << failure.what() << '\n' << std::flush;
        } else {
            const std::string message = std::string("Uninstall failed:\n") + failure.what();
            try {
                show_error_box(message);
            } catch (const std::exception&) {
                // No window system to show the box on: the standard error stream is left.
                err << message << '\n' << std::flush;
            }
        }
        return 1;
    }
}

int run_smoke_install(const std::string& target, std::ostream& out, std::ostream& err) {
    try {
        perform_install(target, resource_path(ZIP_NAME), false, false);
    } catch (const std::exception& failure) {
        err << failure.what() << '\n' << std::flush;
        return 1;
    }
    out << "SMOKE_INSTALL_OK=" << target << '\n' << std::flush;
    return 0;
}

}  // namespace

int run_installer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const Invocation invocation = scan_arguments(arguments);
    const std::string target = invocation.target.value_or(normalize_path(default_install_dir()));
    switch (invocation.mode) {
        case RunMode::uninstall:
            return run_uninstall(target, invocation.quiet, out, err);
        case RunMode::smoke_install:
            return run_smoke_install(target, out, err);
        case RunMode::window:
            break;
    }
    try {
        return run_window_mode();
    } catch (const std::exception& failure) {
        err << failure.what() << '\n' << std::flush;
        return 1;
    }
}

}  // namespace zv
