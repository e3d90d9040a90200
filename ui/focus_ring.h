// The ring that shows which button has the keyboard.
#pragma once

#include <string>

namespace zv {

class TclInterpreter;

// Makes *button* show a ring along its edge, in its -highlightcolor and -highlightthickness,
// while it has the keyboard focus.
void show_focus_ring(TclInterpreter& tcl, const std::string& button);

}  // namespace zv
