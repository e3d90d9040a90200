// The window's resources where Tk reads a file by its path (the window icon).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

class TclInterpreter;

// A path at which Tk can read the resource file *name*: the file in the resource folder, or, in
// a packaged installer, the file inside the carried archive, which is mounted in Tcl's file
// system (zipfs) on first use; nothing when there is no such resource or no Tcl file system that
// reaches it.
std::optional<std::string> resource_file_for_tk(TclInterpreter& tcl, std::string_view name);

}  // namespace zv
