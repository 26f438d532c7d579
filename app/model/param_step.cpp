// Value stepping and slider positions: the step tables of the non-linear kinds, the
// nearest-point search shared by the steppers and the slider positions, and the steppers
// themselves (table, filter code, level flags, effect parameters and linear).
#include "app/model/param_step.h"

#include <algorithm>

#include "app/model/param_codes.h"
#include "app/model/param_store.h"
#include "app/model/value.h"

// Turns a step up or down into a new raw parameter word, and a raw word into a slider position
// from 0 to 100. param_step is the entry that writes: it gets the new word from value_step, which
// picks a stepper by value kind, while the steppers themselves only read the store. Table kinds go
// from raw word to number, to the nearest table index, one index along and back to a raw word.
// Kinds and channel indexes come from the descriptor table, so param_desc_init has to run before
// effect-return parameters are stepped.
const std::array<uint8_t, 32> fx_param1_max_table = {
    30, 30, 30, 30, 30, 68, 68, 135, 135, 135, 100, 63, 42, 63, 63, 127,
    30, 30, 30, 30, 30, 68, 68, 135, 135, 100, 100, 42, 63, 42, 63, 135,
};

namespace {

constexpr int32_t FX_PARAM2_MAX = 100;

// The fader law in dB; the send law is its first 49 points (up to 0 dB).
constexpr std::array<float, 61> level_law = {
    -120.0f, -110.0f, -100.0f, -90.0f, -80.0f, -70.0f, -60.0f, -50.0f, -48.3f, -46.7f, -45.0f, -43.3f,
    -41.7f, -40.0f, -38.6f, -37.1f, -35.7f, -34.3f, -32.9f, -31.4f, -30.0f, -28.3f, -26.7f, -25.0f,
    -23.3f, -21.7f, -20.0f, -18.3f, -16.7f, -15.0f, -13.3f, -11.7f, -10.0f, -9.3f, -8.6f, -7.9f,
    -7.1f, -6.4f, -5.7f, -5.0f, -4.4f, -3.9f, -3.3f, -2.8f, -2.2f, -1.7f, -1.1f, -0.6f,
    0.0f, 0.7f, 1.4f, 2.1f, 2.9f, 3.6f, 4.3f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f,
    10.0f,
};
// Index 48 of level_law holds 0.0 dB, so 49 points end the send law exactly there. Adding or
// removing a point below 0 dB moves that index, and this count has to move with it.
constexpr int32_t SEND_LAW_COUNT = 49;

// Frequencies about 1/24 octave apart; 19.6 Hz reads as a low-cut that is off.
constexpr std::array<float, 237> freq_grid = {
    19.6f, 19.7f, 20.0f, 20.6f, 21.2f, 21.9f, 22.5f, 23.2f, 23.9f, 24.6f, 25.3f, 26.1f,
    26.9f, 27.7f, 28.5f, 29.4f, 30.3f, 31.2f, 32.1f, 33.1f, 34.0f, 35.1f, 36.1f, 37.2f,
    38.3f, 39.5f, 40.7f, 41.9f, 43.1f, 44.4f, 45.8f, 47.1f, 48.5f, 50.0f, 51.5f, 53.0f,
    54.6f, 56.3f, 58.0f, 59.7f, 61.5f, 63.3f, 65.2f, 67.2f, 69.2f, 71.3f, 73.4f, 75.6f,
    77.9f, 80.2f, 82.6f, 85.1f, 87.7f, 90.3f, 93.0f, 95.8f, 98.7f, 102.0f, 105.0f, 108.0f,
    111.0f, 114.0f, 118.0f, 121.0f, 125.0f, 129.0f, 133.0f, 137.0f, 141.0f, 145.0f, 149.0f, 154.0f,
    158.0f, 163.0f, 168.0f, 173.0f, 178.0f, 184.0f, 189.0f, 195.0f, 201.0f, 207.0f, 213.0f, 219.0f,
    226.0f, 233.0f, 240.0f, 247.0f, 254.0f, 262.0f, 270.0f, 278.0f, 286.0f, 295.0f, 303.0f, 313.0f,
    322.0f, 332.0f, 342.0f, 352.0f, 362.0f, 373.0f, 384.0f, 396.0f, 408.0f, 420.0f, 433.0f, 446.0f,
    459.0f, 473.0f, 487.0f, 502.0f, 517.0f, 532.0f, 548.0f, 564.0f, 581.0f, 599.0f, 617.0f, 635.0f,
    654.0f, 674.0f, 694.0f, 715.0f, 736.0f, 759.0f, 781.0f, 805.0f, 829.0f, 854.0f, 879.0f, 906.0f,
    933.0f, 961.0f, 990.0f, 1019.0f, 1050.0f, 1082.0f, 1114.0f, 1147.0f, 1182.0f, 1217.0f, 1254.0f, 1291.0f,
    1330.0f, 1370.0f, 1411.0f, 1454.0f, 1497.0f, 1542.0f, 1588.0f, 1636.0f, 1685.0f, 1736.0f, 1788.0f, 1841.0f,
    1897.0f, 1953.0f, 2012.0f, 2072.0f, 2135.0f, 2199.0f, 2265.0f, 2333.0f, 2402.0f, 2475.0f, 2549.0f, 2625.0f,
    2704.0f, 2785.0f, 2869.0f, 2955.0f, 3043.0f, 3135.0f, 3229.0f, 3326.0f, 3425.0f, 3528.0f, 3634.0f, 3743.0f,
    3855.0f, 3971.0f, 4090.0f, 4213.0f, 4339.0f, 4469.0f, 4603.0f, 4742.0f, 4884.0f, 5030.0f, 5181.0f, 5337.0f,
    5497.0f, 5662.0f, 5831.0f, 6006.0f, 6187.0f, 6372.0f, 6563.0f, 6760.0f, 6963.0f, 7172.0f, 7387.0f, 7609.0f,
    7837.0f, 8072.0f, 8314.0f, 8564.0f, 8821.0f, 9085.0f, 9358.0f, 9639.0f, 9928.0f, 10225.0f, 10532.0f, 10848.0f,
    11174.0f, 11509.0f, 11854.0f, 12210.0f, 12576.0f, 12953.0f, 13342.0f, 13742.0f, 14154.0f, 14579.0f, 15016.0f, 15467.0f,
    15931.0f, 16409.0f, 16901.0f, 17408.0f, 17930.0f, 18468.0f, 19022.0f, 19593.0f, 20000.0f,
};

// Q values roughly 6 percent apart. Like every table searched by nearest_point, it has to stay in
// ascending order, because the search looks for two neighbours that enclose the number.
constexpr std::array<float, 67> q_grid = {
    0.6f, 0.636f, 0.674f, 0.714f, 0.757f, 0.802f, 0.851f, 0.902f, 0.956f, 1.0f, 1.074f, 1.138f,
    1.207f, 1.279f, 1.356f, 1.437f, 1.524f, 1.615f, 1.712f, 1.815f, 1.924f, 2.039f, 2.162f, 2.291f,
    2.429f, 2.575f, 2.729f, 2.893f, 3.067f, 3.251f, 3.446f, 3.652f, 3.872f, 4.104f, 4.351f, 4.611f,
    4.888f, 5.181f, 5.492f, 5.822f, 6.171f, 6.541f, 6.934f, 7.35f, 7.791f, 8.258f, 8.754f, 9.279f,
    9.836f, 10.427f, 11.052f, 11.715f, 12.418f, 13.163f, 13.953f, 14.79f, 15.678f, 16.618f, 17.615f, 18.672f,
    19.792f, 20.98f, 22.239f, 23.573f, 24.988f, 26.487f, 28.076f,
};

// Evenly spaced points first + i * num / den, each the float nearest to its decimal value.
template <size_t N>
constexpr std::array<float, N> even_points(int32_t first_num, int32_t step_num, int32_t den)
{
    std::array<float, N> p{};
    // Each point comes from one division of two small whole numbers, so rounding errors do not add
    // up along the table. For the EQ gain, i = 1 gives (-120 + 1) / 10 = -11.9.
    for (size_t i = 0; i < N; ++i)
        p[i] = static_cast<float>(first_num + static_cast<int32_t>(i) * step_num) / static_cast<float>(den);
    return p;
}

// Input gain 0-60 dB by 1 dB.
constexpr std::array<float, 61> gain_points = even_points<61>(0, 1, 1);
// Compressor threshold -80.0 to 0.0 dB by 0.5.
constexpr std::array<float, 161> threshold_points = even_points<161>(-160, 1, 2);
// EQ gain -12.0 to +12.0 dB by 0.1.
constexpr std::array<float, 241> eq_gain_points = even_points<241>(-120, 1, 10);
// Index i holds i / 10, so index 25 is 2.5. step_points does not return this table;
// value_delay_points hands it out.
constexpr std::array<float, VALUE_DELAY_POINT_COUNT> delay_points = even_points<VALUE_DELAY_POINT_COUNT>(0, 1, 10);

// Compressor ratio 1.0 to 2.0 by 0.1, then 2.5 to 20.0 by 0.5.
constexpr std::array<float, 47> ratio_points = [] {
    std::array<float, 47> p{};
    for (size_t i = 0; i <= 10; ++i)
        p[i] = static_cast<float>(10 + static_cast<int32_t>(i)) / 10.0f;
    // The offset of 6 joins the two ranges: i = 11 gives 5 / 2 = 2.5, right after the 2.0 at index
    // 10, and the last index, 46, gives 40 / 2 = 20.0.
    for (size_t i = 11; i < p.size(); ++i)
        p[i] = static_cast<float>(static_cast<int32_t>(i) - 6) / 2.0f;
    return p;
}();

// The high-cut frequencies: the grid from 19.7 Hz, then 20600 Hz (the filter off).
constexpr std::array<float, 237> high_cut_points = [] {
    std::array<float, 237> p{};
    // Leaving out the first grid entry copies 236 values into indexes 0 to 235, which frees index
    // 236 for the extra end point while the size stays 237.
    std::copy(freq_grid.begin() + 1, freq_grid.end(), p.begin());
    p.back() = 20600.0f;
    return p;
}();

// A view of one of the constant tables above; it owns nothing, and its pointer stays valid for the
// whole run. A kind without a table is given as a null pointer with a count of 0.
struct step_points_t {
    const float *points;
    int32_t count;
};

// Chooses the table for a value kind; steppers and slider positions both go through here, so a
// change to a table affects both. Callers must check for a count of 0 or pass only kinds listed
// here.
step_points_t step_points(int32_t kind)
{
    switch (kind) {
    case VALUE_KIND_GAIN:
        return {gain_points.data(), static_cast<int32_t>(gain_points.size())};
    case VALUE_KIND_COMP_THRESHOLD:
        return {threshold_points.data(), static_cast<int32_t>(threshold_points.size())};
    case VALUE_KIND_COMP_RATIO:
        return {ratio_points.data(), static_cast<int32_t>(ratio_points.size())};
    case VALUE_KIND_FADER:
        return {level_law.data(), static_cast<int32_t>(level_law.size())};
    case VALUE_KIND_SEND:
        return {level_law.data(), SEND_LAW_COUNT};
    case VALUE_KIND_LOW_CUT_FREQ:
        return {freq_grid.data(), static_cast<int32_t>(freq_grid.size())};
    case VALUE_KIND_HIGH_CUT_FREQ:
        return {high_cut_points.data(), static_cast<int32_t>(high_cut_points.size())};
    case VALUE_KIND_EQ_FREQ:
        // Starts one entry into the grid, so an EQ band cannot be stepped to 19.6 Hz, the entry
        // that means off for a low cut. The count drops by one to match, and the last point stays
        // 20000 Hz.
        return {freq_grid.data() + 1, static_cast<int32_t>(freq_grid.size()) - 1};
    case VALUE_KIND_EQ_GAIN:
        return {eq_gain_points.data(), static_cast<int32_t>(eq_gain_points.size())};
    case VALUE_KIND_EQ_Q:
        return {q_grid.data(), static_cast<int32_t>(q_grid.size())};
    default:
        return {nullptr, 0};
    }
}

// Index of the point nearest to x; between two points a tie goes to the upper one.
int32_t nearest_point(const float *p, int32_t n, double x)
{
    // The two end checks bring numbers outside the table to its first or last index. They read
    // p[0] and p[n - 1], so the table must not be empty.
    if (x <= p[0])
        return 0;
    if (x >= p[n - 1])
        return n - 1;
    for (int32_t i = 1; i < n; ++i) {
        // With -120 and -110 as neighbours, -115 is equally far from both; the strict comparison
        // then fails and the upper index is returned.
        if (p[i - 1] <= x && x <= p[i])
            return (p[i] - x > x - p[i - 1]) ? i - 1 : i;
    }
    // With an ascending table only a NaN gets this far, since it fails every comparison above.
    return 0;
}

// One point up (delta >= 0) or down from the point nearest to the raw value's number.
float step_point(int32_t kind, uint16_t raw, int32_t delta)
{
    step_points_t t = step_points(kind);
    int32_t i = nearest_point(t.points, t.count, value_raw_to_float(kind, raw));
    // Only the sign of delta counts, and the move starts from the nearest point, not from the
    // exact number. A fader at -0.1 dB is nearest to 0.0 (index 48), so a step up gives 0.7 dB. At
    // either end the clamp holds the index, so table values do not wrap around.
    i = std::clamp(delta < 0 ? i - 1 : i + 1, 0, t.count - 1);
    return t.points[i];
}

// The shared scheme of the table steppers, for identifiers of kind first..last.
uint16_t step_table_kind(param_id_t id, int32_t delta, int32_t first, int32_t last)
{
    uint16_t raw = param_get(id);
    int32_t kind = param_kind(id);
    // A parameter of another kind gets its own word back unchanged. The check also protects
    // step_point, which needs a table: every kind numbered from first to last must have one in
    // step_points.
    if (kind < first || kind > last)
        return raw;
    return value_float_to_raw(kind, step_point(kind, raw, delta));
}

// The stored effect type of the FX return that id belongs to.
int32_t fx_type_of(param_id_t id)
{
    // The identifier is turned back into its return's index, then into the type word of that same
    // return. For index 1 this reads 2692 + 45 + 211 = 2948. An identifier without a descriptor
    // has index 0 and so reads the first return's type.
    return param_get(param_id(CHAN_TYPE_FX, param_chan_index(id), FX_CODE_TYPE));
}

// Adds the whole delta, unlike the table steppers, which use only its sign. The sum is made in 32
// bits so that 0 - 1 becomes -1 and is held at 0 instead of wrapping to 65535. A bound of 0 gives
// 0 whatever the word was, and a negative bound is raised to 0 because std::clamp needs its low
// limit not to exceed its high one.
uint16_t step_bounded(uint16_t raw, int32_t delta, int32_t bound)
{
    return static_cast<uint16_t>(std::clamp(static_cast<int32_t>(raw) + delta, 0, std::max(bound, 0)));
}

// Next slope row with the available flag set, searching up (dir 1) or down (dir -1) and
// wrapping around; the row itself when none is available.
int32_t next_available_slope(const value_filter_table_t &rows, int32_t row, int32_t dir)
{
    for (int32_t k = 1; k <= VALUE_FILTER_SLOPES; ++k) {
        // The remainder of a negative number is negative in C++, so the row count is added and the
        // remainder taken again. From row 0 going down, -1 becomes the last row. The final k comes
        // back to the starting row itself.
        int32_t r = ((row + dir * k) % VALUE_FILTER_SLOPES + VALUE_FILTER_SLOPES) % VALUE_FILTER_SLOPES;
        if (rows[static_cast<size_t>(r)].available)
            return r;
    }
    return row;
}

}  // namespace

