/*
 * Tests the packaged installer format from both ends. The packer appends a carried block to a
 * program image, holding the payload ZIP and an assets archive of window resources, then a
 * fixed-size trailer. The installer finds the block through the trailer, checks its CRC-32, and
 * reads the payload and resources in place. put_le and pe_image build minimal PE headers, so
 * certificate-table lookup and signing after packaging can be tested without a real linker or
 * signer. Crc32Reader and the trailer codec are tested alone first. The PackagedFile fixture then
 * runs the real packer and checks its output, sound and damaged.
 */
#include "package/package.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <random>

#include "install/carried_resources.h"
#include "install/identity.h"
#include "install/locations.h"
#include "install/payload.h"
#include "package/archive_in_memory.h"
#include "package/crc32.h"
#include "support/sandbox.h"
#include "support/zip_builder.h"
#include "system/error.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Writes the low width bytes of value in little-endian order starting at at. There is no bounds
// check, so at + width must lie within bytes.
void put_le(std::string& bytes, std::size_t at, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// A view, not a copy; it is only valid while text is alive and unchanged.
std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The first bytes of a PE image as a linker writes them: the DOS header pointing at the PE
// header at 0x80, the file header, and an optional header of *magic* (0x10B for PE32, 0x20B for
// PE32+) with *entries* data directory entries, the security entry holding *offset* and *size*.
// Filled up with code-like bytes to *length*.
constexpr std::size_t PE_AT = 0x80;
// The optional header follows the 4-byte PE signature and the 20-byte file header, hence the 24.
constexpr std::size_t OPTIONAL_AT = PE_AT + 24;

std::size_t security_entry_at(std::uint16_t magic) {
    // Data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one. The
    // security entry is entry 4, at 8 bytes per entry. For PE32+ that gives 0x80 + 24 + 112 + 32 =
    // 296.
    return OPTIONAL_AT + (magic == 0x20B ? 112 : 96) + 4 * 8;
}

std::string pe_image(std::uint16_t magic, std::uint32_t offset = 0, std::uint32_t size = 0,
                     std::uint32_t entries = 16, std::size_t length = 3000) {
    // The first 0x400 bytes are zeroed so every header field not set below reads as zero. This
    // needs length of at least 0x400, and the default is 3000.
    std::string bytes(length, '\x90');
    std::fill(bytes.begin(), bytes.begin() + 0x400, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The DOS header field at 0x3C holds the PE header's offset.
    put_le(bytes, 0x3C, 4, PE_AT);
    bytes.replace(PE_AT, 4, std::string("PE\0\0", 4));
    put_le(bytes, PE_AT + 4, 2, magic == 0x20B ? 0x8664 : 0x14C);
    // The optional header's size covers its fixed part plus 8 bytes per directory entry. For PE32+
    // with 16 entries that is 112 + 128 = 240.
    put_le(bytes, PE_AT + 20, 2, (magic == 0x20B ? 112 : 96) + 8 * entries);
    put_le(bytes, OPTIONAL_AT, 2, magic);
    // The entry count decides whether the security entry exists at all; with 4 entries the
    // directory ends before it.
    put_le(bytes, OPTIONAL_AT + (magic == 0x20B ? 108 : 92), 4, entries);
    put_le(bytes, security_entry_at(magic), 4, offset);
    put_le(bytes, security_entry_at(magic) + 4, 4, size);
    return bytes;
}

// What a signing tool does to a finished PE file: the certificate table appended at the end
// (the file is already a multiple of 8 long) and the security entry pointed at it.
std::string signed_copy(std::string bytes, std::uint16_t magic) {
    const std::string certificate(1240, '\x30');
    // The table's offset is the old file size, so the certificate starts exactly at the former end
    // of the file.
    put_le(bytes, security_entry_at(magic), 4, bytes.size());
    put_le(bytes, security_entry_at(magic) + 4, 4, certificate.size());
    return bytes + certificate;
}

// One reader, its buffer kept from stream to stream, gives the CRC-32 of exactly the bytes up to
// its limit, however the stream hands them out, and never takes a byte past the limit.
TEST(Crc32Reader, ReadsAcrossChunksAndShortReadsUpToItsLimit) {
    // Two whole chunks plus a remainder, so every read crosses chunk boundaries.
    std::string data(2 * CRC32_CHUNK_SIZE + 12345, '\0');
    std::mt19937 random(13);
    std::generate(data.begin(), data.end(), [&] { return static_cast<char>(random()); });
    // As a piece size, WHOLE means the stream hands over as much as is asked.
    constexpr std::size_t WHOLE = std::numeric_limits<std::size_t>::max();
    struct Case {
        const char* what;
        std::size_t piece;  // the most the stream hands out at once
        std::uint64_t limit;
        std::uint64_t expected;
    };
    // A piece of 0 makes the first call return 0, which ends the stream. With 4096-byte pieces, a
    // limit at a chunk's end tests that the reader stops without asking for more.
    const Case cases[] = {
        {"whole chunks to the end", WHOLE, Crc32Reader::UNTIL_END, data.size()},
        {"pieces of 7 bytes to the end", 7, Crc32Reader::UNTIL_END, data.size()},
        {"a limit inside the second chunk", WHOLE, CRC32_CHUNK_SIZE + 5, CRC32_CHUNK_SIZE + 5},
        {"a limit at a chunk's end", 4096, CRC32_CHUNK_SIZE, CRC32_CHUNK_SIZE},
        {"a limit past the end", WHOLE, data.size() + 1, data.size()},
        {"no bytes", WHOLE, 0, 0},
        {"a stream that ends at once", 0, Crc32Reader::UNTIL_END, 0},
    };
    Crc32Reader reader;
    for (const Case& c : cases) {
        std::size_t taken = 0;
        const Crc32Read read = reader.read(
            [&](unsigned char* buffer, std::size_t size) {
                // Each call gives no more than was asked, no more than the piece size, and no more
                // than is left; 0 means the end.
                const std::size_t n = std::min({size, c.piece, data.size() - taken});
                std::copy_n(data.data() + taken, n, buffer);
                taken += n;
                return n;
            },
            c.limit);
        EXPECT_EQ(read.size, c.expected) << c.what;
        // taken counts every byte handed out, so this proves the reader requested nothing past its
        // limit or past the end.
        EXPECT_EQ(taken, c.expected) << c.what;
        const uLong expected_crc =
            ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(c.expected));
        EXPECT_EQ(read.crc, expected_crc) << c.what;
    }
}

TEST(CertificateTable, IsReadFromTheSecurityEntryOfPe32AndPe32Plus) {
    struct Case {
        const char* what;
        std::string head;
        std::uint64_t file_size;
        std::optional<std::uint64_t> expected;
    };
    // A header that is otherwise a valid signed PE, but begins with ELF instead of MZ, must be
    // refused.
    std::string elf = pe_image(0x20B, 5000, 800);
    elf.replace(0, 4,
                "\x7f"
                "ELF");
    std::string pe_far = pe_image(0x20B, 5000, 800);
    // The PE header offset points far past the bytes given, so it must not be followed.
    put_le(pe_far, 0x3C, 4, 0x7FFFFFF0);
    std::string bad_magic = pe_image(0x20B, 5000, 800);
    put_le(bad_magic, OPTIONAL_AT, 2, 0x107);
    // A table of 800 bytes at 5000 ends at 5800. That fits a file of exactly 5800 bytes, but not
    // one of 5799.
    const Case cases[] = {
        {"PE32+", pe_image(0x20B, 5000, 800), 5800, 5000},
        {"PE32", pe_image(0x10B, 5000, 800), 5800, 5000},
        {"not signed", pe_image(0x20B), 5800, std::nullopt},
        {"table past the end of the file", pe_image(0x20B, 5000, 800), 5799, std::nullopt},
        {"offset past the end of the file", pe_image(0x20B, 0xFFFFFFF0, 800), 5800, std::nullopt},
        {"directory without a security entry", pe_image(0x20B, 5000, 800, 4), 5800, std::nullopt},
        {"ELF program", elf, 5800, std::nullopt},
        {"PE header beyond the bytes read", pe_far, 5800, std::nullopt},
        {"unknown optional header", bad_magic, 5800, std::nullopt},
        {"a few bytes", "MZ", 5800, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(certificate_table_offset(bytes_of(c.head), c.file_size), c.expected) << c.what;
    }
}

TEST(Trailer, DecodesWhatWasEncodedAndRejectsAnyInconsistency) {
    // The arguments are the carried size, payload and assets spans relative to the carried start,
    // and the CRC. Decoded at 5000, the carried block ends there and starts at 5000 - 1000 = 4000.
    // The payload then lies at 4000 and the assets at 4000 + 700 = 4700.
    const TrailerBytes good = encode_trailer(1000, {0, 700}, {700, 296}, 0xDEADBEEF);
    const DecodedTrailer decoded = decode_trailer(good, 5000);
    ASSERT_EQ(decoded.state, TrailerState::valid);
    EXPECT_EQ(decoded.layout.carried, (FileSpan{4000, 1000}));
    EXPECT_EQ(decoded.layout.payload, (FileSpan{4000, 700}));
    EXPECT_EQ(decoded.layout.assets, (FileSpan{4700, 296}));
    EXPECT_EQ(decoded.layout.carried_crc32, 0xDEADBEEFu);

    // A trailer with a correct check sum of its own but impossible contents.
    const auto resealed = [](TrailerBytes bytes) {
        // Rewrites bytes 48 to 51 with the little-endian CRC-32 of bytes 0 to 47. The trailer then
        // passes its own check, and only the field checks can reject it.
        const uLong crc = ::crc32(0, bytes.data(), 48);
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[48 + i] = static_cast<unsigned char>(crc >> (8 * i));
        }
        return bytes;
    };
    TrailerBytes newer = good;
    // With the check sum resealed, only the changed byte 44 can be what rejects this trailer.
    newer[44] = 2;
    struct Case {
        const char* what;
        TrailerBytes bytes;
        std::uint64_t at;
        TrailerState expected;
    };
    // At 999 the carried block would begin before the file. A payload of 700 at 400 would end at
    // 1100, past 1000 carried bytes. The assets span's end would wrap past 64 bits, and it must be
    // refused rather than wrap. An all-zero trailer has no magic, so it reads as absent.
    std::vector<Case> cases = {
        {"newer format", resealed(newer), 5000, TrailerState::damaged},
        {"carried data before the file's start", good, 999, TrailerState::damaged},
        {"payload outside the carried data", encode_trailer(1000, {400, 700}, {0, 10}, 1), 5000,
         TrailerState::damaged},
        {"assets outside the carried data", encode_trailer(1000, {0, 10}, {~0ull - 5, 10}, 1), 5000,
         TrailerState::damaged},
        {"no magic", TrailerBytes{}, 5000, TrailerState::absent},
    };
    // A change to any of the first 56 bytes must be found as damage.
    for (std::size_t i = 0; i < 56; ++i) {
        TrailerBytes flipped = good;
        flipped[i] ^= 0x01;
        cases.push_back({"flipped byte", flipped, 5000, TrailerState::damaged});
    }
    TrailerBytes other_magic = good;
    // Byte 63 is outside those 56. Changing it makes the trailer unrecognised, which reads as
    // absent rather than damaged.
    other_magic[63] ^= 0x01;
    cases.push_back({"other magic", other_magic, 5000, TrailerState::absent});
    for (const Case& c : cases) {
        EXPECT_EQ(decode_trailer(c.bytes, c.at).state, c.expected) << c.what;
    }
}

// A packaged installer made by the real packer from *program* bytes, with a small payload and
// two resources.
class PackagedFile : public ::testing::Test {
  protected:
    void SetUp() override {
        write_zip(sandbox_.path("payload.zip"), test::complete_payload());
        write_file(sandbox_.path("logo.png"), "png bytes");
        write_file(sandbox_.path("Inter-Variable.ttf"), std::string(5000, 'f'));
    }

    std::string pack(const std::string& program) {
        write_file(sandbox_.path("program"), program);
        // --resource-as stores the logo under LOGO_PNG_NAME; --resource keeps the file's own name.
        // EXPECT rather than ASSERT lets the test go on to read whatever output exists.
        const test::RunResult run = run_program(
            make_package_program(),
            {"--program", sandbox_.path("program"), "--payload", sandbox_.path("payload.zip"),
             "--resource-as", std::string(LOGO_PNG_NAME), sandbox_.path("logo.png"), "--resource",
             sandbox_.path("Inter-Variable.ttf"), "--output", sandbox_.path("packaged")});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        return read_file(sandbox_.path("packaged"));
    }

    // Writes *bytes* as a file and returns its path.
    std::string file(const std::string& name, const std::string& bytes) {
        write_file(sandbox_.path(name), bytes);
        return sandbox_.path(name);
    }

    Sandbox sandbox_;
};

TEST_F(PackagedFile, CarriesThePayloadAsItIsAndEndsOnAMultipleOfEight) {
    // 3001 is not a multiple of 8. The packer must still end the file on one without moving the
    // carried block's start off the program's end.
    const std::string program = pe_image(0x20B, 0, 0, 16, 3001);
    const std::string packaged = pack(program);
    EXPECT_EQ(packaged.size() % 8, 0u);
    EXPECT_EQ(packaged.substr(0, program.size()), program);
    const std::optional<PackageLayout> layout = find_package(file("installer", packaged));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->carried.offset, program.size());
    // The carried block runs right up to the trailer.
    EXPECT_EQ(layout->carried.end(), packaged.size() - PACKAGE_TRAILER_SIZE);
    EXPECT_EQ(packaged.substr(layout->payload.offset, layout->payload.size),
              read_file(sandbox_.path("payload.zip")));
    EXPECT_NO_THROW(verify_package(sandbox_.path("installer"), *layout));
}

