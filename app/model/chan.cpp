// Channel slots, layers, stereo pairs, names and meter references.
#include "app/model/chan.h"

#include <cstddef>
#include <cstdio>

#include "app/model/names.h"
#include "app/model/param_desc.h"

namespace {

// Maps mixer channels, held as a type and an index, onto flat slot numbers, screen layers, names
// and meter positions. The constant layer table is the source for layer lookups, while
// chan_layers_init derives two shared arrays from it and from fixed ranges: slot to channel, and
// slot to layer. Slot queries read those arrays, so they need that call first; layer, name and
// meter queries work without it. A name comes from the stored names when one is set, otherwise it
// is built in a shared buffer.
constexpr uint8_t MAIN_LEFT = 8;
constexpr uint8_t MAIN_RIGHT = 9;

constexpr std::array<chan_ref_t, 8> layer_ch1_8 = {{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}};
constexpr std::array<chan_ref_t, 8> layer_ch9_16 = {
    {{1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}}};
// Stereo inputs appear by their left half only, so inputs 17, 19 and 25 have no strip and their
// slots keep layer -1.
constexpr std::array<chan_ref_t, 5> layer_st_fx = {{{1, 16}, {1, 18}, {2, 0}, {2, 1}, {1, 24}}};
constexpr std::array<chan_ref_t, 8> layer_aux = {{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}}};
constexpr std::array<chan_ref_t, 4> layer_dca = {{{4, 0}, {4, 1}, {4, 2}, {4, 3}}};

std::array<char, CHAN_NAME_BUF_SIZE> chan_name_buf{};

} // namespace

// The order matters: an entry's position is the layer number written to chan_slot_layer. Counts
// come from the arrays, so a strip added to an array is picked up here.
const std::array<chan_layer_t, CHAN_LAYER_COUNT> chan_layer_table = {{
    {"CH1-8", layer_ch1_8.data(), static_cast<int32_t>(layer_ch1_8.size())},
    {"CH9-16", layer_ch9_16.data(), static_cast<int32_t>(layer_ch9_16.size())},
    {"ST-FX", layer_st_fx.data(), static_cast<int32_t>(layer_st_fx.size())},
    {"AUX1-8", layer_aux.data(), static_cast<int32_t>(layer_aux.size())},
    {"DCA1-4", layer_dca.data(), static_cast<int32_t>(layer_dca.size())},
}};

std::array<chan_ref_t, CHAN_SLOT_COUNT> chan_slot_map{};
std::array<int8_t, CHAN_SLOT_COUNT> chan_slot_layer{};

void chan_layers_init()
{
    chan_slot_map = {};
    for (uint8_t i = 0; i < 20; ++i)
        chan_slot_map[i] = {CHAN_TYPE_INPUT, i};
    // Slots 20 to 23 are skipped and keep the zeroed entry from the reset above.
    for (uint8_t i = 24; i < 26; ++i)
        chan_slot_map[i] = {CHAN_TYPE_INPUT, i};
    for (uint8_t f = 0; f < 2; ++f)
        chan_slot_map[CHAN_SLOT_FX + f] = {CHAN_TYPE_FX, f};
    for (uint8_t b = 0; b < 10; ++b)
        chan_slot_map[CHAN_SLOT_BUS + b] = {CHAN_TYPE_BUS, b};
    for (uint8_t d = 0; d < 4; ++d)
        chan_slot_map[CHAN_SLOT_DCA + d] = {CHAN_TYPE_DCA, d};

    // Layer 0 is valid, so a slot without a strip needs -1. Buses 8 and 9 (slots 36 and 37) keep
    // it, as no layer lists them.
    chan_slot_layer.fill(-1);
    for (int32_t layer = 0; layer < CHAN_LAYER_COUNT; ++layer) {
        const chan_layer_t &l = chan_layer_table[static_cast<std::size_t>(layer)];
        for (int32_t p = 0; p < l.count; ++p) {
            const chan_ref_t &c = l.chans[p];
            // chan_slot_of returns 0 for an unknown type, which is also input 0's slot; without
            // this check such an entry would overwrite that input's layer.
            if (c.chan_type < CHAN_TYPE_INPUT || c.chan_type > CHAN_TYPE_DCA)
                continue;
            uint8_t slot = chan_slot_of(c.chan_type, c.index);
            // If a channel were listed in several layers, the last one would win. Example: FX 1
            // gives slot 26 + 1 = 27, stored as layer 2.
            if (slot < CHAN_SLOT_COUNT)
                chan_slot_layer[slot] = static_cast<int8_t>(layer);
        }
    }
}

