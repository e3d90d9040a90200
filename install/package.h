// The data that a packaged installer carries inside its own file (see package_format.h): found,
// checked, and made available as the installer's resources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "install/package_format.h"

namespace zv {

inline constexpr std::string_view DAMAGED_INSTALLER_MESSAGE =
    "The installer is damaged; download it again.";

// The package that *file* carries; nothing when it carries none (a plain archive, a program
// without data, a download cut short). A trailer that is there but does not hold together
// throws InstallerError with DAMAGED_INSTALLER_MESSAGE; failures to read the file propagate.
std::optional<PackageLayout> find_package(const std::string& file);

// Reads every carried byte and compares their CRC-32 with the one recorded when the package was
// made; throws InstallerError with DAMAGED_INSTALLER_MESSAGE when they differ.
void verify_package(const std::string& file, const PackageLayout& layout);

// Makes the data that the installer *executable* carries its resources, before anything else
// reads them: finds the package and checks all of it (a missing or damaged one throws
// InstallerError with DAMAGED_INSTALLER_MESSAGE), reads the small archive of the window's files
// into memory (nothing is written anywhere) and points the resources at it and, for the payload,
// at the executable itself, where the payload archive is read in place.
void use_carried_resources(const std::string& executable);

}  // namespace zv
