// The Wine world of the Wine tests (made by tests/wine/wine-prefix.sh, named by ZV_WINE_ROOT) and
// what the tests do in it: run Windows programs, hold processes in the background, translate
// paths, read the registry back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/sandbox.h"
#include "system/registry.h"

namespace zv::test {

// One of the user's folders of the prefix, as Windows and Linux name it.
struct WineFolder {
    std::string windows;
    std::string linux_path;
};

class WineWorld {
  public:
    // The world of this test run; the first call points this process's environment at it
    // (WINEPREFIX, HOME, DISPLAY, ...), so that every child finds it.
    static const WineWorld& get();

    const std::string& root() const { return root_; }
    // Its copy of zv-wine-helper.exe (see tests/wine/doubles/wine_helper.cpp).
    std::string helper() const { return root_ + "/zv-wine-helper.exe"; }
    // USERPROFILE, APPDATA, LOCALAPPDATA or TEMP.
    const WineFolder& folder(const std::string& variable) const { return folders_.at(variable); }

  private:
    WineWorld();
    std::string root_;
    std::map<std::string, WineFolder> folders_;
};

// A Linux path as Wine's drive Z: shows it.
std::string windows_path(const std::string& linux_path);

// Runs a Windows program under Wine and waits for it; *working_dir* (a Linux path on drive Z:,
// this process's current folder when empty) becomes its current folder.
RunResult run_wine(const std::vector<std::string>& arguments, const std::string& working_dir = "");

// A Windows program started under Wine that the test does not wait for at once. Its output
// goes to files; a process still running when the object goes is killed.
class WineProcess {
  public:
    explicit WineProcess(const std::vector<std::string>& arguments);
    ~WineProcess();
    WineProcess(const WineProcess&) = delete;
    WineProcess& operator=(const WineProcess&) = delete;

    // Waits for the end, for up to *bound*, and returns the exit status; -1 when it did not end
    // (then it is killed).
    int wait(std::chrono::seconds bound = WAIT_BOUND);
    std::string out() const;

  private:
    pid_t pid_ = -1;
    std::string out_path_;
};

// Waits for every process of the prefix to end (the deferred removal's script among them), then
// for the server to go, for up to WAIT_BOUND.
void wait_for_wine_processes();

// The values of a registry key as `reg export` writes them; nothing when the key is missing.
// *key* is a full name such as "HKCU\Software\...".
std::optional<std::vector<RegistryValue>> exported_values(const std::string& key,
                                                          const std::string& scratch_dir);

// Text of UTF-16LE bytes (with or without byte-order mark) as UTF-8.
std::string utf8_from_utf16le(const std::string& bytes);

}  // namespace zv::test
