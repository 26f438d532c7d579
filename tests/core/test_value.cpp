// Value kinds: the kind table, raw <-> number conversion, the display texts of every kind,
// frequency, filter and effect texts, and number texts that ignore the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/translator.h"
#include "app/model/value.h"

namespace {

// The text of a level whose low 14 bits are zero. The bytes after the minus sign are one UTF-8
// character, so the string is four bytes long but two characters wide.
const std::string MINUS_INF = "-\xE2\x88\x9E";

// The parameter table and the values are shared by the whole process. Each test therefore starts
// with the descriptions set up and all values zero, so no result depends on the order of the
// tests. An installed translator and the locale are not reset here; a test that changes them has
// to put them back.
class Value : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        param_values.fill(0);
    }
};

TEST_F(Value, KindRowsAndFallbackToRowZero)
{
    const value_kind_t *r4 = value_kind_get(4);
    EXPECT_EQ(r4->scale, 10);
    EXPECT_EQ(r4->max, 100);
    EXPECT_STREQ(r4->unit, "ms");
    const value_kind_t *r23 = value_kind_get(23);
    EXPECT_EQ(r23->scale, 100);
    EXPECT_EQ(r23->min, 60);
    EXPECT_EQ(r23->max, 2808);
    EXPECT_EQ(r23->decimals, 2);
    EXPECT_EQ(r23->unit, nullptr);
    EXPECT_STREQ(value_kind_get(8)->unit, "");

    // Kinds without a row of their own, negative ones and ones far too large all share row zero.
    // Comparing addresses proves it is that very row and not one with equal contents.
    for (int32_t kind : {25, 26, 27, 28, 30, 34, 37, 38, 39, 41, -1, 1000})
        EXPECT_EQ(value_kind_get(kind), &value_kind_table[0]) << kind;
    // An effect parameter's identifier has an empty kind.
    EXPECT_EQ(param_kind_info(param_id(CHAN_TYPE_FX, 0, 212)), &value_kind_table[0]);
    EXPECT_EQ(param_kind_info(param_id(CHAN_TYPE_INPUT, 0, 12)), &value_kind_table[15]);
}

