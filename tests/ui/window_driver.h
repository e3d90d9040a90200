// Driving the installer window as a user would, in the test process: handling events, answering
// the modal dialogs and message boxes by pressing their real buttons, reading widgets back, and
// saving screenshots.
#pragma once

#include <gtest/gtest.h>
#include <tcl.h>
#include <tk.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "install/carried_resources.h"
#include "install/identity.h"
#include "install/locations.h"
#include "support/eventually.h"
#include "support/extraction_gate.h"
#include "support/pixels.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "ui/installer.h"

namespace zv::test {

using namespace std::chrono_literals;

// Handles the calling thread's events until *done* answers true or *timeout* has passed; returns
// the last answer.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = WAIT_BOUND) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0) {
            std::this_thread::sleep_for(2ms);
        }
    }
    return true;
}

// Handles events until every task posted to this thread so far has run (the worker's progress,
// its boxes and its end among them), then every event that they and the window system have
// caused by now: what has been set in motion has happened, and anything seen afterwards is
// what stays.
inline void handle_pending(TclInterpreter& tcl) {
    const auto ran = std::make_shared<bool>(false);
    EventTarget::current().post([ran] { *ran = true; });
    EXPECT_TRUE(pump_until([&] { return *ran; })) << "a posted task never ran";
    tcl.call({"update"});
}

inline int number(TclInterpreter& tcl, std::initializer_list<std::string_view> query) {
    return std::stoi(tcl.call(query));
}

// The resolution of the X server that the tests run on, as its command line chose it
// (ZV_TEST_DPI; 96 when not set).
inline int test_dpi() {
    const char* dpi = std::getenv("ZV_TEST_DPI");
    return dpi != nullptr ? std::atoi(dpi) : 96;
}

// A size of the layout, given in pixels at 96 DPI, as it is drawn on the tests' X server: half as
// large again at 144 DPI, rounded to the nearest pixel (halves away from zero).
inline int px(int pixels) {
    return static_cast<int>(std::lround(pixels * test_dpi() / 96.0));
}

// Answers whatever modal window opens over the installer: every 10 ms (also while a modal wait
// runs its own event loop) it looks for each watched top-level window and, once that is shown,
// runs its handler, which reads what it needs and presses a button.
class DialogAnswerer {
  public:
    explicit DialogAnswerer(TclInterpreter& tcl) : tcl_(tcl) {
        tcl_.create_command("::zvtest::poll", [this](const std::vector<std::string>&) {
            poll();
            return std::string();
        });
        tcl_.call({"after", "10", "::zvtest::poll"});
    }

    // Runs *handler* each time the top-level window *path* is open.
    void on(const std::string& path, std::function<void()> handler) {
        handlers_[path] = std::move(handler);
    }
    void forget(const std::string& path) { handlers_.erase(path); }

  private:
    void poll() {
        if (Tk_MainWindow(tcl_.raw()) == nullptr) {
            return;  // the application is gone: nothing is left to answer
        }
        for (auto& [path, handler] : std::map(handlers_)) {
            try {
                if (tcl_.call({"winfo", "exists", path}) == "1" &&
                    tcl_.call({"winfo", "ismapped", path}) == "1") {
                    handler();
                }
            } catch (const std::exception& failure) {
                if (Tk_MainWindow(tcl_.raw()) == nullptr) {
                    return;
                }
                ADD_FAILURE() << "answering " << path << ": " << failure.what();
            }
        }
        tcl_.call({"after", "10", "::zvtest::poll"});
    }

    TclInterpreter& tcl_;
    std::map<std::string, std::function<void()>> handlers_;
};

inline constexpr const char* MESSAGE_BOX = ".__tk__messagebox";

// What one message box said.
struct SeenBox {
    std::string title;
    std::string message;
};

// Reads the open message box and presses its OK button.
inline SeenBox answer_message_box(TclInterpreter& tcl) {
    SeenBox box{tcl.call({"wm", "title", MESSAGE_BOX}),
                tcl.call({std::string(MESSAGE_BOX) + ".msg", "cget", "-text"})};
    tcl.call({std::string(MESSAGE_BOX) + ".ok", "invoke"});
    return box;
}

// Closes a top-level window the way its title bar's close button does.
inline void close_from_title_bar(TclInterpreter& tcl, const std::string& toplevel) {
    const std::string handler = tcl.call({"wm", "protocol", toplevel, "WM_DELETE_WINDOW"});
    tcl.eval_script(handler.c_str());
}

// Saves a picture of the main window, with everything drawn, as test output.
inline void save_screenshot(TclInterpreter& tcl, const std::string& name) {
    tcl.call({"update"});
    tcl.call({"winfo", "pointerxy", "."});  // a round trip: the server has drawn everything
    const std::string folder = ZV_UI_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/" + name;
    const std::string command =
        "import -window " + tcl.call({"winfo", "id", "."}) + " '" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::cout << "screenshot: " << file << std::endl;
}

// What the screen shows of the main window, with everything drawn.
inline Pixels window_pixels(TclInterpreter& tcl, const std::string& scratch_file) {
    tcl.call({"update"});
    tcl.call({"winfo", "pointerxy", "."});  // a round trip: the server has drawn everything
    const std::string command =
        "import -window " + tcl.call({"winfo", "id", "."}) + " -depth 8 'ppm:" + scratch_file + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("cannot take a picture: " + command);
    }
    return Pixels(read_file(scratch_file));
}

// A member application that leaves a note in its working folder when it starts.
inline const std::string KELVANE_SCRIPT = "#!/bin/sh\necho started > started.txt\n";
// Where the payload's sixth file lands: the worker stops there when a gate stands in its place.
inline const std::string SIXTH_FILE = "indicators/Zorvik_Indicator_1.ex5";
// Twelve files, the sixth one an indicator.
std::vector<ZipEntry> twelve_file_payload();

// Each test runs in a sandbox whose resources are its own: the logo, and a payload of its choice;
// the window is drawn with the files of that folder.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The payload archive among the resources.
    void write_payload(const std::vector<ZipEntry>& entries);
    // Creates the window; it shows once events are handled.
    Installer& create_window();
    // Handles events until the window is shown with everything laid out.
    void wait_until_shown();
    Installer& open_window() {
        create_window();
        wait_until_shown();
        return *installer_;
    }
    TclInterpreter& tcl() { return installer_->tcl(); }
    // Whether the window's check for an existing installation, due a moment after it was created,
    // is still to come (it has run, or runs now with its question open, once this is false).
    bool check_at_start_due() {
        return tcl().eval_script(
                   "expr {\"::zv::check_existing_install\" in "
                   "[lmap id [after info] {lindex [after info $id] 0}]}") == "1";
    }

    std::string default_folder() const { return default_install_dir(); }

    Sandbox sandbox_;
    std::string resources_;
    std::unique_ptr<Installer> installer_;
};

}  // namespace zv::test
