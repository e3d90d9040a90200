// The Windows executable as a user's system runs it, under Wine in the test run's prefix: the
// unattended install, locked files, the uninstall from the installed copy with its deferred
// removal, running applications found and ended, the message boxes. PowerShell, tasklist and
// taskkill are our doubles (tests/wine/doubles), which log what they received into the test's
// folder (ZV_WINE_TEST_DIR).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "install/identity.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "wine/wine_test.h"
#include "wine/wine_world.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

TEST(WindowsExecutable, IsOneWindowedProgramThatImportsOnlyWindowsAndCarriesItsResources) {
    const RunResult dump = run_program("/usr/bin/x86_64-w64-mingw32-objdump", {"-p", EXE});
    ASSERT_EQ(dump.exit_status, 0);
    EXPECT_NE(dump.out.find("(Windows GUI)"), std::string::npos);
    const std::string windows_dlls =
        " advapi32.dll comctl32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll "
        "netapi32.dll ole32.dll oleaut32.dll shell32.dll user32.dll userenv.dll winspool.drv "
        "ws2_32.dll ";
    int imports = 0;
    for (const std::string& line : lines_of(dump.out)) {
        const auto at = line.find("DLL Name: ");
        if (at != std::string::npos) {
            std::string dll = line.substr(at + 10);
            for (char& c : dll) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            EXPECT_NE(windows_dlls.find(" " + dll + " "), std::string::npos) << dll;
            ++imports;
        }
    }
    EXPECT_GT(imports, 0);

    Sandbox scratch;
    const std::string report = scratch.path("facts.txt");
    ASSERT_EQ(
        run_wine({WineWorld::get().helper(), "exe-facts", EXE, windows_path(report)}).exit_status,
        0);
    std::map<std::string, std::string> facts;
    for (const std::string& line : lines_of(read_file(report))) {
        facts[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    EXPECT_EQ(facts["ProductName"], "Zorvik Velnor");
    EXPECT_EQ(facts["ProductVersion"], "1.0.0");
    EXPECT_EQ(facts["CompanyName"], "Zorvik");
    EXPECT_EQ(facts["FileDescription"], "Zorvik Velnor Setup");
    EXPECT_EQ(facts["FileVersion"], "1.0.0");
    EXPECT_EQ(facts["LegalCopyright"], "Copyright © 2026 Zorvik. All rights reserved.");
    EXPECT_EQ(facts["OriginalFilename"], "ZorvikVelnorSetup.exe");
    // One icon, with every size Explorer asks for, up to its large views.
    EXPECT_EQ(facts["icons"], "1");
    EXPECT_EQ(facts["icon_sizes"], "256,128,96,64,48,40,32,24,20,16");
    const std::string& manifest = facts["manifest"];
    for (const char* part :
         {"<requestedExecutionLevel level=\"asInvoker\"",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
          "WindowsSettings\">true</longPathAware>", "WindowsSettings\">true</dpiAware>",
          "WindowsSettings\">system</dpiAwareness>",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

TEST_F(WineTest, TheWin32BodiesPassTheirOwnTests) {
    // tests/wine/windows: registry, files, child processes, shortcuts through PowerShell, the
    // process query, the environment, run as a Windows program.
    const RunResult run = run_wine({ZV_WINDOWS_BUILD_DIR "/tests/wine/windows_tests.exe"});
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ]"), std::string::npos) << run.out;
}

TEST_F(WineTest, SmokeInstallPutsThePayloadInPlaceAndRegistersItRewritingNothingTheSecondTime) {
    struct Case {
        WineFolder target;
        bool given;  // false: the default folder, with no folder on the command line
    };
    for (const Case& c : {Case{default_target(), false},
                          Case{folder("Prögrämme & Dätén/Ünïcødé 文件/Zorvik Velnor"), true}}) {
        SCOPED_TRACE(c.target.windows);
        std::vector<std::string> arguments = {EXE, "--smoke-install"};
        if (c.given) {
            arguments.push_back(c.target.windows);
        }
        const std::string date_before = local_date();
        const RunResult run = run_wine(arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + c.target.windows + "\n");
        EXPECT_EQ(run.err, "");
        expect_installed(c.target, date_before);

        const auto times = file_times(c.target.linux_path);
        const RunResult again = run_wine(arguments);
        ASSERT_EQ(again.exit_status, 0) << again.err;
        EXPECT_EQ(again.out, run.out);
        const auto times_again = file_times(c.target.linux_path);
        for (const auto& [relative, contents] : payload_files(DEMO_PAYLOAD)) {
            // The trading panel's settings are local state: removed and unpacked anew each time.
            if (relative != "config/zorvik_quor_settings.json") {
                const std::string file = c.target.linux_path + "/" + relative;
                EXPECT_TRUE(times.at(file) == times_again.at(file)) << "rewritten: " << relative;
            }
        }
        fs::remove_all(c.target.linux_path);
    }
}

// Root-level copies that a deduplicating tool turned into hard links to their sources, and a
// payload file that is a hard link to a file outside the folder: each is replaced as an entry,
// the sources keep their contents and so does the file outside.
TEST_F(WineTest, HardLinkedFilesAreReplacedAndWhatTheyShareIsKept) {
    const WineFolder target = folder("Zorvik Velnor");
    smoke_install(target);
    const std::string root = target.linux_path + "/";
    for (const auto& [copy, source] : {std::pair{"Zorvik Kelvane.exe", "apps/Zorvik Kelvane.exe"},
                                       std::pair{"Zorvik Quor.exe", "apps/Zorvik Quor.exe"},
                                       std::pair{"Zorvik Velnor.exe", "apps/Zorvik Quor.exe"}}) {
        fs::remove(root + copy);
        fs::create_hard_link(root + source, root + copy);
    }
    const std::string letter = path("documents/letter.txt");
    write_file(letter, "the user's letter");
    const std::string icon = root + "assets/quor/zorvik_quor_workspace_logo_120.ico";
    fs::remove(icon);
    fs::create_hard_link(letter, icon);

    const std::string date_before = local_date();
    const RunResult run = run_wine({EXE, "--smoke-install", target.windows});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target.windows + "\n");
    expect_installed(target, date_before);
    EXPECT_EQ(read_file(letter), "the user's letter");
    for (const char* file : {"Zorvik Kelvane.exe", "Zorvik Quor.exe", "Zorvik Velnor.exe",
                             "apps/Zorvik Kelvane.exe", "apps/Zorvik Quor.exe"}) {
        EXPECT_EQ(fs::hard_link_count(root + file), 1u) << file;
    }
}

// The uninstaller copy that a deduplicating tool made a hard link of the installer run for a
// repair: the running program's other name cannot be removed, but it is the copy already.
TEST_F(WineTest, AnUninstallerCopyHardLinkedToTheRunningInstallerIsNoFailure) {
    fs::create_directories(path("kit"));
    const std::string installer = path("kit/ZorvikVelnorSetup.exe");
    fs::copy_file(EXE, installer);
    fs::copy_file(DEMO_PAYLOAD, path("kit/zorvik_velnor_payload.zip"));
    const WineFolder target = folder("Zorvik Velnor");
    smoke_install(target, installer);
    fs::remove(target.linux_path + "/Zorvik Uninstall.exe");
    fs::create_hard_link(installer, target.linux_path + "/Zorvik Uninstall.exe");

    const std::string date_before = local_date();
    const RunResult run = run_wine({installer, "--smoke-install", target.windows});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target.windows + "\n");
    expect_installed(target, date_before);
}

// The download mark is taken off the uninstaller copy where it can be; where it cannot (Wine keeps
// a file's streams as files beside it, here one that is read-only), the installation is no less
// complete. A read-only installer, started under a name like a stream's, gives its copy too.
TEST_F(WineTest, AnUninstallerCopyWhoseDownloadMarkCannotBeRemovedIsNoFailure) {
    fs::create_directories(path("kit"));
    const std::string installer = path("kit/ZorvikVelnorSetup.exe:Zone.Identifier");
    fs::copy_file(EXE, installer);
    fs::permissions(installer,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::copy_file(DEMO_PAYLOAD, path("kit/zorvik_velnor_payload.zip"));
    const WineFolder target = folder("Zorvik Velnor");
    fs::create_directories(target.linux_path);
    const std::string mark = target.linux_path + "/Zorvik Uninstall.exe:Zone.Identifier";
    write_file(mark, "[ZoneTransfer]\r\nZoneId=3\r\n");
    fs::permissions(mark, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    const std::string date_before = local_date();
    const RunResult run = run_wine({installer, "--smoke-install", target.windows});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target.windows + "\n");
    EXPECT_EQ(run.err, "");
    expect_installed(target, date_before);
    EXPECT_EQ(read_file(target.linux_path + "/Zorvik Uninstall.exe"), read_file(EXE));
}

// A relative folder after an option is installed and registered absolutely.
TEST_F(WineTest, ARelativeFolderAfterAnOptionIsInstalledAndRegisteredAbsolutely) {
    fs::create_directories(path("work"));
    const WineFolder target = folder("work/Zorvik Velnor");
    const std::string date_before = local_date();
    const RunResult run =
        run_wine({EXE, "--smoke-install", "--quiet", "Zorvik Velnor"}, path("work"));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target.windows + "\n");
    expect_installed(target, date_before);
}

TEST_F(WineTest, SmokeInstallRefusesAFolderWhosePathsWouldPassTheLimitOf260Characters) {
    // The demo payload's longest path below the folder.
    const std::string longest = "\\assets\\quor\\zorvik_quor_workspace_logo_120.ico";
    for (const std::size_t length : {std::size_t{259}, std::size_t{260}}) {
        SCOPED_TRACE(length);
        const std::size_t base = folder("Zorvik Velnor").windows.size() + longest.size();
        const WineFolder target = folder(std::string(length - base - 1, 'L') + "/Zorvik Velnor");
        ASSERT_EQ(target.windows.size() + longest.size(), length);
        const std::string date_before = local_date();
        const RunResult run = run_wine({EXE, "--smoke-install", target.windows});
        if (length == 259) {
            ASSERT_EQ(run.exit_status, 0) << run.err;
            expect_installed(target, date_before);
        } else {
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err,
                      "The folder's path is too long for Windows: the installation would create "
                      "a path of 260 characters, more than the 259 allowed:\n" +
                          target.windows + longest + "\n\nChoose a folder with a shorter path.\n");
            EXPECT_TRUE(fs::is_empty(target.linux_path));
            EXPECT_EQ(exported_values(HKCU_KEY, dir_), std::nullopt);
        }
        fs::remove_all(fs::path(target.linux_path).parent_path());
        run_wine({"reg", "delete", HKCU_KEY, "/f"});
    }
}

TEST_F(WineTest, PayloadsOfOtherWritersInstallAndWhatWindowsCannotStoreIsRefusedFirst) {
    // An installer beside a payload of the test's choice.
    fs::create_directories(path("kit"));
    fs::copy_file(EXE, path("kit/ZorvikVelnorSetup.exe"));
    const std::string installer = path("kit/ZorvikVelnorSetup.exe");
    const std::string payload = path("kit/zorvik_velnor_payload.zip");
    const WineFolder target = folder("Zorvik Velnor");
    const auto with = [](const ZipEntry& entry) {
        std::vector<ZipEntry> entries = complete_payload();
        entries.push_back(entry);
        return entries;
    };

    // bsdtar's archive (the writer of Windows' own tar.exe): data descriptors, "./" names.
    fs::copy_file(writer_payloads_dir() + "/bsdtar.zip", payload);
    smoke_install(target, installer);
    auto installed = files_below(target.linux_path);
    for (const char* own : {"Zorvik Quor.exe", "Zorvik Kelvane.exe", "Zorvik Velnor.exe",
                            "Zorvik Uninstall.exe", "config/install_location.txt"}) {
        EXPECT_EQ(installed.erase(own), 1u) << own;
    }
    EXPECT_EQ(installed, files_below(writer_payloads_dir() + "/bsdtar.expected"));

    // Refused before anything changes: the state file stays, no file is written.
    const std::string prefs = target.linux_path + "/config/zorvik_kelvane_prefs.json";
    write_file(prefs, "{\"language\": \"de\"}");
    const std::string entry = "The installer payload is damaged: the entry ";
    const std::pair<std::string, std::string> refused[] = {
        {"Zorvik Velnor/apps/Zorvik Quor.exe.",
         entry + "\"Zorvik Velnor/apps/Zorvik Quor.exe.\" has a name that Windows cannot store: "
                 "\"Zorvik Quor.exe.\" ends with a dot."},
        {"assets/aux.js", entry + "\"assets/aux.js\" has a name that Windows cannot store: "
                                  "\"aux.js\" is the name of a device."},
        {"Zorvik Velnor/APPS", entry + "\"Zorvik Velnor/APPS\" is a file where other entries "
                                       "need a folder of that name."},
        {"LZMA",
         "The installer payload cannot be unpacked: the entry \"Zorvik Velnor/apps/Zorvik "
         "Quor.exe\" is compressed with LZMA; only stored and deflated entries can be "
         "read."},
    };
    for (const auto& [name, message] : refused) {
        SCOPED_TRACE(name);
        fs::remove(payload);
        if (name == "LZMA") {
            fs::copy_file(writer_payloads_dir() + "/refused/LZMA.zip", payload);
        } else {
            write_zip(payload, with({name, "another program"}));
        }
        const auto before = file_times(target.linux_path);
        const RunResult run = run_wine({installer, "--smoke-install", target.windows});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, message + "\n");
        EXPECT_EQ(file_times(target.linux_path), before);
        EXPECT_EQ(read_file(prefs), "{\"language\": \"de\"}");
    }

    // Names that differ in letter case are one file on Windows: the later member is written.
    fs::remove(payload);
    write_zip(payload, with({"Zorvik Velnor/APPS/ZORVIK QUOR.EXE", "the later program"}));
    smoke_install(target, installer);
    EXPECT_EQ(read_file(target.linux_path + "/apps/Zorvik Quor.exe"), "the later program");
    EXPECT_EQ(read_file(target.linux_path + "/Zorvik Velnor.exe"), "the later program");
}

