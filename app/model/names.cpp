// Scene-name and channel-name stores and their pending read and write marks.
#include "app/model/names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::array<names_slot_t, NAMES_SCENE_COUNT> names_scene{};
std::array<names_slot_t, NAMES_CHAN_COUNT> names_chan{};

std::array<uint32_t, 1> names_scene_read_bits{};
uint8_t names_scene_read_any = 0;
std::array<sync_state_t, NAMES_SCENE_COUNT> names_scene_read_state{};
std::array<uint32_t, 1> names_scene_write_bits{};
uint8_t names_scene_write_any = 0;
std::array<sync_state_t, NAMES_SCENE_COUNT> names_scene_write_state{};

std::array<uint32_t, NAMES_CHAN_WORDS> names_chan_read_bits{};
uint8_t names_chan_read_any = 0;
std::array<sync_state_t, NAMES_CHAN_COUNT> names_chan_read_state{};
std::array<uint32_t, NAMES_CHAN_WORDS> names_chan_write_bits{};
uint8_t names_chan_write_any = 0;
std::array<sync_state_t, NAMES_CHAN_COUNT> names_chan_write_state{};

namespace {

// One table of pending marks over the slots of a store.
template <size_t W, size_t N>
struct names_marks_t {
    std::array<uint32_t, W> &bits;
    uint8_t &any;
    std::array<sync_state_t, N> &state;

    void mark(int32_t slot)
    {
        sync_bit_set(bits, slot);
        any = 1;
        state[static_cast<size_t>(slot)] = sync_state_marked(state[static_cast<size_t>(slot)]);
    }
    void clear(int32_t slot)
    {
        sync_bit_clear(bits, slot);
        state[static_cast<size_t>(slot)] = sync_state_cleared(state[static_cast<size_t>(slot)]);
    }
    void reset()
    {
        bits.fill(0);
        any = 0;
        for (sync_state_t &s : state)
            s = sync_state_cleared(s);
    }
};

names_marks_t<1, NAMES_SCENE_COUNT> scene_reads{names_scene_read_bits, names_scene_read_any, names_scene_read_state};
names_marks_t<1, NAMES_SCENE_COUNT> scene_writes{names_scene_write_bits, names_scene_write_any,
                                                 names_scene_write_state};
names_marks_t<NAMES_CHAN_WORDS, NAMES_CHAN_COUNT> chan_reads{names_chan_read_bits, names_chan_read_any,
                                                             names_chan_read_state};
names_marks_t<NAMES_CHAN_WORDS, NAMES_CHAN_COUNT> chan_writes{names_chan_write_bits, names_chan_write_any,
                                                              names_chan_write_state};

constexpr int32_t UTF8_MAX_BYTES = 4;

bool is_utf8_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the UTF-8 character that a lead byte starts; 1 for ASCII and for a byte that
// starts no character.
int32_t utf8_sequence_bytes(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 1;
}

void slot_copy(names_slot_t &slot, const char *bytes, int32_t length)
{
    const int32_t n = names_cut(bytes, length);
    slot.fill(0);
    if (n > 0)
        std::memcpy(slot.data(), bytes, static_cast<size_t>(n));
}

// Length of a terminated text, but no further than one byte past what a slot can hold.
int32_t text_length(const char *text)
{
    return static_cast<int32_t>(strnlen(text, NAMES_SLOT_SIZE));
}

// A store of names numbered from `first`, with its read and write marks.
template <size_t W, size_t N>
struct names_store_t {
    std::array<names_slot_t, N> &slots;
    int32_t first;
    names_marks_t<W, N> &reads;
    names_marks_t<W, N> &writes;