// The table pointer is optional: pass null to get just the count. A kind without a table sets the
// pointer to null and returns 0.
int32_t value_step_table(int32_t kind, const float **table)
{
    step_points_t t = step_points(kind);
    if (table)
        *table = t.points;
    return t.count;
}

const float *value_delay_points(int32_t *count)
{
    if (count)
        *count = VALUE_DELAY_POINT_COUNT;
    return delay_points.data();
}

int32_t value_nearest_point(int32_t kind, double number)
{
    step_points_t t = step_points(kind);
    // nearest_point reads the first entry at once, so a kind without a table has to be answered
    // here, with -1.
    if (t.count == 0)
        return -1;
    return nearest_point(t.points, t.count, number);
}

uint16_t value_step_freq(param_id_t id, int32_t delta)
{
    // The kind of the parameter still selects its own table, so the ends differ: a low cut reaches
    // down to 19.6 Hz, a high cut goes up to 20600 Hz and an EQ band runs from 19.7 to 20000 Hz.
    return step_table_kind(id, delta, VALUE_KIND_LOW_CUT_FREQ, VALUE_KIND_EQ_FREQ);
}

uint16_t value_step_eq_gain(param_id_t id, int32_t delta)
{
    return step_table_kind(id, delta, VALUE_KIND_EQ_GAIN, VALUE_KIND_EQ_GAIN);
}

