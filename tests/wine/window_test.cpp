// The Windows executable started without options, its window under Wine on the Wine world's X
// server, driven from outside as a user would: the helper finds the window and reads what Windows
// shows of it (sizes, styles, the tree of Tk's child windows), clicks with the system's mouse
// input, closes windows as their title bar's button does and answers the message boxes. The
// progress bar is read from the screen; screenshots are kept as test output.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "support/extraction_gate.h"
#include "support/keyboard_map.h"
#include "support/pixels.h"
#include "support/zip_builder.h"
#include "wine/wine_test.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Window styles (winuser.h) that decide how the frame can be used.
constexpr unsigned long WS_THICKFRAME = 0x00040000;
constexpr unsigned long WS_MAXIMIZEBOX = 0x00010000;
constexpr unsigned long WS_SYSMENU = 0x00080000;

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

Area area_from(const std::string& text) {
    Area area;
    std::istringstream in(text);
    in >> area.x >> area.y >> area.width >> area.height;
    return area;
}

struct TopLevel {
    std::string class_name;
    std::string owner;  // the owner's index, or "-"
    unsigned long style = 0;
    Area frame;   // on the screen
    Area client;  // on the screen
};

// One of Tk's child windows, in its top-level window's inner area.
struct Control {
    int id = 0;
    int parent = -1;  // -1: the top-level window itself
    std::string class_name;
    Area area;
    bool visible = false;
};

// What the helper's "windows" command reported.
struct Shown {
    std::vector<TopLevel> toplevels;
    std::map<int, std::vector<Control>> controls;  // by top-level window
    std::optional<std::pair<int, int>> focus;      // top-level window and child with the keyboard
    int foreground = -1;   // the top-level window that is the system's foreground window
    bool iconic = false;   // the main window is minimised
    int main_windows = 0;  // installer main windows of all processes
    Area work;             // the main monitor's work area

    // The children of *parent* in *toplevel*, top to bottom, then left to right.
    std::vector<Control> children(int toplevel, int parent, bool visible_only = false) const {
        std::vector<Control> found;
        for (const Control& control : controls.at(toplevel)) {
            if (control.parent == parent && (control.visible || !visible_only)) {
                found.push_back(control);
            }
        }
        std::sort(found.begin(), found.end(), [](const Control& a, const Control& b) {
            return std::pair(a.area.y, a.area.x) < std::pair(b.area.y, b.area.x);
        });
        return found;
    }
    // The only child of *parent*, or a failure naming *what*.
    Control only_child(int toplevel, int parent, const char* what) const {
        const std::vector<Control> found = children(toplevel, parent);
        if (found.size() != 1) {
            throw std::runtime_error(std::string(what) + ": " + std::to_string(found.size()) +
                                     " windows where one was expected");
        }
        return found[0];
    }
};

Shown parse_shown(const std::string& report) {
    Shown shown;
    for (const std::string& line : lines_of(report)) {
        const std::vector<std::string> f = fields_of(line);
        if (f[0] == "toplevel" && f.size() == 7) {
            shown.toplevels.push_back(
                {f[2], f[3], std::stoul(f[4], nullptr, 16), area_from(f[5]), area_from(f[6])});
        } else if (f[0] == "child" && f.size() == 8) {
            shown.controls[std::stoi(f[1])].push_back({std::stoi(f[2]),
                                                       f[3] == "-" ? -1 : std::stoi(f[3]), f[4],
                                                       area_from(f[5]), f[6] == "1"});
        } else if (f[0] == "focus" && f.size() == 3) {
            shown.focus = std::pair(std::stoi(f[1]), std::stoi(f[2]));
        } else if (f[0] == "state" && f.size() == 5) {
            shown.foreground = f[1] == "-" ? -1 : std::stoi(f[1]);
            shown.iconic = f[2] == "1";
            shown.main_windows = std::stoi(f[3]);
            shown.work = area_from(f[4]);
        } else {
            throw std::runtime_error("unexpected report line: " + line);
        }
    }
    return shown;
}

// The installer's main window, its elements found by their place in the tree of Tk's windows:
// each Tk widget is a child window of its parent's.
struct MainWindow {
    explicit MainWindow(const Shown& shown) : window(shown.toplevels.at(0)) {
        content = shown.only_child(0, -1, "the root window");
        wrapper = shown.only_child(0, content.id, "the wrapper");
        const std::vector<Control> parts = shown.children(0, wrapper.id);
        if (parts.size() != 3) {
            throw std::runtime_error("the wrapper holds " + std::to_string(parts.size()) +
                                     " parts, not header, body and footer");
        }
        header = parts[0];
        body = parts[1];
        footer = parts[2];
        const std::vector<Control> panels = shown.children(0, body.id);
        if (panels.size() != 2) {
            throw std::runtime_error("the body holds " + std::to_string(panels.size()) + " panels");
        }
        left_panel = panels[0].area.x < panels[1].area.x ? panels[0] : panels[1];
        right_panel = panels[0].area.x < panels[1].area.x ? panels[1] : panels[0];
        // Title, folder row, options, progress area, status line.
        const std::vector<Control> rows = shown.children(0, right_panel.id);
        if (rows.size() != 5) {
            throw std::runtime_error("the right panel holds " + std::to_string(rows.size()) +
                                     " rows");
        }
        for (const Control& control : shown.children(0, rows[1].id)) {
            if (control.class_name == "Button") {
                browse = control;
            } else {
                folder_field = control;
            }
        }
        right_title = rows[0];
        folder_row = rows[1];
        options = shown.children(0, rows[2].id);
        progress_area = rows[3];
        status = rows[4];
        // Title, subtitle, the four rows, the requirement at the bottom.
        const std::vector<Control> left = shown.children(0, left_panel.id);
        if (left.size() != 7) {
            throw std::runtime_error("the left panel holds " + std::to_string(left.size()) +
                                     " parts");
        }
        left_texts = {left[0], left[1], left[6]};
        for (std::size_t i = 2; i < 6; ++i) {
            const std::vector<Control> row = shown.children(0, left[i].id);
            if (row.size() != 2) {
                throw std::runtime_error("a row of the suite holds " + std::to_string(row.size()) +
                                         " parts");
            }
            rows_of_suite.push_back(left[i]);
            left_texts.push_back(row[0].area.x < row[1].area.x ? row[1] : row[0]);
        }
        progress_shown = shown.children(0, progress_area.id, true);
        std::vector<Control> buttons;
        for (const Control& control : shown.children(0, footer.id)) {
            if (control.class_name == "Button") {
                buttons.push_back(control);
            }
        }
        if (buttons.size() != 2) {
            throw std::runtime_error("the footer holds " + std::to_string(buttons.size()) +
                                     " buttons");
        }
        install = buttons[0].area.x < buttons[1].area.x ? buttons[0] : buttons[1];
        cancel = buttons[0].area.x < buttons[1].area.x ? buttons[1] : buttons[0];
        for (const Control& control : shown.children(0, footer.id)) {
            if (control.class_name != "Button") {
                version = control;
            }
        }
    }

