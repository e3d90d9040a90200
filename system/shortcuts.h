// Shortcut files (.lnk).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zv {

// How Windows PowerShell is asked to write one shortcut: the arguments after the program, and the
// variables added to the environment. The script is a fixed text; the paths travel only in the
// environment, so no path is ever parsed as part of a command.
struct ShortcutCommand {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
};
ShortcutCommand shortcut_command(const std::string& shortcut_path, const std::string& target_path,
                                 const std::string& working_dir, const std::string& icon_path);

// Sets the target, working folder and icon of one shortcut file and saves it, creating the file
// (and its folder) when missing; other properties of an existing file stay as they were.
void create_shortcut(const std::string& shortcut_path, const std::string& target_path,
                     const std::string& working_dir, const std::string& icon_path);

}  // namespace zv
