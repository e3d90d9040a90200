// The system's standard message boxes for the modes without a window, titled with the product
// name. Each box is owned by a hidden top-level window created for it and destroyed as soon as
// the box is answered; no main window is ever shown.
#pragma once

#include <string>

namespace zv {

class TclInterpreter;

// A question with Yes (the default button) and No; true for Yes. Closing the box answers No.
bool ask_yes_no_box(const std::string& question);
// An information box with OK.
void show_info_box(const std::string& message);
// An error box with OK.
void show_error_box(const std::string& message);

// An error box that the system draws by itself, for a failure that keeps Tk from starting; false
// where the system has no such box (then nothing is shown).
bool show_system_error_box(const std::string& message);

// The interpreter that shows these boxes, created with its root window withdrawn on first use, so
// that a mode which shows nothing never needs a window system. Throws InstallerError when Tk
// cannot start.
TclInterpreter& box_interpreter();

}  // namespace zv
