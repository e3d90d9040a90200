// The CRC-32 of ZIP and zlib (CRC-32/ISO-HDLC, zlib's crc32), which checks payload members, the
// files they are compared with and a packaged installer's carried data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv {

// *crc* continued over *size* bytes at *data*. Starts from 0; chunks may be fed one after the
// other.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace zv
