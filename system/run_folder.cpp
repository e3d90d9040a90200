#include "system/run_folder.h"

#include <charconv>

#include "install/paths.h"
#include "system/environment.h"
#include "system/files.h"

namespace zv {
namespace {

constexpr std::string_view PREFIX = "zorvik-setup-";

class RunFolder {
  public:
    RunFolder() {
        const std::string parent = temp_dir();
        const std::string name = run_folder_name(current_run_owner());
        remove_abandoned_run_folders(parent, name);
        path_ = join_path(parent, name);
        create_private_directory(path_);
    }
    ~RunFolder() { remove_tree_best_effort(path_); }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

const std::string& run_folder() {
    static const RunFolder folder;
    return folder.path();
}

std::string run_folder_name(const RunFolderOwner& owner) {
    char hex[17];
    const auto end = std::to_chars(hex, hex + sizeof hex, owner.start_time, 16).ptr;
    return std::string(PREFIX) + std::to_string(owner.pid) + "-" + std::string(hex, end);
}

std::optional<RunFolderOwner> run_folder_owner(std::string_view name) {
    if (name.substr(0, PREFIX.size()) != PREFIX) {
        return std::nullopt;
    }
    name.remove_prefix(PREFIX.size());
    const char* const last = name.data() + name.size();
    RunFolderOwner owner;
    const auto [pid_end, pid_error] = std::from_chars(name.data(), last, owner.pid);
    if (pid_error != std::errc() || pid_end == name.data() || pid_end == last || *pid_end != '-') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(pid_end + 1, last, owner.start_time, 16);
    if (error != std::errc() || end == pid_end + 1 || end != last) {
        return std::nullopt;
    }
    // Only the form this program writes: no sign, no leading zeros, lower-case digits.
    if (run_folder_name(owner) != std::string(PREFIX) + std::string(name)) {
        return std::nullopt;
    }
    return owner;
}

void remove_abandoned_run_folders(const std::string& parent, std::string_view own_name) noexcept {
    try {
        for (const std::string& name : list_directory(parent)) {
            const std::optional<RunFolderOwner> owner = run_folder_owner(name);
            if (owner && name != own_name && !run_owner_may_be_running(*owner)) {
                remove_tree_best_effort(join_path(parent, name));
            }
        }
    } catch (const std::exception&) {
        // Tried again by the next run.
    }
}

}  // namespace zv
