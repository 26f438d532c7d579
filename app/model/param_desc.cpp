// Parameter identifiers and descriptors. The input and bus rows of the descriptor table
// are built at compile time; the effect-return, DCA, group and global rows are written
// once at start by param_desc_init.
#include "app/model/param_desc.h"

#include <array>
#include <cstddef>

namespace {

// Identifier block of a channel type: identifier = base + stride * index + code.
struct chan_block_t {
    uint16_t base;
    uint16_t stride;
    uint8_t code_first;
    uint8_t code_last;
    uint8_t count;
};

constexpr std::array<chan_block_t, 7> chan_blocks = {{
    {0, 0, 0, 0, 0},          // none
    {64, 62, 0, 61, 26},      // input
    {2692, 45, 171, 215, 2},  // FX return
    {1614, 109, 62, 170, 10}, // bus
    {2766, 9, 217, 225, 4},   // DCA
    {2795, 5, 226, 230, 4},   // mute group
    {2811, 3, 231, 233, 4},   // phantom group
}};

// Own codes of the generic level, on and solo codes, for input, FX return, bus and DCA.
constexpr std::array<std::array<uint8_t, 3>, 5> alias_codes = {{
    {0, 0, 0},
    {12, 10, 23},
    {171, 172, 183},
    {62, 64, 74},
    {218, 219, 220},
}};

constexpr uint16_t FX_SELECT_ID = 3061;
constexpr uint8_t FX_SELECT_KIND = 29;
constexpr int NO_DESC = -1;

// Kinds of the four words of an equaliser band: shape, frequency, gain, Q.
constexpr int band_kind(int code, int first)
{
    int word = (code - first) % 4;
    return word == 0 ? 0 : 20 + word;
}

// Value kind of a channel parameter code, NO_DESC for a code without a descriptor.
constexpr int code_kind(int code)
{
    // Input channel.
    if (code <= 1 || code == 9 || code == 10)
        return 0;
    if (code == 2 || code == 27 || code == 29 || code == 36 || code == 37)
        return 1;
    switch (code) {
    case 3: return 5;
    case 5: return 6;
    case 6: return 8;
    case 7: return 7;
    case 8: return 3;
    case 11: return 2;
    case 12: return 15;
    case 28: return 4;
    case 30: return 12;
    case 31: return 11;
    case 32: return 13;
    case 33: return 10;
    case 35: return 14;
    case 38: return 17;
    case 39: return 19;
    case 40: return 18;
    case 41: return 20;
    default: break;
    }
    if (code >= 13 && code <= 26)
        return 16;
    if (code >= 42 && code <= 57)
        return band_kind(code, 42);
    if (code < 62)
        return NO_DESC;
    // Bus.
    switch (code) {
    case 62: return 15;
    case 63: return 36;
    case 64: return 0;
    case 65: return 37;
    case 66: return 0;
    case 67: return 35;
    case 68: return 1;
    case 69: return 12;
    case 70: return 11;
    case 71: return 13;
    case 72: return 10;
    case 73: return 14;
    case 74: return 16;
    case 75: return 16;
    case 77: return 1;
    case 78: return 1;
    case 79: return 17;
    case 80: return 19;
    case 81: return 18;
    case 82: return 20;
    default: break;
    }
    if (code >= 83 && code <= 110)
        return band_kind(code, 83);
    if (code < 171)
        return NO_DESC;
    // FX return.
    switch (code) {
    case 171: return 15;
    case 172: return 0;
    case 185: return 1;
    case 186: return 1;
    case 187: return 17;
    case 188: return 19;
    case 189: return 18;
    case 190: return 20;
    case 211: return 24;
    case 212: return 25;
    case 213: return 26;
    case 214: return 27;
    case 215: return 28;
    default: break;
    }
    if (code >= 173 && code <= 184)
        return 16;
    if (code >= 191 && code <= 210)
        return band_kind(code, 191);
    // DCA, mute group, phantom group.
    switch (code) {
    case 217: return 1;
    case 218: return 15;
    case 219: return 1;
    case 220: return 16;
    case 226: return 1;
    case 231: return 1;
    default: break;
    }
    if (code >= 221 && code <= 233)
        return 0;
    return NO_DESC;
}

using desc_table_t = std::array<param_desc_t, PARAM_COUNT>;

// Writes the descriptors of every channel of one type.
constexpr void fill_chan_type(desc_table_t &table, uint8_t type)
{
    const chan_block_t &b = chan_blocks[type];
    for (int index = 0; index < b.count; ++index) {
        for (int code = b.code_first; code <= b.code_last; ++code) {
            int kind = code_kind(code);
            if (kind == NO_DESC)
                continue;
            table[static_cast<std::size_t>(b.base + b.stride * index + code)] = {
                static_cast<uint8_t>(index), type, static_cast<uint8_t>(code), static_cast<uint8_t>(kind)};
        }
    }
}

constexpr void fill_global(desc_table_t &table, uint16_t first, uint16_t last, uint8_t kind)
{
    for (uint16_t id = first; id <= last; ++id)
        table[id] = {0, 0, 0, kind};
}

constexpr desc_table_t static_rows()
{
    desc_table_t table{};
    fill_chan_type(table, CHAN_TYPE_INPUT);
    fill_chan_type(table, CHAN_TYPE_BUS);
    fill_global(table, FX_SELECT_ID, FX_SELECT_ID + 1, FX_SELECT_KIND);
    return table;
}

constinit desc_table_t param_desc_table = static_rows();
constexpr param_desc_t desc_none{};

} // namespace

