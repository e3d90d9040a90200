// Helpers of the Win32 bodies' tests, which run under Wine (started by the Linux build's Wine
// tests, tests/wine/program_test.cpp) in the test run's prefix.
#pragma once

#include <string>

namespace zv::wintest {

// A fresh folder for one test in the folder the Wine test gave (ZV_WINE_TEST_DIR, where the
// doubles also log), removed with everything in it at the end.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string path(const std::string& relative) const { return path_ + "\\" + relative; }

  private:
    std::string path_;
};

// The test's folder that ZV_WINE_TEST_DIR names, and what a double logged there.
std::string test_dir();
std::string double_log(const std::string& tool);

// This test program, started again as a child in one of its helper roles (see main.cpp).
std::string this_program();

}  // namespace zv::wintest
