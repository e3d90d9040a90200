#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "system/error.h"
#include "system/files.h"

namespace zv {
namespace {

int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

[[noreturn]] void fail(const std::string& context) {
    throw system_failure(last_system_error(), context);
}

void write_all(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot write " + path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path), handle_(-1) {
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ < 0) {
        fail("Cannot open " + path);
    }
}

InputFile::~InputFile() {
    if (handle_ >= 0) {
        ::close(fd_of(handle_));
    }
}

std::size_t InputFile::read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_of(handle_), buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            fail("Cannot read " + path_);
        }
    }
}

void InputFile::seek(std::uint64_t offset) {
    if (::lseek(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
        fail("Cannot read " + path_);
    }
}

std::uint64_t InputFile::size() const {
    struct stat info {};
    if (::fstat(fd_of(handle_), &info) != 0) {
        fail("Cannot read " + path_);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

OutputFile::OutputFile(const std::string& path) : path_(path), handle_(-1) {
    handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle_ < 0) {
        fail("Cannot write " + path);
    }
}

OutputFile::~OutputFile() {
    if (handle_ >= 0) {
        ::close(fd_of(handle_));
    }
}

void OutputFile::write(const void* data, std::size_t size) {
    write_all(fd_of(handle_), static_cast<const char*>(data), size, path_);
}

void OutputFile::close() {
    const int fd = fd_of(handle_);
    handle_ = -1;
    if (::close(fd) != 0) {
        fail("Cannot write " + path_);
    }
}

void copy_file_with_times(const std::string& source, const std::string& destination) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        fail("Cannot read " + source);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } in_closer{in};
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        fail("Cannot read " + source);
    }
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        fail("Cannot write " + destination);
    }
    Closer out_closer{out};
    // The kernel copies without a round trip through this process where it can.
    std::uint64_t left = static_cast<std::uint64_t>(info.st_size);
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // not supported here, or the file shrank: finish with plain reads
        }
        left -= static_cast<std::uint64_t>(n);
    }
    if (left > 0) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                fail("Cannot read " + source);
            }
            if (n == 0) {
                break;
            }
            write_all(out, buffer.data(), static_cast<std::size_t>(n), destination);
        }
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(out, info.st_mode & 07777) != 0 || ::futimens(out, times) != 0) {
        fail("Cannot write " + destination);
    }
    out_closer.fd = -1;
    if (::close(out) != 0) {
        fail("Cannot write " + destination);
    }
}

bool is_link(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string resolve_path(const std::string& path) {
    std::error_code ec;
    auto resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(fs_path(path), ec), ec);
    if (ec) {
        throw system_failure(ec, "Cannot resolve " + path);
    }
    return path_text(resolved);
}

}  // namespace zv
