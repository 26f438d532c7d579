// Message types of the link (byte 2 of every link frame) and the few fixed payload values
// that both ends of the link agree on. The link's ports and the heartbeat request live with
// the transport (app/protocol/link.h).
#pragma once

#include <array>
#include <cstdint>

enum msg_type_t : uint8_t {
    MSG_DEVICE_INFO = 0,        // identity request [0] / reply [0, code (16), type, 0, name]
    MSG_SCENE_CALL = 1,         // [scene], acknowledged with the same frame once called
    MSG_PARAM_WRITE = 3,        // (id, value) pairs, acknowledged by echoing the pairs
    MSG_SCENE_NAME_READ = 4,    // [scene] / [scene, name bytes]
    MSG_PARAM_READ = 6,         // ids / (id, value) pairs
    MSG_SCENE_NAME_WRITE = 16,  // [scene, name bytes] / [scene]
    MSG_SCENE_SAVE = 17,        // [scene], acknowledged with [scene]
    MSG_PARAM_PUSH = 37,        // (id, value) pairs changed on the mixer, echoed back unchanged
    MSG_DEMO = 38,              // fixed 4 bytes, not answered
    MSG_CHAN_NAME_READ = 46,    // [index] / [index, name bytes]
    MSG_CHAN_NAME_WRITE = 47,   // [index, name bytes] / [index]
    MSG_WIFI_SCAN = 56,         // empty / [count, names each ended by a 0 byte]
    MSG_KV_READ = 57,           // key=value text: keys with empty values / the same keys with values
    MSG_KV_WRITE = 58,          // key=value text or a command ("CMD=..." first) / confirmation
    MSG_XFER_DATA_READ = 90,    // [scene, count, start (16)] / the same plus count values
    MSG_XFER_DATA_WRITE = 91,   // [scene, count, start, values] / [scene, count, start]
    MSG_XFER_COMMIT = 92,       // [scene] / [scene]
    MSG_XFER_TEXT_READ = 93,    // [scene, index] / [scene, index, text bytes]
    MSG_XFER_TEXT_WRITE = 94,   // [scene, index, text bytes] / [scene, index]
    MSG_SURFACE_EVENT = 96,     // panel keys, faders, encoders as pairs, echoed back unchanged
    MSG_SURFACE_UPDATE = 99,    // motor-fader positions and LED words as pairs, echoed by the panel
    MSG_XFER_NAME_READ = 106,   // [scene] / [scene, name text]
    MSG_XFER_NAME_WRITE = 107,  // [scene, name text] / [scene]
    MSG_MEDIA_STATUS = 113,     // 17-byte media status frames
    MSG_MEDIA_CMD = 114,        // media command units
};

// Identity of the supported mixer model, as carried by a MSG_DEVICE_INFO reply.
constexpr uint16_t MSG_DEVICE_CODE = 0xE001;
constexpr uint8_t MSG_DEVICE_TYPE = 0x23;
// Offsets inside a MSG_DEVICE_INFO reply frame.
constexpr int32_t MSG_DEVICE_INFO_CODE_AT = 4;
constexpr int32_t MSG_DEVICE_INFO_TYPE_AT = 6;
constexpr int32_t MSG_DEVICE_INFO_NAME_AT = 8;

// Factory reset: this code written to parameter REQ_FACTORY_RESET_PARAM.
constexpr uint16_t REQ_FACTORY_RESET_PARAM = 56;
constexpr uint16_t REQ_FACTORY_RESET_CODE = 0x5AA5;

// Scene numbers run 1..MSG_SCENE_COUNT, channel-name indexes 0..MSG_CHAN_NAME_COUNT - 1;
// names and transfer texts carry at most MSG_NAME_MAX bytes, without a terminator.
constexpr int32_t MSG_SCENE_COUNT = 16;
constexpr int32_t MSG_CHAN_NAME_COUNT = 60;
constexpr int32_t MSG_NAME_MAX = 31;

// Longest key=value texts: a read fills a whole frame, a write leaves two bytes spare.
constexpr int32_t MSG_KV_READ_MAX = 251;
constexpr int32_t MSG_KV_WRITE_MAX = 249;
// Most values one MSG_XFER_DATA_WRITE (or its read reply) carries within a 256-byte frame.
constexpr int32_t MSG_XFER_DATA_MAX = 123;
// Total length of a MSG_MEDIA_STATUS frame.
constexpr int32_t MSG_MEDIA_STATUS_LEN = 17;

// The answer to the serial heartbeat poll: id 0 with value 0.
constexpr std::array<uint8_t, 9> MSG_HEARTBEAT_REPLY = {0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13};
