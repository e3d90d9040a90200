#include "install/install.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "extract/plan_checks.h"
#include "install/identity.h"
#include "install/locations.h"
#include "install/payload.h"
#include "install/suite_shortcuts.h"
#include "install/uninstall_entry.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/file_copy.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/shortcuts.h"
#include "system/text.h"
#include "system/volume.h"

namespace zv {
namespace {

std::string compatibility_message(const std::string& destination) {
    return "Cannot update compatibility EXE:\n" + destination +
           "\n\nClose Zorvik apps and any window using this file, then run the installer again.";
}

constexpr std::uint64_t MEGABYTE = 1048576;

// The root-level copies: the application in the target and the name of its copy at the root.
constexpr std::pair<std::string_view, std::string_view> ROOT_COPIES[] = {
    {KELVANE_EXE, KELVANE_NAME},
    {QUOR_EXE, QUOR_NAME},
    {QUOR_EXE, VELNOR_NAME},
};

// The size of the regular file at *path*, 0 when there is none or it cannot be read.
std::uint64_t file_size_or_zero(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path file = fs_path(path);
    if (!std::filesystem::is_regular_file(std::filesystem::status(file, ec))) {
        return 0;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

std::vector<std::string> layout_components(std::string_view layout_path) {
    return split_path(layout_path, PathStyle::windows).components;
}

// The files that cleanup_local_state removes, in its order.
std::vector<std::string> local_state_files(const std::string& target) {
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
    return entries;
}

// Refuses a volume that has less room than the installation adds to it: the files to write, the
// root-level copies, the marker file and the uninstaller copy, each counted as what it adds over
// the file it replaces. Returns the room that is left besides.
std::uint64_t check_free_space(const std::string& target, const ExtractionPlan& plan) {
    std::vector<FileGrowth> others;
    for (const auto& [source_layout, name] : ROOT_COPIES) {
        const std::optional<std::uint64_t> size =
            planned_size(plan, layout_components(source_layout));
        others.push_back({size ? *size : file_size_or_zero(target_path(target, source_layout)),
                          file_size_or_zero(target_path(target, name))});
    }
    others.push_back(
        {target.size(), file_size_or_zero(target_path(target, INSTALL_LOCATION_FILE))});
    const std::string uninstaller = target_path(target, UNINSTALL_EXE_NAME);
    // An installer that cannot name its own file fails when it copies itself; the estimate
    // leaves it out.
    try {
        const std::string self = resolve_path(self_executable_path());
        if (!equals_ignoring_case(self, resolve_path(uninstaller))) {
            others.push_back({file_size_or_zero(self), file_size_or_zero(uninstaller)});
        }
    } catch (const std::system_error&) {
    }
    return check_free_space(plan, others);
}

// Copies made out of sight take their whole size until they replace the files at their names:
// they are made so only where the volume has that much room and this much more besides.
constexpr std::uint64_t SIDE_COPY_MARGIN = 16 * MEGABYTE;

// The size of the root-level copies once the payload is unpacked.
std::uint64_t root_copies_size(const std::string& target, const ExtractionPlan& plan) {
    std::uint64_t total = 0;
    for (const auto& [source_layout, name] : ROOT_COPIES) {
        const std::optional<std::uint64_t> size =
            planned_size(plan, layout_components(source_layout));
        total += size ? *size : file_size_or_zero(target_path(target, source_layout));
    }
    return total;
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

void check_path_lengths(const std::string& target, const ExtractionPlan& plan) {
    std::vector<std::string> paths = {
        target_path(target, UNINSTALL_EXE_NAME), target_path(target, INSTALL_LOCATION_FILE),
        target_path(target, QUOR_EXE), target_path(target, KELVANE_EXE)};
    for (const auto& [source, name] : ROOT_COPIES) {
        paths.push_back(target_path(target, name));
    }
    check_path_lengths(plan, paths);
}

void cleanup_local_state(const std::string& target) noexcept {
    try {
        for (const std::string& entry : local_state_files(target)) {
            remove_file_if_exists(entry);
        }
    } catch (const std::exception&) {
        // Removing local state is best effort.
    }
}

void ensure_root_compatibility_exes(const std::string& target) {
    // Where the volume has room for all of them at once, the copies are made side by side, each
    // out of sight until it is placed, and placed in order: a copy that fails leaves the ones
    // after it unmade, as copying them one after the other would.
    std::uint64_t whole = 0;
    for (const auto& [source_layout, name] : ROOT_COPIES) {
        whole += file_size_or_zero(target_path(target, source_layout));
    }
    bool side_by_side = false;
    try {
        side_by_side = volume_space(target).available >= whole + SIDE_COPY_MARGIN;
    } catch (const std::system_error&) {
        // Unknown room: one copy after the other, each over its file.
    }
    std::vector<std::unique_ptr<PreparedCopy>> copies;
    for (const auto& [source_layout, name] : ROOT_COPIES) {
        const std::string source = target_path(target, source_layout);
        copies.push_back(path_exists(source) && side_by_side
                             ? std::make_unique<PreparedCopy>(source, target_path(target, name))
                             : nullptr);
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const std::string source = target_path(target, ROOT_COPIES[i].first);
        if (!copies[i] && !path_exists(source)) {
            continue;
        }
        const std::string destination = target_path(target, ROOT_COPIES[i].second);
        try {
            if (copies[i]) {
                copies[i]->place();
            } else {
                copy_file_with_times(source, destination);
            }
        } catch (const std::system_error& failure) {
            if (!is_access_denied(failure.code())) {
                throw;
            }
            rethrow_as(compatibility_message(destination));
        }
    }
}

namespace {

// Where the uninstaller copy comes from and goes to.
struct UninstallerCopy {
    std::string source;
    std::string destination;
    // Started from the copy itself: nothing to copy. A link at the copy's name that leads to the
    // installer is no copy, though: the uninstall entry would die with the file it leads to.
    bool in_place = false;
};

UninstallerCopy uninstaller_copy(const std::string& target) {
    UninstallerCopy copy;
    copy.source = resolve_path(self_executable_path());
    copy.destination = target_path(target, UNINSTALL_EXE_NAME);
    copy.in_place = !is_link(copy.destination) &&
                    equals_ignoring_case(copy.source, resolve_path(copy.destination));
    return copy;
}

// Starts making the uninstaller copy out of sight, unless there is nothing to copy, the
// installer cannot name its own file (which its step then reports), or the room that the
// installation leaves (*spare*) would not hold it and the root-level copies (*root_copies*) made
// side by side.
std::unique_ptr<PreparedCopy> prepare_uninstaller(const std::string& target, std::uint64_t spare,
                                                  std::uint64_t root_copies) {
    try {
        const UninstallerCopy copy = uninstaller_copy(target);
        if (copy.in_place ||
            spare < file_size_or_zero(copy.source) + root_copies + SIDE_COPY_MARGIN) {
            return nullptr;
        }
        return std::make_unique<PreparedCopy>(copy.source, copy.destination);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

// Places the uninstaller copy: the one *prepared* ahead of time when there is one.
void place_uninstaller(const std::string& target, PreparedCopy* prepared) {
    const UninstallerCopy copy = uninstaller_copy(target);
    if (copy.in_place) {
        return;
    }
    if (prepared != nullptr) {
        prepared->place();
    } else {
        copy_file_with_times(copy.source, copy.destination);
    }
    // A downloaded installer carries the mark of the web, and the copy with it: the uninstall
    // entry's program would then be questioned at each start. Only a convenience: a mark that
    // cannot go (a read-only copy, a stream a security program guards) leaves the installation as
    // complete as it is.
    try {
        remove_download_mark(copy.destination);
    } catch (const std::exception&) {
    }
}

}  // namespace

void install_uninstaller(const std::string& target) {
    place_uninstaller(target, nullptr);
}

std::string perform_install(const std::string& requested, const ArchiveLocation& payload,
                            const InstallOptions& options, const ProgressCallback& progress) {
    // The uninstall entry is started from wherever the system's program list runs, so every
    // path that the installation records names the folder absolutely.
    const std::string target = normalize_path(absolute_path(requested));
    create_directories(target);
    // Everything that can refuse the payload is decided before the first change: the archive and
    // its member list, the length of the paths, the free space. Files that the state cleanup
    // removes are written again whatever they hold now.
    const ExtractionPlan plan =
        plan_extraction(payload, target, payload_rules(), local_state_files(target));
    check_path_lengths(target, plan);
    const std::uint64_t spare = check_free_space(target, plan);
    // The uninstaller copy is made while the payload is unpacked, out of sight: it takes its name
    // at its step of the sequence, and a failure before that leaves nothing of it.
    const std::unique_ptr<PreparedCopy> uninstaller =
        prepare_uninstaller(target, spare, root_copies_size(target, plan));
    cleanup_local_state(target);
    extract_planned(plan, progress);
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
        create_shortcut(SHORTCUT_VARIABLE_PREFIX, join_path(folder, QUOR_SHORTCUT_NAME), quor, apps,
                        quor_icon);
        create_shortcut(SHORTCUT_VARIABLE_PREFIX, join_path(folder, KELVANE_SHORTCUT_NAME), kelvane,
                        apps, kelvane_icon);
    };
    if (options.desktop_shortcuts) {
        make_shortcuts(desktop_dir());
    }
    if (options.start_menu_shortcuts) {
        make_shortcuts(start_menu_dir());
    }

    create_directories(target_path(target, CONFIG_DIR));
    write_text_file(target_path(target, INSTALL_LOCATION_FILE), target);
    place_uninstaller(target, uninstaller.get());
    register_uninstall_entry(target);
    return target;
}

}  // namespace zv
