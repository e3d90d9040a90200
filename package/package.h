// The data that a packaged installer carries inside its own file (see package_format.h): found
// and checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "package/package_format.h"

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

// The bytes of the assets archive that *file* carries; a file that ends before them throws
// InstallerError with DAMAGED_INSTALLER_MESSAGE.
std::string read_carried_assets(const std::string& file, const PackageLayout& layout);

}  // namespace zv
