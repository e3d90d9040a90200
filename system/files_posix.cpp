#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "system/error.h"
#include "system/files.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Removes the entry *path* itself (a file, a link, or an empty folder), never what a link leads
// to; a missing entry is fine.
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

// Creates *path* as a new file; an entry of that name, a link included, makes it fail.
int create_new(const std::string& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// What open_for_rewrite found at the destination.
constexpr int SAME_FILE_AS_SOURCE = -2;

// Opens *path* for writing from its start, creating it when missing. A symbolic link at that
// name, or a file that has other names as well (hard links), is removed and created anew rather
// than opened, so nothing is written through to data that other names share. When *source* is
// given and the destination turns out to be the very file it describes (only possible when the
// source is reached through a link), nothing is changed and SAME_FILE_AS_SOURCE is returned.
//
// An existing file is not truncated: the new contents overwrite it from the start, and the
// writer cuts off what is left beyond their end once it is done (*previous* receives the file's
// size). ext4 writes a file that was truncated to nothing out to the disk as soon as it is
// closed, which makes rewriting a file several times slower than writing over it.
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

// Cuts off what is left of a file's earlier contents beyond the *size* bytes just written.
bool end_at(int fd, std::uint64_t size, std::uint64_t previous) {
    return previous <= size || ::ftruncate(fd, static_cast<off_t>(size)) == 0;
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

namespace {

// A folder being listed, open until it is listed and the folders in it are opened.
class OpenFolder {
  public:
    explicit OpenFolder(DIR* listing) : listing_(listing) {}
    ~OpenFolder() { ::closedir(listing_); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    DIR* listing() const { return listing_; }
    int fd() const { return ::dirfd(listing_); }

  private:
    DIR* listing_;
};

// A folder still to be listed: *name* in *parent* (none: the top, named by its whole path).
struct PendingFolder {
    std::shared_ptr<const OpenFolder> parent;
    std::string name;
};

// Adds the sizes of the files directly in *folder* to *total* and names the folders in it in
// *inner*, links neither counted nor followed; false when any of it cannot be read. Names are
// looked up in the folder they are in, never along a whole path again.
bool add_sizes_in(const std::shared_ptr<const OpenFolder>& folder, std::uint64_t& total,
                  std::vector<PendingFolder>& inner) {
    errno = 0;
    while (const dirent* entry = ::readdir(folder->listing())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (entry->d_type == DT_DIR) {
            inner.push_back({folder, std::string(name)});
        } else if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(folder->fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                return false;
            }
            if (S_ISREG(info.st_mode)) {
                total += static_cast<std::uint64_t>(info.st_size);
            } else if (S_ISDIR(info.st_mode)) {
                inner.push_back({folder, std::string(name)});
            }
        }
        errno = 0;
    }
    return errno == 0;
}

// The sizes below one folder, summed by a few threads that each take the next folder to list:
// the files of a large tree are looked at several at a time. The folder listed last is taken
// first, so the folders held open are about those along one path per thread, however many
// folders one of them holds.
class SizeWalk {
  public:
    explicit SizeWalk(const std::string& top) : pending_{{nullptr, top}} {}

    std::optional<std::uint64_t> run(unsigned threads) {
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // no thread to be had: those there are (the calling one at least) walk all
            }
        }
        work();
        for (std::thread& helper : helpers) {
            helper.join();
        }
        pending_.clear();  // what a failed walk left to list: its folders closed now
        return failed_ ? std::nullopt : std::optional<std::uint64_t>(total_);
    }

    // Whether the walk failed for want of file descriptors, not for what the tree holds.
    bool ran_out_of_descriptors() const { return out_of_descriptors_; }

  private:
    // Opens and lists one folder; false when it cannot be read, and *out_of_descriptors* set
    // when that is because the process may open no more files.
    static bool list(const PendingFolder& pending, std::uint64_t& total,
                     std::vector<PendingFolder>& inner, bool& out_of_descriptors) {
        // The top may be reached through a link; nothing below it is.
        const int fd = pending.parent != nullptr
                           ? ::openat(pending.parent->fd(), pending.name.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                           : ::open(pending.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            out_of_descriptors = errno == EMFILE || errno == ENFILE;
            return false;
        }
        DIR* listing = ::fdopendir(fd);
        if (listing == nullptr) {
            ::close(fd);
            return false;
        }
        return add_sizes_in(std::make_shared<const OpenFolder>(listing), total, inner);
    }

    void work() {
        std::uint64_t total = 0;
        std::vector<PendingFolder> inner;
        for (;;) {
            PendingFolder folder;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                listed_.wait(lock, [this] { return failed_ || !pending_.empty() || busy_ == 0; });
                if (failed_ || pending_.empty()) {
                    break;
                }
                folder = std::move(pending_.back());
                pending_.pop_back();
                ++busy_;
            }
            inner.clear();
            bool out_of_descriptors = false;
            const bool readable = list(folder, total, inner, out_of_descriptors);
            folder = {};
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                --busy_;
                failed_ = failed_ || !readable;
                out_of_descriptors_ = out_of_descriptors_ || out_of_descriptors;
                if (readable) {
                    std::move(inner.begin(), inner.end(), std::back_inserter(pending_));
                }
            }
            listed_.notify_all();
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        total_ += total;
    }

    std::mutex mutex_;
    std::condition_variable listed_;
    std::vector<PendingFolder> pending_;
    unsigned busy_ = 0;  // folders being listed
    bool failed_ = false;
    bool out_of_descriptors_ = false;
    std::uint64_t total_ = 0;
};

}  // namespace

