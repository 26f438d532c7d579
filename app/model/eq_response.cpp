// Magnitude responses of the equaliser graph's sections: the peaking band and the cascades of
// the high-pass and low-pass design codes, in 0.01 dB per column.
#include "app/model/eq_response.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double EQ_LN10 = 2.302585092994046;
constexpr int32_t EQ_CASCADE_MAX = 4;
// The design codes with a table row: 8 ... 69, two codes (high-pass, low-pass) per row.
constexpr int32_t EQ_DESIGN_FIRST = 8;
constexpr int32_t EQ_DESIGN_LAST = 69;
constexpr int32_t EQ_DESIGN_ROWS = (EQ_DESIGN_LAST - EQ_DESIGN_FIRST + 1) / 2;

// (b0, b1, b2, a1, a2) divided by a0, for H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct eq_biquad_t {
    double b0;
    double b1;
    double b2;
    double a1;
    double a2;
};

// A cascade of at most four sections sharing one cutoff; q 0 marks a first-order section.
struct eq_cascade_t {
    int32_t count;
    std::array<double, EQ_CASCADE_MAX> q;
};

// High-pass and low-pass variant of one pair of design codes.
struct eq_design_row_t {
    eq_cascade_t hpf;
    eq_cascade_t lpf;
};

constexpr double FO = 0.0; // first-order section
// Section qualities of the high-pass (H) and low-pass (L) variants of each family.
constexpr double BW12H = 0.707106544800711;
constexpr double BW12L = 0.7071446287005226;
constexpr double BE_H = 0.5773504926818718;
constexpr double BE_L = 0.5774155654292669;
constexpr double BW18H = 0.9999992045996837;
constexpr double BW18L = 0.9997589510477013;
constexpr double BW24H1 = 1.3065644940070889;
constexpr double BW24H2 = 0.5411964065845227;
constexpr double BW24L1 = 1.3067514717803075;
constexpr double BW24L2 = 0.5411366136198881;
constexpr double BW30_1 = 1.6180339888271817;
constexpr double BW30_2 = 0.6180339887902606;
constexpr double BW42_1 = 2.246979603823764;
constexpr double BW42_2 = 0.8019377357999808;
constexpr double BW42_3 = 0.5549581321144866;

constexpr eq_cascade_t EQ_FLAT = {0, {}};
constexpr eq_cascade_t EQ_FIRST = {1, {FO}};

// Rows for codes 8/9, 10/11, ... 68/69. Codes 32 to 39 have no design and 64 to 69 are flat.
constexpr std::array<eq_design_row_t, EQ_DESIGN_ROWS> eq_design_table = {{
    {{1, {BW12H}}, {1, {BW12L}}},                                     // 8, 9 Butterworth 12 dB
    {{1, {BE_H}}, {1, {BE_L}}},                                       // 10, 11 Bessel 12 dB
    {{2, {FO, FO}}, {2, {FO, FO}}},                                   // 12, 13 Linkwitz-Riley 12 dB
    {{2, {FO, BW18H}}, {2, {FO, BW18L}}},                             // 14, 15 Butterworth 18 dB
    {{2, {FO, BE_H}}, {2, {FO, BE_L}}},                               // 16, 17 Bessel 18 dB
    {{2, {FO, BW12H}}, {2, {FO, BW12L}}},                             // 18, 19 Linkwitz-Riley 18 dB
    {{2, {BW24H1, BW24H2}}, {2, {BW24L1, BW24L2}}},                   // 20, 21 Butterworth 24 dB
    {{2, {BE_H, BE_H}}, {2, {BE_L, BE_L}}},                           // 22, 23 Bessel 24 dB
    {{2, {BW12H, BW12H}}, {2, {BW12L, BW12L}}},                       // 24, 25 Linkwitz-Riley 24 dB
    {{4, {0.5097956299341924, 0.6013447988467182, 0.8999759830684372, 2.5629186436560953}},
     {4, {0.509862408694738, 0.6013821034084735, 0.9000991248190391, 2.563485122055519}}}, // 26, 27 Butterworth 48 dB
    {{4, {BE_H, BE_H, BE_H, BE_H}}, {4, {BE_L, BE_L, BE_L, BE_L}}},   // 28, 29 Bessel 48 dB
    {{4, {BW24H1, BW24H2, BW24H1, BW24H2}}, {4, {BW24L1, BW24L2, BW24L1, BW24L2}}}, // 30, 31 Linkwitz-Riley 48 dB
    {EQ_FLAT, EQ_FLAT},                                               // 32, 33
    {EQ_FLAT, EQ_FLAT},                                               // 34, 35
    {EQ_FLAT, EQ_FLAT},                                               // 36, 37
    {EQ_FLAT, EQ_FLAT},                                               // 38, 39
    {EQ_FIRST, EQ_FIRST},                                             // 40, 41 first order
    {EQ_FIRST, EQ_FIRST},                                             // 42, 43 first order
    {EQ_FIRST, EQ_FIRST},                                             // 44, 45 first order
    {{3, {FO, BW30_1, BW30_2}}, {3, {FO, BW30_1, BW30_2}}},           // 46, 47 Butterworth 30 dB
    {{3, {FO, BE_H, BE_H}}, {3, {FO, BE_L, BE_L}}},                   // 48, 49 Bessel 30 dB
    {{3, {FO, BW12H, BW18H}}, {3, {FO, BW12L, BW18L}}},               // 50, 51 Linkwitz-Riley 30 dB
    {{3, {0.5176381882164414, BW12H, 1.931851489633714}},
     {3, {0.5175921050402528, BW12L, 1.9314301856396467}}},           // 52, 53 Butterworth 36 dB
    {{3, {BE_H, BE_H, BE_H}}, {3, {BE_L, BE_L, BE_L}}},               // 54, 55 Bessel 36 dB
    {{4, {FO, FO, BW18H, BW18H}}, {4, {FO, FO, BW18L, BW18L}}},       // 56, 57 Linkwitz-Riley 36 dB
    {{4, {FO, BW42_1, BW42_2, BW42_3}}, {4, {FO, BW42_1, BW42_2, BW42_3}}}, // 58, 59 Butterworth 42 dB
    {{4, {FO, BE_H, BE_H, BE_H}}, {4, {FO, BE_L, BE_L, BE_L}}},       // 60, 61 Bessel 42 dB
    {{4, {FO, BW18H, BW24H1, BW24H2}}, {4, {FO, BW18L, BW24L1, BW24L2}}}, // 62, 63 Linkwitz-Riley 42 dB
    {EQ_FLAT, EQ_FLAT},                                               // 64, 65 flat
    {EQ_FLAT, EQ_FLAT},                                               // 66, 67 flat
    {EQ_FLAT, EQ_FLAT},                                               // 68, 69 flat
}};

