#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "install/payload.h"
#include "package/crc32.h"
#include "support/eventually.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "system/error.h"

extern char** environ;

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::vector<ZipEntry> numbered_files(int count, const std::string& prefix = "") {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(
            {prefix + "file" + std::to_string(i) + ".txt", "contents " + std::to_string(i)});
    }
    return entries;
}

struct Calls {
    std::vector<std::pair<int, int>> seen;
    ProgressCallback callback() {
        return [this](int done, int total) { seen.emplace_back(done, total); };
    }
};

using Progress = std::vector<std::pair<int, int>>;

TEST(Crc32File, MatchesTheZipCrcAndHandlesEmptyFiles) {
    Sandbox sandbox;
    write_file(sandbox.path("check"), "123456789");
    write_file(sandbox.path("empty"), "");
    EXPECT_EQ(crc32_file(sandbox.path("check")), 0xCBF43926u);
    EXPECT_EQ(crc32_file(sandbox.path("empty")), 0u);
    EXPECT_THROW(crc32_file(sandbox.path("missing")), std::system_error);
}

TEST(DestinationMatches, ComparesSizeThenCrc) {
    Sandbox sandbox;
    const ZipMember member{"a.txt", false, 5, 0x3610A686u};  // CRC-32 of "hello"
    write_file(sandbox.path("same"), "hello");
    write_file(sandbox.path("other"), "jello");
    write_file(sandbox.path("longer"), "hello!");
    fs::create_directories(sandbox.path("folder"));
    EXPECT_TRUE(destination_matches_zip_member(sandbox.path("same"), member));
    EXPECT_FALSE(destination_matches_zip_member(sandbox.path("other"), member));
    EXPECT_FALSE(destination_matches_zip_member(sandbox.path("longer"), member));
    EXPECT_FALSE(destination_matches_zip_member(sandbox.path("folder"), member));
    EXPECT_FALSE(destination_matches_zip_member(sandbox.path("missing"), member));
}

TEST(ExtractPayload, ReportsEveryFifthFileAndCountsNoFolders) {
    struct Case {
        std::vector<ZipEntry> entries;
        Progress expected;
    };
    std::vector<ZipEntry> seven_with_folders = numbered_files(7, "d/");
    seven_with_folders.insert(seven_with_folders.begin(), {"d/", ""});
    seven_with_folders.push_back({"e/", ""});
    const Case cases[] = {
        {numbered_files(7), {{5, 7}}},
        {numbered_files(4), {}},
        {{{"a/", ""}, {"b/", ""}}, {}},
        {seven_with_folders, {{5, 7}}},
        {numbered_files(12), {{5, 12}, {10, 12}}},
    };
    for (const Case& c : cases) {
        Sandbox sandbox;
        write_zip(sandbox.path("payload.zip"), c.entries);
        Calls calls;
        extract_payload({sandbox.path("payload.zip")}, sandbox.path("target"), calls.callback());
        EXPECT_EQ(calls.seen, c.expected) << c.entries.size() << " entries";
    }
}

TEST(ExtractPayload, SecondRunRewritesNothingButStillReportsProgress) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), numbered_files(10, "Zorvik Velnor/sub/"));
    const std::string target = sandbox.path("target");
    extract_payload({sandbox.path("payload.zip")}, target);

    // Date every file back; a rewrite would give it the time of writing.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (entry.is_regular_file()) {
            fs::last_write_time(entry.path(), old_time);
        }
    }
    Calls calls;
    extract_payload({sandbox.path("payload.zip")}, target, calls.callback());
    EXPECT_EQ(calls.seen, (Progress{{5, 10}, {10, 10}}));
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.last_write_time(), old_time) << entry.path();
        }
    }
}

