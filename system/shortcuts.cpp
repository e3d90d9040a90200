#include "system/shortcuts.h"

namespace zv {

ShortcutCommand shortcut_command(const std::string& shortcut_path, const std::string& target_path,
                                 const std::string& working_dir, const std::string& icon_path) {
    return {
        {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
         "$s=(New-Object -COM WScript.Shell).CreateShortcut($env:ZORVIK_SHORTCUT);"
         "$s.TargetPath=$env:ZORVIK_TARGET;$s.WorkingDirectory=$env:ZORVIK_WORKDIR;"
         "$s.IconLocation=$env:ZORVIK_ICON;$s.Save()"},
        {{"ZORVIK_SHORTCUT", shortcut_path},
         {"ZORVIK_TARGET", target_path},
         {"ZORVIK_WORKDIR", working_dir},
         {"ZORVIK_ICON", icon_path}},
    };
}

}  // namespace zv
