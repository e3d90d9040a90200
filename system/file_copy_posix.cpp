#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "system/error.h"
#include "system/file_copy.h"
#include "system/files_posix.h"

namespace fs = std::filesystem;

namespace zv {

void remove_download_mark(const std::string&) {
    // Only Windows marks downloaded files.
}

namespace {

// Which side of a copy failed.
enum class CopyFault { none, reading, writing };

// Copies *in* from its start into *out* from its start, then gives *out* the times and the
// permissions of *info* (the source's) and ends it where the copy ends (*previous*: the size it
// had). errno tells why a copy failed.
CopyFault copy_contents(int in, int out, const struct stat& info, std::uint64_t previous) {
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
                return CopyFault::reading;
            }
            if (n == 0) {
                break;
            }
            for (std::size_t done = 0; done < static_cast<std::size_t>(n);) {
                const ssize_t written = ::write(out, buffer.data() + done, n - done);
                if (written < 0 && errno != EINTR) {
                    return CopyFault::writing;
                }
                done += written > 0 ? static_cast<std::size_t>(written) : 0;
            }
        }
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    const off_t copied = ::lseek(out, 0, SEEK_CUR);
    if (copied < 0 || !end_at(out, static_cast<std::uint64_t>(copied), previous) ||
        ::fchmod(out, info.st_mode & 07777) != 0 || ::futimens(out, times) != 0) {
        return CopyFault::writing;
    }
    return CopyFault::none;
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

void copy_file_with_times(const std::string& source, const std::string& destination) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        throw_last_error("Cannot read " + source);
    }
    const FileCloser in_closer{in};
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        throw_last_error("Cannot read " + source);
    }
    std::uint64_t previous = 0;
    const int out = open_for_rewrite(destination, 0600, &info, previous);
    if (out == SAME_FILE_AS_SOURCE) {
        return;
    }
    if (out < 0) {
        throw_last_error("Cannot write " + destination);
    }
    FileCloser out_closer{out};
    switch (copy_contents(in, out, info, previous)) {
        case CopyFault::reading:
            throw_last_error("Cannot read " + source);
        case CopyFault::writing:
            throw_last_error("Cannot write " + destination);
        case CopyFault::none:
            break;
    }
    out_closer.fd = -1;
    if (::close(out) != 0) {
        throw_last_error("Cannot write " + destination);
    }
}

// The copy is made in an unnamed file of the folder (O_TMPFILE), which the system discards when
// it is closed unless it was given a name first.
struct PreparedCopy::State {
    std::string source;
    std::string destination;
    struct stat source_info {};
    int copy = -1;  // the unnamed file, once the copy in it is complete
    std::thread maker;
};

PreparedCopy::PreparedCopy(const std::string& source, const std::string& destination)
    : state_(std::make_unique<State>()) {
    state_->source = source;
    state_->destination = destination;
    // An ordinary file at the name is written over when the copy is placed: its blocks are used
    // again, where replacing it would free them and take new ones.
    struct stat entry {};
    if (::lstat(destination.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
        entry.st_nlink == 1) {
        return;
    }
    State& state = *state_;
    try {
        state.maker = std::thread([&state] {
            const int in = ::open(state.source.c_str(), O_RDONLY | O_CLOEXEC);
            const FileCloser in_closer{in};
            if (in < 0 || ::fstat(in, &state.source_info) != 0) {
                return;
            }
            const std::string folder = fs::path(state.destination).parent_path().string();
            const int out = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (out < 0) {
                return;
            }
            if (copy_contents(in, out, state.source_info, 0) == CopyFault::none) {
                state.copy = out;
            } else {
                ::close(out);
            }
        });
    } catch (const std::system_error&) {
        // No thread to make it ahead: placing it copies.
    }
}

PreparedCopy::~PreparedCopy() {
    if (state_->maker.joinable()) {
        state_->maker.join();
    }
    if (state_->copy >= 0) {
        ::close(state_->copy);
    }
}

void PreparedCopy::place() {
    State& state = *state_;
    const std::string& destination = state.destination;
    if (state.maker.joinable()) {
        state.maker.join();
    }
    const FileCloser copy{std::exchange(state.copy, -1)};
    if (copy.fd < 0) {
        copy_file_with_times(state.source, destination);
        return;
    }
    // What copying would do with the entry at the destination, and whether it would succeed.
    struct stat entry {};
    bool replace = false;
    if (::lstat(destination.c_str(), &entry) != 0) {
        replace = false;  // nothing there (or nothing that can be looked at): named, or copied
    } else if (S_ISLNK(entry.st_mode) || (S_ISREG(entry.st_mode) && entry.st_nlink > 1)) {
        replace = true;  // copying replaces the entry itself, without opening it
    } else if (S_ISREG(entry.st_mode)) {
        // Copying would write over this file: only if it may be opened for writing (a running
        // program or a read-only file may not), and only if it is not the source itself.
        const FileCloser probe{::open(destination.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC)};
        struct stat opened {};
        if (probe.fd < 0 || ::fstat(probe.fd, &opened) != 0 ||
            (opened.st_dev == state.source_info.st_dev &&
             opened.st_ino == state.source_info.st_ino)) {
            copy_file_with_times(state.source, destination);
            return;
        }
        replace = true;
    } else {
        copy_file_with_times(state.source, destination);  // a folder or the like: it fails there
        return;
    }
    // An entry to replace goes first, then the copy takes the name: the unnamed file is given it
    // through its entry in /proc, as linkat allows. (Renaming a named copy over the entry would
    // have ext4 write the copy out to the disk there and then, as it does for any file renamed
    // over another.)
    const std::string handle = "/proc/self/fd/" + std::to_string(copy.fd);
    if ((replace && !remove_entry(destination)) ||
        ::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        copy_file_with_times(state.source, destination);
    }
}

}  // namespace zv