TEST(ExtractPayload, RewritesChangedFilesAndLeavesForeignFilesAlone) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"),
              {{"Zorvik Velnor/apps/a.exe", "new a"}, {"Zorvik Velnor/apps/b.exe", "same b"}});
    const std::string target = sandbox.path("target");
    write_file(target + "/apps/a.exe", "an older and longer a");
    write_file(target + "/apps/b.exe", "same b");
    write_file(target + "/apps/user-notes.txt", "mine");
    extract_payload({sandbox.path("payload.zip")}, target);
    EXPECT_EQ(read_file(target + "/apps/a.exe"), "new a");
    EXPECT_EQ(read_file(target + "/apps/b.exe"), "same b");
    EXPECT_EQ(read_file(target + "/apps/user-notes.txt"), "mine");
}

TEST(ExtractPayload, StripsOnlyTheExactTopFolder) {
    Sandbox sandbox;
    write_zip(sandbox.path("payload.zip"), {{"Zorvik Velnor/apps/a.exe", "a"},
                                            {"config/b.json", "b"},
                                            {"zorvik velnor/c.txt", "c"},
                                            {"Zorvik Velnor\\d.txt", "d"},
                                            {"./Zorvik Velnor/./e.txt", "e"}});
    const std::string target = sandbox.path("target");
    extract_payload({sandbox.path("payload.zip")}, target);
    EXPECT_EQ(read_file(target + "/apps/a.exe"), "a");
    EXPECT_EQ(read_file(target + "/config/b.json"), "b");
    EXPECT_EQ(read_file(target + "/zorvik velnor/c.txt"), "c");
    EXPECT_EQ(read_file(target + "/d.txt"), "d");
    EXPECT_EQ(read_file(target + "/e.txt"), "e");
}

TEST(ExtractPayload, RefusesNamesThatLeaveTheTargetBeforeWritingAnything) {
    for (const char* name :
         {"../escape.txt", "Zorvik Velnor/../../escape.txt", "a/../../escape.txt", "/etc/escape",
          "\\escape.txt", "C:/escape.txt", "C:escape.txt", "\\\\server\\share\\escape.txt",
          "apps/file.exe:stream", "..\\escape.txt"}) {
        Sandbox sandbox;
        write_zip(sandbox.path("payload.zip"), {{"first.txt", "written before?"}, {name, "x"}});
        const std::string target = sandbox.path("deep/target");
        try {
            extract_payload({sandbox.path("payload.zip")}, target);
            ADD_FAILURE() << "accepted " << name;
        } catch (const InstallerError& failure) {
            EXPECT_NE(std::string(failure.what()).find(name), std::string::npos) << failure.what();
        }
        EXPECT_FALSE(exists(target + "/first.txt")) << name;
        EXPECT_FALSE(exists(sandbox.path("deep/escape.txt"))) << name;
        EXPECT_FALSE(exists(sandbox.path("escape.txt"))) << name;
    }
}

TEST(ExtractPayload, DamagedArchivesFailWithAMessageAndTouchNothingElse) {
    Sandbox sandbox;
    const std::string target = sandbox.path("target");
    write_file(target + "/keep.txt", "user file");

    write_zip(sandbox.path("good.zip"), {{"apps/a.exe", std::string(100000, 'a')}});
    const std::string good = read_file(sandbox.path("good.zip"));
    std::string bad_crc = good;
    // Flip a byte of the stored CRC-32 in the local header (offset 14) and central directory.
    bad_crc[14] = static_cast<char>(bad_crc[14] ^ 0x55);
    const auto central = bad_crc.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bad_crc[central + 16] = static_cast<char>(bad_crc[central + 16] ^ 0x55);
    write_file(sandbox.path("bad_crc.zip"), bad_crc);
    write_file(sandbox.path("truncated.zip"), good.substr(0, good.size() / 2));
    write_file(sandbox.path("text.zip"), "this is not an archive");
    write_file(sandbox.path("empty.zip"), "");
    // The CRC-32 is right, but the size that the headers declare is not: 1000 bytes where the
    // data holds 100000 (as a ZIP bomb declares, so that the check of the free space passes), or
    // 200000 where it holds fewer.
    const auto declaring = [&](std::uint32_t size) {
        std::string bytes = good;
        const auto put = [&](std::size_t at) {
            for (int i = 0; i < 4; ++i) {
                bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
            }
        };
        put(22);  // local header: uncompressed size
        put(central + 24);
        return bytes;
    };
    write_file(sandbox.path("understated.zip"), declaring(1000));
    write_file(sandbox.path("overstated.zip"), declaring(200000));

    // Each archive, and the most of apps/a.exe that it may leave: never more than it declares.
    const std::pair<const char*, std::uintmax_t> archives[] = {
        {"bad_crc.zip", 100000},    {"truncated.zip", 100000}, {"text.zip", 0},
        {"empty.zip", 0},           {"none.zip", 0},           {"understated.zip", 1000},
        {"overstated.zip", 200000},
    };
    for (const auto& [name, most] : archives) {
        fs::remove_all(target + "/apps");
        try {
            extract_payload({sandbox.path(name)}, target);
            ADD_FAILURE() << name << " was accepted";
        } catch (const std::exception& failure) {
            EXPECT_STRNE(failure.what(), "") << name;
        }
        EXPECT_EQ(read_file(target + "/keep.txt"), "user file");
        if (exists(target + "/apps/a.exe")) {
            EXPECT_LE(fs::file_size(target + "/apps/a.exe"), most) << name;
        }
    }
}

