// Frames for tests, on the link's frame codec.
#include "tests/support/frames.h"

#include <array>

#include "app/protocol/frame.h"
#include "app/protocol/util.h"

// Builds frames for a test to send and takes apart those it receives. Building runs from pairs
// through big-endian words to a payload, which the codec wraps into a frame in a buffer of the
// largest size, cut to the length it returns. Taking apart goes the other way: the id, pair and
// text readers all start from the payload cut out of the frame. Neither that cut nor the type
// reader tests the checksum, so a test that cares must check it itself.
frame_bytes_t make_frame(uint8_t type, const frame_bytes_t &payload)
{
    std::array<uint8_t, FRAME_MAX_LEN> buf{};
    const int32_t n = frame_build(buf.data(), FRAME_MAX_LEN, type, payload.data(), static_cast<uint8_t>(payload.size()));
    return frame_bytes_t(buf.begin(), buf.begin() + n);
}

frame_bytes_t text_bytes(const std::string &text)
{
    return frame_bytes_t(text.begin(), text.end());
}

frame_bytes_t words(const std::vector<uint16_t> &w)
{
    frame_bytes_t out;
    for (uint16_t v : w) {
        // High byte first, whatever the machine's own order: 300 (0x012C) becomes 01 2C.
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return out;
}

uint8_t frame_type(const frame_bytes_t &frame)
{
    return frame.size() > 2 ? frame[2] : 0xFF;
}

frame_bytes_t frame_payload(const frame_bytes_t &frame)
{
    // Three bytes precede the payload and two follow it, so a 7-byte frame yields 2 bytes. Below
    // five bytes the two iterators would cross.
    return frame.size() >= 5 ? frame_bytes_t(frame.begin() + 3, frame.end() - 2) : frame_bytes_t();
}

std::string frame_text(const frame_bytes_t &frame)
{
    const frame_bytes_t p = frame_payload(frame);
    return std::string(p.begin(), p.end());
}

frame_bytes_t pairs_payload(const std::vector<frame_pair_t> &pairs)
{
    frame_bytes_t out;
    for (const frame_pair_t &p : pairs) {
        const frame_bytes_t w = words({p.id, p.value});
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}

frame_bytes_t pairs_frame(uint8_t type, const std::vector<frame_pair_t> &pairs)
{
    return make_frame(type, pairs_payload(pairs));
}

std::vector<frame_pair_t> frame_pairs(const frame_bytes_t &frame)
{
    const frame_bytes_t p = frame_payload(frame);
    std::vector<frame_pair_t> out;
    // Only whole pairs are read: a 6-byte payload gives one pair, an empty one none.
    for (size_t at = 0; at + 4 <= p.size(); at += 4)
        out.push_back({util_load16_be(&p[at]), util_load16_be(&p[at + 2])});
    return out;
}

std::vector<uint16_t> frame_ids(const frame_bytes_t &frame)
{
    const frame_bytes_t p = frame_payload(frame);
    std::vector<uint16_t> out;
    for (size_t at = 0; at + 2 <= p.size(); at += 2)
        out.push_back(util_load16_be(&p[at]));
    return out;
}
