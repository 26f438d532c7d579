// Magnitude responses of the sections of an equaliser graph: a parametric band (one peaking
// biquad) and the high-pass and low-pass filters (cascades of first- and second-order
// sections chosen by the filter design code), evaluated at the columns of a logarithmic
// frequency axis. Every response is that of a digital filter at 48000 Hz; results are in
// hundredths of a dB. No GUI here: the graph widget supplies the column table and draws.
#pragma once

#include <array>
#include <cstdint>

// Section kinds.
constexpr int32_t EQ_SECTION_HPF = 0;
constexpr int32_t EQ_SECTION_LPF = 1;
constexpr int32_t EQ_SECTION_BAND = 2;

// Band shapes: the peaking filter is the only one.
constexpr int32_t EQ_SHAPE_PEAK = 0;

// 2 pi as the single-precision constant the responses are defined with, and the sampling rate.
constexpr double EQ_RESPONSE_TWO_PI = 6.2831854820251465;
constexpr double EQ_RESPONSE_RATE = 48000.0;
// Lowest value of a response (a magnitude of zero or nearly so), and the highest.
constexpr int16_t EQ_RESPONSE_MIN = -32767;
constexpr int16_t EQ_RESPONSE_MAX = 32767;
// A high-pass at or below this frequency, and a low-pass at or above this one, are off (flat).
constexpr double EQ_RESPONSE_HPF_OFF = 19.600000381469727;
constexpr double EQ_RESPONSE_LPF_OFF = 20001.0;

// One column of the frequency axis: its frequency and the sine and cosine of its digital
// angular frequency w = f * 2 pi / 48000.
struct eq_column_t {
    double freq;
    double sin_w;
    double cos_w;
};

// What a section's response depends on.
struct eq_filter_t {
    int32_t kind;    // EQ_SECTION_*
    double freq;     // Hz
    double gain;     // dB; bands only
    double q;        // bands only
    int32_t shape;   // bands only: EQ_SHAPE_PEAK
    int32_t design;  // filter design code of a high- or low-pass section
};

// The column of one frequency.
eq_column_t eq_response_column(double freq);
// Fills count columns spread logarithmically from exp(ln_f_min) up to just below exp(ln_f_max):
// column j has the frequency exp(ln_f_min + j / count * (ln_f_max - ln_f_min)).
void eq_response_columns(eq_column_t *out, int32_t count, double ln_f_min, double ln_f_max);

// Peaking band design: out receives a1, a2, b0, b1, b2, all divided by a0.
void eqgraph_biquad_design(double freq, double gain, double q, int32_t shape, std::array<double, 5> *out);

// The filter's magnitude at each of count columns, in 0.01 dB, limited to
// EQ_RESPONSE_MIN ... EQ_RESPONSE_MAX. A section that is off, a design code without a response,
// an unknown kind and a band that cannot be designed (Q 0, values that are not finite) give 0
// at every column.
void eq_response_compute(const eq_filter_t *filter, const eq_column_t *columns, int32_t count, int16_t *out);
