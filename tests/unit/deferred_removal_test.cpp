#include "system/deferred_removal.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/eventually.h"
#include "support/sandbox.h"
#include "system/environment.h"
#include "system/paths.h"
#include "uninstall/uninstall.h"

extern char** environ;

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Whether some process runs with *word* among its arguments.
bool process_with_argument_runs(const std::string& word) {
    DIR* proc = ::opendir("/proc");
    bool found = false;
    while (dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        std::string cmdline;
        try {
            cmdline = read_file(std::string("/proc/") + entry->d_name + "/cmdline");
        } catch (const std::exception&) {
            continue;
        }
        found = found || cmdline.find(word + '\0') != std::string::npos;
    }
    if (proc != nullptr) {
        ::closedir(proc);
    }
    return found;
}

pid_t spawn(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

void reap(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
}

std::string script_for(unsigned long pid) {
    return join_path(temp_dir(), removal_script_name(INSTALL_DIR_REMOVAL, pid, ".sh"));
}

// An installation folder with a few files, and what lies around it that is not the folder's:
// a sibling whose name begins with the folder's name, a file in the temporary folder, and a
// folder and a file outside that links inside the installation point to.
struct Surroundings {
    explicit Surroundings(const Sandbox& sandbox, const std::string& parent)
        : folder(parent + "/Zorvik Velnor") {
        write_file(folder + "/apps/Zorvik Quor.exe", "quor");
        write_file(folder + "/config/install_location.txt", folder);
        write_file(folder + "/Zorvik Uninstall.exe", "uninstaller");
        keep = {parent + "/Zorvik Velnor Old/apps/Zorvik Quor.exe", sandbox.path("temp/keep.txt"),
                sandbox.path("outside/data/keep.txt"), sandbox.path("outside/file.txt")};
        for (const std::string& path : keep) {
            write_file(path, "user data");
        }
        fs::create_directory_symlink(sandbox.path("outside/data"), folder + "/apps/linked data");
        fs::create_symlink(sandbox.path("outside/file.txt"), folder + "/config/linked.txt");
    }

    void expect_untouched() const {
        for (const std::string& path : keep) {
            EXPECT_EQ(exists(path) ? read_file(path) : "(missing)", "user data") << path;
        }
    }

    std::string folder;
    std::vector<std::string> keep;
};

TEST(DeferredRemoval, CmdScriptWaitsRetriesAndDeletesItselfWithThePathFromTheEnvironment) {
    EXPECT_EQ(cmd_removal_script(INSTALL_DIR_REMOVAL, 4242),
              "@echo off\r\n"
              "setlocal EnableDelayedExpansion\r\n"
              ":wait_4242\r\n"
              "tasklist /FI \"PID eq 4242\" | find \"4242\" >nul\r\n"
              "if not errorlevel 1 (ping 127.0.0.1 -n 2 >nul & goto wait_4242)\r\n"
              "for /L %%i in (1,1,30) do (\r\n"
              "  rmdir /s /q \"!ZORVIK_REMOVE_DIR!\" 2>nul\r\n"
              "  if not exist \"!ZORVIK_REMOVE_DIR!\" goto done\r\n"
              "  ping 127.0.0.1 -n 2 >nul\r\n"
              ")\r\n"
              ":done\r\n"
              "endlocal\r\n"
              "del \"%~f0\"");
    EXPECT_EQ(removal_script_name(INSTALL_DIR_REMOVAL, 4242, ".cmd"), "zorvik_uninstall_4242.cmd");
}

TEST(DeferredRemoval, WorkingFolderIsTempOrElseHome) {
    Sandbox sandbox;
    EXPECT_EQ(removal_working_dir(), sandbox.path("temp"));
    {
        ScopedEnv unset("TEMP", std::nullopt);
        EXPECT_EQ(removal_working_dir(), sandbox.path("home"));
    }
    ScopedEnv empty("TEMP", "");
    EXPECT_EQ(removal_working_dir(), sandbox.path("home"));
}

TEST(DeferredRemoval, WaitsForTheProcessThenRemovesOnlyTheFolderAndItself) {
    Sandbox sandbox;
    // Characters that a shell or cmd.exe would act on if the path were part of the script.
    const Surroundings around(sandbox, sandbox.path("it's $HOME %TEMP% `id` \"q\" !x ünï"));
    const pid_t waiter = spawn(
        {"/bin/sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.05; done", sandbox.path("stop")});
    const unsigned long pid = static_cast<unsigned long>(waiter);
    schedule_removal_after_exit(INSTALL_DIR_REMOVAL, around.folder, pid);
    const std::string script = script_for(pid);
    EXPECT_TRUE(exists(script));

    // A script that did not wait would have removed the folder within these seconds.
    ASSERT_TRUE(eventually([&] { return process_with_argument_runs(script); }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(exists(around.folder + "/apps/Zorvik Quor.exe"));
    EXPECT_TRUE(exists(script));

    write_file(sandbox.path("stop"), "");
    reap(waiter);
    EXPECT_TRUE(eventually([&] { return !exists(around.folder) && !exists(script); }));
    EXPECT_TRUE(fs::is_directory(fs::path(around.folder).parent_path()));
    around.expect_untouched();
}

TEST(DeferredRemoval, RelativeFolderIsMadeAbsoluteAndAnExitedUnreapedProcessCountsAsEnded) {
    Sandbox sandbox;
    const Surroundings around(sandbox, sandbox.path("programs"));
    // What a relative path would name in the script's working folder must stay.
    write_file(sandbox.path("temp/Zorvik Velnor/apps/Zorvik Quor.exe"), "user data");
    const pid_t ended = spawn({"/bin/true"});
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);

    const fs::path previous = fs::current_path();
    fs::current_path(sandbox.path("programs"));
    try {
        schedule_removal_after_exit(INSTALL_DIR_REMOVAL, "Zorvik Velnor",
                                    static_cast<unsigned long>(ended));
    } catch (...) {
        fs::current_path(previous);
        throw;
    }
    fs::current_path(previous);

    const std::string script = script_for(static_cast<unsigned long>(ended));
    EXPECT_TRUE(eventually([&] { return !exists(around.folder) && !exists(script); }));
    reap(ended);
    around.expect_untouched();
    EXPECT_EQ(read_file(sandbox.path("temp/Zorvik Velnor/apps/Zorvik Quor.exe")), "user data");
}

// An entry that already stands at the script's name in the shared temporary folder (a link that
// someone planted, a stale script of a reused process id) is removed as an entry; the script is a
// new file, and what a link led to keeps its contents.
TEST(DeferredRemoval, TheScriptIsANewFileWhateverStoodAtItsName) {
    const struct {
        const char* what;
        void (*plant)(const fs::path& victim, const fs::path& script);
    } planted[] = {
        {"symbolic link", [](const fs::path& v, const fs::path& s) { fs::create_symlink(v, s); }},
        {"hard link", [](const fs::path& v, const fs::path& s) { fs::create_hard_link(v, s); }},
        {"dangling link",
         [](const fs::path& v, const fs::path& s) { fs::create_symlink(v.string() + ".new", s); }},
        {"stale script", [](const fs::path&, const fs::path& s) { write_file(s, "exit 7"); }},
    };
    for (const auto& p : planted) {
        Sandbox sandbox;
        const Surroundings around(sandbox, sandbox.path("programs"));
        const std::string victim = sandbox.path("victim/.profile");
        write_file(victim, "the user's own");
        const pid_t ended = spawn({"/bin/true"});
        reap(ended);
        const std::string script = script_for(static_cast<unsigned long>(ended));
        p.plant(victim, script);

        schedule_removal_after_exit(INSTALL_DIR_REMOVAL, around.folder,
                                    static_cast<unsigned long>(ended));
        EXPECT_EQ(read_file(victim), "the user's own") << p.what;
        EXPECT_FALSE(exists(victim + ".new")) << p.what;
        EXPECT_TRUE(eventually([&] { return !exists(around.folder) && !exists(script); }))
            << p.what;
        EXPECT_EQ(read_file(victim), "the user's own") << p.what;
        around.expect_untouched();
    }
}

TEST(DeferredRemoval, AFailureToWriteOrStartTheScriptIsReportedAndLeavesNoScript) {
    Sandbox sandbox;
    write_file(sandbox.path("Zorvik Velnor/apps/Zorvik Quor.exe"), "quor");
    {
        ScopedEnv missing_temp("TEMP", sandbox.path("missing"));
        EXPECT_THROW(
            schedule_removal_after_exit(INSTALL_DIR_REMOVAL, sandbox.path("Zorvik Velnor"), 1),
            std::system_error);
        EXPECT_TRUE(fs::is_empty(sandbox.path("temp")));
    }
    ScopedEnv missing_tmpdir("TMPDIR", sandbox.path("missing"));
    EXPECT_THROW(schedule_removal_after_exit(INSTALL_DIR_REMOVAL, sandbox.path("Zorvik Velnor"), 1),
                 std::system_error);
    EXPECT_TRUE(exists(sandbox.path("Zorvik Velnor/apps/Zorvik Quor.exe")));
}

// A file that cannot be removed yet (here: in a folder its user may not change) is retried about
// once a second until it can be. Root may change every folder, so the script runs as nobody.
TEST(DeferredRemoval, ShScriptRetriesUntilTheFolderCanBeRemoved) {
    if (!can_run_as_nobody()) {
        GTEST_SKIP() << "needs root to run the script as another user";
    }
    Sandbox sandbox;
    sandbox.open_to_others();
    const std::string base = sandbox.path("nobody");
    const std::string folder = base + "/Zorvik Velnor";
    write_file(folder + "/locked/Zorvik Quor.exe", "quor");
    write_file(folder + "/apps/Zorvik Kelvane.exe", "kelvane");
    give_to_nobody(base);
    ASSERT_EQ(::chown(base.c_str(), NOBODY_ID, NOBODY_ID), 0);
    fs::permissions(folder + "/locked", fs::perms::owner_read | fs::perms::owner_exec);

    const pid_t ended = spawn({"/bin/true"});
    reap(ended);
    const std::string script =
        base + "/" +
        removal_script_name(INSTALL_DIR_REMOVAL, static_cast<unsigned long>(ended), ".sh");
    write_file(script, sh_removal_script(INSTALL_DIR_REMOVAL, static_cast<unsigned long>(ended)));
    ASSERT_EQ(::chown(script.c_str(), NOBODY_ID, NOBODY_ID), 0);
    start_detached(SETPRIV, as_nobody({"/bin/sh", script}), base, {{"ZORVIK_REMOVE_DIR", folder}});

    // The first attempt removes what it can and leaves the rest.
    ASSERT_TRUE(eventually([&] { return !exists(folder + "/apps"); }));
    EXPECT_TRUE(exists(folder + "/locked/Zorvik Quor.exe"));
    EXPECT_TRUE(exists(script));

    fs::permissions(folder + "/locked", fs::perms::owner_all);
    EXPECT_TRUE(eventually([&] { return !exists(folder) && !exists(script); }));
}

}  // namespace
}  // namespace zv