TEST_F(WineTest, ALockedFileStopsTheInstallOnlyWhenItDiffersAndIsNoFont) {
    // An installer with a payload of its own that also carries a font.
    fs::create_directories(path("kit"));
    fs::copy_file(EXE, path("kit/ZorvikVelnorSetup.exe"));
    std::vector<ZipEntry> entries = complete_payload();
    entries.push_back({"Zorvik Velnor/fonts/Display.ttf", "font"});
    write_zip(path("kit/zorvik_velnor_payload.zip"), entries);
    const std::string installer = path("kit/ZorvikVelnorSetup.exe");
    const WineFolder target = folder("Zorvik Velnor");
    smoke_install(target, installer);
    const std::string kelvane = target.linux_path + "/apps/Zorvik Kelvane.exe";
    const std::string font = target.linux_path + "/fonts/Display.ttf";

    write_file(kelvane, "kelvane of another version");
    {
        const Holder held(path("ready"), world_->helper(),
                          {target.windows + "\\apps\\Zorvik Kelvane.exe"});
        const RunResult run = run_wine({installer, "--smoke-install", target.windows});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Cannot overwrite a locked installation file:\n" + target.windows +
                               "\\apps\\Zorvik Kelvane.exe\n\nClose Zorvik apps and any window "
                               "using this file, then run the installer again.\n");
        EXPECT_EQ(read_file(kelvane), "kelvane of another version");
    }

    // Identical files, even locked, are left alone; so is a locked font that differs.
    write_file(font, "font of another version");
    {
        const Holder held(
            path("ready"), world_->helper(),
            {target.windows + "\\fonts\\Display.ttf", target.windows + "\\apps\\Zorvik Quor.exe",
             target.windows + "\\indicators\\Zorvik_Trend_Pulse.ex5"});
        const RunResult run = run_wine({installer, "--smoke-install", target.windows});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target.windows + "\n");
        EXPECT_EQ(read_file(font), "font of another version");
        EXPECT_EQ(read_file(kelvane), "kelvane program");  // no longer locked: repaired
    }
}

