// A process is named by its id and its start time in clock ticks since boot, field 22 of
// /proc/<pid>/stat.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "system/environment.h"
#include "system/error.h"
#include "system/run_folder.h"

namespace zv {
namespace {

std::optional<std::uint64_t> start_time_of(std::uint64_t pid) {
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat_file)),
                           std::istreambuf_iterator<char>());
    // The command name (field 2) is in parentheses and may hold anything, ")" included.
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    std::uint64_t start = 0;
    if (!(fields >> start)) {
        return std::nullopt;
    }
    return start;
}

}  // namespace

RunFolderOwner current_run_owner() {
    const std::uint64_t pid = current_process_id();
    return {pid, start_time_of(pid).value_or(0)};
}

bool run_owner_may_be_running(const RunFolderOwner& owner) {
    const std::optional<std::uint64_t> start = start_time_of(owner.pid);
    return start && *start == owner.start_time;
}

void create_private_directory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) {
        throw system_failure(last_system_error(), "Cannot create the folder " + path);
    }
}

}  // namespace zv
