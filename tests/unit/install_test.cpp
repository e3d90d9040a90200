#include "install/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "install/locations.h"
#include "support/sandbox.h"
#include "support/uninstall_entry.h"
#include "support/zip_builder.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/files.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::vector<ZipEntry> payload_without(const std::string& name) {
    std::vector<ZipEntry> entries = test::complete_payload();
    std::erase_if(entries, [&](const ZipEntry& e) { return e.name == "Zorvik Velnor/" + name; });
    return entries;
}

TEST(PerformInstall, InstallsTheWholeLayout) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    const std::string target = sandbox.path("Programs/Zorvik Velnor");
    EXPECT_EQ(perform_install(target, {sandbox.path("payload.zip")},
                              {.desktop_shortcuts = true, .start_menu_shortcuts = true}),
              target);

    EXPECT_EQ(read_file(target + "/apps/Zorvik Quor.exe"), "quor program");
    EXPECT_EQ(read_file(target + "/Zorvik Quor.exe"), "quor program");
    EXPECT_EQ(read_file(target + "/Zorvik Velnor.exe"), "quor program");
    EXPECT_EQ(read_file(target + "/Zorvik Kelvane.exe"), "kelvane program");
    EXPECT_EQ(read_file(target + "/config/install_location.txt"), target);
    EXPECT_EQ(read_file(target + "/Zorvik Uninstall.exe"), read_file(self_executable_path()));
    EXPECT_TRUE(uninstall_entry_value("UninstallString").has_value());
    for (const std::string& folder : {desktop_dir(), start_menu_dir()}) {
        EXPECT_TRUE(exists(folder + "/Zorvik Quor.lnk")) << folder;
        EXPECT_TRUE(exists(folder + "/Zorvik Kelvane.lnk")) << folder;
    }
    EXPECT_NE(read_file(start_menu_dir() + "/Zorvik Kelvane.lnk")
                  .find("IconLocation=" + target + "/assets/payment/zorvik_kelvane_logo.ico"),
              std::string::npos);
}

TEST(PerformInstall, RepairRemovesStateAndRestoresDefaults) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    const std::string target = sandbox.path("Zorvik Velnor");
    perform_install(target, {sandbox.path("payload.zip")});

    const std::string common =
        sandbox.path("home/AppData/Roaming/MetaQuotes/Terminal/Common/Files");
    const std::vector<std::string> state = {
        target + "/data/zorvik_kelvane_session.json",
        target + "/config/zorvik_kelvane_prefs.json",
        target + "/secrets/zorvik_kelvane_session_secret.key",
        target + "/apps/runtime/zorvik_quor_targets_1.json",
        target + "/apps/runtime/ZORVIK_QUOR_TARGETS_live.JSON",
        common + "/ZORVIK_PUBLIC_INDICATORS.cfg",
        common + "/ZORVIK_PUBLIC_INDICATORS.ack",
    };
    for (const std::string& file : state) {
        write_file(file, "state");
    }
    const std::vector<std::string> kept = {
        target + "/apps/runtime/other.json",
        target + "/apps/runtime/nested/zorvik_quor_targets_2.json",
        target + "/data/user-notes.txt",
        common + "/other.cfg",
    };
    for (const std::string& file : kept) {
        write_file(file, "keep");
    }
    write_file(target + "/config/zorvik_quor_settings.json", "user changed it");
    write_file(target + "/config/install_location.txt", "stale");
    write_file(target + "/Zorvik Velnor.exe", "stale copy");

    perform_install(target, {sandbox.path("payload.zip")});
    for (const std::string& file : state) {
        EXPECT_FALSE(exists(file)) << file;
    }
    for (const std::string& file : kept) {
        EXPECT_EQ(read_file(file), "keep") << file;
    }
    EXPECT_EQ(read_file(target + "/config/zorvik_quor_settings.json"), "{\"theme\": \"light\"}");
    EXPECT_EQ(read_file(target + "/config/install_location.txt"), target);
    EXPECT_EQ(read_file(target + "/Zorvik Velnor.exe"), "quor program");
}

