// Requests that go out at once and are not retried here: single parameter writes,
// key=value text reads and writes, the identity request, the Wi-Fi scan and the scene
// transfer requests. Each is built in the shared frame buffer and sent in the same call.
// Also holds the scene-transfer bookkeeping that the dispatcher matches replies against.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_desc.h"

// Completion flags of scene_xfer_done, one per transfer request.
enum scene_xfer_flag_t : uint8_t {
    SCENE_XFER_DONE_DATA_READ = 0x01,
    SCENE_XFER_DONE_NAME_READ = 0x02,
    SCENE_XFER_DONE_TEXT_READ = 0x04,
    SCENE_XFER_DONE_DATA_WRITE = 0x08,
    SCENE_XFER_DONE_NAME_WRITE = 0x10,
    SCENE_XFER_DONE_TEXT_WRITE = 0x20,
    SCENE_XFER_DONE_COMMIT = 0x40,
};

constexpr int32_t SCENE_XFER_TEXT_COUNT = 60;
constexpr int32_t SCENE_XFER_TEXT_SIZE = 32;
constexpr int32_t SCENE_XFER_NAME_SIZE = 50;

// The scene and the keys (start, text index) that the pending transfer replies must match.
extern uint8_t scene_xfer_num;
extern uint16_t scene_xfer_read_start;
extern uint16_t scene_xfer_write_start;
extern uint8_t scene_xfer_text_read_index;
extern uint8_t scene_xfer_text_write_index;
// scene_xfer_flag_t bits: set by the dispatcher on a matching reply, cleared by each request.
extern uint8_t scene_xfer_done;
// The transferred scene: values by parameter id, the 60 texts and the scene's name.
extern std::array<uint16_t, PARAM_COUNT> scene_xfer_values;
extern std::array<std::array<char, SCENE_XFER_TEXT_SIZE>, SCENE_XFER_TEXT_COUNT> scene_xfer_texts;
extern std::array<char, SCENE_XFER_NAME_SIZE> scene_xfer_name;

// One (id, value) pair as a write frame; nothing is marked, nothing is retried.
void req_write_param(uint16_t id, uint16_t value);
// Writes the factory-reset command code to its parameter.
void req_factory_reset();
// A key=value read (keys with empty values); a text longer than 251 bytes is not sent.
void req_kv_read(const char *text);
// A key=value write or command; a text longer than 249 bytes is not sent.
void req_kv_write(const char *text);
// The three reads of the network settings (Ethernet, access point, Wi-Fi client).
void req_network_read();
// The identity request, answered with the mixer's model code and type.
void req_device_info();
// Asks the mixer for the Wi-Fi networks it sees.
void req_wifi_scan();

// Scene transfer: each request records what its reply must match, clears its completion
// flag and then sends.
void req_xfer_data_read(uint8_t scene, uint16_t start, uint8_t count);
void req_xfer_text_read(uint8_t scene, uint8_t index);
void req_xfer_name_read(uint8_t scene);
// Sends scene_xfer_values[start .. start + count) (0 for ids above the last); at most
// 123 values fit one frame, a larger count sends nothing.
void req_xfer_data_write(uint8_t scene, uint16_t start, uint8_t count);
// Sends text slot 0..59; for a larger index only the bookkeeping is done.
void req_xfer_text_write(uint8_t scene, uint8_t index);
void req_xfer_name_write(uint8_t scene);
void req_xfer_commit(uint8_t scene);
