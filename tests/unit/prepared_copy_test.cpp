// A copy made ahead of time and placed later ends exactly as copying at that moment would: the
// same contents, times and mode at the name, the same failures, the same files outside left
// alone, and nothing else in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "support/sandbox.h"
#include "system/file_copy.h"

extern char** environ;

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The source's time, the same for both ways.
const fs::file_time_type SOURCE_TIME = fs::file_time_type::clock::now() - std::chrono::hours(50);

// What lies at a name, as far as a copy's outcome shows.
std::string describe(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return "nothing";
    }
    if (S_ISLNK(info.st_mode)) {
        return "a link to " + fs::read_symlink(path).string();
    }
    if (S_ISDIR(info.st_mode)) {
        return "a folder";
    }
    return "a file of " + std::to_string(info.st_nlink) + " name(s), mode " +
           std::to_string(info.st_mode & 07777) +
           (fs::last_write_time(path) == SOURCE_TIME ? ", the source's time: "
                                                     : ", its own time: ") +
           read_file(path).substr(0, 40);
}

// The outcome of copying *source* over *destination* one way or the other.
struct Outcome {
    std::optional<std::error_code> failure;
    std::string destination;
    std::string source;
    std::string outside;
    std::vector<std::string> names;  // in the folder

    bool operator==(const Outcome&) const = default;
};

// A running program's file: it may not be opened for writing while the program runs.
class Running {
  public:
    explicit Running(const std::string& program) {
        const char* argv[] = {program.c_str(), "30", nullptr};
        started_ = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                               environ) == 0;
        // The program runs once its file is busy.
        for (int i = 0; started_ && i < 200; ++i) {
            const int fd = ::open(program.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 && errno == ETXTBSY) {
                break;
            }
            if (fd >= 0) {
                ::close(fd);
            }
            ::usleep(10000);
        }
    }
    ~Running() {
        if (started_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

  private:
    pid_t pid_ = 0;
    bool started_ = false;
};

struct Case {
    const char* what;
    const char* destination;  // in the folder, which holds source.exe with the new contents
    // Lays out the folder; *outside* is a file beside it.
    std::function<void(const std::string& folder, const std::string& outside)> arrange;
    bool run_destination = false;
};

const Case CASES[] = {
    {"nothing at the name", "copy.exe", [](auto&, auto&) {}},
    {"a longer file", "copy.exe",
     [](auto& f, auto&) { write_file(f + "/copy.exe", std::string(200000, 'o')); }},
    {"a shorter read-only file", "copy.exe",
     [](auto& f, auto&) {
         write_file(f + "/copy.exe", "old");
         ::chmod((f + "/copy.exe").c_str(), 0444);
     }},
    {"a hard link to a file outside", "copy.exe",
     [](auto& f, auto& outside) { fs::create_hard_link(outside, f + "/copy.exe"); }},
    {"a symbolic link to a file outside", "copy.exe",
     [](auto& f, auto& outside) { fs::create_symlink(outside, f + "/copy.exe"); }},
    {"a link that leads nowhere", "copy.exe",
     [](auto& f, auto& outside) { fs::create_symlink(outside + ".gone", f + "/copy.exe"); }},
    {"the source itself", "source.exe", [](auto&, auto&) {}},
    {"a hard link to the source", "copy.exe",
     [](auto& f, auto&) { fs::create_hard_link(f + "/source.exe", f + "/copy.exe"); }},
    {"a folder", "copy.exe",
     [](auto& f, auto&) { fs::create_directories(f + "/copy.exe/inside"); }},
    {"a running program", "copy.exe",
     [](auto& f, auto&) { fs::copy_file("/bin/sleep", f + "/copy.exe"); }, true},
    {"a missing folder", "missing/copy.exe", [](auto&, auto&) {}},
};

// When the folder takes its shape, for a copy made ahead: before the copy is begun, or while it
// is made (before it is placed).
enum class Way { copied, prepared_after_arranging, arranged_while_prepared };

Outcome copy_one_way(const Case& c, const std::string& root, Way way) {
    const std::string folder = root + "/folder";
    const std::string outside = root + "/outside.txt";
    const std::string source = folder + "/source.exe";
    fs::create_directories(folder);
    write_file(outside, "the user's file");
    std::string contents;
    while (contents.size() < (3 << 20)) {
        contents += "program " + std::to_string(contents.size());
    }
    write_file(source, contents);
    ::chmod(source.c_str(), 0751);
    fs::last_write_time(source, SOURCE_TIME);
    const std::string destination = folder + "/" + c.destination;

    Outcome outcome;
    std::optional<Running> running;
    try {
        std::optional<PreparedCopy> prepared;
        if (way == Way::arranged_while_prepared) {
            prepared.emplace(source, destination);
        }
        c.arrange(folder, outside);
        if (c.run_destination) {
            running.emplace(destination);
        }
        if (way == Way::prepared_after_arranging) {
            prepared.emplace(source, destination);
        }
        if (prepared) {
            prepared->place();
        } else {
            copy_file_with_times(source, destination);
        }
    } catch (const std::system_error& failure) {
        outcome.failure = failure.code();
    }
    running.reset();
    outcome.destination = describe(destination);
    outcome.source = describe(source);
    outcome.outside = describe(outside);
    for (const auto& entry : fs::directory_iterator(folder)) {
        outcome.names.push_back(entry.path().filename().string());
    }
    std::sort(outcome.names.begin(), outcome.names.end());
    return outcome;
}

TEST(PreparedCopy, EndsAsCopyingAtThatMomentWould) {
    for (const Case& c : CASES) {
        for (const Way way : {Way::prepared_after_arranging, Way::arranged_while_prepared}) {
            SCOPED_TRACE(std::string(c.what) + (way == Way::arranged_while_prepared
                                                    ? ", arranged while the copy was made"
                                                    : ", arranged before"));
            Sandbox sandbox;
            const Outcome copied = copy_one_way(c, sandbox.path("copied"), Way::copied);
            const Outcome placed = copy_one_way(c, sandbox.path("placed"), way);
            EXPECT_EQ(placed.failure, copied.failure);
            EXPECT_EQ(placed.destination, copied.destination);
            EXPECT_EQ(placed.source, copied.source);
            EXPECT_EQ(placed.outside, copied.outside);
            EXPECT_EQ(placed.names, copied.names);
        }
    }
}

// Until it is placed, the copy is nowhere to be seen, and one never placed leaves nothing.
TEST(PreparedCopy, IsOutOfSightUntilPlaced) {
    Sandbox sandbox;
    const std::string folder = sandbox.path("folder");
    write_file(folder + "/source.exe", std::string(8 << 20, 's'));
    {
        PreparedCopy first(folder + "/source.exe", folder + "/first.exe");
        PreparedCopy second(folder + "/source.exe", folder + "/second.exe");
        ::usleep(100000);
        EXPECT_EQ(test::files_below(folder).size(), 1u);
        second.place();
    }
    EXPECT_EQ(test::files_below(folder).size(), 2u);
    EXPECT_EQ(read_file(folder + "/second.exe"), std::string(8 << 20, 's'));
}

}  // namespace
}  // namespace zv