uint16_t value_step_eq_q(param_id_t id, int32_t delta)
{
    return step_table_kind(id, delta, VALUE_KIND_EQ_Q, VALUE_KIND_EQ_Q);
}

uint16_t value_step_threshold(param_id_t id, int32_t delta)
{
    return step_table_kind(id, delta, VALUE_KIND_COMP_THRESHOLD, VALUE_KIND_COMP_THRESHOLD);
}

uint16_t value_step_ratio(param_id_t id, int32_t delta)
{
    return step_table_kind(id, delta, VALUE_KIND_COMP_RATIO, VALUE_KIND_COMP_RATIO);
}

// Steps one part of a level word: the level itself or one of two flag bits. A delta of 0 counts as
// a step up for the level but clears the flag in the two flag modes. Those modes do not look at
// the kind, and an unknown mode returns the word unchanged.
uint16_t value_step_level(param_id_t id, int32_t delta, int32_t mode)
{
    uint16_t raw = param_get(id);
    int32_t kind = param_kind(id);
    switch (mode) {
    case VALUE_STEP_MODE_VALUE:
        if (kind != VALUE_KIND_FADER && kind != VALUE_KIND_SEND)
            return raw;
        // The flag bits are taken over from the old word, since encoding the new level alone would
        // lose them.
        return static_cast<uint16_t>((raw & VALUE_LEVEL_FLAGS) | value_float_to_raw(kind, step_point(kind, raw, delta)));
    case VALUE_STEP_MODE_SEND_OFF:
        return static_cast<uint16_t>(delta > 0 ? raw | 0x4000 : raw & ~0x4000);
    case VALUE_STEP_MODE_TAP:
        return static_cast<uint16_t>(delta > 0 ? raw | 0x8000 : raw & ~0x8000);
    default:
        return raw;
    }
}