    // The controls that show one line of text each, besides the buttons and check boxes.
    std::vector<Control> texts() const {
        std::vector<Control> all = left_texts;
        all.insert(all.end(), {right_title, status, version});
        return all;
    }
    // The buttons and check boxes, in their reading order.
    std::vector<Control> pressable() const {
        std::vector<Control> all = {browse};
        all.insert(all.end(), options.begin(), options.end());
        all.insert(all.end(), {install, cancel});
        return all;
    }

    TopLevel window;
    Control content, wrapper, header, body, footer, left_panel, right_panel;
    std::vector<Control> left_texts;     // title, subtitle, requirement, the four rows' texts
    std::vector<Control> rows_of_suite;  // the four rows
    Control right_title, folder_row, folder_field, browse;
    std::vector<Control> options;  // desktop, Start Menu, open after install
    Control progress_area;
    std::vector<Control> progress_shown;  // what the progress area shows
    Control status;
    Control install, cancel, version;
};

// Gated files are this large: more than a pipe holds.
constexpr std::size_t GATED_SIZE = 1 << 20;
// Where the payload's sixth and eleventh files land.
const std::string SIXTH_FILE = "indicators/Zorvik_Indicator_1.ex5";
const std::string ELEVENTH_FILE = "indicators/Zorvik_Indicator_6.ex5";

// Twelve files; the sixth and the eleventh are large enough to be gated, and the member
// application is a copy of the helper, which notes where it was started.
std::vector<ZipEntry> twelve_file_payload(const std::string& kelvane_program) {
    std::vector<ZipEntry> entries = {
        {"Zorvik Velnor/", ""},
        {"Zorvik Velnor/apps/", ""},
        {"Zorvik Velnor/apps/Zorvik Quor.exe", "quor program"},
        {"Zorvik Velnor/apps/Zorvik Kelvane.exe", kelvane_program},
        {"Zorvik Velnor/assets/quor/zorvik_quor_workspace_logo_120.ico", "quor icon"},
        {"Zorvik Velnor/assets/payment/zorvik_kelvane_logo.ico", "kelvane icon"},
        {"Zorvik Velnor/config/zorvik_quor_settings.json", "{\"theme\": \"light\"}"},
    };
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "Zorvik_Indicator_" + std::to_string(i) + ".ex5";
        const bool gated = i == 1 || i == 6;
        entries.push_back({"Zorvik Velnor/indicators/" + name,
                           gated ? std::string(GATED_SIZE, static_cast<char>('0' + i))
                                 : "indicator " + std::to_string(i)});
    }
    entries.push_back({"Zorvik Velnor/README.txt", "Zorvik Velnor"});
    return entries;
}

// Colours of the window, as 0xRRGGBB.
constexpr std::uint32_t BADGE_FILL = 0xeef3f7;
constexpr std::uint32_t BAR = 0x16a6b1;             // ZORVIK_CYAN_DARK
constexpr std::uint32_t BAR_LIGHT_EDGE = 0x23e3ee;  // ZORVIK_CYAN

// Progress values while files are installed: 22 + done / total x 46.
constexpr double FIVE_OF_TWELVE = 22.0 + 5.0 / 12.0 * 46.0;
constexpr double TEN_OF_TWELVE = 22.0 + 10.0 / 12.0 * 46.0;

class WineWindow : public WineTest {
  protected:
    void TearDown() override {
        installer_.reset();
        WineTest::TearDown();
    }

    // An installer folder of this test: a copy of the executable with the logo, icon and font
    // beside it, and a payload when one is given.
    std::string make_kit(const std::optional<std::vector<ZipEntry>>& payload) const {
        const std::string kit = path("kit");
        fs::create_directories(kit);
        for (const char* name : {"ZorvikVelnorSetup.exe", "zorvik_quor_workspace_logo_120.png",
                                 "zorvik_quor_workspace_logo_120.ico", "Inter-Variable.ttf"}) {
            const std::string file = ZV_WINDOWS_BUILD_DIR "/" + std::string(name);
            if (exists(file)) {
                fs::copy_file(file, kit + "/" + name);
            }
        }
        if (payload) {
            write_zip(kit + "/" + std::string(ZIP_NAME), *payload);
        }
        return kit + "/ZorvikVelnorSetup.exe";
    }

    // Starts the installer without options.
    void start(const std::string& exe) {
        installer_ = std::make_unique<WineProcess>(std::vector{exe});
    }

    // The installer's top-level windows once *count* of them are shown and laid out, each with
    // all its parts: the helper takes windows that look the same twice a moment apart for laid
    // out, which they also do when Wine, slow on a busy machine, stands still between two steps
    // of their layout, so its report is asked for again until nothing is missing.
    Shown windows(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
        for (;;) {
            const std::string report = path("windows.txt");
            fs::remove(report);
            const RunResult run = run_wine(
                {world_->helper(), "windows", windows_path(report), std::to_string(count)});
            if (run.exit_status != 0) {
                throw std::runtime_error("the installer did not show " + std::to_string(count) +
                                         " window(s): " + installer_->out());
            }
            const Shown shown = parse_shown(read_file(report));
            const std::string missing = missing_part(shown);
            if (missing.empty()) {
                return shown;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                throw std::runtime_error("the installer's windows stayed incomplete: " + missing);
            }
        }
    }

