// The installer window's construction: window, header, panels, options, progress area, footer.
#include "ui/installer.h"

#include <string>

#include "install/identity.h"
#include "install/locations.h"
#include "system/files.h"
#include "ui/focus_ring.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/resource_files.h"
#include "ui/screen.h"
#include "ui/theme.h"

namespace zv {
namespace {

// Each font description is built once, during static initialisation and before any interpreter
// exists. Each names a family constant and a point size, plus bold for the titles. They are used
// only as `-font` values and in font metrics and measure calls, all of which run after the
// constructor has loaded the private fonts.
const std::string BODY_8 = font_spec(ZORVIK_BODY_FONT, 8);
const std::string BODY_9 = font_spec(ZORVIK_BODY_FONT, 9);
const std::string BODY_10 = font_spec(ZORVIK_BODY_FONT, 10);
const std::string BODY_11 = font_spec(ZORVIK_BODY_FONT, 11);
const std::string BODY_13 = font_spec(ZORVIK_BODY_FONT, 13);
const std::string TECH_9 = font_spec(ZORVIK_TECH_FONT, 9);
const std::string TITLE_22_BOLD = font_spec(ZORVIK_TITLE_FONT, 22, true);
const std::string TITLE_24_BOLD = font_spec(ZORVIK_TITLE_FONT, 24, true);

// Only the ASCII letters a to z change. Every other byte is copied as it is, so the bytes of a
// multi-byte UTF-8 character (all at or above 0x80) pass through untouched. For example, "zv-2
// suite" becomes "ZV-2 SUITE".
std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// A widget-creating command followed by the options of a one-pixel border (at 96 DPI) in the
// line colour, the same whether or not the widget has the focus.
std::vector<std::string> with_line_border(const DisplayScale& scale,
                                          std::initializer_list<std::string_view> command) {
    // The command's words are copied first and the six border words are appended, so the result
    // can be passed whole to `tcl_.call`. Passing the thickness through `scale.text` makes the
    // border grow with the display scale, like every other size here.
    std::vector<std::string> all(command.begin(), command.end());
    all.insert(all.end(), {"-highlightthickness", scale.text(1), "-highlightbackground",
                           std::string(ZORVIK_LINE), "-highlightcolor", std::string(ZORVIK_LINE)});
    return all;
}

}  // namespace

// `scale_` is initialised with a call on `tcl_`. This works only because `tcl_` is declared before
// `scale_` in the class. Reordering those members would query an interpreter that does not exist
// yet. `alive_` and `worker_active_` are shared pointers so that copies of them can outlive this
// object.
Installer::Installer(ArchiveLocation payload, const WindowResources& resources)
    : payload_(std::move(payload)),
      scale_(DisplayScale::from_toolkit_scaling(std::stod(tcl_.call({"tk", "scaling"})))),
      ui_thread_(EventTarget::current()),
      alive_(std::make_shared<bool>(true)),
      worker_active_(std::make_shared<std::atomic<bool>>(false)) {
    // The root window exists now; the fonts come before any other widget or font.
    load_private_fonts(resources);
    // From here on every call assumes the root window "." that the interpreter already holds.
    tcl_.call({"wm", "title", ".", PRODUCT_NAME});
    // The minimum size uses the same 760 by 500 that `place_on_screen` gives the window. With
    // resizing turned off, that is the window's fixed size.
    tcl_.call({"wm", "minsize", ".", scale_.text(760), scale_.text(500)});
    tcl_.call({"wm", "resizable", ".", "0", "0"});
    tcl_.call({".", "configure", "-background", ZORVIK_BG});
    set_window_icon(resources);
    // Registered before any widget, binding or timer names a `::zv::` command, in particular
    // before the timer scheduled at the end of the constructor.
    register_commands();

    // The variables are set before `build_ui`, so the entry, checkbuttons, status label and
    // progress bar show these values as soon as they are bound. "1" equals the checkbuttons'
    // `-onvalue`, so all three options start ticked.
    tcl_.set_var(window_vars::FOLDER, default_install_dir());
    tcl_.set_var(window_vars::DESKTOP_SHORTCUTS, "1");
    tcl_.set_var(window_vars::START_SHORTCUTS, "1");
    tcl_.set_var(window_vars::OPEN_AFTER, "1");
    tcl_.set_var(window_vars::STATUS, "Ready to install.");
    // At zero the progress bar stays hidden and the idle divider shows in its place.
    tcl_.set_var(window_vars::PROGRESS, 0.0);
    build_ui(resources);
    bind_keys();
    place_on_screen();
    // The check runs from the event loop 250 milliseconds later, not during construction. This
    // means it needs the loop to be running, and it finds the window already built and placed.
    tcl_.call({"after", "250", "::zv::check_existing_install"});
}

// If the window is still alive, it is destroyed here. Its `<Destroy>` binding then runs
// `window_destroyed`, which clears `alive_` as well. An error from Tk, when the window has already
// gone, is ignored.
Installer::~Installer() {
    if (*alive_) {
        try {
            tcl_.call({"destroy", "."});
        } catch (const std::exception&) {
            // Tk has gone already.
        }
    }
    *alive_ = false;
}

void Installer::register_commands() {
    // This wraps a parameterless member function as a Tcl command that ignores its arguments and
    // returns an empty result.
    auto command = [this](const std::string& name, void (Installer::*method)()) {
        tcl_.create_command(name, [this, method](const std::vector<std::string>&) {
            (this->*method)();
            return std::string();
        });
    };
    command("::zv::check_existing_install", &Installer::check_existing_install_on_open);
    command("::zv::browse", &Installer::browse);
    command("::zv::install", &Installer::install);
    // This is the only command here that sets `dialog_answer_` to true. The answer is stored
    // before the dialog is destroyed, so anything waiting on the dialog's end already sees it.
    tcl_.create_command("::zv::dialog_confirm", [this](const std::vector<std::string>&) {
        dialog_answer_ = true;
        tcl_.call({"destroy", widgets::DIALOG});
        return std::string();
    });
    // A binding on "." also fires when any of its child widgets is destroyed, because the toplevel
    // is in each child's bind tags. Comparing `%W` with "." picks out the main window's own end.
    tcl_.create_command("::zv::window_destroyed", [this](const std::vector<std::string>& args) {
        if (!args.empty() && args[0] == ".") {
            *alive_ = false;
        }
        return std::string();
    });
    // `%W` is replaced by the path of the destroyed widget, which arrives as `args[0]`.
    tcl_.call({"bind", ".", "<Destroy>", "::zv::window_destroyed %W"});
    // Closing the window from its title bar does what Cancel does.
    tcl_.call({"wm", "protocol", ".", "WM_DELETE_WINDOW", "destroy ."});
}

// The window opens at its size, centred in the work area of the monitor that holds the mouse
// pointer (or on the screen, where the system does not tell monitors apart). The position is that
// of the window's outer frame, whose decorations are not known before it is shown, so the frame
// sits lower and further right than exact centring by their size.
void Installer::place_on_screen() {
    // These are the same 96-DPI numbers as the minimum size, converted to pixels at the display's
    // scale.
    const int width = scale_.px(760);
    const int height = scale_.px(500);
    // This is the fallback area: the whole screen, starting at 0,0.
    ScreenArea area{0, 0, std::stoi(tcl_.call({"winfo", "screenwidth", "."})),
                    std::stoi(tcl_.call({"winfo", "screenheight", "."}))};
    // A monitor found under the pointer replaces the whole-screen area, including its offset.
    if (const std::optional<ScreenArea> monitor = work_area_at_pointer()) {
        area = *monitor;
    }
    // The window's size is centred along each axis separately. The result can be negative on
    // monitors left of or above the main one.
    const int x = centred_in_area(area.x, area.width, width);
    const int y = centred_in_area(area.y, area.height, height);
    // "+-8" is 8 pixels left of the main monitor's edge (a plain "-8" would count from the right).
    tcl_.call({"wm", "geometry", ".",
               std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                   "+" + std::to_string(y)});
}

// The button is created with its text, font and command first. Its colours, relief and ring follow
// in a second call.
void Installer::create_flat_button(const std::string& path, const FlatButton& look) {
    tcl_.call({"button", path, "-text", look.text, "-font", look.font, "-command", look.command});
    // The focus ring runs along the button's own edge, in a colour that stands out against the
    // button; without the focus that edge is the button's colour.
    tcl_.call({path, "configure", "-background", look.background, "-foreground", look.foreground,
               "-relief", "flat", "-highlightthickness", scale_.text(2), "-highlightbackground",
               look.background, "-highlightcolor", look.focus_ring});
    // Horizontal padding is always set, scaled. Vertical padding is set only when the look gives
    // one, so Browse keeps the toolkit's own.
    tcl_.call({path, "configure", "-padx", scale_.text(look.padx)});
    if (look.pady) {
        tcl_.call({path, "configure", "-pady", scale_.text(*look.pady)});
    }
    // This is called only after every option is in place.
    show_focus_ring(tcl_, path);
}

void Installer::create_step_button(const std::string& path, StepButton kind, std::string_view text,
                                   int padx, const std::string& font, std::string command) {
    // Only `StepButton::ahead` gets the dark cyan fill with primary text. Cancel gets its own
    // background with the normal text colour. Both have a vertical padding of 6.
    const bool ahead = kind == StepButton::ahead;
    create_flat_button(path, {.text = text,
                              .background = ahead ? ZORVIK_CYAN_DARK : CANCEL_BG,
                              .foreground = ahead ? PRIMARY_TEXT : ZORVIK_TEXT,
                              .padx = padx,
                              .pady = 6,
                              .font = font,
                              .focus_ring = ahead ? PRIMARY_TEXT : ZORVIK_TEXT,
                              .command = std::move(command)});
}

void Installer::set_window_icon(const WindowResources& resources) {
    // With no usable icon file, the window keeps the toolkit's default icon.
    const std::optional<std::string> icon = resource_file_for_tk(tcl_, resources, LOGO_ICO_NAME);
    if (!icon) {
        return;
    }
    try {
        tcl_.call({"wm", "iconbitmap", ".", *icon});
    } catch (const std::exception&) {
        // Not every window system takes an .ico file; the window keeps its default icon.
    }
}

// `pack` stacks widgets in the order they are packed. The header goes above the body and the
// footer below it, and only the body takes any extra height.
void Installer::build_ui(const WindowResources& resources) {
    tcl_.call({"frame", widgets::WRAPPER, "-background", ZORVIK_BG});
    tcl_.call({"pack", widgets::WRAPPER, "-fill", "both", "-expand", "1", "-padx", scale_.text(18),
               "-pady", scale_.text(16)});
    build_header(resources);
    tcl_.call({"frame", widgets::BODY, "-background", ZORVIK_BG});
    // The two values are the top and bottom padding, 14 and 10 at 96 DPI.
    tcl_.call(
        {"pack", widgets::BODY, "-fill", "both", "-expand", "1", "-pady", scale_.text(14, 10)});
    build_left_panel();
    build_right_panel();
    build_footer();
}

void Installer::build_header(const WindowResources& resources) {
    const std::string canvas = widgets::HEADER;
    tcl_.call(
        with_line_border(scale_, {"canvas", canvas, "-background", ZORVIK_PANEL, "-borderwidth",
                                  "0", "-height", scale_.text(HEADER_HEIGHT)}));
    tcl_.call({"pack", canvas, "-fill", "x"});

    // This flag is set only once every image step has succeeded. Otherwise the text fallback below
    // is drawn with the same "logo" tag.
    bool logo_drawn = false;
    if (const std::optional<std::string> logo = resources.read(LOGO_PNG_NAME)) {
        try {
            // Both images stay in the interpreter for the window's whole life. The drawn copy is
            // half the image's size at 96 DPI, and as much larger as the display's scale.
            const LogoSampling sampling = logo_sampling(scale_);
            // The PNG bytes go to Tk as binary data, not as a text string.
            tcl_.call_with_bytes({"image", "create", "photo", "zv_logo", "-data"}, *logo);
            tcl_.call({"image", "create", "photo", "zv_logo_half"});
            // One copy that both zooms and subsamples would sample the image first and blow the
            // few pixels left up into blocks: the enlarged image is made on its own first, and
            // let go once sampled.
            const std::string subsample = std::to_string(sampling.subsample);
            // At a zoom of 1 a subsample alone is enough. For example, with zoom 3 and subsample
            // 2, the image is first tripled and then every second pixel is kept, giving one and a
            // half times its size.
            if (sampling.zoom == 1) {
                tcl_.call({"zv_logo_half", "copy", "zv_logo", "-subsample", subsample, subsample});
            } else {
                const std::string zoom = std::to_string(sampling.zoom);
                tcl_.call({"image", "create", "photo", "zv_logo_zoomed"});
                tcl_.call({"zv_logo_zoomed", "copy", "zv_logo", "-zoom", zoom, zoom});
                tcl_.call(
                    {"zv_logo_half", "copy", "zv_logo_zoomed", "-subsample", subsample, subsample});
                // The tripled intermediate copy is only needed for the sampling step, so it is
                // deleted straight away.
                tcl_.call({"image", "delete", "zv_logo_zoomed"});
            }
            // The logo's top-left corner sits at 24,22 at 96 DPI.
            tcl_.call({canvas, "create", "image", scale_.text(24), scale_.text(22), "-image",
                       "zv_logo_half", "-anchor", "nw", "-tags", "logo"});
            logo_drawn = true;
        } catch (const std::exception&) {
            // An unreadable image: the word below stands in for it.
        }
    }
    if (!logo_drawn) {
        tcl_.call({canvas, "create", "text", scale_.text(24), scale_.text(34), "-text", "Zorvik",
                   "-font", TITLE_24_BOLD, "-fill", ZORVIK_CYAN_DARK, "-anchor", "nw", "-tags",
                   "logo"});
    }

    // Line heights come from the loaded fonts themselves, so `header_stack` spaces the label,
    // title and badges by their real heights at this scale.
    auto linespace = [this](const std::string& font) {
        return std::stoi(tcl_.call({"font", "metrics", font, "-linespace"}));
    };
    const HeaderStack stack =
        header_stack(scale_, linespace(BODY_10), linespace(TITLE_22_BOLD), linespace(BODY_8));
    const std::string left = scale_.text(HEADER_TEXT_LEFT);
    tcl_.call({canvas, "create", "text", left, std::to_string(stack.label_top), "-text",
               "INSTALLATION", "-font", BODY_10, "-fill", ZORVIK_CYAN_DARK, "-anchor", "nw",
               "-tags", "label"});
    tcl_.call({canvas, "create", "text", left, std::to_string(stack.title_top), "-text",
               upper_case(PRODUCT_NAME), "-font", TITLE_22_BOLD, "-fill", ZORVIK_TEXT, "-anchor",
               "nw", "-tags", "title"});

    // The badges are measured in `BODY_8`, the same font they are drawn in, so each box is sized
    // to its text. The loop below reads `boxes[i]` and needs one box for each width.
    const std::vector<std::string> badges = {"Quor", "Kelvane", "6 Zorvik Indicators"};
    std::vector<int> text_widths;
    for (const std::string& badge : badges) {
        text_widths.push_back(std::stoi(tcl_.call({"font", "measure", BODY_8, badge})));
    }
    const std::vector<BadgeBox> boxes = badge_boxes(scale_, text_widths);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const BadgeBox& box = boxes[i];
        // Each box spans from `badge_top` to `badge_top` plus `badge_height`. An empty outline
        // colour draws the box as a fill only.
        tcl_.call({canvas, "create", "rectangle", std::to_string(box.x),
                   std::to_string(stack.badge_top), std::to_string(box.x + box.width),
                   std::to_string(stack.badge_top + stack.badge_height), "-outline", "", "-fill",
                   BADGE_FILL, "-tags", "badge_box"});
        // The badge text is inset 9 pixels from the box's left edge and 2 from its top, both at 96
        // DPI.
        tcl_.call({canvas, "create", "text", std::to_string(box.x + scale_.px(9)),
                   std::to_string(stack.badge_top + scale_.px(2)), "-text", badges[i], "-font",
                   BODY_8, "-fill", ZORVIK_SLATE, "-anchor", "nw", "-tags", "badge_text"});
    }
}

