#include "ui/message_box.h"

#include "install/identity.h"
#include "ui/tcl.h"

namespace zv {
namespace {

// The interpreter that serves the boxes of the modes without a window; its root window is
// withdrawn at once so that it never shows.
TclInterpreter& box_interpreter() {
    static TclInterpreter interpreter;
    return interpreter;
}

std::string show_box(const char* icon, const char* type, const std::string& message) {
    TclInterpreter& tcl = box_interpreter();
    tcl.call({"wm", "withdraw", "."});
    const char* owner = ".zorvik_box_owner";
    tcl.call({"toplevel", owner});
    tcl.call({"wm", "withdraw", owner});
    std::vector<std::string> words = {
        "tk_messageBox", "-parent", owner,      "-title", std::string(PRODUCT_NAME), "-icon", icon,
        "-type",         type,      "-message", message};
    if (std::string_view(type) == "yesno") {
        words.insert(words.end(), {"-default", "yes"});
    }
    std::string answer;
    try {
        answer = tcl.call(words);
    } catch (...) {
        tcl.call({"destroy", owner});
        throw;
    }
    tcl.call({"destroy", owner});
    return answer;
}

}  // namespace

bool ask_yes_no_box(const std::string& question) {
    return show_box("question", "yesno", question) == "yes";
}

void show_info_box(const std::string& message) {
    show_box("info", "ok", message);
}

void show_error_box(const std::string& message) {
    show_box("error", "ok", message);
}

}  // namespace zv
