#include "install/locations.h"

#include "install/identity.h"
#include "system/environment.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"

namespace zv {
namespace {

// A set variable is used unchanged; an unset one falls back to a folder under the home folder.
std::string env_or_home(const char* name, std::string_view fallback_below_home) {
    if (auto value = get_env(name)) {
        return *value;
    }
    const std::string home = home_dir();
    return fallback_below_home.empty() ? home : target_path(home, fallback_below_home);
}

}  // namespace

std::string target_path(std::string_view target, std::string_view layout_path) {
    std::string relative(layout_path);
    const char sep = path_separator(native_path_style());
    for (char& c : relative) {
        if (c == '/') {
            c = sep;
        }
    }
    return join_path(target, relative);
}

std::string resource_dir() {
    return parent_path(resolve_path(self_executable_path()));
}

std::string resource_path(std::string_view name) {
    return join_path(resource_dir(), name);
}

std::string default_install_dir() {
    return target_path(env_or_home("LOCALAPPDATA", "AppData/Local"),
                       "Programs/" + std::string(PRODUCT_NAME));
}

std::string desktop_dir() {
    return target_path(env_or_home("USERPROFILE", ""), "Desktop");
}

std::string start_menu_dir() {
    return target_path(env_or_home("APPDATA", "AppData/Roaming"),
                       "Microsoft/Windows/Start Menu/Programs/Zorvik");
}

std::string terminal_common_files_dir() {
    return target_path(get_env("APPDATA").value_or(""), "MetaQuotes/Terminal/Common/Files");
}

bool is_existing_install(const std::string& target) {
    for (std::string_view entry : {QUOR_EXE, KELVANE_EXE, INSTALL_LOCATION_FILE}) {
        if (path_exists(target_path(target, entry))) {
            return true;
        }
    }
    return false;
}

bool is_safe_install_target(const std::string& target) {
    std::string resolved;
    try {
        resolved = resolve_path(target);
    } catch (const std::exception&) {
        return false;
    }
    if (is_root_path(resolved)) {
        return false;
    }
    if (!equals_ignoring_case(last_component(resolved), PRODUCT_NAME)) {
        return false;
    }
    return is_existing_install(resolved);
}

}  // namespace zv