TEST_F(Value, TextOfEveryKind)
{
    struct row {
        int32_t kind;
        uint16_t raw;
        std::string text;
    };
    // The raw layouts behind these texts differ by kind. Kind 10 holds a sign in bit 15 and tenths
    // below it, so 0x8000 | 125 is -12.5 and a negative zero prints without a sign. Kinds 14 to 16
    // count tenths up from -120, so 1199 gives (1199 - 1200) / 10 = -0.1; in 15 and 16 the top two
    // bits are flags and do not change the text. Kind 22 is centred on 500: (380 - 500) / 10 =
    // -12.0.
    const row rows[] = {
        {0, 0, "0"},           {0, 65535, "65535"},
        {1, 0, "0"},           {1, 1, "1"},
        {2, 100, "L = R"},     {2, 0, "L 100%"},         {2, 200, "R 100%"},
        {2, 101, "R 1%"},      {2, 99, "L 1%"},
        {3, 0, "0"},           {3, 30, "30"},            {3, 60, "60"},
        {4, 0, "0.0ms"},       {4, 25, "2.5ms"},         {4, 100, "10.0ms"},
        {5, 0, "0dB"},         {5, 80, "-80dB"},
        {6, 3, "3mS"},         {6, 200, "200mS"},
        {7, 0, "0mS"},         {7, 500, "500mS"},        {7, 2000, "2000mS"},
        {8, 2, "2"},           {8, 4, "4"},              {8, 32, "32"},
        {9, 5, "5"},
        {10, 0, "0.0dB"},      {10, 0x8000 | 125, "-12.5dB"}, {10, 0x8000 | 800, "-80.0dB"},
        {10, 0x8000, "0.0dB"},
        {11, 30, "3.0mS"},     {11, 10000, "1000.0mS"},
        {12, 10, "1 : 1.0"},   {12, 25, "1 : 2.5"},      {12, 200, "1 : 20.0"},
        {13, 100, "10mS"},     {13, 5000, "500mS"},      {13, 50000, "5000mS"},
        {14, 0, MINUS_INF},    {14, 1200, "0.0dB"},      {14, 1400, "20.0dB"},
        {15, 0, MINUS_INF},    {15, 0xC000, MINUS_INF},  {15, 1, "-119.9dB"},
        {15, 1199, "-0.1dB"},  {15, 1200, "0.0dB"},      {15, 0x8000 | 1300, "10.0dB"},
        {16, 0x4000, MINUS_INF}, {16, 0xC000 | 900, "-30.0dB"}, {16, 1200, "0.0dB"},
        {17, 20, "BUTTER\nWORTH"}, {18, 13, "LINKWITZ\n-RILEY"}, {17, 7, ""},
        {19, 0x8000, "OFF"},   {19, 0x8000 | 196, "OFF"},  {19, 0x8000 | 197, "19.7Hz"},
        {20, 20000, "20kHz"},  {20, 20600, "OFF"},        {21, 1000, "1kHz"},
        {22, 380, "-12.0dB"},  {22, 500, "0.0dB"},        {22, 620, "12.0dB"},
        {23, 60, "0.60"},      {23, 100, "1.00"},         {23, 2808, "28.08"},
        {24, 1, "REVERB HALL"}, {24, 32, "TAP DELAY"},    {24, 0, ""},  {24, 33, ""},
        {25, 7, "7"},          {28, 65535, "65535"},      {29, 32, "32"}, {33, 12, "12"},
        {35, 0, "0.0mS"},      {35, 15, "1.5mS"},         {35, 400, "40.0mS"},
        {36, 0, "180"},        {36, 1, "0"},              {36, 2, "0"},
        {38, 9, "9"},          {40, 0, "0"},              {40, 50, "50"}, {40, 100, "100"},
        {-3, 42, "42"},        {99, 1234, "1234"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(value_format(r.kind, r.raw), r.text) << "kind " << r.kind << " raw " << r.raw;
}

TEST_F(Value, FrequencyText)
{
    struct row {
        uint16_t raw;
        const char *text;
    };
    // Bit 15 marks tenths of a hertz, otherwise the word is whole hertz. Below 19.7 Hz and above
    // 20000 Hz the text is OFF. From 1000 Hz up it shows three significant digits without trailing
    // zeros, so 10225 becomes 10.2kHz. In 0xFFFF the low 15 bits are 32767 tenths, or 3276.7 Hz,
    // hence 3.28kHz.
    const row rows[] = {
        {0x8000 | 196, "OFF"},   {0x8000 | 197, "19.7Hz"}, {0x8000 | 999, "99.9Hz"}, {50, "50.0Hz"},
        {100, "100Hz"},          {999, "999Hz"},           {1000, "1kHz"},           {1019, "1.02kHz"},
        {1250, "1.25kHz"},       {10225, "10.2kHz"},       {12500, "12.5kHz"},       {20000, "20kHz"},
        {20001, "OFF"},          {20600, "OFF"},           {0, "OFF"},               {0xFFFF, "3.28kHz"},
    };
    for (const auto &r : rows)
        EXPECT_STREQ(value_format_freq(r.raw), r.text) << r.raw;
}

TEST_F(Value, FilterCodes)
{
    struct row {
        uint16_t code;
        const char *type;
        const char *slope;
    };
    const row rows[] = {
        {20, "BUTTER\nWORTH", "24dB"},   {9, "BUTTER\nWORTH", "12dB"},  {10, "BESSEL", "12dB"},
        {31, "LINKWITZ\n-RILEY", "48dB"}, {58, "BUTTER\nWORTH", "42dB"}, {7, "", ""},
        {64, "", ""},
    };
    for (const auto &r : rows) {
        const char *t = value_format_filter(r.code);
        EXPECT_STREQ(t, r.type) << r.code;
        // The result is two strings back to back in one buffer: the slope begins right after the
        // NUL of the type. An unknown code must still give two empty strings, or this read would
        // go beyond the text.
        EXPECT_STREQ(t + std::strlen(t) + 1, r.slope) << r.code;
    }

    // Starting from -1 shows that the decoder really wrote both results, since 0 is a valid type.
    int32_t type = -1;
    int32_t slope = -1;
    EXPECT_TRUE(value_filter_decode(21, 1, &type, &slope));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(slope, 2);
    EXPECT_TRUE(value_filter_decode(50, 0, &type, &slope));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(slope, 3);
    // Code 21 decoded above with second argument 1 but is refused with 0, so a code belongs to
    // just one of the two. A second argument other than 0 or 1 is refused as well.
    EXPECT_FALSE(value_filter_decode(21, 0, &type, &slope));
    EXPECT_FALSE(value_filter_decode(20, 2, &type, &slope));
    EXPECT_FALSE(value_filter_decode(20, -1, &type, &slope));
}

const char *long_translation(const char *key)
{
    // 30 bytes of three-byte characters: more than the text buffer can hold.
    return std::strcmp(key, "BESSEL") == 0 ? "\xE8\xB4\x9D\xE5\xA1\x9E\xE5\xB0\x94\xE8\xB4\x9D\xE5\xA1\x9E"
                                             "\xE5\xB0\x94\xE8\xB4\x9D\xE5\xA1\x9E\xE5\xB0\x94\xE8\xB4\x9D"
                                           : key;
}

// A translated type that is too long gives way to the slope: the type is shortened, at a character
// boundary, until both strings and their two NULs fit in VALUE_TEXT_SIZE.
TEST_F(Value, TranslatedFilterTypeIsCutAtACharacterAndKeepsTheSlope)
{
    const translator_t translator{.get_text = long_translation};
    translator_install(&translator);
    const char *t = value_format_filter(11);  // Bessel, 12 dB
    // The lookup is removed before the checks, because the fixture does not do it and later tests
    // expect the plain keys.
    translator_install(nullptr);
    size_t len = std::strlen(t);
    // Every character of this translation takes three bytes, so a remainder would mean that one
    // was cut in the middle.
    EXPECT_EQ(len % 3, 0u);  // whole characters only
    EXPECT_GT(len, 0u);
    EXPECT_EQ(std::strncmp(t, long_translation("BESSEL"), len), 0);
    EXPECT_STREQ(t + len + 1, "12dB");
    EXPECT_LE(len + 1 + std::strlen("12dB") + 1, static_cast<size_t>(VALUE_TEXT_SIZE));
}

TEST_F(Value, NumberToRaw)
{
    struct row {
        int32_t kind;
        double number;
        uint16_t raw;
    };
    // Kinds 19 and 21 pick the unit before rounding: 99.96 is below 100, so it is stored in tenths
    // as 0x8000 | 1000 and not as plain 100. Kind 2 and kind 0 drop the fraction (0.6 stays at
    // centre 100, 7.9 gives 7), while kind 23 rounds, so 0.956 gives 96. Kind 22 is limited to the
    // word: 7000 * 10 + 500 is more than 65535.
    const row rows[] = {
        {10, -12.5, 0x8000 | 125}, {10, 0.0, 0},         {10, 3.0, 30},
        {19, 50.0, 0x8000 | 500},  {19, 100.0, 100},     {19, 19.6, 0x8000 | 196}, {19, -5.0, 0},
        {21, 99.96, 0x8000 | 1000}, {20, 20600.0, 20600},
        {22, -60.0, 0},            {22, 12.0, 620},      {22, 7000.0, 65535},
        {15, 0.0, 1200},           {15, -120.0, 0},      {16, -0.6, 1194},
        {2, -0.4, 100},            {2, 0.0, 100},        {2, 1.0, 101},            {2, -1.0, 99},
        {2, 100.0, 200},           {2, -100.0, 0},       {2, 0.6, 100},
        {4, 2.5, 25},              {11, 3.0, 30},        {12, 2.5, 25},            {13, 500.0, 5000},
        {5, -80.0, 80},            {5, 0.0, 0},          {23, 0.956, 96},          {23, 28.076, 2808},
        {35, 1.5, 15},             {0, 7.9, 7},          {40, 50.0, 50},           {8, 16.0, 16},
    };
    for (const auto &r : rows)
        EXPECT_EQ(value_float_to_raw(r.kind, r.number), r.raw) << "kind " << r.kind << " number " << r.number;
}

TEST_F(Value, NumbersBeyondTheWordAreLimited)
{
    // A level never spills into the flag bits.
    EXPECT_EQ(value_float_to_raw(15, 2000.0), 0x3FFF);
    // The arithmetic gives -500 * 10 + 1200 = -3800, which stops at zero instead of wrapping to a
    // large level.
    EXPECT_EQ(value_float_to_raw(16, -500.0), 0);
    // Whole hertz never set the tenths bit.
    EXPECT_EQ(value_float_to_raw(21, 40000.0), 0x7FFF);
    // The magnitude is limited to 15 bits on its own and the sign is added after that: 50000
    // tenths become 0x7FFF, with bit 15 set for the negative number.
    EXPECT_EQ(value_float_to_raw(10, -5000.0), 0xFFFF);
    EXPECT_EQ(value_float_to_raw(10, 5000.0), 0x7FFF);
    // Kind 5 stores the attenuation, so -80 dB is 80 and a positive number has no raw form; it
    // ends at 0 dB.
    EXPECT_EQ(value_float_to_raw(5, 10.0), 0);
    EXPECT_EQ(value_float_to_raw(0, -3.0), 0);
    EXPECT_EQ(value_float_to_raw(0, 1e9), 65535);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ(value_float_to_raw(0, NAN), 0);
    // The bus delay is a signed word.
    EXPECT_EQ(value_float_to_raw(35, -1.0), 0xFFF6);
    EXPECT_DOUBLE_EQ(value_raw_to_float(35, 0xFFF6), -1.0);

    // Halves go away from zero on both sides. Huge numbers stop at 2 to the power 62, which still
    // fits the signed 64-bit result.
    EXPECT_EQ(value_nearest(2.5), 3);
    EXPECT_EQ(value_nearest(-2.5), -3);
    EXPECT_EQ(value_nearest(NAN), 0);
    EXPECT_EQ(value_nearest(1e300), int64_t{1} << 62);
}

TEST_F(Value, RawToNumber)
{
    struct row {
        int32_t kind;
        uint16_t raw;
        double number;
    };
    // Pan numbers lie a thousandth further from the centre than the whole step: 101 gives 1.001
    // and 0 gives -100.001. The way back drops the fraction, so the small excess keeps a step from
    // falling to the one before it.
    const row rows[] = {
        {2, 100, 0.0},     {2, 101, 1.001},     {2, 0, -100.001},   {5, 80, -80.0},
        {10, 0x8000 | 125, -12.5}, {10, 125, 12.5}, {15, 0xC000 | 1300, 10.0}, {15, 0, -120.0},
        {19, 0x8000 | 197, 19.7}, {19, 1000, 1000.0}, {22, 380, -12.0}, {23, 2808, 28.08},
        {12, 25, 2.5},     {13, 5000, 500.0},   {0, 65535, 65535.0}, {31, 9, 9.0},
    };
    for (const auto &r : rows)
        EXPECT_NEAR(value_raw_to_float(r.kind, r.raw), r.number, 1e-9) << "kind " << r.kind << " raw " << r.raw;
}

TEST_F(Value, RawWordsRoundTripThroughTheirNumber)
{
    struct range {
        int32_t kind;
        uint32_t first;
        uint32_t last;
    };
    // The ranges leave out words that cannot come back unchanged. Kind 10 skips 0x8000, since a
    // negative zero returns as 0. Levels stop at 0x3FFF because the number does not carry the
    // flags. Kind 19 starts at 100 whole hertz, as smaller numbers return in tenths, and kind 21
    // ends at 0x83E7, or 99.9 Hz, as 100.0 Hz returns in whole hertz.
    const range ranges[] = {
        {2, 0, 200},          {4, 0, 100},          {5, 0, 80},          {10, 0, 800},
        {10, 0x8001, 0x8320}, {11, 30, 10000},      {12, 10, 200},       {13, 100, 50000},
        {14, 0, 0x3FFF},      {15, 0, 0x3FFF},      {16, 0, 0x3FFF},     {19, 100, 20600},
        {21, 0x8000, 0x83E7}, {22, 0, 1000},        {23, 60, 2808},      {35, 0, 400},
        {0, 0, 65535},        {40, 0, 100},
    };
    for (const auto &r : ranges) {
        // The counter is wider than the raw word on purpose: a 16-bit one would wrap after 65535
        // and the loop for kind 0 would never end.
        for (uint32_t raw = r.first; raw <= r.last; ++raw) {
            uint16_t back = value_float_to_raw(r.kind, value_raw_to_float(r.kind, static_cast<uint16_t>(raw)));
            ASSERT_EQ(back, raw) << "kind " << r.kind;
        }
    }
}

TEST_F(Value, SliderIndexes)
{
    // For kind 8 the index is a place in a list of factors, not a number to scale. It is limited
    // to the ends of that list, so 9 gives the last factor, 32, and -1 gives the first, 2.
    EXPECT_DOUBLE_EQ(value_index_to_float(8, 5), 32.0);
    EXPECT_DOUBLE_EQ(value_index_to_float(8, 9), 32.0);
    EXPECT_DOUBLE_EQ(value_index_to_float(8, -1), 2.0);
    EXPECT_DOUBLE_EQ(value_index_to_float(8, 3), 8.0);
    EXPECT_DOUBLE_EQ(value_index_to_float(15, -1200), -120.0);
    EXPECT_DOUBLE_EQ(value_index_to_float(4, 25), 2.5);
    EXPECT_DOUBLE_EQ(value_index_to_float(23, 250), 2.5);
    // Kind 26 has no row of its own, so it takes the scale of row zero and the index passes
    // through unchanged.
    EXPECT_DOUBLE_EQ(value_index_to_float(26, 7), 7.0);

    struct row {
        uint8_t code;
        uint16_t raw;
        int32_t index;
    };
    // A raw factor between two list entries takes the lower one, so 7 gives the same index as 6.
    // Levels and pan give signed steps from their zero point: 1300 - 1200 = 100, and 99 is one
    // step left of centre.
    const row rows[] = {
        {6, 2, 0}, {6, 6, 2}, {6, 7, 2}, {6, 16, 4}, {6, 32, 5},  // decay factor -> index
        {12, 0x8000 | 1300, 100}, {12, 0, -1200},                 // level word, flags ignored
        {11, 99, -1}, {11, 101, 1},                                // pan
        {28, 25, 25}, {3, 80, -80},
    };
    for (const auto &r : rows) {
        param_id_t id = param_id(CHAN_TYPE_INPUT, 0, r.code);
        // The index is computed from the stored value, and the identifier alone decides the kind,
        // so the word must be in place before the call.
        param_values[id] = r.raw;
        EXPECT_EQ(param_get_index(id), r.index) << "code " << int(r.code) << " raw " << r.raw;
    }
    param_id_t level = param_id(CHAN_TYPE_BUS, 8, 62);
    param_values[level] = 1150;
    EXPECT_DOUBLE_EQ(param_get_float(level), -5.0);
}

TEST_F(Value, ParameterTextsFollowTheEffectType)
{
    param_id_t fx2_type = param_id(CHAN_TYPE_FX, 1, 211);
    param_id_t fx2_p1 = param_id(CHAN_TYPE_FX, 1, 212);
    param_id_t fx2_p2 = param_id(CHAN_TYPE_FX, 1, 213);
    // The text of an effect parameter depends on the type stored for the same effect. With type 22
    // the first word counts steps of 5 ms, so 60 reads 300ms, while the second is a plain
    // percentage.
    param_values[fx2_type] = 22;
    param_values[fx2_p1] = 60;
    param_values[fx2_p2] = 40;
    EXPECT_STREQ(param_format(fx2_p1), "300ms");
    EXPECT_STREQ(param_format(fx2_p2), "40%");
    EXPECT_STREQ(param_format(fx2_type), "VOCAL ECHO1");

    param_id_t fx1_type = param_id(CHAN_TYPE_FX, 0, 211);
    param_id_t fx1_p2 = param_id(CHAN_TYPE_FX, 0, 213);
    param_values[fx1_p2] = 25;
    // The stored word stays 25 while the type changes: type 1 shows it in tenths of a second, and
    // type 0 has no text for it. Changing a type therefore makes the shown parameter texts out of
    // date.
    param_values[fx1_type] = 1;
    EXPECT_STREQ(param_format(fx1_p2), "2.5s");
    param_values[fx1_type] = 0;
    EXPECT_STREQ(param_format(fx1_p2), "");

    param_id_t gain = param_id(CHAN_TYPE_INPUT, 0, 8);
    param_values[gain] = 30;
    EXPECT_STREQ(param_format(gain), "30");
    param_id_t phones = 2767;
    param_values[phones] = 900;
    EXPECT_STREQ(param_format(phones), "-30.0dB");
}

TEST_F(Value, EffectTypeTexts)
{
    struct row {
        int32_t type;
        uint16_t raw;
        const char *name, *label1, *text1, *label2, *text2;
    };
    // The same raw word is scaled by type: 135 is 675ms in steps of 5 ms for type 8, and 13 is
    // 1.3s in tenths for type 11. The row for type 32 needs more than 16 bits, as 65535 * 5 =
    // 327675. Types 0 and 33 lie just outside the named range and give the UNDEF label with empty
    // name and value texts.
    const row rows[] = {
        {1, 25, "REVERB HALL", "Rvb PreDly", "25ms", "Rvb Durat.", "2.5s"},
        {21, 7, "REVERB VOCAL2", "Rvb PreDly", "7ms", "Rvb Durat.", "0.7s"},
        {8, 135, "DELAY1", "Echo Dly", "675ms", "Echo Repeat", "135%"},
        {10, 2, "MOD.DELAY", "Echo Dly", "10ms", "Echo Repeat", "2%"},
        {11, 13, "REVERB GATE", "Echo Dly", "1.3s", "Echo Dly", "13%"},
        {12, 63, "PITCH CHANGE", "Slope", "63", "Depth", "63%"},
        {16, 100, "TREMOLO", "Freq", "100Hz", "Depth", "100%"},
        {26, 100, "EARLY REF.", "Rvb Dly", "10.0s", "Echo Repeat", "100%"},
        {27, 3, "GATE REVERB", "Rvb Dly", "0.3s", "Echo Repeat", "3%"},
        {28, 42, "VOCAL DOUBLER", "Freq", "42Hz", "Rvb Ratio", "42%"},
        {29, 5, "FLANGE", "Freq", "5Hz", "Rvb Ratio", "5%"},
        {30, 42, "SYMPHONIC", "Echo Dly", "210ms", "Echo Repeat", "42%"},
        {31, 1, "DISTORTION", "Freq", "1Hz", "Depth", "1%"},
        {32, 65535, "TAP DELAY", "Echo Dly", "327675ms", "Echo Repeat", "65535%"},
        {0, 5, "", "UNDEF", "", "UNDEF", ""},
        {33, 5, "", "UNDEF", "", "UNDEF", ""},
    };
    for (const auto &r : rows) {
        EXPECT_STREQ(value_fx_type_name(r.type), r.name) << r.type;
        EXPECT_STREQ(value_fx_param1_label(r.type), r.label1) << r.type;
        EXPECT_STREQ(value_fx_param2_label(r.type), r.label2) << r.type;
        EXPECT_STREQ(value_format_fx_param1(r.type, r.raw), r.text1) << r.type;
        EXPECT_STREQ(value_format_fx_param2(r.type, r.raw), r.text2) << r.type;
    }
}

// Changes three keys and hands every other one back, so a test can tell a translated text from an
// untranslated one.
const char *shout(const char *key)
{
    return std::strcmp(key, "UNDEF") == 0    ? "?"
           : std::strcmp(key, "CHORUS") == 0 ? "CHORUS!"
           : std::strcmp(key, "OFF") == 0    ? "OFF!"
                                             : key;
}

TEST_F(Value, NamesAndLabelsAreTranslated)
{
    const translator_t translator{.get_text = shout};
    translator_install(&translator);
    // The texts are copied while the lookup is installed, so the checks do not depend on what the
    // returned pointers refer to after its removal.
    std::string name = value_fx_type_name(13);
    std::string label = value_fx_param1_label(40);
    std::string off = value_format_freq(20001);
    translator_install(nullptr);
    EXPECT_EQ(name, "CHORUS!");
    EXPECT_EQ(label, "?");
    EXPECT_EQ(off, "OFF!") << "a frequency out of range reads OFF in the screen's language";
    // Without a lookup, and with an empty one, the keys stand for themselves.
    EXPECT_STREQ(value_fx_type_name(13), "CHORUS");
    // This translator is installed but its get_text is null, a different case from having no
    // translator. Both must fall back to the key.
    const translator_t empty{};
    translator_install(&empty);
    EXPECT_STREQ(value_fx_param1_label(40), "UNDEF");
    translator_install(nullptr);
}

TEST_F(Value, NumberTextsIgnoreTheProcessLocale)
{
    const char *comma_locale = nullptr;
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
        // A failed setlocale returns null and changes nothing, so the first name that works stays
        // in force for the conversions below.
        if (std::setlocale(LC_NUMERIC, name)) {
            comma_locale = name;
            break;
        }
    }
    if (!comma_locale) {
        // The suite makes de_DE.UTF-8 under LOCPATH before this test runs; by hand, without
        // LOCPATH, the machine may have none.
        if (std::getenv("LOCPATH"))
            FAIL() << "no locale with a decimal comma under LOCPATH=" << std::getenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma is installed (the suite makes one under LOCPATH)";
    }
    // Without a real decimal comma the checks would pass and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // One text for each way of writing a fraction: a scaled unit, a ratio, a centred gain of (475
    // - 500) / 10, tenths of a hertz and kilohertz.
    std::string delay = value_format(4, 25);
    std::string ratio = value_format(12, 25);
    std::string gain = value_format(22, 475);
    std::string freq = value_format_freq(0x8000 | 197);
    std::string khz = value_format_freq(1250);
    // The locale belongs to the whole process, so it goes back to "C" as soon as the texts are
    // taken and before any check.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(delay, "2.5ms");
    EXPECT_EQ(ratio, "1 : 2.5");
    EXPECT_EQ(gain, "-2.5dB");
    EXPECT_EQ(freq, "19.7Hz");
    EXPECT_EQ(khz, "1.25kHz");
}

}  // namespace
