// The window's resources where Tk reads a file by its path (the window icon).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

class TclInterpreter;
class WindowResources;

// A path at which Tk can read the file *name* of *resources*: the file in their folder, or, for
// the files a packaged installer carries, the file inside their archive, which is mounted in
// Tcl's file system (zipfs) on first use; nothing when there is no such file or no Tcl file
// system that reaches it.
std::optional<std::string> resource_file_for_tk(TclInterpreter& tcl,
                                                const WindowResources& resources,
                                                std::string_view name);

}  // namespace zv
