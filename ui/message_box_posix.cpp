#include "ui/message_box.h"

namespace zv {

// X11 has no box of its own: the message stays on the standard error stream.
bool show_system_error_box(const std::string&) {
    return false;
}

}  // namespace zv
