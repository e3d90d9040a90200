#include "system/paths.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct NormalCase {
    PathStyle style;
    const char* input;
    const char* expected;
};

TEST(NormalizePath, FollowsTheNormalFormInBothStyles) {
    const NormalCase cases[] = {
        {PathStyle::windows, "C:/Users/ana/AppData", "C:\\Users\\ana\\AppData"},
        {PathStyle::windows, "C:\\\\Apps\\\\.\\Zorvik Velnor\\", "C:\\Apps\\Zorvik Velnor"},
        {PathStyle::windows, "C:\\", "C:\\"},
        {PathStyle::windows, "C:/", "C:\\"},
        {PathStyle::windows, "C:", "C:"},
        {PathStyle::windows, "C:a/b", "C:a\\b"},
        {PathStyle::windows, "\\\\server\\share\\apps\\", "\\\\server\\share\\apps"},
        {PathStyle::windows, "//server/share", "\\\\server\\share"},
        {PathStyle::windows, "\\\\server\\share\\", "\\\\server\\share\\"},
        {PathStyle::windows, "//.", "\\\\"},
        {PathStyle::windows, "\\\\\\", "\\\\"},
        {PathStyle::windows, "a\\..\\b", "a\\..\\b"},
        {PathStyle::windows, "..\\x", "..\\x"},
        {PathStyle::windows, ".\\", "."},
        {PathStyle::windows, "", "."},
        {PathStyle::windows, "\\Apps\\", "\\Apps"},
        {PathStyle::windows, "--quiet", "--quiet"},
        // A relative name that begins like a drive keeps the "." before it.
        {PathStyle::windows, ".\\C:\\x", ".\\C:\\x"},
        {PathStyle::windows, "./c:.//", ".\\c:."},
        {PathStyle::windows, "././C:", ".\\C:"},
        {PathStyle::windows, "./1:/x", "1:\\x"},
        {PathStyle::posix, "/home/ana//Zorvik Velnor/./", "/home/ana/Zorvik Velnor"},
        {PathStyle::posix, "/", "/"},
        {PathStyle::posix, "//", "/"},
        {PathStyle::posix, "", "."},
        {PathStyle::posix, "./", "."},
        {PathStyle::posix, "a/../b", "a/../b"},
        {PathStyle::posix, "a\\b", "a\\b"},
    };
    for (const NormalCase& c : cases) {
        EXPECT_EQ(normalize_path(c.input, c.style), c.expected) << '"' << c.input << '"';
    }
}

TEST(NormalizePath, IsIdempotent) {
    for (const char* input :
         {"C:/a//b/", "\\\\s\\sh\\x\\.", "", "C:", "../..//x", "//.", "\\\\", ".\\C:.\\"}) {
        const std::string once = normalize_path(input, PathStyle::windows);
        EXPECT_EQ(normalize_path(once, PathStyle::windows), once) << input;
    }
}

TEST(PathQueries, RootsNamesAndParents) {
    EXPECT_TRUE(is_root_path("C:\\", PathStyle::windows));
    EXPECT_TRUE(is_root_path("\\\\server\\share", PathStyle::windows));
    EXPECT_TRUE(is_root_path("\\\\server\\share\\", PathStyle::windows));
    EXPECT_FALSE(is_root_path("C:\\Apps", PathStyle::windows));
    EXPECT_FALSE(is_root_path("\\\\server\\share\\x", PathStyle::windows));
    EXPECT_FALSE(is_root_path(".", PathStyle::windows));
    EXPECT_TRUE(is_root_path("/", PathStyle::posix));
    EXPECT_FALSE(is_root_path("/home", PathStyle::posix));

    EXPECT_EQ(last_component("D:\\Apps\\zorvik velnor", PathStyle::windows), "zorvik velnor");
    EXPECT_EQ(last_component("C:\\", PathStyle::windows), "");
    EXPECT_EQ(parent_path("D:\\Apps\\x", PathStyle::windows), "D:\\Apps");
    EXPECT_EQ(parent_path("D:\\x", PathStyle::windows), "D:\\");
    EXPECT_EQ(parent_path("x", PathStyle::windows), ".");
    EXPECT_EQ(parent_path("/x", PathStyle::posix), "/");
    EXPECT_EQ(parent_path(".\\C:\\x", PathStyle::windows), ".\\C:");
    EXPECT_EQ(parent_path(".\\C:", PathStyle::windows), ".");

    EXPECT_EQ(join_path("C:\\", "x", PathStyle::windows), "C:\\x");
    EXPECT_EQ(join_path("C:", "x", PathStyle::windows), "C:x");
    // Only a letter names a drive: "1:" is a folder's name.
    EXPECT_EQ(join_path("1:", "x", PathStyle::windows), "1:\\x");
    EXPECT_EQ(join_path("C:\\a", "x", PathStyle::windows), "C:\\a\\x");
    EXPECT_EQ(join_path("", "x", PathStyle::windows), "x");
    EXPECT_EQ(join_path("/", "x", PathStyle::posix), "/x");
}

TEST(PathQueries, InsideComparesWholeComponentsWithoutCase) {
    const auto w = PathStyle::windows;
    EXPECT_TRUE(is_same_or_inside("C:\\Apps\\Zorvik Velnor", "c:\\apps\\zorvik velnor", w));
    EXPECT_TRUE(is_same_or_inside("C:\\Apps\\Zorvik Velnor\\Zorvik Uninstall.exe",
                                  "C:\\Apps\\Zorvik Velnor", w));
    EXPECT_FALSE(is_same_or_inside("C:\\Apps\\Zorvik Velnor Old\\Zorvik Uninstall.exe",
                                   "C:\\Apps\\Zorvik Velnor", w));
    EXPECT_FALSE(is_same_or_inside("C:\\Apps", "C:\\Apps\\Zorvik Velnor", w));
    EXPECT_FALSE(is_same_or_inside("D:\\Apps\\Zorvik Velnor", "C:\\Apps\\Zorvik Velnor", w));
    EXPECT_TRUE(is_same_or_inside("/opt/ÄPPS/x", "/opt/äpps", PathStyle::posix));
    // A share's root, written with or without its last separator.
    EXPECT_TRUE(is_same_or_inside("\\\\nas\\apps\\Zorvik Quor.exe", "\\\\nas\\apps", w));
    EXPECT_TRUE(is_same_or_inside("\\\\nas\\apps", "\\\\NAS\\Apps\\", w));
    EXPECT_FALSE(is_same_or_inside("\\\\nas\\apps2\\x", "\\\\nas\\apps", w));
    EXPECT_FALSE(is_same_or_inside("\\\\nas\\apps", "\\\\nas\\apps\\x", w));
}

}  // namespace
}  // namespace zv
