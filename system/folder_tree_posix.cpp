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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/folder_tree.h"
#include "system/parallel.h"

namespace zv {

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
// folders one of them holds. A thread with nothing to take waits while another lists a folder,
// which may hold more.
class SizeWalk {
  public:
    explicit SizeWalk(const std::string& top) : pending_{{nullptr, top}} {}

    std::optional<std::uint64_t> run(unsigned workers) {
        // A job is one thread's part: taking folders until the walk is over. A thread that cannot
        // be started leaves its job to another, which finds the walk over by then.
        run_jobs(workers, workers, [this](const Job&) { work(); });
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

    // Takes folders until the walk is over. Running out of memory here ends the process: the other
    // threads would wait without end for the folder this one was listing.
    void work() noexcept {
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
    const std::optional<std::uint64_t> size = walk.run(worker_count());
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

}  // namespace zv