uint8_t chan_slot_of(uint8_t chan_type, uint8_t index)
{
    switch (chan_type) {
    case CHAN_TYPE_INPUT: return index;
    case CHAN_TYPE_FX: return static_cast<uint8_t>(CHAN_SLOT_FX + index);
    case CHAN_TYPE_BUS: return static_cast<uint8_t>(CHAN_SLOT_BUS + index);
    case CHAN_TYPE_DCA: return static_cast<uint8_t>(CHAN_SLOT_DCA + index);
    default: return 0;
    }
}

uint8_t chan_slot_get(int32_t slot, uint8_t *chan_type, uint8_t *index)
{
    if (slot < 0 || slot >= CHAN_SLOT_COUNT)
        return 0;
    const chan_ref_t &c = chan_slot_map[static_cast<std::size_t>(slot)];
    // An empty slot sets the type but leaves index unwritten, so callers must check the result
    // before using index.
    if (c.chan_type == CHAN_TYPE_NONE) {
        *chan_type = CHAN_TYPE_NONE;
        return 0;
    }
    *chan_type = c.chan_type;
    *index = c.index;
    return 1;
}

uint8_t chan_main_left()
{
    return MAIN_LEFT;
}

uint8_t chan_main_right()
{
    return MAIN_RIGHT;
}

uint8_t chan_layer_entry(int32_t layer, int32_t position, uint8_t *chan_type, uint8_t *index)
{
    if (layer < 0 || layer >= CHAN_LAYER_COUNT)
        return 0;
    const chan_layer_t &l = chan_layer_table[static_cast<std::size_t>(layer)];
    if (position < 0 || position >= l.count)
        return 0;
    *chan_type = l.chans[position].chan_type;
    *index = l.chans[position].index;
    return 1;
}

int8_t chan_slot_layer_of(int32_t slot)
{
    if (slot < 0 || slot >= CHAN_SLOT_COUNT)
        return -1;
    return chan_slot_layer[static_cast<std::size_t>(slot)];
}

bool chan_layer_before_last(int32_t layer)
{
    return layer < CHAN_LAYER_COUNT - 1;
}

int32_t chan_layer_max_count()
{
    int32_t most = 0;
    for (const chan_layer_t &l : chan_layer_table)
        most = l.count > most ? l.count : most;
    return most;
}

uint8_t chan_has_partner(uint8_t chan_type, uint8_t index)
{
    return chan_type == CHAN_TYPE_INPUT && (index == 16 || index == 18 || index == 24) ? 1 : 0;
}

const char *chan_default_name(uint8_t chan_type, uint8_t index)
{
    char *buf = chan_name_buf.data();
    const size_t size = chan_name_buf.size();
    // Printed numbers are one-based: input 16 becomes "CH17/18", bus 0 becomes "AUX1".
    const int n = index + 1;
    switch (chan_type) {
    case CHAN_TYPE_INPUT:
        if (index == 16 || index == 18)
            std::snprintf(buf, size, "CH%d/%d", n, n + 1);
        else if (index == 24)
            std::snprintf(buf, size, "DIGI");
        else
            std::snprintf(buf, size, "CH%d", n);
        break;
    case CHAN_TYPE_FX: std::snprintf(buf, size, "FX%d", n); break;
    case CHAN_TYPE_BUS:
        if (index == MAIN_LEFT)
            std::snprintf(buf, size, "LEFT");
        else if (index == MAIN_RIGHT)
            std::snprintf(buf, size, "RIGHT");
        else
            std::snprintf(buf, size, "AUX%d", n);
        break;
    case CHAN_TYPE_DCA: std::snprintf(buf, size, "DCA%d", n); break;
    default: buf[0] = '\0'; break;
    }
    return buf;
}

const char *chan_name(uint8_t chan_type, uint8_t index)
{
    // The first character is read directly, so names_chan_get must return a valid string; an empty
    // one selects the built-in name.
    const char *stored = names_chan_get(chan_slot_of(chan_type, index));
    return stored[0] != '\0' ? stored : chan_default_name(chan_type, index);
}

uint16_t chan_meter_ref(uint8_t chan_type, uint8_t index, uint8_t *half)
{
    switch (chan_type) {
    case CHAN_TYPE_INPUT:
        *half = index % 2;
        // Two neighbouring inputs share one identifier: input 5 gives 2 + 2 = 4 with half 1.
        return static_cast<uint16_t>(2 + index / 2);
    case CHAN_TYPE_FX:
        *half = 0;
        // Each FX return has its own identifier and uses only the low half.
        return static_cast<uint16_t>(41 + index);
    case CHAN_TYPE_BUS:
        *half = index % 2;
        // Buses pair up like inputs: bus 9 gives 43 + 4 = 47 with half 1, next to bus 8 in half 0.
        return static_cast<uint16_t>(43 + index / 2);
    default: return 0xFFFF;
    }
}
