// The plan of an extraction, made before anything is written: where every member of the payload
// lands, which files must be written and which already hold their member's contents.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "install/archive_location.h"
#include "install/payload_rules.h"

struct zip;

namespace zv {

// The CRC-32 of a file's contents.
std::uint32_t crc32_file(const std::string& path);

// Whether the file at *destination* already holds exactly the member's contents: same size, and
// only then the same CRC-32. Any failure on the way answers false.
bool destination_matches_zip_member(const std::string& destination, const ZipMember& member);

// What the extraction does with one member.
enum class MemberAction {
    nothing,  // it lands nowhere, or a later member of the same file replaces it
    folder,   // a folder to create
    write,    // a file to write
    keep,     // a file that already holds the member's contents
};

struct PlannedMember {
    ZipMember member;
    std::string destination;  // empty when it lands nowhere
    std::string folder;       // the folder that holds the destination (a folder: itself)
    std::string identity;     // file_identity of its path below the target
    MemberAction action = MemberAction::nothing;
    bool counted = false;  // a file: counts towards the progress
    // The size of the file now at the destination, 0 when there is none.
    std::uint64_t replaced_size = 0;
};

// Everything decided before the first file is written; the archive stays open until the
// writing is done.
struct ExtractionPlan {
    ArchiveLocation location;
    std::shared_ptr<::zip> archive;
    std::vector<PlannedMember> members;  // in archive order
    int total = 1;                       // files, at least 1
};

// How many threads unpack at once unless told otherwise.
unsigned default_extraction_workers();

// Opens the archive, reads its directory and decides where each member lands (place_members:
// a member that breaks a rule throws InstallerError) and whether each file must be written: a
// file on disk that already holds the member's contents (same size, then same CRC-32) is kept.
// The files in *removed_first* are about to be removed before the writing, so they are written
// whatever they hold now. Nothing is written. The comparisons run on *workers* threads (1: the
// calling thread alone).
ExtractionPlan plan_extraction(const ArchiveLocation& archive, const std::string& target,
                               const std::vector<std::string>& removed_first = {},
                               unsigned workers = default_extraction_workers());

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

}  // namespace zv
