// On X11 the other process's window is reached through Tk's own channel between applications on
// the same display: the window registers itself under running_window_name() and runs
// ::zv::bring_to_front when asked.
#include <chrono>
#include <thread>

#include "system/instance_lock.h"
#include "ui/running_window.h"
#include "ui/tcl.h"

namespace zv {

bool bring_running_window_to_front(const InstanceLock& lock) {
    TclInterpreter tcl;
    tcl.call({"wm", "withdraw", "."});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        if (const unsigned long pid = lock.holder(); pid != 0) {
            const std::string name = running_window_name(pid);
            if (tcl.call({"lsearch", "-exact", tcl.call({"winfo", "interps"}), name}) != "-1") {
                // Not waited for: a window busy with a long step still comes forward afterwards.
                tcl.call({"send", "-async", name, "::zv::bring_to_front"});
                tcl.call({"update"});
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace zv
