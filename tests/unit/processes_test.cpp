#include "system/processes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "install/identity.h"
#include "install/suite_processes.h"
#include "support/sandbox.h"
#include "system/child_process.h"

namespace zv {
namespace {

using namespace test;

constexpr const char* TARGET = "C:\\Users\\Ana\\AppData\\Local\\Programs\\Zorvik Velnor";

// One record as PowerShell's ConvertTo-Json -Compress writes it.
std::string record(int pid, const std::string& name, const std::string& path) {
    return nlohmann::json{{"ProcessId", pid}, {"Name", name}, {"ExecutablePath", path}}.dump();
}

TEST(ProcessQuery, AsksPowerShellForTheThreeApplicationsAsCompressedJson) {
    EXPECT_EQ(process_query_arguments(APPLICATION_NAMES),
              (std::vector<std::string>{
                  "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                  "[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new($false);"
                  "Get-CimInstance Win32_Process | Where-Object { $_.ExecutablePath -and "
                  "($_.Name -in @('Zorvik Quor.exe','Zorvik Kelvane.exe','Zorvik Velnor.exe')) } "
                  "| Select-Object ProcessId,Name,ExecutablePath | ConvertTo-Json -Compress"}));
    EXPECT_EQ(taskkill_arguments("4711"), (std::vector<std::string>{"/PID", "4711", "/T", "/F"}));
}

TEST(ProcessQuery, ReadsOneObjectOrAnArrayAndKeepsTheOrder) {
    const std::string quor = std::string(TARGET) + "\\apps\\Zorvik Quor.exe";
    const std::string kelvane = std::string(TARGET) + "\\Zorvik Kelvane.exe";
    EXPECT_EQ(parse_process_query(record(4120, "Zorvik Quor.exe", quor), TARGET),
              (std::vector<RunningProcess>{{"4120", "Zorvik Quor.exe", quor}}));
    EXPECT_EQ(parse_process_query("\r\n  [" + record(77, "Zorvik Kelvane.exe", kelvane) + "," +
                                      record(5, "Zorvik Quor.exe", quor) + "]\r\n",
                                  TARGET),
              (std::vector<RunningProcess>{{"77", "Zorvik Kelvane.exe", kelvane},
                                           {"5", "Zorvik Quor.exe", quor}}));
    // Missing members leave the pid or the name empty; a missing or null path is never inside.
    EXPECT_TRUE(parse_process_query(R"([{"ProcessId":9,"Name":"Zorvik Quor.exe",)"
                                    R"("ExecutablePath":null}, {"ProcessId":10}])",
                                    "C:\\")
                    .empty());
    EXPECT_EQ(parse_process_query(R"({"ExecutablePath":"C:\\Zorvik Velnor\\Zorvik Quor.exe"})",
                                  "C:\\Zorvik Velnor"),
              (std::vector<RunningProcess>{{"", "", "C:\\Zorvik Velnor\\Zorvik Quor.exe"}}));
}

TEST(ProcessQuery, ListsOnlyExecutablesInsideTheFolder) {
    struct Case {
        const char* target;
        const char* path;
        bool listed;
    };
    const Case cases[] = {
        {TARGET, "C:\\Users\\Ana\\AppData\\Local\\Programs\\Zorvik Velnor\\Zorvik Velnor.exe",
         true},
        // Letter case does not matter, by Unicode rules and not only for ASCII.
        {TARGET, "c:\\users\\ana\\appdata\\local\\programs\\zorvik velnor\\apps\\Zorvik Quor.exe",
         true},
        {"D:\\ÄPFEL\\ПРОГРАММЫ\\Zorvik Velnor",
         "d:\\äpfel\\программы\\zorvik velnor\\Zorvik Quor.exe", true},
        {"D:\\Apps\\Zorvik Velnor\\", "D:/Apps/Zorvik Velnor/apps/Zorvik Quor.exe", true},
        {"\\\\nas\\apps", "\\\\nas\\apps\\Zorvik Quor.exe", true},
        // A sibling whose name merely begins with the folder's name is another installation.
        {TARGET,
         "C:\\Users\\Ana\\AppData\\Local\\Programs\\Zorvik Velnor Old\\apps\\Zorvik Quor.exe",
         false},
        {TARGET, "D:\\Other\\Zorvik Velnor\\apps\\Zorvik Quor.exe", false},
        {TARGET, "C:\\Users\\Ana\\AppData\\Local\\Programs\\Zorvik Quor.exe", false},
        // A relative folder names no running executable's location.
        {".", "C:\\Zorvik Velnor\\Zorvik Quor.exe", false},
    };
    for (const Case& c : cases) {
        const auto found = parse_process_query(record(1, "Zorvik Quor.exe", c.path), c.target);
        EXPECT_EQ(found.size(), c.listed ? 1u : 0u) << c.target << " / " << c.path;
    }
}

TEST(ProcessQuery, OutputThatIsNotTheQuerysJsonMeansNothingIsRunning) {
    for (const char* output : {"", "  \r\n\t", "Get-CimInstance : Access denied",
                               "{\"ProcessId\":", "42", "\"text\"", "null", "[1, 2]", "[]",
                               "{\"ProcessId\":1,\"Name\":\"Zorvik Quor.exe\",\"ExecutablePath\":"
                               "\"C:\\\\Zorvik Velnor\\\\\xff\xfe.exe\"}"}) {
        EXPECT_TRUE(parse_process_query(output, "C:\\Zorvik Velnor").empty()) << output;
    }
}

TEST(AppList, DistinctNamesSortedByCharacterCodeOrAFallbackLine) {
    EXPECT_EQ(app_list({{"1", "Zorvik Quor.exe", "a"},
                        {"2", "Zorvik Quor.exe", "b"},
                        {"3", "Zorvik Kelvane.exe", "c"}}),
              "• Zorvik Kelvane.exe\n• Zorvik Quor.exe");
    EXPECT_EQ(
        app_list({{"1", "zorvik quor.exe", "a"}, {"2", "", "b"}, {"3", "Zorvik Quor.exe", "c"}}),
        "• Zorvik Quor.exe\n• zorvik quor.exe");
    EXPECT_EQ(app_list({{"1", "", "a"}}), "• Zorvik applications");
    EXPECT_EQ(app_list({}), "• Zorvik applications");
}

TEST(RunningProcesses, NoneAreFoundWhereTheSystemHasNoPowerShell) {
    EXPECT_TRUE(running_zorvik_processes("/").empty());
}

// Stand-ins for PowerShell and taskkill, which do not exist here: each records the argument
// vector it receives (NUL-separated, one line per run) and answers as told.
class ToolDouble {
  public:
    ToolDouble(const Sandbox& sandbox, const std::string& name, const std::string& answer,
               int exit_status)
        : program_(sandbox.path(name)), log_(sandbox.path(name + ".log")) {
        write_file(sandbox.path(name + ".answer"), answer);
        write_file(program_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >> '" +
                                 log_ + "'\necho >> '" + log_ + "'\ncat '" +
                                 sandbox.path(name + ".answer") + "'\necho noise >&2\nexit " +
                                 std::to_string(exit_status) + "\n");
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }

    const std::string& program() const { return program_; }

    // Each run's arguments.
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> runs;
        if (!test::exists(log_)) {
            return runs;
        }
        const std::string log = read_file(log_);
        std::vector<std::string> current;
        std::string word;
        for (char c : log) {
            if (c == '\0') {
                current.push_back(word);
                word.clear();
            } else if (c == '\n' && word.empty()) {
                runs.push_back(current);
                current.clear();
            } else {
                word += c;
            }
        }
        return runs;
    }

  private:
    std::string program_;
    std::string log_;
};

TEST(RunningProcesses, QueryRunsPowerShellWithTheQueryAndReadsItsOutput) {
    Sandbox sandbox;
    const std::string answer =
        "[" + record(31, "Zorvik Quor.exe", "C:\\Zorvik Velnor\\apps\\Zorvik Quor.exe") + "," +
        record(32, "Zorvik Quor.exe", "C:\\Zorvik Velnor Old\\apps\\Zorvik Quor.exe") + "]\r\n";
    // The exit status is not examined.
    const ToolDouble powershell(sandbox, "powershell", answer, 1);
    EXPECT_EQ(query_running_processes(powershell.program(), APPLICATION_NAMES, "C:\\Zorvik Velnor"),
              (std::vector<RunningProcess>{
                  {"31", "Zorvik Quor.exe", "C:\\Zorvik Velnor\\apps\\Zorvik Quor.exe"}}));
    EXPECT_EQ(powershell.runs(),
              (std::vector<std::vector<std::string>>{process_query_arguments(APPLICATION_NAMES)}));

    const ToolDouble broken(sandbox, "broken", "Get-CimInstance: not available\r\n", 1);
    EXPECT_TRUE(
        query_running_processes(broken.program(), APPLICATION_NAMES, "C:\\Zorvik Velnor").empty());
    EXPECT_TRUE(query_running_processes(sandbox.path("missing/powershell"), APPLICATION_NAMES,
                                        "C:\\Zorvik Velnor")
                    .empty());
}

TEST(RunningProcesses, EndingSkipsRecordsWithoutPidAndIgnoresEveryFailure) {
    Sandbox sandbox;
    const ToolDouble taskkill(sandbox, "taskkill", "ERROR: The process was not found.", 128);
    end_processes(taskkill.program(),
                  {{"31", "Zorvik Quor.exe", "a"}, {"", "Zorvik Quor.exe", "b"}, {"5", "", "c"}});
    EXPECT_EQ(taskkill.runs(), (std::vector<std::vector<std::string>>{taskkill_arguments("31"),
                                                                      taskkill_arguments("5")}));
    end_processes(sandbox.path("missing/taskkill"), {{"31", "Zorvik Quor.exe", "a"}});
    terminate_processes({{"31", "Zorvik Quor.exe", "a"}});
}

TEST(ChildProcess, ArgumentsAndEnvironmentArriveUnchangedAndOnlyOutputIsCaptured) {
    const std::vector<std::string> words = {"two words", "quote\"d", "$HOME", "%TEMP%",
                                            "a;b|c",     "ünï",      ""};
    std::vector<std::string> arguments = {"-c",
                                          "printf '%s|' \"$@\" \"$ZORVIK_X\" \"$ZORVIK_Y\"; "
                                          "cat; echo hidden >&2; exit 3",
                                          "sh"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    test::ScopedEnv inherited("ZORVIK_Y", "inherited");
    const CapturedRun run =
        run_and_capture("/bin/sh", arguments, {{"ZORVIK_X", "added $x"}, {"ZORVIK_Y", "replaced"}});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.output, "two words|quote\"d|$HOME|%TEMP%|a;b|c|ünï||added $x|replaced|");
    EXPECT_EQ(run_and_wait("/bin/sh", {"-c", "exit 7"}), 7);
}

TEST(ChildProcess, AProgramThatCannotBeStartedIsAFailure) {
    Sandbox sandbox;
    EXPECT_THROW(run_and_capture(sandbox.path("missing"), {}), std::system_error);
    EXPECT_THROW(run_and_wait("sh", {"-c", "exit 0"}), std::system_error);  // no search path
    EXPECT_THROW(start_detached("/bin/sh", {"-c", "exit 0"}, sandbox.path("missing")),
                 std::system_error);
}

TEST(ChildProcess, DetachedChildRunsInItsFolderInItsOwnSessionAfterTheCallReturned) {
    Sandbox sandbox;
    std::filesystem::create_directories(sandbox.path("work dir"));
    const std::string go = sandbox.path("go");
    // The child waits (up to 15 s) for a sign that only appears after start_detached returned.
    start_detached("/bin/sh",
                   {"-c",
                    "i=0; while [ ! -e \"$1\" ] && [ $i -lt 300 ]; do sleep 0.05; "
                    "i=$((i+1)); done; [ -e \"$1\" ] || exit; "
                    "{ pwd; echo \"$ZORVIK_X\"; cut -d' ' -f6 /proc/$$/stat; } > out.tmp; "
                    "mv out.tmp out",
                    "sh", go},
                   sandbox.path("work dir"), {{"ZORVIK_X", "given"}});
    write_file(go, "");
    const std::string out = sandbox.path("work dir/out");
    for (int i = 0; i < 300 && !test::exists(out); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(test::exists(out));
    const std::string text = read_file(out);
    const std::string expected = sandbox.path("work dir") + "\ngiven\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(std::stol(text.substr(expected.size())), static_cast<long>(::getsid(0)));
}

}  // namespace
}  // namespace zv
