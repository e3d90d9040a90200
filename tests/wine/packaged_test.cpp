// The packaged ZorvikVelnorSetup.exe under Wine, as a user downloads it: one file in an otherwise
// empty folder, that installs, leaves a complete copy of itself as the uninstaller, still
// installs once it has been signed, refuses at once when the download is damaged, writes nothing
// to the temporary folder and runs only the Tcl code it carries.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>

#include "wine/wine_test.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string PACKAGED = ZV_WINDOWS_BUILD_DIR "/packaged/ZorvikVelnorSetup.exe";
const std::string DAMAGED = "The installer is damaged; download it again.";

// Every file and folder below *folder*, with the size of each file.
std::set<std::string> tree_of(const std::string& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string line = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file()) {
            line += " " + std::to_string(entry.file_size());
        }
        entries.insert(line);
    }
    return entries;
}

class PackagedExecutable : public WineTest {
  protected:
    // What the prefix's temporary folder holds: every file and folder below it.
    std::set<std::string> temp_contents() const { return tree_of(temp()); }

    // *bytes* as ZorvikVelnorSetup.exe alone in a new folder, as a download.
    std::string download(const std::string& bytes, const std::string& name = "Downloads") const {
        const std::string program = path(name + "/ZorvikVelnorSetup.exe");
        write_file(program, bytes);
        return program;
    }

    // Waits for the installer's main window; returns its class and the size of its inner area.
    std::string main_window() const {
        const std::string report = path("windows.txt");
        fs::remove(report);
        const RunResult run = run_wine({world_->helper(), "windows", windows_path(report), "1"});
        EXPECT_EQ(run.exit_status, 0) << "no installer window appeared";
        if (run.exit_status != 0) {
            return "";
        }
        // toplevel INDEX CLASS OWNER STYLE FRAME CLIENT, the areas as "x y width height"
        const std::vector<std::string> main = fields_of(lines_of(read_file(report)).at(0));
        const std::size_t size = main.at(6).find(' ', main.at(6).find(' ') + 1);
        return main.at(2) + " " + main.at(6).substr(size + 1);
    }

    // Closes the installer's main window from its title bar.
    void close_main_window() const {
        const RunResult run = run_wine({world_->helper(), "close", "0"});
        EXPECT_EQ(run.exit_status, 0) << "the window did not close";
    }
};

TEST_F(PackagedExecutable, AloneItInstallsAndLeavesACompleteCopyThatOpensTheWindowAndUninstalls) {
    const std::string packaged = read_file(PACKAGED);
    const std::string program = download(packaged);
    const WineFolder target = folder("Programs/Zorvik Velnor");
    const std::set<std::string> temp_before = temp_contents();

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
    EXPECT_EQ(temp_contents(), temp_before);

    // The copy, with the download gone, opens the installer window again...
    fs::remove_all(path("Downloads"));
    const std::string uninstaller = target.linux_path + "/Zorvik Uninstall.exe";
    {
        WineProcess window({uninstaller});
        EXPECT_EQ(main_window(), "TkTopLevel 760 500");
        close_main_window();
        EXPECT_EQ(window.wait(), 0) << window.out();
    }
    wait_for_wine_processes();
    EXPECT_EQ(temp_contents(), temp_before);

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
    const std::set<std::string> temp_before = temp_contents();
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
        EXPECT_EQ(window.wait(), 1) << what;
        EXPECT_EQ(temp_contents(), temp_before) << what;
    }
}

TEST_F(PackagedExecutable, ItsWindowOpensWithoutWritingAFileAndLeavesTheTemporaryFolderAsItWas) {
    const std::string program = download(read_file(PACKAGED));
    const std::string drive = world_->root() + "/prefix/drive_c";
    const std::set<std::string> drive_before = tree_of(drive);
    const std::set<std::string> temp_before = temp_contents();
    {
        WineProcess window({program});
        ASSERT_EQ(main_window(), "TkTopLevel 760 500");
        // With the window open, drawn with its logo, icon and fonts: not one file was written in
        // the prefix, no script library, no resource, nothing beside the download.
        std::vector<std::string> written;
        std::ranges::set_difference(tree_of(drive), drive_before, std::back_inserter(written));
        EXPECT_EQ(written, std::vector<std::string>{});
        EXPECT_EQ(tree_of(path("Downloads")).size(), 1u);
        close_main_window();
        EXPECT_EQ(window.wait(), 0) << window.out();
    }
    wait_for_wine_processes();
    EXPECT_EQ(temp_contents(), temp_before);
}

