/*
 * Turns one member's stored bytes into its contents, either passed through as they are or inflated
 * with ISA-L, and checks them against the directory's figures. Every byte handed to the sink is
 * counted and folded into a running CRC-32. Inflated output goes through one fixed output buffer,
 * so memory does not grow with the member. Calls go start, then feed as often as there is data,
 * then finish; start resets all state, so one decoder serves many members in turn.
 */
#include "extract/member_data.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>

#include "extract/archive_rules.h"
#include "package/crc32.h"

namespace zv {
namespace {

// Each isal_inflate call fills at most this much before its output is handed on.
constexpr std::size_t OUTPUT_CHUNK = 1048576;

}  // namespace

// Keeping inflate_state behind a forward-declared struct keeps ISA-L's header out of
// member_data.h.
struct MemberDecoder::Inflater {
    inflate_state state;
};

MemberDecoder::MemberDecoder() : inflater_(std::make_unique<Inflater>()), output_(OUTPUT_CHUNK) {}

MemberDecoder::~MemberDecoder() = default;

void MemberDecoder::start(std::uint16_t method, std::uint64_t size, std::uint32_t crc32) {
    // Any method other than deflated is passed through unchanged, as stored data.
    deflated_ = method == ZIP_METHOD_DEFLATED;
    expected_size_ = size;
    expected_crc_ = crc32;
    produced_ = 0;
    crc_ = 0;
    if (deflated_) {
        isal_inflate_init(&inflater_->state);
        inflater_->state.crc_flag = ISAL_DEFLATE;  // raw deflate data, as ZIP stores it
    }
}

MemberDataFault MemberDecoder::feed(const unsigned char* data, std::size_t size, const Sink& sink) {
    // Hands on what was produced, as far as the recorded size allows.
    const auto deliver = [&](const unsigned char* bytes, std::size_t count) {
        // Comparing against the room left cannot overflow, because produced_ never passes
        // expected_size_. With 10 expected, 8 produced and 3 offered, 3 > 2, so the whole chunk is
        // refused and none of it reaches the sink.
        if (count > expected_size_ - produced_) {
            return false;
        }
        produced_ += count;
        crc_ = crc32_update(crc_, bytes, count);
        sink(bytes, count);
        return true;
    };
    if (!deflated_) {
        return deliver(data, size) ? MemberDataFault::none : MemberDataFault::size;
    }
    inflate_state& state = inflater_->state;
    // Input that the inflater has not yet consumed keeps the loop going even when the caller's
    // buffer is spent.
    while (size > 0 || state.avail_in > 0) {
        if (state.block_state == ISAL_BLOCK_FINISH) {
            return MemberDataFault::none;  // what follows the last block is not the member's
        }
        if (state.avail_in == 0) {
            // avail_in is 32 bits wide, so larger input is fed in pieces of at most UINT32_MAX
            // bytes.
            const std::size_t taken = std::min<std::size_t>(size, UINT32_MAX);
            state.next_in = const_cast<unsigned char*>(data);
            state.avail_in = static_cast<std::uint32_t>(taken);
            data += taken;
            size -= taken;
        }
        state.next_out = output_.data();
        state.avail_out = static_cast<std::uint32_t>(output_.size());
        if (isal_inflate(&state) != ISAL_DECOMP_OK) {
            return MemberDataFault::invalid;
        }
        const std::size_t count = output_.size() - state.avail_out;
        if (count > 0 && !deliver(output_.data(), count)) {
            return MemberDataFault::size;
        }
        // Without this check, a stalled inflater would spin forever.
        if (count == 0 && state.avail_in > 0 && state.block_state != ISAL_BLOCK_FINISH) {
            return MemberDataFault::invalid;  // no progress although input is left
        }
    }
    // The inflater may still hold output once all input is taken: drain it.
    while (state.block_state != ISAL_BLOCK_FINISH) {
        state.next_out = output_.data();
        state.avail_out = static_cast<std::uint32_t>(output_.size());
        if (isal_inflate(&state) != ISAL_DECOMP_OK) {
            return MemberDataFault::invalid;
        }
        const std::size_t count = output_.size() - state.avail_out;
        if (count == 0) {
            break;  // waits for more input
        }
        if (!deliver(output_.data(), count)) {
            return MemberDataFault::size;
        }
    }
    return MemberDataFault::none;
}

MemberDataFault MemberDecoder::finish() const {
    // A stored member has no end marker, so only its size and CRC can fail.
    if (deflated_ && inflater_->state.block_state != ISAL_BLOCK_FINISH) {
        return MemberDataFault::truncated;
    }
    if (produced_ != expected_size_) {
        return MemberDataFault::size;
    }
    return crc_ == expected_crc_ ? MemberDataFault::none : MemberDataFault::crc;
}

}  // namespace zv
