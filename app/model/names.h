// The mixer's scene names and user channel names, with the marks that tell the sync engine
// which names to ask the mixer for and which to send to it.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/sync_state.h"

constexpr int32_t NAMES_SCENE_COUNT = 16;  // scenes 1..16, slot = scene - 1
constexpr int32_t NAMES_CHAN_COUNT = 60;   // channel-name indexes 0..59
constexpr int32_t NAMES_SLOT_SIZE = 32;
constexpr int32_t NAMES_MAX_LEN = NAMES_SLOT_SIZE - 1;
constexpr int32_t NAMES_CHAN_WORDS = (NAMES_CHAN_COUNT + 31) / 32;

using names_slot_t = std::array<char, NAMES_SLOT_SIZE>;

extern std::array<names_slot_t, NAMES_SCENE_COUNT> names_scene;
extern std::array<names_slot_t, NAMES_CHAN_COUNT> names_chan;

// Pending reads and writes, bit (scene - 1) or bit index.
extern std::array<uint32_t, 1> names_scene_read_bits;
extern uint8_t names_scene_read_any;
extern std::array<sync_state_t, NAMES_SCENE_COUNT> names_scene_read_state;
extern std::array<uint32_t, 1> names_scene_write_bits;
extern uint8_t names_scene_write_any;
extern std::array<sync_state_t, NAMES_SCENE_COUNT> names_scene_write_state;

extern std::array<uint32_t, NAMES_CHAN_WORDS> names_chan_read_bits;
extern uint8_t names_chan_read_any;
extern std::array<sync_state_t, NAMES_CHAN_COUNT> names_chan_read_state;
extern std::array<uint32_t, NAMES_CHAN_WORDS> names_chan_write_bits;
extern uint8_t names_chan_write_any;
extern std::array<sync_state_t, NAMES_CHAN_COUNT> names_chan_write_state;

// Scene names "Scene1".."Scene16", empty channel names, nothing pending.
void names_init();

// Length of the longest prefix of text[0..length) that fits a slot without splitting a
// UTF-8 character; a character that the text itself ends inside is left out as well.
int32_t names_cut(const char *text, int32_t length);

// The scene's name for 1..16, the empty string otherwise.
const char *names_scene_get(int32_t scene);
// Stores the name (cut to fit) and marks it for writing; other scene numbers are ignored.
void names_scene_set(int32_t scene, const char *text);
// Stores a name received from the mixer (length bytes, not terminated) without marking it.
void names_scene_store(int32_t scene, const char *bytes, int32_t length);
// Marks the scene's name for reading.
void names_scene_request(int32_t scene);
// The mixer answered: the read or the write is no longer pending.
void names_scene_read_clear(int32_t scene);
void names_scene_write_clear(int32_t scene);

// The same for the user channel names 0..59 (an empty name means "use the built-in name").
const char *names_chan_get(int32_t index);
void names_chan_set(int32_t index, const char *text);
void names_chan_store(int32_t index, const char *bytes, int32_t length);
void names_chan_request(int32_t index);
void names_chan_read_clear(int32_t index);
void names_chan_write_clear(int32_t index);