// A member whose data does not hold together stops the extraction in the ZIP reader's own words,
// and never leaves more on disk than the archive's directory announced.
TEST(ExtractPayload, DamagedMemberDataStopsWithTheReadersOwnWords) {
    Sandbox sandbox;
    std::string contents;
    while (contents.size() < 300000) {
        contents +=
            "{\"symbol\": \"EURUSD\", \"period\": " + std::to_string(contents.size()) + "}\n";
    }
    write_zip(sandbox.path("good.zip"), {{"apps/a.exe", contents}});
    const std::string good = read_file(sandbox.path("good.zip"));
    const std::size_t central = good.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    ASSERT_EQ(good[central + 10], 8) << "the member should be deflated";
    const auto field = [](std::string& archive, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            archive[at + i] = static_cast<char>(value >> (8 * i));
        }
    };
    const std::size_t data = 30 + static_cast<unsigned char>(good[26]) +
                             static_cast<unsigned char>(good[28]);  // after the local header
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* words;
    } cases[] = {
        {"another CRC",
         [&](std::string& archive) {
             archive[14] = static_cast<char>(archive[14] ^ 0x55);
             archive[central + 16] = static_cast<char>(archive[central + 16] ^ 0x55);
         },
         "CRC error"},
        {"invalid deflate data", [&](std::string& archive) { archive[data] = '\xff'; },
         "Compressed data invalid"},
        {"a smaller size announced",
         [&](std::string& archive) {
             field(archive, 22, 1000);
             field(archive, central + 24, 1000);
         },
         "Zip archive inconsistent"},
    };
    for (const auto& c : cases) {
        std::string archive = good;
        c.damage(archive);
        write_file(sandbox.path("damaged.zip"), archive);
        const std::string target = sandbox.path(std::string("target-") + c.what);
        try {
            extract_payload({sandbox.path("damaged.zip")}, target);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const InstallerError& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      std::string("Cannot read apps/a.exe from the installer payload: ") + c.words)
                << c.what;
        }
        EXPECT_LE(fs::file_size(target + "/apps/a.exe"), contents.size()) << c.what;
        if (std::string(c.what) == "a smaller size announced") {
            EXPECT_LE(fs::file_size(target + "/apps/a.exe"), 1000u);
        }
    }
}

