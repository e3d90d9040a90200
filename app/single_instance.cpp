#include "app/single_instance.h"

#include "install/identity.h"
#include "ui/message_box.h"
#include "ui/running_window.h"

namespace zv {
namespace {

constexpr const char* ANOTHER_INSTALLER_RUNS =
    "Another Zorvik Velnor installer is running. Try again when it has finished.";

}  // namespace

std::string installer_lock_name() {
    return std::string(PRODUCT_NAME) + " Setup";
}

int refuse_second_installer(RunMode mode, const InstanceLock& lock, std::ostream& err) {
    if (mode == RunMode::window) {
        try {
            if (bring_running_window_to_front(lock)) {
                return 0;
            }
            show_error_box(ANOTHER_INSTALLER_RUNS);
            return 1;
        } catch (const std::exception&) {
            // No window system to reach the other window or show the box on: the standard error
            // stream is left.
        }
    }
    err << ANOTHER_INSTALLER_RUNS << '\n' << std::flush;
    return 1;
}

}  // namespace zv
