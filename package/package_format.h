// The layout of a packaged installer: the program file with its carried data appended.
//
//   [program image][payload archive][assets archive][zero padding][trailer, 64 bytes]
//   [Authenticode certificate table, when the file has been signed]
//
// The payload is the payload ZIP exactly as it was given; the assets are a small ZIP of the
// window's files (logo, icon, fonts). The padding makes the file's length a multiple of 8, so a
// signing tool appends its certificate table without padding of its own. Signing also rewrites
// the PE header's checksum and security directory; neither lies in the carried data.
//
// The trailer, little-endian:
//
//   offset  size  field
//        0     8  carried size: bytes from the start of the carried data to the trailer
//        8     8  payload offset, from the start of the carried data
//       16     8  payload size
//       24     8  assets offset, from the start of the carried data
//       32     8  assets size
//       40     4  CRC-32 of all carried bytes (payload, assets and padding)
//       44     4  format version (1)
//       48     4  CRC-32 of bytes 0..47
//       52     4  zero
//       56     8  "ZVSETUP1"
//
// Everything here works on bytes already read, so that the packer (a build tool) and the
// installer share one definition of the format and the arithmetic is testable on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zv {

inline constexpr std::size_t PACKAGE_TRAILER_SIZE = 64;
inline constexpr std::uint32_t PACKAGE_FORMAT_VERSION = 1;
inline constexpr std::string_view PACKAGE_MAGIC = "ZVSETUP1";
// The carried data ends where a signing tool may append: on a multiple of this.
inline constexpr std::uint64_t PACKAGE_ALIGNMENT = 8;
// How much of the file's start holds the headers that locate a certificate table.
inline constexpr std::size_t PACKAGE_HEAD_SIZE = 4096;

// A stretch of a file.
struct FileSpan {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    std::uint64_t end() const { return offset + size; }
    bool operator==(const FileSpan&) const = default;
};

// What the trailer says, with offsets made absolute in the file.
struct PackageLayout {
    FileSpan carried;  // payload, assets and padding: the bytes the CRC-32 covers
    FileSpan payload;
    FileSpan assets;
    std::uint32_t carried_crc32 = 0;

    bool operator==(const PackageLayout&) const = default;
};

using TrailerBytes = std::array<unsigned char, PACKAGE_TRAILER_SIZE>;

// The trailer for carried data of *carried_size* bytes whose blocks lie at the given offsets
// relative to its start.
TrailerBytes encode_trailer(std::uint64_t carried_size, FileSpan payload, FileSpan assets,
                            std::uint32_t carried_crc32);

enum class TrailerState {
    absent,   // the bytes do not end with the magic: no package ends here
    damaged,  // the magic is there, but the rest does not hold together
    valid,
};

struct DecodedTrailer {
    TrailerState state = TrailerState::absent;
    PackageLayout layout;  // meaningful when valid
};

// Reads the trailer that starts at file offset *trailer_offset*: its own CRC, its version, and
// that both blocks lie inside the carried data, which must lie inside the file before it.
DecodedTrailer decode_trailer(std::span<const unsigned char, PACKAGE_TRAILER_SIZE> bytes,
                              std::uint64_t trailer_offset);

// Where an Authenticode certificate table starts, read from the PE headers among *head* (the
// file's first bytes): the security entry of the optional header's data directory (index 4,
// whose address is a file offset), for PE32 and PE32+ alike. Nothing when *head* is not a PE
// image, the entry is empty, or it does not lie within a file of *file_size* bytes.
std::optional<std::uint64_t> certificate_table_offset(std::span<const unsigned char> head,
                                                      std::uint64_t file_size);

// Where a package's trailer must end in a file that starts with *head*: before the certificate
// table of a signed PE image, otherwise at the end of the file.
std::uint64_t package_end(std::span<const unsigned char> head, std::uint64_t file_size);

// The zero bytes needed after *size* bytes to reach the next multiple of PACKAGE_ALIGNMENT.
std::uint64_t padding_after(std::uint64_t size);

}  // namespace zv