void Installer::build_left_panel() {
    const std::string panel = widgets::LEFT_PANEL;
    const std::string side = scale_.text(16);
    // The panel has a fixed width of 305 at 96 DPI.
    tcl_.call(with_line_border(scale_, {"frame", panel, "-background", ZORVIK_PANEL, "-width",
                                        scale_.text(305), "-borderwidth", "0"}));
    // With propagation off, the frame keeps its own `-width` instead of shrinking or growing to
    // fit the labels packed inside it.
    tcl_.call({"pack", "propagate", panel, "0"});
    // The two padding values put no gap on the left and 12 on the right, between this panel and
    // the right panel.
    tcl_.call({"pack", panel, "-side", "left", "-fill", "y", "-padx", scale_.text(0, 12)});

    tcl_.call({"label", panel + ".title", "-text", "Included Suite", "-foreground", ZORVIK_TEXT,
               "-background", ZORVIK_PANEL, "-font", BODY_13});
    tcl_.call(
        {"pack", panel + ".title", "-anchor", "w", "-padx", side, "-pady", scale_.text(14, 0)});
    tcl_.call({"label", panel + ".subtitle", "-text", "Prepared for your Zorvik workflow",
               "-foreground", ZORVIK_MUTED, "-background", ZORVIK_PANEL, "-font", BODY_9});
    tcl_.call(
        {"pack", panel + ".subtitle", "-anchor", "w", "-padx", side, "-pady", scale_.text(0, 7)});

    const std::vector<std::string> rows = {"Zorvik Quor Trading Cockpit", "Zorvik Kelvane",
                                           "6x Proprietary Indicators", "Desktop & Start Menu"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The row paths are numbered from 1, as `.row1` to `.row4`.
        const std::string row = panel + ".row" + std::to_string(i + 1);
        tcl_.call({"frame", row, "-background", ZORVIK_PANEL});
        tcl_.call({"pack", row, "-fill", "x", "-padx", side, "-pady", scale_.text(2)});
        // A width of 2 is counted in characters, which gives each tick a small square of soft
        // cyan.
        tcl_.call({"label", row + ".mark", "-text", "✓", "-foreground", ZORVIK_CYAN_DARK,
                   "-background", ZORVIK_SOFT_CYAN, "-font", BODY_9, "-width", "2"});
        tcl_.call({"pack", row + ".mark", "-side", "left"});
        tcl_.call({"label", row + ".text", "-text", rows[i], "-foreground", ZORVIK_TEXT,
                   "-background", ZORVIK_PANEL, "-font", BODY_10, "-anchor", "w"});
        tcl_.call({"pack", row + ".text", "-side", "left", "-fill", "x", "-expand", "1", "-padx",
                   scale_.text(8, 0)});
    }

    tcl_.call({"label", panel + ".requirement", "-text", OS_REQUIREMENT_TEXT, "-foreground",
               ZORVIK_MUTED, "-background", ZORVIK_PANEL, "-font", BODY_9, "-justify", "left",
               "-wraplength", scale_.text(255)});
    // Packed last but to the bottom side, this label sits at the foot of the fixed-height panel,
    // below the free space that the rows leave.
    tcl_.call({"pack", panel + ".requirement", "-side", "bottom", "-anchor", "w", "-padx", side,
               "-pady", scale_.text(12)});
}

