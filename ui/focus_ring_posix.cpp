#include "ui/focus_ring.h"

namespace zv {

// Tk on X11 draws a button's traversal highlight, which is that ring, itself.
void show_focus_ring(TclInterpreter&, const std::string&) {}

}  // namespace zv
