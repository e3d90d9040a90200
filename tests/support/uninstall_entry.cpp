#include "support/uninstall_entry.h"

namespace zv::test {

std::optional<std::vector<RegistryValue>> uninstall_entry() {
    return registry_read_values(RegistryRoot::current_user, UNINSTALL_ENTRY_KEY);
}

bool has_uninstall_entry() {
    return uninstall_entry().has_value();
}

std::optional<RegistryValue> uninstall_entry_value(const std::string& name) {
    for (const RegistryValue& value : uninstall_entry().value_or(std::vector<RegistryValue>{})) {
        if (value.name == name) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace zv::test