    // What the windows shown still lack, or nothing: the main window its layout (unless it is
    // minimised, when it shows none), each question its two buttons.
    static std::string missing_part(const Shown& shown) {
        if (!shown.iconic) {
            try {
                MainWindow{shown};
            } catch (const std::exception& failure) {
                return failure.what();
            }
        }
        for (std::size_t toplevel = 1; toplevel < shown.toplevels.size(); ++toplevel) {
            const auto controls = shown.controls.find(static_cast<int>(toplevel));
            const auto buttons =
                controls == shown.controls.end()
                    ? 0
                    : std::count_if(controls->second.begin(), controls->second.end(),
                                    [](const Control& c) { return c.class_name == "Button"; });
            if (buttons != 2) {
                return "a question with " + std::to_string(buttons) + " buttons";
            }
        }
        return "";
    }

    // Clicks the middle of *control* in top-level window *toplevel*.
    void click(int toplevel, const Control& control) const {
        const RunResult run = run_wine({world_->helper(), "click", std::to_string(toplevel),
                                        std::to_string(control.area.x + control.area.width / 2),
                                        std::to_string(control.area.y + control.area.height / 2)});
        ASSERT_EQ(run.exit_status, 0) << "no window " << toplevel << " to click in";
    }

    // Brings top-level window *toplevel* to the front and types *keys* there (the helper's names:
    // tab, shift+tab, return, enter, escape).
    void keys(int toplevel, const std::vector<std::string>& typed) const {
        std::vector<std::string> arguments = {world_->helper(), "keys", std::to_string(toplevel)};
        arguments.insert(arguments.end(), typed.begin(), typed.end());
        const RunResult run = run_wine(arguments);
        ASSERT_EQ(run.exit_status, 0) << "no window " << toplevel << " to type into";
    }

    // The X server's own input, as the keyboard and mouse of the machine give it to Wine (not
    // Windows' input queue): xdotool through the XTEST extension.
    static void xdotool(const std::vector<std::string>& arguments) {
        const RunResult run = run_program("/usr/bin/xdotool", arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
    }

    // Clicks the middle of *control* of the main window with the X server's mouse; the pointer
    // stays there.
    void x_click(const MainWindow& window, const Control& control) const {
        xdotool({"mousemove", "--sync",
                 std::to_string(window.window.client.x + control.area.x + control.area.width / 2),
                 std::to_string(window.window.client.y + control.area.y + control.area.height / 2),
                 "click", "1"});
    }

    // What the folder field holds, which has the keyboard: its text is selected (Control-/),
    // copied (Control-C) and left at its end (End) with the X server's keys, which reach the
    // window after every key typed before them, and read from the clipboard once the copy has
    // replaced what the test put there.
    std::string folder_field_text() const {
        const std::string before = "(nothing copied yet)";
        const RunResult put = run_wine({world_->helper(), "clipboard-put", before});
        if (put.exit_status != 0) {
            throw std::runtime_error("cannot put text on the clipboard");
        }
        xdotool({"key", "ctrl+slash", "ctrl+c", "End"});
        const std::string report = path("clipboard.txt");
        std::string text = before;
        eventually([&] {
            fs::remove(report);
            if (run_wine({world_->helper(), "clipboard-get", windows_path(report)}).exit_status !=
                0) {
                return false;
            }
            text = read_file(report);
            return text != before;
        });
        return text;
    }

    // Types *text* on the X server's keyboard at the end of the folder field, which has the
    // keyboard and holds *field*, each character one press of a key. A character that no key of
    // the keyboard map gives (Cyrillic or Chinese on this US map) is typed on a spare key mapped
    // to its keysym, as a keyboard layout of that script would give it, and the key is taken
    // back only once the field shows the character: Wine gives a key its character when the
    // window asks for it, with the map of that moment, and takes only a few keys beyond a usual
    // keyboard's, so the characters go one at a time. (xdotool mapping a key for each press,
    // 200 ms apart, sometimes lost a character on a busy machine.)
    void type_into_folder_field(std::string field, const std::string& text) const {
        std::string run;  // characters on the keyboard map, typed together
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const std::string character = text.substr(i, length);
            i += length;
            if (length == 1) {
                run += character;
                continue;
            }
            if (!run.empty()) {
                xdotool({"type", run});
                field += run;
                run.clear();
            }
            const KeysForText key(character);
            // The first key mapped while Wine runs reaches the window without its character
            // (Wine 8 sends the key press alone): such a key is pressed again.
            std::string shown;
            for (int press = 0; press < 3 && shown != field + character; ++press) {
                xdotool({"type", character});
                shown = folder_field_text();
                ASSERT_TRUE(shown == field || shown == field + character)
                    << "typing " << character << " after " << field << " gave " << shown;
            }
            ASSERT_EQ(shown, field + character);
            field = shown;
        }
        if (!run.empty()) {
            xdotool({"type", run});
        }
    }

    void minimize(int toplevel) const {
        const RunResult run = run_wine({world_->helper(), "minimize", std::to_string(toplevel)});
        ASSERT_EQ(run.exit_status, 0) << "no window " << toplevel << " to minimise";
    }

    // Closes top-level window *toplevel* from its title bar.
    void close(int toplevel) const {
        const RunResult run = run_wine({world_->helper(), "close", std::to_string(toplevel)});
        ASSERT_EQ(run.exit_status, 0) << "window " << toplevel << " did not close";
    }

    // The part of the screen given, as an image file (its format from the file name's ending).
    void capture(const std::string& file, const Area& part) const {
        const RunResult run = run_program(
            "/usr/bin/import", {"-window", "root", "-crop",
                                std::to_string(part.width) + "x" + std::to_string(part.height) +
                                    "+" + std::to_string(part.x) + "+" + std::to_string(part.y),
                                "+repage", "-depth", "8", file});
        ASSERT_EQ(run.exit_status, 0) << run.err;
    }

    // Saves a picture of the main window's inner area as test output.
    void save_screenshot(const std::string& name, const MainWindow& window) const {
        const std::string folder = ZV_WINE_OUTPUT_DIR;
        fs::create_directories(folder);
        capture(folder + "/" + name, window.window.client);
        std::cout << "screenshot: " << folder << "/" << name << std::endl;
    }

    // What the screen shows of top-level window *toplevel*'s inner area.
    Pixels pixels(const TopLevel& toplevel) const {
        const std::string image = path("window.ppm");
        capture(image, toplevel.client);
        return Pixels(read_file(image));
    }

    // What the screen shows of the main window's inner area.
    Pixels pixels(const MainWindow& window) const {
        const std::string image = path("window.ppm");
        capture(image, window.window.client);
        return Pixels(read_file(image));
    }

