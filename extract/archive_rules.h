// The rules that an archive's member list must follow before anything is unpacked: where each
// member lands, which names Windows cannot store, which members the reader cannot unpack, and
// which members name the same file. Pure functions of the member list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// ZIP compression and encryption method numbers that the extraction reads.
inline constexpr std::uint16_t ZIP_METHOD_STORED = 0;
inline constexpr std::uint16_t ZIP_METHOD_DEFLATED = 8;
inline constexpr std::uint16_t ZIP_NOT_ENCRYPTED = 0;

// What the extraction uses of one archive member, from the archive's central directory.
struct ZipMember {
    std::string name;
    bool is_directory = false;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::uint16_t method = ZIP_METHOD_STORED;
    std::uint16_t encryption = ZIP_NOT_ENCRYPTED;

    bool operator==(const ZipMember&) const = default;
};

// The member's path below the installation folder as components, with a leading top folder named
// exactly *top_folder* (letter case counts; empty: none) removed; empty when nothing is left.
// Throws InstallerError naming the member for a name that could write outside the folder (absolute,
// with a drive or network prefix, with a ".." component, or with a ":") and for a component that
// Windows cannot store as written (see windows_name_problem).
std::vector<std::string> member_relative_components(std::string_view name,
                                                    std::string_view top_folder);

// Why Windows cannot store *component* as a file or folder name as it is written, as the end of
// a sentence; empty when it can. Refused: a trailing dot or space (Windows drops them, so the
// file would get another name), a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM1-COM9, LPT1-LPT9 and their superscript-digit forms; what stands before the first dot
// counts, so "nul.tar.gz" is one), the characters < > : " | ? * and control characters.
std::string windows_name_problem(std::string_view component);

// The names of ZIP compression and encryption methods, for messages.
std::string compression_method_name(std::uint16_t method);
std::string encryption_method_name(std::uint16_t method);

// Where one member lands.
struct MemberPlacement {
    std::vector<std::string> components;  // below the installation folder; empty: nowhere
    bool superseded = false;              // a later member lands on the same file, and wins
    std::string identity;                 // file_identity of the components
};

// Where each member of *members* (in archive order) lands, *top_folder* removed as
// member_relative_components does. Throws InstallerError naming the
// first member that breaks a rule: a name refused by member_relative_components, a file that
// is encrypted or compressed with a method other than stored or deflated, or a file whose path
// (in any letter case) is a folder that other members need. Files whose paths Windows takes for
// one (they differ only in letter case) land once: the last of them in archive order wins and
// the others are superseded.
std::vector<MemberPlacement> place_members(const std::vector<ZipMember>& members,
                                           std::string_view top_folder);

// The key under which Windows knows a relative path: its components joined by "/" and
// lower-cased, since Windows compares names without regard to case.
std::string file_identity(const std::vector<std::string>& components);

// The length of UTF-8 *text* in UTF-16 code units, as Windows counts a path's length.
std::size_t utf16_length(std::string_view text);

}  // namespace zv
