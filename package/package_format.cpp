#include "package/package_format.h"

#include <algorithm>

#include "package/crc32.h"

namespace zv {
namespace {

constexpr std::size_t CHECKED_TRAILER_BYTES = 48;

std::uint64_t read_le(std::span<const unsigned char> bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

void write_le(std::span<unsigned char> bytes, std::size_t at, std::size_t width,
              std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::uint32_t crc32_of(std::span<const unsigned char> bytes) {
    return crc32_update(0, bytes.data(), bytes.size());
}

// Whether *block* lies inside the first *size* bytes, without overflowing.
bool fits(const FileSpan& block, std::uint64_t size) {
    return block.offset <= size && block.size <= size - block.offset;
}

}  // namespace

TrailerBytes encode_trailer(std::uint64_t carried_size, FileSpan payload, FileSpan assets,
                            std::uint32_t carried_crc32) {
    TrailerBytes bytes{};
    write_le(bytes, 0, 8, carried_size);
    write_le(bytes, 8, 8, payload.offset);
    write_le(bytes, 16, 8, payload.size);
    write_le(bytes, 24, 8, assets.offset);
    write_le(bytes, 32, 8, assets.size);
    write_le(bytes, 40, 4, carried_crc32);
    write_le(bytes, 44, 4, PACKAGE_FORMAT_VERSION);
    write_le(bytes, 48, 4, crc32_of(std::span(bytes).first(CHECKED_TRAILER_BYTES)));
    std::copy(PACKAGE_MAGIC.begin(), PACKAGE_MAGIC.end(), bytes.end() - PACKAGE_MAGIC.size());
    return bytes;
}

DecodedTrailer decode_trailer(std::span<const unsigned char, PACKAGE_TRAILER_SIZE> bytes,
                              std::uint64_t trailer_offset) {
    DecodedTrailer decoded;
    if (!std::equal(PACKAGE_MAGIC.begin(), PACKAGE_MAGIC.end(), bytes.end() - PACKAGE_MAGIC.size(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
        return decoded;
    }
    decoded.state = TrailerState::damaged;
    if (read_le(bytes, 48, 4) != crc32_of(bytes.first(CHECKED_TRAILER_BYTES)) ||
        read_le(bytes, 44, 4) != PACKAGE_FORMAT_VERSION || read_le(bytes, 52, 4) != 0) {
        return decoded;
    }
    const std::uint64_t carried_size = read_le(bytes, 0, 8);
    const FileSpan payload{read_le(bytes, 8, 8), read_le(bytes, 16, 8)};
    const FileSpan assets{read_le(bytes, 24, 8), read_le(bytes, 32, 8)};
    if (carried_size > trailer_offset || !fits(payload, carried_size) ||
        !fits(assets, carried_size)) {
        return decoded;
    }
    const std::uint64_t start = trailer_offset - carried_size;
    decoded.state = TrailerState::valid;
    decoded.layout.carried = {start, carried_size};
    decoded.layout.payload = {start + payload.offset, payload.size};
    decoded.layout.assets = {start + assets.offset, assets.size};
    decoded.layout.carried_crc32 = static_cast<std::uint32_t>(read_le(bytes, 40, 4));
    return decoded;
}

std::optional<std::uint64_t> certificate_table_offset(std::span<const unsigned char> head,
                                                      std::uint64_t file_size) {
    // DOS header: "MZ", and at 0x3C the offset of the PE signature.
    if (head.size() < 0x40 || head[0] != 'M' || head[1] != 'Z') {
        return std::nullopt;
    }
    const std::uint64_t pe = read_le(head, 0x3C, 4);
    // "PE\0\0", the 20-byte file header, then the optional header.
    constexpr std::size_t FILE_HEADER = 4;
    constexpr std::size_t OPTIONAL_HEADER = 24;
    if (pe > head.size() || head.size() - pe < OPTIONAL_HEADER + 2 || head[pe] != 'P' ||
        head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) {
        return std::nullopt;
    }
    const std::uint64_t optional_size = read_le(head, pe + FILE_HEADER + 16, 2);
    const std::uint64_t optional = pe + OPTIONAL_HEADER;
    // The number of directory entries and the directory itself follow the fields whose width
    // differs between PE32 (magic 0x10B) and PE32+ (0x20B).
    std::uint64_t count_at = 0;
    switch (read_le(head, optional, 2)) {
        case 0x10B:
            count_at = 92;
            break;
        case 0x20B:
            count_at = 108;
            break;
        default:
            return std::nullopt;
    }
    constexpr std::uint64_t SECURITY = 4;
    constexpr std::uint64_t ENTRY_SIZE = 8;
    const std::uint64_t entry = count_at + 4 + SECURITY * ENTRY_SIZE;
    if (optional_size < entry + ENTRY_SIZE || head.size() - optional < entry + ENTRY_SIZE ||
        read_le(head, optional + count_at, 4) <= SECURITY) {
        return std::nullopt;
    }
    const std::uint64_t offset = read_le(head, optional + entry, 4);
    const std::uint64_t size = read_le(head, optional + entry + 4, 4);
    if (size == 0 || !fits({offset, size}, file_size)) {
        return std::nullopt;
    }
    return offset;
}

std::uint64_t package_end(std::span<const unsigned char> head, std::uint64_t file_size) {
    return certificate_table_offset(head, file_size).value_or(file_size);
}

std::uint64_t padding_after(std::uint64_t size) {
    return (PACKAGE_ALIGNMENT - size % PACKAGE_ALIGNMENT) % PACKAGE_ALIGNMENT;
}

}  // namespace zv
