// The current user's uninstall entry, as the tests look it up in the registry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "system/registry.h"

namespace zv::test {

// Where the program list looks for the current user's uninstall entry.
inline constexpr std::string_view UNINSTALL_ENTRY_KEY =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorvik Velnor";

// The values of the current user's uninstall entry; nothing when the entry does not exist.
std::optional<std::vector<RegistryValue>> uninstall_entry();

// Whether the current user's uninstall entry exists.
bool has_uninstall_entry();

// The value *name* of the current user's uninstall entry; nothing when the entry or the value
// does not exist.
std::optional<RegistryValue> uninstall_entry_value(const std::string& name);

}  // namespace zv::test
