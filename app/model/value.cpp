// Value kinds: the kind table, raw <-> display-number conversion and the display texts of
// parameter values. Numbers are written with std::to_chars, which never looks at the
// process locale, so a decimal point stays a point whatever the user's settings.
#include "app/model/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/model/param_codes.h"
#include "app/model/param_store.h"
#include "app/model/translator.h"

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

namespace {

char value_text_buf[VALUE_TEXT_SIZE];

constexpr const char *VALUE_TEXT_MINUS_INF = "-\xE2\x88\x9E";
constexpr const char *VALUE_TEXT_OFF = "OFF";

// Bounded writer into value_text_buf; cuts only between whole UTF-8 characters.
struct text_writer_t {
    char *pos;
    char *end;  // last byte, kept for the NUL
};

text_writer_t text_begin(char *buf, size_t size)
{
    return {buf, buf + size - 1};
}

void text_put(text_writer_t &w, std::string_view s)
{
    size_t room = static_cast<size_t>(w.end - w.pos);
    size_t n = s.size();
    if (n > room) {
        n = room;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    s.copy(w.pos, n);
    w.pos += n;
    *w.pos = '\0';
}

void text_put_int(text_writer_t &w, int64_t v)
{
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    text_put(w, std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)));
}

// As "%.*f" in the C locale.
void text_put_fixed(text_writer_t &w, double v, int32_t decimals)
{
    char tmp[48];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    text_put(w, r.ec == std::errc() ? std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)) : "");
}

// As "%.*g" in the C locale.
void text_put_general(text_writer_t &w, double v, int32_t precision)
{
    char tmp[48];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, precision);
    text_put(w, r.ec == std::errc() ? std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)) : "");
}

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
    case 11:
    case VALUE_KIND_COMP_RATIO:
    case 13:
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
    case 11:
    case VALUE_KIND_COMP_RATIO:
    case 13:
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

double param_get_float(param_id_t id)
{
    return value_raw_to_float(param_kind(id), param_get(id));
}

int32_t param_get_index(param_id_t id)
{
    double number = param_get_float(id);
    if (param_kind(id) == VALUE_KIND_GATE_DECAY)
        return value_decay_index(number);
    return static_cast<int32_t>(value_nearest(number * param_kind_info(id)->scale));
}

