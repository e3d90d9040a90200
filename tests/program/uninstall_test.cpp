#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/eventually.h"
#include "support/sandbox.h"
#include "support/uninstall_entry.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string DESKTOP_SHORTCUT = "home/Desktop/Zorvik Quor.lnk";
const std::string START_MENU = "home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zorvik";

bool holds_removal_script(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("zorvik_uninstall_", 0) == 0) {
            return true;
        }
    }
    return false;
}

// An installation made by the unattended mode, with shortcuts beside it (which that mode does not
// make) and user files around it that no uninstall may touch.
class SmokeInstalled : public ::testing::Test {
  protected:
    void SetUp() override {
        target_ = sandbox_.path("home/AppData/Local/Programs/Zorvik Velnor");
        const RunResult run = run_program(installer_program(), {"--smoke-install", target_});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        write_file(sandbox_.path(DESKTOP_SHORTCUT), "[Shortcut]");
        write_file(sandbox_.path(START_MENU + "/Zorvik Kelvane.lnk"), "[Shortcut]");
        keep_ = {
            sandbox_.path("home/AppData/Local/Programs/Zorvik Velnor Old/apps/Zorvik Quor.exe"),
            sandbox_.path("temp/keep.txt"), sandbox_.path("documents/keep.txt")};
        for (const std::string& path : keep_) {
            write_file(path, "user data");
        }
        fs::create_directory_symlink(sandbox_.path("documents"), target_ + "/apps/documents");
        ASSERT_TRUE(has_uninstall_entry());
    }

    void expect_removed() const {
        EXPECT_FALSE(exists(target_));
        EXPECT_FALSE(has_uninstall_entry());
        EXPECT_FALSE(exists(sandbox_.path(DESKTOP_SHORTCUT)));
        EXPECT_FALSE(exists(sandbox_.path(START_MENU)));
        expect_user_files_kept();
    }

    void expect_user_files_kept() const {
        for (const std::string& path : keep_) {
            EXPECT_EQ(exists(path) ? read_file(path) : "(missing)", "user data") << path;
        }
    }

    Sandbox sandbox_;
    std::string target_;
    std::vector<std::string> keep_;
};

TEST_F(SmokeInstalled, QuietUninstallRemovesEverythingAndPrintsNothing) {
    const RunResult run = run_program(installer_program(), {"--uninstall", "--quiet", target_});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    expect_removed();
}

TEST_F(SmokeInstalled, InstalledUninstallerLeavesTheFolderToAScriptThatOutlivesIt) {
    const RunResult run =
        run_program(target_ + "/Zorvik Uninstall.exe", {"--uninstall", "--quiet", target_});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(has_uninstall_entry());
    EXPECT_TRUE(eventually(
        [&] { return !exists(target_) && !holds_removal_script(sandbox_.path("temp")); }));
    expect_removed();
}

// A relative folder is the uninstaller's current folder, never the temporary folder in which the
// script runs.
TEST_F(SmokeInstalled, DotFromInsideTheFolderRemovesTheFolderAndNotTheTemporaryFolder) {
    const RunResult run =
        run_program(target_ + "/Zorvik Uninstall.exe", {"--uninstall", "--quiet", "."}, target_);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(eventually(
        [&] { return !exists(target_) && !holds_removal_script(sandbox_.path("temp")); }));
    expect_removed();
}

TEST_F(SmokeInstalled, RefusedFolderPrintsOneMarkerLineAndChangesNothing) {
    fs::create_directories(sandbox_.path("empty/Zorvik Velnor"));
    for (const std::string& refused :
         {sandbox_.path("empty/Zorvik Velnor"), sandbox_.path("home"), std::string("/"),
          sandbox_.path("home/AppData/Local/Programs/Zorvik Velnor Old")}) {
        const RunResult run = run_program(installer_program(), {"--uninstall", "--quiet", refused});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "UNINSTALL_FAILED=A valid Zorvik Velnor installation was not found.\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(exists(target_ + "/apps/Zorvik Quor.exe"));
    EXPECT_TRUE(exists(sandbox_.path(DESKTOP_SHORTCUT)));
    EXPECT_TRUE(has_uninstall_entry());
    expect_user_files_kept();
}

// Whether this process may mount file systems in a mount namespace of its own, which ends with
// the processes in it.
bool can_mount_privately() {
    return ::geteuid() == 0 && exists("/usr/bin/unshare") &&
           run_program("/usr/bin/unshare", {"--mount", "--propagation", "private", "true"})
                   .exit_status == 0;
}

// Runs *command* (a shell script; its arguments are $1, $2, ...) in a mount namespace of its own.
RunResult run_in_mount_namespace(const std::string& command,
                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"--mount", "--propagation", "private", "/bin/sh",
                                      "-c",      command,         "sh"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program("/usr/bin/unshare", words);
}

// The process that runs the deferred-removal script, or 0.
pid_t removal_script_process() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string cmdline;
        try {
            cmdline = read_file(entry.path().string() + "/cmdline");
        } catch (const std::exception&) {
            continue;
        }
        if (cmdline.rfind(std::string("/bin/sh") + '\0', 0) == 0 &&
            cmdline.find("/zorvik_uninstall_") != std::string::npos) {
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
        }
    }
    return 0;
}

// The `sleep` that *script* waits in between two of its attempts, or 0 while it makes one.
pid_t pause_of(pid_t script) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(stat_file, stat)) {
            continue;  // not a process, or one that has gone
        }
        // "<pid> (<name>) <state> <parent> ..."
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.find(" (sleep) ") == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == script) {
            return static_cast<pid_t>(std::stol(stat));
        }
    }
    return 0;
}

