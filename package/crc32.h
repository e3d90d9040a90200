// The CRC-32 of ZIP and zlib (CRC-32/ISO-HDLC, zlib's crc32), which checks payload members, the
// files they are compared with and a packaged installer's carried data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zv {

// How much a CRC-32 reader reads at a time.
inline constexpr std::size_t CRC32_CHUNK_SIZE = std::size_t{1} << 20;

// *crc* continued over *size* bytes at *data*. Starts from 0; chunks may be fed one after the
// other.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size);

// The CRC-32 of a stretch of a stream, and how long the stretch turned out to be.
struct Crc32Read {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Reads streams in chunks of CRC32_CHUNK_SIZE and computes the CRC-32 of what they hold. The
// buffer is made on first use and kept, so one reader serves many files.
class Crc32Reader {
  public:
    // Fills up to *size* bytes at *buffer* with the stream's next bytes and returns how many; 0
    // at the end of the stream. Failures to read propagate.
    using Source = std::function<std::size_t(unsigned char* buffer, std::size_t size)>;

    static constexpr std::uint64_t UNTIL_END = std::numeric_limits<std::uint64_t>::max();

    // The CRC-32 of what *source* yields until it ends or *limit* bytes are read; a size below
    // *limit* means the stream ended first.
    Crc32Read read(const Source& source, std::uint64_t limit = UNTIL_END);

  private:
    std::vector<unsigned char> buffer_;
};

// The CRC-32 of a file's contents; a file that cannot be read throws the system's failure.
std::uint32_t crc32_file(const std::string& path);

}  // namespace zv
