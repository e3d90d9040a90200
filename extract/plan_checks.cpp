/*
 * Checks a plan before anything is written: whether the target volume has room for the growth the
 * plan and its caller add, and whether any created path exceeds the Windows length limit. Space is
 * counted per file as the growth over the file it replaces, rounded up to whole clusters, and
 * summed with saturation so that large declared sizes cannot wrap. Path length is measured in
 * UTF-16 code units.
 */
#include "extract/plan_checks.h"

#include <algorithm>
#include <limits>

#include "system/error.h"
#include "system/volume.h"

namespace zv {
namespace {

constexpr std::uint64_t MEGABYTE = 1048576;

}  // namespace

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // The sum overflows exactly when a exceeds max - b: a = max - 1 and b = 2 gives max.
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint64_t space_for(std::uint64_t size, std::uint64_t replaced, std::uint64_t cluster_size) {
    // A cluster size of 0 counts as 1, so the division never divides by zero.
    const std::uint64_t cluster = std::max<std::uint64_t>(cluster_size, 1);
    if (size <= replaced) {
        return 0;
    }
    const std::uint64_t growth = size - replaced;
    // With a cluster of 4096, a growth of 4000 takes 4096 and a growth of 9000 takes 12288.
    // Saturation covers the round-up near the top of the range.
    return saturating_add(growth / cluster * cluster, growth % cluster != 0 ? cluster : 0);
}

std::uint64_t added_bytes(const ExtractionPlan& plan, std::uint64_t cluster_size) {
    std::uint64_t total = 0;
    for (const PlannedMember& planned : plan.members) {
        if (planned.action == MemberAction::write) {
            total = saturating_add(
                total, space_for(planned.member.size, planned.replaced_size, cluster_size));
        }
    }
    return total;
}

std::optional<std::uint64_t> planned_size(const ExtractionPlan& plan,
                                          const std::vector<std::string>& components) {
    const std::string wanted = file_identity(components);
    std::optional<std::uint64_t> size;
    for (const PlannedMember& planned : plan.members) {
        // If several members match, the last one's size is the answer; without a match the result
        // is empty.
        if (planned.counted && planned.action != MemberAction::nothing &&
            planned.identity == wanted) {
            size = planned.member.size;
        }
    }
    return size;
}

std::string not_enough_space_message(const std::string& volume, std::uint64_t needed,
                                     std::uint64_t available) {
    // Rounded so that the figures never look as if they would fit.
    return "Not enough free space on " + volume + ": " +
           std::to_string(needed / MEGABYTE + (needed % MEGABYTE != 0 ? 1 : 0)) + " MB needed, " +
           std::to_string(available / MEGABYTE) + " MB free.";
}

std::uint64_t check_free_space(const ExtractionPlan& plan, const std::vector<FileGrowth>& others) {
    const VolumeSpace space = volume_space(plan.target);
    std::uint64_t needed = added_bytes(plan, space.cluster_size);
    for (const FileGrowth& other : others) {
        needed = saturating_add(needed, space_for(other.size, other.replaced, space.cluster_size));
    }
    if (needed > space.available) {
        throw InstallerError(not_enough_space_message(space.volume, needed, space.available));
    }
    // This cannot wrap, since needed was just checked against available.
    return space.available - needed;
}

void check_path_lengths(const ExtractionPlan& plan, const std::vector<std::string>& others) {
    const std::string* longest = nullptr;
    std::size_t length = 0;
    const auto consider = [&](const std::string& path) {
        // A path no longer in bytes than the longest so far is no longer in characters either.
        if (longest == nullptr || path.size() > length) {
            // The comparison is strict, so on a tie the first path seen is kept, and the caller's
            // paths are seen first.
            if (const std::size_t characters = utf16_length(path);
                longest == nullptr || characters > length) {
                longest = &path;
                length = characters;
            }
        }
    };
    for (const std::string& path : others) {
        consider(path);
    }
    for (const PlannedMember& planned : plan.members) {
        if (!planned.destination.empty()) {
            consider(planned.destination);
        }
    }
    // Whenever length passes the limit, longest has been set.
    if (length > MAX_INSTALL_PATH) {
        throw InstallerError(
            "The folder's path is too long for Windows: the installation would "
            "create a path of " +
            std::to_string(length) + " characters, more than the " +
            std::to_string(MAX_INSTALL_PATH) + " allowed:\n" + *longest +
            "\n\nChoose a folder with a shorter path.");
    }
}

}  // namespace zv