std::optional<std::uint64_t> tree_size(const std::string& folder) {
    SizeWalk walk(folder);
    const std::optional<std::uint64_t> size =
        walk.run(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (size || !walk.ran_out_of_descriptors()) {
        return size;
    }
    // Threads that walk down several paths at once hold the folders along each open; one thread
    // holds only those along its own path, so a tree that is deep where few files may be open is
    // walked again by one.
    return SizeWalk(folder).run(1);
}

namespace {

// The file system an entry lies on, as far as removal is concerned: its device, and the mount it
// belongs to where the kernel tells it (a folder of the same file system mounted a second time
// elsewhere keeps its device, but is a mount of its own).
struct Mount {
    std::uint64_t device = 0;
    std::uint64_t id = 0;

    bool operator==(const Mount&) const = default;
};

// The entry *name* of the folder *parent* (a descriptor, or AT_FDCWD) itself (a link is not
// followed), its kind and its mount; false when it cannot be examined.
bool examine(int parent, const char* name, struct statx& info, Mount& mount) {
    if (::statx(parent, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &info) != 0) {
        return false;
    }
    mount.device = (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
    mount.id = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
    return true;
}

// Removes the entry *name* of the folder *parent*, a folder with everything in it first. *type* is
// what the folder's listing tells of it (DT_UNKNOWN: nothing). Names are looked up in the folder
// they are in, never along a whole path again.
void remove_tree_at(int parent, const char* name, unsigned char type, const Mount& top) noexcept {
    if (type != DT_DIR && type != DT_UNKNOWN) {
        // A file or a link, removed itself; one that something is mounted on refuses (EBUSY).
        ::unlinkat(parent, name, 0);
        return;
    }
    struct statx info {};
    Mount mount;
    if (!examine(parent, name, info, mount) || mount != top) {
        return;  // gone, or something mounted here: neither entered nor removed
    }
    // A link's own kind is never that of a folder: it is removed, not descended into.
    if (!S_ISDIR(info.stx_mode)) {
        ::unlinkat(parent, name, 0);
        return;
    }
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        DIR* listing = ::fdopendir(folder);
        if (listing == nullptr) {
            ::close(folder);
        } else {
            // The whole listing first: a folder read while its entries go may skip some.
            std::vector<std::pair<std::string, unsigned char>> children;
            while (const dirent* child = ::readdir(listing)) {
                const std::string_view child_name = child->d_name;
                if (child_name != "." && child_name != "..") {
                    children.emplace_back(child_name, child->d_type);
                }
            }
            for (const auto& [child_name, child_type] : children) {
                remove_tree_at(folder, child_name.c_str(), child_type, top);
            }
            ::closedir(listing);
        }
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

void remove_tree_best_effort(const std::string& path) noexcept {
    struct statx info {};
    Mount mount;
    if (examine(AT_FDCWD, path.c_str(), info, mount)) {
        remove_tree_at(AT_FDCWD, path.c_str(), DT_UNKNOWN, mount);
    }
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
