#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <map>
#include <sstream>

#include "app/single_instance.h"
#include "install/identity.h"
#include "support/sandbox.h"
#include "support/uninstall_entry.h"
#include "support/zip_builder.h"
#include "system/instance_lock.h"
#include "system/registry.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// A copy of the installer in its own folder, with *payload* as the archive beside it.
std::string installer_with_payload(const Sandbox& sandbox, const std::string& payload) {
    const std::string folder = sandbox.path("installer");
    fs::create_directories(folder);
    fs::copy_file(installer_program(), folder + "/zorvik-velnor-setup");
    write_file(folder + "/zorvik_velnor_payload.zip", payload);
    return folder + "/zorvik-velnor-setup";
}

TEST(SmokeInstall, InstallsTheDemoPayloadAndRegistersIt) {
    Sandbox sandbox;
    const std::string target = sandbox.path("Programs/Zorvik Velnor");
    const RunResult run = run_program(installer_program(), {"--smoke-install", target});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target + "\n");
    EXPECT_EQ(run.err, "");
    for (const char* file :
         {"apps/Zorvik Quor.exe", "apps/Zorvik Kelvane.exe",
          "assets/quor/zorvik_quor_workspace_logo_120.ico",
          "assets/payment/zorvik_kelvane_logo.ico", "config/zorvik_quor_settings.json",
          "Zorvik Quor.exe", "Zorvik Kelvane.exe", "Zorvik Velnor.exe", "Zorvik Uninstall.exe"}) {
        EXPECT_TRUE(exists(target + "/" + file)) << file;
    }
    EXPECT_EQ(read_file(target + "/config/install_location.txt"), target);
    const std::string registry =
        read_file(sandbox.path("home/.local/share/zorvik-velnor/registry/HKEY_CURRENT_USER.reg"));
    EXPECT_NE(registry.find("\"InstallLocation\"=\"" + target + "\""), std::string::npos);
    EXPECT_FALSE(exists(sandbox.path("home/Desktop")));
}

TEST(SmokeInstall, ASecondRunRewritesNoPayloadFile) {
    Sandbox sandbox;
    const std::string target = sandbox.path("Zorvik Velnor");
    ASSERT_EQ(run_program(installer_program(), {"--smoke-install", target}).exit_status, 0);
    auto before = file_times(target);
    ASSERT_EQ(run_program(installer_program(), {"--smoke-install", target}).exit_status, 0);
    auto after = file_times(target);
    // The root-level copies, the marker file and the uninstaller are written on every run, and
    // the settings file is removed with the local state and restored from the payload.
    for (const char* rewritten :
         {"/Zorvik Quor.exe", "/Zorvik Kelvane.exe", "/Zorvik Velnor.exe", "/Zorvik Uninstall.exe",
          "/config/install_location.txt", "/config/zorvik_quor_settings.json"}) {
        before.erase(target + rewritten);
        after.erase(target + rewritten);
    }
    EXPECT_EQ(before, after);
}

TEST(SmokeInstall, FolderArgumentForms) {
    Sandbox sandbox;
    const std::string work = sandbox.path("work");
    fs::create_directories(work);

    // A relative folder is made absolute against the current folder before anything is
    // installed, so the marker line, the marker file and the uninstall entry name it absolutely.
    const auto uninstall_command = [&] {
        const std::string registry = read_file(
            sandbox.path("home/.local/share/zorvik-velnor/registry/HKEY_CURRENT_USER.reg"));
        const std::size_t start = registry.find("\"UninstallString\"=");
        return registry.substr(start, registry.find('\r', start) - start);
    };
    const std::string uninstaller = "\\\"" + work + "/Zorvik Uninstall.exe\\\"";
    RunResult run = run_program(installer_program(), {"--smoke-install", ""}, work);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + work + "\n");
    EXPECT_EQ(read_file(work + "/config/install_location.txt"), work);
    EXPECT_EQ(uninstall_command(),
              "\"UninstallString\"=\"" + uninstaller + " --uninstall \\\"" + work + "\\\"\"");

    run = run_program(installer_program(), {"--smoke-install", "sub//dir/./"}, work);
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + work + "/sub/dir\n");
    EXPECT_EQ(read_file(work + "/sub/dir/config/install_location.txt"), work + "/sub/dir");

    // An option is never taken for the folder.
    run = run_program(installer_program(), {"--smoke-install", "--quiet", "sub"}, work);
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + work + "/sub\n");
    EXPECT_TRUE(exists(work + "/sub/apps/Zorvik Quor.exe"));

    run = run_program(installer_program(), {"--smoke-install", "--quiet"}, work);
    const std::string default_dir = sandbox.path("home/AppData/Local/Programs/Zorvik Velnor");
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + default_dir + "\n");
    EXPECT_TRUE(exists(default_dir + "/Zorvik Uninstall.exe"));
    EXPECT_FALSE(exists(work + "/--quiet"));

    run = run_program(installer_program(), {"--smoke-install"}, work);
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + default_dir + "\n");
}

