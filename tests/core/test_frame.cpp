// Frame codec: checksum, building, checking, and extraction with resynchronisation in
// normal and scan mode, on the link's own example frames.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "app/base/crc16.h"
#include "app/protocol/frame.h"
#include "tests/support/frames.h"

namespace {

using bytes = frame_bytes_t;

// The second byte is the total length minus 2, here 7 - 2 = 5. The checksum covers that many bytes
// from the start byte 0x80 on and follows with its high byte first, here 0x13 0xC5.
const bytes heartbeat = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};

// A frame of the given total length (payload of total - 5 bytes, none of them 0x80).
bytes frame_of_length(int total)
{
    // The total must be at least 5, the size of a frame with no payload; a smaller one would turn
    // into a huge size_t. A total of 60 gives 55 payload bytes and a length byte of 58.
    bytes payload(static_cast<size_t>(total - 5));
    // Values stay at 99 or below, so the extractor can't take a payload byte for the start of
    // another frame.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i % 100);
    return make_frame(0x25, payload);
}

// Each instance owns an empty ring that refuses rather than overwrites, so held() shows exactly
// what extraction removed.
struct ring_fixture {
    ringbuf_ptr ring = ringbuf_create(1024, 0);
    std::array<uint8_t, 256> out{};

    // ASSERT_EQ leaves only this helper, not the calling test. An empty piece fails too, because
    // the ring returns 0 for a write of no bytes.
    void push(const bytes &b) { ASSERT_EQ(ringbuf_write(ring.get(), b.data(), static_cast<int32_t>(b.size())), 1); }
    // Gives the frame's length, 0 when no frame can be delivered yet, or -1 when an oversize one
    // was removed.
    int32_t extract(int scan) { return frame_extract(ring.get(), out.data(), 256, scan); }
    // n must be between 0 and 256, so a result of -1 from extract() must not be passed on.
    bytes frame(int32_t n) const { return bytes(out.begin(), out.begin() + n); }
    int32_t held() const { return ringbuf_count(ring.get()); }
};

} // namespace

TEST(FrameCodec, Crc16ModbusCheckValueAndEmptyInput)
{
    const char *digits = "123456789";
    EXPECT_EQ(frame_crc16(reinterpret_cast<const uint8_t *>(digits), 9), 0x4B37);
    // With no bytes to process the checksum stays at its start value, and a negative length counts
    // as empty, so the null pointer isn't read.
    EXPECT_EQ(frame_crc16(nullptr, 0), 0xFFFF);
    EXPECT_EQ(frame_crc16(nullptr, -3), 0xFFFF);
}

TEST(FrameCodec, BuildsTheLinksExampleFrames)
{
    struct example {
        uint8_t type;
        bytes payload;
        bytes frame;
    };
    const example examples[] = {
        {0x06, {0x00, 0x00}, heartbeat},
        {0x06, {0x00, 0x00, 0x00, 0x00}, {0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13}},
        {0x00, {0x00}, {0x80, 0x04, 0x00, 0x00, 0x25, 0x68}},
        {0x38, {}, {0x80, 0x03, 0x38, 0x0A, 0x71}},
    };
    for (const auto &e : examples) {
        EXPECT_EQ(make_frame(e.type, e.payload), e.frame);
        EXPECT_TRUE(frame_check(e.frame.data(), static_cast<int32_t>(e.frame.size())));
    }
}

TEST(FrameCodec, BuildRespectsCapacityAndInPlacePayload)
{
    std::array<uint8_t, 256> buf{};
    // 251 payload bytes plus 5 fill the 256-byte buffer exactly. With 252 the frame would need
    // 257, and the refusal must come before the first byte is written.
    bytes payload(252, 0x11);
    EXPECT_EQ(frame_build(buf.data(), 256, 1, payload.data(), 251), 256);
    std::array<uint8_t, 256> untouched{};
    EXPECT_EQ(frame_build(untouched.data(), 256, 1, payload.data(), 252), 0);
    EXPECT_EQ(untouched, (std::array<uint8_t, 256>{}));

    // The payload already lies at offset 3, where the frame wants it, so building must not
    // overwrite it before it is used.
    std::array<uint8_t, 16> in_place{};
    in_place[3] = 0x00;
    in_place[4] = 0x00;
    ASSERT_EQ(frame_build(in_place.data(), 16, 0x06, in_place.data() + 3, 2), 7);
    EXPECT_EQ(bytes(in_place.begin(), in_place.begin() + 7), heartbeat);
}

