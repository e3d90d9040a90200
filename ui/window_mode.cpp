#include "ui/window_mode.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ui/installer.h"
#include "ui/tcl.h"

namespace zv {

int run_window_mode(const ArchiveLocation& payload, const WindowResources& resources) {
    Installer installer(payload, resources);
    run_tk_main_loop();
    if (installer.worker_running()) {
        // The window was closed during an installation, which abandons it. The worker may be
        // anywhere inside the install sequence: ending the process normally would destroy the
        // interpreter and the program's static objects under its feet. Nothing of this mode needs
        // a normal exit (no buffered output besides the standard streams, nothing to save; the
        // system closes files and handles), so the process ends at once, as the user asked.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace zv
