#include "uninstall/uninstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "install/install.h"
#include "install/locations.h"
#include "support/sandbox.h"
#include "support/uninstall_entry.h"
#include "support/zip_builder.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/files.h"
#include "system/paths.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Answers the questions in turn and records what was asked and told, and whether the folder
// still existed when the closing note came.
class ScriptedDialogs {
  public:
    ScriptedDialogs(std::vector<bool> answers, std::string folder)
        : answers_(std::move(answers)), folder_(std::move(folder)) {}

    UninstallDialogs dialogs() {
        return {[this](const std::string& question) {
                    asked.push_back(question);
                    return asked.size() <= answers_.size() && answers_[asked.size() - 1];
                },
                [this](const std::string& message) {
                    told.push_back(message);
                    folder_existed_when_told = exists(folder_);
                }};
    }

    std::vector<std::string> asked;
    std::vector<std::string> told;
    bool folder_existed_when_told = false;

  private:
    std::vector<bool> answers_;
    std::string folder_;
};

// Dialogs that must not be used.
UninstallDialogs no_dialogs() {
    return {[](const std::string& question) {
                ADD_FAILURE() << "asked: " << question;
                return false;
            },
            [](const std::string& message) { ADD_FAILURE() << "told: " << message; }};
}

// A complete installation with its shortcuts and uninstall entry, in the default folder.
class Installed : public ::testing::Test {
  protected:
    void SetUp() override {
        test::write_zip(sandbox_.path("payload.zip"), test::complete_payload());
        target_ = default_install_dir();
        perform_install(target_, {sandbox_.path("payload.zip")},
                        {.desktop_shortcuts = true, .start_menu_shortcuts = true});
        ASSERT_TRUE(installation_is_complete());
    }

    std::vector<std::string> shortcuts() const {
        return {join(desktop_dir(), "Zorvik Quor.lnk"), join(desktop_dir(), "Zorvik Kelvane.lnk"),
                join(start_menu_dir(), "Zorvik Quor.lnk"),
                join(start_menu_dir(), "Zorvik Kelvane.lnk")};
    }

    static std::string join(const std::string& folder, const char* name) {
        return folder + "/" + name;
    }

    bool installation_is_complete() const {
        bool complete = has_uninstall_entry() && exists(target_ + "/apps/Zorvik Quor.exe") &&
                        exists(target_ + "/Zorvik Uninstall.exe");
        for (const std::string& shortcut : shortcuts()) {
            complete = complete && exists(shortcut);
        }
        return complete;
    }

    void expect_removed() const {
        EXPECT_FALSE(exists(target_));
        EXPECT_FALSE(has_uninstall_entry());
        for (const std::string& shortcut : shortcuts()) {
            EXPECT_FALSE(exists(shortcut)) << shortcut;
        }
        EXPECT_FALSE(exists(start_menu_dir()));
    }

    Sandbox sandbox_;
    std::string target_;
};

TEST_F(Installed, QuietUninstallRemovesEverythingWithoutAsking) {
    perform_uninstall(target_, true, no_dialogs());
    expect_removed();
    EXPECT_TRUE(fs::is_directory(sandbox_.path("home/AppData/Local/Programs")));
}

TEST_F(Installed, LeadingTildeStandsForTheHomeFolder) {
    perform_uninstall("~/AppData/Local/Programs/Zorvik Velnor", true, no_dialogs());
    expect_removed();
}

TEST_F(Installed, InteractiveUninstallAsksFirstAndTellsWhenTheFolderIsGone) {
    ScriptedDialogs dialogs({true}, target_);
    perform_uninstall(target_, false, dialogs.dialogs());
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"Are you sure you want to uninstall Zorvik Velnor?"}));
    EXPECT_EQ(dialogs.told, (std::vector<std::string>{"Zorvik Velnor has been uninstalled."}));
    EXPECT_FALSE(dialogs.folder_existed_when_told);
    expect_removed();
}

TEST_F(Installed, AnsweringNoChangesNothing) {
    ScriptedDialogs dialogs({false}, target_);
    perform_uninstall(target_, false, dialogs.dialogs());
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.told.empty());
    EXPECT_TRUE(installation_is_complete());
}

TEST_F(Installed, EveryFolderThatIsNotAnInstallationIsRefusedBeforeAnythingChanges) {
    write_file(sandbox_.path("home/apps/Zorvik Quor.exe"), "quor");  // an install into home
    write_file(sandbox_.path("Zorvik Velnor1/apps/Zorvik Quor.exe"), "quor");
    fs::create_directories(sandbox_.path("empty/Zorvik Velnor"));
    write_file(sandbox_.path("file/Zorvik Velnor"), "a file");
    write_file(sandbox_.path("Other/apps/Zorvik Quor.exe"), "quor");
    fs::create_directories(sandbox_.path("link"));
    fs::create_directory_symlink(sandbox_.path("Other"), sandbox_.path("link/Zorvik Velnor"));
    for (const std::string& refused :
         {std::string("/"), sandbox_.path("home"), std::string("~"),
          sandbox_.path("Zorvik Velnor1"), sandbox_.path("empty/Zorvik Velnor"),
          sandbox_.path("file/Zorvik Velnor"), sandbox_.path("missing/Zorvik Velnor"),
          sandbox_.path("link/Zorvik Velnor")}) {
        for (bool quiet : {true, false}) {
            try {
                perform_uninstall(refused, quiet, no_dialogs());
                ADD_FAILURE() << "not refused: " << refused;
            } catch (const InstallerError& error) {
                EXPECT_STREQ(error.what(), "A valid Zorvik Velnor installation was not found.");
            }
        }
    }
    EXPECT_TRUE(installation_is_complete());
    for (const char* kept :
         {"home/apps/Zorvik Quor.exe", "Zorvik Velnor1/apps/Zorvik Quor.exe", "empty/Zorvik Velnor",
          "file/Zorvik Velnor", "Other/apps/Zorvik Quor.exe", "link/Zorvik Velnor"}) {
        EXPECT_TRUE(exists(sandbox_.path(kept))) << kept;
    }
}

