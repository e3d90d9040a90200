/*
 * Tests the streaming checks on ZIP member data against zlib as an independent reference.
 * crc32_update must match zlib's crc32 however the data is split. MemberDecoder is started for
 * each member with its method, recorded size and CRC, fed the stored bytes in chunks with a sink
 * collecting output, then asked to finish, and it reports a MemberDataFault. One decoder is reused
 * across members, so start must clear all state left by the previous member, including a failed
 * one.
 */
#include "extract/member_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "extract/archive_rules.h"
#include "package/crc32.h"

namespace zv {
namespace {

using Bytes = std::vector<unsigned char>;

// Raw deflate data as a ZIP writer stores it, made by zlib.
Bytes deflate_raw(const Bytes& data, int level) {
    z_stream stream{};
    // The negative window bits give raw deflate with no zlib header or trailer, the form a ZIP
    // member stores.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the buffer so a single Z_FINISH call fits everything; Z_STREAM_END
    // confirms that it did.
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t zlib_crc(const Bytes& data) {
    // Starting from 0 gives a plain CRC-32 of the whole buffer. The uInt cast is fine because no
    // contents here reach 4 GiB.
    return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// Contents of the kinds a payload holds: packed resources, code, padding, text.
std::vector<std::pair<std::string, Bytes>> contents() {
    // A fixed seed makes the contents, and so any failure, the same on every run.
    std::mt19937 random(11);
    // 3 MiB of random bytes, which deflate cannot shrink.
    Bytes noise(3 << 20);
    for (unsigned char& byte : noise) {
        byte = static_cast<unsigned char>(random());
    }
    Bytes code(5 << 20);
    // Drawing from only eight byte values gives data that compresses partly, between the random
    // and zero cases.
    const unsigned char alphabet[] = {0x48, 0x89, 0x8b, 0xe8, 0x00, 0x0f, 0xc3, 0x24};
    for (unsigned char& byte : code) {
        byte = alphabet[random() % sizeof alphabet];
    }
    const std::string words = "{\"symbol\": \"EURUSD\", \"period\": 14}\n";
    Bytes text;
    // The whole line is repeated until the text reaches 200000 bytes, so the final size lands
    // slightly above that.
    while (text.size() < 200000) {
        text.insert(text.end(), words.begin(), words.end());
    }
    return {{"empty", {}},
            {"one byte", {'x'}},
            {"random", noise},
            {"small alphabet", code},
            {"zeros", Bytes(2 << 20, 0)},
            {"text", text}};
}

// Feeds *stored* to the decoder in chunks of *chunk* bytes and collects the contents.
MemberDataFault decode(MemberDecoder& decoder, const Bytes& stored, std::size_t chunk, Bytes& out) {
    // out is cleared so a caller can reuse it between runs.
    out.clear();
    const MemberDecoder::Sink sink = [&out](const unsigned char* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
    };
    for (std::size_t at = 0; at < stored.size(); at += chunk) {
        // The last chunk is the remainder. For example, 10000 bytes in chunks of 4093 are fed as
        // 4093, 4093 and 1814.
        const std::size_t size = std::min(chunk, stored.size() - at);
        // The first fault from feed ends the run, so finish is only reached when every feed
        // succeeded. Empty stored data skips the loop and goes straight to finish.
        if (const MemberDataFault fault = decoder.feed(stored.data() + at, size, sink);
            fault != MemberDataFault::none) {
            return fault;
        }
    }
    return decoder.finish();
}

TEST(Crc32Update, EqualsZlibsCrcHoweverTheDataIsSplit) {
    for (const auto& [what, data] : contents()) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
            // Byte-at-a-time runs are limited to small data for speed, so only the empty and
            // one-byte contents take that path.
            if (chunk == 1 && data.size() > 4096) {
                continue;
            }
            std::uint32_t crc = 0;
            for (std::size_t at = 0; at < data.size(); at += chunk) {
                // Each call continues from the previous CRC, so the result must not depend on
                // where the splits fall.
                crc = crc32_update(crc, data.data() + at, std::min(chunk, data.size() - at));
            }
            EXPECT_EQ(crc, zlib_crc(data)) << what << " in chunks of " << chunk;
        }
    }
}

TEST(MemberDecoder, GivesBackTheContentsOfDeflatedAndStoredMembers) {
    MemberDecoder decoder;  // one decoder for every member, as an unpacking thread uses it
    for (const auto& [what, data] : contents()) {
        // Levels 6 and 1 give different block layouts; level 0 and the ZIP stored method carry the
        // bytes unchanged.
        const std::vector<std::pair<std::uint16_t, Bytes>> forms = {
            {ZIP_METHOD_DEFLATED, deflate_raw(data, 6)},
            {ZIP_METHOD_DEFLATED, deflate_raw(data, 1)},
            {ZIP_METHOD_DEFLATED, deflate_raw(data, 0)},  // deflate's own stored blocks
            {ZIP_METHOD_STORED, data}};
        for (const auto& [method, stored] : forms) {
            // 4093 is an odd size, so chunks end at arbitrary places inside deflate blocks; the
            // last entry feeds everything at once. The max keeps that step above zero for empty
            // data.
            for (const std::size_t chunk : {std::size_t{4093}, std::size_t{1} << 20,
                                            std::max<std::size_t>(stored.size(), 1)}) {
                // start is called before every pass; the decoder holds state from the previous
                // member until then.
                decoder.start(method, data.size(), zlib_crc(data));
                Bytes out;
                EXPECT_EQ(decode(decoder, stored, chunk, out), MemberDataFault::none)
                    << what << ", method " << method << ", chunks of " << chunk;
                EXPECT_TRUE(out == data)
                    << what << ", method " << method << ", chunks of " << chunk;
            }
        }
    }
}

TEST(MemberDecoder, FindsEveryFaultAndNeverGivesMoreThanTheRecordedSize) {
    // Index 3 picks the fourth entry of contents().
    const Bytes data = contents()[3].second;  // 5 MiB of a small alphabet
    const Bytes deflated = deflate_raw(data, 6);
    const std::uint32_t crc = zlib_crc(data);
    Bytes invalid = deflated;
    invalid[0] = 0xFF;  // a last block of the reserved type
    Bytes damaged = deflated;
    // Flipping the low bit of a byte mid-stream damages the data without changing its length.
    damaged[damaged.size() / 2] ^= 0x01;
    const struct {
        const char* what;
        std::uint16_t method;
        Bytes stored;
        std::uint64_t size;
        std::uint32_t crc;
        // Any one of these faults is accepted, because some damage can be caught in more than one
        // way.
        std::vector<MemberDataFault> expected;
    } cases[] = {
        {"another CRC recorded",
         ZIP_METHOD_DEFLATED,
         deflated,
         data.size(),
         crc ^ 1,
         {MemberDataFault::crc}},
        {"a byte more recorded",
         ZIP_METHOD_DEFLATED,
         deflated,
         data.size() + 1,
         crc,
         {MemberDataFault::size}},
        {"a byte less recorded",
         ZIP_METHOD_DEFLATED,
         deflated,
         data.size() - 1,
         crc,
         {MemberDataFault::size}},
        {"nothing recorded", ZIP_METHOD_DEFLATED, deflated, 0, 0, {MemberDataFault::size}},
        {"cut short",
         ZIP_METHOD_DEFLATED,
         Bytes(deflated.begin(), deflated.end() - 100),
         data.size(),
         crc,
         {MemberDataFault::truncated}},
        {"no data at all", ZIP_METHOD_DEFLATED, {}, data.size(), crc, {MemberDataFault::truncated}},
        {"a block of no valid type",
         ZIP_METHOD_DEFLATED,
         invalid,
         data.size(),
         crc,
         {MemberDataFault::invalid}},
        // A changed bit makes the data invalid or decodes to something else.
        {"one bit changed",
         ZIP_METHOD_DEFLATED,
         damaged,
         data.size(),
         crc,
         {MemberDataFault::invalid, MemberDataFault::size, MemberDataFault::crc,
          MemberDataFault::truncated}},
        {"stored, another CRC",
         ZIP_METHOD_STORED,
         data,
         data.size(),
         crc ^ 1,
         {MemberDataFault::crc}},
        {"stored, a byte less recorded",
         ZIP_METHOD_STORED,
         data,
         data.size() - 1,
         crc,
         {MemberDataFault::size}},
        {"stored, a byte more recorded",
         ZIP_METHOD_STORED,
         data,
         data.size() + 1,
         crc,
         {MemberDataFault::size}},
    };
    MemberDecoder decoder;
    for (const auto& c : cases) {
        // Two chunk sizes make the fault appear at different points in the feeding.
        for (const std::size_t chunk : {std::size_t{65536}, std::size_t{1} << 20}) {
            decoder.start(c.method, c.size, c.crc);
            Bytes out;
            const MemberDataFault fault = decode(decoder, c.stored, chunk, out);
            // The fault is printed as a number, since MemberDataFault has no stream output here.
            EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), fault), c.expected.end())
                << c.what << ": " << static_cast<int>(fault);
            // Even when the recorded size is too small, the sink must never receive more than the
            // recorded size.
            EXPECT_LE(out.size(), c.size) << c.what;
        }
        // The same decoder then reads a sound member again.
        decoder.start(ZIP_METHOD_DEFLATED, data.size(), crc);
        Bytes out;
        // After a faulted member, the same decoder must still read a sound one. This shows that
        // start fully resets it.
        EXPECT_EQ(decode(decoder, deflated, 65536, out), MemberDataFault::none) << c.what;
        EXPECT_TRUE(out == data) << c.what;
    }
}

}  // namespace
}  // namespace zv
