// Value kinds: what a parameter's raw 16-bit word means. Each kind has a scale, a step,
// a range, a number of decimals and a unit; this module converts raw words to display
// numbers and back and writes the short texts shown on buttons, tiles and labels.
// Every text comes from one static buffer (or is a constant or translated text) and
// stays valid only until the next call of any formatter here.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_desc.h"

constexpr int32_t VALUE_KIND_COUNT = 41;
constexpr int32_t VALUE_TEXT_SIZE = 24;

// Value kinds that more than one module names.
constexpr int32_t VALUE_KIND_SWITCH = 1;
constexpr int32_t VALUE_KIND_PAN = 2;
constexpr int32_t VALUE_KIND_GAIN = 3;
constexpr int32_t VALUE_KIND_DELAY = 4;
constexpr int32_t VALUE_KIND_GATE_THRESHOLD = 5;
constexpr int32_t VALUE_KIND_GATE_DECAY = 8;
constexpr int32_t VALUE_KIND_COMP_THRESHOLD = 10;
constexpr int32_t VALUE_KIND_COMP_ATTACK = 11;
constexpr int32_t VALUE_KIND_COMP_RATIO = 12;
constexpr int32_t VALUE_KIND_COMP_RELEASE = 13;
constexpr int32_t VALUE_KIND_MAKEUP = 14;
constexpr int32_t VALUE_KIND_FADER = 15;
constexpr int32_t VALUE_KIND_SEND = 16;
constexpr int32_t VALUE_KIND_LOW_CUT_CODE = 17;
constexpr int32_t VALUE_KIND_HIGH_CUT_CODE = 18;
constexpr int32_t VALUE_KIND_LOW_CUT_FREQ = 19;
constexpr int32_t VALUE_KIND_HIGH_CUT_FREQ = 20;
constexpr int32_t VALUE_KIND_EQ_FREQ = 21;
constexpr int32_t VALUE_KIND_EQ_GAIN = 22;
constexpr int32_t VALUE_KIND_EQ_Q = 23;
constexpr int32_t VALUE_KIND_FX_TYPE = 24;
constexpr int32_t VALUE_KIND_FX_PARAM1 = 25;
constexpr int32_t VALUE_KIND_FX_PARAM2 = 26;
constexpr int32_t VALUE_KIND_BUS_DELAY = 35;
constexpr int32_t VALUE_KIND_POLARITY = 36;

// One row of the kind table. min and max are in display units times scale; a row whose
// scale is 0 is empty and reads as row 0.
struct value_kind_t {
    int32_t scale;     // raw steps per display unit: 1, 10 or 100
    int32_t step;      // increment of the linear stepper, in display units times scale
    int32_t min;
    int32_t max;
    int32_t decimals;  // digits after the point in the default text
    const char *unit;  // appended to the default text; nullptr for none
};

extern const std::array<value_kind_t, VALUE_KIND_COUNT> value_kind_table;

// The row of a kind; row 0 for a kind outside 0-40 or an empty row.
const value_kind_t *value_kind_get(int32_t kind);
// The row of an identifier's kind, with the same fallback.
const value_kind_t *param_kind_info(param_id_t id);

// Level words keep the level in bits 0-13 (1200 = 0.0 dB, 0 = -inf) and flags above.
constexpr uint16_t VALUE_LEVEL_MASK = 0x3FFF;
constexpr uint16_t VALUE_LEVEL_FLAGS = 0xC000;
constexpr uint16_t VALUE_LEVEL_ZERO_DB = 1200;
// Frequency words with this bit hold tenths of a hertz in bits 0-14, else whole hertz.
constexpr uint16_t VALUE_FREQ_TENTHS = 0x8000;
// Compressor thresholds: this bit marks a negative value, bits 0-14 the tenths of a dB.
constexpr uint16_t VALUE_NEGATIVE = 0x8000;
constexpr uint16_t VALUE_EQ_GAIN_ZERO = 500;
constexpr uint16_t VALUE_PAN_CENTRE = 100;

// Display number of a raw word.
double value_raw_to_float(int32_t kind, uint16_t raw);
// Raw word of a display number (level kinds give the level field only; the flags are the
// caller's). Numbers beyond what the word can hold are limited to its range.
uint16_t value_float_to_raw(int32_t kind, double number);
// Display number of a slider index: index / scale; for the gate decay the factor of the index.
double value_index_to_float(int32_t kind, int32_t index);
// Decay factor (2, 4, 6, 8, 16, 32) of an index 0-5 (below 0 gives 2, above 5 gives 32),
// and the index of a factor.
int32_t value_decay_factor(int32_t index);
int32_t value_decay_index(double factor);

// The integer nearest to x, halves away from zero; 0 for NaN, limited to +-2^62.
int64_t value_nearest(double x);
// The integer part of x (toward zero); 0 for NaN, limited to +-2^62.
int64_t value_truncate(double x);
// True for the level kinds (make-up gain, fader, send): the level in bits 0-13, flags above.
bool value_kind_is_level(int32_t kind);

// Text of a raw word of a kind.
const char *value_format(int32_t kind, uint16_t raw);
// Text of the stored value of an identifier (effect parameters by the return's effect type).
const char *param_format(param_id_t id);
// Text of a frequency word; "OFF" outside 19.7 Hz - 20 kHz.
const char *value_format_freq(uint16_t raw);

// Filter codes: two tables (0 low-cut, 1 high-cut) of seven slope rows, 12 dB to 48 dB.
constexpr int32_t VALUE_FILTER_TABLES = 2;
constexpr int32_t VALUE_FILTER_SLOPES = 7;
constexpr int32_t VALUE_FILTER_TYPES = 3;

struct value_filter_row_t {
    uint8_t available;  // the slope can be chosen by the stepper
    std::array<uint16_t, VALUE_FILTER_TYPES> code;  // Butterworth, Bessel, Linkwitz-Riley
};

using value_filter_table_t = std::array<value_filter_row_t, VALUE_FILTER_SLOPES>;
extern const std::array<value_filter_table_t, VALUE_FILTER_TABLES> filter_code_table;

// Type 0-2 and slope row 0-6 of a code in a table; false when absent or table > 1.
bool value_filter_decode(uint16_t code, int32_t table, int32_t *type, int32_t *slope);
// The filter type text and, right behind its NUL, the slope text; both empty for an
// unknown code.
const char *value_format_filter(uint16_t code);

// Effect types 1-32 (1-16 for FX1, 17-32 for FX2): translated name, parameter labels
// and parameter texts.
constexpr int32_t VALUE_FX_TYPE_COUNT = 32;
const char *value_fx_type_name(int32_t type);
const char *value_format_fx_param1(int32_t type, uint16_t raw);
const char *value_format_fx_param2(int32_t type, uint16_t raw);
const char *value_fx_param1_label(int32_t type);
const char *value_fx_param2_label(int32_t type);
