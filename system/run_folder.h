// A folder of this run's own under the temporary folder, for files the program needs only while
// it runs: the resources a packaged installer unpacks, Tcl's script library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The folder of this run: made on the first call, new and empty, and removed with everything in
// it when the process ends normally. The first call also removes the folders that earlier runs
// left behind (a process that crashed or was killed). Throws when the folder cannot be made.
const std::string& run_folder();

// Run folders are named "zorvik-setup-<process id>-<start time in hex>": the pair names one
// process for good, even after its id has been given to another.
struct RunFolderOwner {
    std::uint64_t pid = 0;
    std::uint64_t start_time = 0;
    bool operator==(const RunFolderOwner&) const = default;
};
std::string run_folder_name(const RunFolderOwner& owner);
// The process a folder name belongs to; nothing for a name of another form.
std::optional<RunFolderOwner> run_folder_owner(std::string_view name);

// Removes the run folders directly in *parent* whose process has ended, never *own_name*. Never
// fails; what cannot be removed now is tried again by a later run.
void remove_abandoned_run_folders(const std::string& parent, std::string_view own_name) noexcept;

// Platform operations.
// This process's start time as the system measures it (the same measure as below).
RunFolderOwner current_run_owner();
// Whether the process *owner* names may still run: true unless the system says that no process
// with that id and start time exists (another user's process, which cannot be asked, counts as
// running).
bool run_owner_may_be_running(const RunFolderOwner& owner);
// Makes the folder *path*, which must not exist yet, accessible to this user only where the
// temporary folder is shared.
void create_private_directory(const std::string& path);

}  // namespace zv
