#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "system/environment.h"
#include "system/files.h"
#include "system/instance_lock.h"
#include "system/paths.h"

namespace zv {
namespace {

std::string lock_file(const std::string& name) {
    return join_path(home_dir(), ".local/state/" + name + ".lock");
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name) : name_(name) {
    const std::string file = lock_file(name);
    try {
        create_directories(file.substr(0, file.rfind('/')));
    } catch (const std::exception&) {
        held_ = true;  // nowhere to keep the lock: go on without it
        return;
    }
    // Not inherited by the programs this one starts, which would keep the lock after it ends.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        held_ = true;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Held by another process; any other failure leaves this one without the lock.
        held_ = errno != EWOULDBLOCK;
        ::close(fd);
        return;
    }
    handle_ = fd;
    held_ = true;
    const std::string pid = std::to_string(current_process_id());
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
}

InstanceLock::~InstanceLock() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

unsigned long InstanceLock::holder() const {
    if (held_) {
        return 0;
    }
    const int fd = ::open(lock_file(name_).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[32] = {};
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long pid = 0;
    for (ssize_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        pid = pid * 10 + static_cast<unsigned long>(text[i] - '0');
    }
    return pid;
}

}  // namespace zv