uint16_t value_step_filter(param_id_t id, int32_t delta, int32_t mode)
{
    int32_t kind = param_kind(id);
    // Without a filter table the answer is the high-cut table's 12 dB Butterworth code.
    if (kind != VALUE_KIND_LOW_CUT_CODE && kind != VALUE_KIND_HIGH_CUT_CODE)
        return filter_code_table[1][0].code[0];
    // The same index picks the code table and tells value_filter_decode which table to search; the
    // two must agree, or the decoded type and slope would belong to other codes.
    int32_t table = kind == VALUE_KIND_LOW_CUT_CODE ? 0 : 1;
    const value_filter_table_t &rows = filter_code_table[static_cast<size_t>(table)];
    int32_t type = 0;
    int32_t slope = 0;
    // A stored word that does not decode has no position to step from, so the result is the
    // table's first code whatever delta is.
    if (!value_filter_decode(param_get(id), table, &type, &slope))
        return rows[0].code[0];
    if (mode == VALUE_STEP_MODE_SLOPE) {
        // The type is kept and only the direction of delta matters; 0 searches downwards.
        slope = next_available_slope(rows, slope, delta > 0 ? 1 : -1);
    } else if (mode == VALUE_STEP_MODE_TYPE) {
        // The slope is kept and the whole delta is added. Passing an end goes to the opposite end
        // without carrying the excess: from the last type, +2 gives type 0, not 1.
        type += delta;
        if (type < 0)
            type = VALUE_FILTER_TYPES - 1;
        else if (type >= VALUE_FILTER_TYPES)
            type = 0;
    }
    return rows[static_cast<size_t>(slope)].code[static_cast<size_t>(type)];
}

