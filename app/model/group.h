// Packed mixer words: level words with their send-off and tap flags, meter bytes, group
// membership bit sets, stereo links, the stereo-input send routing, and the solo switch
// shared by the screen and the front panel.
#pragma once

#include <cstdint>

// Level word: bits 0-13 level (1200 = 0.0 dB, 0 = -inf), bit 14 send off, bit 15 tap.
constexpr uint16_t LEVEL_WORD_LEVEL_MASK = 0x3FFF;
constexpr uint16_t LEVEL_WORD_SEND_OFF = 0x4000;
constexpr uint16_t LEVEL_WORD_TAP = 0x8000;
constexpr uint16_t LEVEL_WORD_FLAGS = 0xC000;
constexpr uint16_t LEVEL_WORD_0DB = 1200;
constexpr uint16_t LEVEL_WORD_MAX = 1300;

// Global words of trims.
constexpr uint16_t CHAN_MAIN_TRIM_ID = 3074;
constexpr uint16_t CHAN_PHONES_TRIM_ID = 3075;
constexpr uint16_t CHAN_PHONES_LEVEL_ID = 2767;

bool chan_level_is_active(uint16_t word);
uint16_t chan_level_set_0db(uint16_t word);
uint16_t chan_level_clear(uint16_t word);
uint16_t chan_level_set_tap(uint16_t word);
uint16_t chan_level_clear_tap(uint16_t word);
uint8_t chan_level_tap(uint16_t word);

// Lit segments 0-12 of a signed meter byte (level in dB).
uint8_t chan_meter_segments(int8_t meter);
// Meter dB plus the level word's dB, clamped to -120..100.
int8_t chan_level_add_db(int8_t meter, uint16_t word);
// Stored level word of id, corrected by the main or headphone trim where one applies.
uint16_t chan_level_trimmed(uint16_t id);

// Solo pair of an input, FX return or bus: 0 dB or off, and the pre/post tap.
void chan_solo_set(uint8_t chan_type, uint8_t index, uint8_t on);
void chan_solo_tap_set(uint8_t chan_type, uint8_t index, uint8_t tap);

// Group membership by channel slot.
uint8_t chan_dca_member_get(uint8_t dca, int32_t slot);
uint8_t chan_mute_member_get(uint8_t group, int32_t slot);
uint8_t chan_phantom_member_get(uint8_t group, int32_t slot);
void chan_dca_member_set(uint8_t dca, int32_t slot, uint8_t on);
void chan_mute_member_set(uint8_t group, int32_t slot, uint8_t on);
void chan_phantom_member_set(uint8_t group, int32_t slot, uint8_t on);
// Sets or clears a slot's bit in a group's membership words and, with mirror, that of its
// stereo-linked partner.
void chan_group_member_set(uint8_t chan_type, uint8_t group, uint8_t first_code, int32_t slot, uint8_t on,
                           uint8_t mirror);

// Stereo links of input and bus pairs (the partner is index XOR 1).
uint8_t chan_input_link_get(uint8_t index);
void chan_input_link_set(uint8_t index, uint8_t on);
uint8_t chan_bus_link_get(uint8_t index);
void chan_bus_link_set(uint8_t index, uint8_t on);
uint8_t chan_link_get(uint8_t chan_type, uint8_t index);

// Send routing of the fixed stereo inputs: 2-bit field per destination 0-15 (bit 0 left
// half feeds it, bit 1 right half).
uint8_t chan_st_route_get(uint8_t input, uint8_t destination);
void chan_st_route_set(uint8_t input, uint8_t destination, uint8_t value);
