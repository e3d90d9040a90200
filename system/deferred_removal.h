// Removing the installation folder after the uninstaller that runs from inside it has exited: a
// small script, started detached, waits for the process to end, tries up to 30 times about a
// second apart to remove the folder tree, and deletes itself.
#pragma once

#include <string>

#include "system/child_process.h"

namespace zv {

// The environment variable through which the script receives the folder to remove. The path never
// becomes part of the script's text, so no character in it can change what the script does.
inline constexpr const char* REMOVE_DIR_VARIABLE = "ZORVIK_REMOVE_DIR";

// Writes the script into the system's temporary folder and starts it; returns without waiting.
// The script removes *target*, made absolute against the current folder first, once the process
// *pid* has ended. Throws when the folder cannot be resolved, the script cannot be written or
// its interpreter cannot be started.
void schedule_removal_after_exit(const std::string& target, unsigned long pid);

// The same for this process: the usual case of the uninstaller inside the folder it removes.
void schedule_remove_install_dir(const std::string& target);

// What the bodies are made of, the same on every system.

// The Windows command script (cmd.exe), lines joined by CR LF, no final line break.
std::string cmd_removal_script(unsigned long pid);

// The script for systems without cmd.exe (/bin/sh), with the same wait, attempts and self-removal.
std::string sh_removal_script(unsigned long pid);

// The script's file name: "zorvik_uninstall_{pid}" and the extension (".cmd", ".sh").
std::string removal_script_name(unsigned long pid, const std::string& extension);

// The variables the script's interpreter receives: the folder, made absolute with links resolved.
EnvironmentAdditions removal_environment(const std::string& target);

// The script's working folder: the TEMP variable's folder, or the home folder when it is not set.
// Never inherited, so a relative path cannot point into the uninstaller's current folder.
std::string removal_working_dir();

}  // namespace zv
