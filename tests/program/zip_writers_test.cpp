// The same small payload as each of several real ZIP writers makes it (Info-ZIP with ZIP64 and
// with data descriptors and legacy names, bsdtar, 7-Zip, Python streaming into a pipe), installed
// by the program with the archive beside it and by a packaged installer that the packing tool
// made from it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sandbox.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// What the installation holds besides the payload's files.
const char* const INSTALLER_FILES[] = {"Zorvik Quor.exe", "Zorvik Kelvane.exe", "Zorvik Velnor.exe",
                                       "Zorvik Uninstall.exe", "config/install_location.txt"};

TEST(ZipWriters, EachWritersPayloadInstallsWholeFromBesideTheProgramAndPackaged) {
    const std::string resources = ZV_RESOURCE_DIR;
    for (const std::string& writer : zip_writers()) {
        SCOPED_TRACE(writer);
        Sandbox sandbox;
        const std::string archive = writer_payloads_dir() + "/" + writer + ".zip";
        const auto expected = files_below(writer_payloads_dir() + "/" + writer + ".expected");
        ASSERT_TRUE(expected.contains("apps/Zorvik Quor.exe"));

        fs::create_directories(sandbox.path("loose"));
        fs::copy_file(installer_program(), sandbox.path("loose/zorvik-velnor-setup"));
        fs::copy_file(archive, sandbox.path("loose/zorvik_velnor_payload.zip"));
        const RunResult packed =
            run_program(make_package_program(),
                        {"--program", package_stub_program(), "--payload", archive, "--resource",
                         resources + "/zorvik_quor_workspace_logo_120.png", "--resource",
                         resources + "/zorvik_quor_workspace_logo_120.ico", "--output",
                         sandbox.path("ZorvikVelnorSetup")});
        ASSERT_EQ(packed.exit_status, 0) << packed.err;

        for (const std::string& program :
             {sandbox.path("loose/zorvik-velnor-setup"), sandbox.path("ZorvikVelnorSetup")}) {
            SCOPED_TRACE(program);
            const std::string target = sandbox.path("Programs/Zorvik Velnor");
            const RunResult run = run_program(program, {"--smoke-install", target});
            ASSERT_EQ(run.exit_status, 0) << run.err;
            EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target + "\n");
            auto installed = files_below(target);
            for (const char* file : INSTALLER_FILES) {
                EXPECT_EQ(installed.erase(file), 1u) << file;
            }
            EXPECT_EQ(installed, expected);
            EXPECT_EQ(read_file(target + "/Zorvik Velnor.exe"),
                      expected.at("apps/Zorvik Quor.exe"));
            fs::remove_all(target);
        }
    }
}

}  // namespace
}  // namespace zv::test
