// The window from the keyboard: where the focus starts and goes, what Enter and Escape do in the
// window and in its questions, and the focus ring that shows where the keyboard is.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "install/identity.h"
#include "support/keyboard_map.h"
#include "ui/theme.h"
#include "ui/window_driver.h"

namespace zv::test {
namespace {

class Keyboard : public WindowTest {
  protected:
    // Opens the window and gives it the keyboard, as the window system does for a window that
    // opens in front; every message box is read and closed, every chooser cancelled.
    void open() {
        open_window();
        answerer_ = std::make_unique<DialogAnswerer>(tcl());
        answerer_->on(MESSAGE_BOX, [this] { boxes_.push_back(answer_message_box(tcl())); });
        answerer_->on(".__tk_choosedir", [this] {
            ++choosers_;
            tcl().call({".__tk_choosedir.contents.f2.cancel", "invoke"});
        });
        tcl().call({"focus", "-force", tcl().call({"focus", "-lastfor", "."})});
    }

    // The widget that has the keyboard.
    std::string focused() { return tcl().call({"focus"}); }

    // Presses *key* ("Tab", "Shift-Tab", "Return", "KP_Enter", "Escape") on the keyboard: the
    // event goes to the widget that has the focus, and what it sets in motion is handled.
    void press(const std::string& key) {
        const std::string target = focused();
        ASSERT_FALSE(target.empty()) << "nothing has the keyboard";
        tcl().call({"event", "generate", target, "<" + key + ">"});
        handle_pending(tcl());
    }

    // Moves the keyboard to *widget* by pressing Tab until it gets there.
    void tab_to(const std::string& widget) {
        for (int i = 0; i < 10 && focused() != widget; ++i) {
            press("Tab");
        }
        ASSERT_EQ(focused(), widget);
    }

    std::unique_ptr<DialogAnswerer> answerer_;
    std::vector<SeenBox> boxes_;
    int choosers_ = 0;
};

TEST_F(Keyboard, StartsAtInstallAndTabGoesInReadingOrderBothWays) {
    open();
    EXPECT_EQ(focused(), widgets::INSTALL);
    const std::vector<std::string> order = {widgets::INSTALL,           widgets::CANCEL,
                                            widgets::FOLDER_ENTRY,      widgets::BROWSE,
                                            widgets::DESKTOP_OPTION,    widgets::START_MENU_OPTION,
                                            widgets::OPEN_AFTER_OPTION, widgets::INSTALL};
    for (std::size_t i = 1; i < order.size(); ++i) {
        press("Tab");
        EXPECT_EQ(focused(), order[i]) << "Tab from " << order[i - 1];
    }
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        press("Shift-Tab");
        EXPECT_EQ(focused(), order[i - 1]) << "Shift-Tab from " << order[i];
    }
}

// Where the keyboard is, each button shows a ring along its edge in a colour that stands out
// against it: light on the teal Install, dark on the grey ones. Read from the screen.
TEST_F(Keyboard, TheFocusedButtonShowsARingThatStandsOutAgainstIt) {
    open();
    struct Case {
        const char* button;
        std::uint32_t face;
        std::uint32_t ring;
    };
    const Case cases[] = {{widgets::INSTALL, 0x16a6b1, 0xffffff},
                          {widgets::CANCEL, 0xe2eaf2, 0x07111e},
                          {widgets::BROWSE, 0xe6edf4, 0x07111e}};
    for (const Case& c : cases) {
        tab_to(c.button);
        const int x =
            number(tcl(), {"winfo", "rootx", c.button}) - number(tcl(), {"winfo", "rootx", "."});
        const int y = number(tcl(), {"winfo", "rooty", c.button}) -
                      number(tcl(), {"winfo", "rooty", "."}) +
                      number(tcl(), {"winfo", "height", c.button}) / 2;
        const int ring = px(2);
        const Pixels focused_look = window_pixels(tcl(), sandbox_.path("focused.ppm"));
        for (int i = 0; i < ring; ++i) {
            EXPECT_EQ(focused_look.at(x + i, y), c.ring) << c.button << " " << i;
        }
        EXPECT_EQ(focused_look.at(x + ring, y), c.face) << c.button;
        if (std::string(c.button) == widgets::INSTALL) {
            save_screenshot(tcl(),
                            "window-install-focused-" + std::to_string(test_dpi()) + "dpi.png");
        }
        // Without the keyboard the edge is the button's own colour.
        press("Tab");
        const Pixels plain_look = window_pixels(tcl(), sandbox_.path("plain.ppm"));
        EXPECT_EQ(plain_look.at(x, y), c.face) << c.button;
    }
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonAndInstallFromTheFolderFieldOrACheckBox) {
    // Install's press is seen by its outcome: without a payload it ends in the error box at once.
    const std::string failed =
        "Install failed:\nInstaller payload missing: " + resources_ + "/zorvik_velnor_payload.zip";
    struct Case {
        const char* focus;
        const char* key;
        bool installs;
        bool chooses;
        bool closes;
    };
    const Case cases[] = {
        {widgets::INSTALL, "Return", true, false, false},
        {widgets::FOLDER_ENTRY, "Return", true, false, false},
        {widgets::FOLDER_ENTRY, "KP_Enter", true, false, false},
        {widgets::START_MENU_OPTION, "Return", true, false, false},
        {widgets::BROWSE, "Return", false, true, false},
        {widgets::CANCEL, "Return", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " on " + c.focus);
        boxes_.clear();
        choosers_ = 0;
        open();
        tab_to(c.focus);
        press(c.key);
        pump_until([&] {
            return !installer_->window_open() ||
                   (!boxes_.empty() && !installer_->worker_running()) || choosers_ > 0;
        });
        handle_pending(tcl());
        EXPECT_EQ(!installer_->window_open(), c.closes);
        EXPECT_EQ(choosers_, c.chooses ? 1 : 0);
        ASSERT_EQ(boxes_.size(), c.installs ? 1u : 0u);
        if (c.installs) {
            EXPECT_EQ(boxes_[0].message, failed);
        }
        if (installer_->window_open()) {
            // A check box keeps its tick: Enter passes it by.
            EXPECT_EQ(tcl().get_var(window_vars::START_SHORTCUTS), "1");
        }
        installer_.reset();
    }
}

TEST_F(Keyboard, EscapeCancelsButNeverAbandonsARunningInstallation) {
    for (const char* where : {widgets::INSTALL, widgets::FOLDER_ENTRY}) {
        SCOPED_TRACE(where);
        open();
        tab_to(where);
        press("Escape");
        EXPECT_TRUE(pump_until([&] { return !installer_->window_open(); }));
        installer_.reset();
    }

    // The worker waits at the sixth file; a stray Escape changes nothing, and the installation
    // ends as it would have.
    write_payload(twelve_file_payload());
    ExtractionGate gate(default_folder() + "/" + SIXTH_FILE);
    open();
    press("Return");
    ASSERT_TRUE(pump_until(
        [&] { return tcl().get_var(window_vars::STATUS) == "Installing files... 5/12"; }));
    for (const char* where : {widgets::INSTALL, widgets::FOLDER_ENTRY, widgets::CANCEL}) {
        tcl().call({"focus", "-force", where});
        press("Escape");
    }
    EXPECT_TRUE(installer_->window_open());
    EXPECT_TRUE(installer_->worker_running());
    gate.release();
    ASSERT_TRUE(pump_until([&] { return !installer_->window_open(); }));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].message, "Zorvik Velnor has been installed successfully.");
    EXPECT_TRUE(exists(default_folder() + "/Zorvik Uninstall.exe"));
}