    // The same once the screen has stood still for three seconds (under Wine on an X server
    // without a window manager, a window that has closed stays on the screen for a moment, and
    // what it covered is drawn only then).
    Pixels settled_pixels(const MainWindow& window) const {
        capture(path("window.ppm"), window.window.client);
        std::string before = read_file(path("window.ppm"));
        const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
        for (int unchanged = 0; unchanged < 6 && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(500ms);
            capture(path("window.ppm"), window.window.client);
            std::string now = read_file(path("window.ppm"));
            unchanged = now == before ? unchanged + 1 : 0;
            before = std::move(now);
        }
        return Pixels(before);
    }

    // The progress bar's value as drawn: the share of its trough that the bar fills, measured
    // along its middle row; nothing when no bar is shown.
    std::optional<double> drawn_progress(const MainWindow& window) const {
        if (window.progress_shown.size() != 1 || window.progress_shown[0].area.height <= 1) {
            return std::nullopt;
        }
        const Area bar = window.progress_shown[0].area;
        const Pixels drawn = pixels(window);
        int filled = 0;
        for (int x = bar.x; x < bar.right(); ++x) {
            const std::uint32_t colour = drawn.at(x, bar.y + bar.height / 2);
            filled += colour == BAR || colour == BAR_LIGHT_EDGE ? 1 : 0;
        }
        // The widget's border and the trough's padding take two pixels on each side.
        return 100.0 * filled / (bar.width - 4);
    }

    // Waits until the progress bar shows *value* (within the width of a few pixels).
    bool wait_for_progress(double value) const {
        if (eventually([&] {
                const std::optional<double> drawn = drawn_progress(MainWindow(windows(1)));
                return drawn && std::abs(*drawn - value) < 3.0;
            })) {
            return true;
        }
        ADD_FAILURE() << "the progress bar never showed " << value;
        return false;
    }

    std::unique_ptr<WineProcess> installer_;
};

// Sizes of the layout, given in pixels at 96 DPI, as the window draws them on a display of *dpi*:
// half as large again at 144 DPI. The window rounds each to the nearest pixel; what Windows
// reports may be one pixel off at another resolution than 96 DPI.
struct Scale {
    int dpi = 96;
    int px(int pixels) const { return static_cast<int>(std::lround(pixels * dpi / 96.0)); }
    int tolerance() const { return dpi == 96 ? 0 : 1; }
};

// The main window as the layout has it at *scale*, read back from what Windows shows.
void expect_layout(const MainWindow& window, const Scale& s) {
    const int t = s.tolerance();
    const int W = s.px(760);
    const int H = s.px(500);
    const int line = s.px(1);
    EXPECT_EQ(window.window.class_name, "TkTopLevel");
    EXPECT_NEAR(window.window.client.width, W, t);
    EXPECT_NEAR(window.window.client.height, H, t);
    // No sizing border and no maximize button: the user cannot resize it. The close button
    // stays.
    EXPECT_EQ(window.window.style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0ul)
        << std::hex << window.window.style;
    EXPECT_NE(window.window.style & WS_SYSMENU, 0ul);

    // Paddings of the wrapper; the header 104 high inside its one-pixel border.
    EXPECT_EQ(window.content.area.width, window.window.client.width);
    EXPECT_EQ(window.content.area.height, window.window.client.height);
    EXPECT_NEAR(window.wrapper.area.x, s.px(18), t);
    EXPECT_NEAR(window.wrapper.area.y, s.px(16), t);
    EXPECT_NEAR(window.wrapper.area.right(), W - s.px(18), t);
    EXPECT_NEAR(window.wrapper.area.bottom(), H - s.px(16), t);
    EXPECT_NEAR(window.header.area.y, s.px(16), t);
    EXPECT_NEAR(window.header.area.width, W - 2 * s.px(18), t);
    EXPECT_NEAR(window.header.area.height, s.px(104) + 2 * line, t);
    EXPECT_NEAR(window.body.area.y, window.header.area.bottom() + s.px(14), t);
    EXPECT_NEAR(window.footer.area.y, window.body.area.bottom() + s.px(10) + s.px(2), t);
    EXPECT_NEAR(window.footer.area.bottom(), H - s.px(16), t);
    // The left panel keeps its width; the right one takes the rest after 12 pixels.
    const Area left = window.left_panel.area;
    const Area right = window.right_panel.area;
    EXPECT_NEAR(left.x, s.px(18), t);
    EXPECT_NEAR(left.width, s.px(305), t);
    EXPECT_NEAR(right.x, left.right() + s.px(12), t);
    EXPECT_NEAR(right.right(), W - s.px(18), t);
    EXPECT_EQ(left.height, window.body.area.height);
    EXPECT_EQ(right.height, window.body.area.height);
    // The texts of the left panel start 16 pixels in; the title 14 below the panel's top, the
    // requirement 12 above its bottom; each row of the suite 2 pixels from the next.
    // (Every area is given in the main window's inner area.)
    for (const Control& text : {window.left_texts[0], window.left_texts[1], window.left_texts[2]}) {
        EXPECT_NEAR(text.area.x, left.x + line + s.px(16), t);
    }
    EXPECT_NEAR(window.left_texts[0].area.y, left.y + line + s.px(14), t);
    EXPECT_NEAR(window.left_texts[2].area.bottom(), left.bottom() - line - s.px(12), t);
    for (std::size_t i = 0; i < window.rows_of_suite.size(); ++i) {
        EXPECT_NEAR(window.rows_of_suite[i].area.x, left.x + line + s.px(16), t);
        if (i > 0) {
            EXPECT_NEAR(window.rows_of_suite[i].area.y,
                        window.rows_of_suite[i - 1].area.bottom() + 2 * s.px(2), t);
        }
    }
    // The right panel: title, folder row, three options, the progress area, the status line,
    // 16 pixels in from both sides.
    const int inner_left = right.x + line + s.px(16);
    const int inner_right = right.right() - line - s.px(16);
    EXPECT_NEAR(window.right_title.area.x, inner_left, t);
    EXPECT_NEAR(window.right_title.area.y, right.y + line + s.px(14), t);
    EXPECT_NEAR(window.folder_row.area.y, window.right_title.area.bottom() + s.px(4), t);
    EXPECT_NEAR(window.folder_row.area.x, inner_left, t);
    EXPECT_NEAR(window.folder_row.area.right(), inner_right, t);
    EXPECT_EQ(window.browse.area.right(), window.folder_row.area.right());
    EXPECT_EQ(window.options.size(), 3u);
    for (std::size_t i = 1; i < window.options.size(); ++i) {
        EXPECT_NEAR(window.options[i].area.y, window.options[i - 1].area.bottom() + 2 * s.px(1), t);
    }
    EXPECT_NEAR(window.progress_area.area.x, inner_left, t);
    EXPECT_NEAR(window.progress_area.area.right(), inner_right, t);
    EXPECT_NEAR(window.status.area.x, inner_left, t);
    EXPECT_NEAR(window.status.area.y, window.progress_area.area.bottom() + s.px(4), t);
    // The progress area shows only the idle divider: one pixel high, across its width.
    EXPECT_EQ(window.progress_shown.size(), 1u);
    if (window.progress_shown.size() == 1) {
        EXPECT_NEAR(window.progress_shown[0].area.height, line, t);
        EXPECT_EQ(window.progress_shown[0].area.width, window.progress_area.area.width);
    }
    // Install left of Cancel, 10 pixels apart, Cancel at the right edge; the version 2 pixels
    // in.
    EXPECT_EQ(window.cancel.area.right(), window.footer.area.right());
    EXPECT_NEAR(window.cancel.area.right(), W - s.px(18), t);
    EXPECT_NEAR(window.install.area.right(), window.cancel.area.x - s.px(10), t);
    EXPECT_EQ(window.install.area.y, window.cancel.area.y);
    EXPECT_NEAR(window.version.area.x, window.footer.area.x + s.px(2), t);
}

