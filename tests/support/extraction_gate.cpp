#include "support/extraction_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void make_pipe(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed for " + path);
    }
}

}  // namespace

ExtractionGate::ExtractionGate(const std::string& path) : path_(path) {
    make_pipe(path);
}

ExtractionGate::ExtractionGate(const std::string& path, std::size_t size)
    : path_(path), size_(size) {
    make_pipe(path);
    fd_ = ::open(path.c_str(), O_RDWR);
}

ExtractionGate::~ExtractionGate() {
    if (size_) {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        ::close(fd_);
        ::unlink(path_.c_str());
        return;
    }
    if (!reader_.joinable()) {
        release();
    }
    // A reader still waiting for a worker that never came is let go by a writer that comes and
    // leaves at once.
    while (!reader_done_) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        std::this_thread::sleep_for(10ms);
    }
    reader_.join();
}

void ExtractionGate::release() {
    reader_ = std::thread([this] {
        if (size_) {
            read_up_to_size();
        } else {
            read_all();
        }
        reader_done_ = true;
    });
}

void ExtractionGate::read_all() {
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd >= 0) {
        char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }
}

void ExtractionGate::read_up_to_size() {
    std::vector<char> buffer(65536);
    std::size_t read = 0;
    for (int waited = 0; read < *size_ && !stop_ && waited < 60000;) {
        pollfd ready = {fd_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        read += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

}  // namespace zv::test
