// Value stepping and slider positions: the step tables, the nearest-point rule, table,
// filter, flag, effect-parameter and linear steppers at both ends of their ranges, the
// write made by param_step, and slider positions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "tests/support/core_reset.h"

namespace {

// Fixture for steppers that work on raw words in param_values. Tests preload those words directly
// instead of through param_set, so the only write marks they can find come from the call under
// test.
class ParamStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        param_values.fill(0);
        core_reset();
    }

    // These helpers build identifiers for input 0 and bus 0, and for either FX return, because an
    // effect's parameter range depends on the type stored for the same return.
    static param_id_t in(uint8_t code) { return param_id(CHAN_TYPE_INPUT, 0, code); }
    static param_id_t bus(uint8_t code) { return param_id(CHAN_TYPE_BUS, 0, code); }
    static param_id_t fx(uint8_t index, uint8_t code) { return param_id(CHAN_TYPE_FX, index, code); }

    // One step: the raw word before it, the signed delta, the mode that selects which part of the
    // word is stepped, and the raw word expected back.
    struct step_row {
        param_id_t id;
        uint16_t stored;
        int32_t delta;
        int32_t mode;
        uint16_t expected;
    };

    // Runs value_step on each row. The row's word is overwritten first, so results do not carry
    // over from row to row, but other words stay as the test left them. That is how the effect
    // type set before a call takes part in it.
    static void check_steps(const std::vector<step_row> &rows)
    {
        for (const auto &r : rows) {
            param_values[r.id] = r.stored;
            EXPECT_EQ(value_step(r.id, r.delta, r.mode), r.expected)
                << "id " << r.id << " kind " << int(param_kind(r.id)) << " stored " << r.stored << " delta "
                << r.delta << " mode " << r.mode;
            EXPECT_EQ(param_values[r.id], r.stored) << "value_step stores nothing";
        }
    }
};

TEST_F(ParamStep, StepTables)
{
    struct row {
        int32_t kind;
        int32_t count;
        float first;
        float last;
    };
    // Each row gives a kind's point count and its two end values in real units, not in raw words.
    // Kinds 19 and 20 run one point beyond the audible range, 19.6 and 20600 Hz, and the stepping
    // test uses those points as the filter's off position.
    const row rows[] = {
        {3, 61, 0.0f, 60.0f},        {10, 161, -80.0f, 0.0f},    {12, 47, 1.0f, 20.0f},
        {15, 61, -120.0f, 10.0f},    {16, 49, -120.0f, 0.0f},    {19, 237, 19.6f, 20000.0f},
        {20, 237, 19.7f, 20600.0f},  {21, 236, 19.7f, 20000.0f}, {22, 241, -12.0f, 12.0f},
        {23, 67, 0.6f, 28.076f},
    };
    for (const auto &r : rows) {
        const float *p = nullptr;
        // Fatal, because the count is used to index the last point below.
        ASSERT_EQ(value_step_table(r.kind, &p), r.count) << r.kind;
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p[0], r.first) << r.kind;
        EXPECT_FLOAT_EQ(p[r.count - 1], r.last) << r.kind;
        // Strictly rising points are what make a step of one index a real change in the value, and
        // leave no two points equally near for a repeated value.
        for (int32_t i = 1; i < r.count; ++i)
            ASSERT_LT(p[i - 1], p[i]) << "kind " << r.kind << " point " << i;
        EXPECT_EQ(value_step_table(r.kind, nullptr), r.count);
    }
    const float *p = nullptr;
    // The comma operator fetches the table into p before p[10] is read. These spot checks fix
    // where the spacing lies: kind 22 moves by 0.1 from -12, so index 125 is -12 + 12.5 = 0.5.
    EXPECT_FLOAT_EQ((value_step_table(12, &p), p[10]), 2.0f);
    EXPECT_FLOAT_EQ(p[11], 2.5f);
    EXPECT_FLOAT_EQ((value_step_table(15, &p), p[48]), 0.0f);
    EXPECT_FLOAT_EQ((value_step_table(22, &p), p[125]), 0.5f);
    for (int32_t kind : {0, 1, 2, 4, 8, 17, 24, 25, 40, 41, -1}) {
        static const float sentinel = 1.0f;
        // p starts out non-null so that the check below proves the call itself cleared it. A
        // caller may therefore test either the count or the pointer for a kind without a table.
        p = &sentinel;
        EXPECT_EQ(value_step_table(kind, &p), 0) << kind;
        EXPECT_EQ(p, nullptr) << kind;
    }

    int32_t count = 0;
    // The delay points have their own accessor and are evenly spaced by 0.1, so index 25 is 2.5.
    // The count pointer may be null.
    const float *delay = value_delay_points(&count);
    ASSERT_EQ(count, 101);
    EXPECT_FLOAT_EQ(delay[0], 0.0f);
    EXPECT_FLOAT_EQ(delay[25], 2.5f);
    EXPECT_FLOAT_EQ(delay[100], 10.0f);
    EXPECT_EQ(value_delay_points(nullptr), delay);
}

