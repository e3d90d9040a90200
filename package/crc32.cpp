#include "package/crc32.h"

#include <isa-l/crc.h>

#include <algorithm>

namespace zv {

std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size) {
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

Crc32Read Crc32Reader::read(const Source& source, std::uint64_t limit) {
    buffer_.resize(CRC32_CHUNK_SIZE);
    Crc32Read result;
    while (result.size < limit) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(limit - result.size, buffer_.size()));
        const std::size_t n = source(buffer_.data(), wanted);
        if (n == 0) {
            break;
        }
        result.crc = crc32_update(result.crc, buffer_.data(), n);
        result.size += n;
    }
    return result;
}

}  // namespace zv
