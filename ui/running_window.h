// The installer window of another process of this user, found and brought to the front.
#pragma once

#include <string>

namespace zv {

class InstanceLock;

// The toolkit's application name of the installer window of process *pid*, by which another
// process finds it where the window system offers no other way (X11).
std::string running_window_name(unsigned long pid);

// Brings the installer window of the process that holds *lock* to the front (restored if it was
// minimised, its open question on top), waiting a few seconds for it to appear; false when no
// such window came (the holder installs unattended). Throws when the window system cannot be
// reached.
bool bring_running_window_to_front(const InstanceLock& lock);

}  // namespace zv
