#include "system/shortcuts.h"

#include "install/locations.h"
#include "install/paths.h"
#include "system/files.h"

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

void cleanup_shortcuts() noexcept {
    try {
        const std::string start_menu = start_menu_dir();
        for (const std::string& folder : {desktop_dir(), start_menu}) {
            remove_file_if_exists(join_path(folder, QUOR_SHORTCUT_NAME));
            remove_file_if_exists(join_path(folder, KELVANE_SHORTCUT_NAME));
        }
        remove_empty_dir(start_menu);
    } catch (const std::exception&) {
        // Building the folder paths cannot fail in a session with a home folder.
    }
}

}  // namespace zv
