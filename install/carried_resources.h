// A packaged installer's carried data made its resources.
#pragma once

#include <string>

namespace zv {

// Makes the data that the installer *executable* carries its resources, before anything else
// reads them: finds the package and checks all of it (a missing or damaged one throws
// InstallerError with DAMAGED_INSTALLER_MESSAGE), reads the small archive of the window's files
// into memory (nothing is written anywhere) and points the resources at it and, for the payload,
// at the executable itself, where the payload archive is read in place.
void use_carried_resources(const std::string& executable);

}  // namespace zv
