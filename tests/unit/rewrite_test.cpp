// Files that the installation writes over an existing file end up holding exactly the new
// contents, whatever the old file held: longer, shorter, empty, or the same size.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "install/payload.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "system/file_copy.h"
#include "system/files.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

const struct {
    const char* what;
    std::string before;
} EARLIER_FILES[] = {
    {"a longer file", std::string(3 << 20, 'o')},
    {"a shorter file", "old"},
    {"an empty file", ""},
    {"a file of the same size", std::string(70000, 'o')},
};

std::string new_contents() {
    std::string text;
    for (int i = 0; text.size() < 70000; ++i) {
        text += "line " + std::to_string(i) + '\n';
    }
    return text.substr(0, 70000);
}

TEST(Rewrite, TheNewContentsReplaceWhateverTheFileHeld) {
    const std::string contents = new_contents();
    for (const auto& earlier : EARLIER_FILES) {
        SCOPED_TRACE(earlier.what);
        Sandbox sandbox;

        write_file(sandbox.path("text.txt"), earlier.before);
        write_text_file(sandbox.path("text.txt"), contents);
        EXPECT_TRUE(read_file(sandbox.path("text.txt")) == contents);

        write_file(sandbox.path("source.exe"), contents);
        ::chmod(sandbox.path("source.exe").c_str(), 0755);
        write_file(sandbox.path("copy.exe"), earlier.before);
        copy_file_with_times(sandbox.path("source.exe"), sandbox.path("copy.exe"));
        EXPECT_TRUE(read_file(sandbox.path("copy.exe")) == contents);
        EXPECT_EQ(fs::last_write_time(sandbox.path("copy.exe")),
                  fs::last_write_time(sandbox.path("source.exe")));
        EXPECT_EQ(fs::status(sandbox.path("copy.exe")).permissions(), fs::perms(0755));

        const std::string target = sandbox.path("target");
        write_file(target + "/apps/member.bin", earlier.before);
        test::write_zip(sandbox.path("payload.zip"), {{"apps/member.bin", contents}});
        extract_payload({sandbox.path("payload.zip")}, target);
        EXPECT_TRUE(read_file(target + "/apps/member.bin") == contents);
    }
}

}  // namespace
}  // namespace zv
