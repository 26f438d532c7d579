// Default values: the built-in table of the channel patterns, the overrides applied on top of
// it, the factory copy, and the default preset file in the temporary folder.
#include "app/model/preset.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "app/base/crc16.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "platform/linux/posix/plat_file.h"

// Works out the default parameter values and hands them out as a memory copy or as a file. At
// compile time, channel patterns are laid into a flat array, whose non-zero words become a compact
// table. At run time preset_build_defaults clears the output, spreads the table over it and lets
// apply_overrides have the last word. preset_factory_init keeps that result in
// param_factory_defaults and must run before preset_factory_get returns anything but 0.
// preset_file_write builds its own copy, packs it into a record and writes the file if the one on
// disk differs.
std::array<uint16_t, PARAM_COUNT> param_factory_defaults{};

namespace {

// ---- The built-in default table ----------------------------------------------------------

// One entry of the table; the table is in ascending id order and ends with PARAM_DEFAULT_END.
struct param_default_t {
    uint32_t id;
    uint16_t value;
};
constexpr uint32_t PARAM_DEFAULT_END = 0xFFFF;
constexpr int32_t DEFAULT_TABLE_SPAN = 2982;  // the table covers ids 0..2981

constexpr int32_t INPUT_BASE = 64;
constexpr int32_t INPUT_STRIDE = 62;
constexpr int32_t INPUT_COUNT = 26;
// Equals the base of the last input, 64 + 62 * 25 = 1614, yet the two do not collide: inputs use
// codes 0-61, up to id 1675, and bus codes start at 62, which is id 1676.
constexpr int32_t BUS_BASE = 1614;
constexpr int32_t BUS_STRIDE = 109;
constexpr int32_t BUS_COUNT = 10;
constexpr int32_t AUX_COUNT = 8;
// FX codes start at 172, so the two returns take ids 2692 + 172 = 2864 to 2692 + 45 + 216 = 2953,
// just below UNUSED_FIRST.
constexpr int32_t FX_BASE = 2692;
constexpr int32_t FX_STRIDE = 45;
constexpr int32_t FX_COUNT = 2;
constexpr int32_t DCA_COUNT = 4;

using pattern_t = std::array<uint16_t, DEFAULT_TABLE_SPAN>;

struct code_value_t {
    int32_t first;
    int32_t last;
    uint16_t value;
};

// Word patterns of a channel before its EQ bands (codes not listed are 0).
constexpr auto INPUT_PATTERN = std::to_array<code_value_t>({
    {2, 2, 1}, {3, 3, 80}, {4, 4, 128}, {5, 5, 3}, {6, 6, 2}, {9, 10, 1}, {11, 11, 100},
    {12, 22, 1200}, {23, 24, 32768}, {25, 26, 1200}, {27, 27, 1}, {29, 29, 1}, {30, 31, 10},
    {32, 32, 5000}, {35, 35, 1200}, {36, 37, 1}, {38, 38, 20}, {39, 39, 32768}, {40, 40, 21},
    {41, 41, 20600},
});
constexpr int32_t INPUT_EQ_CODE = 42;
constexpr std::array<uint16_t, 5> INPUT_EQ_FREQS = {33568, 400, 2500, 12000, 20000};

constexpr auto BUS_PATTERN = std::to_array<code_value_t>({
    {62, 62, 1200}, {63, 64, 1}, {66, 66, 1}, {68, 68, 1}, {69, 70, 10}, {71, 71, 5000},
    {73, 73, 1200}, {76, 78, 1}, {79, 79, 20}, {80, 80, 32768}, {81, 81, 21}, {82, 82, 20600},
});
// The 22 bands take codes 83-170, up to the last word of a bus; one more band would run into code
// 62 of the next bus.
constexpr int32_t BUS_EQ_CODE = 83;
constexpr std::array<uint16_t, 22> BUS_EQ_FREQS = {33398, 150, 400, 1000, 2500, 6300, 16000, 33018,
                                                   33168, 33398, 100, 163, 250, 400, 630, 1000,
                                                   1600, 2500, 4000, 6300, 10000, 12000};

constexpr auto FX_PATTERN = std::to_array<code_value_t>({
    {172, 172, 1}, {173, 182, 1200}, {183, 184, 32768}, {185, 186, 1}, {187, 187, 20},
    {188, 188, 32768}, {189, 189, 21}, {190, 190, 20600}, {212, 212, 30}, {213, 213, 78},
});
constexpr int32_t FX_EQ_CODE = 191;
constexpr std::array<uint16_t, FX_COUNT> FX_TYPE_DEFAULT = {1, 17};

// One EQ band: shape word, frequency, gain (500 = 0 dB), Q (100 = 1.00).
constexpr uint16_t EQ_BAND_SHAPE = 7;
constexpr uint16_t EQ_BAND_GAIN = 500;
constexpr uint16_t EQ_BAND_Q = 100;

// Global words with a default in the table.
constexpr auto GLOBAL_PATTERN = std::to_array<code_value_t>({
    {2766, 2766, 100}, {2771, 2771, 1000}, {2772, 2772, 800}, {2773, 2782, 1200},
    {2815, 2846, 50}, {2847, 2862, 1},
});
// Recorder routes: tracks 1..16 numbered in order.
constexpr std::array<int32_t, 2> RECORDER_NUMBERED = {2783, 2799};

// A later row or a later call overwrites an earlier value. The patterns are evaluated at compile
// time, so an index outside the array stops the build instead of writing past the end.
template <size_t N>
constexpr void pattern_apply(pattern_t &v, int32_t base, const std::array<code_value_t, N> &rows)
{
    for (const code_value_t &row : rows)
        for (int32_t code = row.first; code <= row.last; ++code)
            v[static_cast<size_t>(base + code)] = row.value;
}

// Four consecutive words for each band: band 2 of the first input starts at 64 + 42 + 4 * 2 = 114,
// so 114 is the shape, 115 the frequency 2500, 116 the gain and 117 the Q.
template <size_t N>
constexpr void pattern_bands(pattern_t &v, int32_t first_id, const std::array<uint16_t, N> &freqs)
{
    for (size_t band = 0; band < N; ++band) {
        const auto id = static_cast<size_t>(first_id) + 4 * band;
        v[id] = EQ_BAND_SHAPE;
        v[id + 1] = freqs[band];
        v[id + 2] = EQ_BAND_GAIN;
        v[id + 3] = EQ_BAND_Q;
    }
}

constexpr pattern_t default_patterns()
{
    pattern_t v{};
    for (int32_t in = 0; in < INPUT_COUNT; ++in) {
        const int32_t base = INPUT_BASE + INPUT_STRIDE * in;
        pattern_apply(v, base, INPUT_PATTERN);
        pattern_bands(v, base + INPUT_EQ_CODE, INPUT_EQ_FREQS);
    }
    for (int32_t bus = 0; bus < BUS_COUNT; ++bus) {
        const int32_t base = BUS_BASE + BUS_STRIDE * bus;
        pattern_apply(v, base, BUS_PATTERN);
        pattern_bands(v, base + BUS_EQ_CODE, BUS_EQ_FREQS);
    }
    for (int32_t fx = 0; fx < FX_COUNT; ++fx) {
        const int32_t base = FX_BASE + FX_STRIDE * fx;
        pattern_apply(v, base, FX_PATTERN);
        pattern_bands(v, base + FX_EQ_CODE, INPUT_EQ_FREQS);
        v[static_cast<size_t>(base + FX_CODE_TYPE)] = FX_TYPE_DEFAULT[static_cast<size_t>(fx)];
    }
    pattern_apply(v, 0, GLOBAL_PATTERN);
    // Each run counts up from 1: ids 2783-2798 hold 1-16, and 2799-2814 hold 1-16 again.
    for (int32_t first : RECORDER_NUMBERED)
        for (int32_t k = 0; k < 16; ++k)
            v[static_cast<size_t>(first + k)] = static_cast<uint16_t>(k + 1);
    return v;
}

constexpr pattern_t DEFAULT_PATTERNS = default_patterns();

// Counted in a pass of its own because the table's size must be known before the table can be
// declared.
constexpr int32_t default_entry_count()
{
    int32_t n = 0;
    for (uint16_t value : DEFAULT_PATTERNS)
        n += value != 0;
    return n;
}

constexpr int32_t DEFAULT_ENTRIES = default_entry_count();

// Leaves out ids whose default is 0, which is why preset_build_defaults has to clear its output
// first. The ascending order follows from the walk over the ids, and the end mark takes the one
// extra place.
constexpr std::array<param_default_t, DEFAULT_ENTRIES + 1> default_table()
{
    std::array<param_default_t, DEFAULT_ENTRIES + 1> table{};
    size_t n = 0;
    for (size_t id = 0; id < DEFAULT_PATTERNS.size(); ++id)
        if (DEFAULT_PATTERNS[id] != 0)
            table[n++] = {static_cast<uint32_t>(id), DEFAULT_PATTERNS[id]};
    table[n] = {PARAM_DEFAULT_END, 0};
    return table;
}

constexpr std::array<param_default_t, DEFAULT_ENTRIES + 1> param_default_table = default_table();

// ---- Overrides ---------------------------------------------------------------------------

constexpr uint16_t METER_DEFAULT = 0x8080;
constexpr uint16_t LOW_CUT_DEFAULT = 0x80C4;
constexpr uint16_t PHONES_LEVEL_DEFAULT = 900;
constexpr uint16_t EFFECT_LEAD_FIRST = 3089;
constexpr uint16_t EFFECT_LEAD_SECOND = 3250;
constexpr uint16_t EFFECT_BLOCK_A = 3090;
constexpr uint16_t EFFECT_BLOCK_B = 3251;
// A block holds 32 slots of 5 words: block A runs from 3090 to 3249, right before the second lead
// word at 3250, and block B from 3251 to 3410.
constexpr int32_t EFFECT_SLOT_WORDS = 5;
constexpr int32_t EFFECT_SLOTS_LOADED = 16;
constexpr uint16_t UNUSED_FIRST = 2954;
constexpr uint16_t UNUSED_LAST = 2981;

// Parameters 1 and 2 of the 16 effect types each return loads; a slot is (type, parameter 1,
// parameter 2, 0, 0).
struct effect_slot_t {
    uint16_t param1;
    uint16_t param2;
};
constexpr std::array<effect_slot_t, 16> EFFECT_BLOCK_A_SLOTS = {{
    {0, 78}, {0, 78}, {8, 80}, {0, 78}, {0, 78}, {30, 50}, {30, 50}, {30, 50},
    {30, 50}, {30, 50}, {78, 50}, {35, 50}, {25, 50}, {35, 50}, {35, 50}, {35, 50},
}};
constexpr std::array<effect_slot_t, 16> EFFECT_BLOCK_B_SLOTS = {{
    {0, 78}, {0, 78}, {8, 80}, {0, 78}, {0, 78}, {30, 50}, {30, 50}, {30, 50},
    {30, 50}, {70, 50}, {78, 50}, {25, 50}, {35, 50}, {30, 50}, {35, 50}, {30, 50},
}};
// The slots of types 17..32 that the editor does not load: (1, 0, 78, 0, 0) each.
constexpr effect_slot_t EFFECT_SLOT_SPARE = {0, 78};

// Output of the defaults, bounded by the number of values the caller asked for.
struct defaults_out_t {
    uint16_t *out;
    int32_t count;

