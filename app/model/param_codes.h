// param_codes: the parameter codes of each channel type, defined once. A parameter is found by
// (channel type, channel index, code) through chan_get_param_id; the codes below are that third
// part, grouped by the channel type that owns them. PARAM_ID_NONE stands for "no parameter"
// wherever an identifier may be absent (an encoder target, a panel fader without a word).
#pragma once

#include <cstdint>

#include "app/model/param_desc.h"

constexpr param_id_t PARAM_ID_NONE = 0xFFFF;

// Input channels.
constexpr uint8_t INPUT_CODE_OPTIONS = 0; // bit 0: HI-Z
constexpr uint8_t INPUT_CODE_PHANTOM = 1;
constexpr uint8_t INPUT_CODE_GATE_ON = 2;
constexpr uint8_t INPUT_CODE_GATE_THRESHOLD = 3;
constexpr uint8_t INPUT_CODE_GATE_ATTACK = 5;
constexpr uint8_t INPUT_CODE_GATE_DECAY = 6;
constexpr uint8_t INPUT_CODE_GATE_HOLD = 7;
constexpr uint8_t INPUT_CODE_GAIN = 8;
constexpr uint8_t INPUT_CODE_PHASE = 9;
constexpr uint8_t INPUT_CODE_ON = 10;
constexpr uint8_t INPUT_CODE_PAN = 11;
constexpr uint8_t INPUT_CODE_LEVEL = 12;
constexpr uint8_t INPUT_CODE_AUX1 = 13; // sends to AUX1-AUX8: 13-20
constexpr uint8_t INPUT_CODE_AUX8 = 20;
constexpr uint8_t INPUT_CODE_MAIN_LEFT = 21;
constexpr uint8_t INPUT_CODE_MAIN_RIGHT = 22;
constexpr uint8_t INPUT_CODE_SOLO = 23;
constexpr uint8_t INPUT_CODE_SOLO_RIGHT = 24;
constexpr uint8_t INPUT_CODE_FX1 = 25;
constexpr uint8_t INPUT_CODE_FX2 = 26;
constexpr uint8_t INPUT_CODE_DELAY = 28;
constexpr uint8_t INPUT_CODE_COMP_ON = 29;
constexpr uint8_t INPUT_CODE_COMP_RATIO = 30;
constexpr uint8_t INPUT_CODE_COMP_ATTACK = 31;
constexpr uint8_t INPUT_CODE_COMP_RELEASE = 32;
constexpr uint8_t INPUT_CODE_COMP_THRESHOLD = 33;
constexpr uint8_t INPUT_CODE_COMP_GAIN = 35;
constexpr uint8_t INPUT_CODE_EQ_ON = 36; // 0: EQ bypassed
constexpr uint8_t INPUT_CODE_LOW_CUT = 38;
constexpr uint8_t INPUT_CODE_LOW_CUT_FREQ = 39;
constexpr uint8_t INPUT_CODE_HIGH_CUT = 40;
constexpr uint8_t INPUT_CODE_HIGH_CUT_FREQ = 41;
constexpr uint8_t INPUT_CODE_BAND1_FREQ = 43; // band b: 43 + 4b freq, 44 + 4b gain, 45 + 4b Q
constexpr uint8_t INPUT_CODE_LAST = 61;

// Output buses (AUX1-AUX8, LEFT, RIGHT).
constexpr uint8_t BUS_CODE_LEVEL = 62;
constexpr uint8_t BUS_CODE_PHASE = 63; // 0: inverted
constexpr uint8_t BUS_CODE_ON = 64;
constexpr uint8_t BUS_CODE_DELAY = 67;
constexpr uint8_t BUS_CODE_COMP_ON = 68;
constexpr uint8_t BUS_CODE_COMP_RATIO = 69;
constexpr uint8_t BUS_CODE_COMP_ATTACK = 70;
constexpr uint8_t BUS_CODE_COMP_RELEASE = 71;
constexpr uint8_t BUS_CODE_COMP_THRESHOLD = 72;
constexpr uint8_t BUS_CODE_COMP_GAIN = 73;
constexpr uint8_t BUS_CODE_MONITOR_LEFT = 74;  // the bus's solo (monitor) word
constexpr uint8_t BUS_CODE_MONITOR_RIGHT = 75; // the RIGHT bus's second solo word
constexpr uint8_t BUS_CODE_EQ_ON = 77;         // 0: EQ bypassed
constexpr uint8_t BUS_CODE_LOW_CUT = 79;
constexpr uint8_t BUS_CODE_LOW_CUT_FREQ = 80;
constexpr uint8_t BUS_CODE_HIGH_CUT = 81;
constexpr uint8_t BUS_CODE_HIGH_CUT_FREQ = 82;
constexpr uint8_t BUS_CODE_BAND1_FREQ = 84; // band b: 84 + 4b freq, 85 + 4b gain, 86 + 4b Q
constexpr uint8_t BUS_CODE_EQ_LAST = 113;   // RESET restores 77..113
constexpr uint8_t BUS_CODE_SHOWN_LAST = 123;
constexpr uint8_t BUS_CODE_LAST = 170;