TEST(FrameCodec, CheckRejectsEveryChangedByteAndShortBuffers)
{
    for (size_t i = 0; i < heartbeat.size(); ++i) {
        bytes damaged = heartbeat;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(frame_check(damaged.data(), 7)) << "byte " << i;
        ring_fixture f;
        f.push(damaged);
        // Either 0 or -1 will do here: a changed length byte can alter how the extractor treats
        // the data, but no damaged frame may come out.
        EXPECT_LE(f.extract(0), 0) << "byte " << i;
    }
    for (int32_t n = 0; n < 7; ++n)
        EXPECT_FALSE(frame_check(heartbeat.data(), n)) << n;
    // 0xFF 0xFF in bytes 1 and 2 means L = 262: a short buffer is refused without reading past it.
    bytes ff = {0x80, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_FALSE(frame_check(ff.data(), 5));
}

TEST(FrameExtract, NormalModeDropsJunkAndWaitsForTheRest)
{
    ring_fixture f;
    f.push({0x12, 0x34});
    f.push(bytes(heartbeat.begin(), heartbeat.end() - 1));
    EXPECT_EQ(f.extract(0), 0);
    EXPECT_EQ(f.held(), 6);  // junk dropped, the incomplete frame kept
    f.push({heartbeat.back()});
    ASSERT_EQ(f.extract(0), 7);
    EXPECT_EQ(f.frame(7), heartbeat);
    EXPECT_EQ(f.held(), 0);
}

TEST(FrameExtract, ScanModeFindsAFrameBehindABrokenOne)
{
    bytes big = frame_of_length(60);
    ring_fixture f;
    f.push(bytes(big.begin(), big.begin() + 6));
    f.push(heartbeat);
    // The broken start claims 60 bytes and 13 are held, so normal mode keeps waiting. Scan mode
    // looks past it, finds the heartbeat at offset 6 and removes the 6 bytes in front as well.
    EXPECT_EQ(f.extract(0), 0);
    EXPECT_EQ(f.held(), 13);
    ASSERT_EQ(f.extract(1), 7);
    EXPECT_EQ(f.frame(7), heartbeat);
    EXPECT_EQ(f.held(), 0);
}

TEST(FrameExtract, NormalModeResyncsAfterAShortenedFrame)
{
    bytes nine = frame_of_length(9);
    ring_fixture f;
    // The length byte claims 9 bytes, so the first 3 of the heartbeat complete the broken frame
    // and its checksum fails. Dropping all 9 would lose the heartbeat; the search has to resume
    // inside them.
    f.push(bytes(nine.begin(), nine.begin() + 6));
    f.push(heartbeat);
    ASSERT_EQ(f.extract(0), 7);
    EXPECT_EQ(f.frame(7), heartbeat);
    EXPECT_EQ(f.held(), 0);
}

TEST(FrameExtract, ScanModeNeedsTheCandidatesBytesAfterItsOffset)
{
    // Candidate at offset 10 claiming 60 bytes while only 30 follow it, though 40 are held.
    bytes junk(10, 0x01);
    bytes big = frame_of_length(60);
    ring_fixture f;
    f.push(junk);
    f.push(bytes(big.begin(), big.begin() + 30));
    // Finding nothing, scan mode leaves even the junk in place, whereas normal mode drops it.
    EXPECT_EQ(f.extract(1), 0);
    EXPECT_EQ(f.held(), 40);
}

TEST(FrameExtract, OversizeFrameIsRemovedAndReported)
{
    bytes payload(252, 0x01);
    std::array<uint8_t, 300> buf{};
    buf[0] = 0x80;
    buf[1] = 255;
    buf[2] = 0x25;
    std::memcpy(buf.data() + 3, payload.data(), 252);
    // The length byte 255 makes a frame of 257 bytes with a valid checksum, one more than the
    // output buffer holds. It is removed whole, so the heartbeat behind it is still found.
    uint16_t crc = frame_crc16(buf.data(), 255);
    buf[255] = static_cast<uint8_t>(crc >> 8);
    buf[256] = static_cast<uint8_t>(crc);
    for (int scan = 0; scan < 2; ++scan) {
        ring_fixture f;
        f.push(bytes(buf.begin(), buf.begin() + 257));
        f.push(heartbeat);
        EXPECT_EQ(f.extract(scan), -1) << scan;
        EXPECT_EQ(f.held(), 7) << scan;
        EXPECT_EQ(f.extract(scan), 7) << scan;
    }
}

TEST(FrameExtract, LongJunkRunInFrontOfAFrame)
{
    for (int scan = 0; scan < 2; ++scan) {
        ring_fixture f;
        // The junk is longer than the 256-byte output buffer, yet a single call must get past it
        // in both modes.
        f.push(bytes(300, 0x55));
        f.push(heartbeat);
        ASSERT_EQ(f.extract(scan), 7) << scan;
        EXPECT_EQ(f.frame(7), heartbeat);
        EXPECT_EQ(f.held(), 0);
    }
}

TEST(FrameExtract, TwoFramesInOneChunkComeOutInOrder)
{
    bytes second = make_frame(0x25, {0x00, 0x10, 0x04, 0xB0});
    ring_fixture f;
    bytes both = heartbeat;
    both.insert(both.end(), second.begin(), second.end());
    f.push(both);
    EXPECT_EQ(f.extract(0), 7);
    EXPECT_EQ(f.frame(7), heartbeat);
    EXPECT_EQ(f.extract(0), 9);
    EXPECT_EQ(f.frame(9), second);
    EXPECT_EQ(f.extract(0), 0);
}

TEST(FrameExtract, TooShortLengthByteIsNotAFrame)
{
    // 80 00 FF FF would pass a checksum over zero bytes; it is not a frame.
    ring_fixture f;
    f.push({0x80, 0x00, 0xFF, 0xFF, 0x00});
    f.push(heartbeat);
    EXPECT_EQ(f.extract(0), 7);
    EXPECT_EQ(f.frame(7), heartbeat);
}
