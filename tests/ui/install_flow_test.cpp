// The install flow driven through the real window: the check at start, Browse, Install with its
// worker, progress and status, the success and failure boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "install/identity.h"
#include "ui/window_driver.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// A folder that already holds an installation whose member application is the payload's, ready
// to run.
void place_runnable_installation(const std::string& folder) {
    const std::string kelvane = folder + "/apps/Zorvik Kelvane.exe";
    write_file(kelvane, KELVANE_SCRIPT);
    fs::permissions(kelvane, fs::perms::owner_all);
}

// The processes that this process has started from the member application's program, running or
// ended (nothing here collects them, so an ended one stays listed with its name).
std::set<pid_t> started_member_applications() {
    // A process is named after the file it was started from, cut to 15 bytes.
    const std::string name = fs::path(std::string(KELVANE_EXE)).filename().string().substr(0, 15);
    const std::string own = std::to_string(::getpid());
    std::set<pid_t> started;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(stat_file, stat)) {
            continue;  // not a process, or one that has gone
        }
        // "<pid> (<name>) <state> <parent> ..."
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (stat.substr(open + 1, close - open - 1) == name && parent == own) {
            started.insert(static_cast<pid_t>(std::stol(stat.substr(0, open))));
        }
    }
    return started;
}

constexpr const char* TITLE_BAR = "title bar";

struct Step {
    double progress;
    std::string status;
};

class InstallFlow : public WindowTest {
  protected:
    // Opens the window with a recorder of every status change and the progress shown with it,
    // an answerer that reads and closes every message box, and one that answers every question
    // with *question_button* (both ready before the check at start can ask).
    void open(const char* question_button = widgets::DIALOG_CANCEL) {
        create_window();
        answerer_ = std::make_unique<DialogAnswerer>(tcl());
        answerer_->on(MESSAGE_BOX, [this] { boxes_.push_back(answer_message_box(tcl())); });
        tcl().create_command("::zvtest::status_written", [this](const std::vector<std::string>&) {
            steps_.push_back({std::stod(tcl().get_var(window_vars::PROGRESS)),
                              tcl().get_var(window_vars::STATUS)});
            return std::string();
        });
        tcl().call(
            {"trace", "add", "variable", window_vars::STATUS, "write", "::zvtest::status_written"});
        answer_questions(question_button);
        wait_until_shown();
    }

    // Answers every question from here on with *button* (the primary button, Cancel or the title
    // bar's close button), counting the questions.
    void answer_questions(const char* button) {
        answerer_->on(widgets::DIALOG, [this, button] {
            questions_.push_back(tcl().call({".dialog.content.headline", "cget", "-text"}));
            if (button == TITLE_BAR) {
                close_from_title_bar(tcl(), widgets::DIALOG);
            } else {
                tcl().call({button, "invoke"});
            }
        });
    }

    void type_folder(const std::string& folder) {
        tcl().call({widgets::FOLDER_ENTRY, "delete", "0", "end"});
        tcl().call({widgets::FOLDER_ENTRY, "insert", "0", folder});
    }

    std::string status() { return tcl().get_var(window_vars::STATUS); }
    bool shown(const char* widget) { return tcl().call({"winfo", "ismapped", widget}) == "1"; }
    std::string option(const char* widget, const char* name) {
        return tcl().call({widget, "cget", name});
    }
    bool wait_for_status(const std::string& text) {
        return pump_until([&] { return installer_->window_open() && status() == text; });
    }

    std::unique_ptr<DialogAnswerer> answerer_;
    std::vector<SeenBox> boxes_;
    std::vector<Step> steps_;
    std::vector<std::string> questions_;
};

