#include "install/install.h"

#include "install/identity.h"
#include "install/locations.h"
#include "install/paths.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/files.h"
#include "system/shortcuts.h"
#include "system/text.h"
#include "system/uninstall_entry.h"

namespace zv {
namespace {

std::string compatibility_message(const std::string& destination) {
    return "Cannot update compatibility EXE:\n" + destination +
           "\n\nClose Zorvik apps and any window using this file, then run the installer again.";
}

bool glob_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool matches_pattern_ignoring_case(const std::string& pattern, const std::string& name) {
    return glob_match(to_lower(pattern), to_lower(name));
}

void cleanup_local_state(const std::string& target) noexcept {
    try {
        std::vector<std::string> entries;
        for (std::string_view file :
             {KELVANE_SESSION_FILE, KELVANE_PREFS_FILE, QUOR_SETTINGS_FILE, KELVANE_SECRET_FILE}) {
            entries.push_back(target_path(target, file));
        }
        const std::string runtime = target_path(target, RUNTIME_DIR);
        if (is_directory(runtime)) {
            for (const std::string& name : list_directory(runtime)) {
                if (matches_pattern_ignoring_case(std::string(QUOR_TARGETS_PATTERN), name)) {
                    entries.push_back(join_path(runtime, name));
                }
            }
        }
        const std::string common = terminal_common_files_dir();
        entries.push_back(join_path(common, "ZORVIK_PUBLIC_INDICATORS.cfg"));
        entries.push_back(join_path(common, "ZORVIK_PUBLIC_INDICATORS.ack"));
        for (const std::string& entry : entries) {
            remove_file_if_exists(entry);
        }
    } catch (const std::exception&) {
        // Removing local state is best effort.
    }
}

void ensure_root_compatibility_exes(const std::string& target) {
    const std::pair<std::string_view, std::string_view> copies[] = {
        {KELVANE_EXE, KELVANE_NAME},
        {QUOR_EXE, QUOR_NAME},
        {QUOR_EXE, VELNOR_NAME},
    };
    for (const auto& [source_layout, name] : copies) {
        const std::string source = target_path(target, source_layout);
        if (!path_exists(source)) {
            continue;
        }
        const std::string destination = target_path(target, name);
        try {
            copy_file_with_times(source, destination);
        } catch (const std::system_error& failure) {
            if (!is_access_denied(failure.code())) {
                throw;
            }
            rethrow_as(compatibility_message(destination));
        }
    }
}

void install_uninstaller(const std::string& target) {
    const std::string source = resolve_path(self_executable_path());
    const std::string destination = target_path(target, UNINSTALL_EXE_NAME);
    // Started from the copy itself: nothing to copy. A link at the copy's name that leads to the
    // installer is no copy, though: the uninstall entry would die with the file it leads to.
    if (!is_link(destination) && equals_ignoring_case(source, resolve_path(destination))) {
        return;
    }
    copy_file_with_times(source, destination);
}

std::string perform_install(const std::string& requested, const std::string& payload_zip,
                            bool make_desktop_shortcuts, bool make_start_shortcuts,
                            const ProgressCallback& progress) {
    // The uninstall entry is started from wherever the system's program list runs, so every
    // path that the installation records names the folder absolutely.
    const std::string target = normalize_path(absolute_path(requested));
    create_directories(target);
    cleanup_local_state(target);
    extract_payload(payload_zip, target, progress);
    ensure_root_compatibility_exes(target);

    const std::string quor = target_path(target, QUOR_EXE);
    const std::string kelvane = target_path(target, KELVANE_EXE);
    const std::string quor_icon = target_path(target, QUOR_ICON);
    std::string kelvane_icon = target_path(target, KELVANE_ICON);
    if (!path_exists(kelvane_icon)) {
        kelvane_icon = quor_icon;
    }
    if (!path_exists(quor) || !path_exists(kelvane)) {
        throw InstallerError("Installed EXE files were not found after extraction.");
    }

    const std::string apps = target_path(target, APPS_DIR);
    const auto make_shortcuts = [&](const std::string& folder) {
        create_shortcut(join_path(folder, QUOR_SHORTCUT_NAME), quor, apps, quor_icon);
        create_shortcut(join_path(folder, KELVANE_SHORTCUT_NAME), kelvane, apps, kelvane_icon);
    };
    if (make_desktop_shortcuts) {
        make_shortcuts(desktop_dir());
    }
    if (make_start_shortcuts) {
        make_shortcuts(start_menu_dir());
    }

    create_directories(target_path(target, CONFIG_DIR));
    write_text_file(target_path(target, INSTALL_LOCATION_FILE), target);
    install_uninstaller(target);
    register_uninstall_entry(target);
    return target;
}

}  // namespace zv
