// Value kinds: the kind table, raw <-> display-number conversion, the decay factors and the
// filter codes. The display texts of values are written in value_text.cpp and fx_text.cpp.
#include "app/model/value.h"

#include <algorithm>
#include <cmath>

const std::array<value_kind_t, VALUE_KIND_COUNT> value_kind_table = {{
    {1, 1, 0, 65535, 0, nullptr},     // 0 plain words
    {1, 1, 0, 1, 0, nullptr},         // 1 switches
    {1, 1, -100, 100, 0, nullptr},    // 2 pan / balance
    {1, 1, 0, 60, 0, nullptr},        // 3 input gain
    {10, 1, 0, 100, 1, "ms"},         // 4 input delay
    {1, 1, -80, 0, 0, "dB"},          // 5 gate threshold
    {1, 1, 3, 200, 0, "mS"},          // 6 gate attack
    {1, 50, 0, 2000, 0, "mS"},        // 7 gate hold
    {1, 1, 0, 5, 0, ""},              // 8 gate decay factor (index range of the six factors)
    {10, 1, -800, 0, 0, nullptr},     // 9
    {10, 5, -800, 0, 1, "dB"},        // 10 compressor threshold
    {10, 100, 30, 10000, 1, "mS"},    // 11 compressor attack
    {10, 1, 10, 200, 1, nullptr},     // 12 compressor ratio
    {10, 500, 100, 50000, 0, "mS"},   // 13 compressor release
    {10, 1, 0, 200, 1, "dB"},         // 14 compressor make-up gain
    {10, 1, -1200, 100, 1, "dB"},     // 15 fader level words
    {10, 1, -1200, 0, 1, "dB"},       // 16 send, solo and headphone level words
    {1, 1, 0, 65535, 0, nullptr},     // 17 low-cut filter code
    {1, 1, 0, 65535, 0, nullptr},     // 18 high-cut filter code
    {10, 1, 196, 200000, 0, "Hz"},    // 19 low-cut frequency
    {10, 1, 197, 206000, 0, "Hz"},    // 20 high-cut frequency
    {10, 1, 197, 200000, 0, "Hz"},    // 21 EQ band and generator frequency
    {10, 1, -120, 120, 1, "dB"},      // 22 EQ band gain
    {100, 1, 60, 2808, 2, nullptr},   // 23 EQ band Q
    {1, 1, 1, 32, 0, nullptr},        // 24 effect type
    {}, {}, {}, {},                   // 25-28 effect parameters and spare words
    {1, 1, 1, 32, 0, nullptr},        // 29 effect-type select words
    {}, {}, {}, {}, {},               // 30-34
    {10, 1, 0, 400, 1, "mS"},         // 35 bus delay
    {1, 1, 0, 1, 0, nullptr},         // 36 bus polarity
    {}, {}, {},                       // 37-39
    {1, 1, 0, 100, 0, nullptr},       // 40 recorder mix percentages
}};

bool value_kind_is_level(int32_t kind)
{
    return kind == VALUE_KIND_MAKEUP || kind == VALUE_KIND_FADER || kind == VALUE_KIND_SEND;
}

int64_t value_truncate(double x)
{
    if (std::isnan(x))
        return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(x, -0x1p62, 0x1p62)));
}

namespace {

uint16_t value_clamp16(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
}

// Sign and magnitude word: the magnitude is limited to 15 bits.
uint16_t value_sign_magnitude(int64_t v)
{
    if (v >= 0)
        return static_cast<uint16_t>(std::min<int64_t>(v, 0x7FFF));
    return static_cast<uint16_t>(VALUE_NEGATIVE | std::min<int64_t>(-v, 0x7FFF));
}

}  // namespace

const value_kind_t *value_kind_get(int32_t kind)
{
    if (kind < 0 || kind >= VALUE_KIND_COUNT || value_kind_table[static_cast<size_t>(kind)].scale == 0)
        return &value_kind_table[0];
    return &value_kind_table[static_cast<size_t>(kind)];
}

const value_kind_t *param_kind_info(param_id_t id)
{
    return value_kind_get(param_kind(id));
}

int64_t value_nearest(double x)
{
    if (std::isnan(x))
        return 0;
    return std::llround(std::clamp(x, -0x1p62, 0x1p62));
}

double value_raw_to_float(int32_t kind, uint16_t raw)
{
    switch (kind) {
    case VALUE_KIND_PAN: {
        double d = static_cast<int32_t>(raw) - VALUE_PAN_CENTRE;
        if (raw > VALUE_PAN_CENTRE)
            d += 0.001;
        else if (raw < VALUE_PAN_CENTRE)
            d -= 0.001;
        return d;
    }
    case VALUE_KIND_DELAY:
    case VALUE_KIND_COMP_ATTACK:
    case VALUE_KIND_COMP_RATIO:
    case VALUE_KIND_COMP_RELEASE:
        return raw / 10.0;
    case VALUE_KIND_GATE_THRESHOLD:
        return -static_cast<int32_t>(raw);
    case VALUE_KIND_BUS_DELAY:
        return static_cast<int16_t>(raw) / 10.0;
    case VALUE_KIND_COMP_THRESHOLD:
        if (raw & VALUE_NEGATIVE)
            return -static_cast<int32_t>(raw & 0x7FFF) / 10.0;
        return raw / 10.0;
    case VALUE_KIND_MAKEUP:
    case VALUE_KIND_FADER:
    case VALUE_KIND_SEND:
        return (static_cast<int32_t>(raw & VALUE_LEVEL_MASK) - VALUE_LEVEL_ZERO_DB) / 10.0;
    case VALUE_KIND_LOW_CUT_FREQ:
    case VALUE_KIND_HIGH_CUT_FREQ:
    case VALUE_KIND_EQ_FREQ:
        if (raw & VALUE_FREQ_TENTHS)
            return (raw & 0x7FFF) / 10.0;
        return raw;
    case VALUE_KIND_EQ_GAIN:
        return (static_cast<int32_t>(raw) - VALUE_EQ_GAIN_ZERO) / 10.0;
    case VALUE_KIND_EQ_Q:
        return raw / 100.0;
    default:
        return raw;
    }
}

