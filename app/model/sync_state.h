// The pending marks the sync engine visits: one state byte per item (a parameter read or write,
// a motor fader, a name) that says when the item goes out next and how often it still may, and
// the bit arrays that say which items are pending. The parameter store and the name stores keep
// their marks in these forms.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// One byte per pending item: bits 0-2 countdown (visits before the next send), bits 3-5 tries
// left, bits 6-7 left as they are by every operation. An item is pending while its tries are not 0.
using sync_state_t = uint8_t;

constexpr uint8_t SYNC_TRIES = 4;
constexpr sync_state_t SYNC_STATE_COUNTDOWN_MASK = 0x07;
constexpr sync_state_t SYNC_STATE_TRIES_MASK = 0x38;
constexpr int32_t SYNC_STATE_TRIES_SHIFT = 3;
constexpr sync_state_t SYNC_STATE_KEEP_MASK = 0xC0;

// A freshly marked item: all tries left and due at the next visit, bits 6-7 kept.
constexpr sync_state_t sync_state_marked(sync_state_t state)
{
    return static_cast<sync_state_t>((state & SYNC_STATE_KEEP_MASK) | (SYNC_TRIES << SYNC_STATE_TRIES_SHIFT));
}
// A state that is no longer pending, bits 6-7 kept.
constexpr sync_state_t sync_state_cleared(sync_state_t state)
{
    return static_cast<sync_state_t>(state & SYNC_STATE_KEEP_MASK);
}
constexpr uint8_t sync_state_tries(sync_state_t state)
{
    return static_cast<uint8_t>((state & SYNC_STATE_TRIES_MASK) >> SYNC_STATE_TRIES_SHIFT);
}
constexpr uint8_t sync_state_countdown(sync_state_t state)
{
    return static_cast<uint8_t>(state & SYNC_STATE_COUNTDOWN_MASK);
}

// Bit arrays of pending items: bit (item mod 32) of word item / 32.
template <size_t N>
constexpr bool sync_bit_test(const std::array<uint32_t, N> &bits, int32_t item)
{
    return (bits[static_cast<size_t>(item) / 32] >> (item % 32)) & 1u;
}
template <size_t N>
constexpr void sync_bit_set(std::array<uint32_t, N> &bits, int32_t item)
{
    bits[static_cast<size_t>(item) / 32] |= 1u << (item % 32);
}
template <size_t N>
constexpr void sync_bit_clear(std::array<uint32_t, N> &bits, int32_t item)
{
    bits[static_cast<size_t>(item) / 32] &= ~(1u << (item % 32));
}

// Calls fn(item) for each item whose bit is set, in ascending order, as the words were when each
// was reached (fn may clear bits). An fn that returns bool stops the walk by returning false;
// returns whether the walk went through every word.
template <size_t N, typename Fn>
bool sync_each_bit(const std::array<uint32_t, N> &bits, Fn fn)
{
    for (size_t w = 0; w < N; ++w) {
        uint32_t word = bits[w];
        while (word != 0) {
            const auto item = static_cast<int32_t>(w * 32) + std::countr_zero(word);
            word &= word - 1;
            if constexpr (std::is_same_v<decltype(fn(item)), bool>) {
                if (!fn(item))
                    return false;
            } else {
                fn(item);
            }
        }
    }
    return true;
}
