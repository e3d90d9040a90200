// Shortcut files (.lnk).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

// How Windows PowerShell is asked to write one shortcut: the arguments after the program, and the
// variables added to the environment. The script is a fixed text; the paths travel only in the
// environment, so no path is ever parsed as part of a command. The variables' names are
// *variable_prefix* followed by SHORTCUT, TARGET, WORKDIR and ICON.
struct ShortcutCommand {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
};
ShortcutCommand shortcut_command(std::string_view variable_prefix, const std::string& shortcut_path,
                                 const std::string& target_path, const std::string& working_dir,
                                 const std::string& icon_path);

// Sets the target, working folder and icon of one shortcut file and saves it, creating the file
// (and its folder) when missing; other properties of an existing file stay as they were. Where
// PowerShell writes it, the paths reach it in the variables of shortcut_command().
void create_shortcut(std::string_view variable_prefix, const std::string& shortcut_path,
                     const std::string& target_path, const std::string& working_dir,
                     const std::string& icon_path);

}  // namespace zv
