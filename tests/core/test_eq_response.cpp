// Responses of the EQ graph's sections: peaking bands, the high-pass and low-pass cascades of
// every design code at their cutoff and on their slopes, off positions, flat codes, the column
// table, and finite results for extreme inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/model/eq_response.h"

namespace {

// Serves only the Butterworth reference below, so the expected slopes are worked out here and not
// taken from the module under test.
constexpr double PI = 3.141592653589793;

// The section's response at one frequency, in 0.01 dB.
int32_t response_at(const eq_filter_t &filter, double freq)
{
    // The one-entry table sends single frequencies through the same column interface that a whole
    // graph uses.
    const eq_column_t col = eq_response_column(freq);
    // 12345 would read as 123.45 dB, which no test here expects, so a column left unwritten shows
    // up as a failure.
    int16_t out = 12345;
    eq_response_compute(&filter, &col, 1, &out);
    return out;
}

eq_filter_t band(double freq, double gain, double q)
{
    // Design code 0 is flat for a pass section but must not flatten a band: the peaking tests
    // expect the full gain with it.
    return {EQ_SECTION_BAND, freq, gain, q, EQ_SHAPE_PEAK, 0};
}

// A high- or low-pass section: the kind follows the code's parity, as pages set them.
eq_filter_t cut(int32_t design, double freq)
{
    // Even codes give a high-pass and odd ones a low-pass, also below zero: -2 & 1 is 0, a
    // high-pass. Gain and Q stay 0 because the design code alone sets the cascade's shape.
    return {(design & 1) ? EQ_SECTION_LPF : EQ_SECTION_HPF, freq, 0, 0, EQ_SHAPE_PEAK, design};
}

// Butterworth high- or low-pass of an order through the bilinear transform prewarped at the
// cutoff: the analog magnitude at x = tan(w / 2) / tan(w0 / 2), in 0.01 dB.
double butterworth_centi_db(int32_t order, double freq, double cutoff, bool lowpass)
{
    // With w = 2 * pi * freq / 48000, the half angle is PI * freq / 48000. The tangents matter
    // high up: for a 1000 Hz cutoff, 8000 Hz gives x = 8.81 and not 8, which a first-order
    // low-pass already shows as over 0.8 dB.
    const double x = std::tan(PI * freq / 48000) / std::tan(PI * cutoff / 48000);
    // The logarithm takes the squared magnitude, so the factor is 10 dB times 100. At the cutoff x
    // is 1 and each order gives -1000 * log10(2) = -301. The negative exponent mirrors the curve
    // for a high-pass, so freq must stay above 0 there.
    return -1000 * std::log10(1 + std::pow(x, (lowpass ? 2.0 : -2.0) * order));
}

} // namespace

TEST(EqResponse, PeakingBandGivesItsGainAtItsCentreAndNothingFarAway)
{
    struct row_t {
        double freq, gain, q, test_freq;
        int32_t expect;
        int32_t tol;
    };
    // Gains are in dB but results in 0.01 dB, so 6 becomes 600. The rows without gain have
    // tolerance 0: such a band must leave the curve exactly at zero, with no rounding residue.
    const row_t rows[] = {
        {1000, 6, 1, 1000, 600, 1},      {250, -9, 2, 250, -900, 1},      {8000, 12, 0.5, 8000, 1200, 1},
        {63.5, -12, 8, 63.5, -1200, 1},  {1000, 6, 4, 20, 0, 1},          {1000, 6, 4, 20000, 0, 2},
        {1000, 0, 1, 1000, 0, 0},        {1000, 0, 1, 40, 0, 0},          {100, 12, 1, 10000, 0, 1},
    };
    for (const row_t &r : rows)
        EXPECT_NEAR(response_at(band(r.freq, r.gain, r.q), r.test_freq), r.expect, r.tol)
            << r.freq << " Hz " << r.gain << " dB Q " << r.q << " at " << r.test_freq;
}

