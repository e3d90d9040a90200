// The uninstall entry through which Windows lists the suite among installed programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/registry.h"

namespace zv {

// One command-line argument in double quotes, which the Windows command-line rules split back to
// *value*: every double quote escaped by a backslash, and the backslashes right before a double
// quote or at the end doubled (C:\ becomes "C:\\").
std::string quote_arg(const std::string& value);

// The entry's values in the order they are written. *size_kib* 0 leaves out EstimatedSize.
std::vector<RegistryValue> uninstall_entry_values(const std::string& target,
                                                  const std::string& install_date,
                                                  std::uint32_t size_kib);

// Writes the entry for the machine (best effort) and for the current user (failures propagate).
void register_uninstall_entry(const std::string& target);

// Deletes the entry under both roots; never fails.
void unregister_uninstall_entry() noexcept;

}  // namespace zv
