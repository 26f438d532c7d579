// Effect texts: the effect-type table (name, parameter labels and how each parameter word is
// written) and the translated names and texts it gives.
#include "app/model/value_text.h"

#include "app/model/translator.h"

namespace {

using fx_text_fn = void (*)(value_text_writer_t &w, uint16_t raw);

void fx_text_ms(value_text_writer_t &w, uint16_t raw)
{
    value_text_put_int(w, raw);
    value_text_put(w, "ms");
}

// The word counts steps of 5 ms, so raw 50 is written as "250ms".
void fx_text_ms5(value_text_writer_t &w, uint16_t raw)
{
    value_text_put_int(w, 5 * static_cast<int64_t>(raw));
    value_text_put(w, "ms");
}

// The word counts tenths of a second. Quotient and remainder are written around the point in
// integer arithmetic, so nothing is rounded: 23 gives "2.3s" and 5 gives "0.5s".
void fx_text_seconds(value_text_writer_t &w, uint16_t raw)
{
    value_text_put_int(w, raw / 10);
    value_text_put(w, ".");
    value_text_put_int(w, raw % 10);
    value_text_put(w, "s");
}

void fx_text_percent(value_text_writer_t &w, uint16_t raw)
{
    value_text_put_int(w, raw);
    value_text_put(w, "%");
}

void fx_text_hz(value_text_writer_t &w, uint16_t raw)
{
    value_text_put_int(w, raw);
    value_text_put(w, "Hz");
}

void fx_text_plain(value_text_writer_t &w, uint16_t raw)
{
    value_text_put_int(w, raw);
}

// One effect type. The name and labels are passed to translator_text when they are asked for, not
// stored translated. fx_param_text calls the text functions without a null check, so a row must
// fill both.
struct fx_type_row_t {
    const char *name;
    const char *label1;
    fx_text_fn text1;
    const char *label2;
    fx_text_fn text2;
};

// Rows built here differ only in name; a change to a label or unit here reaches all the reverb
// types that use it.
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

// Types are numbered from 1, so type 32 is found at index 31. Types 0 and 33 give nullptr, which
// the callers must test before using the row.
const fx_type_row_t *fx_type_row(int32_t type)
{
    if (type < 1 || type > VALUE_FX_TYPE_COUNT)
        return nullptr;
    return &fx_type_table[static_cast<size_t>(type - 1)];
}

// The text is built in the shared value_text_buf, so the next text formatted there overwrites it.
// A caller that needs both parameter texts at once must copy the first.
const char *fx_param_text(fx_text_fn fn, uint16_t raw)
{
    value_text_writer_t w = value_text_begin(value_text_buf, sizeof value_text_buf);
    fn(w, raw);
    return value_text_buf;
}

}  // namespace

const char *value_fx_type_name(int32_t type)
{
    const fx_type_row_t *row = fx_type_row(type);
    return row ? translator_text(row->name) : "";
}

// The type decides how the same word reads: raw 25 is "25ms" for type 1 (reverb) but "125ms" for
// type 6 (echo). A type outside the table gives an empty text and leaves the shared buffer
// untouched.
const char *value_format_fx_param1(int32_t type, uint16_t raw)
{
    const fx_type_row_t *row = fx_type_row(type);
    return row ? fx_param_text(row->text1, raw) : "";
}

// Raw 25 reads "2.5s" for type 1 and "25%" for type 6.
const char *value_format_fx_param2(int32_t type, uint16_t raw)
{
    const fx_type_row_t *row = fx_type_row(type);
    return row ? fx_param_text(row->text2, raw) : "";
}

// An unknown type gives the translated "UNDEF" here, where the name and value functions give an
// empty text.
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