TEST(EqResponse, PeakingBandIsSymmetricInGainAndNarrowsWithQ)
{
    const int32_t up = response_at(band(1000, 9, 2), 1400);
    // Boost and cut of equal size are reciprocal responses, so they cancel when summed; the
    // tolerance of 1 covers rounding each to 0.01 dB.
    const int32_t down = response_at(band(1000, -9, 2), 1400);
    EXPECT_GT(up, 0);
    EXPECT_NEAR(up, -down, 1);
    EXPECT_LT(response_at(band(1000, 9, 8), 1400), up) << "a narrower band gives less beside its centre";
}

TEST(EqResponse, BiquadDesignIsNormalisedAndUnityWithoutGain)
{
    // The order is a1, a2, b0, b1, b2, already divided by a0, which is why the checks below put a
    // literal 1 in the denominator.
    std::array<double, 5> c{};
    eqgraph_biquad_design(1000, 6, 1, EQ_SHAPE_PEAK, &c);
    // DC gain (b0 + b1 + b2) / (1 + a1 + a2) of a peaking filter is 0 dB.
    EXPECT_NEAR((c[2] + c[3] + c[4]) / (1 + c[0] + c[1]), 1.0, 1e-6);
    // Without gain the numerator must equal the denominator 1, a1, a2 term by term, so the section
    // passes every frequency unchanged and not just DC.
    eqgraph_biquad_design(3000, 0, 0.7, EQ_SHAPE_PEAK, &c);
    EXPECT_DOUBLE_EQ(c[2], 1.0);
    EXPECT_DOUBLE_EQ(c[3], c[0]);
    EXPECT_DOUBLE_EQ(c[4], c[1]);
}

TEST(EqResponse, EveryDesignCodeAtItsCutoff)
{
    // At the cutoff a second-order section reads 20 log10(Q), a first-order one -3.01 dB.
    struct row_t {
        std::vector<int32_t> codes;
        // Section values add up in dB. A fourth-order Butterworth has Qs of 0.541 and 1.307, whose
        // product 0.707 reads -301; Linkwitz-Riley is two Butterworth halves in series, hence
        // twice that, -602.
        int32_t expect;
        const char *family;
    };
    const row_t rows[] = {
        {{8, 9, 14, 15, 20, 21, 26, 27, 46, 47, 52, 53, 58, 59, 40, 41, 42, 43, 44, 45}, -301, "Butterworth"},
        {{12, 13, 18, 19, 24, 25, 30, 31, 50, 51, 56, 57, 62, 63}, -602, "Linkwitz-Riley"},
        {{10, 11}, -477, "Bessel 12"},
        {{16, 17}, -778, "Bessel 18"},
        {{22, 23}, -954, "Bessel 24"},
        {{48, 49}, -1255, "Bessel 30"},
        {{54, 55}, -1431, "Bessel 36"},
        {{60, 61}, -1732, "Bessel 42"},
        {{28, 29}, -1908, "Bessel 48"},
    };
    // The value at the cutoff must not depend on where the cutoff lies, so three cutoffs share one
    // expectation.
    for (const row_t &r : rows)
        for (int32_t code : r.codes)
            for (double f0 : {100.0, 1000.0, 5000.0})
                EXPECT_NEAR(response_at(cut(code, f0), f0), r.expect, 2) << r.family << " code " << code << " " << f0;
}

TEST(EqResponse, ButterworthSlopesFollowTheirOrder)
{
    struct row_t {
        int32_t code;
        int32_t order;
    };
    // High-pass codes; the low-pass code of each is the next one.
    const row_t rows[] = {{40, 1}, {8, 2}, {14, 3}, {20, 4}, {46, 5}, {52, 6}, {58, 7}, {26, 8}};
    for (const row_t &r : rows) {
        // One to three octaves on both sides of the 1000 Hz cutoff, so each code is checked in its
        // pass band as well as on its slope.
        for (double test : {125.0, 250.0, 500.0, 2000.0, 4000.0, 8000.0}) {
            const double hp = butterworth_centi_db(r.order, test, 1000, false);
            const double lp = butterworth_centi_db(r.order, test, 1000, true);
            EXPECT_NEAR(response_at(cut(r.code, 1000), test), hp, 3) << "code " << r.code << " at " << test;
            EXPECT_NEAR(response_at(cut(r.code + 1, 1000), test), lp, 3) << "code " << r.code + 1 << " at " << test;
        }
    }
    // Two octaves below the cutoff: about 6 dB per octave and order.
    EXPECT_NEAR(response_at(cut(20, 1000), 250), -4816, 10);
}

