// The install decides everything that can refuse a payload before it changes anything: the
// archive and its member list, the length of the paths it would create, the free space.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "extract/plan_checks.h"
#include "install/install.h"
#include "install/locations.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "system/environment.h"
#include "system/error.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr std::uint64_t MIB = 1048576;

// An installation of the complete payload, with the state that its applications leave behind,
// settings the user changed and a file of the user's.
void install_with_state(const Sandbox& sandbox, const std::string& target) {
    write_zip(sandbox.path("complete.zip"), test::complete_payload());
    perform_install(target, {sandbox.path("complete.zip")});
    write_file(target + "/data/zorvik_kelvane_session.json", "session");
    write_file(target + "/config/zorvik_kelvane_prefs.json", "{\"language\": \"de\"}");
    write_file(target + "/secrets/zorvik_kelvane_session_secret.key", "secret");
    write_file(target + "/apps/runtime/zorvik_quor_targets_1.json", "targets");
    write_file(target + "/config/zorvik_quor_settings.json", "{\"theme\": \"dark\"}");
    write_file(terminal_common_files_dir() + "/ZORVIK_PUBLIC_INDICATORS.cfg", "indicators");
    write_file(target + "/notes.txt", "mine");
}

// Every file of the sandbox (installation, state, registry, shortcuts) with its time.
struct Snapshot {
    std::map<std::string, std::string> files;
    std::map<std::string, fs::file_time_type> times;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Sandbox& sandbox) {
    return {test::files_below(sandbox.root()), test::file_times(sandbox.root())};
}

// The refusal of installing *payload* into *target*, or "" when it installs.
std::string refusal(const std::string& target, const std::string& payload) {
    try {
        perform_install(target, {payload},
                        {.desktop_shortcuts = true, .start_menu_shortcuts = true});
        return "";
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

std::vector<ZipEntry> complete_payload_with(const ZipEntry& entry) {
    std::vector<ZipEntry> entries = test::complete_payload();
    entries.push_back(entry);
    return entries;
}

// *entries* as a ZIP64 writer lays them out, byte by byte and every member stored, except that
// a member named in *declared* states that size in its headers whatever its data holds, as a
// damaged or hostile archive may.
void write_zip64(const std::string& path, const std::vector<ZipEntry>& entries,
                 const std::map<std::string, std::uint64_t>& declared) {
    std::string local;
    std::string central;
    const auto put = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    for (const ZipEntry& entry : entries) {
        const std::uint64_t offset = local.size();
        const std::uint64_t size =
            declared.contains(entry.name) ? declared.at(entry.name) : entry.contents.size();
        const auto crc = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(entry.contents.data()),
                    static_cast<uInt>(entry.contents.size())));
        // Version 4.5, UTF-8 names, stored, 1980-01-01, sizes in the ZIP64 field.
        const auto common = [&](std::string& out) {
            put(out, 45, 2);
            put(out, 0x0800, 2);
            put(out, 0, 2);
            put(out, 0, 2);
            put(out, 0x21, 2);
            put(out, crc, 4);
            put(out, 0xFFFFFFFF, 4);
            put(out, 0xFFFFFFFF, 4);
            put(out, entry.name.size(), 2);
        };
        put(local, 0x04034b50, 4);
        common(local);
        put(local, 20, 2);
        local += entry.name;
        put(local, 1, 2);
        put(local, 16, 2);
        put(local, size, 8);
        put(local, entry.contents.size(), 8);
        local += entry.contents;

        put(central, 0x02014b50, 4);
        put(central, 45, 2);
        common(central);
        put(central, 28, 2);
        put(central, 0, 8);  // comment, disk, attributes
        put(central, 0, 2);
        put(central, 0xFFFFFFFF, 4);
        central += entry.name;
        put(central, 1, 2);
        put(central, 24, 2);
        put(central, size, 8);
        put(central, entry.contents.size(), 8);
        put(central, offset, 8);
    }
    std::string end;
    put(end, 0x06054b50, 4);
    put(end, 0, 4);
    put(end, entries.size(), 2);
    put(end, entries.size(), 2);
    put(end, central.size(), 4);
    put(end, local.size(), 4);
    put(end, 0, 2);
    write_file(path, local + central + end);
}

