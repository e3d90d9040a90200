// Where things are: the resources the installer carries, the folders of the user's profile, and
// the two tests on a folder that the rest of the system relies on.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// A layout path such as "apps/Zorvik Quor.exe" joined to *target* with the system's separators.
std::string target_path(std::string_view target, std::string_view layout_path);

// The folder that holds the installer's resource files: beside the program, unless moved.
std::string resource_dir();
// A resource file in resource_dir() by name; not tested for existence.
std::string resource_path(std::string_view name);
// The contents of one of the window's resources (logo, icon, a font) by name: the file that a
// packaged installer carries, or else the file in resource_dir(); nothing when there is none.
// Failures to read an existing file propagate.
std::optional<std::string> read_resource(std::string_view name);
// Makes resource_path() and read_resource() look in *folder*; an empty *folder* restores the
// folder of the program (and forgets carried resources).
void set_resource_dir(std::string folder);
// Makes what a packaged installer carries its resources: read_resource() reads *files* (by name),
// and carried_assets() returns *assets*, the archive the files came from.
void set_carried_resources(std::string assets, std::map<std::string, std::string> files);
// The archive of the window's files that a packaged installer carries; empty otherwise.
std::string_view carried_assets();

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