// Nothing is cut off: no text or button reaches over the edges of its own window (a text that
// does not fit is cut through its letters at both ends), and the badges lie inside the header.
void expect_nothing_clipped(const MainWindow& window, const Pixels& drawn) {
    std::vector<Control> all = window.texts();
    const std::vector<Control> pressable = window.pressable();
    all.insert(all.end(), pressable.begin(), pressable.end());
    for (const Control& control : all) {
        const Area area = control.area;
        for (const int x : {area.x, area.right() - 1}) {
            const std::uint32_t edge = drawn.at(x, area.y + area.height / 2);
            for (int y = area.y; y < area.bottom(); ++y) {
                if (drawn.at(x, y) != edge) {
                    ADD_FAILURE() << "something is drawn across the edge of the window at " << x
                                  << "," << y << " (" << control.class_name << " " << area.width
                                  << "x" << area.height << ")";
                    break;
                }
            }
        }
    }
    // The badges' rectangles end above the header's lower border.
    const Area header = window.header.area;
    int last_badge_row = -1;
    for (int y = header.y; y < header.bottom(); ++y) {
        if (!drawn.runs(y, header.x, header.right(), BADGE_FILL).empty()) {
            last_badge_row = y;
        }
    }
    EXPECT_GT(last_badge_row, header.y);
    EXPECT_LT(last_badge_row, header.bottom() - 1);
}

// The badges as drawn: three rectangles on one row of the header, the first at the text stack's
// left edge, 7 pixels apart; each text 9 pixels in from both ends of its rectangle, give or take
// its glyphs' side bearings, so the widths were measured in the font drawn.
void expect_badges(const MainWindow& window, const Pixels& drawn, const Scale& s) {
    const Area header = window.header.area;
    int badge_top = header.y;
    std::vector<std::pair<int, int>> badges;
    for (; badge_top < header.bottom() && badges.size() != 3; ++badge_top) {
        badges = drawn.runs(badge_top, header.x, header.right(), BADGE_FILL);
    }
    --badge_top;
    ASSERT_EQ(badges.size(), 3u);
    EXPECT_NEAR(badges[0].first - header.x, s.px(128), s.tolerance());
    EXPECT_NEAR(badges[1].first - badges[0].second, s.px(7), s.tolerance());
    EXPECT_NEAR(badges[2].first - badges[1].second, s.px(7), s.tolerance());
    for (const auto& [left, right] : badges) {
        int ink_left = right;
        int ink_right = left;
        for (int y = badge_top; drawn.at(left, y) == BADGE_FILL; ++y) {
            for (int x = left; x < right; ++x) {
                if (drawn.at(x, y) != BADGE_FILL) {
                    ink_left = std::min(ink_left, x);
                    ink_right = std::max(ink_right, x + 1);
                }
            }
        }
        // The glyphs' side bearings at this size are a few pixels at most.
        const int inset = s.px(9);
        EXPECT_GE(ink_left - left, inset - s.tolerance()) << "badge at " << left;
        EXPECT_LE(ink_left - left, inset + s.px(3)) << "badge at " << left;
        EXPECT_GE(right - ink_right, inset - 1 - s.tolerance()) << "badge at " << left;
        EXPECT_LE(right - ink_right, inset + s.px(4)) << "badge at " << left;
    }
}

TEST_F(WineWindow, OpensCentredAtItsFixedSizeWithTheLayoutInPlaceAndClosesFromTheTitleBar) {
    start(EXE);
    const Shown shown = windows(1);
    const MainWindow window(shown);
    expect_layout(window, Scale{96});
    // Centred in the work area: the position set is the outer frame's, for the inner size.
    EXPECT_EQ(window.window.frame.x, shown.work.x + (shown.work.width - 760) / 2);
    EXPECT_EQ(window.window.frame.y, shown.work.y + (shown.work.height - 500) / 2);
    save_screenshot("window-at-rest.png", window);
    expect_nothing_clipped(window, pixels(window));

    expect_badges(window, pixels(window), Scale{96});

    close(0);
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    EXPECT_FALSE(exists(default_target().linux_path));
    EXPECT_EQ(exported_values(HKCU_KEY, dir_), std::nullopt);
}

TEST_F(WineWindow, InstallIntoTheDefaultFolderEndsWithTheSuccessBox) {
    const std::string date_before = local_date();
    start(EXE);
    click(0, MainWindow(windows(1)).install);
    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    expect_installed(default_target(), date_before);
}