TEST_F(PackagedFile, PlainArchivesAndProgramsCarryNoPackage) {
    // Files without a package give an empty result, but a missing file is an error, so absence and
    // a failure to read stay apart.
    EXPECT_FALSE(find_package(sandbox_.path("payload.zip")));
    EXPECT_FALSE(find_package(file("program", pe_image(0x20B))));
    EXPECT_FALSE(find_package(file("empty", "")));
    EXPECT_THROW(find_package(sandbox_.path("missing")), std::system_error);
}

TEST_F(PackagedFile, ThePayloadIsUnpackedFromInsideTheInstaller) {
    const std::string installer = file("installer", pack(pe_image(0x20B)));
    const std::string target = sandbox_.path("target");
    // The payload is read from the installer file itself; no separate archive is written.
    const ArchiveLocation payload = use_carried_resources(installer).payload;
    EXPECT_EQ(payload.file, installer);
    extract_payload(payload, target);
    EXPECT_EQ(read_file(target + "/apps/Zorvik Quor.exe"), "quor program");
    EXPECT_EQ(read_file(target + "/config/zorvik_quor_settings.json"), "{\"theme\": \"light\"}");
    // Window resources travel only in the assets archive and are not unpacked into the
    // installation.
    EXPECT_FALSE(exists(target + "/Inter-Variable.ttf"));
    EXPECT_FALSE(exists(target + "/zorvik_quor_workspace_logo_120.png"));
}

