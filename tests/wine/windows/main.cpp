// The Win32 bodies' tests. The program also plays the child processes of its own tests:
//
//   windows_tests --print-args ARG...    prints each argument and ZV_CHILD_VARIABLE on a line of
//                                        its own, as UTF-8, then its current folder
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "scratch.h"
#include "system/environment.h"
#include "system/files.h"
#include "system/folder_tree.h"
#include "system/windows_support.h"

namespace zv::wintest {

ScratchFolder::ScratchFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = test_dir() + "\\" + test->test_suite_name() + "." + test->name();
    remove_tree_best_effort(path_);
    create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    remove_tree_best_effort(path_);
}

std::string test_dir() {
    return get_env("ZV_WINE_TEST_DIR").value_or(temp_dir());
}

std::string double_log(const std::string& tool) {
    const std::string log = test_dir() + "\\" + tool + ".log";
    return path_exists(log) ? read_text_file(log) : "";
}

std::string this_program() {
    return self_executable_path();
}

}  // namespace zv::wintest

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring_view(argv[1]) == L"--print-args") {
        std::string text;
        for (int i = 2; i < argc; ++i) {
            text += zv::narrow(argv[i]) + "\n";
        }
        text += zv::get_env("ZV_CHILD_VARIABLE").value_or("(unset)") + "\n";
        wchar_t folder[MAX_PATH];
        text += zv::narrow(std::wstring_view(folder, GetCurrentDirectoryW(MAX_PATH, folder)));
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                  &written, nullptr);
        return 7;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