TEST(EqResponse, LowPassMirrorsHighPass)
{
    struct row_t {
        int32_t code;
        double test;
        int32_t expect;
        int32_t tol;
    };
    const row_t rows[] = {
        {9, 20, 0, 1},        // far below a low-pass: flat
        {25, 1000, -602, 2},  // Linkwitz-Riley 24 dB at its cutoff
        {8, 20000, 0, 1},     // far above a high-pass: flat
    };
    for (const row_t &r : rows)
        EXPECT_NEAR(response_at(cut(r.code, 1000), r.test), r.expect, r.tol) << "code " << r.code << " at " << r.test;
}

TEST(EqResponse, OffPositionsAndCodesWithoutResponseAreFlat)
{
    struct row_t {
        eq_filter_t filter;
        const char *what;
    };
    // 19.600000381469727 is 19.6 held in a float and widened to double. It lies slightly above the
    // double 19.6, so an off limit compared as a plain double 19.6 would leave this position
    // switched on.
    const row_t rows[] = {
        {{EQ_SECTION_HPF, 19.600000381469727, 0, 0, 0, 26}, "high-pass at its off position"},
        {{EQ_SECTION_HPF, 10, 0, 0, 0, 8}, "high-pass below its off position"},
        {{EQ_SECTION_LPF, 20001, 0, 0, 0, 27}, "low-pass at its off position"},
        {{EQ_SECTION_LPF, 22000, 0, 0, 0, 9}, "low-pass above its off position"},
        {{EQ_SECTION_HPF, 19.600000381469727, 0, 0, 0, 9}, "off rule follows the kind, not the code"},
        {cut(64, 1000), "flat code 64"},   {cut(67, 1000), "flat code 67"},   {cut(69, 1000), "flat code 69"},
        {cut(32, 1000), "code 32"},        {cut(35, 1000), "code 35"},        {cut(36, 1000), "code 36"},
        {cut(39, 1000), "code 39"},        {cut(0, 1000), "code 0"},          {cut(7, 1000), "code 7"},
        {cut(70, 1000), "code 70"},        {cut(-2, 1000), "negative code"},  {cut(1001, 1000), "code 1001"},
        {{7, 1000, 6, 1, 0, 8}, "unknown kind"},
    };
    std::vector<eq_column_t> cols(50);
    eq_response_columns(cols.data(), 50, std::log(14.0), std::log(24000.0));
    for (const row_t &r : rows) {
        // The filler 999 proves that flat sections still write zeros to all columns and do not
        // just return early.
        std::vector<int16_t> out(50, 999);
        eq_response_compute(&r.filter, cols.data(), 50, out.data());
        for (int16_t v : out)
            ASSERT_EQ(v, 0) << r.what;
    }
}

TEST(EqResponse, HighPassJustAboveItsOffPositionIsOn)
{
    // Together with the rows above, this pins the limits: 19.7 Hz is on where 19.6 is off, and a
    // low-pass at 20000 Hz is on where 20001 is off.
    EXPECT_LT(response_at(cut(8, 19.7), 14), -100);
    EXPECT_LT(response_at(cut(9, 20000), 23000), -100);
}

TEST(EqResponse, TheDesignCodeChoosesTheCascadeWhateverTheKind)
{
    // Kind and code disagree on purpose. Code 8 is a high-pass cascade, so 100 Hz is cut by about
    // 40 dB and 20 kHz passes, although the kind says low-pass.
    const eq_filter_t lpf_with_hp_code = {EQ_SECTION_LPF, 1000, 0, 0, 0, 8};
    EXPECT_LT(response_at(lpf_with_hp_code, 100), -3000);
    EXPECT_NEAR(response_at(lpf_with_hp_code, 20000), 0, 1);
}

TEST(EqResponse, ZeroMagnitudeReadsTheFloor)
{
    // A second-order high-pass has its zeros at 0 Hz.
    EXPECT_EQ(response_at(cut(8, 1000), 0), EQ_RESPONSE_MIN);
    // Several sections are zero at once here, and the cascade must still end on the same floor.
    EXPECT_EQ(response_at(cut(26, 1000), 0), EQ_RESPONSE_MIN);
}