TEST_F(PackagedFile, StillFoundAndWholeAfterSigning) {
    for (const std::uint16_t magic : {std::uint16_t{0x20B}, std::uint16_t{0x10B}}) {
        // Signing appends a certificate after the trailer. find_package must see past it using the
        // security entry, for both header formats.
        const std::string installer = file("signed", signed_copy(pack(pe_image(magic)), magic));
        const std::optional<PackageLayout> layout = find_package(installer);
        ASSERT_TRUE(layout) << magic;
        EXPECT_NO_THROW(verify_package(installer, *layout));
        // A target per format keeps the two runs apart.
        const std::string target = sandbox_.path("target-" + std::to_string(magic));
        extract_payload({installer, layout->payload}, target);
        EXPECT_EQ(read_file(target + "/apps/Zorvik Kelvane.exe"), "kelvane program");
    }
}

TEST_F(PackagedFile, EveryDamageIsReportedAsADamagedInstaller) {
    const std::string good = pack(pe_image(0x20B));
    const std::optional<PackageLayout> layout = find_package(file("good", good));
    ASSERT_TRUE(layout);
    const auto flipped = [&good](std::uint64_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return bytes;
    };
    // A trailing block that looks like a certificate but has no security entry pointing at it must
    // also count as damage.
    const std::pair<const char*, std::string> cases[] = {
        {"one byte short", good.substr(0, good.size() - 1)},
        {"cut in the payload", good.substr(0, layout->payload.offset + 100)},
        {"cut after the program", good.substr(0, layout->carried.offset)},
        {"byte flipped in the payload", flipped(layout->payload.offset + 50)},
        {"byte flipped in the assets", flipped(layout->assets.end() - 30)},
        {"byte flipped in the trailer", flipped(good.size() - 40)},
        {"bytes appended without a certificate entry", good + std::string(1024, '\x30')},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string installer = file("damaged", bytes);
        // Every kind of damage must surface as an InstallerError with the same message. Any other
        // exception escapes and fails the test.
        try {
            use_carried_resources(installer);
            ADD_FAILURE() << what << " was accepted";
        } catch (const InstallerError& failure) {
            EXPECT_STREQ(failure.what(), "The installer is damaged; download it again.") << what;
        }
    }
}

