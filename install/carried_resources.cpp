#include "install/carried_resources.h"

#include <optional>
#include <utility>

#include "package/archive_in_memory.h"
#include "package/package.h"
#include "system/error.h"
#include "system/files.h"
#include "system/paths.h"

namespace zv {
namespace {

PackageLayout checked_package(const std::string& executable) {
    const std::optional<PackageLayout> layout = find_package(executable);
    if (!layout) {
        throw InstallerError(std::string(DAMAGED_INSTALLER_MESSAGE));
    }
    verify_package(executable, *layout);
    return *layout;
}

}  // namespace

WindowResources WindowResources::in_folder(std::string folder) {
    WindowResources resources;
    resources.folder_ = std::move(folder);
    return resources;
}

WindowResources WindowResources::carried(std::string archive,
                                         std::map<std::string, std::string> files) {
    WindowResources resources;
    resources.carried_ = true;
    resources.archive_ = std::move(archive);
    resources.files_ = std::move(files);
    return resources;
}

std::optional<std::string> WindowResources::read(std::string_view name) const {
    if (carried_) {
        const auto found = files_.find(std::string(name));
        if (found == files_.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    const std::string path = join_path(folder_, name);
    if (!path_exists(path)) {
        return std::nullopt;
    }
    return read_text_file(path);
}

ArchiveLocation use_carried_payload(const std::string& executable) {
    return {executable, checked_package(executable).payload};
}

CarriedResources use_carried_resources(const std::string& executable) {
    const PackageLayout layout = checked_package(executable);
    std::string assets = read_carried_assets(executable, layout);
    std::map<std::string, std::string> files;
    try {
        files = read_archive_in_memory(assets);
    } catch (const InstallerError&) {
        throw InstallerError(std::string(DAMAGED_INSTALLER_MESSAGE));
    }
    return {{executable, layout.payload},
            WindowResources::carried(std::move(assets), std::move(files))};
}

}  // namespace zv