// A program started from the installation folder, running until it is ended (at the latest when
// this goes), as a user's running application holds its file.
class RunningProgram {
  public:
    explicit RunningProgram(const std::string& program) {
        const char* argv[] = {program.c_str(), "30", nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0) {
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~RunningProgram() { end(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void end() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

  private:
    pid_t pid_ = 0;
};

TEST(ExtractPayload, LockedFilesFollowTheAccessRules) {
    // A running program's file refuses writing to everyone, root included: a font is kept as it
    // is, a program fails with the locked-file message; a folder at a file's name is named so.
    Sandbox sandbox;
    const std::string target = sandbox.path("target");
    write_zip(sandbox.path("payload.zip"), {{"assets/fonts/Inter.TTF", "font"},
                                            {"apps/Zorvik Quor.exe", "program"},
                                            {"docs/readme.txt", "text"}});
    const std::string font = test::copy_program("/bin/sleep", target + "/assets/fonts/Inter.TTF");
    const std::string program = test::copy_program("/bin/sleep", target + "/apps/Zorvik Quor.exe");
    const RunningProgram running_font(font);
    RunningProgram running_program(program);
    const auto failure_of = [&] {
        try {
            extract_payload({sandbox.path("payload.zip")}, target);
        } catch (const InstallerError& failure) {
            try {
                std::rethrow_if_nested(failure);
                ADD_FAILURE() << "the access failure should be kept as the cause";
            } catch (const std::system_error& cause) {
                EXPECT_TRUE(is_access_denied(cause.code()));
            }
            return std::string(failure.what());
        }
        return std::string("installed");
    };
    EXPECT_EQ(failure_of(), "Cannot overwrite a locked installation file:\n" + program +
                                "\n\nClose Zorvik apps and any window using this file, then run "
                                "the installer again.");
    running_program.end();
    fs::create_directories(target + "/docs/readme.txt");
    EXPECT_EQ(failure_of(), "Cannot write " + target +
                                "/docs/readme.txt: a folder of that name stands in its place.\n\n"
                                "Move or remove that folder, then run the installer again.");
    fs::remove(target + "/docs/readme.txt");
    EXPECT_EQ(failure_of(), "installed");
    EXPECT_EQ(read_file(target + "/apps/Zorvik Quor.exe"), "program");
    EXPECT_NE(read_file(font), "font");
}

TEST(ExtractPayload, ARunningProgramThatDiffersStopsTheInstallation) {
    Sandbox sandbox;
    const std::string target = sandbox.path("target");
    const std::string program = copy_program("/bin/sleep", target + "/apps/Zorvik Quor.exe");
    write_zip(sandbox.path("payload.zip"), {{"apps/Zorvik Quor.exe", "a newer program"}});

    RunningProgram running(program);
    EXPECT_THROW(extract_payload({sandbox.path("payload.zip")}, target), InstallerError);
    running.end();
    extract_payload({sandbox.path("payload.zip")}, target);
    EXPECT_EQ(read_file(program), "a newer program");
}

TEST(ExtractPayload, RunningProgramThatMatchesIsLeftAlone) {
    Sandbox sandbox;
    const std::string target = sandbox.path("target");
    const std::string program = copy_program("/bin/sleep", target + "/apps/Zorvik Quor.exe");
    write_zip(sandbox.path("payload.zip"), {{"apps/Zorvik Quor.exe", read_file("/bin/sleep")}});
    RunningProgram running(program);
    EXPECT_NO_THROW(extract_payload({sandbox.path("payload.zip")}, target));
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// Files are unpacked by several threads, yet failures and progress follow the archive's order.
TEST(ExtractPayload, TheFirstBlockedFileInArchiveOrderIsReported) {
    test::Sandbox sandbox;
    std::vector<test::ZipEntry> entries;
    entries.push_back({"big.bin", std::string(8 << 20, 'b')});
    for (int i = 0; i < 40; ++i) {
        entries.push_back({"f" + std::to_string(i) + ".exe", "x"});
    }
    test::write_zip(sandbox.path("payload.zip"), entries);
    const std::string target = sandbox.path("target");
    std::filesystem::create_directories(target + "/f7.exe");
    std::filesystem::create_directories(target + "/f30.exe");
    for (int round = 0; round < 5; ++round) {
        std::vector<std::pair<int, int>> seen;
        try {
            extract_payload({sandbox.path("payload.zip")}, target,
                            [&](int done, int total) { seen.emplace_back(done, total); });
            ADD_FAILURE() << "blocked files were accepted";
        } catch (const InstallerError& failure) {
            EXPECT_NE(std::string(failure.what()).find(target + "/f7.exe:"), std::string::npos)
                << failure.what();
        }
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{5, 41}}));
    }
}

// An archive that names a file twice ends with the later entry's contents.
TEST(ExtractPayload, ALaterEntryOfTheSameNameWins) {
    test::Sandbox sandbox;
    test::write_zip(sandbox.path("payload.zip"),
                    {{"a.txt", "first"}, {"Zorvik Velnor/a.txt", "second"}, {"b.txt", "b"}});
    extract_payload({sandbox.path("payload.zip")}, sandbox.path("t"));
    EXPECT_EQ(test::read_file(sandbox.path("t/a.txt")), "second");
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// Unpacking on the calling thread alone counts, reports and stops exactly as the threads do.
TEST(ExtractArchive, OnTheCallingThreadAloneTheOutcomeIsTheSame) {
    test::Sandbox sandbox;
    std::vector<test::ZipEntry> entries = {{"d/", ""}};
    for (int i = 0; i < 12; ++i) {
        entries.push_back({"d/f" + std::to_string(i) + ".exe", "x" + std::to_string(i)});
    }
    test::write_zip(sandbox.path("payload.zip"), entries);
    const ArchiveLocation archive{sandbox.path("payload.zip"), std::nullopt};
    const std::pair<const char*, unsigned> runs[] = {{"threads", worker_count()},
                                                     {"calling-thread", 1u}};
    for (const auto& [name, workers] : runs) {
        const std::string target = sandbox.path(name);
        std::filesystem::create_directories(target + "/d/f11.exe");
        std::vector<std::pair<int, int>> seen;
        const auto progress = [&](int done, int total) { seen.emplace_back(done, total); };
        EXPECT_THROW(extract_payload(archive, target, progress, workers), InstallerError);
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{5, 12}, {10, 12}}));
        EXPECT_EQ(test::read_file(target + "/d/f10.exe"), "x10");

        std::filesystem::remove(target + "/d/f11.exe");
        seen.clear();
        extract_payload(archive, target, progress, workers);
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{5, 12}, {10, 12}}));
        EXPECT_EQ(test::read_file(target + "/d/f11.exe"), "x11");
    }
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The threads of this process.
std::size_t thread_count() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()));
}

