// Frames for tests: built with the link's frame codec, and taken apart again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using frame_bytes_t = std::vector<uint8_t>;

// One (parameter id, value) pair of a value frame.
struct frame_pair_t {
    uint16_t id;
    uint16_t value;
    bool operator==(const frame_pair_t &) const = default;
};

// The whole frame of a message: start byte, length, type, payload and checksum.
frame_bytes_t make_frame(uint8_t type, const frame_bytes_t &payload);
// The bytes of a text, without a NUL.
frame_bytes_t text_bytes(const std::string &text);
// Big-endian 16-bit words.
frame_bytes_t words(const std::vector<uint16_t> &w);
// The message type of a frame; 0xFF for one too short to hold it.
uint8_t frame_type(const frame_bytes_t &frame);
// The payload of a frame (between type and checksum); empty for one too short.
frame_bytes_t frame_payload(const frame_bytes_t &frame);
// The payload as text.
std::string frame_text(const frame_bytes_t &frame);
// The payload of (id, value) pairs, each word big-endian.
frame_bytes_t pairs_payload(const std::vector<frame_pair_t> &pairs);
// The whole frame of a message carrying (id, value) pairs.
frame_bytes_t pairs_frame(uint8_t type, const std::vector<frame_pair_t> &pairs);
// The (id, value) pairs of a frame's payload; a trailing part word is left out.
std::vector<frame_pair_t> frame_pairs(const frame_bytes_t &frame);
// The 16-bit ids of a frame's payload (a read request); a trailing odd byte is left out.
std::vector<uint16_t> frame_ids(const frame_bytes_t &frame);