TEST_F(WineTest, QuietUninstallFromTheInstalledCopyRemovesTheFolderAfterTheProcessHasEnded) {
    for (const WineFolder& target :
         {folder("Prögrämme Ünïcødé/Zorvik Velnor"), folder("100% sure %TEMP%/Zorvik Velnor")}) {
        SCOPED_TRACE(target.windows);
        smoke_install(target);
        for (const std::string& shortcut : shortcuts()) {
            write_file(shortcut, "shortcut");
        }
        fs::remove(path("tasklist.log"));

        const RunResult run = run_wine({target.linux_path + "/Zorvik Uninstall.exe", "--uninstall",
                                        "--quiet", target.windows});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(exported_values(HKCU_KEY, dir_), std::nullopt);
        EXPECT_EQ(exported_values(HKLM_KEY, dir_), std::nullopt);
        for (const std::string& shortcut : shortcuts()) {
            EXPECT_FALSE(exists(shortcut)) << shortcut;
        }
        EXPECT_FALSE(exists(start_menu()));

        wait_for_wine_processes();
        EXPECT_TRUE(eventually([&] { return !exists(target.linux_path); }));
        EXPECT_TRUE(exists(fs::path(target.linux_path).parent_path()));
        EXPECT_EQ(entries_starting_with(temp(), "zorvik_uninstall_"), std::vector<std::string>{});
        // The script asked about the uninstaller's process until it had ended.
        const auto asked = lines_of(log("tasklist"));
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().substr(asked.back().find('\t')), "\tended");
    }
}

