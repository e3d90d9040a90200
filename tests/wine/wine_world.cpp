#include "wine/wine_world.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "system/utf8.h"

extern char** environ;

namespace zv::test {
namespace {

constexpr const char* WINE = "/usr/bin/wine";
constexpr const char* WINESERVER = "/usr/bin/wineserver";

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

WineWorld::WineWorld() {
    const char* root = std::getenv("ZV_WINE_ROOT");
    if (root == nullptr || !exists(std::string(root) + "/display")) {
        throw std::runtime_error(
            "no Wine world: ZV_WINE_ROOT must name a folder that "
            "tests/wine/wine-prefix.sh set up");
    }
    root_ = root;
    const std::map<std::string, std::string> environment = {
        {"HOME", root_ + "/home"},
        {"WINEPREFIX", root_ + "/prefix"},
        {"WINEARCH", "win64"},
        {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml="},
        {"XDG_CONFIG_HOME", root_ + "/home/.config"},
        {"XDG_CACHE_HOME", root_ + "/home/.cache"},
        {"FONTCONFIG_FILE", root_ + "/fonts.conf"},  // no fonts of the Linux system, as on Windows
        {"LC_ALL", "C.UTF-8"},  // Wine reads the arguments in the locale's encoding
        {"DISPLAY", trimmed(read_file(root_ + "/display"))},
    };
    for (const auto& [name, value] : environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::istringstream lines(read_file(root_ + "/folders"));
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos ||
            second + 1 == line.size()) {
            throw std::runtime_error("the Wine world's list of folders is damaged: " + line);
        }
        folders_[line.substr(0, first)] = {line.substr(first + 1, second - first - 1),
                                           line.substr(second + 1)};
    }
}

const WineWorld& WineWorld::get() {
    static const WineWorld world;
    return world;
}

std::string windows_path(const std::string& linux_path) {
    std::string path = "Z:" + linux_path;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

RunResult run_wine(const std::vector<std::string>& arguments, const std::string& working_dir) {
    WineWorld::get();
    return run_program(WINE, arguments, working_dir);
}

WineProcess::WineProcess(const std::vector<std::string>& arguments) {
    WineWorld::get();
    char out_template[] = "/tmp/zv-wine-out-XXXXXX";
    const int out_fd = ::mkstemp(out_template);
    out_path_ = out_template;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
    const std::string program = WINE;
    std::vector<char*> argv = argv_of(program, arguments);
    const int spawned = posix_spawn(&pid_, WINE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_fd);
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start wine");
    }
}

WineProcess::~WineProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(out_path_.c_str());
}

int WineProcess::wait(std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    return -1;
}

std::string WineProcess::out() const {
    return read_file(out_path_);
}

void wait_for_wine_processes() {
    WineWorld::get();
    // `wineserver -w` returns once the server has ended, which it does shortly after the last
    // process of the prefix: bounded, so that a hung program fails the test instead.
    pid_t pid = -1;
    const std::string program = WINESERVER;
    const std::vector<std::string> arguments = {"-w"};
    std::vector<char*> argv = argv_of(program, arguments);
    if (posix_spawn(&pid, WINESERVER, nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start wineserver");
    }
    if (eventually([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; })) {
        return;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    throw std::runtime_error("processes of the Wine prefix still run after " +
                             std::to_string(WAIT_BOUND.count()) + " s");
}

std::string utf8_from_utf16le(const std::string& bytes) {
    std::string out;
    std::size_t i = bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe' ? 2 : 0;
    const auto unit = [&bytes](std::size_t at) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        append_utf8(out, c);
    }
    return out;
}

std::optional<std::vector<RegistryValue>> exported_values(const std::string& key,
                                                          const std::string& scratch_dir) {
    const std::string file = scratch_dir + "/export.reg";
    std::filesystem::remove(file);
    if (run_wine({"reg", "export", key, windows_path(file), "/y"}).exit_status != 0) {
        return std::nullopt;
    }
    const RegistryKeys keys = parse_reg_text(utf8_from_utf16le(read_file(file)));
    std::filesystem::remove(file);
    if (keys.size() != 1) {
        throw std::runtime_error("reg export wrote " + std::to_string(keys.size()) + " keys");
    }
    return keys.begin()->second;
}

}  // namespace zv::test