uint16_t value_step_fx_param1(param_id_t id, int32_t delta)
{
    // The limit follows the effect type stored now. If 100 was set under type 8 (limit 135) and
    // the type is then 1 (limit 30), the next single step in either direction gives 30.
    return step_bounded(param_get(id), delta, value_fx_param1_max(fx_type_of(id)));
}

uint16_t value_step_linear(param_id_t id, int32_t delta)
{
    int32_t kind = param_kind(id);
    const value_kind_t *row = param_kind_info(id);
    int64_t i = param_get_index(id);
    // Moves by the kind's own step, using only the sign of delta, and stops at the row's limits.
    // The index is held in 64 bits so that adding the step cannot overflow before the clamp.
    i = std::clamp<int64_t>(delta < 0 ? i - row->step : i + row->step, row->min, row->max);
    return value_float_to_raw(kind, value_index_to_float(kind, static_cast<int32_t>(i)));
}

// Works out the new word without storing it. The mode matters only for level and filter-code
// kinds; the other steppers never receive it.
uint16_t value_step(param_id_t id, int32_t delta, int32_t mode)
{
    switch (param_kind(id)) {
    case VALUE_KIND_SWITCH:
        // The direction sets the state instead of toggling it: up or 0 gives 1, down gives 0, and
        // repeating the same direction changes nothing.
        return delta >= 0 ? 1 : 0;
    case VALUE_KIND_COMP_THRESHOLD:
        return value_step_threshold(id, delta);
    case VALUE_KIND_COMP_RATIO:
        return value_step_ratio(id, delta);
    case VALUE_KIND_FADER:
    case VALUE_KIND_SEND:
        return value_step_level(id, delta, mode);
    case VALUE_KIND_LOW_CUT_CODE:
    case VALUE_KIND_HIGH_CUT_CODE:
        return value_step_filter(id, delta, mode);
    case VALUE_KIND_LOW_CUT_FREQ:
    case VALUE_KIND_HIGH_CUT_FREQ:
    case VALUE_KIND_EQ_FREQ:
        return value_step_freq(id, delta);
    case VALUE_KIND_EQ_GAIN:
        return value_step_eq_gain(id, delta);
    case VALUE_KIND_EQ_Q:
        return value_step_eq_q(id, delta);
    case VALUE_KIND_FX_PARAM1:
        return value_step_fx_param1(id, delta);
    case VALUE_KIND_FX_PARAM2:
        return step_bounded(param_get(id), delta, value_fx_param2_max(fx_type_of(id)));
    default:
        return value_step_linear(id, delta);
    }
}

