// The channel model: flat channel slots, the layers of eight strips shared by the screen
// and the front panel, the fixed stereo pairs, built-in and user channel names, and where
// each channel's meter level lives.
#pragma once

#include <array>
#include <cstdint>

// Flat channel numbers: inputs 0-25, FX returns 26-27, buses 28-37, DCAs 38-41.
constexpr int32_t CHAN_SLOT_COUNT = 42;
constexpr uint8_t CHAN_SLOT_FX = 26;
constexpr uint8_t CHAN_SLOT_BUS = 28;
constexpr uint8_t CHAN_SLOT_DCA = 38;

constexpr int32_t CHAN_LAYER_COUNT = 5;
constexpr int32_t CHAN_NAME_BUF_SIZE = 14;

// A channel as (chan_type_t, index).
struct chan_ref_t {
    uint8_t chan_type;
    uint8_t index;
};

struct chan_layer_t {
    const char *name;
    const chan_ref_t *chans;
    int32_t count;
};

extern const std::array<chan_layer_t, CHAN_LAYER_COUNT> chan_layer_table;
extern std::array<chan_ref_t, CHAN_SLOT_COUNT> chan_slot_map;
extern std::array<int8_t, CHAN_SLOT_COUNT> chan_slot_layer;

// Builds chan_slot_map and chan_slot_layer; called once at start after param_desc_init.
void chan_layers_init();

// Slot of a channel: input index, FX 26 + index, bus 28 + index, DCA 38 + index; 0 for other types.
uint8_t chan_slot_of(uint8_t chan_type, uint8_t index);
// 1 and the channel for a filled slot 0-41; 0 with type 0 for an empty slot; 0 and outputs
// untouched for a slot above 41.
uint8_t chan_slot_get(int32_t slot, uint8_t *chan_type, uint8_t *index);

uint8_t chan_main_left();
uint8_t chan_main_right();

// 1 and the strip's channel when the layer and position exist; else 0.
uint8_t chan_layer_entry(int32_t layer, int32_t position, uint8_t *chan_type, uint8_t *index);
// Layer 0-4 that shows a slot, or -1.
int8_t chan_slot_layer_of(int32_t slot);
// True for every layer but the last (the DCA layer).
bool chan_layer_before_last(int32_t layer);
// Largest strip count of all layers.
int32_t chan_layer_max_count();

// 1 for the left half of a fixed stereo input pair (inputs 16, 18, 24).
uint8_t chan_has_partner(uint8_t chan_type, uint8_t index);

// Built-in and display names; both return a static buffer that the next call overwrites.
const char *chan_default_name(uint8_t chan_type, uint8_t index);
const char *chan_name(uint8_t chan_type, uint8_t index);

// Meter identifier of a channel and which byte (0 low, 1 high) holds its level; 0xFFFF and
// half untouched for a channel without a meter.
uint16_t chan_meter_ref(uint8_t chan_type, uint8_t index, uint8_t *half);
