// The uninstall entry through which Windows lists the suite among installed programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/registry.h"

namespace zv {

// The entry's values in the order they are written. *size_kib* 0 leaves out EstimatedSize.
std::vector<RegistryValue> uninstall_entry_values(const std::string& target,
                                                  const std::string& install_date,
                                                  std::uint32_t size_kib);

// Writes the entry for the machine (best effort) and for the current user (failures propagate),
// dated today by the system's clock.
void register_uninstall_entry(const std::string& target);

// Deletes the entry under both roots; never fails.
void unregister_uninstall_entry() noexcept;

}  // namespace zv
