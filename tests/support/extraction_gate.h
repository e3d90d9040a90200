// Holding an extraction in the middle: a named pipe stands where the installation writes a file.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

namespace zv::test {

// A named pipe standing where the installation writes a file: the worker that writes it stops
// there, in the middle of the extraction, until the gate is released.
//
// Without a size, the worker stops as it opens the file, until release() opens the pipe for
// reading and reads all that comes.
//
// With the size of a file larger than a pipe holds, the gate holds the pipe open for reading and
// writing from the start, so that opening it never waits (Wine's server opens files for its
// programs, and a pipe opened without a partner would stop it whole); only the writing waits, and
// release() reads what the installer writes, up to that size.
class ExtractionGate {
  public:
    explicit ExtractionGate(const std::string& path);
    ExtractionGate(const std::string& path, std::size_t size);
    ~ExtractionGate();
    ExtractionGate(const ExtractionGate&) = delete;
    ExtractionGate& operator=(const ExtractionGate&) = delete;

    void release();

  private:
    void read_all();
    void read_up_to_size();

    std::string path_;
    std::optional<std::size_t> size_;
    int fd_ = -1;
    std::thread reader_;
    std::atomic<bool> reader_done_ = false;
    std::atomic<bool> stop_ = false;
};

}  // namespace zv::test
