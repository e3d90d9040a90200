#include "ui/window_mode.h"

#include "system/error.h"

namespace zv {

int run_window_mode() {
    throw InstallerError("The installer window is not available yet.");
}

}  // namespace zv