// The removal script hands the folder to cmd.exe through a variable: a "!" in the folder's path
// is part of the name, never the start of another variable, so this folder goes and the folder
// whose name is the path without the "!" is never touched. Held back: Wine's cmd.exe expands the
// value of "!VAR!" a second time (Windows' does not), so under Wine the "!" is lost and the other
// folder goes; it records that fault of the test platform until the script avoids it.
TEST_F(WineTest, DISABLED_QuietUninstallOfAFolderWithABangRemovesThatFolderAndNoOther) {
    const WineFolder target = folder("Wow! Tools/Zorvik Velnor");
    smoke_install(target);
    write_file(path("Wow Tools/Zorvik Velnor/letter.txt"), "the user's letter");

    const RunResult run = run_wine(
        {target.linux_path + "/Zorvik Uninstall.exe", "--uninstall", "--quiet", target.windows});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    wait_for_wine_processes();
    EXPECT_TRUE(eventually([&] { return !exists(target.linux_path); }));
    EXPECT_EQ(read_file(path("Wow Tools/Zorvik Velnor/letter.txt")), "the user's letter");
    EXPECT_EQ(entries_starting_with(temp(), "zorvik_uninstall_"), std::vector<std::string>{});
}

// A link inside the folder to a folder outside it (Wine shows a Linux symbolic link as a reparse
// point, as Windows shows a junction) is never entered: what it leads to stays.
TEST_F(WineTest, QuietUninstallFromElsewhereNeverEntersALinkToAFolder) {
    const WineFolder target = folder("Zorvik Velnor");
    smoke_install(target);
    write_file(path("documents/letter.txt"), "the user's letter");
    fs::create_directory_symlink(path("documents"), target.linux_path + "/apps/documents");

    const RunResult run = run_wine({EXE, "--uninstall", "--quiet", target.windows});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_FALSE(exists(target.linux_path + "/apps/Zorvik Quor.exe"));
    EXPECT_FALSE(exists(target.linux_path + "/config"));
    EXPECT_EQ(read_file(path("documents/letter.txt")), "the user's letter");
    // Wine's RemoveDirectoryW cannot remove a Linux symbolic link, so here the link stays with
    // the folders above it; Windows removes a junction with it.
}

