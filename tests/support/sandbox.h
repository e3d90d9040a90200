// Test helpers: a private temporary folder with the user's environment pointed into it, files
// written and read in one call, and the built program run as a child process.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zv::test {

// A fresh temporary folder, removed with everything in it at the end of the test. While it
// lives, HOME, LOCALAPPDATA, APPDATA, USERPROFILE and TEMP point into it, so nothing outside
// changes; the previous values come back afterwards.
class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const;
    // Lets other users pass through the root to what lies below it (without listing it).
    void open_to_others() const;

  private:
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Sets or clears an environment variable for the rest of the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

void write_file(const std::string& path, const std::string& contents);
// Copies the program at *from* to *to*, in a folder made for it if need be; returns *to*.
std::string copy_program(const std::string& from, const std::string& to);
std::string read_file(const std::string& path);
bool exists(const std::string& path);

// Modification times of the files below *folder*, by path.
std::map<std::string, std::filesystem::file_time_type> file_times(const std::string& folder);

// The contents of the files below *folder*, by their path relative to it ("/"-separated).
std::map<std::string, std::string> files_below(const std::string& folder);

// The same small payload written by each of several real ZIP writers
// (tests/fixtures/make-writer-payloads.sh): <writer>.zip in writer_payloads_dir(), and beside it
// <writer>.expected/, the files an installation of it holds below the installation folder.
inline std::string writer_payloads_dir() {
    return ZV_WRITER_PAYLOADS;
}
inline const std::vector<std::string>& zip_writers() {
    static const std::vector<std::string> writers = {"info-zip", "info-zip-streamed", "bsdtar",
                                                     "7zip", "python-stream"};
    return writers;
}

struct RunResult {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// Runs *program* with *arguments* in *working_dir* (the current folder when empty), standard
// input closed, and returns its exit status and output.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_dir = "");

// Root may change anything, so what a user may not do is tried as the unprivileged user nobody,
// through util-linux's setpriv; that needs the tests to run as root.
inline constexpr int NOBODY_ID = 65534;
inline const std::string SETPRIV = "/usr/bin/setpriv";
bool can_run_as_nobody();

// Gives every entry below *folder*, not *folder* itself, to nobody.
void give_to_nobody(const std::string& folder);

// The arguments of setpriv that run *command* (the program and its arguments) as nobody.
std::vector<std::string> as_nobody(const std::vector<std::string>& command);

// The built installer, which finds its resources beside itself.
inline std::string installer_program() {
    return ZV_PROGRAM;
}

// The packaged installer, which carries the demo payload and assets in its own file.
inline std::string packaged_installer_program() {
    return ZV_PACKAGED_PROGRAM;
}

// The program that make_package packs into a packaged installer.
inline std::string package_stub_program() {
    return ZV_PACKAGE_STUB;
}

// The tool that makes a packaged installer (resources/make_package.cpp).
inline std::string make_package_program() {
    return ZV_MAKE_PACKAGE;
}

}  // namespace zv::test