const char *value_format_freq(uint16_t raw)
{
    float f = (raw & VALUE_FREQ_TENTHS) ? static_cast<float>(raw & 0x7FFF) / 10.0f : static_cast<float>(raw);
    int64_t tenths = value_nearest(static_cast<double>(f) * value_kind_table[VALUE_KIND_EQ_FREQ].scale);
    if (tenths < value_kind_table[VALUE_KIND_EQ_FREQ].min || tenths > value_kind_table[VALUE_KIND_EQ_FREQ].max)
        return VALUE_TEXT_OFF;
    text_writer_t w = text_begin(value_text_buf, sizeof value_text_buf);
    if (tenths <= 999) {
        text_put_fixed(w, f, 1);
    } else if (tenths <= 9999) {
        text_put_int(w, value_nearest(f));
    } else {
        text_put_general(w, static_cast<double>(value_nearest(f)) / 1000, 3);
        text_put(w, "k");
    }
    text_put(w, "Hz");
    return value_text_buf;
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

const char *value_format_filter(uint16_t code)
{
    static constexpr std::array<const char *, VALUE_FILTER_TYPES> type_keys = {
        "BUTTER\nWORTH", "BESSEL", "LINKWITZ\n-RILEY"};
    static constexpr std::array<std::string_view, VALUE_FILTER_SLOPES> slope_texts = {
        "12dB", "18dB", "24dB", "30dB", "36dB", "42dB", "48dB"};
    int32_t type = 0;
    int32_t slope = 0;
    if (!value_filter_decode(code, 0, &type, &slope) && !value_filter_decode(code, 1, &type, &slope)) {
        value_text_buf[0] = '\0';
        value_text_buf[1] = '\0';
        return value_text_buf;
    }
    std::string_view slope_text = slope_texts[static_cast<size_t>(slope)];
    // The type text gets what the slope text and the two NULs leave over.
    text_writer_t w = text_begin(value_text_buf, sizeof value_text_buf - slope_text.size() - 1);
    text_put(w, translator_text(type_keys[static_cast<size_t>(type)]));
    text_writer_t s = text_begin(w.pos + 1, slope_text.size() + 1);
    text_put(s, slope_text);
    return value_text_buf;
}

namespace {

using fx_text_fn = void (*)(text_writer_t &w, uint16_t raw);

void fx_text_ms(text_writer_t &w, uint16_t raw)
{
    text_put_int(w, raw);
    text_put(w, "ms");
}

void fx_text_ms5(text_writer_t &w, uint16_t raw)
{
    text_put_int(w, 5 * static_cast<int64_t>(raw));
    text_put(w, "ms");
}

void fx_text_seconds(text_writer_t &w, uint16_t raw)
{
    text_put_int(w, raw / 10);
    text_put(w, ".");
    text_put_int(w, raw % 10);
    text_put(w, "s");
}

void fx_text_percent(text_writer_t &w, uint16_t raw)
{
    text_put_int(w, raw);
    text_put(w, "%");
}

void fx_text_hz(text_writer_t &w, uint16_t raw)
{
    text_put_int(w, raw);
    text_put(w, "Hz");
}

void fx_text_plain(text_writer_t &w, uint16_t raw)
{
    text_put_int(w, raw);
}

struct fx_type_row_t {
    const char *name;
    const char *label1;
    fx_text_fn text1;
    const char *label2;
    fx_text_fn text2;
};

constexpr fx_type_row_t fx_reverb(const char *name)
{
    return {name, "Rvb PreDly", fx_text_ms, "Rvb Durat.", fx_text_seconds};
}

constexpr fx_type_row_t fx_echo(const char *name)
{
    return {name, "Echo Dly", fx_text_ms5, "Echo Repeat", fx_text_percent};
}

constexpr fx_type_row_t fx_mod(const char *name)
{
    return {name, "Freq", fx_text_hz, "Depth", fx_text_percent};
}

// Rows for effect types 1-32.
const std::array<fx_type_row_t, VALUE_FX_TYPE_COUNT> fx_type_table = {{
    fx_reverb("REVERB HALL"),
    fx_reverb("REVERB ROOM"),
    fx_reverb("REVERB PLATE"),
    fx_reverb("REVERB VOCAL1"),
    fx_reverb("REVERB VOCAL2"),
    fx_echo("VOCAL ECHO1"),
    fx_echo("VOCAL ECHO2"),
    fx_echo("DELAY1"),
    fx_echo("DELAY2"),
    fx_echo("MOD.DELAY"),
    {"REVERB GATE", "Echo Dly", fx_text_seconds, "Echo Dly", fx_text_percent},
    {"PITCH CHANGE", "Slope", fx_text_plain, "Depth", fx_text_percent},
    fx_mod("CHORUS"),
    fx_mod("PHASER"),
    fx_mod("FLANGE"),
    fx_mod("TREMOLO"),
    fx_reverb("REVERB HALL"),
    fx_reverb("REVERB ROOM"),
    fx_reverb("REVERB PLATE"),
    fx_reverb("REVERB VOCAL1"),
    fx_reverb("REVERB VOCAL2"),
    fx_echo("VOCAL ECHO1"),
    fx_echo("VOCAL ECHO2"),
    fx_echo("DELAY1"),
    fx_echo("DELAY2"),
    {"EARLY REF.", "Rvb Dly", fx_text_seconds, "Echo Repeat", fx_text_percent},
    {"GATE REVERB", "Rvb Dly", fx_text_seconds, "Echo Repeat", fx_text_percent},
    {"VOCAL DOUBLER", "Freq", fx_text_hz, "Rvb Ratio", fx_text_percent},
    {"FLANGE", "Freq", fx_text_hz, "Rvb Ratio", fx_text_percent},
    fx_echo("SYMPHONIC"),
    fx_mod("DISTORTION"),
    fx_echo("TAP DELAY"),
}};

const fx_type_row_t *fx_type_row(int32_t type)
{
    if (type < 1 || type > VALUE_FX_TYPE_COUNT)
        return nullptr;
    return &fx_type_table[static_cast<size_t>(type - 1)];
}

const char *fx_param_text(fx_text_fn fn, uint16_t raw)
{
    text_writer_t w = text_begin(value_text_buf, sizeof value_text_buf);
    fn(w, raw);
    return value_text_buf;
}

}  // namespace

const char *value_fx_type_name(int32_t type)
{
    const fx_type_row_t *row = fx_type_row(type);
    return row ? translator_text(row->name) : "";
}

const char *value_format_fx_param1(int32_t type, uint16_t raw)
{
    const fx_type_row_t *row = fx_type_row(type);
    return row ? fx_param_text(row->text1, raw) : "";
}

const char *value_format_fx_param2(int32_t type, uint16_t raw)
{
    const fx_type_row_t *row = fx_type_row(type);
    return row ? fx_param_text(row->text2, raw) : "";
}

const char *value_fx_param1_label(int32_t type)
{
    const fx_type_row_t *row = fx_type_row(type);
    return translator_text(row ? row->label1 : "UNDEF");
}

const char *value_fx_param2_label(int32_t type)
{
    const fx_type_row_t *row = fx_type_row(type);
    return translator_text(row ? row->label2 : "UNDEF");
}

const char *value_format(int32_t kind, uint16_t raw)
{
    text_writer_t w = text_begin(value_text_buf, sizeof value_text_buf);
    switch (kind) {
    case VALUE_KIND_PAN: {
        int64_t p = value_truncate(value_raw_to_float(kind, raw));
        if (p == 0)
            return "L = R";
        text_put(w, p < 0 ? "L " : "R ");
        text_put_int(w, p < 0 ? -p : p);
        text_put(w, "%");
        return value_text_buf;
    }
    case VALUE_KIND_COMP_RATIO:
        text_put(w, "1 : ");
        text_put_fixed(w, raw / 10.0, 1);
        return value_text_buf;
    case VALUE_KIND_LOW_CUT_CODE:
    case VALUE_KIND_HIGH_CUT_CODE:
        return value_format_filter(raw);
    case VALUE_KIND_LOW_CUT_FREQ:
    case VALUE_KIND_HIGH_CUT_FREQ:
    case VALUE_KIND_EQ_FREQ:
        return value_format_freq(raw);
    case VALUE_KIND_EQ_GAIN:
        text_put_fixed(w, value_raw_to_float(kind, raw), 1);
        text_put(w, "dB");
        return value_text_buf;
    case VALUE_KIND_FX_TYPE:
        return value_fx_type_name(raw);
    case VALUE_KIND_POLARITY:
        return raw == 0 ? "180" : "0";
    default:
        break;
    }
    if (value_kind_is_level(kind) && (raw & VALUE_LEVEL_MASK) == 0)
        return VALUE_TEXT_MINUS_INF;
    const value_kind_t *row = value_kind_get(kind);
    double n = value_raw_to_float(kind, raw);
    if (row->decimals > 0)
        text_put_fixed(w, n, row->decimals);
    else
        text_put_int(w, value_nearest(n));
    if (row->unit)
        text_put(w, row->unit);
    return value_text_buf;
}

const char *param_format(param_id_t id)
{
    int32_t kind = param_kind(id);
    uint16_t raw = param_get(id);
    if (kind == VALUE_KIND_FX_PARAM1 || kind == VALUE_KIND_FX_PARAM2) {
        int32_t type = param_get(param_id(CHAN_TYPE_FX, param_chan_index(id), FX_CODE_TYPE));
        return kind == VALUE_KIND_FX_PARAM1 ? value_format_fx_param1(type, raw) : value_format_fx_param2(type, raw);
    }
    return value_format(kind, raw);
}
