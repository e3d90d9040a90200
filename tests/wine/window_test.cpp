// The Windows executable started without options, its window under Wine on the Wine world's X
// server, driven from outside as a user would: the helper finds the window and reads what Windows
// shows of it (sizes, styles, the tree of Tk's child windows), clicks with the system's mouse
// input, closes windows as their title bar's button does and answers the message boxes. The
// progress bar is read from the screen; screenshots are kept as test output.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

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

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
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
            }
        }
        options = shown.children(0, rows[2].id);
        progress_area = rows[3];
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
        install = buttons[0];
        cancel = buttons[1];
    }

    TopLevel window;
    Control content, wrapper, header, body, footer, left_panel, right_panel;
    Control browse;
    std::vector<Control> options;  // desktop, Start Menu, open after install
    Control progress_area;
    std::vector<Control> progress_shown;  // what the progress area shows
    Control install, cancel;
};

// A named pipe standing where the installation writes a file larger than a pipe holds: the
// extraction stops there, in the middle, until the gate is released. The test holds the pipe open
// for reading and writing, so that opening it never waits (Wine's server opens files for its
// programs, and a pipe opened without a partner would stop it whole); only the write waits.
class ExtractionGate {
  public:
    ExtractionGate(const std::string& path, std::size_t size) : path_(path), size_(size) {
        fs::create_directories(fs::path(path).parent_path());
        if (::mkfifo(path.c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo failed for " + path);
        }
        fd_ = ::open(path.c_str(), O_RDWR);
    }
    ~ExtractionGate() {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    ExtractionGate(const ExtractionGate&) = delete;
    ExtractionGate& operator=(const ExtractionGate&) = delete;

    // Lets the file through: reads what the installer writes, up to the file's size.
    void release() {
        reader_ = std::thread([this] {
            std::vector<char> buffer(65536);
            std::size_t read = 0;
            for (int waited = 0; read < size_ && !stop_ && waited < 60000;) {
                pollfd ready = {fd_, POLLIN, 0};
                if (::poll(&ready, 1, 100) <= 0) {
                    waited += 100;
                    continue;
                }
                const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
                read += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
        });
    }

  private:
    std::string path_;
    std::size_t size_;
    int fd_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_ = false;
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

    // The installer's top-level windows once *count* of them are shown and laid out.
    Shown windows(int count) const {
        const std::string report = path("windows.txt");
        fs::remove(report);
        const RunResult run =
            run_wine({world_->helper(), "windows", windows_path(report), std::to_string(count)});
        if (run.exit_status != 0) {
            throw std::runtime_error("the installer did not show " + std::to_string(count) +
                                     " window(s): " + installer_->out());
        }
        return parse_shown(read_file(report));
    }

    // Clicks the middle of *control* in top-level window *toplevel*.
    void click(int toplevel, const Control& control) const {
        const RunResult run = run_wine({world_->helper(), "click", std::to_string(toplevel),
                                        std::to_string(control.area.x + control.area.width / 2),
                                        std::to_string(control.area.y + control.area.height / 2)});
        ASSERT_EQ(run.exit_status, 0) << "no window " << toplevel << " to click in";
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

    // What the screen shows of the main window's inner area.
    Pixels pixels(const MainWindow& window) const {
        const std::string image = path("window.ppm");
        capture(image, window.window.client);
        return Pixels(read_file(image));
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
        for (int i = 0; i < 60; ++i) {
            const std::optional<double> drawn = drawn_progress(MainWindow(windows(1)));
            if (drawn && std::abs(*drawn - value) < 3.0) {
                return true;
            }
            std::this_thread::sleep_for(250ms);
        }
        ADD_FAILURE() << "the progress bar never showed " << value;
        return false;
    }

    std::unique_ptr<WineProcess> installer_;
};

TEST_F(WineWindow, OpensAtItsFixedSizeWithTheLayoutInPlaceAndClosesFromTheTitleBar) {
    start(EXE);
    const MainWindow window(windows(1));
    EXPECT_EQ(window.window.class_name, "TkTopLevel");
    EXPECT_EQ(window.window.client.width, 760);
    EXPECT_EQ(window.window.client.height, 500);
    // No sizing border and no maximize button: the user cannot resize it. The close button
    // stays.
    EXPECT_EQ(window.window.style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0ul)
        << std::hex << window.window.style;
    EXPECT_NE(window.window.style & WS_SYSMENU, 0ul);

    // Paddings of the wrapper; the header 104 high inside its one-pixel border.
    EXPECT_EQ(window.content.area.width, 760);
    EXPECT_EQ(window.content.area.height, 500);
    EXPECT_EQ(window.wrapper.area.x, 18);
    EXPECT_EQ(window.wrapper.area.y, 16);
    EXPECT_EQ(window.wrapper.area.right(), 760 - 18);
    EXPECT_EQ(window.wrapper.area.bottom(), 500 - 16);
    EXPECT_EQ(window.header.area.y, 16);
    EXPECT_EQ(window.header.area.width, 724);
    EXPECT_EQ(window.header.area.height, 104 + 2);
    EXPECT_EQ(window.body.area.y, window.header.area.bottom() + 14);
    EXPECT_EQ(window.footer.area.y, window.body.area.bottom() + 10 + 2);
    EXPECT_EQ(window.footer.area.bottom(), 500 - 16);
    // The left panel keeps its width; the right one takes the rest after 12 pixels.
    EXPECT_EQ(window.left_panel.area.x, 18);
    EXPECT_EQ(window.left_panel.area.width, 305);
    EXPECT_EQ(window.right_panel.area.x, 18 + 305 + 12);
    EXPECT_EQ(window.right_panel.area.right(), 760 - 18);
    EXPECT_EQ(window.left_panel.area.height, window.body.area.height);
    EXPECT_EQ(window.right_panel.area.height, window.body.area.height);
    EXPECT_EQ(window.options.size(), 3u);
    // Install left of Cancel, 10 pixels apart, Cancel at the right edge.
    EXPECT_EQ(window.cancel.area.right(), 760 - 18);
    EXPECT_EQ(window.install.area.right(), window.cancel.area.x - 10);
    EXPECT_EQ(window.install.area.y, window.cancel.area.y);
    // The progress area shows only the idle divider: one pixel high, across its width.
    EXPECT_EQ(window.progress_area.area.x, window.right_panel.area.x + 1 + 16);
    EXPECT_EQ(window.progress_area.area.right(), window.right_panel.area.right() - 1 - 16);
    ASSERT_EQ(window.progress_shown.size(), 1u);
    EXPECT_EQ(window.progress_shown[0].area.height, 1);
    EXPECT_EQ(window.progress_shown[0].area.width, window.progress_area.area.width);
    save_screenshot("window-at-rest.png", window);

    // The badges as drawn: three rectangles on one row of the header, the first at the text
    // stack's left edge, 7 pixels apart; each text 9 pixels in from both ends of its rectangle,
    // give or take its glyphs' side bearings, so the widths were measured in the font drawn.
    const Pixels drawn = pixels(window);
    const Area header = window.header.area;
    int badge_top = header.y;
    std::vector<std::pair<int, int>> badges;
    for (; badge_top < header.bottom() && badges.size() != 3; ++badge_top) {
        badges = drawn.runs(badge_top, header.x, header.right(), BADGE_FILL);
    }
    --badge_top;
    ASSERT_EQ(badges.size(), 3u);
    EXPECT_EQ(badges[0].first - header.x, 128);
    EXPECT_EQ(badges[1].first - badges[0].second, 7);
    EXPECT_EQ(badges[2].first - badges[1].second, 7);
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
        EXPECT_GE(ink_left - left, 9) << "badge at " << left;
        EXPECT_LE(ink_left - left, 9 + 3) << "badge at " << left;
        EXPECT_GE(right - ink_right, 9 - 1) << "badge at " << left;
        EXPECT_LE(right - ink_right, 9 + 4) << "badge at " << left;
    }

    close(0);
    EXPECT_EQ(installer_->wait(30), 0) << installer_->out();
    EXPECT_FALSE(exists(default_target().linux_path));
    EXPECT_EQ(exported_values(HKCU_KEY, dir_), std::nullopt);
}

TEST_F(WineWindow, InstallIntoTheDefaultFolderEndsWithTheSuccessBox) {
    const std::string date_before = local_date();
    start(EXE);
    click(0, MainWindow(windows(1)).install);
    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
    EXPECT_EQ(installer_->wait(30), 0) << installer_->out();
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
        EXPECT_FALSE(exists(target + "/" + std::string(UNINSTALL_EXE_NAME)));
        if (untick) {
            save_screenshot("window-mid-install.png", installing);
            click(0, installing.options.at(2));
        }
        sixth.release();
        // Held at the eleventh: ten of twelve.
        EXPECT_TRUE(wait_for_progress(TEN_OF_TWELVE));
        eleventh.release();

        EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been installed successfully.\tok\tok");
        EXPECT_EQ(installer_->wait(30), 0) << installer_->out();
        wait_for_wine_processes();
        // The member application, started in its own folder, leaves its note there.
        EXPECT_EQ(exists(target + "/apps/started.txt"), !untick);
        EXPECT_TRUE(exists(target + "/" + std::string(UNINSTALL_EXE_NAME)));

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
    EXPECT_EQ(installer_->wait(30), 0) << installer_->out();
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
    EXPECT_EQ(installer_->wait(30), 0) << installer_->out();
    expect_installed(default_target(), date_before);
}

TEST_F(WineWindow, AMissingPayloadShowsTheErrorBoxAndTheIdleDividerStays) {
    const std::string exe = make_kit(std::nullopt);
    start(exe);
    click(0, MainWindow(windows(1)).install);
    EXPECT_EQ(answer_box("ok"),
              "Install failed:\\nInstaller payload missing: " + windows_path(path("kit")) + "\\" +
                  std::string(ZIP_NAME) + "\tok\tok");

    // Nothing was posted before the failure: the bar never came.
    const MainWindow window(windows(1));
    ASSERT_EQ(window.progress_shown.size(), 1u);
    EXPECT_EQ(window.progress_shown[0].area.height, 1);
    EXPECT_FALSE(exists(default_target().linux_path));
    close(0);
    EXPECT_EQ(installer_->wait(30), 0) << installer_->out();
}

TEST_F(WineWindow, ClosingTheWindowDuringExtractionEndsTheProgramAtOnce) {
    const std::string exe = make_kit(twelve_file_payload("kelvane program"));
    const std::string target = default_target().linux_path;
    ExtractionGate sixth(target + "/" + SIXTH_FILE, GATED_SIZE);
    start(exe);
    click(0, MainWindow(windows(1)).install);
    EXPECT_TRUE(wait_for_progress(FIVE_OF_TWELVE));

    close(0);
    EXPECT_EQ(installer_->wait(20), 0) << installer_->out();
    // The installation was abandoned where it stood.
    EXPECT_TRUE(exists(target + "/apps/Zorvik Quor.exe"));
    EXPECT_FALSE(exists(target + "/" + std::string(UNINSTALL_EXE_NAME)));
    EXPECT_EQ(exported_values(HKCU_KEY, dir_), std::nullopt);
}

}  // namespace
}  // namespace zv::test
