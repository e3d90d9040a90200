// Where there is no system registry, each root is a text file in the format of regedit's exports.
// The current user's lives in the user's profile; the machine's in a system folder that only an
// administrator can create and write, so writing there fails for everyone else, as it does on
// Windows without elevation.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "system/environment.h"
#include "system/error.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/registry.h"

namespace zv {
namespace {

// The stand-in's folders are named as the build says (ZV_REGISTRY_STAND_IN): the product's name.
std::string store_dir(RegistryRoot root) {
    const std::string name = ZV_REGISTRY_STAND_IN;
    if (root == RegistryRoot::local_machine) {
        return "/var/lib/" + name + "/registry";
    }
    return join_path(home_dir(), ".local/share/" + name + "/registry");
}

std::string store_path(RegistryRoot root) {
    return join_path(store_dir(root), std::string(root_name(root)) + ".reg");
}

std::string full_key(RegistryRoot root, std::string_view key) {
    return std::string(root_name(root)) + "\\" + std::string(key);
}

RegistryKeys load(RegistryRoot root) {
    const std::string path = store_path(root);
    if (!path_exists(path)) {
        return {};
    }
    return parse_reg_text(read_text_file(path), "The registry file " + path);
}

// The store of one root held for a change: every writer takes the root's lock before reading the
// store and keeps it until its new text has replaced the old one, so two installations at once
// change it one after the other, and none loses the other's change.
class StoreLock {
  public:
    explicit StoreLock(RegistryRoot root) : path_(store_path(root) + ".lock") {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw_last_error("Cannot open " + path_);
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const std::error_code error = last_system_error();
                ::close(fd_);
                throw system_failure(error, "Cannot lock " + path_);
            }
        }
    }
    ~StoreLock() { ::close(fd_); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    std::string path_;
    int fd_ = -1;
};

// Replaces the store's text at once: the new text is written to a file of this writer's own
// beside it, then renamed over it, so a reader sees the old text or the new one, never a mixture.
void save(RegistryRoot root, const RegistryKeys& keys) {
    const std::string path = store_path(root);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        throw_last_error("Cannot write " + path);
    }
    const std::string text = format_reg_text(keys);
    bool done = true;
    for (std::size_t written = 0; done && written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
        } else {
            done = errno == EINTR;
        }
    }
    done = done && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    std::error_code error = done ? std::error_code() : last_system_error();
    if (::close(fd) != 0 && done) {
        done = false;
        error = last_system_error();
    }
    if (done && std::rename(temporary.c_str(), path.c_str()) != 0) {
        done = false;
        error = last_system_error();
    }
    if (!done) {
        ::unlink(temporary.c_str());
        throw system_failure(error, "Cannot write " + path);
    }
}

}  // namespace

void registry_write_values(RegistryRoot root, std::string_view key,
                           const std::vector<RegistryValue>& values) {
    if (root == RegistryRoot::current_user) {
        create_directories(store_dir(root));
    } else if (!is_directory(store_dir(root))) {
        throw system_failure(std::error_code(EACCES, std::generic_category()),
                             "Cannot open " + full_key(root, key));
    }
    const StoreLock lock(root);
    RegistryKeys keys = load(root);
    std::vector<RegistryValue>& stored = keys[full_key(root, key)];
    for (const RegistryValue& value : values) {
        bool replaced = false;
        for (RegistryValue& existing : stored) {
            if (existing.name == value.name) {
                existing.data = value.data;
                replaced = true;
            }
        }
        if (!replaced) {
            stored.push_back(value);
        }
    }
    save(root, keys);
}

void registry_delete_key(RegistryRoot root, std::string_view key) {
    if (!path_exists(store_path(root))) {
        throw system_failure(std::error_code(ENOENT, std::generic_category()),
                             "Cannot delete " + full_key(root, key));
    }
    const StoreLock lock(root);
    RegistryKeys keys = load(root);
    if (keys.erase(full_key(root, key)) == 0) {
        throw system_failure(std::error_code(ENOENT, std::generic_category()),
                             "Cannot delete " + full_key(root, key));
    }
    save(root, keys);
}

std::optional<std::vector<RegistryValue>> registry_read_values(RegistryRoot root,
                                                               std::string_view key) {
    RegistryKeys keys = load(root);
    auto found = keys.find(full_key(root, key));
    if (found == keys.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace zv
