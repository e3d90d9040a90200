#include "ui/fonts.h"

namespace zv {

// Tk on X11 sees the fonts that fontconfig knows; a process-private registration has no effect
// on it, so the families resolve from the system's fonts or fall back.
bool register_private_font(std::string_view) {
    return false;
}

}  // namespace zv
