#include "ui/message_box.h"

#include "install/identity.h"
#include "ui/tcl.h"

namespace zv {
namespace {

// The hidden top-level window that owns one box, destroyed with the box's window when the box
// has been answered (or failed). The pending events are then handled, so that the window system
// takes the box off the screen at once, not only at the next event after a long step.
class BoxOwner {
  public:
    explicit BoxOwner(TclInterpreter& tcl) : tcl_(tcl), path_(next_path()) {
        tcl_.call({"toplevel", path_});
        try {
            tcl_.call({"wm", "withdraw", path_});
        } catch (...) {
            close();
            throw;
        }
    }
    ~BoxOwner() { close(); }
    BoxOwner(const BoxOwner&) = delete;
    BoxOwner& operator=(const BoxOwner&) = delete;

    const std::string& path() const { return path_; }

  private:
    static std::string next_path() {
        static unsigned counter = 0;
        return ".zorvik_box_owner" + std::to_string(++counter);
    }

    void close() noexcept {
        try {
            tcl_.call({"destroy", path_});
            tcl_.call({"update"});
        } catch (const std::exception&) {
            // The window is gone already.
        }
    }

    TclInterpreter& tcl_;
    std::string path_;
};

std::string show_box(const char* icon, const char* type, const std::string& message) {
    TclInterpreter& tcl = box_interpreter();
    const BoxOwner owner(tcl);
    std::vector<std::string> words = {
        "tk_messageBox", "-parent", owner.path(), "-title", std::string(PRODUCT_NAME),
        "-icon",         icon,      "-type",      type,     "-message",
        message};
    if (std::string_view(type) == "yesno") {
        words.insert(words.end(), {"-default", "yes"});
    }
    return tcl.call(words);
}

}  // namespace

TclInterpreter& box_interpreter() {
    static TclInterpreter interpreter;
    static const bool withdrawn = [] {
        interpreter.call({"wm", "withdraw", "."});
        return true;
    }();
    (void)withdrawn;
    return interpreter;
}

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
