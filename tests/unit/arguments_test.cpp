#include "app/arguments.h"

#include <gtest/gtest.h>

#include <random>

namespace zv {
namespace {

struct ArgumentCase {
    std::vector<std::string> arguments;
    Invocation expected;
};

TEST(ScanArguments, ChoosesTheModeFolderAndQuietFlag) {
    using M = RunMode;
    const ArgumentCase cases[] = {
        {{}, {M::window, std::nullopt, false}},
        {{"--quiet"}, {M::window, std::nullopt, false}},
        {{"--Uninstall"}, {M::window, std::nullopt, false}},
        {{"--uninstall", "--quiet"}, {M::uninstall, std::nullopt, true}},
        {{"--quiet", "--uninstall", "/srv/Zorvik Velnor"},
         {M::uninstall, "/srv/Zorvik Velnor", true}},
        {{"--uninstall", "--smoke-install", "/x"}, {M::uninstall, "/x", false}},
        {{"--uninstall", ""}, {M::uninstall, std::nullopt, false}},
        {{"--uninstall", "", "/later"}, {M::uninstall, std::nullopt, false}},
        {{"--uninstall", "--x", "--y", "a//b/"}, {M::uninstall, "a/b", false}},
        {{"/before", "--uninstall"}, {M::uninstall, std::nullopt, false}},
        {{"--uninstall", "a", "--uninstall", "b"}, {M::uninstall, "a", false}},
        {{"--smoke-install"}, {M::smoke_install, std::nullopt, false}},
        // An option is never the folder: the first argument after the option that is not one is.
        {{"--smoke-install", "--quiet"}, {M::smoke_install, std::nullopt, false}},
        {{"--smoke-install", "--quiet", "X"}, {M::smoke_install, "X", false}},
        {{"--smoke-install", "--x", "--quiet", "", "Y"}, {M::smoke_install, ".", false}},
        {{"--smoke-install", ""}, {M::smoke_install, ".", false}},
        {{"--smoke-install", "dir/./x/"}, {M::smoke_install, "dir/x", false}},
        {{"--quiet", "--smoke-install", "a", "--smoke-install", "b"},
         {M::smoke_install, "a", false}},
    };
    for (const ArgumentCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        EXPECT_EQ(scan_arguments(c.arguments), c.expected) << shown;
    }
}

// Random argument lists built from options, near-options and folder texts never crash the scan,
// and the chosen mode always follows the precedence of the options.
TEST(ScanArguments, RandomListsFollowThePrecedence) {
    const std::vector<std::string> words = {"--uninstall",
                                            "--quiet",
                                            "--smoke-install",
                                            "",
                                            "--",
                                            "-",
                                            "--UNINSTALL",
                                            "C:\\x",
                                            "a/b/",
                                            "\xff\xfe",
                                            "~",
                                            ".",
                                            std::string("a\0b", 3)};
    std::mt19937 random(20261215);
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::string> arguments(random() % 6);
        for (std::string& argument : arguments) {
            argument = words[random() % words.size()];
        }
        const Invocation result = scan_arguments(arguments);
        const auto has = [&](const char* option) {
            return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
        };
        if (result.target) {
            EXPECT_NE(result.target->rfind("--", 0), 0u) << *result.target;
        }
        if (has("--uninstall")) {
            EXPECT_EQ(result.mode, RunMode::uninstall);
            EXPECT_EQ(result.quiet, has("--quiet"));
        } else if (has("--smoke-install")) {
            EXPECT_EQ(result.mode, RunMode::smoke_install);
        } else {
            EXPECT_EQ(result.mode, RunMode::window);
        }
        if (result.target) {
            EXPECT_FALSE(result.target->empty());
        }
    }
}

}  // namespace
}  // namespace zv
