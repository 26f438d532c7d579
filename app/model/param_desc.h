// Parameter identifiers and their descriptors: how a (channel type, index, code) triple
// maps to one of the mixer's 3413 parameter identifiers, and back from an identifier to
// its channel, code and value kind.
#pragma once

#include <cstdint>

using param_id_t = uint16_t;

constexpr int32_t PARAM_COUNT = 3413;
constexpr param_id_t PARAM_ID_INVALID = 3087;
constexpr param_id_t PARAM_ID_LAST = 3412;

// Generic codes that param_id resolves to the channel type's own level, on and solo words.
constexpr uint8_t PARAM_CODE_LEVEL = 234;
constexpr uint8_t PARAM_CODE_ON = 235;
constexpr uint8_t PARAM_CODE_SOLO = 236;
// An effect return's effect-type select word: param_id places it at 3061 + index, outside the
// return's block of identifiers.
constexpr uint8_t FX_CODE_SELECT = 216;

enum chan_type_t : uint8_t {
    CHAN_TYPE_NONE = 0,
    CHAN_TYPE_INPUT = 1,
    CHAN_TYPE_FX = 2,
    CHAN_TYPE_BUS = 3,
    CHAN_TYPE_DCA = 4,
    CHAN_TYPE_MUTE_GROUP = 5,
    CHAN_TYPE_PHANTOM_GROUP = 6,
};

// One descriptor per identifier; all zero for global settings, unused words and PARAM_ID_INVALID.
struct param_desc_t {
    uint8_t index;     // channel or group index
    uint8_t chan_type; // chan_type_t
    uint8_t code;      // parameter code 0-233
    uint8_t kind;      // value kind 0-40
};
static_assert(sizeof(param_desc_t) == 4);

// Identifier of a channel parameter; PARAM_ID_INVALID for an impossible combination.
param_id_t param_id(uint8_t chan_type, uint8_t index, uint8_t code);

// Completes the descriptor table; called once at start before anything reads descriptors.
void param_desc_init();

// The descriptor of an identifier; the all-zero descriptor for identifiers above PARAM_ID_LAST.
const param_desc_t &param_desc_get(param_id_t id);

uint8_t param_chan_index(param_id_t id);
uint8_t param_chan_type(param_id_t id);
uint8_t param_code(param_id_t id);
uint8_t param_kind(param_id_t id);

// Equaliser band of an EQ frequency, gain or Q code, or -1. Only the code is looked at.
int32_t param_eq_band(uint8_t chan_type, uint8_t index, uint8_t code);
