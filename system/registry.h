// The system registry: keys under the current user's or the machine's root, with string and
// 32-bit values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zv {

enum class RegistryRoot { current_user, local_machine };

struct RegistryValue {
    std::string name;
    std::variant<std::string, std::uint32_t> data;  // REG_SZ or REG_DWORD

    bool operator==(const RegistryValue&) const = default;
};

// Creates *key* (or opens it) under *root* and sets *values* in order, overwriting values of the
// same names and leaving others alone. The machine root is always reached in its 64-bit view.
// Throws std::system_error.
void registry_write_values(RegistryRoot root, std::string_view key,
                           const std::vector<RegistryValue>& values);

// Deletes *key* (which has no subkeys) under *root*. Throws std::system_error, also when the key
// does not exist.
void registry_delete_key(RegistryRoot root, std::string_view key);

// The values of *key*, or nothing when the key does not exist.
std::optional<std::vector<RegistryValue>> registry_read_values(RegistryRoot root,
                                                               std::string_view key);

std::string_view root_name(RegistryRoot root);

// A registry text in the format of regedit's exports ("Windows Registry Editor Version 5.00"):
// keys in brackets with their full root names, values as "name"="text" or "name"=dword:hhhhhhhh,
// and a text that cannot stand in quotes on one line (it holds a line break or a NUL) as regedit
// writes it then: "name"=hex(1): followed by its UTF-16LE bytes, lines continued with "\".
// Used by builds where no system registry exists.
using RegistryKeys = std::map<std::string, std::vector<RegistryValue>>;
std::string format_reg_text(const RegistryKeys& keys);
// Throws InstallerError, naming *origin* and the line, for a text that is not in this format.
RegistryKeys parse_reg_text(std::string_view text, std::string_view origin = "The registry text");

}  // namespace zv
