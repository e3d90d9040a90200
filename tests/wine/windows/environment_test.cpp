#include "system/environment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "system/text.h"
#include "system/windows_support.h"

namespace zv {
namespace {

TEST(Environment, TheProgramsPathTheVariablesAndTheTemporaryFolder) {
    const std::string self = to_lower(self_executable_path());
    EXPECT_EQ(self.substr(self.size() - 18), "\\windows_tests.exe") << self;

    EXPECT_EQ(get_env("ZV_SURELY_NOT_SET"), std::nullopt);
    SetEnvironmentVariableW(L"ZV_EMPTY", L"");
    EXPECT_EQ(get_env("ZV_EMPTY"), std::optional<std::string>(""));
    SetEnvironmentVariableW(L"ZV_EMPTY", nullptr);

    // The system's temporary folder, without a trailing separator.
    const std::string temp = temp_dir();
    EXPECT_FALSE(temp.empty());
    EXPECT_NE(temp.back(), '\\');

    const std::string date = local_date_text();
    EXPECT_EQ(date.size(), 8u);
    EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos);
}

TEST(Text, LowerCaseByUnicodeRules) {
    EXPECT_EQ(to_lower("C:\\ÄPFEL\\ПРОГРАММЫ\\Zorvik Velnor"),
              "c:\\äpfel\\программы\\zorvik velnor");
    EXPECT_EQ(to_lower(""), "");
}

}  // namespace
}  // namespace zv
