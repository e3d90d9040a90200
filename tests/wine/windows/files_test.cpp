#include "system/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "scratch.h"
#include "system/error.h"
#include "system/file_copy.h"
#include "system/folder_tree.h"
#include "system/volume.h"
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

// A folder deeper than the usual limit of 260 characters, made in *scratch*, and where the
// system finds it (the drive Wine names the scratch folder on).
struct DeepFolder {
    std::string path;
    std::string found;
};
// (resolve_path() of the deep folder itself is not asked: Wine's GetFinalPathNameByHandleW fails
// beyond 260 characters with "More data available"; Wine cannot start a program from there
// either, and the installation folder stays below the limit.)
DeepFolder deep_folder(const ScratchFolder& scratch) {
    std::string tail = "long";
    while (tail.size() < 300) {
        tail += "\\A folder with a long name";
    }
    create_directories(scratch.path(tail));
    write_text_file(scratch.path(tail) + "\\data.bin", "contents");
    return {scratch.path(tail), resolve_path(scratch.path()) + "\\" + tail};
}

// resolve_path(), or the message of its failure.
std::string resolved_or_failure(const std::string& path) {
    try {
        return resolve_path(path);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Paths given back to people and child processes never carry the long-path prefix, whatever the
// form they were given in; the volume of a deep folder is found as that of its parent.
TEST(Files, ResolvedPathsAreWithoutTheLongPrefix) {
    const ScratchFolder scratch;
    const DeepFolder deep = deep_folder(scratch);
    const std::string shallow = resolve_path(scratch.path());
    const std::string missing = deep.path + "\\not there\\either";
    struct Case {
        std::string given;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {scratch.path("long"), shallow + "\\long"},
             {"\\\\?\\" + scratch.path("long"), shallow + "\\long"},
             {scratch.path("long\\..\\long"), shallow + "\\long"},
             {missing, missing},
             {"\\\\?\\" + missing, missing},
         }) {
        EXPECT_EQ(resolved_or_failure(c.given), c.expected) << c.given;
    }
    EXPECT_EQ(absolute_path(deep.path), deep.path);
    const VolumeSpace space = volume_space(deep.path);
    EXPECT_EQ(space.volume, volume_space(scratch.path()).volume);
    EXPECT_EQ(space.volume.rfind("\\\\?\\", 0), std::string::npos);
    EXPECT_GT(space.available, 0u);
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

// How many names the file at *path* has, or 0 when it cannot be read.
DWORD link_count(const std::string& path) {
    HANDLE file = CreateFileW(win32_path(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL read = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return read ? info.nNumberOfLinks : 0;
}

bool hard_link(const std::string& existing, const std::string& link) {
    return CreateHardLinkW(win32_path(link).c_str(), win32_path(existing).c_str(), nullptr);
}

// A file that has another name (a hard link) or is a symbolic link is replaced as an entry when
// it is written or copied over: the data it shared stays as it was.
TEST(Files, WritingNeverReachesDataThatAnotherNameShares) {
    const ScratchFolder scratch;
    const std::string outside = scratch.path("letter.txt");
    write_text_file(outside, "the user's letter");

    const std::string linked = scratch.path("payload.ico");
    ASSERT_TRUE(hard_link(outside, linked));
    write_text_file(linked, "payload");
    EXPECT_EQ(read_text_file(outside), "the user's letter");
    EXPECT_EQ(read_text_file(linked), "payload");
    EXPECT_EQ(link_count(outside), 1u);
    EXPECT_EQ(link_count(linked), 1u);

    // A root-level copy that is a hard link to its own source.
    const std::string source = scratch.path("Zorvik Quor.exe");
    const std::string copy = scratch.path("Zorvik Velnor.exe");
    write_text_file(source, "quor program");
    ASSERT_TRUE(hard_link(source, copy));
    copy_file_with_times(source, copy);
    EXPECT_EQ(read_text_file(source), "quor program");
    EXPECT_EQ(read_text_file(copy), "quor program");
    EXPECT_EQ(link_count(copy), 1u);

    // A file created new over a hard link planted at its name.
    const std::string script = scratch.path("zorvik_uninstall_1.cmd");
    ASSERT_TRUE(hard_link(outside, script));
    write_text_file(script, "@echo off", WriteMode::create_new);
    EXPECT_EQ(read_text_file(outside), "the user's letter");
    EXPECT_EQ(read_text_file(script), "@echo off");

    // Symbolic links, where the system lets this user make them (Wine does not make any).
    const std::string symbolic = scratch.path("symbolic.txt");
    if (CreateSymbolicLinkW(win32_path(symbolic).c_str(), win32_path(outside).c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        is_link(symbolic)) {
        write_text_file(symbolic, "payload");
        EXPECT_EQ(read_text_file(outside), "the user's letter");
        EXPECT_FALSE(is_link(symbolic));
        EXPECT_EQ(read_text_file(symbolic), "payload");
    }
}

TEST(Files, SystemErrorsAreDescribedByTheSystemWithoutTrailingPunctuation) {
    for (int code : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND}) {
        const std::string text = win32_category().message(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.back(), '.');
        EXPECT_NE(text.back(), '\n');
    }
}

// The mark of the web is an alternate stream of the file. Where the file system has such streams
// it goes and the file stays; where it has none (Wine's view of a Linux folder) there is none to
// remove; a file without it, or no file at all, is no failure either.
TEST(Files, TheDownloadMarkIsRemovedAndTheFileKept) {
    const ScratchFolder scratch;
    const std::string file = scratch.path("Zorvik Uninstall.exe");
    write_text_file(file, "the program");
    const std::wstring mark = win32_path(file) + L":Zone.Identifier";
    const HANDLE stream = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool has_streams = stream != INVALID_HANDLE_VALUE;
    if (has_streams) {
        CloseHandle(stream);
    }
    remove_download_mark(file);
    EXPECT_EQ(GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(read_text_file(file), "the program");
    remove_download_mark(file);
    remove_download_mark(scratch.path("missing.exe"));
    EXPECT_EQ(sorted(list_directory(scratch.path())),
              std::vector<std::string>{"Zorvik Uninstall.exe"});
}

}  // namespace
}  // namespace zv
