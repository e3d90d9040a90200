// The window and its questions from the keyboard: Enter presses the focused button (the default
// button when the focus is elsewhere), Escape cancels, and another start of the installer brings
// the window to the front.
#include <string>

#include "system/environment.h"
#include "ui/installer.h"
#include "ui/running_window.h"

namespace zv {

void Installer::bind_keys() {
    tcl_.create_command("::zv::press_enter", [this](const std::vector<std::string>& args) {
        press_enter(args.empty() ? std::string(".") : args[0]);
        return std::string();
    });
    tcl_.create_command("::zv::press_escape", [this](const std::vector<std::string>&) {
        press_escape();
        return std::string();
    });
    tcl_.create_command("::zv::bring_to_front", [this](const std::vector<std::string>&) {
        bring_to_front();
        return std::string();
    });
    // Bound to the window's own tag, which every widget in it carries after its class.
    for (const char* key : {"<Return>", "<KP_Enter>"}) {
        tcl_.call({"bind", ".", key, "::zv::press_enter %W"});
        // A check box would tick itself first where the toolkit lets Enter do that (X11).
        for (const char* option :
             {widgets::DESKTOP_OPTION, widgets::START_MENU_OPTION, widgets::OPEN_AFTER_OPTION}) {
            tcl_.call({"bind", option, key, "::zv::press_enter %W; break"});
        }
    }
    tcl_.call({"bind", ".", "<Escape>", "::zv::press_escape"});
    // Another start of the installer finds this window by its application name. Given twice: as
    // Tk renames an application, the display's list of applications holds the new name a moment
    // before the application's own window says that it carries it, and another application that
    // lists the names in that moment (a second start looking for this window does) takes the new
    // name for one left behind by an application that has ended, and strikes it out for good.
    // When it is given again, the application's window carries it already.
    const std::string name = running_window_name(current_process_id());
    tcl_.call({"tk", "appname", name});
    tcl_.call({"tk", "appname", name});
}

void Installer::press_enter(const std::string& widget) {
    if (!window_open() || tcl_.call({"winfo", "exists", widget}) != "1") {
        return;
    }
    // A disabled button ignores the press (Install while the installation runs).
    if (tcl_.call({"winfo", "class", widget}) == "Button") {
        tcl_.call({widget, "invoke"});
        return;
    }
    const std::string toplevel = tcl_.call({"winfo", "toplevel", widget});
    if (toplevel == ".") {
        tcl_.call({widgets::INSTALL, "invoke"});
    } else if (toplevel == widgets::DIALOG) {
        tcl_.call({widgets::DIALOG_PRIMARY, "invoke"});
    }
}

void Installer::press_escape() {
    // A key pressed by mistake never abandons a running installation; Cancel and the title bar's
    // close button still do.
    if (!window_open() || worker_running()) {
        return;
    }
    tcl_.call({"destroy", "."});
}

void Installer::bring_to_front() {
    if (!window_open()) {
        return;
    }
    tcl_.call({"wm", "deiconify", "."});
    tcl_.call({"raise", "."});
    // An open question, box or folder chooser holds the application's input (its grab): it stays
    // above the window and keeps the keyboard, or no key or click would reach anything.
    std::string toplevel = ".";
    const std::string grabbed = tcl_.call({"lindex", tcl_.call({"grab", "current"}), "0"});
    if (!grabbed.empty()) {
        toplevel = tcl_.call({"winfo", "toplevel", grabbed});
        tcl_.call({"raise", toplevel});
    }
    const std::string focus = tcl_.call({"focus", "-lastfor", toplevel});
    tcl_.call({"focus", "-force", focus.empty() ? toplevel : focus});
}

}  // namespace zv
