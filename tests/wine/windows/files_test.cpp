#include "system/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "scratch.h"
#include "system/error.h"
#include "system/windows_support.h"

namespace zv {
namespace {

using wintest::ScratchFolder;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

WIN32_FILE_ATTRIBUTE_DATA attributes_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(win32_path(path).c_str(), GetFileExInfoStandard, &data);
    return data;
}

TEST(Files, EveryHelperReachesBeyondTheLimitOf260Characters) {
    const ScratchFolder scratch;
    std::string deep = scratch.path("long");
    while (deep.size() < 320) {
        deep += "\\A folder with a long name";
    }
    const std::string file = deep + "\\data.bin";
    create_directories(deep);
    create_directories(deep + "\\");  // there already
    EXPECT_TRUE(is_directory(deep));
    write_text_file(file, "contents");
    EXPECT_TRUE(path_exists(file));
    EXPECT_TRUE(is_regular_file(file));
    EXPECT_FALSE(is_directory(file));
    EXPECT_EQ(read_text_file(file), "contents");

    // A copy keeps the modification time, also over an existing file. (CopyFileW keeps the
    // attributes as well; Wine's does not, so they are not looked at here.)
    const FILETIME old_time{0x5A5A0000, 0x01C0FFEE};
    HANDLE handle = CreateFileW(win32_path(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    SetFileTime(handle, nullptr, nullptr, &old_time);
    CloseHandle(handle);
    const std::string copy = deep + "\\copy.bin";
    write_text_file(copy, "older contents that are longer");
    copy_file_with_times(file, copy);
    EXPECT_EQ(read_text_file(copy), "contents");
    const WIN32_FILE_ATTRIBUTE_DATA copied = attributes_of(copy);
    EXPECT_EQ(CompareFileTime(&copied.ftLastWriteTime, &old_time), 0);

    EXPECT_EQ(sorted(list_directory(deep)), (std::vector<std::string>{"copy.bin", "data.bin"}));
    EXPECT_EQ(tree_size(scratch.path("long")), std::optional<std::uint64_t>(16));
    EXPECT_EQ(tree_size(scratch.path("missing")), std::nullopt);

    remove_file_if_exists(copy);
    EXPECT_FALSE(path_exists(copy));
    remove_empty_dir(deep);  // not empty: stays
    EXPECT_TRUE(is_directory(deep));
    remove_tree_best_effort(scratch.path("long"));
    EXPECT_FALSE(path_exists(scratch.path("long")));
}

TEST(Files, AccessFailuresAreRecognisedAndNameThePath) {
    const ScratchFolder scratch;
    const std::string held = scratch.path("held.exe");
    write_text_file(held, "program");
    // Held the way a running program holds its image: readable, nothing else.
    HANDLE handle = CreateFileW(win32_path(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // A locked file, and a folder standing where a file must be written.
    for (const std::string& path : {held, scratch.path()}) {
        SCOPED_TRACE(path);
        try {
            OutputFile file(path);
            ADD_FAILURE() << "opened for writing";
        } catch (const std::system_error& failure) {
            EXPECT_TRUE(is_access_denied(failure.code())) << failure.code().value();
            const std::string text = failure.what();
            const std::string context = "Cannot write " + path + ": ";
            EXPECT_EQ(text.rfind(context, 0), 0u) << text;
            EXPECT_GT(text.size(), context.size());  // the system's own description follows
        }
    }
    write_text_file(scratch.path("newer.exe"), "newer program");
    try {
        copy_file_with_times(scratch.path("newer.exe"), held);
        ADD_FAILURE() << "copied onto a held file";
    } catch (const std::system_error& failure) {
        EXPECT_TRUE(is_access_denied(failure.code())) << failure.code().value();
    }
    EXPECT_THROW(create_directories(held + "\\below"), std::system_error);

    // Quiet removal leaves what is held and goes on with the rest.
    write_text_file(scratch.path("free.txt"), "x");
    remove_file_if_exists(held);
    remove_tree_best_effort(scratch.path());
    EXPECT_TRUE(path_exists(held));
    EXPECT_FALSE(path_exists(scratch.path("free.txt")));
    CloseHandle(handle);
    EXPECT_EQ(read_text_file(held), "program");
}

TEST(Files, SystemErrorsAreDescribedByTheSystemWithoutTrailingPunctuation) {
    for (int code : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND}) {
        const std::string text = win32_category().message(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.back(), '.');
        EXPECT_NE(text.back(), '\n');
    }
}

}  // namespace
}  // namespace zv
