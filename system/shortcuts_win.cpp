#include "system/child_process.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/shortcuts.h"
#include "system/windows_support.h"

namespace zv {

void create_shortcut(std::string_view variable_prefix, const std::string& shortcut_path,
                     const std::string& target_path, const std::string& working_dir,
                     const std::string& icon_path) {
    create_directories(parent_path(shortcut_path));
    const ShortcutCommand command =
        shortcut_command(variable_prefix, shortcut_path, target_path, working_dir, icon_path);
    // PowerShell's own exit status is not examined: a shortcut it fails to write is not worth
    // failing the installation for.
    run_and_wait(system_tool(POWERSHELL), command.arguments, command.environment);
}

}  // namespace zv
