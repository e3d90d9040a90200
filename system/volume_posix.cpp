#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "system/error.h"
#include "system/files.h"
#include "system/volume.h"

namespace zv {

VolumeSpace volume_space(const std::string& folder) {
    struct statvfs figures {};
    if (::statvfs(folder.c_str(), &figures) != 0) {
        throw_last_error("Cannot read the free space of " + folder);
    }
    VolumeSpace space;
    const std::uint64_t block = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
    space.available = static_cast<std::uint64_t>(figures.f_bavail) * block;
    space.cluster_size = block != 0 ? block : 1;

    // The volume is named by its mount point: the highest folder on the same device.
    std::filesystem::path mount = fs_path(resolve_path(folder));
    struct stat here {};
    if (::stat(mount.c_str(), &here) == 0) {
        while (mount.has_parent_path() && mount.parent_path() != mount) {
            struct stat above {};
            if (::stat(mount.parent_path().c_str(), &above) != 0 || above.st_dev != here.st_dev) {
                break;
            }
            mount = mount.parent_path();
        }
    }
    space.volume = path_text(mount);
    return space;
}

}  // namespace zv
