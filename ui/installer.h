// The installer window: its layout, its two questions and the install flow with its worker.
//
// The window lives in its own Tcl interpreter on the thread that creates it (the UI thread),
// which owns every widget and all window state. The one background worker receives its inputs
// when it starts and reports only by posting tasks to the UI thread; tasks posted after the
// window is gone are dropped.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/archive_location.h"
#include "install/carried_resources.h"
#include "install/suite_processes.h"
#include "ui/layout.h"
#include "ui/tcl.h"

namespace zv {

// Widget paths of the elements that the flow (and whoever drives the window) addresses.
namespace widgets {
inline constexpr const char* WRAPPER = ".wrapper";
inline constexpr const char* HEADER = ".wrapper.header";
inline constexpr const char* BODY = ".wrapper.body";
inline constexpr const char* LEFT_PANEL = ".wrapper.body.left";
inline constexpr const char* RIGHT_PANEL = ".wrapper.body.right";
inline constexpr const char* FOLDER_ENTRY = ".wrapper.body.right.folder.entry";
inline constexpr const char* BROWSE = ".wrapper.body.right.folder.browse";
inline constexpr const char* DESKTOP_OPTION = ".wrapper.body.right.options.desktop";
inline constexpr const char* START_MENU_OPTION = ".wrapper.body.right.options.start_menu";
inline constexpr const char* OPEN_AFTER_OPTION = ".wrapper.body.right.options.open_after";
inline constexpr const char* PROGRESS_AREA = ".wrapper.body.right.progress";
inline constexpr const char* IDLE_DIVIDER = ".wrapper.body.right.progress.divider";
inline constexpr const char* PROGRESS_BAR = ".wrapper.body.right.progress.bar";
inline constexpr const char* STATUS = ".wrapper.body.right.status";
inline constexpr const char* FOOTER = ".wrapper.footer";
inline constexpr const char* INSTALL = ".wrapper.footer.install";
inline constexpr const char* CANCEL = ".wrapper.footer.cancel";
inline constexpr const char* DIALOG = ".dialog";
inline constexpr const char* DIALOG_PRIMARY = ".dialog.content.buttons.primary";
inline constexpr const char* DIALOG_CANCEL = ".dialog.content.buttons.cancel";
}  // namespace widgets

// Global variables that hold the window state bound to widgets.
namespace window_vars {
inline constexpr const char* FOLDER = "zv_folder";
inline constexpr const char* DESKTOP_SHORTCUTS = "zv_desktop_shortcuts";
inline constexpr const char* START_SHORTCUTS = "zv_start_shortcuts";
inline constexpr const char* OPEN_AFTER = "zv_open_after";
inline constexpr const char* STATUS = "zv_status";
inline constexpr const char* PROGRESS = "zv_progress";
}  // namespace window_vars

// The folder that a folder text stands for: a leading "~" becomes the home folder, then the
// path takes its normal form (an empty text is the current folder, ".").
std::string folder_from_text(const std::string& text);

// The folder text for a folder picked with Browse, in normal form: the picked folder with the
// product's name appended, unless its last component already is that name (in any letter case).
std::string folder_for_picked(const std::string& picked);

class Installer {
  public:
    // Creates the main window with everything in it, drawn with the files of *resources* (its
    // fonts, icon and logo), and, 250 milliseconds later, checks the folder for an existing
    // installation; Install installs from the archive at *payload*. Throws when the window
    // system cannot be started.
    Installer(ArchiveLocation payload, const WindowResources& resources);
    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // The flow. All of these run on the UI thread.
    void check_existing_install_on_open();
    void browse();
    void install();
    void set_progress(double value, const std::string& text);
    void finish_success(const std::string& target, bool open_kelvane);

    // The two questions: true only when the primary button was pressed.
    bool ask_repair_overwrite();
    bool ask_close_running_apps(const std::vector<RunningProcess>& processes);

    // Whether the main window still exists (Cancel, closing it or the end of the flow destroy
    // it).
    bool window_open() const { return *alive_; }
    // Whether a background installation is still running.
    bool worker_running() const { return worker_active_->load(); }

    TclInterpreter& tcl() { return tcl_; }
    // The display's scale, which every pixel size of the window and its dialogs is drawn at.
    const DisplayScale& scale() const { return scale_; }

  private:
    struct WorkerJob;

    // How one of the window's flat buttons looks and what it runs. Sizes are pixels at 96 DPI.
    struct FlatButton {
        std::string_view text;
        std::string_view background;
        std::string_view foreground;
        int padx = 0;
        std::optional<int> pady;  // the toolkit's own when not given
        std::string font;
        std::string_view focus_ring;  // drawn along the button's edge while it has the focus
        std::string command;
    };
    void create_flat_button(const std::string& path, const FlatButton& look);
    // The two buttons that end a step, in the window and in its questions: the teal one that goes
    // ahead and the grey one that cancels, *padx* pixels (at 96 DPI) beside their text.
    enum class StepButton { ahead, cancel };
    void create_step_button(const std::string& path, StepButton kind, std::string_view text,
                            int padx, const std::string& font, std::string command);

    void register_commands();
    void bind_keys();
    void place_on_screen();
    void set_window_icon(const WindowResources& resources);
    void build_ui(const WindowResources& resources);
    void build_header(const WindowResources& resources);
    void build_left_panel();
    void build_right_panel();
    void build_footer();

    bool ask(const std::string& headline, const std::string& body, const std::string& primary);
    void press_enter(const std::string& widget);
    void press_escape();
    void bring_to_front();
    void show_box(const char* icon, const std::string& message);
    std::string folder();
    bool flag(const char* name);
    void confirm_existing_install();
    static void install_worker(WorkerJob job);

    TclInterpreter tcl_;
    ArchiveLocation payload_;
    DisplayScale scale_;
    EventTarget ui_thread_;
    std::shared_ptr<bool> alive_;  // read and written on the UI thread only
    std::shared_ptr<std::atomic<bool>> worker_active_;
    bool existing_install_confirmed_ = false;
    bool progress_bar_shown_ = false;
    bool dialog_answer_ = false;
    bool install_pressed_ = false;  // the check at start is then no longer needed
};

}  // namespace zv