// Section designers from the cutoff's s = sin w, c = cos w and the quality q.
eq_biquad_t eq_hpf_first(double s, double c, double)
{
    const double k = c / (1 + s);
    return {(1 + k) / 2, -(1 + k) / 2, 0, -k, 0};
}

eq_biquad_t eq_lpf_first(double s, double c, double)
{
    const double k = c / (1 + s);
    return {(1 - k) / 2, (1 - k) / 2, 0, -k, 0};
}

eq_biquad_t eq_hpf_second(double s, double c, double q)
{
    const double alpha = s * 0.5 / q;
    const double a0 = 1 + alpha;
    const double b0 = (1 + c) / 2 / a0;
    return {b0, -(1 + c) / a0, b0, -2 * c / a0, (1 - alpha) / a0};
}

eq_biquad_t eq_lpf_second(double s, double c, double q)
{
    const double alpha = s * 0.5 / q;
    const double a0 = 1 + alpha;
    const double b0 = (1 - c) / 2 / a0;
    return {b0, (1 - c) / a0, b0, -2 * c / a0, (1 - alpha) / a0};
}

using eq_section_design_fn_t = eq_biquad_t (*)(double s, double c, double q);
// [low-pass][second order]
constexpr std::array<std::array<eq_section_design_fn_t, 2>, 2> eq_section_designers = {{
    {eq_hpf_first, eq_hpf_second},
    {eq_lpf_first, eq_lpf_second},
}};

// |N|^2 / |D|^2 of a section at one column, N = b0 e^2jw + b1 e^jw + b2, D = e^2jw + a1 e^jw + a2.
double eq_biquad_power(const eq_biquad_t &f, const eq_column_t &col)
{
    const double cos2 = col.cos_w * col.cos_w - col.sin_w * col.sin_w;
    const double sin2 = 2 * col.sin_w * col.cos_w;
    const double n_re = f.b0 * cos2 + f.b1 * col.cos_w + f.b2;
    const double n_im = f.b0 * sin2 + f.b1 * col.sin_w;
    const double d_re = cos2 + f.a1 * col.cos_w + f.a2;
    const double d_im = sin2 + f.a1 * col.sin_w;
    return (n_re * n_re + n_im * n_im) / (d_re * d_re + d_im * d_im);
}

// Nearest whole hundredth of a dB, halves away from zero, limited to the response range;
// a value that is not a number (a zero over a zero) counts as 0.
int16_t eq_response_value(double centi_db)
{
    if (std::isnan(centi_db))
        return 0;
    if (centi_db <= EQ_RESPONSE_MIN)
        return EQ_RESPONSE_MIN;
    if (centi_db >= EQ_RESPONSE_MAX)
        return EQ_RESPONSE_MAX;
    return static_cast<int16_t>(std::round(centi_db));
}