// Large carried data is summed in two halves at once: damage on either side of the middle, or a
// file cut short in the second half, is found as surely as in a small package.
TEST_F(PackagedFile, DamageAnywhereInALargePackageIsFound) {
    std::mt19937 random(7);
    // 9 MiB of random bytes cannot be compressed, so the carried block exceeds 8 MiB and takes the
    // two-halves path. The assertion below confirms it.
    std::string noise(9u << 20, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    write_file(sandbox_.path("Inter-Variable.ttf"), noise);
    const std::string good = pack(pe_image(0x20B));
    const std::optional<PackageLayout> layout = find_package(file("good", good));
    ASSERT_TRUE(layout);
    ASSERT_GT(layout->carried.size, 8u << 20);
    EXPECT_NO_THROW(verify_package(sandbox_.path("good"), *layout));
    // Flips are placed on both sides of this boundary and at both ends of the carried block.
    const std::uint64_t middle = layout->carried.offset + layout->carried.size / 2;
    const std::pair<const char*, std::uint64_t> flips[] = {
        {"first carried byte", layout->carried.offset},
        {"last byte of the first half", middle - 1},
        {"first byte of the second half", middle},
        {"last carried byte", layout->carried.end() - 1},
    };
    for (const auto& [what, at] : flips) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        EXPECT_THROW(verify_package(file("damaged", bytes), *layout), InstallerError) << what;
    }
    // The file is cut just past the middle but checked against the full layout, so the second half
    // comes up short.
    EXPECT_THROW(verify_package(file("cut", good.substr(0, middle + 4096)), *layout),
                 InstallerError);
}