TEST_F(WineTest, UninstallEndsTheSuitesApplicationsRunningFromTheFolderAndNoOthers) {
    {
        const WineFolder target = folder("Prögrämme Ünïcødé/Zorvik Velnor");
        smoke_install(target);
        // The application inside the folder and one of a sibling installation, both running.
        const std::string inside = target.linux_path + "/Zorvik Quor.exe";
        const std::string sibling = target.linux_path + " Old/Zorvik Quor.exe";
        fs::copy_file(world_->helper(), inside, fs::copy_options::overwrite_existing);
        fs::create_directories(fs::path(sibling).parent_path());
        fs::copy_file(world_->helper(), sibling);
        Holder running(path("inside.ready"), inside, {});
        Holder other(path("sibling.ready"), sibling, {});
        // What Get-CimInstance would report for them, the non-ASCII path written as UTF-8.
        const nlohmann::json processes = {
            {{"ProcessId", std::stoi(running.pid())},
             {"Name", "Zorvik Quor.exe"},
             {"ExecutablePath", target.windows + "\\Zorvik Quor.exe"}},
            {{"ProcessId", std::stoi(other.pid())},
             {"Name", "Zorvik Quor.exe"},
             {"ExecutablePath", target.windows + " Old\\Zorvik Quor.exe"}}};
        write_file(path("processes.json"), processes.dump());
        fs::remove(path("powershell.log"));
        fs::remove(path("taskkill.log"));

        const RunResult run = run_wine({EXE, "--uninstall", "--quiet", target.windows});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(log("powershell"), "query\n");
        EXPECT_EQ(log("taskkill"), running.pid() + "\tended\n");
        EXPECT_TRUE(running.ends());
        // Run from elsewhere, the uninstaller removes the folder itself, which the ended
        // application no longer holds.
        EXPECT_FALSE(exists(target.linux_path));
        EXPECT_EQ(other.release(), 0);  // it ran until told to end
        EXPECT_TRUE(exists(sibling));
        fs::remove_all(fs::path(sibling).parent_path());
    }
}

