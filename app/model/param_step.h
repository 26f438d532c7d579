// Stepping a parameter by one step (encoders, the mouse wheel, "-"/"+" buttons) and the
// slider position 0-100 of a value. Non-linear kinds step through fixed tables of display
// values (frequencies about 1/24 octave apart, the fader law, Q values, compressor ratios
// and thresholds), filter codes through their type/slope table, level words can toggle
// their flags, and every other kind steps linearly within its range. The tables are also
// handed to faders in table mode.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_desc.h"

// Step modes. Mode 0 steps the value (for filter codes: the filter type); mode 1 steps a
// filter's slope or sets a level word's send-off flag; mode 2 sets a level word's tap flag.
constexpr int32_t VALUE_STEP_MODE_VALUE = 0;
constexpr int32_t VALUE_STEP_MODE_TYPE = 0;
constexpr int32_t VALUE_STEP_MODE_SLOPE = 1;
constexpr int32_t VALUE_STEP_MODE_SEND_OFF = 1;
constexpr int32_t VALUE_STEP_MODE_TAP = 2;

constexpr int32_t VALUE_DELAY_POINT_COUNT = 101;

// Bound of effect parameter 1 by effect type 1-32.
extern const std::array<uint8_t, 32> fx_param1_max_table;

// The step table of a kind (3, 10, 12, 15, 16, 19-23) and its number of points; 0 and
// *table = nullptr for every other kind. table may be nullptr.
int32_t value_step_table(int32_t kind, const float **table);
// The input-delay grid 0.0-10.0 ms by 0.1; *count = 101 when count is given.
const float *value_delay_points(int32_t *count);
// Index of the point of the kind's table nearest to number (a tie goes up); -1 for a kind
// without a table.
int32_t value_nearest_point(int32_t kind, double number);

// The raw value one step from the stored value of id gives (only the sign of delta counts
// for table kinds); nothing is stored.
uint16_t value_step(param_id_t id, int32_t delta, int32_t mode);
// Steps id and writes the result through param_set when it differs from the stored value;
// returns the new value, 0 for an identifier above PARAM_ID_LAST.
uint16_t param_step(param_id_t id, int32_t delta, int32_t mode);

// The steppers value_step dispatches to. A table stepper returns the stored value
// unchanged for an identifier of another kind.
uint16_t value_step_freq(param_id_t id, int32_t delta);
uint16_t value_step_eq_gain(param_id_t id, int32_t delta);
uint16_t value_step_eq_q(param_id_t id, int32_t delta);
uint16_t value_step_threshold(param_id_t id, int32_t delta);
uint16_t value_step_ratio(param_id_t id, int32_t delta);
uint16_t value_step_level(param_id_t id, int32_t delta, int32_t mode);
uint16_t value_step_filter(param_id_t id, int32_t delta, int32_t mode);
uint16_t value_step_fx_param1(param_id_t id, int32_t delta);
uint16_t value_step_linear(param_id_t id, int32_t delta);

// Slider position 0-100 of a raw value, and of the stored value of id.
int32_t value_position(int32_t kind, uint16_t raw);
int32_t param_position(param_id_t id);

// Upper bounds of the two effect parameters for an effect type 1-32; 0 for other types.
int32_t value_fx_param1_max(int32_t type);
int32_t value_fx_param2_max(int32_t type);
