#include "support/sandbox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace zv::test {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> current_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void put_env(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace

Sandbox::Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "zv-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
    const std::map<std::string, std::string> layout = {
        {"HOME", root_ + "/home"},
        {"LOCALAPPDATA", root_ + "/home/AppData/Local"},
        {"APPDATA", root_ + "/home/AppData/Roaming"},
        {"USERPROFILE", root_ + "/home"},
        {"TEMP", root_ + "/temp"},
        {"TMPDIR", root_ + "/temp"},
    };
    for (const auto& [name, value] : layout) {
        saved_[name] = current_env(name);
        fs::create_directories(value);
        put_env(name, value);
    }
}

Sandbox::~Sandbox() {
    for (const auto& [name, value] : saved_) {
        put_env(name, value);
    }
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

std::string Sandbox::path(const std::string& relative) const {
    return root_ + "/" + relative;
}

void Sandbox::open_to_others() const {
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), saved_(current_env(name_)) {
    put_env(name_, value);
}

ScopedEnv::~ScopedEnv() {
    put_env(name_, saved_);
}

void write_file(const std::string& path, const std::string& contents) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string copy_program(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to);
    return to;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::map<std::string, fs::file_time_type> file_times(const std::string& folder) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            times[entry.path().string()] = entry.last_write_time();
        }
    }
    return times;
}

std::map<std::string, std::string> files_below(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] =
                read_file(entry.path().string());
        }
    }
    return files;
}

bool can_run_as_nobody() {
    return ::geteuid() == 0 && exists(SETPRIV);
}

void give_to_nobody(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (::lchown(entry.path().c_str(), NOBODY_ID, NOBODY_ID) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot give " + entry.path().string() + " to nobody");
        }
    }
}

std::vector<std::string> as_nobody(const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {"--reuid=" + std::to_string(NOBODY_ID),
                                          "--regid=" + std::to_string(NOBODY_ID), "--clear-groups"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_dir) {
    char out_template[] = "/tmp/zv-out-XXXXXX";
    char err_template[] = "/tmp/zv-err-XXXXXX";
    const int out_fd = ::mkstemp(out_template);
    const int err_fd = ::mkstemp(err_template);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    if (!working_dir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_fd);
    ::close(err_fd);
    RunResult result;
    if (spawned == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = read_file(out_template);
    result.err = read_file(err_template);
    ::unlink(out_template);
    ::unlink(err_template);
    return result;
}

}  // namespace zv::test
