#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app/single_instance.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "system/instance_lock.h"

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

    RunResult run = run_program(installer_program(), {"--smoke-install", ""}, work);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=.\n");
    EXPECT_EQ(read_file(work + "/config/install_location.txt"), ".");

    run = run_program(installer_program(), {"--smoke-install", "--quiet"}, work);
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=--quiet\n");
    EXPECT_TRUE(exists(work + "/--quiet/apps/Zorvik Quor.exe"));

    run = run_program(installer_program(), {"--smoke-install", "sub//dir/./"}, work);
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=sub/dir\n");
    EXPECT_EQ(read_file(work + "/sub/dir/config/install_location.txt"), "sub/dir");

    run = run_program(installer_program(), {"--smoke-install"}, work);
    const std::string default_dir = sandbox.path("home/AppData/Local/Programs/Zorvik Velnor");
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + default_dir + "\n");
    EXPECT_TRUE(exists(default_dir + "/Zorvik Uninstall.exe"));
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

TEST(SmokeInstall, AnUnwritableTargetFailsForAnOrdinaryUser) {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    Sandbox sandbox;
    const std::string parent = sandbox.path("locked");
    fs::create_directories(parent);
    ::chmod(sandbox.root().c_str(), 0755);
    ::chmod(parent.c_str(), 0555);
    const RunResult run = run_program(
        "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                             installer_program(), "--smoke-install", parent + "/Zorvik Velnor"});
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
