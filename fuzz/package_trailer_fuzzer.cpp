// The packaged installer's trailer and the PE headers that say where it ends.
//
// The input is a whole file. Its trailer is read where the installer reads it: before the
// certificate table of a signed PE image, otherwise at the end. The same trailer is read once
// more with its fixed fields and its own CRC made right, so that the fuzzer reaches the offsets'
// arithmetic without having to find CRC-32 collisions, and the first bytes also serve as fields of
// a trailer that is encoded and read back.

#include <zlib.h>

#include <algorithm>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "package/package_format.h"

namespace zv {
namespace {

std::string shown_span(const char* what, const FileSpan& span) {
    return std::string(what) + " " + std::to_string(span.offset) + "+" + std::to_string(span.size);
}

std::string shown_layout(const PackageLayout& layout) {
    return shown_span("carried", layout.carried) + ", " + shown_span("payload", layout.payload) +
           ", " + shown_span("assets", layout.assets);
}

// Whether *inner* lies within *outer*, without overflowing.
bool lies_within(const FileSpan& inner, const FileSpan& outer) {
    return inner.offset >= outer.offset && inner.offset - outer.offset <= outer.size &&
           inner.size <= outer.size - (inner.offset - outer.offset);
}

// A trailer read from the file never points outside the file before it.
void check_decoded(const DecodedTrailer& decoded, std::uint64_t trailer_offset) {
    if (decoded.state != TrailerState::valid) {
        return;
    }
    const PackageLayout& layout = decoded.layout;
    const auto context = [&] {
        return "trailer at " + std::to_string(trailer_offset) + ": " + shown_layout(layout);
    };
    ZV_FUZZ_CHECK(layout.carried.offset <= trailer_offset &&
                      layout.carried.size == trailer_offset - layout.carried.offset,
                  context());
    ZV_FUZZ_CHECK(lies_within(layout.payload, layout.carried), context());
    ZV_FUZZ_CHECK(lies_within(layout.assets, layout.carried), context());
}

std::uint64_t read_le64(std::span<const unsigned char> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = std::min<std::size_t>(bytes.size(), 8); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

}  // namespace
}  // namespace zv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zv;
    const std::span<const unsigned char> file(data, size);

    const std::span<const unsigned char> head = file.first(std::min(size, PACKAGE_HEAD_SIZE));
    if (const auto table = certificate_table_offset(head, size)) {
        ZV_FUZZ_CHECK(*table < size, "certificate table at " + std::to_string(*table));
    }
    const std::uint64_t end = package_end(head, size);
    ZV_FUZZ_CHECK(end <= size, "package end " + std::to_string(end));

    if (end >= PACKAGE_TRAILER_SIZE) {
        const std::uint64_t trailer_offset = end - PACKAGE_TRAILER_SIZE;
        TrailerBytes trailer{};
        std::copy_n(data + trailer_offset, PACKAGE_TRAILER_SIZE, trailer.begin());
        const DecodedTrailer as_read = decode_trailer(trailer, trailer_offset);
        check_decoded(as_read, trailer_offset);

        // The same offsets and sizes in a trailer whose fixed fields and CRC are right.
        trailer[44] = static_cast<unsigned char>(PACKAGE_FORMAT_VERSION);
        std::fill_n(trailer.begin() + 45, 3, 0);
        const uLong crc = ::crc32(0, trailer.data(), 48);
        for (std::size_t i = 0; i < 4; ++i) {
            trailer[48 + i] = static_cast<unsigned char>(crc >> (8 * i));
        }
        std::fill_n(trailer.begin() + 52, 4, 0);
        std::copy(PACKAGE_MAGIC.begin(), PACKAGE_MAGIC.end(), trailer.end() - 8);
        const DecodedTrailer mended = decode_trailer(trailer, trailer_offset);
        check_decoded(mended, trailer_offset);
        ZV_FUZZ_CHECK(as_read.state != TrailerState::valid ||
                          (mended.state == TrailerState::valid && mended.layout == as_read.layout),
                      shown_layout(as_read.layout));
    }

    // A trailer made from fields is read back as it was made, wherever it stands, exactly when
    // its blocks lie inside the carried data and that lies inside the file before it.
    if (size >= 48) {
        const std::uint64_t carried_size = read_le64(file.subspan(0, 8));
        const FileSpan payload{read_le64(file.subspan(8, 8)), read_le64(file.subspan(16, 8))};
        const FileSpan assets{read_le64(file.subspan(24, 8)), read_le64(file.subspan(32, 8))};
        const auto crc = static_cast<std::uint32_t>(read_le64(file.subspan(40, 4)));
        const std::uint64_t trailer_offset = size >= 56 ? read_le64(file.subspan(48, 8)) : size;
        const TrailerBytes trailer = encode_trailer(carried_size, payload, assets, crc);
        const DecodedTrailer decoded = decode_trailer(trailer, trailer_offset);
        const FileSpan carried{trailer_offset - std::min(carried_size, trailer_offset),
                               carried_size};
        const bool fits = carried_size <= trailer_offset &&
                          lies_within(payload, FileSpan{0, carried_size}) &&
                          lies_within(assets, FileSpan{0, carried_size});
        const auto context = [&] {
            return "fields: carried " + std::to_string(carried_size) + ", " +
                   shown_span("payload", payload) + ", " + shown_span("assets", assets) +
                   ", trailer at " + std::to_string(trailer_offset);
        };
        ZV_FUZZ_CHECK(decoded.state == (fits ? TrailerState::valid : TrailerState::damaged),
                      context());
        if (fits) {
            const PackageLayout expected{carried,
                                         {carried.offset + payload.offset, payload.size},
                                         {carried.offset + assets.offset, assets.size},
                                         crc};
            ZV_FUZZ_CHECK(decoded.layout == expected, context());
        }
        check_decoded(decoded, trailer_offset);
    }
    return 0;
}
