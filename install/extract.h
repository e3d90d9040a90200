// Unpacking the payload archive into the installation folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/package_format.h"

namespace zv {

// Called with (files done, files in total) after every fifth file.
using ProgressCallback = std::function<void(int done, int total)>;

// What the extraction uses of one archive member.
struct ZipMember {
    std::string name;
    bool is_directory = false;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
};

// The CRC-32 of a file's contents, read in 1 MiB chunks.
std::uint32_t crc32_file(const std::string& path);

// Whether the file at *destination* already holds exactly the member's contents: same size, and
// only then the same CRC-32. Any failure on the way answers false.
bool destination_matches_zip_member(const std::string& destination, const ZipMember& member);

// The member's path below the installation folder as components, with a leading top folder named
// like the product removed; empty when nothing is left. Throws InstallerError for a name that
// could write outside the folder: absolute, with a drive or network prefix, with a ".."
// component, or with a ":" (an alternate data stream).
std::vector<std::string> member_relative_components(std::string_view name);

// Where an archive lies: the whole of *file*, or the stretch *span* of it.
struct ArchiveLocation {
    std::string file;
    std::optional<FileSpan> span;
};

// The payload archive at *payload_zip*: the whole file, or, when the file is a packaged
// installer, the payload it carries (read in place). A damaged package throws InstallerError.
ArchiveLocation payload_archive(const std::string& payload_zip);

// Whether members may be unpacked by several threads at once, or only by the calling one (for a
// few small files before the window starts: on Linux, Xlib's reading of its input method tables
// is several times slower once a process has had a second thread).
enum class ExtractThreads { several, this_thread_only };

// Unpacks the archive at *archive* into *target*, rewriting only files whose size or CRC-32
// differs.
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