    // Ids at or above count are dropped silently, so the overrides can run unchanged for a caller
    // that wants just the first values.
    void set(uint16_t id, uint16_t value) const
    {
        if (id < count)
            out[id] = value;
    }
    void set_chan(uint8_t type, uint8_t index, uint8_t code, uint16_t value) const
    {
        set(param_id(type, index, code), value);
    }
    // Fills both halves of a block in one pass: the slot of type k + 1 and, 5 * 16 = 80 words
    // further on, a spare slot. In block A, k = 2 gives 3100-3104 the words (3, 8, 80, 0, 0) and
    // 3180-3184 the words (1, 0, 78, 0, 0).
    void set_effect_slots(uint16_t first, const std::array<effect_slot_t, 16> &slots) const
    {
        for (int32_t k = 0; k < EFFECT_SLOTS_LOADED; ++k) {
            const auto id = static_cast<uint16_t>(first + EFFECT_SLOT_WORDS * k);
            set_slot(id, static_cast<uint16_t>(k + 1), slots[static_cast<size_t>(k)]);
            set_slot(static_cast<uint16_t>(id + EFFECT_SLOT_WORDS * EFFECT_SLOTS_LOADED), 1, EFFECT_SLOT_SPARE);
        }
    }
    void set_slot(uint16_t id, uint16_t type, effect_slot_t slot) const
    {
        set(id, type);
        set(static_cast<uint16_t>(id + 1), slot.param1);
        set(static_cast<uint16_t>(id + 2), slot.param2);
        set(static_cast<uint16_t>(id + 3), 0);
        set(static_cast<uint16_t>(id + 4), 0);
    }
};

// The order matters: a later line replaces an earlier one, so the loops over whole channel types
// come before the exceptions for stereo inputs and the main buses.
void apply_overrides(const defaults_out_t &d)
{
    for (uint8_t in = 0; in < INPUT_COUNT; ++in) {
        d.set_chan(CHAN_TYPE_INPUT, in, PARAM_CODE_LEVEL, 0);
        // INPUT_PATTERN gives codes 12-22 the value 1200; this takes 13-20 to 0 and leaves 21 and
        // 22 for the partner loop further down.
        for (uint8_t code = 13; code <= 20; ++code)
            d.set_chan(CHAN_TYPE_INPUT, in, code, 0);
        d.set_chan(CHAN_TYPE_INPUT, in, 25, 0);
        d.set_chan(CHAN_TYPE_INPUT, in, 26, 0);
    }
    for (uint8_t fx = 0; fx < FX_COUNT; ++fx) {
        d.set_chan(CHAN_TYPE_FX, fx, PARAM_CODE_LEVEL, 0);
        for (uint8_t code = 173; code <= 180; ++code)
            d.set_chan(CHAN_TYPE_FX, fx, code, 0);
    }
    for (uint8_t bus = 0; bus < AUX_COUNT; ++bus)
        d.set_chan(CHAN_TYPE_BUS, bus, PARAM_CODE_LEVEL, 0);
    for (uint8_t dca = 0; dca < DCA_COUNT; ++dca)
        d.set_chan(CHAN_TYPE_DCA, dca, PARAM_CODE_LEVEL, 0);
    for (uint16_t id = 2; id <= 53; ++id)
        d.set(id, METER_DEFAULT);
    for (uint8_t in = 0; in < INPUT_COUNT; ++in) {
        d.set_chan(CHAN_TYPE_INPUT, in, 39, LOW_CUT_DEFAULT);
        d.set_chan(CHAN_TYPE_INPUT, in, 23, 0);
        d.set_chan(CHAN_TYPE_INPUT, in, 24, 0);
        d.set_chan(CHAN_TYPE_INPUT, in, 31, 100);
    }
    for (uint8_t fx = 0; fx < FX_COUNT; ++fx) {
        d.set_chan(CHAN_TYPE_FX, fx, 188, LOW_CUT_DEFAULT);
        d.set_chan(CHAN_TYPE_FX, fx, 183, 0);
        d.set_chan(CHAN_TYPE_FX, fx, 184, 0);
    }
    for (uint8_t bus = 0; bus < BUS_COUNT; ++bus) {
        d.set_chan(CHAN_TYPE_BUS, bus, 80, LOW_CUT_DEFAULT);
        d.set_chan(CHAN_TYPE_BUS, bus, 74, 0);
        d.set_chan(CHAN_TYPE_BUS, bus, 75, 0);
        d.set_chan(CHAN_TYPE_BUS, bus, 70, 100);
    }
    // In a stereo pair the left half keeps code 21 and loses 22, while the right half keeps 22 and
    // loses 21. Inputs outside such a pair keep both at 1200.
    for (uint8_t in = 0; in < INPUT_COUNT; ++in) {
        if (!chan_has_partner(CHAN_TYPE_INPUT, in))
            continue;
        d.set_chan(CHAN_TYPE_INPUT, in, 22, 0);
        d.set_chan(CHAN_TYPE_INPUT, static_cast<uint8_t>(in + 1), 21, 0);
    }
    // Must follow the bus loop above, which sets codes 74 and 75 of all ten buses to 0. Each main
    // bus then gets a level on its own side alone: the left one at 74, the right one at 75.
    d.set_chan(CHAN_TYPE_BUS, chan_main_left(), 74, chan_level_set_0db(0));
    d.set_chan(CHAN_TYPE_BUS, chan_main_left(), 75, 0);
    d.set_chan(CHAN_TYPE_BUS, chan_main_right(), 74, 0);
    d.set_chan(CHAN_TYPE_BUS, chan_main_right(), 75, chan_level_set_0db(0));
    d.set(EFFECT_LEAD_FIRST, 0);
    d.set_effect_slots(EFFECT_BLOCK_A, EFFECT_BLOCK_A_SLOTS);
    d.set(EFFECT_LEAD_SECOND, 0);
    d.set_effect_slots(EFFECT_BLOCK_B, EFFECT_BLOCK_B_SLOTS);
    d.set_chan(CHAN_TYPE_FX, 0, 216, 1);
    d.set_chan(CHAN_TYPE_FX, 1, 216, 1);
    d.set(CHAN_PHONES_LEVEL_ID, PHONES_LEVEL_DEFAULT);
    for (uint16_t id = UNUSED_FIRST; id <= UNUSED_LAST; ++id)
        d.set(id, 0);
}

// ---- Preset file -------------------------------------------------------------------------

// True when a regular file (not a link to one) of the right size holds 16 copies of the record.
bool preset_file_is_current(const std::string &path, const preset_record_t &record)
{
    std::string held;
    constexpr size_t size = PRESET_FILE_SIZE;
    // A failed read counts as not current, so the file is then written anew. The exact length also
    // keeps the comparison below inside the data, provided PRESET_FILE_SIZE is a whole number of
    // records.
    if (plat_file_read(path.c_str(), size, held, PLAT_FILE_NO_FOLLOW) != PLAT_FILE_OK || held.size() != size)
        return false;
    for (size_t at = 0; at < held.size(); at += record.size())
        if (std::memcmp(held.data() + at, record.data(), record.size()) != 0)
            return false;
    return true;
}

// The preset file's path in the temporary folder; empty, with the reason, when there is none.
std::string preset_file_path_in_temp(const char *name, std::error_code &ec)
{
    // An empty name would give the folder itself, so it is refused with an error of its own.
    if (!name || !*name) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    return (dir / name).string();
}

} // namespace

