// What the executable-level Wine tests share: the executable and its demo payload, the fixture
// that gives each test a folder of its own and leaves the prefix as it found it, and the checks
// of a finished installation.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "install/identity.h"
#include "support/eventually.h"
#include "support/sandbox.h"
#include "system/registry.h"
#include "wine/wine_world.h"

namespace zv {

void PrintTo(const RegistryValue& value, std::ostream* out);

namespace test {

inline const std::string EXE = ZV_WINDOWS_BUILD_DIR "/ZorvikVelnorSetup.exe";
inline const std::string DEMO_PAYLOAD = ZV_WINDOWS_BUILD_DIR "/zorvik_velnor_payload.zip";
// The uninstall entry's key, as the program list looks for it of the user and of the machine.
inline const std::string HKCU_KEY =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorvik Velnor";
inline const std::string HKLM_KEY =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorvik Velnor";

// The values of a key by name: `reg export` lists them in its own order.
std::map<std::string, RegistryValue> by_name(const std::vector<RegistryValue>& values);

// The files of a payload archive by their path below the installation folder ("/"-separated).
std::map<std::string, std::string> payload_files(const std::string& archive_path);

// Today as the registry entry's InstallDate writes it.
std::string local_date();

std::vector<std::string> lines_of(const std::string& text);

// The tab-separated fields of *line*, as the helper reports them.
std::vector<std::string> fields_of(const std::string& line);

// Names in *folder* that begin with *prefix*.
std::vector<std::string> entries_starting_with(const std::string& folder,
                                               const std::string& prefix);

// A process of the helper that holds files open, as a running program holds its image; a copy
// of the helper named like a suite application plays that application.
class Holder {
  public:
    Holder(const std::string& ready, const std::string& program, std::vector<std::string> files)
        : ready_(ready), process_([&] {
              std::filesystem::remove(ready);
              std::filesystem::remove(ready + ".release");
              std::vector<std::string> arguments = {program, "hold", windows_path(ready)};
              arguments.insert(arguments.end(), files.begin(), files.end());
              return arguments;
          }()) {
        if (!eventually([this] { return exists(ready_); })) {
            throw std::runtime_error("the holder did not start: " + process_.out());
        }
        pid_ = read_file(ready_);
    }
    ~Holder() { release(); }

    // Lets the holder end and returns its exit status (-1 when it had to be killed).
    int release() {
        if (!released_) {
            released_ = true;
            write_file(ready_ + ".release", "");
            status_ = process_.wait();
        }
        return status_;
    }
    // Whether it ends by itself (or is ended), within WAIT_BOUND.
    bool ends() {
        released_ = true;
        status_ = process_.wait();
        return status_ != -1;
    }
    const std::string& pid() const { return pid_; }

  private:
    std::string ready_;
    WineProcess process_;
    std::string pid_;
    bool released_ = false;
    int status_ = -1;
};

class WineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Everything a test may have left in the prefix goes, whatever the test's outcome.
    void TearDown() override;

    std::string path(const std::string& relative) const { return dir_ + "/" + relative; }

    // A folder of this test, as both systems name it.
    WineFolder folder(const std::string& relative) const {
        return {windows_path(path(relative)), path(relative)};
    }

    WineFolder default_target() const;
    std::string temp() const { return world_->folder("TEMP").linux_path; }
    std::string start_menu() const;
    std::vector<std::string> shortcuts() const;

    // What a double logged in this test.
    std::string log(const std::string& tool) const;

    void smoke_install(const WineFolder& target, const std::string& exe = EXE) const;

    // Checks an installation of the demo payload made on *date_before* or later: the payload,
    // the root-level copies, the uninstaller, the marker file and every value of the entry.
    void expect_installed(const WineFolder& target, const std::string& date_before) const;

    // Answers the installer's next message box with *button* ("none" leaves it open) and
    // returns what it showed: "<message>\t<buttons>\t<default button>".
    std::string answer_box(const std::string& button) const;

    const WineWorld* world_ = nullptr;
    std::string dir_;
};

}  // namespace test
}  // namespace zv
