#include <spawn.h>

#include <vector>

#include "system/error.h"
#include "ui/launch.h"

extern char** environ;

namespace zv {

void start_program(const std::string& program, const std::string& working_dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int failure = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw system_failure(std::error_code(failure, std::system_category()),
                             "Cannot start " + program);
    }
}

}  // namespace zv
