#include "ui/resource_files.h"

#include "install/locations.h"
#include "system/error.h"
#include "system/files.h"
#include "ui/tcl.h"

namespace zv {
namespace {

constexpr std::string_view CARRIED_MOUNT = "//zipfs:/zorvik-resources";

}  // namespace

std::optional<std::string> resource_file_for_tk(TclInterpreter& tcl, std::string_view name) {
    const std::string_view carried = carried_assets();
    if (carried.empty()) {
        const std::string path = resource_path(name);
        return path_exists(path) ? std::optional<std::string>(path) : std::nullopt;
    }
    static bool mounted = false;
    try {
        if (!mounted) {
            tcl.call_with_bytes({"zipfs", "mountdata"}, carried, {std::string(CARRIED_MOUNT)});
            mounted = true;
        }
        const std::string path = std::string(CARRIED_MOUNT) + "/" + std::string(name);
        if (tcl.call({"file", "exists", path}) == "1") {
            return path;
        }
    } catch (const InstallerError&) {
        // A Tcl without zipfs (8.6): the resource stays out of Tk's reach.
    }
    return std::nullopt;
}

}  // namespace zv
