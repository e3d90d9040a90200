#include "system/shortcuts.h"

namespace zv {

ShortcutCommand shortcut_command(std::string_view variable_prefix, const std::string& shortcut_path,
                                 const std::string& target_path, const std::string& working_dir,
                                 const std::string& icon_path) {
    const std::string prefix(variable_prefix);
    const std::string shortcut = prefix + "SHORTCUT";
    const std::string target = prefix + "TARGET";
    const std::string workdir = prefix + "WORKDIR";
    const std::string icon = prefix + "ICON";
    return {
        {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
         "$s=(New-Object -COM WScript.Shell).CreateShortcut($env:" + shortcut + ");" +
             "$s.TargetPath=$env:" + target + ";$s.WorkingDirectory=$env:" + workdir + ";" +
             "$s.IconLocation=$env:" + icon + ";$s.Save()"},
        {{shortcut, shortcut_path},
         {target, target_path},
         {workdir, working_dir},
         {icon, icon_path}},
    };
}

}  // namespace zv
