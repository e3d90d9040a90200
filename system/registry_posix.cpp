// Where there is no system registry, each root is a text file in the format of regedit's exports.
// The current user's lives in the user's profile; the machine's in a system folder that only an
// administrator can create and write, so writing there fails for everyone else, as it does on
// Windows without elevation.
#include <cerrno>
#include <cstdio>

#include "install/paths.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/files.h"
#include "system/registry.h"

namespace zv {
namespace {

std::string store_dir(RegistryRoot root) {
    if (root == RegistryRoot::local_machine) {
        return "/var/lib/zorvik-velnor/registry";
    }
    return join_path(home_dir(), ".local/share/zorvik-velnor/registry");
}

std::string store_path(RegistryRoot root) {
    return join_path(store_dir(root), std::string(root_name(root)) + ".reg");
}

std::string full_key(RegistryRoot root, std::string_view key) {
    return std::string(root_name(root)) + "\\" + std::string(key);
}

RegistryKeys load(RegistryRoot root) {
    const std::string path = store_path(root);
    if (!path_exists(path)) {
        return {};
    }
    return parse_reg_text(read_text_file(path));
}

void save(RegistryRoot root, const RegistryKeys& keys) {
    const std::string path = store_path(root);
    const std::string temporary = path + ".new";
    write_text_file(temporary, format_reg_text(keys));
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        throw system_failure(last_system_error(), "Cannot write " + path);
    }
}

}  // namespace

void registry_write_values(RegistryRoot root, std::string_view key,
                           const std::vector<RegistryValue>& values) {
    if (root == RegistryRoot::current_user) {
        create_directories(store_dir(root));
    } else if (!is_directory(store_dir(root))) {
        throw system_failure(std::error_code(EACCES, std::generic_category()),
                             "Cannot open " + full_key(root, key));
    }
    RegistryKeys keys = load(root);
    std::vector<RegistryValue>& stored = keys[full_key(root, key)];
    for (const RegistryValue& value : values) {
        bool replaced = false;
        for (RegistryValue& existing : stored) {
            if (existing.name == value.name) {
                existing.data = value.data;
                replaced = true;
            }
        }
        if (!replaced) {
            stored.push_back(value);
        }
    }
    save(root, keys);
}

void registry_delete_key(RegistryRoot root, std::string_view key) {
    RegistryKeys keys = load(root);
    if (keys.erase(full_key(root, key)) == 0) {
        throw system_failure(std::error_code(ENOENT, std::generic_category()),
                             "Cannot delete " + full_key(root, key));
    }
    save(root, keys);
}

std::optional<std::vector<RegistryValue>> registry_read_values(RegistryRoot root,
                                                               std::string_view key) {
    RegistryKeys keys = load(root);
    auto found = keys.find(full_key(root, key));
    if (found == keys.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace zv
