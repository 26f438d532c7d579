// The display texts of parameter values: the bounded text writer, numbers with their units,
// frequencies and filter codes. Numbers are written with std::to_chars, which never looks at
// the process locale, so a decimal point stays a point whatever the user's settings.
#include "app/model/value_text.h"

#include <charconv>

#include "app/model/param_codes.h"
#include "app/model/param_store.h"
#include "app/model/translator.h"

char value_text_buf[VALUE_TEXT_SIZE];

namespace {

constexpr const char *VALUE_TEXT_MINUS_INF = "-\xE2\x88\x9E";
constexpr const char *VALUE_TEXT_OFF = "OFF";

}  // namespace

value_text_writer_t value_text_begin(char *buf, size_t size)
{
    // Sets the pointers only: size must be at least 1, and buf keeps its old bytes until the first
    // value_text_put writes a NUL.
    return {buf, buf + size - 1};
}

void value_text_put(value_text_writer_t &w, std::string_view s)
{
    size_t room = static_cast<size_t>(w.end - w.pos);
    size_t n = s.size();
    if (n > room) {
        n = room;
        // s[n] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
        // would split a character, so it moves back: with room for 2 bytes, the minus-infinity
        // text (2D E2 88 9E) goes from n = 2 to n = 1 and just the minus sign is written.
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    s.copy(w.pos, n);
    w.pos += n;
    *w.pos = '\0';
}

void value_text_put_int(value_text_writer_t &w, int64_t v)
{
    // The longest int64_t has 20 characters with its sign, so to_chars cannot run out of room and
    // its error code needs no test.
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    value_text_put(w, std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)));
}

// As "%.*f" in the C locale.
void value_text_put_fixed(value_text_writer_t &w, double v, int32_t decimals)
{
    char tmp[48];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    value_text_put(w, r.ec == std::errc() ? std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)) : "");
}

// As "%.*g" in the C locale.
void value_text_put_general(value_text_writer_t &w, double v, int32_t precision)
{
    char tmp[48];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, precision);
    value_text_put(w, r.ec == std::errc() ? std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)) : "");
}

const char *value_format_freq(uint16_t raw)
{
    float f = (raw & VALUE_FREQ_TENTHS) ? static_cast<float>(raw & 0x7FFF) / 10.0f : static_cast<float>(raw);
    // Rounded to whole tenths because 19.7 has no exact float: word 0x80C5 (197 tenths) must meet
    // the lower limit 197 exactly.
    int64_t tenths = value_nearest(static_cast<double>(f) * value_kind_table[VALUE_KIND_EQ_FREQ].scale);
    if (tenths < value_kind_table[VALUE_KIND_EQ_FREQ].min || tenths > value_kind_table[VALUE_KIND_EQ_FREQ].max)
        return translator_text(VALUE_TEXT_OFF);
    value_text_writer_t w = value_text_begin(value_text_buf, sizeof value_text_buf);
    if (tenths <= 999) {
        value_text_put_fixed(w, f, 1);
    } else if (tenths <= 9999) {
        value_text_put_int(w, value_nearest(f));
    } else {
        // Three significant digits without trailing zeros: 12345 Hz gives 12.3kHz, 1000 Hz gives
        // 1kHz.
        value_text_put_general(w, static_cast<double>(value_nearest(f)) / 1000, 3);
        value_text_put(w, "k");
    }
    value_text_put(w, "Hz");
    return value_text_buf;
}