TEST_F(PackagedFile, CarriedResourcesAreReadIntoMemoryAndFoundByName) {
    const std::string installer = file("installer", pack(pe_image(0x20B)));
    // Entries are counted before and after to show that reading the resources writes no files.
    const auto before = fs::directory_iterator(sandbox_.path(""));
    const std::size_t entries_before = std::distance(before, fs::directory_iterator());
    const CarriedResources carried = use_carried_resources(installer);
    EXPECT_EQ(carried.payload.file, installer);
    EXPECT_EQ(carried.payload.span, find_package(installer)->payload);
    const WindowResources& window = carried.window;
    EXPECT_TRUE(window.is_carried());
    EXPECT_EQ(window.read(LOGO_PNG_NAME), "png bytes");
    EXPECT_EQ(window.read("Inter-Variable.ttf"), std::string(5000, 'f'));
    EXPECT_EQ(window.read("Orbitron-VariableFont_wght.ttf"), std::nullopt);
    // The two packed resources, the logo and the font, are the only archive entries.
    EXPECT_EQ(read_archive_in_memory(window.archive()).size(), 2u);
    // Nothing was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox_.path("")), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(entries_before));
}

// The window's files come from their folder, or, once carried, from memory alone: a file in the
// folder is no longer found.
TEST(WindowResources, AreTheCarriedFilesOrElseTheFilesInTheirFolder) {
    Sandbox sandbox;
    write_file(sandbox.path("resources/logo.png"), "png on disk");
    const WindowResources beside = WindowResources::in_folder(sandbox.path("resources"));
    EXPECT_FALSE(beside.is_carried());
    EXPECT_EQ(beside.read("logo.png"), "png on disk");
    EXPECT_EQ(beside.read("missing.ttf"), std::nullopt);
    // A folder source carries no archive and reports it as empty.
    EXPECT_EQ(beside.archive(), "");

    const WindowResources carried =
        WindowResources::carried("the archive", {{"font.ttf", "carried font"}});
    EXPECT_TRUE(carried.is_carried());
    EXPECT_EQ(carried.read("font.ttf"), "carried font");
    EXPECT_EQ(carried.read("logo.png"), std::nullopt);
    EXPECT_EQ(carried.archive(), "the archive");
}