TEST_F(WineWindow, InstallShowsFiveThenTenOfTwelveFilesAndStartsKelvaneOnlyIfStillWanted) {
    for (const bool untick : {true, false}) {
        SCOPED_TRACE(untick ? "open-after unticked during the install" : "open-after left on");
        const std::string exe = make_kit(twelve_file_payload(read_file(world_->helper())));
        const std::string target = default_target().linux_path;
        ExtractionGate sixth(target + "/" + SIXTH_FILE, GATED_SIZE);
        ExtractionGate eleventh(target + "/" + ELEVENTH_FILE, GATED_SIZE);
        start(exe);
        const MainWindow at_rest(windows(1));
        click(0, at_rest.install);

        // Held at the sixth file: five of twelve installed.
        EXPECT_TRUE(wait_for_progress(FIVE_OF_TWELVE));
        const MainWindow installing(windows(1));
        EXPECT_TRUE(exists(target + "/apps/Zorvik Quor.exe"));
        EXPECT_FALSE(exists(target + "/Zorvik Uninstall.exe"));
        if (untick) {
            save_screenshot("window-mid-install.png", installing);
            click(0, installing.options.at(2));
        }
        sixth.release();
        // Held at the eleventh: ten of twelve.
        EXPECT_TRUE(wait_for_progress(TEN_OF_TWELVE));
        eleventh.release();

        EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
        EXPECT_EQ(installer_->wait(), 0) << installer_->out();
        wait_for_wine_processes();
        // The member application, started in its own folder, leaves its note there.
        EXPECT_EQ(exists(target + "/apps/started.txt"), !untick);
        EXPECT_TRUE(exists(target + "/Zorvik Uninstall.exe"));

        installer_.reset();
        fs::remove_all(target);
        fs::remove_all(path("kit"));
    }
}

TEST_F(WineWindow, TheRepairQuestionAtStartClosedFromItsTitleBarEndsTheProgramChangingNothing) {
    smoke_install(default_target());
    const auto times = file_times(default_target().linux_path);
    const auto values = exported_values(HKCU_KEY, dir_);
    start(EXE);

    const Shown shown = windows(2);
    const MainWindow window(shown);
    // A second top-level window, owned by the installer window, not resizable, with the two
    // buttons, placed centred over the inner area of the window by its outer frame.
    const TopLevel& question = shown.toplevels.at(1);
    EXPECT_EQ(question.class_name, "TkTopLevel");
    EXPECT_EQ(question.owner, "0");
    EXPECT_EQ(question.style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0ul) << std::hex << question.style;
    int buttons = 0;
    for (const Control& control : shown.controls.at(1)) {
        buttons += control.class_name == "Button" ? 1 : 0;
    }
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(question.frame.x,
              window.window.client.x + (window.window.client.width - question.client.width) / 2);
    EXPECT_EQ(question.frame.y,
              window.window.client.y + (window.window.client.height - question.client.height) / 2);
    save_screenshot("window-repair-question.png", window);

    close(1);
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    EXPECT_EQ(file_times(default_target().linux_path), times);
    EXPECT_EQ(exported_values(HKCU_KEY, dir_), values);
}

TEST_F(WineWindow, ConfirmingTheRepairQuestionAtStartRepairsWithoutAskingAgain) {
    smoke_install(default_target());
    fs::remove(default_target().linux_path + "/apps/Zorvik Quor.exe");
    const std::string date_before = local_date();
    start(EXE);
    const Shown shown = windows(2);
    std::vector<Control> buttons;
    for (const Control& control : shown.controls.at(1)) {
        if (control.class_name == "Button") {
            buttons.push_back(control);
        }
    }
    ASSERT_EQ(buttons.size(), 2u);
    // "Repair / Overwrite" is the left one.
    click(1, buttons[0].area.x < buttons[1].area.x ? buttons[0] : buttons[1]);

    EXPECT_TRUE(eventually([&] { return windows(1).toplevels.size() == 1; }));
    click(0, MainWindow(windows(1)).install);
    // No second question: the next window is the success box.
    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    expect_installed(default_target(), date_before);
}

TEST_F(WineWindow, AMissingPayloadShowsTheErrorBoxAndTheIdleDividerStays) {
    const std::string exe = make_kit(std::nullopt);
    start(exe);
    click(0, MainWindow(windows(1)).install);
    EXPECT_EQ(answer_box("ok"),
              "Install failed:\\nInstaller payload missing: " + windows_path(path("kit")) +
                  "\\zorvik_velnor_payload.zip\tok\tok");

    // Nothing was posted before the failure: the bar never came.
    const MainWindow window(windows(1));
    ASSERT_EQ(window.progress_shown.size(), 1u);
    EXPECT_EQ(window.progress_shown[0].area.height, 1);
    EXPECT_FALSE(exists(default_target().linux_path));
    close(0);
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
}

TEST_F(WineWindow, ClosingTheWindowDuringExtractionEndsTheProgramAtOnce) {
    const std::string exe = make_kit(twelve_file_payload("kelvane program"));
    const std::string target = default_target().linux_path;
    ExtractionGate sixth(target + "/" + SIXTH_FILE, GATED_SIZE);
    start(exe);
    click(0, MainWindow(windows(1)).install);
    EXPECT_TRUE(wait_for_progress(FIVE_OF_TWELVE));

    close(0);
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    // The installation was abandoned where it stood.
    EXPECT_TRUE(exists(target + "/apps/Zorvik Quor.exe"));
    EXPECT_FALSE(exists(target + "/Zorvik Uninstall.exe"));
    EXPECT_EQ(exported_values(HKCU_KEY, dir_), std::nullopt);
}

// The pixels of *area* as one text, to compare what two pictures show there.
std::string look_of(const Pixels& drawn, const Area& area) {
    std::string look;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) {
            look += std::to_string(drawn.at(x, y)) + ",";
        }
    }
    return look;
}

// How far to the right the text of the status line reaches, from its left edge (the line is as
// wide as its text, so the area looked at runs to the right panel's edge).
int status_width(const Pixels& drawn, const MainWindow& window) {
    const Area& status = window.status.area;
    const Area area{status.x, status.y, window.right_panel.area.right() - 2 - status.x,
                    status.height};
    const std::uint32_t background = drawn.at(area.right() - 1, area.y);
    int reach = 0;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) {
            if (drawn.at(x, y) != background) {
                reach = std::max(reach, x + 1 - area.x);
            }
        }
    }
    return reach;
}