// A file system mounted on a folder inside the installation is neither entered nor removed: a
// second mount of a folder of the same file system (whose files have the device of the folder
// around them) and a file system of its own. The mounted folder stays, with the folders above it.
TEST_F(SmokeInstalled, RemovalNeverCrossesIntoAMountedFileSystem) {
    if (!can_mount_privately()) {
        GTEST_SKIP() << "needs root to mount in a private mount namespace";
    }
    const std::string mount_point = target_ + "/apps/volume";
    fs::create_directories(mount_point);
    write_file(sandbox_.path("volume/data.txt"), "user data");
    const struct {
        const char* what;
        const char* mount;
    } mounts[] = {
        {"bind mount", "mount --bind \"$1\" \"$2\""},
        {"tmpfs", "mount -t tmpfs zorvik-test \"$2\" && cp \"$1/data.txt\" \"$2/\""},
    };
    for (const auto& m : mounts) {
        ASSERT_EQ(run_program(installer_program(), {"--smoke-install", target_}).exit_status, 0);
        // The uninstall runs while the file system is mounted, then shows what it left there.
        const RunResult run = run_in_mount_namespace(
            std::string(m.mount) +
                " && \"$3\" --uninstall --quiet \"$4\"; status=$?; cat \"$2/data.txt\"; exit "
                "$status",
            {sandbox_.path("volume"), mount_point, installer_program(), target_});
        EXPECT_EQ(run.exit_status, 0) << m.what << ": " << run.err;
        EXPECT_EQ(run.out, "user data") << m.what;
        EXPECT_TRUE(fs::is_directory(mount_point)) << m.what;
        EXPECT_FALSE(exists(target_ + "/apps/Zorvik Quor.exe")) << m.what;
        EXPECT_FALSE(exists(target_ + "/config")) << m.what;
        EXPECT_FALSE(has_uninstall_entry());
    }
    EXPECT_EQ(read_file(sandbox_.path("volume/data.txt")), "user data");
    expect_user_files_kept();
}

// The same for the script that removes the folder after the installed uninstaller has exited: it
// keeps trying while the mount is there, and removes the rest once it is gone.
TEST_F(SmokeInstalled, DeferredRemovalNeverCrossesIntoAMountedFileSystem) {
    if (!can_mount_privately() || !exists("/usr/bin/nsenter")) {
        GTEST_SKIP() << "needs root to mount in a private mount namespace";
    }
    const std::string mount_point = target_ + "/apps/volume";
    fs::create_directories(mount_point);
    write_file(sandbox_.path("volume/data.txt"), "user data");
    // The script started by the uninstaller stays in the uninstaller's mount namespace.
    const RunResult run = run_in_mount_namespace(
        "mount --bind \"$1\" \"$2\" && exec \"$3\" --uninstall --quiet \"$4\"",
        {sandbox_.path("volume"), mount_point, target_ + "/Zorvik Uninstall.exe", target_});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    ASSERT_TRUE(eventually([&] {
        return !exists(target_ + "/Zorvik Uninstall.exe") && !exists(target_ + "/config");
    }));
    const pid_t script = removal_script_process();
    ASSERT_NE(script, 0);
    // One more attempt: the script pauses after each, so one has been made between the pause
    // seen now and the next one.
    pid_t pause = 0;
    ASSERT_TRUE(eventually([&] { return (pause = pause_of(script)) != 0; }));
    ASSERT_TRUE(eventually([&] {
        const pid_t next = pause_of(script);
        return next != 0 && next != pause;
    }));
    EXPECT_EQ(read_file(sandbox_.path("volume/data.txt")), "user data");
    EXPECT_TRUE(fs::is_directory(mount_point));

    const RunResult unmount = run_program(
        "/usr/bin/nsenter", {"--target", std::to_string(script), "--mount", "umount", mount_point});
    EXPECT_EQ(unmount.exit_status, 0) << unmount.err;
    EXPECT_TRUE(eventually(
        [&] { return !exists(target_) && !holds_removal_script(sandbox_.path("temp")); }));
    EXPECT_EQ(read_file(sandbox_.path("volume/data.txt")), "user data");
    expect_removed();
}

// Without a window system the question cannot be asked, so nothing may be removed.
TEST_F(SmokeInstalled, InteractiveUninstallWithoutADisplayFailsAndChangesNothing) {
    ScopedEnv no_display("DISPLAY", std::nullopt);
    const RunResult run = run_program(installer_program(), {"--uninstall", target_});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Uninstall failed:\n", 0), 0u) << run.err;
    EXPECT_TRUE(exists(target_ + "/apps/Zorvik Quor.exe"));
    EXPECT_TRUE(has_uninstall_entry());
}

// What cannot be removed stays, with the folders above it; the rest goes and the uninstall
// succeeds. Root may remove anything, so the uninstall runs as nobody.
TEST(Uninstall, FilesThatCannotBeRemovedAreSkipped) {
    if (!can_run_as_nobody()) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    Sandbox sandbox;
    sandbox.open_to_others();
    const std::string folder = sandbox.path("home/Zorvik Velnor");
    write_file(folder + "/apps/Zorvik Quor.exe", "quor");
    write_file(folder + "/data/locked/session.json", "session");
    write_file(folder + "/data/other.json", "other");
    give_to_nobody(sandbox.root());
    fs::permissions(folder + "/data/locked", fs::perms::owner_read | fs::perms::owner_exec);

    const RunResult run =
        run_program(SETPRIV, as_nobody({installer_program(), "--uninstall", "--quiet", folder}));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(exists(folder + "/data/locked/session.json"));
    EXPECT_FALSE(exists(folder + "/apps"));
    EXPECT_FALSE(exists(folder + "/data/other.json"));
}

}  // namespace
}  // namespace zv::test
