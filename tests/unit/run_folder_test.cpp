#include "system/run_folder.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "support/sandbox.h"

extern char** environ;

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::exists;
using test::Sandbox;
using test::write_file;

TEST(RunFolderName, NamesOneProcessAndReadsBackOnlyItsOwnForm) {
    EXPECT_EQ(run_folder_name({4242, 0x1dc4f0a2b3c4d5e}), "zorvik-setup-4242-1dc4f0a2b3c4d5e");
    EXPECT_EQ(run_folder_owner("zorvik-setup-4242-1dc4f0a2b3c4d5e"),
              (RunFolderOwner{4242, 0x1dc4f0a2b3c4d5e}));
    EXPECT_EQ(run_folder_owner("zorvik-setup-1-0"), (RunFolderOwner{1, 0}));
    for (const char* other :
         {"zorvik-setup-", "zorvik-setup-12", "zorvik-setup-12-", "zorvik-setup--12-ab",
          "zorvik-setup-12-00ab", "zorvik-setup-012-ab", "zorvik-setup-12-AB",
          "zorvik-setup-12-ab-x", "zorvik-setup-12-ab ", "zorvik-tcl-12-ab",
          "zorvik_uninstall_1.sh", "zorvik-setup-99999999999999999999999-1"}) {
        EXPECT_FALSE(run_folder_owner(other)) << other;
    }
}

// The id of a process that has ended.
std::uint64_t ended_process_id() {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    EXPECT_EQ(posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<std::uint64_t>(pid);
}

TEST(AbandonedRunFolders, OnlyThoseOfEndedProcessesAreRemoved) {
    Sandbox sandbox;
    const std::string temp = sandbox.path("temp");
    const RunFolderOwner self = current_run_owner();
    const std::string running = run_folder_name({self.pid, self.start_time});
    const std::string reused = run_folder_name({self.pid, self.start_time + 1});
    const std::string ended = run_folder_name({ended_process_id(), self.start_time});
    const std::string foreign = "zorvik-setup-notes";
    for (const std::string& name : {running, reused, ended, foreign}) {
        write_file(temp + "/" + name + "/resources/logo.png", "png");
    }
    // A link named like an abandoned folder goes; what it points to stays.
    write_file(sandbox.path("elsewhere/keep.txt"), "keep");
    const std::string linked = run_folder_name({ended_process_id(), 7});
    fs::create_directory_symlink(sandbox.path("elsewhere"), temp + "/" + linked);

    remove_abandoned_run_folders(temp, "zorvik-setup-1-1");
    EXPECT_TRUE(exists(temp + "/" + running + "/resources/logo.png"));
    EXPECT_FALSE(exists(temp + "/" + reused));
    EXPECT_FALSE(exists(temp + "/" + ended));
    EXPECT_TRUE(exists(temp + "/" + foreign + "/resources/logo.png"));
    EXPECT_FALSE(exists(temp + "/" + linked));
    EXPECT_TRUE(exists(sandbox.path("elsewhere/keep.txt")));

    // The caller's own folder is never touched, whatever its owner is doing.
    const std::string own_ended = run_folder_name({ended_process_id(), 1});
    write_file(temp + "/" + own_ended + "/x", "x");
    remove_abandoned_run_folders(temp, own_ended);
    EXPECT_TRUE(exists(temp + "/" + own_ended + "/x"));
}

TEST(AbandonedRunFolders, AMissingParentIsNoFailure) {
    Sandbox sandbox;
    EXPECT_NO_THROW(remove_abandoned_run_folders(sandbox.path("missing"), ""));
}

}  // namespace
}  // namespace zv