TEST_F(WineWindow, TheKeyboardStartsAtInstallGoesInReadingOrderAndEnterAndEscapeAct) {
    // Without a payload, each press of Install ends at once in the error box.
    const std::string exe = make_kit(std::nullopt);
    const std::string failed =
        "Install failed:\\nInstaller payload missing: " + windows_path(path("kit")) +
        "\\zorvik_velnor_payload.zip\tok\tok";
    start(exe);
    const MainWindow window(windows(1));
    // The window comes to the front, as a window the user has just started does; then Tab goes
    // round once. Which button or check box has the keyboard shows in its focus ring: it looks
    // different from its usual look in that picture alone (the folder field's turn shows none).
    keys(0, {});
    std::vector<std::string> looks_of_steps;
    std::vector<std::vector<std::string>> looks(8);
    const std::vector<Control> pressable = window.pressable();
    for (int step = 0; step < 8; ++step) {
        if (step > 0) {
            keys(0, {"tab"});
        }
        const Pixels drawn = pixels(window);
        for (const Control& control : pressable) {
            looks[step].push_back(look_of(drawn, control.area));
        }
    }
    // Browse, the three options, Install, Cancel; the usual look is the one most pictures show.
    std::vector<std::string> ringed(8);
    for (std::size_t c = 0; c < pressable.size(); ++c) {
        std::map<std::string, int> seen;
        for (const auto& step : looks) {
            ++seen[step[c]];
        }
        const auto usual = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) {
                               return a.second < b.second;
                           })->first;
        for (int step = 0; step < 8; ++step) {
            if (looks[step][c] != usual) {
                ringed[step] += (ringed[step].empty() ? "" : "+") + std::to_string(c);
            }
        }
    }
    // Pressable controls by number: 0 Browse, 1-3 the options, 4 Install, 5 Cancel.
    EXPECT_EQ(ringed, (std::vector<std::string>{"4", "5", "", "0", "1", "2", "3", "4"}));

    // Shift+Tab goes back; Enter on a check box presses Install, as it does in the folder field
    // and on Install itself.
    keys(0, {"shift+tab"});
    EXPECT_EQ(look_of(pixels(window), pressable[3].area), looks[6][3]);
    keys(0, {"return"});
    EXPECT_EQ(answer_box("ok"), failed);
    keys(0, {"tab", "return"});
    EXPECT_EQ(answer_box("ok"), failed);
    keys(0, {"tab", "tab", "enter"});
    EXPECT_EQ(answer_box("ok"), failed);
    save_screenshot("window-keyboard.png", window);

    // Escape is Cancel while nothing is installed.
    keys(0, {"escape"});
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    EXPECT_FALSE(exists(default_target().linux_path));
}

TEST_F(WineWindow, EnterStartsTheInstallationAndAStrayEscapeNeverAbandonsIt) {
    const std::string exe = make_kit(twelve_file_payload("kelvane program"));
    const std::string target = default_target().linux_path;
    ExtractionGate sixth(target + "/" + SIXTH_FILE, GATED_SIZE);
    start(exe);
    windows(1);
    keys(0, {"return"});
    EXPECT_TRUE(wait_for_progress(FIVE_OF_TWELVE));
    // Escape on Install and on Cancel; the folder field, reached next, is read through keys that
    // come after them, so the window has taken them in when its text is there.
    xdotool({"key", "Escape", "Tab", "Escape", "Tab"});
    EXPECT_EQ(folder_field_text(), default_target().windows);
    EXPECT_EQ(windows(1).main_windows, 1);
    sixth.release();
    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    EXPECT_TRUE(exists(target + "/Zorvik Uninstall.exe"));
}

// A folder named in Cyrillic, German and Chinese, typed on the X server's keyboard into the folder
// field (no input method: each character a key press, see type_into_folder_field), arrives as
// typed: Install puts the suite there and the uninstall entry names it.
TEST_F(WineWindow, AFolderTypedInAnyScriptArrivesAsTypedAndTheSuiteIsInstalledThere) {
    const WineFolder target = folder("Мои программы/Zörvik Velnör 测试");
    const std::string date_before = local_date();
    start(EXE);
    const MainWindow window(windows(1));
    x_click(window, window.folder_field);
    // Its text selected (Control-/) and deleted.
    xdotool({"key", "ctrl+slash", "BackSpace"});
    type_into_folder_field("", target.windows);
    EXPECT_EQ(folder_field_text(), target.windows);
    save_screenshot("window-typed-folder.png", window);
    xdotool({"key", "Return"});
    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    expect_installed(target, date_before);
}

TEST_F(WineWindow, TheRepairQuestionTakesEnterAsItsButtonAndEscapeAsCancel) {
    smoke_install(default_target());
    const auto times = file_times(default_target().linux_path);
    // Escape: Cancel, which at start closes the program.
    start(EXE);
    windows(2);
    keys(1, {"escape"});
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    EXPECT_EQ(file_times(default_target().linux_path), times);

    // Enter: "Repair / Overwrite", which has the keyboard; the window stays, and Enter there
    // repairs at once without asking again.
    fs::remove(default_target().linux_path + "/apps/Zorvik Quor.exe");
    const std::string date_before = local_date();
    start(EXE);
    windows(2);
    keys(1, {"return"});
    EXPECT_TRUE(eventually([&] { return windows(1).toplevels.size() == 1; }));
    keys(0, {"return"});
    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    expect_installed(default_target(), date_before);
}

TEST_F(WineWindow, ASecondStartBringsTheRunningWindowForwardAndAnUnattendedInstallRefuses) {
    start(EXE);
    windows(1);
    minimize(0);
    EXPECT_TRUE(eventually([&] { return windows(1).iconic; }));

    WineProcess second({EXE});
    EXPECT_EQ(second.wait(), 0) << second.out();
    const Shown after = windows(1);
    EXPECT_EQ(after.main_windows, 1);
    EXPECT_FALSE(after.iconic);
    EXPECT_EQ(after.foreground, 0);

    // An unattended installation while the window is open refuses at once and touches nothing.
    const WineFolder target = folder("Zorvik Velnor");
    const RunResult refused = run_wine({EXE, "--smoke-install", target.windows});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "Another Zorvik Velnor installer is running. Try again when it has finished.\n");
    EXPECT_FALSE(exists(target.linux_path));

    // Once the window has gone, it installs.
    close(0);
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    smoke_install(target);
}

