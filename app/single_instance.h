// One installer of a user's at a time: the window and the unattended installation each hold the
// user's instance lock while they run (uninstalling does not).
#pragma once

#include <ostream>
#include <string>

#include "app/arguments.h"
#include "system/instance_lock.h"

namespace zv {

// The name of the lock that an installer holds while it runs.
std::string installer_lock_name();

// What a start does when another installer of the user's runs (*lock* is held by it): the
// window's start brings the running installer's window to the front and ends with status 0;
// where there is no window to bring (an unattended installation runs), and for an unattended
// installation in any case, it says so (in a box, or on *err* without a window system) and ends
// with status 1.
int refuse_second_installer(RunMode mode, const InstanceLock& lock, std::ostream& err);

}  // namespace zv