// Effect returns (FX1, FX2).
constexpr uint8_t FX_CODE_LEVEL = 171;
constexpr uint8_t FX_CODE_ON = 172;
constexpr uint8_t FX_CODE_SEND_FIRST = 173; // AUX1-AUX8, then LEFT 181 and RIGHT 182
constexpr uint8_t FX_CODE_SOLO = 183;
constexpr uint8_t FX_CODE_BYPASS = 185;
constexpr uint8_t FX_CODE_LOW_CUT = 187;
constexpr uint8_t FX_CODE_LOW_CUT_FREQ = 188;
constexpr uint8_t FX_CODE_HIGH_CUT = 189;
constexpr uint8_t FX_CODE_HIGH_CUT_FREQ = 190;
constexpr uint8_t FX_CODE_BAND1_FREQ = 192; // band b: 192 + 4b freq, 193 + 4b gain, 194 + 4b Q
constexpr uint8_t FX_CODE_BAND1_GAIN = 193;
constexpr uint8_t FX_CODE_BAND1_Q = 194;
constexpr uint8_t FX_CODE_RESET_LAST = 210;
constexpr uint8_t FX_CODE_TYPE = 211;
constexpr uint8_t FX_CODE_PARAM1 = 212;
constexpr uint8_t FX_CODE_PARAM2 = 213;
constexpr uint8_t FX_CODE_PARAM4 = 215;
// FX_CODE_SELECT (216) is in param_desc.h: param_id places its word outside the return's block.

// DCA groups.
constexpr uint8_t DCA_CODE_ON = 217;
constexpr uint8_t DCA_CODE_LEVEL = 218;
constexpr uint8_t DCA_CODE_MEMBERS_FIRST = 221; // membership bits, 16 channels a word
constexpr uint8_t DCA_CODE_MEMBERS_LAST = 224;
constexpr uint8_t DCA_CODE_NOTIFY_LAST = 225;

// Mute groups and phantom-power groups.
constexpr uint8_t MUTE_GROUP_CODE_SWITCH = 226;
constexpr uint8_t MUTE_GROUP_CODE_MEMBERS = 227; // 227-230, 16 channels a word
constexpr uint8_t MUTE_GROUP_CODE_LAST = 230;
constexpr uint8_t PHANTOM_GROUP_CODE_SWITCH = 231;
constexpr uint8_t PHANTOM_GROUP_CODE_MEMBERS = 232; // 232-233

// The mute state of every channel, one bit a channel, as the mixer reports it.
constexpr param_id_t PARAM_MUTE_WORD_FIRST = 3021;
constexpr param_id_t PARAM_MUTE_WORD_LAST = 3040;

// The recorder's routing, five words per track k (1-16), each at its base + k: the IN source
// (input index + 1), the OUT channel (input index + 1, 0 none), the live input's and the
// playback's percentages and the source switch (0 playback, 1 microphone/line).
constexpr int32_t PARAM_REC_TRACKS = 16;
constexpr param_id_t PARAM_REC_IN_SOURCE = 2782;
constexpr param_id_t PARAM_REC_OUT_CHAN = 2798;
constexpr param_id_t PARAM_REC_IN_PCT = 2814;
constexpr param_id_t PARAM_REC_PLAY_PCT = 2830;
constexpr param_id_t PARAM_REC_SWITCH = 2846;
constexpr param_id_t PARAM_REC_FIRST = PARAM_REC_IN_SOURCE + 1;
constexpr param_id_t PARAM_REC_LAST = PARAM_REC_SWITCH + PARAM_REC_TRACKS;

// Equaliser bands follow each other at this distance in every channel type.
constexpr uint8_t EQ_BAND_STRIDE = 4;
