#include "package/package.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "package/crc32.h"
#include "system/error.h"
#include "system/files.h"
#include "system/parallel.h"

namespace zv {
namespace {

[[noreturn]] void damaged() {
    throw InstallerError(std::string(DAMAGED_INSTALLER_MESSAGE));
}

// Reads exactly *size* bytes; fewer means the file ended early.
bool read_exactly(InputFile& file, unsigned char* buffer, std::size_t size) {
    while (size > 0) {
        const std::size_t n = file.read(buffer, size);
        if (n == 0) {
            return false;
        }
        buffer += n;
        size -= n;
    }
    return true;
}

}  // namespace

std::optional<PackageLayout> find_package(const std::string& file) {
    InputFile input(file);
    const std::uint64_t size = input.size();
    std::vector<unsigned char> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, PACKAGE_HEAD_SIZE)));
    if (!read_exactly(input, head.data(), head.size())) {
        return std::nullopt;
    }
    const std::uint64_t end = package_end(head, size);
    if (end < PACKAGE_TRAILER_SIZE) {
        return std::nullopt;
    }
    TrailerBytes trailer{};
    input.seek(end - PACKAGE_TRAILER_SIZE);
    if (!read_exactly(input, trailer.data(), trailer.size())) {
        return std::nullopt;
    }
    const DecodedTrailer decoded = decode_trailer(trailer, end - PACKAGE_TRAILER_SIZE);
    switch (decoded.state) {
        case TrailerState::absent:
            return std::nullopt;
        case TrailerState::damaged:
            damaged();
        case TrailerState::valid:
            break;
    }
    return decoded.layout;
}

namespace {

// Carried data of at least this size is summed in two halves on two threads at once.
constexpr std::uint64_t SPLIT_CHECK_SIZE = std::uint64_t{8} << 20;

// The CRC-32 of the *span* of *file*; a span that runs past the end of the file is damaged.
std::uint32_t span_crc(const std::string& file, FileSpan span) {
    InputFile input(file);
    input.seek(span.offset);
    const Crc32Read read = Crc32Reader().read(
        [&input](unsigned char* buffer, std::size_t size) { return input.read(buffer, size); },
        span.size);
    if (read.size != span.size) {
        damaged();
    }
    return read.crc;
}

// *front* continued over the *size* bytes whose own CRC-32 is *back*, as if it had read them.
std::uint32_t joined_crc(std::uint32_t front, std::uint32_t back, std::uint64_t size) {
    // zlib takes the length as a long, 31 bits on Windows: the CRC is moved on a gibibyte at a
    // time (joining a CRC of 0 only moves it on), then joined with *back*.
    constexpr std::uint64_t STEP = std::uint64_t{1} << 30;
    std::uint64_t left = size;
    std::uint32_t crc = front;
    while (left > STEP) {
        crc = static_cast<std::uint32_t>(crc32_combine(crc, 0, static_cast<z_off_t>(STEP)));
        left -= STEP;
    }
    return static_cast<std::uint32_t>(crc32_combine(crc, back, static_cast<z_off_t>(left)));
}

}  // namespace

void verify_package(const std::string& file, const PackageLayout& layout) {
    const FileSpan carried = layout.carried;
    std::uint32_t crc = 0;
    if (carried.size < SPLIT_CHECK_SIZE) {
        crc = span_crc(file, carried);
    } else {
        // The halves are read on two threads at once, or both on this one when no second thread
        // can be had. A failure travels on once both threads have ended, the first half's
        // before the second's.
        const FileSpan front{carried.offset, carried.size / 2};
        const FileSpan back{front.end(), carried.size - front.size};
        const FileSpan halves[] = {front, back};
        std::uint32_t half_crcs[] = {0, 0};
        run_jobs(2, 2,
                 [&](const Job& job) { half_crcs[job.index] = span_crc(file, halves[job.index]); });
        crc = joined_crc(half_crcs[0], half_crcs[1], back.size);
    }
    if (crc != layout.carried_crc32) {
        damaged();
    }
}

std::string read_carried_assets(const std::string& file, const PackageLayout& layout) {
    std::string assets(static_cast<std::size_t>(layout.assets.size), '\0');
    InputFile input(file);
    input.seek(layout.assets.offset);
    if (!read_exactly(input, reinterpret_cast<unsigned char*>(assets.data()), assets.size())) {
        damaged();
    }
    return assets;
}

}  // namespace zv