// With N threads, N-1 are held inside members whose destinations are named pipes while the last
// one meets a blocked file: nothing after it starts, and only the held members finish. The small
// members after it fill several runs (a run takes at most 64 of them), so a thread that took
// another run after the failure would be seen.
TEST(ExtractPlanned, OnceAFailureIsKnownNoFurtherMemberStarts) {
    for (const unsigned workers : {2u, 3u, 4u}) {
        SCOPED_TRACE(workers);
        test::Sandbox sandbox;
        const std::string target = sandbox.path("target");
        const std::string held_data(300000, 'h');  // more than a pipe holds
        std::vector<test::ZipEntry> entries;
        for (unsigned i = 0; i + 1 < workers; ++i) {
            entries.push_back({"held" + std::to_string(i) + ".bin", held_data});
        }
        entries.push_back({"blocked.exe", "x"});
        for (int i = 0; i < 4 * 64; ++i) {
            entries.push_back({"later/file" + std::to_string(i) + ".txt", "later"});
        }
        test::write_zip(sandbox.path("payload.zip"), entries);
        std::filesystem::create_directories(target + "/blocked.exe");
        for (unsigned i = 0; i + 1 < workers; ++i) {
            ASSERT_EQ(::mkfifo((target + "/held" + std::to_string(i) + ".bin").c_str(), 0600), 0);
        }

        const ExtractionPlan plan =
            plan_extraction({sandbox.path("payload.zip"), std::nullopt}, target, payload_rules());
        const std::size_t before = thread_count();
        std::string failure;
        std::thread extraction([&] {
            try {
                extract_planned(plan, {}, workers);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        // Each held thread is inside its member once the pipe has a writer.
        std::vector<int> readers;
        for (unsigned i = 0; i + 1 < workers; ++i) {
            readers.push_back(::open((target + "/held" + std::to_string(i) + ".bin").c_str(),
                                     O_RDONLY | O_CLOEXEC));
        }
        // The thread that met the blocked file has ended: the failure is known.
        EXPECT_TRUE(eventually([&] { return thread_count() == before + workers; }));
        for (const int reader : readers) {
            std::string received;
            char buffer[65536];
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
                received.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(reader);
            EXPECT_EQ(received.size(), held_data.size());
        }
        extraction.join();
        EXPECT_NE(failure.find(target + "/blocked.exe:"), std::string::npos) << failure;
        EXPECT_FALSE(exists(target + "/later")) << "a member after the failure was started";
    }
}

// The archive is read again by every thread that unpacks; one that another download has replaced
// or rewritten since the plan was made is never unpacked into the places planned for the first.
TEST(ExtractPlanned, APayloadChangedAfterPlanningIsNeverMixedWithThePlan) {
    for (const bool in_place : {false, true}) {
        for (const unsigned workers : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::string(in_place ? "rewritten, " : "replaced, ") +
                         std::to_string(workers));
            test::Sandbox sandbox;
            const std::string payload = sandbox.path("payload.zip");
            std::vector<test::ZipEntry> planned;
            std::vector<test::ZipEntry> replacement;
            for (int i = 0; i < 24; ++i) {
                const std::string n = std::to_string(i);
                planned.push_back({"apps/program" + n + ".exe", "program " + n});
                // Rewritten in place: the same names and sizes, so that every header lies
                // where the plan expects it.
                replacement.push_back(
                    in_place ? test::ZipEntry{planned.back().name, "PROGRAM " + n}
                             : test::ZipEntry{"assets/picture" + n + ".png", "picture " + n});
            }
            test::write_zip(payload, planned);
            test::write_zip(sandbox.path("new.zip"), replacement);
            const std::string target = sandbox.path("target");
            const ExtractionPlan plan =
                plan_extraction({payload, std::nullopt}, target, payload_rules());
            if (in_place) {
                write_file(payload, read_file(sandbox.path("new.zip")));
            } else {
                fs::rename(sandbox.path("new.zip"), payload);
            }

            std::string refusal;
            try {
                extract_planned(plan, {}, workers);
            } catch (const std::exception& error) {
                // Refusing is fine; writing the wrong contents is not.
                refusal = error.what();
            }
            if (!in_place && workers > 1) {
                // Another archive at the payload's name: whenever a thread opens it, however
                // late, the install fails, although the first thread still reads the planned one.
                EXPECT_EQ(refusal, "The installer payload " + payload +
                                       " changed while it was being installed. Run the "
                                       "installer again.");
            }
            for (int i = 0; i < 24; ++i) {
                const std::string file = target + "/apps/program" + std::to_string(i) + ".exe";
                if (exists(file)) {
                    EXPECT_EQ(read_file(file), "program " + std::to_string(i));
                }
            }
        }
    }
}

// Names that Windows takes for one file are written once, by one thread: the last one.
TEST(ExtractPayload, NamesDifferingOnlyInCaseAreOneFileAndTheLastWins) {
    test::Sandbox sandbox;
    std::vector<test::ZipEntry> entries;
    for (int i = 0; i < 20; ++i) {
        entries.push_back({"apps/Tool" + std::to_string(i) + ".exe", "first"});
        entries.push_back({"APPS/tool" + std::to_string(i) + ".EXE", "second"});
    }
    test::write_zip(sandbox.path("payload.zip"), entries);
    const std::string target = sandbox.path("t");
    Calls calls;
    extract_payload({sandbox.path("payload.zip")}, target, calls.callback());
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(exists(target + "/apps/Tool" + std::to_string(i) + ".exe"));
        EXPECT_EQ(read_file(target + "/APPS/tool" + std::to_string(i) + ".EXE"), "second");
    }
    // Every member still counts, as the archive lists them.
    EXPECT_EQ(calls.seen.size(), 8u);
    EXPECT_EQ(calls.seen.back(), (std::pair<int, int>{40, 40}));
}

}  // namespace
}  // namespace zv
