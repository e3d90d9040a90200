#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "install/identity.h"
#include "install/uninstall_entry.h"
#include "system/command_line.h"
#include "system/windows_support.h"

namespace zv {
namespace {

// The arguments the system's own parser finds in *line*, the program's name first.
std::vector<std::string> split_by_the_system(const std::string& line) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(widen(line).c_str(), &count);
    if (arguments == nullptr) {
        ADD_FAILURE() << "CommandLineToArgvW failed on " << line;
        return {};
    }
    std::vector<std::string> split;
    for (int i = 0; i < count; ++i) {
        split.push_back(narrow(arguments[i]));
    }
    LocalFree(arguments);
    return split;
}

TEST(QuoteArg, TheSystemSplitsAQuotedTextBackToIt) {
    for (const std::string text :
         {"C:\\Program Files\\x", "C:\\", "\\\\server\\share\\", "a\"b", "a\\\"b", "a\\\\\"b\\\\",
          "\\", "", "two  words\t", "ünï 文件\\"}) {
        EXPECT_EQ(split_by_the_system("program.exe " + quote_arg(text) + " next"),
                  (std::vector<std::string>{"program.exe", text, "next"}))
            << quote_arg(text);
    }
}

// The uninstall entry's commands give the uninstaller its folder, a drive's or a share's root
// included, whose last backslash would otherwise escape the closing quote.
TEST(QuoteArg, TheUninstallCommandsGiveTheUninstallerItsFolder) {
    for (const std::string target : {"C:\\Users\\Ana\\AppData\\Local\\Programs\\Zorvik Velnor",
                                     "D:\\", "\\\\nas\\apps\\", "C:\\Zorvik Velnor ✓"}) {
        const std::string uninstaller =
            target + (target.back() == '\\' ? "" : "\\") + "Zorvik Uninstall.exe";
        for (const RegistryValue& value : uninstall_entry_values(target, "20261215", 0)) {
            if (value.name == "UninstallString") {
                EXPECT_EQ(split_by_the_system(std::get<std::string>(value.data)),
                          (std::vector<std::string>{uninstaller, "--uninstall", target}));
            } else if (value.name == "QuietUninstallString") {
                EXPECT_EQ(
                    split_by_the_system(std::get<std::string>(value.data)),
                    (std::vector<std::string>{uninstaller, "--uninstall", "--quiet", target}));
            }
        }
    }
}

}  // namespace
}  // namespace zv
