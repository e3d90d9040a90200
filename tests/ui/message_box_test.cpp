// The message boxes against the real Tk on a private X server. A small Tcl helper, run by the
// boxes' own event loop, answers each box as a user would, by pressing one of its buttons, and
// records what the box showed.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/modes.h"
#include "install/identity.h"
#include "install/install.h"
#include "support/sandbox.h"
#include "support/uninstall_entry.h"
#include "support/zip_builder.h"
#include "system/child_process.h"
#include "system/registry.h"
#include "ui/tcl.h"
#include "uninstall/uninstall.h"

namespace zv {
namespace {

using namespace test;

// A box is answered once it is on the screen. "close" answers the way the window manager's close
// button does.
constexpr const char* ANSWERING_SCRIPT = R"tcl(
set ::zv_answers {}
set ::zv_seen {}
set ::zv_watched {}
proc zv_answer_boxes {} {
    foreach owner [winfo children .] {
        set w $owner.__tk__messagebox
        if {![winfo exists $w] || ![winfo ismapped $w] || ![llength $::zv_answers]} continue
        set answer [lindex $::zv_answers 0]
        set ::zv_answers [lrange $::zv_answers 1 end]
        set buttons {}
        set defaults {}
        foreach b {yes no ok cancel} {
            if {[winfo exists $w.$b]} {
                lappend buttons $b
                if {[$w.$b cget -default] eq "active"} { lappend defaults $b }
            }
        }
        lappend ::zv_seen [list \
            title [wm title $w] message [$w.msg cget -text] icon [$w.bitmap cget -image] \
            buttons $buttons default $defaults owner_class [winfo class $owner] \
            owner_state [wm state $owner] root_state [wm state .] \
            watched_exists [expr {$::zv_watched ne "" && [file exists $::zv_watched]}]]
        if {$answer eq "close"} {
            uplevel #0 [wm protocol $w WM_DELETE_WINDOW]
        } else {
            $w.$answer invoke
        }
    }
    after 20 zv_answer_boxes
}
zv_answer_boxes
)tcl";

class MessageBoxes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { box_interpreter().eval_script(ANSWERING_SCRIPT); }

    // The buttons to press, in order, for the boxes still to come.
    static void answer(const std::vector<std::string>& buttons) {
        std::string list;
        for (const std::string& button : buttons) {
            list += button + " ";
        }
        box_interpreter().set_var("zv_answers", list);
        box_interpreter().set_var("zv_seen", "");
    }

    // What one field of each box shown since answer() was.
    static std::vector<std::string> seen(const std::string& field) {
        TclInterpreter& tcl = box_interpreter();
        const int count = std::stoi(tcl.call({"llength", tcl.get_var("zv_seen")}));
        std::vector<std::string> values;
        for (int i = 0; i < count; ++i) {
            const std::string box = tcl.call({"lindex", tcl.get_var("zv_seen"), std::to_string(i)});
            values.push_back(tcl.call({"dict", "get", box, field}));
        }
        return values;
    }

    // Whether any window titled like the boxes is still known to the X server.
    static bool box_window_on_server() {
        const CapturedRun tree = run_and_capture("/usr/bin/xwininfo", {"-root", "-tree"});
        return tree.output.find("\"Zorvik Velnor\"") != std::string::npos;
    }

    static void expect_nothing_left() {
        EXPECT_EQ(box_interpreter().call({"winfo", "children", "."}), "");
        EXPECT_FALSE(box_window_on_server());
    }
};

TEST_F(MessageBoxes, QuestionHasYesAsDefaultAndAnswersWithTheButtonPressed) {
    for (const auto& [button, expected] : std::vector<std::pair<std::string, bool>>{
             {"yes", true}, {"no", false}, {"close", false}}) {
        answer({button});
        EXPECT_EQ(ask_yes_no_box("Close them\nand continue?"), expected) << button;
        EXPECT_EQ(seen("title"), std::vector<std::string>{"Zorvik Velnor"});
        EXPECT_EQ(seen("message"), std::vector<std::string>{"Close them\nand continue?"});
        EXPECT_EQ(seen("icon"), std::vector<std::string>{"::tk::icons::question"});
        EXPECT_EQ(seen("buttons"), std::vector<std::string>{"yes no"});
        EXPECT_EQ(seen("default"), std::vector<std::string>{"yes"});
        EXPECT_EQ(seen("owner_class"), std::vector<std::string>{"Toplevel"});
        EXPECT_EQ(seen("owner_state"), std::vector<std::string>{"withdrawn"});
        EXPECT_EQ(seen("root_state"), std::vector<std::string>{"withdrawn"});
        expect_nothing_left();
    }
}

TEST_F(MessageBoxes, InformationAndErrorBoxesHaveOneOkButton) {
    answer({"ok", "ok"});
    show_info_box("Zorvik Velnor has been uninstalled.");
    show_error_box("Uninstall failed:\nA path with [brackets] and $dollar");
    EXPECT_EQ(seen("icon"),
              (std::vector<std::string>{"::tk::icons::information", "::tk::icons::error"}));
    EXPECT_EQ(seen("message"),
              (std::vector<std::string>{"Zorvik Velnor has been uninstalled.",
                                        "Uninstall failed:\nA path with [brackets] and $dollar"}));
    EXPECT_EQ(seen("buttons"), (std::vector<std::string>{"ok", "ok"}));
    EXPECT_EQ(seen("owner_state"), (std::vector<std::string>{"withdrawn", "withdrawn"}));
    expect_nothing_left();
}

TEST_F(MessageBoxes, InteractiveUninstallAsksAndTellsWithTheStandardBoxes) {
    Sandbox sandbox;
    test::write_zip(sandbox.path("payload.zip"), test::complete_payload());
    const std::string target = sandbox.path("Zorvik Velnor");
    perform_install(target, {sandbox.path("payload.zip")});
    box_interpreter().set_var("zv_watched", target);

    answer({"no"});
    EXPECT_EQ(run_installer({"--uninstall", target}, std::cout, std::cerr), 0);
    EXPECT_TRUE(exists(target + "/apps/Zorvik Quor.exe"));

    answer({"yes", "ok"});
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_installer({"--uninstall", target}, out, err), 0);
    EXPECT_EQ(seen("message"),
              (std::vector<std::string>{"Are you sure you want to uninstall Zorvik Velnor?",
                                        "Zorvik Velnor has been uninstalled."}));
    EXPECT_EQ(seen("icon"),
              (std::vector<std::string>{"::tk::icons::question", "::tk::icons::information"}));
    // Removed at once, before the closing note.
    EXPECT_EQ(seen("watched_exists"), (std::vector<std::string>{"1", "0"}));
    EXPECT_FALSE(exists(target));
    EXPECT_FALSE(has_uninstall_entry());
    EXPECT_EQ(out.str() + err.str(), "");
    box_interpreter().set_var("zv_watched", "");
    expect_nothing_left();
}

TEST_F(MessageBoxes, FailedUninstallShowsTheErrorBoxAndPrintsNothing) {
    Sandbox sandbox;
    answer({"ok"});
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_installer({"--uninstall", sandbox.path("Zorvik Velnor")}, out, err), 1);
    EXPECT_EQ(seen("message"),
              std::vector<std::string>{
                  "Uninstall failed:\nA valid Zorvik Velnor installation was not found."});
    EXPECT_EQ(seen("icon"), std::vector<std::string>{"::tk::icons::error"});
    EXPECT_EQ(seen("title"), std::vector<std::string>{"Zorvik Velnor"});
    EXPECT_EQ(out.str() + err.str(), "");
    expect_nothing_left();
}

}  // namespace
}  // namespace zv
