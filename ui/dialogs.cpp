// The window's two questions: styled modal dialogs over the installer window.
#include <string>

#include "install/identity.h"
#include "ui/installer.h"
#include "ui/layout.h"
#include "ui/theme.h"

namespace zv {

bool Installer::ask_repair_overwrite() {
    return ask("An existing Zorvik Velnor installation was found.",
               "Do you want to repair or overwrite it?", "Repair / Overwrite");
}

bool Installer::ask_close_running_apps(const std::vector<RunningProcess>& processes) {
    return ask("Running Zorvik applications were detected.",
               app_list(processes) + "\n\nThe installer must close them before continuing.",
               "Close Apps and Continue");
}

bool Installer::ask(const std::string& headline, const std::string& body,
                    const std::string& primary) {
    const std::string dialog = widgets::DIALOG;
    const std::string content = dialog + ".content";
    const std::string buttons = content + ".buttons";
    const std::string body_10 = font_spec(ZORVIK_BODY_FONT, 10);
    dialog_answer_ = false;

    tcl_.call({"toplevel", dialog, "-background", ZORVIK_BG});
    // Kept unmapped until it stands in its place over the window.
    tcl_.call({"wm", "withdraw", dialog});
    tcl_.call({"wm", "title", dialog, PRODUCT_NAME});
    tcl_.call({"wm", "resizable", dialog, "0", "0"});
    tcl_.call({"wm", "transient", dialog, "."});
    tcl_.call({"wm", "protocol", dialog, "WM_DELETE_WINDOW", "destroy " + dialog});
    // Enter presses the focused button, Escape is Cancel.
    for (const char* key : {"<Return>", "<KP_Enter>"}) {
        tcl_.call({"bind", dialog, key, "::zv::press_enter %W"});
    }
    tcl_.call({"bind", dialog, "<Escape>", std::string(widgets::DIALOG_CANCEL) + " invoke"});

    tcl_.call({"frame", content, "-background", ZORVIK_BG, "-padx", scale_.text(22), "-pady",
               scale_.text(18)});
    tcl_.call({"pack", content, "-fill", "both", "-expand", "1"});
    tcl_.call({"label", content + ".headline", "-text", headline, "-foreground", ZORVIK_TEXT,
               "-background", ZORVIK_BG, "-font", font_spec(ZORVIK_BODY_FONT, 10, true), "-anchor",
               "w", "-justify", "left"});
    tcl_.call({"pack", content + ".headline", "-fill", "x"});
    tcl_.call({"label", content + ".body", "-text", body, "-foreground", ZORVIK_MUTED,
               "-background", ZORVIK_BG, "-font", body_10, "-anchor", "w", "-justify", "left"});
    tcl_.call({"pack", content + ".body", "-fill", "x", "-pady", scale_.text(6, 14)});
    tcl_.call({"frame", buttons, "-background", ZORVIK_BG});
    tcl_.call({"pack", buttons, "-anchor", "e"});
    create_step_button(widgets::DIALOG_PRIMARY, StepButton::ahead, primary, 16, body_10,
                       "::zv::dialog_confirm");
    tcl_.call({"pack", widgets::DIALOG_PRIMARY, "-side", "left", "-padx", scale_.text(0, 8)});
    create_step_button(widgets::DIALOG_CANCEL, StepButton::cancel, "Cancel", 16, body_10,
                       "destroy " + dialog);
    tcl_.call({"pack", widgets::DIALOG_CANCEL, "-side", "left"});

    // Centred over the window's inner area at the dialog's natural size; the position is that of
    // the dialog's outer frame.
    tcl_.call({"update", "idletasks"});
    auto number = [this](std::initializer_list<std::string_view> query) {
        return std::stoi(tcl_.call(query));
    };
    const int x = centred_position(number({"winfo", "rootx", "."}), number({"winfo", "width", "."}),
                                   number({"winfo", "reqwidth", dialog}));
    const int y =
        centred_position(number({"winfo", "rooty", "."}), number({"winfo", "height", "."}),
                         number({"winfo", "reqheight", dialog}));
    tcl_.call({"wm", "geometry", dialog, "+" + std::to_string(x) + "+" + std::to_string(y)});
    tcl_.call({"wm", "deiconify", dialog});
    tcl_.call({"grab", "set", dialog});
    tcl_.call({"focus", widgets::DIALOG_PRIMARY});

    tcl_.call({"tkwait", "window", dialog});
    // The window shows again where the question stood before anything else happens (the caller
    // may go on with a long step).
    if (window_open()) {
        tcl_.draw_pending_changes();
    }
    return dialog_answer_;
}

}  // namespace zv
