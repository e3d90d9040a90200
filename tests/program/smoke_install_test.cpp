#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace zv::test {
namespace {

TEST(SmokeInstall, InstallsTheDemoPayloadAndPrintsTheMarker) {
    Sandbox sandbox;
    const std::string target = sandbox.path("apps/Zorvik Velnor");
    const RunResult run = run_program(installer_program(), {"--smoke-install", target});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "SMOKE_INSTALL_OK=" + target + "\n");
    EXPECT_TRUE(exists(target + "/apps/Zorvik Quor.exe"));
    EXPECT_EQ(read_file(target + "/config/install_location.txt"), target);
}

}  // namespace
}  // namespace zv::test