TEST_F(InstallFlow, InstallsTwelveFilesIntoATypedFolderShowingTheProgressOnTheWay) {
    write_payload(twelve_file_payload());
    // Characters that would change a command if the folder were pasted into script text.
    const std::string target = sandbox_.path("a [exit] $b \"c\" {d");
    ExtractionGate gate(target + "/" + SIXTH_FILE);
    open();
    // The check at start finds no installation in the default folder.
    ASSERT_TRUE(pump_until([&] { return !check_at_start_due(); }));
    type_folder(target);

    tcl().call({widgets::INSTALL, "invoke"});
    // The worker now waits at the sixth file: the window shows it in the middle of the work.
    ASSERT_TRUE(wait_for_status("Installing files... 5/12"));
    handle_pending(tcl());
    EXPECT_TRUE(shown(widgets::PROGRESS_BAR));
    EXPECT_FALSE(shown(widgets::IDLE_DIVIDER));
    EXPECT_EQ(option(widgets::INSTALL, "-state"), "disabled");
    for (const char* usable :
         {widgets::CANCEL, widgets::BROWSE, widgets::FOLDER_ENTRY, widgets::OPEN_AFTER_OPTION}) {
        EXPECT_EQ(option(usable, "-state"), "normal") << usable;
    }
    save_screenshot(tcl(), "window-mid-install.png");
    gate.release();

    ASSERT_TRUE(pump_until([&] { return !installer_->window_open(); }));
    const std::vector<std::pair<double, std::string>> expected = {
        {8, "Preparing installation folder..."},
        {22, "Extracting Zorvik application files..."},
        {22 + 5.0 / 12 * 46, "Installing files... 5/12"},
        {22 + 10.0 / 12 * 46, "Installing files... 10/12"},
        {100, "Installation complete."},
    };
    ASSERT_EQ(steps_.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(steps_[i].progress, expected[i].first, 1e-9) << i;
        EXPECT_EQ(steps_[i].status, expected[i].second);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Zorvik Velnor");
    EXPECT_EQ(boxes_[0].message, "Zorvik Velnor has been installed successfully.");
    EXPECT_TRUE(questions_.empty());

    // Everything went into exactly that folder, and nowhere else.
    EXPECT_EQ(read_file(target + "/config/install_location.txt"), target);
    EXPECT_TRUE(exists(target + "/Zorvik Uninstall.exe"));
    EXPECT_TRUE(exists(target + "/README.txt"));
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(sandbox_.root())) {
        top.insert(entry.path().filename().string());
    }
    EXPECT_EQ(top, (std::set<std::string>{"home", "temp", "resources", "a [exit] $b \"c\" {d"}));
    // The member application that the payload brought is not executable here, so it could not
    // start; the program ended all the same.
    EXPECT_FALSE(exists(target + "/apps/started.txt"));
}

struct OpenAfterCase {
    const char* name;
    bool untick_during_install;
};

class OpenAfter : public InstallFlow, public ::testing::WithParamInterface<OpenAfterCase> {};

