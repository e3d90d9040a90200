// The packaged ZorvikVelnorSetup.exe under Wine, as a user downloads it: one file in an otherwise
// empty folder, that installs, leaves a complete copy of itself as the uninstaller, still
// installs once it has been signed, and refuses at once when the download is damaged.
#include <filesystem>

#include "wine/wine_test.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string PACKAGED = ZV_WINDOWS_BUILD_DIR "/packaged/ZorvikVelnorSetup.exe";
const std::string DAMAGED = "The installer is damaged; download it again.";

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

class PackagedExecutable : public WineTest {
  protected:
    // The run folders in the prefix's temporary folder.
    std::vector<std::string> run_folders() const {
        return entries_starting_with(temp(), "zorvik-setup-");
    }

    // *bytes* as ZorvikVelnorSetup.exe alone in a new folder, as a download.
    std::string download(const std::string& bytes, const std::string& name = "Downloads") const {
        const std::string program = path(name + "/ZorvikVelnorSetup.exe");
        write_file(program, bytes);
        return program;
    }

    // Waits for the installer's main window and closes it from its title bar; returns its class
    // and the size of its inner area.
    std::string close_main_window() const {
        const std::string report = path("windows.txt");
        fs::remove(report);
        RunResult run = run_wine({world_->helper(), "windows", windows_path(report), "1"});
        EXPECT_EQ(run.exit_status, 0) << "no installer window appeared";
        if (run.exit_status != 0) {
            return "";
        }
        // toplevel INDEX CLASS OWNER STYLE FRAME CLIENT, the areas as "x y width height"
        const std::vector<std::string> main = fields_of(lines_of(read_file(report)).at(0));
        run = run_wine({world_->helper(), "close", "0"});
        EXPECT_EQ(run.exit_status, 0) << "the window did not close";
        const std::size_t size = main.at(6).find(' ', main.at(6).find(' ') + 1);
        return main.at(2) + " " + main.at(6).substr(size + 1);
    }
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
        EXPECT_EQ(close_main_window(), "TkTopLevel 760 500");
        EXPECT_EQ(window.wait(30), 0) << window.out();
    }
    wait_for_wine_processes();
    // The run folder went with the process.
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
        EXPECT_EQ(answer_box("ok"), DAMAGED + "\tok\tok") << what;
        EXPECT_EQ(window.wait(30), 1) << what;
        EXPECT_EQ(run_folders(), std::vector<std::string>{}) << what;
    }
}

}  // namespace
}  // namespace zv::test
