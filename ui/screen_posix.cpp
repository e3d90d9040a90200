#include "ui/screen.h"

namespace zv {

// Tk on X11 knows one screen; the window is centred on it.
std::optional<ScreenArea> work_area_at_pointer() {
    return std::nullopt;
}

}  // namespace zv