TEST(PerformInstall, MissingMemberApplicationStopsAfterTheTradingPanelCopies) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), payload_without("apps/Zorvik Kelvane.exe"));
    const std::string target = sandbox.path("Zorvik Velnor");
    try {
        perform_install(target, {sandbox.path("payload.zip")},
                        {.desktop_shortcuts = true, .start_menu_shortcuts = true});
        ADD_FAILURE() << "installed without the member application";
    } catch (const InstallerError& failure) {
        EXPECT_STREQ(failure.what(), "Installed EXE files were not found after extraction.");
    }
    EXPECT_TRUE(exists(target + "/Zorvik Quor.exe"));
    EXPECT_TRUE(exists(target + "/Zorvik Velnor.exe"));
    EXPECT_FALSE(exists(target + "/Zorvik Kelvane.exe"));
    EXPECT_FALSE(exists(target + "/config/install_location.txt"));
    EXPECT_FALSE(exists(target + "/Zorvik Uninstall.exe"));
    EXPECT_FALSE(exists(desktop_dir()));
    EXPECT_FALSE(uninstall_entry_value("DisplayName").has_value());
}

// The uninstaller copy is made while the payload is unpacked, yet a failure before its step
// leaves no trace of it: not under its name, not under any other.
TEST(PerformInstall, AFailureBeforeTheUninstallerStepLeavesNothingOfIt) {
    const struct {
        const char* what;
        std::function<void(const std::string& target)> block;
    } failures[] = {
        {"a locked payload file",
         [](const std::string& target) {
             fs::create_directories(target + "/apps/Zorvik Quor.exe");
         }},
        {"a locked root-level copy",
         [](const std::string& target) { fs::create_directories(target + "/Zorvik Velnor.exe"); }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        Sandbox sandbox;
        std::vector<ZipEntry> payload = test::complete_payload();
        payload.push_back({"Zorvik Velnor/assets/large.bin", std::string(16 << 20, 'l')});
        write_zip(sandbox.path("payload.zip"), payload);
        const std::string target = sandbox.path("Zorvik Velnor");
        failure.block(target);
        EXPECT_THROW(perform_install(target, {sandbox.path("payload.zip")}), InstallerError);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target)) {
            names.push_back(entry.path().filename().string());
        }
        for (const std::string& name : names) {
            EXPECT_EQ(name.find("Uninstall"), std::string::npos) << name;
            EXPECT_EQ(name.find(".zv-"), std::string::npos) << name;
        }
    }
}

TEST(PerformInstall, MemberShortcutsFallBackToTheTradingPanelIcon) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"),
              payload_without("assets/payment/zorvik_kelvane_logo.ico"));
    const std::string target = sandbox.path("Zorvik Velnor");
    perform_install(target, {sandbox.path("payload.zip")},
                    {.desktop_shortcuts = true, .start_menu_shortcuts = false});
    EXPECT_NE(
        read_file(desktop_dir() + "/Zorvik Kelvane.lnk")
            .find("IconLocation=" + target + "/assets/quor/zorvik_quor_workspace_logo_120.ico"),
        std::string::npos);
    EXPECT_FALSE(exists(start_menu_dir()));
}

TEST(PerformInstall, WithoutShortcutsNoShortcutFolderIsTouched) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    perform_install(sandbox.path("Zorvik Velnor"), {sandbox.path("payload.zip")});
    EXPECT_FALSE(exists(desktop_dir()));
    EXPECT_FALSE(exists(start_menu_dir()));
}

TEST(PerformInstall, ABlockedRootCopyNamesTheCopy) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    const std::string target = sandbox.path("Zorvik Velnor");
    fs::create_directories(target + "/Zorvik Velnor.exe");  // refuses writing, even to root
    try {
        perform_install(target, {sandbox.path("payload.zip")});
        ADD_FAILURE() << "the blocked copy was accepted";
    } catch (const InstallerError& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Cannot update compatibility EXE:\n" + target +
                      "/Zorvik Velnor.exe\n\nClose Zorvik apps and any window using this file, "
                      "then run the installer again.");
    }
}

TEST(PerformInstall, AFileInPlaceOfTheTargetFailsWithTheSystemsWords) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    write_file(sandbox.path("Zorvik Velnor"), "a file");
    EXPECT_THROW(perform_install(sandbox.path("Zorvik Velnor"), {sandbox.path("payload.zip")}),
                 std::system_error);
    EXPECT_EQ(read_file(sandbox.path("Zorvik Velnor")), "a file");
}

