#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "install/suite_processes.h"
#include "scratch.h"
#include "system/files.h"

namespace zv {
namespace {

TEST(RunningProcesses, TheQuerysAnswerIsReadAsUtf8SoNonAsciiFoldersMatch) {
    const std::string target = "C:\\Prögrämme Ünï 文件\\Zorvik Velnor";
    const std::string inside = target + "\\apps\\Zorvik Quor.exe";
    // What the PowerShell double answers, as Get-CimInstance would report these processes.
    const std::string answer = wintest::test_dir() + "\\processes.json";
    write_text_file(
        answer,
        nlohmann::json::array(
            {
                {{"ProcessId", 4242}, {"Name", "Zorvik Quor.exe"}, {"ExecutablePath", inside}},
                {{"ProcessId", 4243},
                 {"Name", "Zorvik Quor.exe"},
                 {"ExecutablePath", "C:\\Programme\\Zorvik Velnor\\Zorvik Quor.exe"}},
            })
            .dump());
    const auto found = running_zorvik_processes(target);
    remove_file_if_exists(answer);
    EXPECT_EQ(found, (std::vector<RunningProcess>{{"4242", "Zorvik Quor.exe", inside}}));
}

}  // namespace
}  // namespace zv
