// What a plan must pass before anything is written: room on the volume for what the extraction
// and its caller add, and paths that Windows and its programs can reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extract/extraction_plan.h"

namespace zv {

// a + b, or the largest figure when the sum does not fit: the sizes an archive declares are
// outside input.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

// The space that a file of *size* takes over one of *replaced* on a volume of *cluster_size*: the
// difference, never below 0, rounded up to whole clusters.
std::uint64_t space_for(std::uint64_t size, std::uint64_t replaced, std::uint64_t cluster_size);

// The space the plan's writing takes on a volume of *cluster_size*: space_for each file to be
// written and the file it replaces.
std::uint64_t added_bytes(const ExtractionPlan& plan, std::uint64_t cluster_size);

// The size a file below the target will have once the plan is carried out: the member's for a
// file the payload carries; nothing for one it does not carry.
std::optional<std::uint64_t> planned_size(const ExtractionPlan& plan,
                                          const std::vector<std::string>& components);

// A file that the caller writes besides the plan's files: its size, and the size of the file it
// replaces (0: none).
struct FileGrowth {
    std::uint64_t size = 0;
    std::uint64_t replaced = 0;
};

// The refusal of a volume with too little free space, figures in MB (MiB).
std::string not_enough_space_message(const std::string& volume, std::uint64_t needed,
                                     std::uint64_t available);

// Refuses (InstallerError, not_enough_space_message) the plan's target when its volume has less
// room than the plan's writing and *others* take, each counted as what it adds over the file it
// replaces, in whole clusters. Returns the room that is left besides.
std::uint64_t check_free_space(const ExtractionPlan& plan, const std::vector<FileGrowth>& others);

// The longest path, in UTF-16 code units, that a path the installation creates may have: Windows'
// MAX_PATH less its terminator. Programs that are not aware of long paths (the system's list of
// installed programs among them) cannot reach anything longer.
inline constexpr std::size_t MAX_INSTALL_PATH = 259;

// Refuses (InstallerError) a target for which a path that the installation creates would be
// longer than MAX_INSTALL_PATH: the files and folders of *plan* and the *others* that the caller
// creates. The check is on the text alone.
void check_path_lengths(const ExtractionPlan& plan, const std::vector<std::string>& others);

}  // namespace zv