TEST(RootCopies, KeepTimeAndModeAndSkipMissingSources) {
    Sandbox sandbox;
    const std::string target = sandbox.path("t");
    write_file(target + "/apps/Zorvik Quor.exe", "quor");
    ::chmod((target + "/apps/Zorvik Quor.exe").c_str(), 0751);
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(100);
    fs::last_write_time(target + "/apps/Zorvik Quor.exe", old_time);
    write_file(target + "/Zorvik Velnor.exe", "a much longer old copy");

    ensure_root_compatibility_exes(target);
    EXPECT_EQ(read_file(target + "/Zorvik Velnor.exe"), "quor");
    EXPECT_EQ(fs::last_write_time(target + "/Zorvik Velnor.exe"), old_time);
    EXPECT_EQ(fs::status(target + "/Zorvik Quor.exe").permissions(), static_cast<fs::perms>(0751));
    EXPECT_FALSE(exists(target + "/Zorvik Kelvane.exe"));
}

TEST(InstallUninstaller, CopiesTheRunningProgram) {
    Sandbox sandbox;
    const std::string target = sandbox.path("t");
    fs::create_directories(target);
    install_uninstaller(target);
    EXPECT_EQ(read_file(target + "/Zorvik Uninstall.exe"), read_file(self_executable_path()));
}

// A relative folder is taken from the current folder and recorded absolutely, so the uninstall
// entry works from wherever the program list starts it.
TEST(PerformInstall, ARelativeFolderIsMadeAbsoluteBeforeAnythingHappens) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    const std::string work = sandbox.path("work");
    fs::create_directories(work);
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    const struct {
        const char* given;
        std::string installed;
    } cases[] = {
        {"Apps/Zorvik Velnor", work + "/Apps/Zorvik Velnor"},
        {".", work},
        {"sub/../Zorvik Velnor", work + "/Zorvik Velnor"},
    };
    for (const auto& c : cases) {
        std::string installed;
        try {
            installed = perform_install(c.given, {sandbox.path("payload.zip")});
        } catch (...) {
            fs::current_path(previous);
            throw;
        }
        EXPECT_EQ(installed, c.installed);
        EXPECT_EQ(read_file(c.installed + "/config/install_location.txt"), c.installed);
        EXPECT_EQ(std::get<std::string>(uninstall_entry_value("InstallLocation")->data),
                  c.installed);
    }
    fs::current_path(previous);
}

// A folder given as "../Zorvik Velnor" from a download folder: the uninstall entry must still
// start once that download folder has been deleted.
TEST(PerformInstall, AFolderGivenThroughDotDotIsRecordedSoThatItOutlivesTheFolderPassed) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    const std::string downloads = sandbox.path("work/downloads");
    fs::create_directories(downloads);
    const fs::path previous = fs::current_path();
    fs::current_path(downloads);
    std::string installed;
    try {
        installed = perform_install("../Zorvik Velnor", {sandbox.path("payload.zip")});
    } catch (...) {
        fs::current_path(previous);
        throw;
    }
    fs::current_path(previous);
    fs::remove_all(downloads);

    const std::string location =
        std::get<std::string>(uninstall_entry_value("InstallLocation")->data);
    EXPECT_EQ(location, installed);
    EXPECT_TRUE(exists(location + "/Zorvik Uninstall.exe")) << location;
    EXPECT_EQ(read_file(sandbox.path("work/Zorvik Velnor/config/install_location.txt")), location);
}

TEST(PatternMatch, IgnoresCaseAndMatchesWholeNames) {
    EXPECT_TRUE(
        matches_pattern_ignoring_case("zorvik_quor_targets_*.json", "zorvik_quor_targets_.json"));
    EXPECT_TRUE(
        matches_pattern_ignoring_case("zorvik_quor_targets_*.json", "Zorvik_Quor_Targets_x.JSON"));
    EXPECT_FALSE(matches_pattern_ignoring_case("zorvik_quor_targets_*.json",
                                               "zorvik_quor_targets_1.json.bak"));
    EXPECT_FALSE(matches_pattern_ignoring_case("zorvik_quor_targets_*.json",
                                               "a_zorvik_quor_targets_1.json"));
    EXPECT_TRUE(matches_pattern_ignoring_case("a*b*c", "aXbYbZc"));
}

}  // namespace
}  // namespace zv