TEST_F(PackagedExecutable, TclCodeLyingAroundIsNeverRun) {
    const std::string program = download(read_file(PACKAGED));
    // Each planted script notes that it ran.
    const std::string ran = path("ran.txt");
    const std::string script =
        "set f [open {" + windows_path(ran) + "} a]; puts $f [info script]; close $f\n";
    const auto tcl_path = [](std::string windows) {
        std::replace(windows.begin(), windows.end(), '\\', '/');
        return windows;
    };
    // Where Tcl and Tk look on their own: the folders that TCL_LIBRARY, TK_LIBRARY, TCLLIBPATH
    // and the module path variables name, and the lib folder beside the executable's folder.
    for (const char* file :
         {"planted/tcl/init.tcl", "planted/tk/tk.tcl", "planted/packages/evil/pkgIndex.tcl",
          "lib/tcl9.0/init.tcl", "lib/evil/pkgIndex.tcl"}) {
        write_file(path(file), script);
    }
    // Tk asks for msgcat as it starts: a newer one anywhere on the module path would win.
    const std::string module = script + "package provide msgcat 99.0\n";
    write_file(path("planted/modules/msgcat-99.0.tm"), module);
    write_file(path("lib/tcl9/9.0/msgcat-99.0.tm"), module);
    const std::string modules = tcl_path(windows_path(path("planted/modules")));
    const ScopedEnv tcl_library("TCL_LIBRARY", tcl_path(windows_path(path("planted/tcl"))));
    const ScopedEnv tk_library("TK_LIBRARY", tcl_path(windows_path(path("planted/tk"))));
    const ScopedEnv tcllibpath("TCLLIBPATH", tcl_path(windows_path(path("planted/packages"))));
    const ScopedEnv tm_path("TCL9.0_TM_PATH", modules);
    const ScopedEnv tm_path_underscore("TCL9_0_TM_PATH", modules);

    WineProcess window({program});
    EXPECT_EQ(main_window(), "TkTopLevel 760 500");
    close_main_window();
    EXPECT_EQ(window.wait(), 0) << window.out();
    EXPECT_FALSE(exists(ran)) << read_file(ran);
}

TEST_F(PackagedExecutable, ADamagedScriptLibraryIsReportedInOneBoxAndTheDownloadStillInstalls) {
    // The library lies in the program's resources, outside the carried data that the package
    // check covers. Each case damages one member of it: init.tcl, which Tcl reads first, or
    // ttk/utils.tcl, which Tk reads as it starts.
    const std::string packaged = read_file(PACKAGED);
    // Where *member*'s local header starts: the signature, 26 bytes of fields, the name.
    const auto local_header = [&packaged](const std::string& member) {
        const std::string signature = std::string("PK\x03\x04", 4);
        std::size_t name = 0;
        do {
            name = packaged.find(member, name + 1);
        } while (name != std::string::npos &&
                 (name < 30 || packaged.compare(name - 30, 4, signature) != 0));
        return name == std::string::npos ? name : name - 30;
    };
    const std::size_t init = local_header("tcl_library/init.tcl");
    const std::size_t utils = local_header("tk_library/ttk/utils.tcl");
    ASSERT_NE(init, std::string::npos);
    ASSERT_NE(utils, std::string::npos);
    const std::size_t init_data = init + 30 + std::string("tcl_library/init.tcl").size() +
                                  (static_cast<unsigned char>(packaged[init + 28]) |
                                   static_cast<unsigned char>(packaged[init + 29]) << 8);
    // What changed, the byte's offset, and the bits flipped in it.
    const struct {
        const char* what;
        std::size_t offset;
        unsigned char bits;
    } cases[] = {
        {"a byte of init.tcl's packed contents", init_data + 100, 0x55},
        // The lowest bit of the general-purpose flags in the local header: "encrypted".
        {"init.tcl's local flags", init + 6, 0x01},
        {"utils.tcl's local flags", utils + 6, 0x01},
    };
    const std::set<std::string> temp_before = temp_contents();
    for (const auto& damage : cases) {
        std::string bytes = packaged;
        bytes[damage.offset] = static_cast<char>(bytes[damage.offset] ^ damage.bits);
        const std::string program = download(bytes, damage.what);

        WineProcess window({program});
        EXPECT_EQ(answer_box("ok"), DAMAGED + "\tok\tok") << damage.what;
        EXPECT_EQ(window.wait(), 1) << damage.what;
        EXPECT_NE(window.out().find(DAMAGED), std::string::npos) << window.out();

        // Installing unattended needs no window, and so no script library.
        const WineFolder target = folder(std::string(damage.what) + " target/Zorvik Velnor");
        const RunResult run = run_wine({program, "--smoke-install", target.windows});
        EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
        EXPECT_TRUE(exists(target.linux_path + "/apps/Zorvik Quor.exe")) << damage.what;
        wait_for_wine_processes();
        EXPECT_EQ(temp_contents(), temp_before) << damage.what;
    }
}

}  // namespace
}  // namespace zv::test
