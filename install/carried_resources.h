// A packaged installer's carried data made its resources.
#pragma once

#include <string>

#include "extract/archive_location.h"

namespace zv {

// Makes the data that the installer *executable* carries its resources, before anything else
// reads them: finds the package and checks all of it (a missing or damaged one throws
// InstallerError with DAMAGED_INSTALLER_MESSAGE) and reads the small archive of the window's
// files into memory (nothing is written anywhere). Returns where the payload archive lies: inside
// the executable, where it is read in place.
ArchiveLocation use_carried_resources(const std::string& executable);

// The same without the window's files, for a run that opens no window: the package is checked
// whole all the same.
ArchiveLocation use_carried_payload(const std::string& executable);

}  // namespace zv