// Text typed on the X server's keyboard (xdotool through XTEST, no input method: a character that
// no key of the keyboard map gives is on a spare key mapped to its keysym, as a keyboard layout of
// its script would give it) arrives in the folder field as typed, in any script.
TEST_F(Keyboard, AFolderTypedInAnyScriptArrivesInTheFieldAsTyped) {
    open();
    tab_to(widgets::FOLDER_ENTRY);
    const std::string typed = sandbox_.path("Мои программы/Zörvik Velnör 测试");
    const KeysForText keys(typed);
    // The keys are typed while the window handles its events. Control-/ selects the field's
    // text, BackSpace deletes it.
    RunResult run;
    std::atomic<bool> typed_all = false;
    std::thread keyboard([&] {
        run = run_program("/usr/bin/xdotool", {"key", "ctrl+slash", "BackSpace"});
        if (run.exit_status == 0) {
            run = run_program("/usr/bin/xdotool", {"type", typed});
        }
        typed_all = true;
    });
    pump_until([&] { return typed_all.load(); });
    keyboard.join();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(pump_until([&] { return tcl().get_var(window_vars::FOLDER) == typed; }))
        << tcl().get_var(window_vars::FOLDER);
}

TEST_F(Keyboard, AQuestionTakesEnterOnItsFocusedButtonAndEscapeAsCancel) {
    open();
    struct Case {
        std::vector<std::string> keys;
        bool answer;
    };
    const Case cases[] = {
        {{"Return"}, true},               // the primary button has the focus
        {{"KP_Enter"}, true},             //
        {{"Escape"}, false},              // Cancel
        {{"Tab", "Return"}, false},       // Enter on Cancel
        {{"Tab", "Tab", "Return"}, true}  // back round to the primary button
    };
    for (const Case& c : cases) {
        std::string first_focus;
        answerer_->on(widgets::DIALOG, [&] {
            answerer_->forget(widgets::DIALOG);
            // The keyboard moves into the question as soon as the window system has shown it.
            pump_until([&] { return focused().rfind(widgets::DIALOG, 0) == 0; });
            first_focus = focused();
            for (const std::string& key : c.keys) {
                press(key);
            }
        });
        EXPECT_EQ(installer_->ask_repair_overwrite(), c.answer) << c.keys.back();
        EXPECT_EQ(first_focus, widgets::DIALOG_PRIMARY);
        EXPECT_EQ(tcl().call({"winfo", "exists", widgets::DIALOG}), "0");
        // The installer window itself went on as it was.
        EXPECT_TRUE(installer_->window_open());
    }
}

}  // namespace
}  // namespace zv::test