param_id_t param_id(uint8_t chan_type, uint8_t index, uint8_t code)
{
    if (chan_type < CHAN_TYPE_INPUT || chan_type > CHAN_TYPE_PHANTOM_GROUP)
        return PARAM_ID_INVALID;
    if (chan_type <= CHAN_TYPE_DCA && code >= PARAM_CODE_LEVEL && code <= PARAM_CODE_SOLO)
        code = alias_codes[chan_type][code - PARAM_CODE_LEVEL];
    if (chan_type == CHAN_TYPE_FX) {
        if (code == FX_CODE_SELECT)
            return static_cast<param_id_t>(FX_SELECT_ID + index);
        if (code < chan_blocks[CHAN_TYPE_FX].code_first || code > chan_blocks[CHAN_TYPE_FX].code_last)
            return PARAM_ID_INVALID;
    }
    const chan_block_t &b = chan_blocks[chan_type];
    return static_cast<param_id_t>(b.base + b.stride * index + code);
}

void param_desc_init()
{
    fill_chan_type(param_desc_table, CHAN_TYPE_FX);
    fill_chan_type(param_desc_table, CHAN_TYPE_DCA);
    fill_chan_type(param_desc_table, CHAN_TYPE_MUTE_GROUP);
    fill_chan_type(param_desc_table, CHAN_TYPE_PHANTOM_GROUP);
    fill_global(param_desc_table, 2767, 2767, 16); // headphone level
    fill_global(param_desc_table, 2769, 2769, 1);  // signal generator on
    fill_global(param_desc_table, 2771, 2771, 21); // sine frequency
    fill_global(param_desc_table, 2772, 2772, 15); // generator volume
    fill_global(param_desc_table, 2773, 2782, 16); // generator outputs
    fill_global(param_desc_table, 2815, 2846, 40); // recorder live and playback mix
    fill_global(param_desc_table, 2847, 2862, 1);  // recorder track source
}

const param_desc_t &param_desc_get(param_id_t id)
{
    return id < PARAM_COUNT ? param_desc_table[id] : desc_none;
}

uint8_t param_chan_index(param_id_t id)
{
    return param_desc_get(id).index;
}

uint8_t param_chan_type(param_id_t id)
{
    return param_desc_get(id).chan_type;
}

uint8_t param_code(param_id_t id)
{
    return param_desc_get(id).code;
}

uint8_t param_kind(param_id_t id)
{
    return param_desc_get(id).kind;
}

int32_t param_eq_band(uint8_t, uint8_t, uint8_t code)
{
    if (code >= 42 && code <= 64)
        return (code - 42) / 4;
    if (code >= 83 && code <= 113)
        return (code - 83) / 4;
    if (code >= 191 && code <= 213)
        return (code - 191) / 4;
    return -1;
}
