#include "system/deferred_removal.h"
#include "system/environment.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/windows_support.h"

namespace zv {

void schedule_removal_after_exit(const std::string& target, unsigned long pid) {
    const EnvironmentAdditions environment = removal_environment(target);
    const std::string script = join_path(temp_dir(), removal_script_name(pid, ".cmd"));
    // A new file: whatever lies at that name (a stale script of a reused process id, or a link
    // planted in a shared temporary folder) is removed as an entry, never written through.
    write_text_file(script, cmd_removal_script(pid), WriteMode::create_new);
    try {
        start_detached(system_folder() + "\\cmd.exe", {"/c", script}, removal_working_dir(),
                       environment);
    } catch (const std::exception&) {
        remove_file_if_exists(script);
        throw;
    }
}

}  // namespace zv