void preset_build_defaults(uint16_t *out, int32_t count)
{
    // A null output or a count of 0 or less changes nothing; a count of 100 fills just ids 0-99.
    if (!out || count <= 0)
        return;
    for (int32_t id = 0; id < count; ++id)
        out[id] = 0;
    for (const param_default_t &entry : param_default_table) {
        // Stopping here keeps the end mark from being taken for a real id when count is above
        // 65535.
        if (entry.id == PARAM_DEFAULT_END)
            break;
        if (entry.id < static_cast<uint32_t>(count))
            out[entry.id] = entry.value;
    }
    apply_overrides(defaults_out_t{out, count});
}

void preset_factory_init()
{
    preset_build_defaults(param_factory_defaults.data(), PARAM_COUNT);
}

uint16_t preset_factory_get(uint16_t id)
{
    return id <= PARAM_ID_LAST ? param_factory_defaults[id] : 0;
}

void preset_record_build(preset_record_t &record)
{
    std::array<uint16_t, PARAM_COUNT> values{};
    preset_build_defaults(values.data(), PARAM_COUNT);
    record.fill(0);
    for (size_t id = 0; id < values.size(); ++id) {
        // Low byte first, whatever the machine's own byte order: 1200 = 0x04B0 is stored as B0 04.
        record[2 * id] = static_cast<uint8_t>(values[id] & 0xFF);
        record[2 * id + 1] = static_cast<uint8_t>(values[id] >> 8);
    }
    record[PRESET_RESERVED_OFFSET] = 0;
    // The checksum covers the bytes before PRESET_CRC_OFFSET, so it has to come after the values
    // are in place.
    const uint16_t crc = frame_crc16(record.data(), PRESET_CRC_OFFSET);
    record[PRESET_CRC_OFFSET] = static_cast<uint8_t>(crc & 0xFF);
    record[PRESET_CRC_OFFSET + 1] = static_cast<uint8_t>(crc >> 8);
}

std::string preset_file_path(const char *name)
{
    std::error_code ec;
    return preset_file_path_in_temp(name, ec);
}

plat_file_status_t preset_file_write(const char *name)
{
    std::error_code ec;
    const std::string path = preset_file_path_in_temp(name, ec);
    if (path.empty()) {
        // An empty path stands for a missing name as well as a missing temporary folder; the
        // message from ec tells them apart.
        plat_file_tell_unwritten(PRESET_FILE_WHAT, "(no temporary folder)", ec.message().c_str());
        return PLAT_FILE_FAILED;
    }
    preset_record_t record{};
    preset_record_build(record);
    // Leaves a matching file alone and reports success, so repeated calls with the same defaults
    // do not write again.
    if (preset_file_is_current(path, record))
        return PLAT_FILE_OK;
    std::string bytes;
    bytes.reserve(PRESET_FILE_SIZE);
    for (int32_t r = 0; r < PRESET_RECORD_COUNT; ++r)
        bytes.append(reinterpret_cast<const char *>(record.data()), record.size());
    return plat_file_write(PRESET_FILE_WHAT, path.c_str(), bytes.data(), bytes.size());
}