void Installer::build_right_panel() {
    const std::string panel = widgets::RIGHT_PANEL;
    const std::string side = scale_.text(16);
    tcl_.call(with_line_border(scale_,
                               {"frame", panel, "-background", ZORVIK_PANEL, "-borderwidth", "0"}));
    // Packed after the left panel, this panel takes all the width and height that remain in the
    // body.
    tcl_.call({"pack", panel, "-side", "right", "-fill", "both", "-expand", "1"});

    tcl_.call({"label", panel + ".title", "-text", "Installation folder", "-foreground",
               ZORVIK_TEXT, "-background", ZORVIK_PANEL, "-font", BODY_13});
    tcl_.call(
        {"pack", panel + ".title", "-anchor", "w", "-padx", side, "-pady", scale_.text(14, 4)});

    const std::string row = panel + ".folder";
    tcl_.call({"frame", row, "-background", ZORVIK_PANEL});
    tcl_.call({"pack", row, "-fill", "x", "-padx", side});
    // The entry is bound to the folder variable, so typing changes `zv_folder` directly, and
    // setting the variable changes the text.
    tcl_.call(with_line_border(
        scale_, {"entry", widgets::FOLDER_ENTRY, "-textvariable", window_vars::FOLDER,
                 "-background", ZORVIK_ENTRY, "-foreground", ZORVIK_TEXT, "-insertbackground",
                 ZORVIK_CYAN_DARK, "-relief", "flat", "-borderwidth", "0", "-font", TECH_9}));
    create_flat_button(widgets::BROWSE, {.text = "Browse",
                                         .background = BROWSE_BG,
                                         .foreground = ZORVIK_TEXT,
                                         .padx = 14,
                                         .pady = std::nullopt,
                                         .font = BODY_10,
                                         .focus_ring = ZORVIK_TEXT,
                                         .command = "::zv::browse"});
    // Only the pressed look differs from the normal one.
    tcl_.call({widgets::BROWSE, "configure", "-activebackground", BROWSE_PRESSED_BG,
               "-activeforeground", ZORVIK_TEXT});
    // Both widgets are packed only after both exist. The entry stretches, and Browse stays at its
    // natural width on the right.
    tcl_.call({"pack", widgets::FOLDER_ENTRY, "-side", "left", "-fill", "x", "-expand", "1",
               "-ipady", scale_.text(6)});
    tcl_.call({"pack", widgets::BROWSE, "-side", "left", "-padx", scale_.text(8, 0), "-ipady",
               scale_.text(5)});

    const std::string options = panel + ".options";
    tcl_.call({"frame", options, "-background", ZORVIK_PANEL});
    tcl_.call({"pack", options, "-fill", "x", "-padx", side, "-pady", scale_.text(11, 3)});
    // Each entry pairs a widget path with its label and the global variable that it sets to "1" or
    // "0".
    const std::vector<std::pair<std::string, std::pair<const char*, const char*>>> checks = {
        {widgets::DESKTOP_OPTION, {"Create Desktop shortcuts", window_vars::DESKTOP_SHORTCUTS}},
        {widgets::START_MENU_OPTION, {"Create Start Menu shortcuts", window_vars::START_SHORTCUTS}},
        {widgets::OPEN_AFTER_OPTION, {"Open Kelvane after install", window_vars::OPEN_AFTER}},
    };
    for (const auto& [path, text_and_var] : checks) {
        tcl_.call({"checkbutton", path, "-text", text_and_var.first, "-variable",
                   text_and_var.second, "-onvalue", "1", "-offvalue", "0", "-font", BODY_10});
        tcl_.call({path, "configure", "-foreground", ZORVIK_TEXT, "-background", ZORVIK_PANEL,
                   "-selectcolor", ZORVIK_SOFT_CYAN, "-relief", "flat"});
        // The active colours match the normal ones, so hovering changes nothing. The ring's
        // off-focus colour matches the panel, so it shows only with the focus.
        tcl_.call({path, "configure", "-activeforeground", ZORVIK_TEXT, "-activebackground",
                   ZORVIK_PANEL, "-highlightbackground", ZORVIK_PANEL, "-highlightcolor",
                   ZORVIK_TEXT});
        tcl_.call({"pack", path, "-anchor", "w", "-pady", scale_.text(1)});
    }

    try {
        // Switching the ttk theme affects every ttk widget in the interpreter. If the theme is
        // missing, the style below is still configured on the current theme.
        tcl_.call({"ttk::style", "theme", "use", "clam"});
    } catch (const std::exception&) {
        // The current theme stays.
    }
    tcl_.call({"ttk::style", "configure", "Zorvik.Horizontal.TProgressbar", "-troughcolor",
               PROGRESS_TROUGH, "-background", ZORVIK_CYAN_DARK, "-bordercolor", ZORVIK_LINE,
               "-lightcolor", ZORVIK_CYAN, "-darkcolor", ZORVIK_CYAN_DARK});

    tcl_.call({"frame", widgets::PROGRESS_AREA, "-background", ZORVIK_PANEL});
    tcl_.call(
        {"pack", widgets::PROGRESS_AREA, "-fill", "x", "-padx", side, "-pady", scale_.text(14, 4)});
    tcl_.call(
        {"frame", widgets::IDLE_DIVIDER, "-height", scale_.text(1), "-background", IDLE_DIVIDER});
    tcl_.call({"pack", widgets::IDLE_DIVIDER, "-fill", "x"});
    // Created now, shown by the first positive progress in place of the divider.
    tcl_.call({"ttk::progressbar", widgets::PROGRESS_BAR, "-style",
               "Zorvik.Horizontal.TProgressbar", "-orient", "horizontal", "-mode", "determinate",
               "-maximum", "100", "-variable", window_vars::PROGRESS});

    tcl_.call({"label", widgets::STATUS, "-textvariable", window_vars::STATUS, "-foreground",
               ZORVIK_MUTED, "-background", ZORVIK_PANEL, "-font", BODY_9});
    // Packed after the progress area, the status text sits below the divider or the bar.
    tcl_.call({"pack", widgets::STATUS, "-anchor", "w", "-padx", side});
}

