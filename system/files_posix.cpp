#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "system/error.h"
#include "system/files.h"

namespace fs = std::filesystem;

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

bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs_path(path), ec));
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(fs_path(path), ec));
}

bool is_directory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(fs_path(path), ec));
}

void create_directories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs_path(path), ec);
    if (ec) {
        throw system_failure(ec, "Cannot create the folder " + path);
    }
}

void remove_file_if_exists(const std::string& path) noexcept {
    std::error_code ec;
    const fs::path p = fs_path(path);
    if (fs::is_regular_file(fs::symlink_status(p, ec))) {
        fs::remove(p, ec);
    }
}

void remove_empty_dir(const std::string& path) noexcept {
    std::error_code ec;
    const fs::path p = fs_path(path);
    if (fs::is_directory(fs::symlink_status(p, ec)) && fs::is_empty(p, ec) && !ec) {
        fs::remove(p, ec);
    }
}

std::vector<std::string> list_directory(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(fs_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(path_text(it->path().filename()));
    }
    return names;
}

std::optional<std::uint64_t> tree_size(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(fs_path(folder), ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) {
            return std::nullopt;
        }
        if (fs::is_regular_file(status)) {
            total += it->file_size(ec);
            if (ec) {
                return std::nullopt;
            }
        }
    }
    if (ec) {
        return std::nullopt;
    }
    return total;
}

namespace {

void remove_tree_at(const fs::path& path) noexcept {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) {
        return;
    }
    // A link's own status is never that of a folder: it is removed, not descended into.
    if (fs::is_directory(status)) {
        std::vector<fs::path> children;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            children.push_back(it->path());
        }
        for (const fs::path& child : children) {
            remove_tree_at(child);
        }
    }
    fs::remove(path, ec);
}

}  // namespace

void remove_tree_best_effort(const std::string& path) noexcept {
    remove_tree_at(fs_path(path));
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
