#include "ui/resource_files.h"

#include "install/carried_resources.h"
#include "system/error.h"
#include "system/files.h"
#include "system/paths.h"
#include "ui/tcl.h"

namespace zv {
namespace {

constexpr std::string_view CARRIED_MOUNT = "//zipfs:/zorvik-resources";

}  // namespace

std::optional<std::string> resource_file_for_tk(TclInterpreter& tcl,
                                                const WindowResources& resources,
                                                std::string_view name) {
    if (!resources.is_carried()) {
        const std::string path = join_path(resources.folder(), name);
        return path_exists(path) ? std::optional<std::string>(path) : std::nullopt;
    }
    static bool mounted = false;
    try {
        if (!mounted) {
            tcl.call_with_bytes({"zipfs", "mountdata"}, resources.archive(),
                                {std::string(CARRIED_MOUNT)});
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