TEST(Uninstall, FolderNameIsComparedWithoutCaseAndOneApplicationIsEnough) {
    Sandbox sandbox;
    const std::string folder = sandbox.path("D/zorvik velnor");
    write_file(folder + "/apps/Zorvik Kelvane.exe", "kelvane");
    perform_uninstall(folder, true, no_dialogs());
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(exists(sandbox.path("D")));
}

TEST(Uninstall, RemovalNeverReachesFilesOutsideTheFolder) {
    Sandbox sandbox;
    const std::string folder = sandbox.path("programs/Zorvik Velnor");
    write_file(folder + "/apps/Zorvik Quor.exe", "quor");
    write_file(folder + "/assets/quor/logo.ico", "icon");
    const std::vector<std::string> keep = {
        sandbox.path("programs/Zorvik Velnor Old/apps/Zorvik Quor.exe"),
        sandbox.path("temp/keep.txt"), sandbox.path("outside/data/keep.txt"),
        sandbox.path("outside/file.txt")};
    for (const std::string& path : keep) {
        write_file(path, "user data");
    }
    fs::create_directory_symlink(sandbox.path("outside/data"), folder + "/apps/linked data");
    fs::create_symlink(sandbox.path("outside/file.txt"), folder + "/linked.txt");
    fs::create_directory_symlink(sandbox.path("temp"), folder + "/assets/temp");
    fs::create_symlink(sandbox.path("nowhere"), folder + "/dangling");

    perform_uninstall(folder, true, no_dialogs());
    EXPECT_FALSE(exists(folder));
    for (const std::string& path : keep) {
        EXPECT_EQ(exists(path) ? read_file(path) : "(missing)", "user data") << path;
    }
}

TEST(Uninstall, AFolderReachedThroughALinkIsTheFolderRemoved) {
    Sandbox sandbox;
    const std::string real = sandbox.path("real/Zorvik Velnor");
    write_file(real + "/apps/Zorvik Quor.exe", "quor");
    fs::create_directories(sandbox.path("shortcut"));
    fs::create_directory_symlink(real, sandbox.path("shortcut/Zorvik Velnor"));
    perform_uninstall(sandbox.path("shortcut/Zorvik Velnor"), true, no_dialogs());
    EXPECT_FALSE(exists(real));
    EXPECT_TRUE(exists(sandbox.path("real")));
}

TEST(Uninstall, RunningApplicationsAreEndedAtOnceWhenQuietAndAfterAskingOtherwise) {
    const std::vector<RunningProcess> running = {
        {"31", "Zorvik Quor.exe", "C:\\Zorvik Velnor\\apps\\Zorvik Quor.exe"},
        {"32", "Zorvik Kelvane.exe", "C:\\Zorvik Velnor\\apps\\Zorvik Kelvane.exe"}};
    const std::string question =
        "Running Zorvik applications were detected:\n\n• Zorvik Kelvane.exe\n• Zorvik Quor.exe\n\n"
        "They must be closed before uninstalling.\n\nClose them and continue?";

    EXPECT_TRUE(close_running_applications({}, false, no_dialogs()));
    EXPECT_TRUE(close_running_applications(running, true, no_dialogs()));
    for (bool answer : {false, true}) {
        ScriptedDialogs dialogs({answer}, "/");
        EXPECT_EQ(close_running_applications(running, false, dialogs.dialogs()), answer);
        EXPECT_EQ(dialogs.asked, std::vector<std::string>{question});
    }
}

TEST(Uninstall, InsideTheFolderComparesWholeComponentsWithoutCase) {
    const std::string program = resolve_path(self_executable_path());
    const std::string folder = parent_path(program);
    std::string upper = folder;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_TRUE(runs_from_inside(folder));
    EXPECT_TRUE(runs_from_inside(parent_path(folder)));
    EXPECT_TRUE(runs_from_inside(program));
    EXPECT_TRUE(runs_from_inside(upper));
    EXPECT_FALSE(runs_from_inside(folder.substr(0, folder.size() - 1)));
    EXPECT_FALSE(runs_from_inside(folder + "/elsewhere"));
}

TEST(Uninstall, TildeIsExpandedOnlyAsAWholeLeadingComponent) {
    Sandbox sandbox;
    const std::string home = sandbox.path("home");
    EXPECT_EQ(expand_home("~"), home);
    EXPECT_EQ(expand_home("~/AppData/Local/Programs/Zorvik Velnor"),
              home + "/AppData/Local/Programs/Zorvik Velnor");
    EXPECT_EQ(expand_home("~ana/Zorvik Velnor"), "~ana/Zorvik Velnor");
    EXPECT_EQ(expand_home("apps/~/Zorvik Velnor"), "apps/~/Zorvik Velnor");
    test::ScopedEnv root_home("HOME", "/");
    EXPECT_EQ(expand_home("~/Zorvik Velnor"), "/Zorvik Velnor");
}

}  // namespace
}  // namespace zv
