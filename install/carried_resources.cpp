#include "install/carried_resources.h"

#include <map>
#include <optional>

#include "install/locations.h"
#include "package/archive_in_memory.h"
#include "package/package.h"
#include "system/error.h"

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

ArchiveLocation use_carried_payload(const std::string& executable) {
    return {executable, checked_package(executable).payload};
}

ArchiveLocation use_carried_resources(const std::string& executable) {
    const PackageLayout layout = checked_package(executable);
    std::string assets = read_carried_assets(executable, layout);
    std::map<std::string, std::string> files;
    try {
        files = read_archive_in_memory(assets);
    } catch (const InstallerError&) {
        throw InstallerError(std::string(DAMAGED_INSTALLER_MESSAGE));
    }
    set_carried_resources(std::move(assets), std::move(files));
    return {executable, layout.payload};
}

}  // namespace zv
