// Removing the installation folder after the uninstaller that runs from inside it has exited: a
// small script, started detached, waits for the process to end, tries up to 30 times about a
// second apart to remove the folder tree, and deletes itself.
#pragma once

#include <string>
#include <vector>

#include "system/child_process.h"

namespace zv {

// The names a program gives its removal script. The folder to remove reaches the script through
// the environment variable *folder_variable*: the path never becomes part of the script's text,
// so no character in it can change what the script does. The script's file is named
// *name_prefix* followed by the process id it waits for.
struct RemovalScript {
    std::string name_prefix;
    std::string folder_variable;
};

// Writes the script into the system's temporary folder and starts it; returns without waiting.
// The script removes *target*, made absolute against the current folder first, once the process
// *pid* has ended. Throws when the folder cannot be resolved, the script cannot be written or
// its interpreter cannot be started.
void schedule_removal_after_exit(const RemovalScript& names, const std::string& target,
                                 unsigned long pid);

// What the bodies are made of, the same on every system.

// The Windows command script (cmd.exe), lines joined by CR LF, no final line break.
std::string cmd_removal_script(const RemovalScript& names, unsigned long pid);

// The script for systems without cmd.exe (/bin/sh), with the same wait, attempts and self-removal.
std::string sh_removal_script(const RemovalScript& names, unsigned long pid);

// The script's file name: the prefix, the process id and the extension (".cmd", ".sh").
std::string removal_script_name(const RemovalScript& names, unsigned long pid,
                                const std::string& extension);

// The variables the script's interpreter receives: the folder, made absolute with links resolved.
EnvironmentAdditions removal_environment(const RemovalScript& names, const std::string& target);

// This system's script and what runs it: the script's file extension and text, the interpreter,
// and the arguments the interpreter takes before the script's path.
struct RemovalRunner {
    std::string extension;
    std::string text;
    std::string interpreter;
    std::vector<std::string> arguments;
};
RemovalRunner removal_runner(const RemovalScript& names, unsigned long pid);

// The script's working folder: the TEMP variable's folder, or the home folder when it is not set.
// Never inherited, so a relative path cannot point into the uninstaller's current folder.
std::string removal_working_dir();

}  // namespace zv
