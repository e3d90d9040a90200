/*
 * Checks where the installer puts things and what it may write over. The well-known folders are
 * built from environment variables, or from a fallback under the home folder when those are unset.
 * Resource paths are formed beside the running program. An existing installation is recognised by
 * any one marker entry. A folder counts as a safe install target only when its resolved name is
 * the product's and it already holds an installation. Each test builds its folders inside a
 * Sandbox.
 */
#include "install/locations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/sandbox.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

TEST(WellKnownFolders, UseTheVariablesOrFallBackUnderHome) {
    Sandbox sandbox;
    // The expected fallback paths in the second half are all built from this folder.
    const std::string home = sandbox.path("home");
    {
        // The trailing slash is meant to be absorbed: the expected install folder has a single
        // slash before Programs.
        ScopedEnv local("LOCALAPPDATA", "/data/local/");
        ScopedEnv roaming("APPDATA", "/data/roaming");
        ScopedEnv profile("USERPROFILE", "/profile");
        EXPECT_EQ(default_install_dir(), "/data/local/Programs/Zorvik Velnor");
        EXPECT_EQ(start_menu_dir(), "/data/roaming/Microsoft/Windows/Start Menu/Programs/Zorvik");
        EXPECT_EQ(desktop_dir(), "/profile/Desktop");
        EXPECT_EQ(terminal_common_files_dir(), "/data/roaming/MetaQuotes/Terminal/Common/Files");
    }
    // Unsetting the variables, not emptying them, is what triggers the fallbacks. The terminal
    // folder has no home fallback and comes out as a relative path.
    ScopedEnv local("LOCALAPPDATA", std::nullopt);
    ScopedEnv roaming("APPDATA", std::nullopt);
    ScopedEnv profile("USERPROFILE", std::nullopt);
    EXPECT_EQ(default_install_dir(), home + "/AppData/Local/Programs/Zorvik Velnor");
    EXPECT_EQ(start_menu_dir(),
              home + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zorvik");
    EXPECT_EQ(desktop_dir(), home + "/Desktop");
    EXPECT_EQ(terminal_common_files_dir(), "MetaQuotes/Terminal/Common/Files");
}

TEST(ResourcePath, IsBesideTheProgramAndNotTestedForExistence) {
    // The file does not exist; a path is still returned, because only the name is joined to the
    // program's folder.
    const std::string beside = resource_path("no-such-resource.bin");
    EXPECT_EQ(fs::path(beside).filename(), "no-such-resource.bin");
    EXPECT_TRUE(fs::path(beside).is_absolute());
    EXPECT_EQ(fs::path(beside).parent_path(), fs::canonical("/proc/self/exe").parent_path());
    EXPECT_EQ(fs::path(beside).parent_path(), fs::path(resource_dir()));
}

TEST(ExistingInstall, AnyOneMarkerCounts) {
    Sandbox sandbox;
    const std::string target = sandbox.path("t");
    EXPECT_FALSE(is_existing_install(target));
    // Even an empty marker file is enough.
    write_file(target + "/config/install_location.txt", "");
    EXPECT_TRUE(is_existing_install(target));
    const std::string other = sandbox.path("o");
    fs::create_directories(other + "/apps/Zorvik Quor.exe");  // any kind of entry
    EXPECT_TRUE(is_existing_install(other));
}

TEST(SafeInstallTarget, NeedsTheProductNameAndAnInstallation) {
    Sandbox sandbox;
    const auto installed = [&](const std::string& relative) {
        write_file(sandbox.path(relative + "/apps/Zorvik Kelvane.exe"), "x");
        return sandbox.path(relative);
    };
    // The name is compared without regard to case, so "zorvik velnor" passes. A trailing slash is
    // ignored, and a longer name such as "Zorvik Velnor2" fails. The right name is still not
    // enough: an empty folder, a plain file, a missing path, the root and the home folder are all
    // refused.
    EXPECT_TRUE(is_safe_install_target(installed("a/zorvik velnor")));
    EXPECT_TRUE(is_safe_install_target(installed("b/Zorvik Velnor") + "/"));
    EXPECT_FALSE(is_safe_install_target(installed("c/Zorvik Velnor2")));
    EXPECT_FALSE(is_safe_install_target(installed("d/Apps")));
    fs::create_directories(sandbox.path("e/Zorvik Velnor"));
    EXPECT_FALSE(is_safe_install_target(sandbox.path("e/Zorvik Velnor")));
    write_file(sandbox.path("f/Zorvik Velnor"), "a file");
    EXPECT_FALSE(is_safe_install_target(sandbox.path("f/Zorvik Velnor")));
    EXPECT_FALSE(is_safe_install_target(sandbox.path("missing/Zorvik Velnor")));
    EXPECT_FALSE(is_safe_install_target("/"));
    EXPECT_FALSE(is_safe_install_target(sandbox.path("home")));

    // A link named like the product is judged by what it resolves to.
    fs::create_directories(sandbox.path("links"));
    // The resolved name counts, not the link's name. A product-named link to Apps is refused,
    // while a link named Other that leads to an installed product folder passes.
    fs::create_directory_symlink(sandbox.path("d/Apps"), sandbox.path("links/Zorvik Velnor"));
    EXPECT_FALSE(is_safe_install_target(sandbox.path("links/Zorvik Velnor")));
    fs::create_directory_symlink(sandbox.path("a/zorvik velnor"), sandbox.path("links/Other"));
    EXPECT_TRUE(is_safe_install_target(sandbox.path("links/Other")));
}

}  // namespace
}  // namespace zv
