#include "install/uninstall_entry.h"

#include <limits>
#include <system_error>

#include "install/identity.h"
#include "install/locations.h"
#include "system/command_line.h"
#include "system/environment.h"
#include "system/folder_tree.h"

namespace zv {

std::vector<RegistryValue> uninstall_entry_values(const std::string& target,
                                                  const std::string& install_date,
                                                  std::uint32_t size_kib) {
    const std::string uninstaller = quote_arg(target_path(target, UNINSTALL_EXE_NAME));
    const std::string folder = quote_arg(target);
    std::vector<RegistryValue> values = {
        {"DisplayName", std::string(PRODUCT_NAME)},
        {"DisplayVersion", std::string(VERSION)},
        {"Publisher", std::string(PUBLISHER)},
        {"InstallLocation", target},
        {"DisplayIcon", target_path(target, QUOR_ICON) + ",0"},
        {"UninstallString", uninstaller + " --uninstall " + folder},
        {"QuietUninstallString", uninstaller + " --uninstall --quiet " + folder},
        {"InstallDate", install_date},
        {"WindowsInstaller", std::uint32_t{0}},
        {"SystemComponent", std::uint32_t{0}},
        {"NoModify", std::uint32_t{1}},
        {"NoRepair", std::uint32_t{1}},
    };
    if (size_kib != 0) {
        values.push_back({"EstimatedSize", size_kib});
    }
    return values;
}

void register_uninstall_entry(const std::string& target) {
    const std::uint64_t bytes = tree_size(target).value_or(0);
    const std::uint64_t kib = bytes / 1024;
    const auto size_kib = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kib, std::numeric_limits<std::uint32_t>::max()));
    const auto values = uninstall_entry_values(target, local_date_text(), size_kib);
    try {
        registry_write_values(RegistryRoot::local_machine, UNINSTALL_REG_KEY, values);
    } catch (const std::system_error&) {
        // Writing for the whole machine needs elevation; the per-user entry is what counts.
    }
    registry_write_values(RegistryRoot::current_user, UNINSTALL_REG_KEY, values);
}

void unregister_uninstall_entry() noexcept {
    for (RegistryRoot root : {RegistryRoot::local_machine, RegistryRoot::current_user}) {
        try {
            registry_delete_key(root, UNINSTALL_REG_KEY);
        } catch (const std::exception&) {
            // A missing key or one we may not delete: nothing to undo.
        }
    }
}

}  // namespace zv