void Installer::build_footer() {
    const std::string footer = widgets::FOOTER;
    tcl_.call({"frame", footer, "-background", ZORVIK_BG});
    tcl_.call({"pack", footer, "-fill", "x", "-pady", scale_.text(2, 0)});
    // The version number is shown with a "v" in front of it.
    tcl_.call({"label", footer + ".version", "-text", "v" + std::string(VERSION), "-foreground",
               VERSION_TEXT, "-background", ZORVIK_BG, "-font", TECH_9});
    tcl_.call({"pack", footer + ".version", "-side", "left", "-padx", scale_.text(2, 0)});
    // Install is made first, so that the keyboard reaches it before Cancel, as they read; Cancel
    // is packed first, so that it stands at the right edge.
    create_step_button(widgets::INSTALL, StepButton::ahead, "Install", 32, BODY_11,
                       "::zv::install");
    // Cancel runs the same `destroy .` that the title bar's close button runs.
    create_step_button(widgets::CANCEL, StepButton::cancel, "Cancel", 20, BODY_11, "destroy .");
    tcl_.call({"pack", widgets::CANCEL, "-side", "right"});
    // The two padding values leave 10 pixels to the right of Install, between it and Cancel.
    tcl_.call({"pack", widgets::INSTALL, "-side", "right", "-padx", scale_.text(0, 10)});
    // The keyboard starts at Install.
    tcl_.call({"focus", widgets::INSTALL});
}

}  // namespace zv
