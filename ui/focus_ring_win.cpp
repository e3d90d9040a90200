#include "ui/focus_ring.h"
#include "ui/tcl.h"

namespace zv {

// Tk on Windows never draws a button's traversal highlight: it marks the focus with the system's
// dotted rectangle, which a coloured button can hide (Tk 8.6 draws it by inverting pixels). The
// ring of a default button lies in the same place, in the highlight colour, so the button is the
// default button while it has the focus, as in the system's own dialogs, where Enter presses
// the focused button.
void show_focus_ring(TclInterpreter& tcl, const std::string& button) {
    tcl.call({"bind", button, "<FocusIn>", "%W configure -default active"});
    tcl.call({"bind", button, "<FocusOut>", "%W configure -default normal"});
}

}  // namespace zv