// Window files are optional: packed without any, the installer carries an empty assets archive,
// and its window does without them.
TEST_F(PackagedFile, APackageWithoutResourcesCarriesNoneAndStillInstalls) {
    write_file(sandbox_.path("program"), pe_image(0x20B));
    // No resource arguments are passed, so the assets archive is empty.
    const test::RunResult run = run_program(
        make_package_program(), {"--program", sandbox_.path("program"), "--payload",
                                 sandbox_.path("payload.zip"), "--output", sandbox_.path("out")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const CarriedResources carried = use_carried_resources(sandbox_.path("out"));
    const ArchiveLocation& payload = carried.payload;
    ASSERT_TRUE(payload.span);
    EXPECT_EQ(read_file(sandbox_.path("out")).substr(payload.span->offset, payload.span->size),
              read_file(sandbox_.path("payload.zip")));
    EXPECT_EQ(carried.window.read(LOGO_PNG_NAME), std::nullopt);
    EXPECT_EQ(read_archive_in_memory(carried.window.archive()).size(), 0u);
}

TEST_F(PackagedFile, ThePackerRefusesWhatWouldMakeABrokenInstaller) {
    // Packaged output fed back in as the program must be refused.
    const std::string packaged = pack(pe_image(0x20B));
    write_file(sandbox_.path("not-a-zip"), "plain text");
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"already packaged", packaged, {}},
        {"signed program", signed_copy(pe_image(0x20B), 0x20B), {}},
        {"payload that is no archive", pe_image(0x20B), {"--payload", sandbox_.path("not-a-zip")}},
        {"missing resource", pe_image(0x20B), {"--resource", sandbox_.path("missing.ttf")}},
        {"resource name with a folder", pe_image(0x20B), {"--resource-as", "a/b.png", "x"}},
    };
    for (const Case& c : cases) {
        write_file(sandbox_.path("program"), c.program);
        std::vector<std::string> arguments = {"--program", sandbox_.path("program"),
                                              "--payload", sandbox_.path("payload.zip"),
                                              "--output",  sandbox_.path("out")};
        // Each case's extra arguments go after the common ones.
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const test::RunResult run = run_program(make_package_program(), arguments);
        EXPECT_NE(run.exit_status, 0) << c.what;
        EXPECT_NE(run.err, "") << c.what;
        // A refusal leaves neither the output nor a partial file behind.
        EXPECT_FALSE(exists(sandbox_.path("out"))) << c.what;
        EXPECT_FALSE(exists(sandbox_.path("out.partial"))) << c.what;
    }
}

}  // namespace
}  // namespace zv
