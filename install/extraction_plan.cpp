#include "install/extraction_plan.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "install/payload_reader.h"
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

// Runs *job* on the calling thread and on *workers* - 1 threads more at once; once all have
// ended, the first failure that any of them met is thrown.
void run_on_threads(unsigned workers, const std::function<void()>& job) {
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto guarded = [&]() {
        try {
            job();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_mutex);
            failure = failure ? failure : std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) {
        threads.emplace_back(guarded);
    }
    guarded();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Compares the files already on disk with the members planned to be written there, on
// *workers* threads: a file that holds its member's contents is kept, unless it is among
// *removed_first* (lower-cased), and the size of every file replaced is noted. Each thread
// decides for the members it takes, and nothing else is shared.
void compare_with_disk(std::vector<PlannedMember>& members,
                       const std::unordered_set<std::string>& removed_first, unsigned workers) {
    std::atomic<std::size_t> next{0};
    run_on_threads(workers, [&]() {
        Crc32Reader reader;
        // Folders known to this thread to be missing, or there: nothing lies in a missing one,
        // which a fresh installation learns once per folder instead of once per file.
        std::unordered_map<std::string, bool> folders;
        for (std::size_t i; (i = next++) < members.size();) {
            PlannedMember& planned = members[i];
            if (planned.action != MemberAction::write) {
                continue;
            }
            auto folder = folders.find(planned.folder);
            if (folder == folders.end()) {
                folder = folders.emplace(planned.folder, path_exists(planned.folder)).first;
            }
            if (!folder->second) {
                continue;  // nothing at the destination: written, replacing nothing
            }
            const bool removed_before = removed_first.contains(to_lower(planned.destination));
            const OnDisk found =
                inspect_destination(planned.destination, planned.member, !removed_before, reader);
            planned.replaced_size = found.size;
            planned.action = found.matches ? MemberAction::keep : MemberAction::write;
        }
    });
}

}  // namespace

std::uint32_t crc32_file(const std::string& path) {
    InputFile file(path);
    Crc32Reader reader;
    return crc32_of(file, reader);
}

bool destination_matches_zip_member(const std::string& destination, const ZipMember& member) {
    Crc32Reader reader;
    return inspect_destination(destination, member, true, reader).matches;
}

unsigned default_extraction_workers() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

ExtractionPlan plan_extraction(const ArchiveLocation& location, const std::string& target,
                               const std::vector<std::string>& removed_first, unsigned workers) {
    ExtractionPlan plan;
    plan.location = location;
    plan.archive = std::shared_ptr<zip_t>(open_archive(location).release(), ArchiveCloser());
    std::vector<ZipMember> members = list_members(plan.archive.get());
    std::vector<MemberPlacement> placements = place_members(members);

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

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint64_t space_for(std::uint64_t size, std::uint64_t replaced, std::uint64_t cluster_size) {
    const std::uint64_t cluster = std::max<std::uint64_t>(cluster_size, 1);
    if (size <= replaced) {
        return 0;
    }
    const std::uint64_t growth = size - replaced;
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
        if (planned.counted && planned.action != MemberAction::nothing &&
            planned.identity == wanted) {
            size = planned.member.size;
        }
    }
    return size;
}

}  // namespace zv
