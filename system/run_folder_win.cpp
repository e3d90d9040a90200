// A process is named by its id and its creation time (a FILETIME).
#include <windows.h>

#include "system/environment.h"
#include "system/error.h"
#include "system/run_folder.h"
#include "system/windows_support.h"

namespace zv {
namespace {

std::uint64_t creation_time(HANDLE process) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

}  // namespace

RunFolderOwner current_run_owner() {
    return {GetCurrentProcessId(), creation_time(GetCurrentProcess())};
}

bool run_owner_may_be_running(const RunFolderOwner& owner) {
    if (owner.pid > MAXDWORD) {
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                 static_cast<DWORD>(owner.pid));
    if (process == nullptr) {
        // No such process; any other refusal (another user's process) counts as running.
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
                         creation_time(process) == owner.start_time;
    CloseHandle(process);
    return running;
}

void create_private_directory(const std::string& path) {
    // The temporary folder is the user's own; a new folder inherits its permissions.
    if (!CreateDirectoryW(win32_path(path).c_str(), nullptr)) {
        throw system_failure(last_system_error(), "Cannot create the folder " + path);
    }
}

}  // namespace zv
