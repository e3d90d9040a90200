#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "system/environment.h"
#include "system/error.h"

namespace zv {

std::optional<std::string> get_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string home_dir() {
    if (auto home = get_env("HOME"); home && !home->empty()) {
        return *home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

std::string self_executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        throw system_failure(ec, "Cannot find the path of the running program");
    }
    return path.string();
}

unsigned long current_process_id() {
    return static_cast<unsigned long>(getpid());
}

std::string temp_dir() {
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
        if (auto value = get_env(name); value && !value->empty()) {
            return *value;
        }
    }
    return "/tmp";
}

}  // namespace zv

#include <ctime>

namespace zv {

std::string local_date_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

}  // namespace zv