// The entry that the program list runs for an installation made with "--smoke-install --quiet"
// removes that installation, and only that one.
TEST(SmokeInstall, AnInstallationMadeWithAnOptionAfterTheModeUninstallsItself) {
    Sandbox sandbox;
    const std::string other = sandbox.path("home/AppData/Local/Programs/Zorvik Velnor");
    ASSERT_EQ(run_program(installer_program(), {"--smoke-install", other}).exit_status, 0);
    const std::string work = sandbox.path("work");
    fs::create_directories(work);
    const RunResult install =
        run_program(installer_program(), {"--smoke-install", "--quiet", "Zorvik Velnor"}, work);
    ASSERT_EQ(install.exit_status, 0) << install.err;
    const std::string target = work + "/Zorvik Velnor";
    EXPECT_EQ(install.out, "SMOKE_INSTALL_OK=" + target + "\n");

    // The quiet uninstall command that the entry holds: its arguments, as the program list runs
    // them.
    const auto quiet = uninstall_entry_value("QuietUninstallString");
    ASSERT_TRUE(quiet.has_value());
    const std::string command = std::get<std::string>(quiet->data);
    const std::string program_part = "\"" + target + "/Zorvik Uninstall.exe\" ";
    ASSERT_EQ(command.rfind(program_part, 0), 0u) << command;
    std::vector<std::string> arguments;
    std::istringstream words(command.substr(program_part.size()));
    for (std::string word; words >> std::quoted(word);) {
        arguments.push_back(word);
    }
    EXPECT_EQ(arguments, (std::vector<std::string>{"--uninstall", "--quiet", target}));
    const RunResult uninstall = run_program(installer_program(), arguments);
    EXPECT_EQ(uninstall.exit_status, 0) << uninstall.out;
    EXPECT_FALSE(exists(target));
    EXPECT_TRUE(exists(other + "/apps/Zorvik Quor.exe"));
}

TEST(SmokeInstall, AFolderWithAwkwardCharactersIsUsedExactly) {
    Sandbox sandbox;
    const std::string target = sandbox.path("a [exit] $b \"c\" 'd' %e% Zorvik Ве́лнор ✓");
    const RunResult run = run_program(installer_program(), {"--smoke-install", target});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target + "\n");
    EXPECT_EQ(read_file(target + "/config/install_location.txt"), target);
}

TEST(SmokeInstall, BadPayloadsAndTargetsFailWithOneLineAndNoMarker) {
    Sandbox sandbox;
    write_zip(sandbox.path("good.zip"), complete_payload());
    const std::string good = read_file(sandbox.path("good.zip"));
    struct Case {
        const char* what;
        std::string payload;
        bool payload_present;
        const char* target;
    };
    const Case cases[] = {
        {"truncated payload", good.substr(0, good.size() - 30), true, "Zorvik Velnor"},
        {"not a ZIP", "plain text", true, "Zorvik Velnor"},
        {"empty payload", "", true, "Zorvik Velnor"},
        {"missing payload", "", false, "Zorvik Velnor"},
        {"target is a file", good, true, "a-file"},
    };
    for (const Case& c : cases) {
        Sandbox inner;
        const std::string program = installer_with_payload(inner, c.payload);
        if (!c.payload_present) {
            fs::remove(inner.path("installer/zorvik_velnor_payload.zip"));
        }
        write_file(inner.path("a-file"), "keep me");
        write_file(inner.path("Zorvik Velnor/user.txt"), "keep me too");
        const RunResult run = run_program(program, {"--smoke-install", inner.path(c.target)});
        EXPECT_EQ(run.exit_status, 1) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        ASSERT_FALSE(run.err.empty()) << c.what;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": " << run.err;
        EXPECT_EQ(read_file(inner.path("a-file")), "keep me");
        EXPECT_EQ(read_file(inner.path("Zorvik Velnor/user.txt")), "keep me too");
    }
}

