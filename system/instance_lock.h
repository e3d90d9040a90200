// A lock that one process of the user holds at a time, so that a program can tell whether another
// copy of itself already runs for this user.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

class InstanceLock {
  public:
    // Takes the lock called *name* for this process unless another process of this user holds it.
    // Windows: a named mutex in the session's namespace, its name qualified by the user's SID.
    // Elsewhere: a lock file, "<home>/.local/state/<name>.lock", locked with flock and holding the
    // process id of its holder. The lock goes with the object or the process. Where the lock
    // cannot be made at all (no folder for the file), the process goes on as if it held it: the
    // lock keeps a second copy out of the way, it is no precondition of the work.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Whether this process holds the lock.
    bool held() const { return held_; }
    // The process id of the process that holds the lock, as far as the system tells (the lock
    // file's record); 0 when this process holds it or the holder is not known.
    unsigned long holder() const;

  private:
    std::string name_;
    bool held_ = false;
    std::intptr_t handle_ = -1;  // the lock file's descriptor, or the mutex's handle
};

}  // namespace zv