const char *value_format_filter(uint16_t code)
{
    static constexpr std::array<const char *, VALUE_FILTER_TYPES> type_keys = {
        "BUTTER\nWORTH", "BESSEL", "LINKWITZ\n-RILEY"};
    static constexpr std::array<std::string_view, VALUE_FILTER_SLOPES> slope_texts = {
        "12dB", "18dB", "24dB", "30dB", "36dB", "42dB", "48dB"};
    int32_t type = 0;
    int32_t slope = 0;
    // The low-cut codes are all even and the high-cut codes all odd, so at most one table matches
    // and the order of the lookups does not matter.
    if (!value_filter_decode(code, 0, &type, &slope) && !value_filter_decode(code, 1, &type, &slope)) {
        value_text_buf[0] = '\0';
        // A caller that steps over the first NUL to reach the slope text must find an empty text
        // there, not bytes of an older one.
        value_text_buf[1] = '\0';
        return value_text_buf;
    }
    // Each slope text has 4 bytes, so the type text gets 24 - 4 - 1 = 19 bytes with its NUL, and
    // the 5 bytes behind them hold the slope text with its own.
    std::string_view slope_text = slope_texts[static_cast<size_t>(slope)];
    // The type text gets what the slope text and the two NULs leave over.
    value_text_writer_t w = value_text_begin(value_text_buf, sizeof value_text_buf - slope_text.size() - 1);
    value_text_put(w, translator_text(type_keys[static_cast<size_t>(type)]));
    value_text_writer_t s = value_text_begin(w.pos + 1, slope_text.size() + 1);
    value_text_put(s, slope_text);
    return value_text_buf;
}

const char *value_format(int32_t kind, uint16_t raw)
{
    value_text_writer_t w = value_text_begin(value_text_buf, sizeof value_text_buf);
    switch (kind) {
    case VALUE_KIND_PAN: {
        // The 0.001 that value_raw_to_float adds away from the centre is cut off here: word 37
        // gives -63.001 and reads L 63%.
        int64_t p = value_truncate(value_raw_to_float(kind, raw));
        if (p == 0)
            return "L = R";
        value_text_put(w, p < 0 ? "L " : "R ");
        value_text_put_int(w, p < 0 ? -p : p);
        value_text_put(w, "%");
        return value_text_buf;
    }
    case VALUE_KIND_COMP_RATIO:
        value_text_put(w, "1 : ");
        value_text_put_fixed(w, raw / 10.0, 1);
        return value_text_buf;
    case VALUE_KIND_LOW_CUT_CODE:
    case VALUE_KIND_HIGH_CUT_CODE:
        return value_format_filter(raw);
    case VALUE_KIND_LOW_CUT_FREQ:
    case VALUE_KIND_HIGH_CUT_FREQ:
    case VALUE_KIND_EQ_FREQ:
        return value_format_freq(raw);
    case VALUE_KIND_EQ_GAIN:
        value_text_put_fixed(w, value_raw_to_float(kind, raw), 1);
        value_text_put(w, "dB");
        return value_text_buf;
    case VALUE_KIND_FX_TYPE:
        return value_fx_type_name(raw);
    case VALUE_KIND_POLARITY:
        return raw == 0 ? "180" : "0";
    default:
        break;
    }
    // Looks at the level field alone, whatever the flags, and comes before the conversion, which
    // would turn it into -120.0.
    if (value_kind_is_level(kind) && (raw & VALUE_LEVEL_MASK) == 0)
        return VALUE_TEXT_MINUS_INF;
    const value_kind_t *row = value_kind_get(kind);
    double n = value_raw_to_float(kind, raw);
    // Rows without decimals are rounded: compressor release word 1005 is 100.5 and reads 101mS.
    if (row->decimals > 0)
        value_text_put_fixed(w, n, row->decimals);
    else
        value_text_put_int(w, value_nearest(n));
    if (row->unit)
        value_text_put(w, row->unit);
    return value_text_buf;
}

const char *param_format(param_id_t id)
{
    int32_t kind = param_kind(id);
    uint16_t raw = param_get(id);
    if (kind == VALUE_KIND_FX_PARAM1 || kind == VALUE_KIND_FX_PARAM2) {
        // The text of a parameter word depends on the effect, so the type is read from the same
        // return, found by the channel index of id.
        int32_t type = param_get(param_id(CHAN_TYPE_FX, param_chan_index(id), FX_CODE_TYPE));
        return kind == VALUE_KIND_FX_PARAM1 ? value_format_fx_param1(type, raw) : value_format_fx_param2(type, raw);
    }
    return value_format(kind, raw);
}