uint16_t param_step(param_id_t id, int32_t delta, int32_t mode)
{
    if (id > PARAM_ID_LAST)
        return 0;
    uint16_t v = value_step(id, delta, mode);
    // A step that leaves the word as it was, such as one held at the end of its range, does not
    // write to the store. The word is returned in both cases.
    if (v != param_get(id))
        param_set(id, v);
    return v;
}

int32_t value_position(int32_t kind, uint16_t raw)
{
    double number = value_raw_to_float(kind, raw);
    step_points_t t = step_points(kind);
    // Table kinds are placed by index, not by number, so each point takes an equal share of the
    // slider. At 0.0 dB (index 48) a fader gives 4800 / 60 = 80, while a send, whose table ends
    // there, gives 4800 / 48 = 100. Gain has a table too but takes its position from its kind's
    // row below.
    if (kind != VALUE_KIND_GAIN && t.count > 0)
        return nearest_point(t.points, t.count, number) * 100 / (t.count - 1);
    const value_kind_t *row = value_kind_get(kind);
    // A kind whose range is a single value would divide by zero below, so its position is 0.
    if (row->min == row->max)
        return 0;
    int64_t v = kind == VALUE_KIND_GATE_DECAY ? value_decay_index(number) : value_nearest(number * row->scale);
    // The division drops the fraction: in a range of 0 to 60, a value of 20 gives 2000 / 60 = 33.
    int64_t pos = (v - row->min) * 100 / (row->max - row->min);
    // A word outside its kind's range still gives a position on the slider.
    return static_cast<int32_t>(std::clamp<int64_t>(pos, 0, 100));
}

int32_t param_position(param_id_t id)
{
    return value_position(param_kind(id), param_get(id));
}

int32_t value_fx_param1_max(int32_t type)
{
    // Effect types count from 1 and the table from 0, so type 6 reads entry 5, which is 68. Type 0
    // or a type beyond the table gives 0, which makes step_bounded return 0 as well.
    if (type < 1 || type > static_cast<int32_t>(fx_param1_max_table.size()))
        return 0;
    return fx_param1_max_table[static_cast<size_t>(type - 1)];
}

int32_t value_fx_param2_max(int32_t type)
{
    return (type >= 1 && type <= VALUE_FX_TYPE_COUNT) ? FX_PARAM2_MAX : 0;
}