// A payload that cannot be opened at all is named with the system's own reason.
TEST(SmokeInstall, AMissingPayloadIsReportedInTheSystemsWords) {
    Sandbox sandbox;
    const std::string program = installer_with_payload(sandbox, "");
    const std::string payload = sandbox.path("installer/zorvik_velnor_payload.zip");
    fs::remove(payload);
    const RunResult run = run_program(program, {"--smoke-install", sandbox.path("Zorvik Velnor")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Cannot open " + payload + ": " + std::strerror(ENOENT) + "\n");
}

TEST(SmokeInstall, RunFromTheInstalledCopyDoesNotCopyItselfOntoItself) {
    Sandbox sandbox;
    const std::string target = sandbox.path("Zorvik Velnor");
    ASSERT_EQ(run_program(installer_program(), {"--smoke-install", target}).exit_status, 0);
    // The installed copy finds its resources in its own folder.
    fs::copy_file(fs::path(installer_program()).parent_path() / "zorvik_velnor_payload.zip",
                  target + "/zorvik_velnor_payload.zip");
    const auto before = fs::last_write_time(target + "/Zorvik Uninstall.exe");
    const RunResult run =
        run_program(target + "/Zorvik Uninstall.exe", {"--smoke-install", target});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(fs::last_write_time(target + "/Zorvik Uninstall.exe"), before);
}

// A root-level copy that is a hard link to its source, in a folder whose user may not replace
// entries, fails with the compatibility message; the source keeps its contents.
TEST(SmokeInstall, ALinkedRootCopyThatCannotBeReplacedFailsWithTheCompatibilityMessage) {
    if (!can_run_as_nobody()) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    Sandbox sandbox;
    const std::string target = sandbox.path("Zorvik Velnor");
    ASSERT_EQ(run_program(installer_program(), {"--smoke-install", target}).exit_status, 0);
    fs::remove(target + "/Zorvik Velnor.exe");
    fs::create_hard_link(target + "/apps/Zorvik Quor.exe", target + "/Zorvik Velnor.exe");
    const std::string source = read_file(target + "/apps/Zorvik Quor.exe");
    give_to_nobody(sandbox.root());
    ::chmod(sandbox.root().c_str(), 0755);
    ::chmod(target.c_str(), 0555);

    const RunResult run =
        run_program(SETPRIV, as_nobody({installer_program(), "--smoke-install", target}));
    ::chmod(target.c_str(), 0755);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "Cannot update compatibility EXE:\n" + target +
                           "/Zorvik Velnor.exe\n\nClose Zorvik apps and any window using this "
                           "file, then run the installer again.\n");
    EXPECT_EQ(read_file(target + "/apps/Zorvik Quor.exe"), source);
    EXPECT_EQ(read_file(target + "/Zorvik Velnor.exe"), source);
}

TEST(SmokeInstall, AnUnwritableTargetFailsForAnOrdinaryUser) {
    if (!can_run_as_nobody()) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    Sandbox sandbox;
    const std::string parent = sandbox.path("locked");
    fs::create_directories(parent);
    ::chmod(sandbox.root().c_str(), 0755);
    ::chmod(parent.c_str(), 0555);
    const RunResult run = run_program(
        SETPRIV, as_nobody({installer_program(), "--smoke-install", parent + "/Zorvik Velnor"}));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
}

// One installer of a user's at a time: an unattended install while another installer of the user
// runs (here this process, holding the lock as an installer does) refuses at once, touching
// nothing; once the lock has gone, it installs.
TEST(SmokeInstall, RefusesAtOnceWhileAnotherInstallerOfTheUserRuns) {
    Sandbox sandbox;
    const std::string target = sandbox.path("Zorvik Velnor");
    {
        const InstanceLock other(installer_lock_name());
        ASSERT_TRUE(other.held());
        const RunResult refused = run_program(installer_program(), {"--smoke-install", target});
        EXPECT_EQ(refused.exit_status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  "Another Zorvik Velnor installer is running. Try again when it has finished.\n");
        EXPECT_FALSE(exists(target));
    }
    const RunResult run = run_program(installer_program(), {"--smoke-install", target});
    EXPECT_EQ(run.exit_status, 0) << run.err;
}

}  // namespace
}  // namespace zv::test