// Rounds to single precision; values beyond its range become its largest value.
float eq_single(double v)
{
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

void eq_response_flat(int16_t *out, int32_t count)
{
    std::fill(out, out + count, int16_t{0});
}

void eq_response_cascade(const eq_filter_t *filter, const eq_column_t *columns, int32_t count, int16_t *out)
{
    const int32_t code = filter->design;
    if (code < EQ_DESIGN_FIRST || code > EQ_DESIGN_LAST) {
        eq_response_flat(out, count);
        return;
    }
    const eq_design_row_t &row = eq_design_table[static_cast<size_t>((code - EQ_DESIGN_FIRST) / 2)];
    const bool lowpass = (code & 1) != 0;
    const eq_cascade_t &cascade = lowpass ? row.lpf : row.hpf;

    const double w = filter->freq * EQ_RESPONSE_TWO_PI / EQ_RESPONSE_RATE;
    const double s = std::sin(w);
    const double c = std::cos(w);
    std::array<eq_biquad_t, EQ_CASCADE_MAX> sections{};
    for (int32_t k = 0; k < cascade.count; ++k) {
        const double q = cascade.q[static_cast<size_t>(k)];
        sections[static_cast<size_t>(k)] = eq_section_designers[lowpass ? 1 : 0][q > 0 ? 1 : 0](s, c, q);
    }

    for (int32_t i = 0; i < count; ++i) {
        double sum = 0;
        for (int32_t k = 0; k < cascade.count; ++k)
            sum += 10 * std::log10(eq_biquad_power(sections[static_cast<size_t>(k)], columns[i]));
        out[i] = eq_response_value(sum * 100);
    }
}

void eq_response_hpf(const eq_filter_t *filter, const eq_column_t *columns, int32_t count, int16_t *out)
{
    if (!(filter->freq > EQ_RESPONSE_HPF_OFF))
        eq_response_flat(out, count);
    else
        eq_response_cascade(filter, columns, count, out);
}

void eq_response_lpf(const eq_filter_t *filter, const eq_column_t *columns, int32_t count, int16_t *out)
{
    if (!(filter->freq < EQ_RESPONSE_LPF_OFF))
        eq_response_flat(out, count);
    else
        eq_response_cascade(filter, columns, count, out);
}

void eq_response_band(const eq_filter_t *filter, const eq_column_t *columns, int32_t count, int16_t *out)
{
    if (!std::isfinite(filter->freq) || !std::isfinite(filter->gain) || !std::isfinite(filter->q)) {
        eq_response_flat(out, count);
        return;
    }
    std::array<double, 5> coef{};
    eqgraph_biquad_design(filter->freq, filter->gain, filter->q, filter->shape, &coef);
    if (!std::all_of(coef.begin(), coef.end(), [](double v) { return std::isfinite(v); })) {
        eq_response_flat(out, count);
        return;
    }
    const eq_biquad_t f = {coef[2], coef[3], coef[4], coef[0], coef[1]};
    for (int32_t i = 0; i < count; ++i) {
        const double ln_mag = 0.5 * std::log(eq_biquad_power(f, columns[i]));
        out[i] = eq_response_value(ln_mag * 20 / EQ_LN10 * 100);
    }
}

using eq_response_fn_t = void (*)(const eq_filter_t *filter, const eq_column_t *columns, int32_t count, int16_t *out);
// By section kind: EQ_SECTION_HPF, EQ_SECTION_LPF, EQ_SECTION_BAND.
constexpr std::array<eq_response_fn_t, 3> eq_response_kinds = {eq_response_hpf, eq_response_lpf, eq_response_band};

} // namespace

eq_column_t eq_response_column(double freq)
{
    const double w = freq * EQ_RESPONSE_TWO_PI / EQ_RESPONSE_RATE;
    return {freq, std::sin(w), std::cos(w)};
}

void eq_response_columns(eq_column_t *out, int32_t count, double ln_f_min, double ln_f_max)
{
    for (int32_t j = 0; j < count; ++j) {
        const double pos = static_cast<double>(j) / count;
        out[j] = eq_response_column(std::exp(ln_f_min + pos * (ln_f_max - ln_f_min)));
    }
}

void eqgraph_biquad_design(double freq, double gain, double q, int32_t, std::array<double, 5> *out)
{
    const float g40 = eq_single(gain / 40);
    // Gains beyond single precision's range keep A positive and finite: the peak reads a limit.
    const float a = std::max(eq_single(std::pow(10.0, static_cast<double>(g40))), FLT_MIN);
    const float w = eq_single(freq * EQ_RESPONSE_TWO_PI / EQ_RESPONSE_RATE);
    const float sin_w = static_cast<float>(std::sin(static_cast<double>(w)));
    const float cos_w = static_cast<float>(std::cos(static_cast<double>(w)));
    const double alpha = sin_w / (2 * q);
    const double b0 = 1 + alpha * a;
    const double b1 = -2.0f * cos_w;
    const double b2 = 1 - alpha * a;
    const double a0 = 1 + alpha / a;
    const double a1 = -2.0f * cos_w;
    const double a2 = 1 - alpha / a;
    *out = {a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0};
}

void eq_response_compute(const eq_filter_t *filter, const eq_column_t *columns, int32_t count, int16_t *out)
{
    if (count <= 0)
        return;
    if (filter->kind < 0 || filter->kind >= static_cast<int32_t>(eq_response_kinds.size())) {
        eq_response_flat(out, count);
        return;
    }
    eq_response_kinds[static_cast<size_t>(filter->kind)](filter, columns, count, out);
}
