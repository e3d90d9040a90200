// A payload member's data as the archive stores it (deflated or stored), turned into the file's
// contents as a stream, and checked against the size and CRC-32 that the archive's directory
// records for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zv {

// What is wrong with a member's data, once it is found.
enum class MemberDataFault {
    none,
    invalid,    // the compressed data is not valid deflate data
    truncated,  // the data ends before its last block
    size,       // it holds more or fewer bytes than the directory says
    crc,        // its CRC-32 differs from the directory's
};

// Decodes one member at a time, holding a fixed amount of memory whatever the member's size:
// the inflater's window and one chunk of output.
class MemberDecoder {
  public:
    // Receives each chunk of the contents, in order.
    using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

    MemberDecoder();
    ~MemberDecoder();
    MemberDecoder(const MemberDecoder&) = delete;
    MemberDecoder& operator=(const MemberDecoder&) = delete;

    // Starts a member of ZIP compression *method* (stored or deflated) whose directory entry
    // records *size* and *crc32*.
    void start(std::uint16_t method, std::uint64_t size, std::uint32_t crc32);

    // Decodes the next *size* bytes of the member's stored data and hands the contents to *sink*.
    // Stops at the first fault, and never hands on more bytes than the recorded size.
    MemberDataFault feed(const unsigned char* data, std::size_t size, const Sink& sink);

    // Once all stored data is fed: whether the member was whole and its contents match the size
    // and CRC-32 that the directory records.
    MemberDataFault finish() const;

  private:
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
    std::vector<unsigned char> output_;
    bool deflated_ = false;
    std::uint64_t expected_size_ = 0;
    std::uint32_t expected_crc_ = 0;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = 0;
};

}  // namespace zv