// The flag counts as it stands when the installation has completed; the application then starts
// in its own folder.
TEST_P(OpenAfter, StartsTheMemberApplicationAsTheFlagStandsAtCompletion) {
    write_payload(twelve_file_payload());
    write_file(default_folder() + "/config/install_location.txt", default_folder());
    const std::string typed = sandbox_.path("Typed/Zorvik Velnor");
    place_runnable_installation(typed);
    ExtractionGate gate(typed + "/" + SIXTH_FILE);
    const std::set<pid_t> started_before = started_member_applications();
    // The default folder holds an installation: the question comes once the window is up.
    open(widgets::DIALOG_PRIMARY);
    ASSERT_TRUE(wait_for_status("Ready to repair or overwrite."));
    EXPECT_EQ(questions_,
              std::vector<std::string>{"An existing Zorvik Velnor installation was found."});
    EXPECT_EQ(option(widgets::INSTALL, "-text"), "Repair / Overwrite");
    answer_questions(widgets::DIALOG_CANCEL);

    // A typed folder that holds an installation too is not asked about again: only Browse clears
    // the confirmation.
    type_folder(typed);
    tcl().call({widgets::INSTALL, "invoke"});
    ASSERT_TRUE(wait_for_status("Installing files... 5/12"));
    if (GetParam().untick_during_install) {
        tcl().call({widgets::OPEN_AFTER_OPTION, "invoke"});
        EXPECT_EQ(tcl().get_var(window_vars::OPEN_AFTER), "0");
    }
    gate.release();
    ASSERT_TRUE(pump_until([&] { return !installer_->window_open(); }));
    EXPECT_EQ(questions_.size(), 1u);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].message, "Zorvik Velnor has been installed successfully.");

    // The window closes once the application has been started, or not: it stands in the list of
    // processes from then on, and its note comes a moment later.
    std::set<pid_t> started = started_member_applications();
    for (pid_t before : started_before) {
        started.erase(before);
    }
    const std::string note = typed + "/apps/started.txt";
    if (GetParam().untick_during_install) {
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(exists(note));
    } else {
        EXPECT_EQ(started.size(), 1u);
        EXPECT_TRUE(pump_until([&] { return exists(note) && !read_file(note).empty(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Flag, OpenAfter,
                         ::testing::Values(OpenAfterCase{"LeftTicked", false},
                                           OpenAfterCase{"UntickedDuringTheInstallation", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// Install pressed at once (Enter, on Install's focus at start) with a small payload can complete
// before the check at start is due; that check then does not ask about the installation just
// made, even while the success box is still open.
TEST_F(InstallFlow, AnInstallationPressedAtOnceIsNotTakenForAnExistingOneAfterwards) {
    write_payload(twelve_file_payload());
    open();
    // The success box stays open until the check at start has run.
    answerer_->on(MESSAGE_BOX, [this] {
        if (!check_at_start_due()) {
            boxes_.push_back(answer_message_box(tcl()));
        }
    });
    tcl().call({widgets::INSTALL, "invoke"});
    ASSERT_TRUE(pump_until([&] { return !installer_->window_open(); }));
    EXPECT_TRUE(questions_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].message, "Zorvik Velnor has been installed successfully.");
}

TEST_F(InstallFlow, AMissingPayloadEndsInTheErrorBoxBeforeAnyProgress) {
    open();
    tcl().call({widgets::INSTALL, "invoke"});
    ASSERT_TRUE(pump_until([&] { return !boxes_.empty() && !installer_->worker_running(); }));
    handle_pending(tcl());

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Zorvik Velnor");
    EXPECT_EQ(boxes_[0].message, "Install failed:\nInstaller payload missing: " + resources_ +
                                     "/zorvik_velnor_payload.zip");
    ASSERT_EQ(steps_.size(), 1u);
    EXPECT_EQ(steps_[0].status, "Installation failed.");
    EXPECT_EQ(steps_[0].progress, 0);
    // No progress was shown: the divider stays, the bar never appears.
    EXPECT_TRUE(shown(widgets::IDLE_DIVIDER));
    EXPECT_FALSE(shown(widgets::PROGRESS_BAR));
    EXPECT_EQ(option(widgets::INSTALL, "-state"), "normal");
    EXPECT_EQ(option(widgets::INSTALL, "-text"), "Install");
    EXPECT_TRUE(installer_->window_open());
}

TEST_F(InstallFlow, AFailureAfterProgressKeepsTheBarAtZeroAndInstallCanBePressedAgain) {
    write_payload(twelve_file_payload());
    write_file(sandbox_.path("blocker"), "a file where the folder's parent should be");
    open();
    type_folder(sandbox_.path("blocker/Zorvik Velnor"));

    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        tcl().call({widgets::INSTALL, "invoke"});
        ASSERT_TRUE(
            pump_until([&] { return boxes_.size() == attempt && !installer_->worker_running(); }));
        handle_pending(tcl());
        EXPECT_EQ(boxes_.back().message.rfind("Install failed:\n", 0), 0u) << boxes_.back().message;
        EXPECT_GT(boxes_.back().message.size(), std::string("Install failed:\n").size());
        EXPECT_EQ(status(), "Installation failed.");
        EXPECT_TRUE(shown(widgets::PROGRESS_BAR));
        EXPECT_FALSE(shown(widgets::IDLE_DIVIDER));
        EXPECT_EQ(std::stod(tcl().get_var(window_vars::PROGRESS)), 0);
        EXPECT_EQ(option(widgets::INSTALL, "-state"), "normal");
        EXPECT_EQ(option(widgets::INSTALL, "-text"), "Install");
    }
    ASSERT_GE(steps_.size(), 3u);
    EXPECT_EQ(steps_[0].status, "Preparing installation folder...");
    EXPECT_EQ(steps_[1].status, "Extracting Zorvik application files...");
}

TEST_F(InstallFlow, DecliningTheQuestionAtStartClosesTheInstaller) {
    write_file(default_folder() + "/apps/Zorvik Quor.exe", "quor program");
    for (const char* answer : {widgets::DIALOG_CANCEL, TITLE_BAR}) {
        questions_.clear();
        open(answer);
        EXPECT_TRUE(pump_until([&] { return !installer_->window_open(); })) << answer;
        EXPECT_EQ(questions_.size(), 1u);
        EXPECT_FALSE(installer_->worker_running());
        installer_.reset();
    }
}

TEST_F(InstallFlow, BrowseTakesThePickedFolderAndClearsTheConfirmation) {
    write_file(default_folder() + "/config/install_location.txt", default_folder());
    const std::string other = sandbox_.path("Other Place/Zorvik Velnor");
    write_file(other + "/config/install_location.txt", other);
    open(widgets::DIALOG_PRIMARY);
    ASSERT_TRUE(wait_for_status("Ready to repair or overwrite."));

    // Cancelling the chooser changes nothing. It opens in the folder's parent.
    const std::string chooser = ".__tk_choosedir";
    std::string first_folder;
    answerer_->on(chooser, [&] {
        first_folder = tcl().get_var("::tk::dialog::file::__tk_choosedir(selectPath)");
        tcl().call({chooser + ".contents.f2.cancel", "invoke"});
    });
    tcl().call({widgets::BROWSE, "invoke"});
    EXPECT_EQ(first_folder, fs::path(default_folder()).parent_path().string());
    EXPECT_EQ(tcl().get_var(window_vars::FOLDER), default_folder());

    // A picked folder gets the product's own folder inside it, unless it bears the product's
    // name already (in any letter case).
    std::string pick;
    answerer_->on(chooser, [&] {
        const std::string entry = chooser + ".contents.f2.ent";
        tcl().call({entry, "delete", "0", "end"});
        tcl().call({entry, "insert", "0", pick});
        tcl().call({chooser + ".contents.f2.ok", "invoke"});
    });
    fs::create_directories(sandbox_.path("Documents"));
    fs::create_directories(sandbox_.path("zorvik VELNOR"));
    fs::create_directories(sandbox_.path("Zorvik Velnor Old"));
    const struct {
        std::string picked;
        std::string folder;
    } picks[] = {
        {sandbox_.path("Documents"), sandbox_.path("Documents/Zorvik Velnor")},
        {sandbox_.path("Zorvik Velnor Old"), sandbox_.path("Zorvik Velnor Old/Zorvik Velnor")},
        {sandbox_.path("zorvik VELNOR"), sandbox_.path("zorvik VELNOR")},
        {"/", "/Zorvik Velnor"},
        {other + "/", other},
    };
    for (const auto& p : picks) {
        pick = p.picked;
        tcl().call({widgets::BROWSE, "invoke"});
        EXPECT_EQ(tcl().get_var(window_vars::FOLDER), p.folder) << p.picked;
    }
    EXPECT_EQ(option(widgets::INSTALL, "-text"), "Repair / Overwrite");

    // The picked folder holds an installation: Install asks again, and Cancel leaves all as it
    // was.
    answer_questions(widgets::DIALOG_CANCEL);
    tcl().call({widgets::INSTALL, "invoke"});
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_FALSE(installer_->worker_running());
    EXPECT_EQ(status(), "Ready to repair or overwrite.");
    EXPECT_EQ(option(widgets::INSTALL, "-state"), "normal");
    EXPECT_EQ(option(widgets::INSTALL, "-text"), "Repair / Overwrite");
}

}  // namespace
}  // namespace zv::test
