// Entries in the installation folder that share their data with another name (a hard link, a
// symbolic link) are replaced as entries when the installation writes them; what they share data
// with is never changed, and a copy never empties its own source.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "install/install.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "system/environment.h"
#include "system/file_copy.h"
#include "system/files.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

struct LinkKind {
    const char* name;
    void (*make)(const fs::path& existing, const fs::path& link);
};

const LinkKind LINK_KINDS[] = {
    {"hard link", [](const fs::path& e, const fs::path& l) { fs::create_hard_link(e, l); }},
    {"symbolic link", [](const fs::path& e, const fs::path& l) { fs::create_symlink(e, l); }},
};

// The entry itself is a plain file of its own: not a link, and its data has no other name.
void expect_own_file(const std::string& path, const std::string& contents,
                     const std::string& what) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << what << ": " << path;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << what << ": " << path;
    EXPECT_EQ(info.st_nlink, 1u) << what << ": " << path;
    EXPECT_EQ(read_file(path), contents) << what << ": " << path;
}

TEST(LinkedEntries, ARootCopyLinkedToItsSourceIsReplacedAndTheSourceKept) {
    const struct {
        const char* copy;
        const char* source;
        const char* contents;
    } copies[] = {
        {"Zorvik Kelvane.exe", "apps/Zorvik Kelvane.exe", "kelvane program"},
        {"Zorvik Quor.exe", "apps/Zorvik Quor.exe", "quor program"},
        {"Zorvik Velnor.exe", "apps/Zorvik Quor.exe", "quor program"},
    };
    for (const auto& copy : copies) {
        for (const LinkKind& kind : LINK_KINDS) {
            const std::string what = std::string(copy.copy) + " as a " + kind.name;
            Sandbox sandbox;
            write_zip(sandbox.path("payload.zip"), test::complete_payload());
            const std::string target = sandbox.path("Zorvik Velnor");
            perform_install(target, {sandbox.path("payload.zip")});
            // What a deduplicating tool makes of two identical files.
            fs::remove(target + "/" + copy.copy);
            kind.make(target + "/" + copy.source, target + "/" + copy.copy);

            EXPECT_NO_THROW(perform_install(target, {sandbox.path("payload.zip")})) << what;
            expect_own_file(target + "/" + copy.source, copy.contents, what);
            expect_own_file(target + "/" + copy.copy, copy.contents, what);
        }
    }
}

// A deduplicating tool may also turn the uninstaller copy into a link to the installer it was
// copied from (a download, say). A repair run from that installer gives the folder a copy of its
// own, so the uninstall entry still starts once the download is gone.
TEST(LinkedEntries, AnUninstallerCopyLinkedToTheRunningInstallerIsReplacedByAFileOfItsOwn) {
    const std::string installer = resolve_path(self_executable_path());
    const std::string program = read_file(installer);
    for (const LinkKind& kind : LINK_KINDS) {
        Sandbox sandbox;
        const std::string target = sandbox.path("Zorvik Velnor");
        const std::string copy = target + "/Zorvik Uninstall.exe";
        fs::create_directories(target);
        kind.make(installer, copy);

        install_uninstaller(target);
        struct stat info {};
        ASSERT_EQ(::lstat(copy.c_str(), &info), 0) << kind.name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << kind.name << ": still a link to " << installer;
        EXPECT_EQ(info.st_nlink, 1u) << kind.name;
        EXPECT_TRUE(read_file(copy) == program) << kind.name;
        EXPECT_TRUE(read_file(installer) == program) << kind.name;
    }
}

// A payload file, or the marker file, whose entry in the folder leads to a file outside it: the
// entry gets the new contents, the file outside keeps its own.
TEST(LinkedEntries, FilesThatTheInstallationWritesAreReplacedNotWrittenThrough) {
    const struct {
        const char* entry;
        const char* contents;
    } written[] = {
        {"apps/Zorvik Kelvane.exe", "kelvane program"},
        {"assets/quor/zorvik_quor_workspace_logo_120.ico", "quor icon"},
        {"config/install_location.txt", nullptr},  // the folder's own path
    };
    for (const auto& file : written) {
        for (const LinkKind& kind : LINK_KINDS) {
            const std::string what = std::string(file.entry) + " as a " + kind.name;
            Sandbox sandbox;
            write_zip(sandbox.path("payload.zip"), test::complete_payload());
            const std::string target = sandbox.path("Zorvik Velnor");
            const std::string outside = sandbox.path("documents/letter.txt");
            write_file(outside, "the user's letter");
            fs::create_directories(fs::path(target + "/" + file.entry).parent_path());
            kind.make(outside, target + "/" + file.entry);

            perform_install(target, {sandbox.path("payload.zip")});
            EXPECT_EQ(read_file(outside), "the user's letter") << what;
            expect_own_file(target + "/" + file.entry,
                            file.contents != nullptr ? file.contents : target, what);
        }
    }
}

// A symbolic link that leads nowhere would have the file created wherever it points.
TEST(LinkedEntries, ADanglingLinkIsReplacedAndNothingIsCreatedWhereItPoints) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), test::complete_payload());
    const std::string target = sandbox.path("Zorvik Velnor");
    fs::create_directories(target + "/apps");
    fs::create_symlink(sandbox.path("elsewhere/new.exe"), target + "/apps/Zorvik Quor.exe");
    fs::create_directories(sandbox.path("elsewhere"));

    perform_install(target, {sandbox.path("payload.zip")});
    EXPECT_FALSE(exists(sandbox.path("elsewhere/new.exe")));
    expect_own_file(target + "/apps/Zorvik Quor.exe", "quor program", "dangling link");
}

// A source that is a link to the destination already is the copy: nothing is written, and
// nothing is lost. A destination that is a plain file is rewritten with the source's contents.
TEST(LinkedEntries, ACopyFromALinkToItsOwnDestinationChangesNothing) {
    Sandbox sandbox;
    write_file(sandbox.path("root.exe"), "program");
    fs::create_symlink(sandbox.path("root.exe"), sandbox.path("source.exe"));
    copy_file_with_times(sandbox.path("source.exe"), sandbox.path("root.exe"));
    expect_own_file(sandbox.path("root.exe"), "program", "destination");
    EXPECT_EQ(read_file(sandbox.path("source.exe")), "program");

    write_file(sandbox.path("other.exe"), "an older and longer program");
    copy_file_with_times(sandbox.path("source.exe"), sandbox.path("other.exe"));
    expect_own_file(sandbox.path("other.exe"), "program", "plain destination");
}

// A file created new never takes over what lies at its name: a link planted there is removed as
// an entry; a folder that is not empty stays, and the creation fails.
TEST(LinkedEntries, AFileCreatedNewRemovesTheEntryAtItsNameFirst) {
    for (const LinkKind& kind : LINK_KINDS) {
        Sandbox sandbox;
        write_file(sandbox.path("victim.txt"), "precious");
        kind.make(sandbox.path("victim.txt"), sandbox.path("script.sh"));
        write_text_file(sandbox.path("script.sh"), "echo new", WriteMode::create_new);
        EXPECT_EQ(read_file(sandbox.path("victim.txt")), "precious") << kind.name;
        expect_own_file(sandbox.path("script.sh"), "echo new", kind.name);
    }
    Sandbox sandbox;
    write_file(sandbox.path("stale/inside.txt"), "x");
    EXPECT_THROW(write_text_file(sandbox.path("stale"), "echo new", WriteMode::create_new),
                 std::system_error);
    EXPECT_EQ(read_file(sandbox.path("stale/inside.txt")), "x");
}

}  // namespace
}  // namespace zv