TEST_F(ParamStep, NearestPoint)
{
    struct row {
        int32_t kind;
        double number;
        int32_t index;
    };
    // A number halfway between two points takes the upper one: 2.25 lies between 2.0 and 2.5 of
    // kind 12 and gives index 11, and -115 lies between -120 and -110 of kind 15 and gives 1.
    // Numbers outside the table go to the nearest end, NaN goes to index 0, and a kind without a
    // table gives -1.
    const row rows[] = {
        {15, -115.0, 1},  {15, -116.0, 0},  {15, -130.0, 0},   {15, 20.0, 60},   {15, 10.0, 60},
        {15, 0.0, 48},    {15, -0.3, 48},   {16, 5.0, 48},     {22, 0.04, 120},  {22, 0.06, 121},  {21, 19.7, 0},
        {19, 19.7, 1},    {21, 1000.0, 133}, {23, 1.0, 9},     {23, 0.96, 8},    {12, 2.25, 11},
        {3, 59.6, 60},    {10, -0.25, 160}, {4, 1.0, -1},      {0, 5.0, -1},     {15, NAN, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(value_nearest_point(r.kind, r.number), r.index) << "kind " << r.kind << " number " << r.number;
}

TEST_F(ParamStep, TableKindsStepOnePointAndStopAtTheEnds)
{
    // One identifier for each value law that is stepped through a table. level and send differ
    // only in where they stop, at +10 dB and at 0 dB.
    const param_id_t level = in(12), send = in(13), low_cut = in(39), high_cut = in(41), band_freq = in(43),
                     band_gain = in(44), band_q = in(45), threshold = in(33), ratio = in(30), phones = 2767;
    // Raw encodings differ by law. Levels are 1200 + 10 * dB in the low 14 bits, so 100 is -110
    // dB. For frequencies 0x8000 marks tenths of a hertz: 0x8000 | 987 is 98.7 Hz, and one step up
    // is plain 102 Hz. EQ gain is 500 + 10 * dB, Q is in hundredths, and for the threshold 0x8000
    // is the minus sign. A word off the table is first moved to its nearest point: gain word 0
    // means -50 dB, snaps to -12 dB and steps to 381.
    check_steps({
        // Fader law: -inf goes to -110 dB, +10 dB is the top; flags stay; only the sign counts.
        {level, 0, 1, 0, 100},
        {level, 0x8000, 1, 0, 0x8000 | 100},
        {level, 100, -1, 0, 0},
        {level, 0, -1, 0, 0},
        {level, 1200, -1, 0, 1194},
        {level, 1200, 5, 0, 1207},
        {level, 1300, 1, 0, 1300},
        {level, 0x4000 | 1290, 1, 0, 0x4000 | 1300},
        // Send law stops at 0 dB.
        {send, 1200, 1, 0, 1200},
        {send, 0xC000 | 1194, 1, 0, 0xC000 | 1200},
        {phones, 900, 1, 0, 917},
        // Frequencies: low-cut off (19.6 Hz) -> 19.7 Hz; high-cut 20 kHz -> off (20600 Hz).
        {low_cut, 0x8000 | 196, 1, 0, 0x8000 | 197},
        {low_cut, 0x8000, 1, 0, 0x8000 | 197},
        {low_cut, 0x8000 | 197, -1, 0, 0x8000 | 196},
        {high_cut, 20000, 1, 0, 20600},
        {high_cut, 20600, 1, 0, 20600},
        {high_cut, 0x8000 | 197, -1, 0, 0x8000 | 197},
        {band_freq, 20000, 1, 0, 20000},
        {band_freq, 0x8000 | 987, 1, 0, 102},
        {band_freq, 102, -1, 0, 0x8000 | 987},
        {band_freq, 1000, 1, 0, 1019},
        // EQ gain and Q.
        {band_gain, 620, 1, 0, 620},
        {band_gain, 380, -1, 0, 380},
        {band_gain, 500, 1, 0, 501},
        {band_gain, 0, 1, 0, 381},
        {band_q, 100, -1, 0, 96},
        {band_q, 96, 1, 0, 100},
        {band_q, 2808, 1, 0, 2808},
        {band_q, 60, -1, 0, 60},
        // Compressor threshold and ratio.
        {threshold, 0, -1, 0, 0x8000 | 5},
        {threshold, 0x8000 | 5, 1, 0, 0},
        {threshold, 0, 1, 0, 0},
        {threshold, 0x8000 | 800, -1, 0, 0x8000 | 800},
        {ratio, 20, 1, 0, 25},
        {ratio, 25, -1, 0, 20},
        {ratio, 200, 1, 0, 200},
        {ratio, 10, -1, 0, 10},
    });
}

TEST_F(ParamStep, TableSteppersLeaveOtherKindsAlone)
{
    // Code 8 has kind 3, which does have a step table, yet the steppers for other laws must return
    // its word unchanged. They check the kind and do not merely look for a table.
    param_id_t gain = in(8);
    param_values[gain] = 30;
    EXPECT_EQ(value_step_freq(gain, 1), 30);
    EXPECT_EQ(value_step_eq_gain(gain, 1), 30);
    EXPECT_EQ(value_step_eq_q(gain, 1), 30);
    EXPECT_EQ(value_step_threshold(gain, 1), 30);
    EXPECT_EQ(value_step_ratio(gain, 1), 30);
    EXPECT_EQ(value_step_level(gain, 1, 0), 30);
}

TEST_F(ParamStep, LevelFlags)
{
    const param_id_t send = in(14);
    // Mode 1 works on bit 0x4000 and mode 2 on 0x8000. A positive delta sets the bit, while zero
    // or a negative delta clears it, and the level and the other bit stay as they were. Mode 3
    // selects nothing and returns the word unchanged.
    check_steps({
        {send, 900, 1, 1, 0x4000 | 900},
        {send, 0x4000 | 900, -1, 1, 900},
        {send, 0x4000 | 900, 0, 1, 900},
        {send, 900, 1, 2, 0x8000 | 900},
        {send, 0xC000 | 900, -1, 2, 0x4000 | 900},
        {send, 0xC000 | 900, 1, 3, 0xC000 | 900},
    });
}

TEST_F(ParamStep, FilterCodes)
{
    const param_id_t low = in(38), high = in(40), fx_high = fx(1, 189);
    // Low-cut codes are even and high-cut codes odd. The 12 dB row holds 8, 10, 12 or 9, 11, 13,
    // and the 24 dB row is 12 higher. Mode 0 moves by 2 within a row, so 25 wraps to 21. Mode 1
    // moves between rows and keeps the type, so 22 becomes 10. Other modes leave the code alone.
    check_steps({
        // Slope toggles between the two available rows (12 and 24 dB), wrapping both ways.
        {low, 8, 1, 1, 20},
        {low, 20, 1, 1, 8},
        {low, 8, -1, 1, 20},
        {low, 22, -1, 1, 10},
        {low, 14, 1, 1, 20},  // from an unavailable row to the next available one
        {high, 21, 1, 1, 9},
        {fx_high, 13, 1, 1, 25},
        // Type wraps around within the slope row.
        {low, 8, -1, 0, 12},
        {low, 12, 1, 0, 8},
        {low, 20, 1, 0, 22},
        {high, 25, 1, 0, 21},
        {low, 22, 1, 5, 22},
        // A code in neither row of the table gives the 12 dB Butterworth code.
        {low, 7, 1, 0, 8},
        {low, 9, 1, 1, 8},
        {high, 8, 1, 0, 9},
    });
    param_id_t gain = in(8);
    param_values[gain] = 20;
    // Unlike the table steppers, this one does not return the word of a foreign identifier
    // unchanged. The gain word 20 is answered as an unknown high-cut code would be, with 9.
    EXPECT_EQ(value_step_filter(gain, 1, 0), 9);
}

TEST_F(ParamStep, LinearKindsStopAtBothEnds)
{
    const param_id_t gain = in(8), delay = in(28), pan = in(11), gate_thr = in(3), decay = in(6), hold = in(7),
                     attack = in(31), release = in(32), makeup = in(35), gate_on = in(2), hiz = in(0),
                     bus_delay = bus(67), polarity = bus(63), fx_type = fx(0, 211), rec_mix = 2815;
    // Step sizes differ by kind: hold moves by 50, attack by 100, release by 500, and decay
    // through powers of two, where an odd value out like 6 goes up to 8. The gate threshold is
    // stored without its minus sign, so a step up lowers 80 to 79. A switch turns on for a delta
    // of zero or more, unlike the level flags, which zero clears. The input word at 65535 must
    // stay there and not wrap to 0.
    check_steps({
        {gain, 60, 1, 0, 60},         {gain, 0, -1, 0, 0},           {gain, 30, 1, 0, 31},
        {delay, 100, 1, 0, 100},      {delay, 0, -1, 0, 0},          {delay, 25, 1, 0, 26},
        {pan, 200, 1, 0, 200},        {pan, 0, -1, 0, 0},            {pan, 100, 1, 0, 101},
        {pan, 100, -1, 0, 99},        {pan, 99, 1, 0, 100},
        {gate_thr, 0, 1, 0, 0},       {gate_thr, 80, -1, 0, 80},     {gate_thr, 80, 1, 0, 79},
        {decay, 32, 1, 0, 32},        {decay, 2, -1, 0, 2},          {decay, 6, 1, 0, 8},
        {decay, 8, 1, 0, 16},         {decay, 16, -1, 0, 8},
        {hold, 2000, 1, 0, 2000},     {hold, 0, 1, 0, 50},           {hold, 0, -1, 0, 0},
        {attack, 30, -1, 0, 30},      {attack, 30, 1, 0, 130},       {attack, 10000, 1, 0, 10000},
        {release, 50000, 1, 0, 50000}, {release, 100, 1, 0, 600},    {release, 100, -1, 0, 100},
        {makeup, 1200, -1, 0, 1200},  {makeup, 1400, 1, 0, 1400},    {makeup, 1200, 1, 0, 1201},
        {bus_delay, 400, 1, 0, 400},  {bus_delay, 0, -1, 0, 0},      {bus_delay, 15, 1, 0, 16},
        {polarity, 1, 1, 0, 1},       {polarity, 1, -1, 0, 0},
        {gate_on, 0, 0, 0, 1},        {gate_on, 1, -1, 0, 0},        {gate_on, 1, 7, 0, 1},
        {fx_type, 32, 1, 0, 32},      {fx_type, 1, -1, 0, 1},
        {rec_mix, 100, 1, 0, 100},    {rec_mix, 0, -1, 0, 0},
        {hiz, 65535, 1, 0, 65535},    {hiz, 0, -1, 0, 0},
    });
}

TEST_F(ParamStep, EffectParametersAreBoundedByTheEffectType)
{
    const param_id_t p1 = fx(0, 212), p2 = fx(0, 213), fx2_p1 = fx(1, 212);
    // The types must be stored before stepping, because the upper bound of a parameter is looked
    // up from the type of its own FX return: 63 for return 0 with type 12, but 68 for return 1
    // with type 22.
    param_values[fx(0, 211)] = 12;
    param_values[fx(1, 211)] = 22;
    // Here the size of the delta counts, not just its sign: 50 - 3 = 47. A step past an end is cut
    // to it, so 60 + 5 gives 63 and 2 - 5 gives 0 instead of wrapping below zero.
    check_steps({
        {p1, 60, 5, 0, 63},
        {p1, 2, -5, 0, 0},
        {p1, 10, 1, 0, 11},
        {p2, 100, 1, 0, 100},
        {p2, 0, -1, 0, 0},
        {p2, 50, -3, 0, 47},
        {fx2_p1, 68, 1, 0, 68},
    });
    // Type 40 is beyond the last type, 32. Its maximum is 0, so any stored parameter falls to 0 on
    // the next step.
    param_values[fx(0, 211)] = 40;
    check_steps({{p1, 60, 5, 0, 0}, {p2, 60, 1, 0, 0}});

    EXPECT_EQ(value_fx_param1_max(16), 127);
    EXPECT_EQ(value_fx_param1_max(32), 135);
    EXPECT_EQ(value_fx_param1_max(0), 0);
    EXPECT_EQ(value_fx_param1_max(33), 0);
    EXPECT_EQ(value_fx_param2_max(1), 100);
    EXPECT_EQ(value_fx_param2_max(33), 0);
}

TEST_F(ParamStep, ParamStepWritesOnlyAChange)
{
    param_id_t gain = in(8);
    param_values[gain] = 30;
    EXPECT_EQ(param_step(gain, 1, 0), 31);
    EXPECT_EQ(param_get(gain), 31);
    EXPECT_TRUE(sync_write_pending(gain));

    param_id_t top = in(12);
    // The fader is already at its top, so the step returns the same word and must leave no pending
    // write. Loading it with param_set would mark it and hide the difference.
    param_values[top] = 1300;
    EXPECT_EQ(param_step(top, 1, 0), 1300);
    EXPECT_FALSE(sync_write_pending(top));

    // An identifier past the end gives 0 and is not used to index the store.
    EXPECT_EQ(param_step(PARAM_ID_LAST + 1, 1, 0), 0);
    EXPECT_EQ(param_step(0xFFFF, 1, 0), 0);
}

TEST_F(ParamStep, SliderPositions)
{
    struct row {
        int32_t kind;
        uint16_t raw;
        int32_t position;
    };
    // A table kind's position is its point index as a percentage of the last index, cut to a whole
    // number. Level 1200 is point 48 of 60 and gives 80, while on the send law 48 is the last
    // point and gives 100. Q 100 is point 9 of 66, 13.6, and gives 13. Kind 8 is logarithmic: 6
    // lies log2(6 / 2) / 4 of the way from 2 to 32, about 40. Level flags are masked off first.
    const row rows[] = {
        {15, 1200, 80},        {15, 0, 0},          {15, 0xC000 | 1300, 100}, {16, 1200, 100},
        {16, 0, 0},            {2, 100, 50},        {2, 0, 0},                {2, 200, 100},
        {8, 6, 40},            {8, 2, 0},           {8, 32, 100},             {3, 30, 50},
        {3, 60, 100},          {3, 0, 0},           {4, 25, 25},              {1, 1, 100},
        {0, 65535, 100},       {19, 0x8000 | 196, 0}, {20, 20600, 100},       {21, 20000, 100},
        {22, 380, 0},          {22, 500, 50},       {22, 620, 100},           {23, 100, 13},
        {10, 0x8000 | 800, 0}, {10, 0, 100},        {12, 10, 0},              {12, 200, 100},
        {40, 50, 50},          {7, 500, 25},
        // Words beyond their kind's range stay on the slider.
        {5, 100, 0},           {4, 200, 100},       {3, 63, 100},
    };
    for (const auto &r : rows)
        EXPECT_EQ(value_position(r.kind, r.raw), r.position) << "kind " << r.kind << " raw " << r.raw;

    // param_position finds the kind from the identifier and the raw word from the store. The send
    // law and the masked flag bit together give 100 here, where the fader law would give 80.
    param_id_t send = in(20);
    param_values[send] = 0x8000 | 1200;
    EXPECT_EQ(param_position(send), 100);
}

}  // namespace
