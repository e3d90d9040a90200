#include "system/child_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "scratch.h"
#include "system/windows_support.h"

namespace zv {
namespace {

using wintest::ScratchFolder;
using wintest::this_program;

std::string current_folder() {
    wchar_t folder[MAX_PATH];
    return narrow(std::wstring_view(folder, GetCurrentDirectoryW(MAX_PATH, folder)));
}

TEST(ChildProcess, ArgumentsAndTheEnvironmentArriveUnchanged) {
    // What the Windows command-line rules make hard: spaces, quotes, backslashes before a quote
    // or at the end, empty words, and characters that a shell would act on.
    const std::vector<std::string> words = {"two words", "quote\"d", "back\\slash", "trailing\\",
                                            "\\\"",      "",         "ünï 文件",    "%TEMP%",
                                            "a&b|c<d>",  "^!x"};
    std::vector<std::string> arguments = {"--print-args"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const CapturedRun run =
        run_and_capture(this_program(), arguments, {{"ZV_CHILD_VARIABLE", "given ✓"}});
    EXPECT_EQ(run.exit_status, 7);
    std::string expected;
    for (const std::string& word : words) {
        expected += word + "\n";
    }
    EXPECT_EQ(run.output, expected + "given ✓\n" + current_folder());
    EXPECT_EQ(run_and_wait(this_program(), {"--print-args"}), 7);
}

TEST(ChildProcess, AProgramThatCannotBeStartedIsAFailure) {
    const ScratchFolder scratch;
    EXPECT_THROW(run_and_capture(scratch.path("missing.exe"), {}), std::system_error);
    EXPECT_THROW(run_and_wait(scratch.path("missing.exe"), {}), std::system_error);
    EXPECT_THROW(start_detached(this_program(), {"--print-args"}, scratch.path("missing")),
                 std::system_error);
}

}  // namespace
}  // namespace zv
