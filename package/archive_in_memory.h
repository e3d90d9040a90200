// Small ZIP archives held in memory and read whole: the window's files that a packaged installer
// carries, the packed Tcl/Tk script library.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zv {

// The files of the archive *bytes*, each read whole (so its CRC-32 is checked), by member name;
// folders are left out. Throws InstallerError when the archive or a member is damaged.
std::map<std::string, std::string> read_archive_in_memory(std::string_view bytes);

}  // namespace zv
