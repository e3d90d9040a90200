#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/child_process.h"
#include "system/error.h"

extern char** environ;

namespace zv {
namespace {

[[noreturn]] void fail_to_start(int code, const std::string& program) {
    throw system_failure(std::error_code(code, std::generic_category()), "Cannot start " + program);
}

// The argument vector and environment in the form posix_spawn takes; the strings are owned here.
class SpawnVectors {
  public:
    SpawnVectors(const std::string& program, const std::vector<std::string>& arguments,
                 const EnvironmentAdditions& environment) {
        words_.push_back(program);
        words_.insert(words_.end(), arguments.begin(), arguments.end());
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const std::string_view name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const auto& added : environment) {
                replaced = replaced || added.first == name;
            }
            if (!replaced) {
                variables_.emplace_back(text);
            }
        }
        for (const auto& [name, value] : environment) {
            variables_.push_back(name + "=" + value);
        }
        for (std::string& word : words_) {
            argv_.push_back(word.data());
        }
        argv_.push_back(nullptr);
        for (std::string& variable : variables_) {
            envp_.push_back(variable.data());
        }
        envp_.push_back(nullptr);
    }
    SpawnVectors(const SpawnVectors&) = delete;
    SpawnVectors& operator=(const SpawnVectors&) = delete;

    char* const* argv() { return argv_.data(); }
    char* const* envp() { return envp_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<std::string> variables_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

class FileActions {
  public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void open_null(int fd, int flags) {
        posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0);
    }
    void dup_to(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void change_dir(const std::string& folder) {
        posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int spawn_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                   const EnvironmentAdditions& environment, std::string* output) {
    SpawnVectors vectors(program, arguments, environment);
    FileActions actions;
    actions.open_null(0, O_RDONLY);
    actions.open_null(2, O_WRONLY);
    int pipe_ends[2] = {-1, -1};
    if (output != nullptr) {
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
            fail_to_start(errno, program);
        }
        actions.dup_to(pipe_ends[1], 1);
    } else {
        actions.open_null(1, O_WRONLY);
    }
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), actions.get(), nullptr, vectors.argv(), vectors.envp());
    if (output != nullptr) {
        ::close(pipe_ends[1]);
        if (spawned == 0) {
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    break;
                }
                output->append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(pipe_ends[0]);
    }
    if (spawned != 0) {
        fail_to_start(spawned, program);
    }
    return wait_for(pid);
}

}  // namespace

CapturedRun run_and_capture(const std::string& program, const std::vector<std::string>& arguments,
                            const EnvironmentAdditions& environment) {
    CapturedRun run;
    run.exit_status = spawn_and_wait(program, arguments, environment, &run.output);
    return run;
}

int run_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                 const EnvironmentAdditions& environment) {
    return spawn_and_wait(program, arguments, environment, nullptr);
}

void start_detached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& working_dir, const EnvironmentAdditions& environment) {
    SpawnVectors vectors(program, arguments, environment);
    FileActions actions;
    actions.open_null(0, O_RDONLY);
    actions.open_null(1, O_WRONLY);
    actions.open_null(2, O_WRONLY);
    actions.change_dir(working_dir);

    // Its own session, so that closing the terminal this process ran in does not end it, with
    // no signal blocked and the usual ending signals at their defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM}) {
        sigaddset(&defaults, signal_number);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(
        &attributes,
        static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), actions.get(), &attributes,
                                    vectors.argv(), vectors.envp());
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        fail_to_start(spawned, program);
    }
}

}  // namespace zv
