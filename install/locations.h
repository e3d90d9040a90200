// Where things are: the folder of the resources beside the program, the folders of the user's
// profile, and the two tests on a folder that the rest of the system relies on.
#pragma once

#include <string>
#include <string_view>

namespace zv {

// A layout path such as "apps/Zorvik Quor.exe" joined to *target* with the system's separators.
std::string target_path(std::string_view target, std::string_view layout_path);

// The folder that holds the resource files of an installer that is not packaged: the folder of
// the program.
std::string resource_dir();
// A resource file in resource_dir() by name; not tested for existence.
std::string resource_path(std::string_view name);

std::string default_install_dir();
std::string desktop_dir();
std::string start_menu_dir();
// The trading terminal's common files folder; built on an empty base when APPDATA is not set.
std::string terminal_common_files_dir();

// True when the folder holds the trading panel, the member application or the marker file.
bool is_existing_install(const std::string& target);

// The guard in front of every removal of an installation folder: the folder, resolved, is not a
// root, is named like the product (without regard to case) and holds an installation.
bool is_safe_install_target(const std::string& target);

}  // namespace zv
