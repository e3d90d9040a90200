#include <windows.h>

#include <algorithm>
#include <vector>

#include "system/error.h"
#include "system/volume.h"
#include "system/windows_support.h"

namespace zv {

VolumeSpace volume_space(const std::string& folder) {
    const std::wstring path = win32_path(folder);
    const std::string context = "Cannot read the free space of " + folder;
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) {
        throw_last_error(context);
    }
    std::vector<wchar_t> root(std::max<std::size_t>(path.size() + 2, MAX_PATH + 1));
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
        throw_last_error(context);
    }
    VolumeSpace space;
    space.available = available.QuadPart;
    DWORD sectors_per_cluster = 0;
    DWORD bytes_per_sector = 0;
    DWORD free_clusters = 0;
    DWORD clusters = 0;
    if (GetDiskFreeSpaceW(root.data(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                          &clusters) &&
        sectors_per_cluster != 0 && bytes_per_sector != 0) {
        space.cluster_size = static_cast<std::uint64_t>(sectors_per_cluster) * bytes_per_sector;
    }
    // "C:\" is shown as "drive C", a folder or share that a volume is mounted on without its
    // last separator; the long-path prefix is not for people.
    std::string volume = without_long_prefix(root.data());
    if (volume.size() > 1 && volume.back() == '\\') {
        volume.pop_back();
    }
    if (volume.size() == 2 && volume[1] == ':') {
        volume = "drive " + volume.substr(0, 1);
    }
    space.volume = volume;
    return space;
}

}  // namespace zv
