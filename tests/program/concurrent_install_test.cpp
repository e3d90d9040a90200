// Two installations at once share the user's registry store: each changes it in turn, and the
// store stays readable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "install/identity.h"
#include "install/uninstall_entry.h"
#include "support/eventually.h"
#include "support/sandbox.h"
#include "support/uninstall_entry.h"
#include "system/registry.h"

extern char** environ;

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// Starts the installer with *arguments*, its output going to files beside *log*.
pid_t start_installer(const std::vector<std::string>& arguments, const std::string& log) {
    std::vector<std::string> words = {installer_program()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (log + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (log + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int exit_status(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The processes that wait for a lock on the file with inode *inode*, as /proc/locks lists them.
std::set<pid_t> waiting_for_lock(ino_t inode) {
    std::set<pid_t> waiting;
    std::istringstream locks(read_file("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, arrow, kind, advisory, mode, pid, file;
        words >> number >> arrow >> kind >> advisory >> mode >> pid >> file;
        if (arrow == "->" && file.substr(file.rfind(':') + 1) == std::to_string(inode)) {
            waiting.insert(static_cast<pid_t>(std::stol(pid)));
        }
    }
    return waiting;
}

std::string value_of(const std::vector<RegistryValue>& values, const std::string& name) {
    for (const RegistryValue& value : values) {
        if (value.name == name) {
            return std::get<std::string>(value.data);
        }
    }
    return "(missing)";
}

TEST(ConcurrentInstalls, TakeTurnsWithTheRegistryStoreAndLeaveItWhole) {
    Sandbox sandbox;
    registry_write_values(RegistryRoot::current_user, "Software\\Other",
                          {{"kept", std::string("by someone else")}});
    const std::string store_dir = sandbox.path("home/.local/share/zorvik-velnor/registry");
    const std::string store = store_dir + "/HKEY_CURRENT_USER.reg";
    const std::string before = read_file(store);

    // One installer of a user's at a time keeps two installations apart; where the installer's own
    // lock cannot be made (a file stands where its folder would be), both run, and the store's
    // lock is what keeps them from each other.
    write_file(sandbox.path("home/.local/state"), "not a folder");

    // Holding the store's lock makes both installations wait for it, whatever their speed.
    const std::string lock_path = store + ".lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    struct stat lock_info {};
    ASSERT_EQ(::fstat(lock, &lock_info), 0);

    const std::string first = sandbox.path("first/Zorvik Velnor");
    const std::string second = sandbox.path("second with a longer name/Zorvik Velnor");
    const pid_t a = start_installer({"--smoke-install", first}, sandbox.path("first"));
    const pid_t b = start_installer({"--smoke-install", second}, sandbox.path("second"));
    EXPECT_TRUE(eventually([&] {
        const std::set<pid_t> waiting = waiting_for_lock(lock_info.st_ino);
        return waiting.count(a) == 1 && waiting.count(b) == 1;
    }));
    EXPECT_EQ(read_file(store), before);
    ::close(lock);

    EXPECT_EQ(exit_status(a), 0) << read_file(sandbox.path("first.err"));
    EXPECT_EQ(exit_status(b), 0) << read_file(sandbox.path("second.err"));

    // The entry is one installation's, whole; the other key is untouched; no file is left over.
    const auto entry = uninstall_entry();
    ASSERT_TRUE(entry.has_value());
    const std::string location = value_of(*entry, "InstallLocation");
    EXPECT_TRUE(location == first || location == second) << location;
    EXPECT_EQ(value_of(*entry, "UninstallString"),
              "\"" + location + "/Zorvik Uninstall.exe\" --uninstall \"" + location + "\"");
    std::vector<std::string> names, expected_names;
    for (const RegistryValue& value : *entry) {
        names.push_back(value.name);
    }
    for (const RegistryValue& value : uninstall_entry_values(location, "20261215", 1)) {
        expected_names.push_back(value.name);
    }
    EXPECT_EQ(names, expected_names);
    const auto other = registry_read_values(RegistryRoot::current_user, "Software\\Other");
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(value_of(*other, "kept"), "by someone else");
    std::set<std::string> files;
    for (const auto& file : fs::directory_iterator(store_dir)) {
        files.insert(file.path().filename().string());
    }
    EXPECT_EQ(files,
              (std::set<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));
}

}  // namespace
}  // namespace zv::test
