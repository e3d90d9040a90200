#include "system/files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "system/error.h"
#include "system/files.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Creates *path* as a new file; an entry of that name, a link included, makes it fail.
int create_new(const std::string& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

void write_all(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_last_error("Cannot write " + path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

bool remove_entry(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    if (errno == EISDIR || errno == EPERM) {
        // Linux answers EISDIR for a folder, other systems EPERM; a file that may not be removed
        // keeps its own answer.
        const int error = errno;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return ::rmdir(path.c_str()) == 0;
        }
        errno = error;
    }
    return false;
}

int open_for_rewrite(const std::string& path, mode_t mode, const struct stat* source,
                     std::uint64_t& previous) {
    previous = 0;
    // Most files are new: created at once, without looking first.
    int fd = create_new(path, mode);
    if (fd >= 0 || errno != EEXIST) {
        return fd;
    }
    // An entry that shares its data is replaced without being opened: opening a running program
    // for writing fails ("text file busy"), although another of its names may well be replaced.
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0 &&
        (S_ISLNK(entry.st_mode) || (S_ISREG(entry.st_mode) && entry.st_nlink > 1))) {
        return remove_entry(path) ? create_new(path, mode) : -1;
    }
    // Neither following a link at the name nor truncating: what lies there is looked at again
    // once it is open, as it may have changed meanwhile.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        const bool shared = S_ISREG(info.st_mode) && info.st_nlink > 1;
        if (!shared) {
            if (source != nullptr && info.st_dev == source->st_dev &&
                info.st_ino == source->st_ino) {
                ::close(fd);
                return SAME_FILE_AS_SOURCE;
            }
            if (S_ISREG(info.st_mode)) {
                previous = static_cast<std::uint64_t>(info.st_size);
            }
            return fd;
        }
        ::close(fd);
    } else if (errno != ELOOP) {
        return -1;  // ELOOP: a symbolic link stands at the name
    }
    if (!remove_entry(path)) {
        return -1;
    }
    return create_new(path, mode);
}

bool end_at(int fd, std::uint64_t size, std::uint64_t previous) {
    return previous <= size || ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

InputFile::InputFile(const std::string& path) : path_(path), handle_(-1) {
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ < 0) {
        throw_last_error("Cannot open " + path);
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
            throw_last_error("Cannot read " + path_);
        }
    }
}

void InputFile::seek(std::uint64_t offset) {
    if (::lseek(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw_last_error("Cannot read " + path_);
    }
}

std::uint64_t InputFile::size() const {
    struct stat info {};
    if (::fstat(fd_of(handle_), &info) != 0) {
        throw_last_error("Cannot read " + path_);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

OutputFile::OutputFile(const std::string& path, WriteMode mode) : path_(path), handle_(-1) {
    if (mode == WriteMode::create_new) {
        handle_ = remove_entry(path) ? create_new(path, 0666) : -1;
    } else {
        handle_ = open_for_rewrite(path, 0666, nullptr, previous_);
    }
    if (handle_ < 0) {
        throw_last_error("Cannot write " + path);
    }
}

OutputFile::~OutputFile() {
    if (handle_ >= 0) {
        ::close(fd_of(handle_));
    }
}

void OutputFile::write(const void* data, std::size_t size) {
    write_all(fd_of(handle_), static_cast<const char*>(data), size, path_);
    written_ += size;
}

void OutputFile::close() {
    const int fd = fd_of(handle_);
    handle_ = -1;
    const bool ended = end_at(fd, written_, previous_);
    const int error = errno;
    if (::close(fd) != 0 || !ended) {
        if (!ended) {
            errno = error;
        }
        throw_last_error("Cannot write " + path_);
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

bool is_link(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs_path(path), ec);
    if (ec) {
        throw system_failure(ec, "Cannot resolve " + path);
    }
    // A ".." leads to whatever the system finds above the folder before it, through the links on
    // the way. That part is resolved now, so the path stays valid once a folder it passes through
    // is gone, as a Windows path made absolute does; what follows the last ".." stays as written.
    const std::vector<fs::path> parts(absolute.begin(), absolute.end());
    const auto last = std::find(parts.rbegin(), parts.rend(), fs::path(".."));
    if (last == parts.rend()) {
        return path_text(absolute);
    }
    fs::path head;
    fs::path tail;
    for (auto part = parts.begin(); part != parts.end(); ++part) {
        (part < last.base() ? head : tail) /= *part;
    }
    const fs::path resolved = fs::weakly_canonical(head, ec);
    if (ec) {
        throw system_failure(ec, "Cannot resolve " + path);
    }
    return path_text(tail.empty() ? resolved : resolved / tail);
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
