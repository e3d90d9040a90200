#include "extract/extraction_plan.h"

#include <zip.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "extract/zip_reader.h"
#include "package/crc32.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace zv {
namespace {

// The CRC-32 of what is left of *file*.
std::uint32_t crc32_of(InputFile& file, Crc32Reader& reader) {
    return reader
        .read([&file](unsigned char* buffer, std::size_t size) { return file.read(buffer, size); })
        .crc;
}

// What lies at *destination* now: the size of a regular file (0 when there is none), and
// whether it holds the member's contents. The CRC is computed only when *compare* asks and the
// sizes agree.
struct OnDisk {
    std::uint64_t size = 0;
    bool matches = false;
};

OnDisk inspect_destination(const std::string& destination, const ZipMember& member, bool compare,
                           Crc32Reader& reader) {
    OnDisk found;
    try {
        if (!is_regular_file(destination)) {
            return found;
        }
        InputFile file(destination);
        found.size = file.size();
        found.matches =
            compare && found.size == member.size && crc32_of(file, reader) == member.crc32;
    } catch (const std::exception&) {
        // A file that cannot be read is written; the writing judges what refuses it.
    }
    return found;
}

// Where one member lands below *target* and what becomes of it, before the disk is looked at.
PlannedMember plan_member(ZipMember member, MemberPlacement placement, const std::string& target) {
    PlannedMember planned;
    planned.member = std::move(member);
    const std::vector<std::string>& components = placement.components;
    if (!components.empty()) {
        // The folders between the target and the member, joined once.
        std::string between;
        for (std::size_t i = 0; i + 1 < components.size(); ++i) {
            if (!between.empty()) {
                between += path_separator(native_path_style());
            }
            between += components[i];
        }
        planned.folder = between.empty() ? target : join_path(target, between);
        planned.destination = join_path(planned.folder, components.back());
        if (planned.member.is_directory) {
            planned.folder = planned.destination;
        }
        planned.identity = std::move(placement.identity);
    }
    planned.counted = !planned.member.is_directory && !planned.destination.empty();
    if (planned.destination.empty()) {
        planned.action = MemberAction::nothing;
    } else if (planned.member.is_directory) {
        planned.action = MemberAction::folder;
    } else if (placement.superseded) {
        planned.action = MemberAction::nothing;
    } else {
        planned.action = MemberAction::write;
    }
    return planned;
}

// Compares the files already on disk with the members planned to be written there, on
// *workers* threads: a file that holds its member's contents is kept, unless it is among
// *removed_first* (lower-cased), and the size of every file replaced is noted. Each thread
// decides for the members it takes, and nothing else is shared.
void compare_with_disk(std::vector<PlannedMember>& members,
                       const std::unordered_set<std::string>& removed_first, unsigned workers) {
    // What one thread keeps between the members it takes: its reader, and the folders known to
    // it to be missing, or there: nothing lies in a missing one, which a fresh installation learns
    // once per folder instead of once per file.
    struct Comparer {
        Crc32Reader reader;
        std::unordered_map<std::string, bool> folders;
    };
    std::vector<Comparer> comparers(std::max(workers, 1u));
    run_jobs(members.size(), workers, [&](const Job& job) {
        PlannedMember& planned = members[job.index];
        if (planned.action != MemberAction::write) {
            return;
        }
        Comparer& comparer = comparers[job.worker];
        auto folder = comparer.folders.find(planned.folder);
        if (folder == comparer.folders.end()) {
            folder = comparer.folders.emplace(planned.folder, path_exists(planned.folder)).first;
        }
        if (!folder->second) {
            return;  // nothing at the destination: written, replacing nothing
        }
        const bool removed_before = removed_first.contains(to_lower(planned.destination));
        const OnDisk found = inspect_destination(planned.destination, planned.member,
                                                 !removed_before, comparer.reader);
        planned.replaced_size = found.size;
        planned.action = found.matches ? MemberAction::keep : MemberAction::write;
    });
}

}  // namespace

bool destination_matches_zip_member(const std::string& destination, const ZipMember& member) {
    Crc32Reader reader;
    return inspect_destination(destination, member, true, reader).matches;
}

ExtractionPlan plan_extraction(const ArchiveLocation& location, const std::string& target,
                               const ExtractionRules& rules,
                               const std::vector<std::string>& removed_first, unsigned workers) {
    ExtractionPlan plan;
    plan.location = location;
    plan.target = target;
    plan.rules = rules;
    plan.archive = std::shared_ptr<zip_t>(open_archive(location).release(), ArchiveCloser());
    std::vector<ZipMember> members = list_members(plan.archive.get());
    std::vector<MemberPlacement> placements = place_members(members, rules.top_folder);

    int files = 0;
    plan.members.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        files += members[i].is_directory ? 0 : 1;
        plan.members.push_back(
            plan_member(std::move(members[i]), std::move(placements[i]), target));
    }
    plan.total = std::max(files, 1);

    std::unordered_set<std::string> removed;
    for (const std::string& file : removed_first) {
        removed.insert(to_lower(file));
    }
    compare_with_disk(plan.members, removed, workers);
    return plan;
}

}  // namespace zv
