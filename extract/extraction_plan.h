// The plan of an extraction, made before anything is written: where every member of the archive
// lands, which files must be written and which already hold their member's contents.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/archive_location.h"
#include "extract/archive_rules.h"
#include "system/parallel.h"

struct zip;

namespace zv {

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

// What the caller decides about an extraction.
struct ExtractionRules {
    // A top folder of exactly this name is removed from the members' names (empty: none).
    std::string top_folder;
    // The failure of a file that differs from its member and cannot be written because access is
    // denied (a program that runs, a read-only file): a sentence naming *destination*.
    std::function<std::string(const std::string& destination)> locked_file_message;
    // Whether such a file may stay as it is all the same.
    std::function<bool(const std::string& destination)> keep_when_locked;
};

// Everything decided before the first file is written; the archive stays open until the
// writing is done.
struct ExtractionPlan {
    ArchiveLocation location;
    std::string target;
    ExtractionRules rules;
    std::shared_ptr<::zip> archive;
    std::vector<PlannedMember> members;  // in archive order
    int total = 1;                       // files, at least 1
};

// Opens the archive, reads its directory and decides where each member lands below *target*
// (place_members with the rules' top folder: a member that breaks a rule throws InstallerError) and
// whether each file must be written: a file on disk that already holds the member's contents (same
// size, then same CRC-32) is kept. The files in *removed_first* are about to be removed before the
// writing, so they are written whatever they hold now. Nothing is written. The comparisons run on
// *workers* threads (1: the calling thread alone).
ExtractionPlan plan_extraction(const ArchiveLocation& archive, const std::string& target,
                               const ExtractionRules& rules,
                               const std::vector<std::string>& removed_first = {},
                               unsigned workers = worker_count());

}  // namespace zv