TEST(PerformInstall, APayloadThatCannotBeInstalledChangesNothing) {
    const std::string refused = test::writer_payloads_dir() + "/refused/";
    const std::string program = "\"Zorvik Velnor/apps/Zorvik Quor.exe\"";
    const std::string long_name =
        "Zorvik Velnor/docs/" + std::string(200, 'd') + "/" + std::string(60, 'e') + ".txt";
    struct Case {
        const char* what;
        std::function<void(const std::string& payload)> make;
        std::string message;  // the whole message, or its beginning when it ends in "…"
    };
    const auto zip_with = [](const ZipEntry& entry) {
        return [entry](const std::string& payload) {
            write_zip(payload, complete_payload_with(entry));
        };
    };
    const auto copy_of = [](const std::string& fixture) {
        return [fixture](const std::string& payload) { fs::copy_file(fixture, payload); };
    };
    const std::string damaged = "The installer payload is damaged: the entry ";
    const std::string unusable = "The installer payload cannot be unpacked: the entry " + program;
    const Case cases[] = {
        {"trailing dot", zip_with({"Zorvik Velnor/apps/Zorvik Quor.exe.", "twin"}),
         damaged + "\"Zorvik Velnor/apps/Zorvik Quor.exe.\" has a name that Windows cannot "
                   "store: \"Zorvik Quor.exe.\" ends with a dot."},
        {"trailing space", zip_with({"Zorvik Velnor/apps/Zorvik Quor.exe ", "twin"}),
         damaged + "\"Zorvik Velnor/apps/Zorvik Quor.exe \" has a name that Windows cannot "
                   "store: \"Zorvik Quor.exe \" ends with a space."},
        {"device name", zip_with({"assets/aux.js", "script"}),
         damaged + "\"assets/aux.js\" has a name that Windows cannot store: \"aux.js\" is the "
                   "name of a device."},
        {"device name with superscript digit", zip_with({"logs/LPT\u00b2.tar.gz", "log"}),
         damaged + "\"logs/LPT\u00b2.tar.gz\" has a name that Windows cannot store: "
                   "\"LPT\u00b2.tar.gz\" is the name of a device."},
        {"forbidden character", zip_with({"assets/what?.txt", "?"}),
         damaged + "\"assets/what?.txt\" has a name that Windows cannot store: \"what?.txt\" "
                   "contains the character \"?\"."},
        {"outside the folder", zip_with({"Zorvik Velnor/../escape.txt", "x"}),
         damaged + "\"Zorvik Velnor/../escape.txt\" would be written outside the installation "
                   "folder."},
        {"LZMA (7-Zip)", copy_of(refused + "LZMA.zip"),
         unusable + " is compressed with LZMA; only stored and deflated entries can be read."},
        {"PPMd (7-Zip)", copy_of(refused + "PPMd.zip"), unusable + " is compressed with PPMd;…"},
        {"Deflate64 (7-Zip)", copy_of(refused + "Deflate64.zip"),
         unusable + " is compressed with Deflate64;…"},
        {"BZIP2 (Info-ZIP)", copy_of(refused + "BZIP2.zip"),
         unusable + " is compressed with BZIP2;…"},
        {"AES-256 (7-Zip)", copy_of(refused + "AES-256.zip"),
         unusable + " is encrypted with AES-256; entries must not be encrypted."},
        {"ZipCrypto (Info-ZIP)", copy_of(refused + "ZipCrypto.zip"),
         unusable + " is encrypted with ZipCrypto; entries must not be encrypted."},
        {"sizes that add up past 2^64",
         [](const std::string& payload) {
             std::vector<ZipEntry> entries = test::complete_payload();
             std::map<std::string, std::uint64_t> declared;
             for (int i = 0; i < 4; ++i) {
                 const std::string name = "Zorvik Velnor/assets/big" + std::to_string(i) + ".bin";
                 entries.push_back({name, std::string(1000, 'b')});
                 declared[name] = std::uint64_t{1} << 62;
             }
             write_zip64(payload, entries, declared);
         },
         "Not enough free space on …"},
        {"file where the payload has a folder", zip_with({"Zorvik Velnor/APPS", "a file"}),
         damaged + "\"Zorvik Velnor/APPS\" is a file where other entries need a folder of that "
                   "name."},
        {"path too long", zip_with({long_name, "deep"}),
         "The folder's path is too long for Windows: the installation would create a path of…"},
        {"not an archive", [](const std::string& payload) { write_file(payload, "text"); },
         "Cannot open the installer payload…"},
        {"cut short",
         [](const std::string& payload) {
             write_zip(payload, test::complete_payload());
             const std::string bytes = read_file(payload);
             write_file(payload, bytes.substr(0, bytes.size() - 30));
         },
         "Cannot open the installer payload…"},
        {"missing", [](const std::string&) {}, "Cannot open …"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        const std::string target = sandbox.path("Zorvik Velnor");
        install_with_state(sandbox, target);
        const std::string payload = sandbox.path("payload.zip");
        c.make(payload);
        const Snapshot before = snapshot(sandbox);

        const std::string message = refusal(target, payload);
        const std::string ellipsis = "…";
        if (c.message.ends_with(ellipsis)) {
            const std::string start = c.message.substr(0, c.message.size() - ellipsis.size());
            EXPECT_EQ(message.substr(0, start.size()), start) << message;
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_TRUE(snapshot(sandbox) == before) << "something changed";
        EXPECT_EQ(read_file(target + "/config/zorvik_kelvane_prefs.json"),
                  "{\"language\": \"de\"}");
        EXPECT_FALSE(exists(desktop_dir()));
    }
}

TEST(PerformInstall, StateThatMatchesThePayloadIsStillRemovedAndTheSettingsRestored) {
    Sandbox sandbox;
    const std::string target = sandbox.path("Zorvik Velnor");
    // The payload carries a state file too, and the one on disk holds exactly its contents.
    std::vector<ZipEntry> entries = test::complete_payload();
    entries.push_back({"Zorvik Velnor/config/zorvik_kelvane_prefs.json", "{}"});
    write_zip(sandbox.path("payload.zip"), entries);
    perform_install(target, {sandbox.path("payload.zip")});
    ASSERT_EQ(read_file(target + "/config/zorvik_quor_settings.json"), "{\"theme\": \"light\"}");

    perform_install(target, {sandbox.path("payload.zip")});
    EXPECT_EQ(read_file(target + "/config/zorvik_quor_settings.json"), "{\"theme\": \"light\"}");
    EXPECT_EQ(read_file(target + "/config/zorvik_kelvane_prefs.json"), "{}");
}

// The longest path that the installation creates must fit in 259 UTF-16 units, whichever it is.
TEST(PerformInstall, RefusesAFolderWhosePathsWouldPassTheLimitOfWindows) {
    Sandbox sandbox;
    const std::string base = sandbox.path("Zorvik Velnor");
    const std::size_t base_length = utf16_length(base);
    ASSERT_LT(base_length, 100u);
    // A member whose path below *base* has *length* UTF-16 units in all: "é" is two bytes and
    // one unit, the emoji four bytes and two units; no component is longer than 80 units.
    const auto deep_member = [&](std::size_t length) {
        const std::size_t rest = length - base_length - 9;  // "/docs/", the emoji, "/"
        std::string name;
        for (std::size_t i = 0; i < rest; ++i) {
            name += i % 81 == 80 && i + 1 < rest ? "/" : i % 2 == 0 ? "\u00e9" : "x";
        }
        return "docs/\U0001F600/" + name;
    };
    const std::vector<ZipEntry> short_names = {{"apps/Zorvik Quor.exe", "q"},
                                               {"apps/Zorvik Kelvane.exe", "k"}};
    struct Case {
        const char* what;
        std::string target;
        std::vector<ZipEntry> payload;
        std::string longest;  // relative to the target; empty when it installs
    };
    const std::string marker = "/config/install_location.txt";
    const Case cases[] = {
        {"deepest member at the limit", base, complete_payload_with({deep_member(259), "d"}), ""},
        {"deepest member one past it", base, complete_payload_with({deep_member(260), "d"}),
         "/" + deep_member(260)},
        {"marker file at the limit",
         base + "/" + std::string(259 - base_length - marker.size() - 1, 'm'), short_names, ""},
        {"marker file one past it",
         base + "/" + std::string(260 - base_length - marker.size() - 1, 'm'), short_names, marker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_zip(sandbox.path("payload.zip"), c.payload);
        const std::string message = refusal(c.target, sandbox.path("payload.zip"));
        if (c.longest.empty()) {
            EXPECT_EQ(message, "");
            fs::remove_all(base);
            continue;
        }
        EXPECT_EQ(message,
                  "The folder's path is too long for Windows: the installation would create a "
                  "path of 260 characters, more than the 259 allowed:\n" +
                      c.target + c.longest + "\n\nChoose a folder with a shorter path.");
        // Only the folder itself was made.
        EXPECT_TRUE(fs::is_empty(c.target));
        fs::remove_all(base);
    }
}

// A volume of its own, small enough to fill: a tmpfs mounted for the test.
class SmallVolume {
  public:
    SmallVolume(const std::string& path, std::uint64_t size) : path_(path) {
        fs::create_directories(path);
        const std::string options = "size=" + std::to_string(size);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallVolume() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }

    // Fills the volume until exactly *left* bytes are free.
    void leave_free(std::uint64_t left) {
        fs::remove(path_ + "/filler");
        struct statvfs figures {};
        ASSERT_EQ(::statvfs(path_.c_str(), &figures), 0);
        const std::uint64_t free_now = figures.f_bavail * figures.f_frsize;
        ASSERT_GT(free_now, left);
        const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(free_now - left)), 0);
        ::close(fd);
    }

  private:
    std::string path_;
    bool mounted_ = false;
};

TEST(PerformInstall, RefusesAVolumeWithoutRoomForWhatTheInstallationAdds) {
    Sandbox sandbox;
    const std::uint64_t self = fs::file_size(self_executable_path());
    const std::string volume = sandbox.path("volume");
    SmallVolume small(volume, (self / MIB + 64) * MIB);
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    const std::string target = volume + "/Zorvik Velnor";
    const auto payload_of = [&](std::uint64_t data_size) {
        const std::string payload = sandbox.path("payload-" + std::to_string(data_size) + ".zip");
        write_zip(payload, complete_payload_with(
                               {"Zorvik Velnor/apps/data.bin", std::string(data_size, 'z')}));
        return payload;
    };
    const std::string payload = payload_of(20 * MIB);

    // A first installation needs every file, each in whole clusters of 4 KiB, the three copies,
    // the marker file and the uninstaller.
    small.leave_free(12 * MIB);
    const std::uint64_t whole = 20 * MIB + (6 + 3 + 1) * 4096 + (self + 4095) / 4096 * 4096;
    EXPECT_EQ(refusal(target, payload), "Not enough free space on " + volume + ": " +
                                            std::to_string((whole + MIB - 1) / MIB) +
                                            " MB needed, 12 MB free.");
    EXPECT_TRUE(fs::is_empty(target));
    small.leave_free(whole);
    ASSERT_EQ(refusal(target, payload), "");

    // A repair needs only what grows: nothing for the same payload...
    write_file(target + "/config/zorvik_kelvane_prefs.json", "{\"language\": \"de\"}");
    small.leave_free(2 * MIB);
    EXPECT_EQ(refusal(target, payload), "");
    EXPECT_FALSE(exists(target + "/config/zorvik_kelvane_prefs.json"));

    // ...and 4 MB for a file grown by 4 MB.
    write_file(target + "/config/zorvik_kelvane_prefs.json", "{\"language\": \"de\"}");
    small.leave_free(2 * MIB);
    const std::string grown = payload_of(24 * MIB);
    const Snapshot before = snapshot(sandbox);
    EXPECT_EQ(refusal(target, grown),
              "Not enough free space on " + volume + ": 4 MB needed, 2 MB free.");
    EXPECT_TRUE(snapshot(sandbox) == before) << "something changed";
    small.leave_free(5 * MIB);
    EXPECT_EQ(refusal(target, grown), "");
    EXPECT_EQ(fs::file_size(target + "/apps/data.bin"), 24 * MIB);
}

TEST(NotEnoughSpaceMessage, NeverShowsFiguresThatLookAsIfTheyFit) {
    EXPECT_EQ(not_enough_space_message("drive C", 812 * MIB, 64 * MIB),
              "Not enough free space on drive C: 812 MB needed, 64 MB free.");
    EXPECT_EQ(not_enough_space_message("/mnt/small", 64 * MIB + 1, 64 * MIB),
              "Not enough free space on /mnt/small: 65 MB needed, 64 MB free.");
    EXPECT_EQ(not_enough_space_message("\\\\server\\share", 4096, MIB - 1),
              "Not enough free space on \\\\server\\share: 1 MB needed, 0 MB free.");
    // The most an archive can declare.
    EXPECT_EQ(not_enough_space_message("drive D", UINT64_MAX, 64 * MIB),
              "Not enough free space on drive D: 17592186044416 MB needed, 64 MB free.");
}

}  // namespace
}  // namespace zv
