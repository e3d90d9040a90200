// The packaged installer as a user gets it: one file, copied alone into an empty folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "install/payload.h"
#include "package/package.h"
#include "support/eventually.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

const std::string DAMAGED = "The installer is damaged; download it again.\n";

// The packaged installer alone in a folder of its own, as a download.
std::string download(const Sandbox& sandbox, const std::string& bytes) {
    const std::string folder = sandbox.path("Downloads");
    fs::create_directories(folder);
    const std::string program = folder + "/ZorvikVelnorSetup";
    write_file(program, bytes);
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// What lies in the sandbox's temporary folder: the installer never writes there.
std::vector<std::string> temp_entries(const Sandbox& sandbox) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(sandbox.path("temp"))) {
        found.push_back(entry.path().filename().string());
    }
    return found;
}

TEST(PackagedInstaller, InstallsAloneAndLeavesAWholeCopyThatUninstallsAndRepairs) {
    Sandbox sandbox;
    const std::string packaged = read_file(packaged_installer_program());
    const std::string program = download(sandbox, packaged);
    const std::string target = sandbox.path("Programs/Zorvik Velnor");

    RunResult run = run_program(program, {"--smoke-install", target});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target + "\n");
    // Every file of the demo payload, as the archive beside the unpackaged build holds it.
    const std::string expected = sandbox.path("expected");
    extract_payload({std::string(ZV_RESOURCE_DIR) + "/zorvik_velnor_payload.zip"}, expected);
    for (const auto& entry : fs::recursive_directory_iterator(expected)) {
        if (entry.is_regular_file()) {
            const std::string relative = fs::relative(entry.path(), expected).string();
            EXPECT_EQ(read_file(target + "/" + relative), read_file(entry.path())) << relative;
        }
    }
    EXPECT_EQ(read_file(target + "/Zorvik Uninstall.exe"), packaged);
    EXPECT_EQ(fs::directory_iterator(sandbox.path("Downloads"))->path(), fs::path(program));
    EXPECT_TRUE(temp_entries(sandbox).empty());

    // The copy is the complete installer: it repairs a damaged installation by itself...
    fs::remove(target + "/apps/Zorvik Kelvane.exe");
    fs::remove(program);
    run = run_program(target + "/Zorvik Uninstall.exe", {"--smoke-install", target});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(exists(target + "/apps/Zorvik Kelvane.exe"));

    // ...and removes the installation, itself included.
    run = run_program(target + "/Zorvik Uninstall.exe", {"--uninstall", "--quiet", target});
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_TRUE(eventually([&] { return !exists(target); }));
    // The script that removed the folder after the uninstaller ended removes itself too.
    EXPECT_TRUE(eventually([&] { return temp_entries(sandbox).empty(); }));
}

TEST(PackagedInstaller, ReadsOnlyWhatItCarriesNeverFilesBesideIt) {
    Sandbox sandbox;
    const std::string program = download(sandbox, read_file(packaged_installer_program()));
    write_zip(sandbox.path("Downloads/zorvik_velnor_payload.zip"),
              {{"apps/Zorvik Quor.exe", "planted"}, {"apps/Zorvik Kelvane.exe", "planted"}});
    const std::string target = sandbox.path("Zorvik Velnor");
    const RunResult run = run_program(program, {"--smoke-install", target});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(read_file(target + "/apps/Zorvik Quor.exe"), "planted");
    EXPECT_TRUE(exists(target + "/indicators/Zorvik_Trend_Pulse.ex5"));
}

TEST(PackagedInstaller, ADamagedDownloadFailsBeforeTouchingTheTarget) {
    const std::string good = read_file(packaged_installer_program());
    Sandbox probe;
    write_file(probe.path("good"), good);
    const std::optional<PackageLayout> layout = find_package(probe.path("good"));
    ASSERT_TRUE(layout);
    const auto flipped = [&good](std::uint64_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"one byte short", good.substr(0, good.size() - 1)},
        {"cut in the middle of the payload",
         good.substr(0, layout->payload.offset + layout->payload.size / 2)},
        {"only the program", good.substr(0, layout->carried.offset)},
        {"bit flipped in the payload", flipped(layout->payload.end() - 1)},
        {"bit flipped in the assets", flipped(layout->assets.offset + 40)},
        {"bit flipped in the trailer", flipped(good.size() - 20)},
    };
    for (const auto& [what, bytes] : cases) {
        Sandbox sandbox;
        const std::string program = download(sandbox, bytes);
        // An existing installation with a state file that installing would remove first.
        const std::string target = sandbox.path("Zorvik Velnor");
        write_file(target + "/config/zorvik_kelvane_prefs.json", "{\"language\": \"de\"}");
        const std::string fresh = sandbox.path("Fresh/Zorvik Velnor");
        for (const std::string& folder : {target, fresh}) {
            const RunResult run = run_program(program, {"--smoke-install", folder});
            EXPECT_EQ(run.exit_status, 1) << what;
            EXPECT_EQ(run.out, "") << what;
            EXPECT_EQ(run.err, DAMAGED) << what;
        }
        EXPECT_EQ(read_file(target + "/config/zorvik_kelvane_prefs.json"), "{\"language\": \"de\"}")
            << what;
        EXPECT_FALSE(exists(sandbox.path("Fresh"))) << what;
        EXPECT_TRUE(temp_entries(sandbox).empty()) << what;
    }
}

TEST(PackagedInstaller, ADamagedCopyStillUninstalls) {
    Sandbox sandbox;
    const std::string program = download(sandbox, read_file(packaged_installer_program()));
    const std::string target = sandbox.path("Zorvik Velnor");
    ASSERT_EQ(run_program(program, {"--smoke-install", target}).exit_status, 0);
    const std::string copy = target + "/Zorvik Uninstall.exe";
    std::string bytes = read_file(copy);
    bytes.resize(bytes.size() - 10);
    write_file(copy, bytes);

    const RunResult run = run_program(copy, {"--uninstall", "--quiet", target});
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_TRUE(eventually([&] { return !exists(target); }));
}

}  // namespace
}  // namespace zv::test