// Install over an installation whose trading panel runs: the process query (our PowerShell
// double) reports it from the folder, the question names it; declining changes nothing but the
// status line; agreeing shows that the applications are being closed, ends the panel through
// taskkill, and only then starts the installation.
TEST_F(WineWindow, InstallClosesTheRunningApplicationsOnlyWhenTheUserAgrees) {
    smoke_install(default_target());
    const std::string target = default_target().linux_path;
    const std::string quor = target + "/apps/Zorvik Quor.exe";
    fs::copy_file(world_->helper(), quor, fs::copy_options::overwrite_existing);
    Holder running(path("quor.ready"), quor, {});
    const nlohmann::json processes = {
        {{"ProcessId", std::stoi(running.pid())},
         {"Name", "Zorvik Quor.exe"},
         {"ExecutablePath", default_target().windows + "\\apps\\Zorvik Quor.exe"}}};
    write_file(path("processes.json"), processes.dump());
    const std::string date_before = local_date();

    start(EXE);
    const MainWindow window(windows(1));
    // The question's buttons, left to right.
    const auto question_buttons = [&] {
        const Shown shown = windows(2);
        std::vector<Control> buttons;
        for (const Control& control : shown.controls.at(1)) {
            if (control.class_name == "Button") {
                buttons.push_back(control);
            }
        }
        std::sort(buttons.begin(), buttons.end(),
                  [](const Control& a, const Control& b) { return a.area.x < b.area.x; });
        return buttons;
    };
    // The repair question at start, answered with its button.
    std::vector<Control> buttons = question_buttons();
    ASSERT_EQ(buttons.size(), 2u);
    click(1, buttons[0]);
    EXPECT_TRUE(eventually([&] { return windows(1).toplevels.size() == 1; }));
    const int ready_width = status_width(settled_pixels(window), window);

    // Install: the query finds the panel, and the question about it comes. Cancel declines.
    click(0, window.install);
    buttons = question_buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(log("powershell"), "query\n");
    save_screenshot("window-close-apps-question.png", window);
    click(1, buttons[1]);
    EXPECT_TRUE(eventually([&] { return windows(1).toplevels.size() == 1; }));
    const int cancelled_width = status_width(settled_pixels(window), window);
    save_screenshot("window-close-apps-cancelled.png", window);
    EXPECT_EQ(log("taskkill"), "");
    EXPECT_EQ(read_file(quor), read_file(world_->helper()));

    // Install again, and agree. taskkill is held in the middle of its call: the status line says
    // that the applications are being closed, and nothing is installed yet.
    write_file(path("taskkill.hold"), "");
    click(0, window.install);
    buttons = question_buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(log("powershell"), "query\nquery\n");
    click(1, buttons[0]);
    ASSERT_TRUE(eventually([&] { return exists(path("taskkill.waiting")); }));
    const MainWindow closing(windows(1));
    const int closing_width = status_width(settled_pixels(closing), closing);
    save_screenshot("window-closing-apps.png", closing);
    ASSERT_EQ(closing.progress_shown.size(), 1u);
    EXPECT_EQ(closing.progress_shown[0].area.height, 1);  // no progress yet: the divider
    EXPECT_EQ(read_file(quor), read_file(world_->helper()));
    // The three status texts, read by their length on the screen: "Ready to repair or
    // overwrite." < "Closing running Zorvik applications..." < "Installation cancelled. Close
    // running Zorvik apps and try again."
    EXPECT_LT(ready_width, closing_width);
    EXPECT_LT(closing_width, cancelled_width);

    write_file(path("taskkill.release"), "");
    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    EXPECT_EQ(log("taskkill"), running.pid() + "\tended\n");
    EXPECT_TRUE(running.ends());
    wait_for_wine_processes();
    expect_installed(default_target(), date_before);
}

// The same executable on a display of 144 DPI (150 %): Wine's own setting for the prefix, read
// when its server starts again.
class WineWindowAt144Dpi : public WineWindow {
  protected:
    void SetUp() override {
        WineWindow::SetUp();
        set_dpi(144);
    }
    void TearDown() override {
        installer_.reset();
        set_dpi(96);
        WineWindow::TearDown();
    }

    static void set_dpi(int dpi) {
        for (const char* key : {"HKCU\\Control Panel\\Desktop",
                                "HKLM\\System\\CurrentControlSet\\Hardware "
                                "Profiles\\Current\\Software\\Fonts"}) {
            const RunResult run = run_wine({"reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD",
                                            "/d", std::to_string(dpi), "/f"});
            ASSERT_EQ(run.exit_status, 0) << run.err;
        }
        wait_for_wine_processes();
    }
};

TEST_F(WineWindowAt144Dpi, TheWindowAndItsQuestionAreTheLayoutHalfAsLargeAgainWithNothingCutOff) {
    smoke_install(default_target());
    start(EXE);
    const Shown shown = windows(2);
    const MainWindow window(shown);
    const Scale scale{144};
    expect_layout(window, scale);
    expect_badges(window, pixels(window), scale);

    // The question: 22 pixels of padding at the sides and 18 above, its buttons 8 apart at the
    // right; centred over the window.
    const TopLevel& question = shown.toplevels.at(1);
    const Control content =
        shown.only_child(1, shown.only_child(1, -1, "the question").id, "the question's content");
    const std::vector<Control> parts = shown.children(1, content.id);
    ASSERT_EQ(parts.size(), 3u);  // headline, body, buttons
    EXPECT_NEAR(parts[0].area.x, scale.px(22), 1);
    EXPECT_NEAR(parts[0].area.y, scale.px(18), 1);
    EXPECT_NEAR(parts[1].area.y, parts[0].area.bottom() + scale.px(6), 1);
    EXPECT_NEAR(parts[2].area.y, parts[1].area.bottom() + scale.px(14), 1);
    EXPECT_NEAR(parts[2].area.right(), question.client.width - scale.px(22), 1);
    EXPECT_NEAR(parts[2].area.bottom(), question.client.height - scale.px(18), 1);
    std::vector<Control> buttons = shown.children(1, parts[2].id);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_NEAR(buttons[1].area.x, buttons[0].area.right() + scale.px(8), 1);
    EXPECT_EQ(question.frame.x,
              window.window.client.x + (window.window.client.width - question.client.width) / 2);
    save_screenshot("window-repair-question-144dpi.png", window);

    close(1);
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
    fs::remove_all(default_target().linux_path);
    start(EXE);
    const MainWindow at_rest(windows(1));
    expect_nothing_clipped(at_rest, pixels(at_rest));
    save_screenshot("window-at-rest-144dpi.png", at_rest);
    close(0);
    EXPECT_EQ(installer_->wait(), 0) << installer_->out();
}

}  // namespace
}  // namespace zv::test
