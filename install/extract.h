// Unpacking the payload archive into the installation folder: a plan, made before anything is
// written, of where every member lands and which files must be written; then the writing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/payload_rules.h"
#include "package/package_format.h"

struct zip;

namespace zv {

// Called with (files done, files in total) after every fifth file.
using ProgressCallback = std::function<void(int done, int total)>;

// The CRC-32 of a file's contents, read in 1 MiB chunks.
std::uint32_t crc32_file(const std::string& path);

// Whether the file at *destination* already holds exactly the member's contents: same size, and
// only then the same CRC-32. Any failure on the way answers false.
bool destination_matches_zip_member(const std::string& destination, const ZipMember& member);

// Where an archive lies: the whole of *file*, or the stretch *span* of it.
struct ArchiveLocation {
    std::string file;
    std::optional<FileSpan> span;
};

// The payload archive at *payload_zip*: the whole file, or, when the file is a packaged
// installer, the payload it carries (read in place). A damaged package throws InstallerError.
ArchiveLocation payload_archive(const std::string& payload_zip);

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

// Carries out *plan*: creates the folders and writes the files it names, in archive order as
// far as the outcome shows, on *workers* threads (1: the calling thread alone, none started).
// The first failure in archive order is thrown; once a failure is known no further member is
// started. An archive that no longer lists the planned members when the threads open it again
// (replaced since the plan was made) is refused before anything is written, and a member whose
// data is longer or shorter than it declares fails, never writing more than it declares. A file
// that cannot be written because access is denied is left alone when it already matches or is a
// font, and otherwise fails with the locked-file message.
void extract_planned(const ExtractionPlan& plan, const ProgressCallback& progress = {},
                     unsigned workers = default_extraction_workers());

// Whether members may be unpacked by several threads at once, or only by the calling one (for a
// few small files before the window starts: on Linux, Xlib's reading of its input method tables
// is several times slower once a process has had a second thread).
enum class ExtractThreads { several, this_thread_only };

// Plans and unpacks the archive at *archive* into *target*, rewriting only files whose size or
// CRC-32 differs.
void extract_archive(const ArchiveLocation& archive, const std::string& target,
                     const ProgressCallback& progress = {},
                     ExtractThreads threads = ExtractThreads::several);

// The files of a small ZIP archive held in memory, each read whole (so its CRC-32 is checked), by
// member name; folders are left out. Throws InstallerError when the archive or a member is
// damaged.
std::map<std::string, std::string> read_archive_in_memory(std::string_view bytes);

// Unpacks *payload_zip* (see payload_archive) into *target*.
void extract_payload(const std::string& payload_zip, const std::string& target,
                     const ProgressCallback& progress = {});

}  // namespace zv
