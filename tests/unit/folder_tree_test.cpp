// Walking a folder tree: the size of what it holds, and its removal. Links inside are never
// followed: not counted, and removed themselves.
#include "system/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "support/sandbox.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

// A tree of a few levels with files, links to files and folders outside it, and a link that
// leads nowhere; returns the sum of its own files' sizes.
std::uint64_t make_tree(const std::string& top, const std::string& outside) {
    write_file(outside + "/letter.txt", std::string(5000, 'u'));
    std::uint64_t total = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string folder = top + "/level" + std::to_string(i) + "/inner";
        for (int j = 0; j < 40; ++j) {
            const std::string contents(100 * i + j, 'x');
            write_file(folder + "/file" + std::to_string(j) + ".bin", contents);
            total += contents.size();
        }
        fs::create_directories(top + "/level" + std::to_string(i) + "/empty");
    }
    fs::create_symlink(outside + "/letter.txt", top + "/level0/letter link");
    fs::create_directory_symlink(outside, top + "/level1/inner/outside link");
    fs::create_symlink(outside + "/gone", top + "/level2/dangling");
    fs::create_hard_link(outside + "/letter.txt", top + "/level2/hard link");
    return total + 5000;  // a hard link is a file of the tree as much as outside it
}

TEST(FolderTree, SizeCountsTheTreesOwnFilesOnly) {
    Sandbox sandbox;
    const std::uint64_t total = make_tree(sandbox.path("top"), sandbox.path("outside"));
    EXPECT_EQ(tree_size(sandbox.path("top")), std::optional<std::uint64_t>(total));
    EXPECT_EQ(tree_size(sandbox.path("top/level0/empty")), std::optional<std::uint64_t>(0));
    EXPECT_EQ(tree_size(sandbox.path("missing")), std::nullopt);
    EXPECT_EQ(tree_size(sandbox.path("top/level0/inner/file0.bin")), std::nullopt);
}

// Folders are listed several at a time, but never all held open at once: a tree of many folders
// side by side and one deep chain are counted whole by a process that may open few files.
TEST(FolderTree, SizeOfAWideAndDeepTreeWithFewFilesOpenAllowed) {
    Sandbox sandbox;
    std::uint64_t total = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string contents(i + 1, 'w');
        write_file(sandbox.path("top/wide/folder" + std::to_string(i) + "/a/file"), contents);
        total += contents.size();
    }
    std::string deep = sandbox.path("top/deep");
    for (int i = 0; i < 200; ++i) {
        deep += "/d";
    }
    write_file(deep + "/file", "bottom");
    total += 6;

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const auto open_now = static_cast<rlim_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
    const rlimit few{std::min(limit.rlim_cur, open_now + 48), limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const std::optional<std::uint64_t> size = tree_size(sandbox.path("top"));
    setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(size, std::optional<std::uint64_t>(total));
}

// A walk down one branch at a time holds about the branch's depth open, whatever the number of
// branches: several deep branches, with folders beside the path at every level, are counted
// whole when only a little more than one branch's depth may be open.
TEST(FolderTree, SizeOfManyDeepBranchesWithFewFilesOpenAllowed) {
    Sandbox sandbox;
    const int depth = 40;
    std::uint64_t total = 0;
    for (int branch = 0; branch < 8; ++branch) {
        std::string folder = sandbox.path("top/branch" + std::to_string(branch));
        for (int level = 0; level < depth; ++level) {
            for (const char* beside : {"/s1", "/s2", "/s3"}) {
                write_file(folder + beside + "/file", "side");
                total += 4;
            }
            folder += "/next";
        }
        write_file(folder + "/file", "bottom");
        total += 6;
    }
    // Counted freely first; this also lets the sanitizers check the walk's threads while they
    // may still open files.
    ASSERT_EQ(tree_size(sandbox.path("top")), std::optional<std::uint64_t>(total));

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const auto open_now = static_cast<rlim_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
    const rlimit few{std::min<rlim_t>(limit.rlim_cur, open_now + depth + 8), limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const std::optional<std::uint64_t> size = tree_size(sandbox.path("top"));
    setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(size, std::optional<std::uint64_t>(total));
}

TEST(FolderTree, RemovalTakesTheTreeAndLeavesWhatLinksLeadTo) {
    Sandbox sandbox;
    make_tree(sandbox.path("top"), sandbox.path("outside"));
    remove_tree_best_effort(sandbox.path("top"));
    EXPECT_FALSE(exists(sandbox.path("top")));
    EXPECT_EQ(test::read_file(sandbox.path("outside/letter.txt")), std::string(5000, 'u'));
    EXPECT_EQ(fs::hard_link_count(sandbox.path("outside/letter.txt")), 1u);

    // A link given as the tree is removed itself.
    fs::create_directory_symlink(sandbox.path("outside"), sandbox.path("link"));
    remove_tree_best_effort(sandbox.path("link"));
    EXPECT_FALSE(exists(sandbox.path("link")));
    EXPECT_TRUE(exists(sandbox.path("outside/letter.txt")));
    remove_tree_best_effort(sandbox.path("missing"));  // nothing there: nothing happens
}

}  // namespace
}  // namespace zv
