// The free space of the volume that holds a folder.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

struct VolumeSpace {
    std::string volume;              // the volume as users know it: "drive C", a mount point
    std::uint64_t available = 0;     // bytes that the current user may still use
    std::uint64_t cluster_size = 1;  // the unit in which the volume gives files space
};

// The space of the volume that holds the existing folder *folder*. Failures of the system are
// thrown as std::system_error.
VolumeSpace volume_space(const std::string& folder);

}  // namespace zv