    // Slot of a name number, -1 outside the store.
    int32_t slot_of(int32_t number) const
    {
        return number >= first && number < first + static_cast<int32_t>(N) ? number - first : -1;
    }
    const char *get(int32_t number) const
    {
        const int32_t slot = slot_of(number);
        return slot < 0 ? "" : slots[static_cast<size_t>(slot)].data();
    }
    void set(int32_t number, const char *text)
    {
        const int32_t slot = slot_of(number);
        if (slot < 0 || !text)
            return;
        slot_copy(slots[static_cast<size_t>(slot)], text, text_length(text));
        writes.mark(slot);
    }
    void store(int32_t number, const char *bytes, int32_t length)
    {
        const int32_t slot = slot_of(number);
        if (slot >= 0)
            slot_copy(slots[static_cast<size_t>(slot)], bytes, bytes ? length : 0);
    }
    void mark(names_marks_t<W, N> &marks, int32_t number) const
    {
        const int32_t slot = slot_of(number);
        if (slot >= 0)
            marks.mark(slot);
    }
    void clear(names_marks_t<W, N> &marks, int32_t number) const
    {
        const int32_t slot = slot_of(number);
        if (slot >= 0)
            marks.clear(slot);
    }
};

names_store_t<1, NAMES_SCENE_COUNT> scene_store{names_scene, 1, scene_reads, scene_writes};
names_store_t<NAMES_CHAN_WORDS, NAMES_CHAN_COUNT> chan_store{names_chan, 0, chan_reads, chan_writes};

} // namespace

void names_init()
{
    for (int32_t i = 0; i < NAMES_SCENE_COUNT; ++i) {
        names_scene[static_cast<size_t>(i)].fill(0);
        std::snprintf(names_scene[static_cast<size_t>(i)].data(), NAMES_SLOT_SIZE, "Scene%d", i + 1);
    }
    for (names_slot_t &slot : names_chan)
        slot.fill(0);
    scene_reads.reset();
    scene_writes.reset();
    chan_reads.reset();
    chan_writes.reset();
}

int32_t names_cut(const char *text, int32_t length)
{
    if (length <= 0)
        return 0;
    int32_t cut = std::min(length, NAMES_MAX_LEN);
    // The last character that begins before the cut: a lead byte whose character does not end
    // by the cut goes with it, whether the limit or the text's own end (a name a mixer sent cut
    // at a byte count) falls inside it. Lead bytes that start no whole character all go, so that
    // a text once cut is cut no further (a scene file written back reads as it was read).
    while (cut > 0) {
        int32_t lead = cut - 1;
        while (lead > 0 && cut - lead < UTF8_MAX_BYTES && is_utf8_continuation(text[lead]))
            --lead;
        const int32_t bytes = utf8_sequence_bytes(text[lead]);
        if (bytes == 1 || lead + bytes <= cut)
            break;
        cut = lead;
    }
    return cut;
}

const char *names_scene_get(int32_t scene)
{
    return scene_store.get(scene);
}

void names_scene_set(int32_t scene, const char *text)
{
    scene_store.set(scene, text);
}

void names_scene_store(int32_t scene, const char *bytes, int32_t length)
{
    scene_store.store(scene, bytes, length);
}

void names_scene_request(int32_t scene)
{
    scene_store.mark(scene_store.reads, scene);
}

void names_scene_read_clear(int32_t scene)
{
    scene_store.clear(scene_store.reads, scene);
}

void names_scene_write_clear(int32_t scene)
{
    scene_store.clear(scene_store.writes, scene);
}

const char *names_chan_get(int32_t index)
{
    return chan_store.get(index);
}

void names_chan_set(int32_t index, const char *text)
{
    chan_store.set(index, text);
}

void names_chan_store(int32_t index, const char *bytes, int32_t length)
{
    chan_store.store(index, bytes, length);
}

void names_chan_request(int32_t index)
{
    chan_store.mark(chan_store.reads, index);
}

void names_chan_read_clear(int32_t index)
{
    chan_store.clear(chan_store.reads, index);
}

void names_chan_write_clear(int32_t index)
{
    chan_store.clear(chan_store.writes, index);
}