TEST(EqResponse, ExtremeInputsGiveFiniteValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<eq_column_t> cols(64);
    eq_response_columns(cols.data(), 62, std::log(14.0), std::log(24000.0));
    // The axis table starts at 14 Hz and stops short of 24000, so the two ends of the digital
    // range, 0 Hz and half the sampling rate, are added by hand.
    cols[62] = eq_response_column(0);
    cols[63] = eq_response_column(24000);
    const double freqs[] = {0, -100, 1e-9, 19.6, 24000, 36000, 48000, 1e9, 1e300, nan, inf, -inf};
    const double gains[] = {0, 1e6, -1e6, 1e300, nan, inf};
    const double qs[] = {0, -1, 1e-12, 1e9, nan, inf};
    const int32_t codes[] = {8, 27, 40, 31, 64, 33, 36};
    for (int32_t kind : {EQ_SECTION_HPF, EQ_SECTION_LPF, EQ_SECTION_BAND})
        for (double f : freqs)
            for (double g : gains)
                for (double q : qs)
                    for (int32_t code : codes) {
                        const eq_filter_t filter = {kind, f, g, q, EQ_SHAPE_PEAK, code};
                        std::vector<int16_t> out(64, INT16_MIN);
                        eq_response_compute(&filter, cols.data(), 64, out.data());
                        // An int16_t cannot hold a NaN or infinity, so the check is that each
                        // column is at or above the floor.
                        for (int16_t v : out)
                            ASSERT_GE(v, EQ_RESPONSE_MIN) << kind << " " << f << " " << g << " " << q << " " << code;
                    }
}

TEST(EqResponse, BandsThatCannotBeDesignedAreFlat)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A zero Q or a NaN parameter must give a flat line, not the floor, so that one bad band does
    // not pull down the curve.
    const eq_filter_t rows[] = {band(1000, 6, 0), band(nan, 6, 1), band(1000, nan, 1), band(1000, 6, nan)};
    for (const eq_filter_t &f : rows)
        for (double test : {20.0, 1000.0, 15000.0})
            EXPECT_EQ(response_at(f, test), 0) << f.freq << " " << f.gain << " " << f.q;
}

TEST(EqResponse, ResponsesBeyondTheRangeAreLimited)
{
    // Unlike a NaN gain, a huge finite one is not flat: 10^(gain / 20) overflows a double or
    // vanishes to zero, and the result must stop at the matching limit.
    EXPECT_EQ(response_at(band(1000, 1e300, 1), 1000), EQ_RESPONSE_MAX);
    EXPECT_EQ(response_at(band(1000, -1e300, 1), 1000), EQ_RESPONSE_MIN);
}

TEST(EqResponse, ColumnTableSpansTheAxisLogarithmically)
{
    constexpr int32_t n = 252;
    std::vector<eq_column_t> cols(n);
    eq_response_columns(cols.data(), n, std::log(14.0), std::log(24000.0));
    EXPECT_NEAR(cols[0].freq, 14.0, 1e-9);
    // The end of the axis is exclusive: the step is 1/n of the span, not 1/(n - 1). With 252
    // columns neighbours differ by a factor of about 1.03, which puts the last one near 23301 Hz.
    EXPECT_LT(cols[n - 1].freq, 24000.0);
    EXPECT_GT(cols[n - 1].freq, 23300.0);
    const double ratio = cols[1].freq / cols[0].freq;
    for (int32_t j = 1; j < n; ++j) {
        ASSERT_NEAR(cols[j].freq / cols[j - 1].freq, ratio, 1e-9) << j;
        // Table entries must match single columns, otherwise the tests that use response_at would
        // say nothing about a curve drawn from the table.
        const eq_column_t c = eq_response_column(cols[j].freq);
        ASSERT_DOUBLE_EQ(cols[j].sin_w, c.sin_w);
        ASSERT_DOUBLE_EQ(cols[j].cos_w, c.cos_w);
    }
    EXPECT_NEAR(eq_response_column(12000).sin_w, 1.0, 1e-6) << "12 kHz is a quarter of the sampling rate";
}