uint16_t value_float_to_raw(int32_t kind, double number)
{
    switch (kind) {
    case VALUE_KIND_PAN:
        if (number == 0)
            return VALUE_PAN_CENTRE;
        return value_clamp16(value_truncate(number > 0 ? number + 0.001 : number - 0.001) + VALUE_PAN_CENTRE);
    case VALUE_KIND_DELAY:
    case VALUE_KIND_COMP_ATTACK:
    case VALUE_KIND_COMP_RATIO:
    case VALUE_KIND_COMP_RELEASE:
        return value_clamp16(value_nearest(number * 10));
    case VALUE_KIND_BUS_DELAY:
        // Read back as a signed word, so it is stored as one.
        return static_cast<uint16_t>(std::clamp<int64_t>(value_nearest(number * 10), INT16_MIN, INT16_MAX));
    case VALUE_KIND_GATE_THRESHOLD:
        return value_clamp16(-value_nearest(number));
    case VALUE_KIND_COMP_THRESHOLD:
        return value_sign_magnitude(value_nearest(number * 10));
    case VALUE_KIND_MAKEUP:
    case VALUE_KIND_FADER:
    case VALUE_KIND_SEND:
        // Only the level field: a value out of its range must not spill into the flags.
        return static_cast<uint16_t>(
            std::clamp<int64_t>(value_nearest(number * 10) + VALUE_LEVEL_ZERO_DB, 0, VALUE_LEVEL_MASK));
    case VALUE_KIND_LOW_CUT_FREQ:
    case VALUE_KIND_HIGH_CUT_FREQ:
    case VALUE_KIND_EQ_FREQ:
        if (number < 0)
            return 0;
        if (number < 100)
            return static_cast<uint16_t>(VALUE_FREQ_TENTHS | value_nearest(number * 10));
        // Whole hertz must leave bit 15 clear, or the word would read as tenths.
        return static_cast<uint16_t>(std::clamp<int64_t>(value_nearest(number), 0, 0x7FFF));
    case VALUE_KIND_EQ_GAIN:
        return value_clamp16(value_nearest(number * 10) + VALUE_EQ_GAIN_ZERO);
    case VALUE_KIND_EQ_Q:
        return value_clamp16(value_nearest(number * 100));
    default:
        return value_clamp16(value_truncate(number));
    }
}

int32_t value_decay_factor(int32_t index)
{
    static constexpr std::array<int32_t, 6> factors = {2, 4, 6, 8, 16, 32};
    return factors[static_cast<size_t>(std::clamp<int32_t>(index, 0, 5))];
}

int32_t value_decay_index(double factor)
{
    if (factor < 4)
        return 0;
    if (factor < 6)
        return 1;
    if (factor < 8)
        return 2;
    if (factor < 16)
        return 3;
    if (factor < 32)
        return 4;
    return 5;
}

double value_index_to_float(int32_t kind, int32_t index)
{
    if (kind == VALUE_KIND_GATE_DECAY)
        return value_decay_factor(index);
    return index / static_cast<double>(value_kind_get(kind)->scale);
}

const std::array<value_filter_table_t, VALUE_FILTER_TABLES> filter_code_table = {{
    {{
        {1, {8, 10, 12}},
        {0, {14, 16, 18}},
        {1, {20, 22, 24}},
        {0, {46, 48, 50}},
        {0, {52, 54, 56}},
        {0, {58, 60, 62}},
        {0, {26, 28, 30}},
    }},
    {{
        {1, {9, 11, 13}},
        {0, {15, 17, 19}},
        {1, {21, 23, 25}},
        {0, {47, 49, 51}},
        {0, {53, 55, 57}},
        {0, {59, 61, 63}},
        {0, {27, 29, 31}},
    }},
}};

bool value_filter_decode(uint16_t code, int32_t table, int32_t *type, int32_t *slope)
{
    if (table < 0 || table >= VALUE_FILTER_TABLES)
        return false;
    const value_filter_table_t &rows = filter_code_table[static_cast<size_t>(table)];
    for (int32_t s = 0; s < VALUE_FILTER_SLOPES; ++s) {
        for (int32_t t = 0; t < VALUE_FILTER_TYPES; ++t) {
            if (rows[static_cast<size_t>(s)].code[static_cast<size_t>(t)] == code) {
                *type = t;
                *slope = s;
                return true;
            }
        }
    }
    return false;
}
