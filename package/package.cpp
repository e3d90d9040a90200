#include "package/package.h"

#include <algorithm>
#include <vector>

#include "package/crc32.h"
#include "system/error.h"
#include "system/files.h"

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

void verify_package(const std::string& file, const PackageLayout& layout) {
    InputFile input(file);
    input.seek(layout.carried.offset);
    const Crc32Read carried = Crc32Reader().read(
        [&input](unsigned char* buffer, std::size_t size) { return input.read(buffer, size); },
        layout.carried.size);
    if (carried.size != layout.carried.size || carried.crc != layout.carried_crc32) {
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
