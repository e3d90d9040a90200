// The packaged ZorvikVelnorSetup.exe under Wine, as a user downloads it: one file in an otherwise
// empty folder, that installs, leaves a complete copy of itself as the uninstaller, still
// installs once it has been signed, and refuses at once when the download is damaged.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "install/identity.h"
#include "support/sandbox.h"
#include "wine/wine_world.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string PACKAGED = ZV_WINDOWS_BUILD_DIR "/packaged/ZorvikVelnorSetup.exe";
const std::string HKCU_KEY = "HKCU\\" + std::string(UNINSTALL_REG_KEY);
const std::string HKLM_KEY = "HKLM\\" + std::string(UNINSTALL_REG_KEY);
const std::string DAMAGED = "The installer is damaged; download it again.";

// Waits up to 15 s for *condition*.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 300 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

class PackagedExecutable : public ::testing::Test {
  protected:
    void SetUp() override {
        world_ = &WineWorld::get();
        std::string pattern = (fs::temp_directory_path() / "zv-wine-package-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::setenv("ZV_WINE_TEST_DIR", windows_path(dir_).c_str(), 1);
    }

    void TearDown() override {
        wait_for_wine_processes();
        run_wine({"reg", "delete", HKCU_KEY, "/f"});
        run_wine({"reg", "delete", HKLM_KEY, "/f"});
        for (const std::string& name : run_folders()) {
            fs::remove_all(temp() + "/" + name);
        }
        fs::remove_all(dir_);
    }

    std::string path(const std::string& relative) const { return dir_ + "/" + relative; }
    WineFolder folder(const std::string& relative) const {
        return {windows_path(path(relative)), path(relative)};
    }
    std::string temp() const { return world_->folder("TEMP").linux_path; }

    // The run folders in the prefix's temporary folder.
    std::vector<std::string> run_folders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("zorvik-setup-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    // *bytes* as ZorvikVelnorSetup.exe alone in a new folder, as a download.
    std::string download(const std::string& bytes, const std::string& name = "Downloads") const {
        const std::string program = path(name + "/ZorvikVelnorSetup.exe");
        write_file(program, bytes);
        return program;
    }

    // Runs the helper's command that waits for the installer's main window and closes it.
    std::string close_main_window() const {
        const std::string report = path("window.txt");
        fs::remove(report);
        const RunResult run = run_wine({world_->helper(), "close-window", windows_path(report)});
        EXPECT_EQ(run.exit_status, 0) << "no installer window appeared";
        return exists(report) ? read_file(report) : "";
    }

    std::string answer_box(const std::string& button) const {
        const std::string report = path("box.txt");
        fs::remove(report);
        const RunResult run =
            run_wine({world_->helper(), "answer-box", windows_path(report), button});
        EXPECT_EQ(run.exit_status, 0) << "no message box to answer with " << button;
        return exists(report) ? read_file(report) : "";
    }

    const WineWorld* world_ = nullptr;
    std::string dir_;
};

TEST_F(PackagedExecutable, AloneItInstallsAndLeavesACompleteCopyThatOpensTheWindowAndUninstalls) {
    const std::string packaged = read_file(PACKAGED);
    const std::string program = download(packaged);
    const WineFolder target = folder("Programs/Zorvik Velnor");

    RunResult run = run_wine({program, "--smoke-install", target.windows});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target.windows + "\n");
    for (const char* file : {"apps/Zorvik Quor.exe", "apps/Zorvik Kelvane.exe",
                             "assets/quor/zorvik_quor_workspace_logo_120.ico",
                             "config/zorvik_quor_settings.json", "Zorvik Velnor.exe"}) {
        EXPECT_TRUE(exists(target.linux_path + "/" + file)) << file;
    }
    EXPECT_EQ(read_file(target.linux_path + "/Zorvik Uninstall.exe"), packaged);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("Downloads")), fs::directory_iterator()),
              1);
    EXPECT_EQ(run_folders(), std::vector<std::string>{});

    // The copy, with the download gone, opens the installer window again...
    fs::remove_all(path("Downloads"));
    const std::string uninstaller = target.linux_path + "/Zorvik Uninstall.exe";
    {
        WineProcess window({uninstaller});
        EXPECT_EQ(close_main_window(), "Zorvik Velnor\t760x500\n");
        EXPECT_EQ(window.wait(30), 0) << window.out();
    }
    wait_for_wine_processes();
    // (its fonts released, so that the run's folder could go with it)
    EXPECT_EQ(run_folders(), std::vector<std::string>{});

    // ...and removes the installation, itself included.
    run = run_wine({uninstaller, "--uninstall", "--quiet", target.windows});
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    wait_for_wine_processes();
    EXPECT_TRUE(eventually([&] { return !exists(target.linux_path); }));
}

TEST_F(PackagedExecutable, SignedWithAuthenticodeItStillInstalls) {
    // A throwaway key and certificate, made for this test only.
    const RunResult made =
        run_program("/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                         path("key.pem"), "-out", path("cert.pem"), "-days", "1",
                                         "-subj", "/CN=Zorvik Velnor test signing"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    fs::create_directories(path("Signed"));
    const std::string program = path("Signed/ZorvikVelnorSetup.exe");
    const RunResult signing =
        run_program("/usr/bin/osslsigncode",
                    {"sign", "-certs", path("cert.pem"), "-key", path("key.pem"), "-n",
                     "Zorvik Velnor Setup", "-h", "sha256", "-in", PACKAGED, "-out", program});
    ASSERT_EQ(signing.exit_status, 0) << signing.out << signing.err;
    const std::string signed_bytes = read_file(program);
    ASSERT_GT(signed_bytes.size(), fs::file_size(PACKAGED));
    const RunResult verified = run_program("/usr/bin/osslsigncode",
                                           {"verify", "-CAfile", path("cert.pem"), "-in", program});
    EXPECT_EQ(verified.exit_status, 0) << verified.out << verified.err;

    const WineFolder target = folder("Zorvik Velnor");
    const RunResult run = run_wine({program, "--smoke-install", target.windows});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_TRUE(exists(target.linux_path + "/apps/Zorvik Kelvane.exe"));
    // The uninstaller is the signed file, signature and all.
    EXPECT_EQ(read_file(target.linux_path + "/Zorvik Uninstall.exe"), signed_bytes);
}

TEST_F(PackagedExecutable, ADamagedDownloadIsRefusedAtOnceAndNothingIsTouched) {
    const std::string packaged = read_file(PACKAGED);
    std::string flipped = packaged;
    flipped[flipped.size() - 5000] ^= 0x10;
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", packaged.substr(0, packaged.size() - 70000)},
        {"a byte changed", flipped},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string program = download(bytes, what);
        const WineFolder target = folder(std::string(what) + " target/Zorvik Velnor");
        const RunResult run = run_wine({program, "--smoke-install", target.windows});
        EXPECT_EQ(run.exit_status, 1) << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(run.err, DAMAGED + "\n") << what;
        EXPECT_FALSE(exists(path(std::string(what) + " target"))) << what;

        // Started by a double click, it says so in a box and opens no window.
        WineProcess window({program});
        EXPECT_EQ(answer_box("ok"), DAMAGED + "\tok\tok\n") << what;
        EXPECT_EQ(window.wait(30), 1) << what;
        EXPECT_EQ(run_folders(), std::vector<std::string>{}) << what;
    }
}

}  // namespace
}  // namespace zv::test