TEST_F(WineTest, InteractiveUninstallAsksAndTheFolderGoesOnlyAfterTheLastBoxIsClosed) {
    const WineFolder target = folder("Zorvik Velnor");
    smoke_install(target);
    WineProcess uninstaller(
        {target.linux_path + "/Zorvik Uninstall.exe", "--uninstall", target.windows});
    EXPECT_EQ(answer_box("yes"), "Are you sure you want to uninstall Zorvik Velnor?\tyes,no\tyes");
    EXPECT_EQ(answer_box("none"), "Zorvik Velnor has been uninstalled.\tok\tok");

    // While the closing box is open, the script waits for the uninstaller: it has asked again
    // and again whether it runs, and the folder is still there.
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> asked = lines_of(log("tasklist"));
        return asked.size() >= 2 && asked.back().ends_with("\trunning");
    }));
    EXPECT_TRUE(exists(target.linux_path + "/Zorvik Uninstall.exe"));
    const auto scripts = entries_starting_with(temp(), "zorvik_uninstall_");
    ASSERT_EQ(scripts.size(), 1u);
    const std::string pid = scripts[0].substr(17, scripts[0].find('.') - 17);
    EXPECT_EQ(lines_of(log("tasklist")).front(), pid + "\trunning");

    EXPECT_EQ(answer_box("ok"), "Zorvik Velnor has been uninstalled.\tok\tok");
    EXPECT_EQ(uninstaller.wait(), 0);
    wait_for_wine_processes();
    EXPECT_TRUE(eventually([&] { return !exists(target.linux_path); }));
    EXPECT_EQ(entries_starting_with(temp(), "zorvik_uninstall_"), std::vector<std::string>{});
    EXPECT_EQ(lines_of(log("tasklist")).back(), pid + "\tended");
    // Tk's boxes left nothing behind in the temporary folder either.
    EXPECT_EQ(entries_starting_with(temp(), "zorvik"), std::vector<std::string>{});
}

TEST_F(WineTest, RefusedAndDeclinedUninstallsShowTheirBoxesAndChangeNothing) {
    const auto temp_names = [this] {
        const std::vector<std::string> names = entries_starting_with(temp(), "");
        return std::set<std::string>(names.begin(), names.end());
    };
    const std::set<std::string> temp_before = temp_names();
    fs::create_directories(path("Not Zorvik"));
    WineProcess refused({EXE, "--uninstall", windows_path(path("Not Zorvik"))});
    EXPECT_EQ(answer_box("ok"),
              "Uninstall failed:\\nA valid Zorvik Velnor installation was not found.\tok\tok");
    EXPECT_EQ(refused.wait(), 1);
    EXPECT_EQ(refused.out(), "");
    EXPECT_TRUE(exists(path("Not Zorvik")));
    EXPECT_EQ(temp_names(), temp_before);

    const WineFolder target = folder("Zorvik Velnor");
    smoke_install(target);
    WineProcess declined({EXE, "--uninstall", target.windows});
    EXPECT_EQ(answer_box("no"), "Are you sure you want to uninstall Zorvik Velnor?\tyes,no\tyes");
    EXPECT_EQ(declined.wait(), 0);
    EXPECT_TRUE(exists(target.linux_path + "/apps/Zorvik Quor.exe"));
    EXPECT_TRUE(exported_values(HKCU_KEY, dir_).has_value());
    EXPECT_EQ(log("powershell"), "");  // nothing was looked for
}

}  // namespace
}  // namespace zv::test
