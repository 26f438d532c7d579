// The channel copiers: which words they copy and which they leave alone, stereo pairs, LEFT
// onto RIGHT, the group memberships, the levels told to the navigation bar and the busy flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/model/chan.h"
#include "app/model/chan_copier.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/model/value.h"
#include "app/protocol/sync.h"
#include "tests/support/core_reset.h"

namespace {

// Checks what the channel copiers change in the parameter store, which words they mark for sending
// and which events they raise. Each test starts from default values with nothing pending, and the
// two recording hooks collect the parameter ids and channel levels announced during a copy. Source
// and destination are filled with different values beforehand, so a word that was skipped or
// wrongly copied shows. The pending bits are looked at as well as the values, because a copied
// value reaches the mixer only if its word is marked for writing.
std::vector<uint16_t> sc_notified;
std::vector<uint16_t> sc_fed;

void sc_record_param(uint16_t id, uint16_t, uint8_t)
{
    sc_notified.push_back(id);
}

void sc_record_level(uint8_t chan_type, uint8_t index, float)
{
    // Type and index are packed into one number, so bus 6 is CHAN_TYPE_BUS << 8 | 6.
    sc_fed.push_back(static_cast<uint16_t>(chan_type << 8 | index));
}

bool sc_pending(uint16_t id)
{
    return sync_bit_test(sync_write_bits, id);
}

class ChanCopier : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        core_reset();
        copy_busy = false;
        sc_notified.clear();
        sc_fed.clear();
        const model_events_t events{.param_changed = sc_record_param, .level_changed = sc_record_level};
        // The hooks have to be installed after core_reset, which empties the installed records.
        model_events_install(&events);
    }
    void TearDown() override
    {
        core_reset();
        copy_busy = false;
    }

    // Gives every code of a channel a distinct stored value (marks nothing).
    static void fill(uint8_t type, uint8_t index, int32_t first, int32_t last, uint16_t base)
    {
        // The stored value is base + code, so a wrong value tells which code it came from. Codes
        // without a word of this channel are skipped, since storing through them could overwrite
        // another channel's word.
        for (int32_t code = first; code <= last; ++code) {
            const param_id_t id = param_id(type, index, static_cast<uint8_t>(code));
            if (own(id, type, index, static_cast<uint8_t>(code)))
                param_store(id, static_cast<uint16_t>(base + code));
        }
    }

    // The identifier is the channel's own word for the code.
    static bool own(param_id_t id, uint8_t type, uint8_t index, uint8_t code)
    {
        // param_id can answer with no id at all or with a word that belongs to another channel or
        // code. Taking the id apart again and comparing all three parts finds both cases.
        return id != PARAM_ID_INVALID && param_chan_type(id) == type && param_chan_index(id) == index &&
               param_code(id) == code;
    }
};

// Copies every code of the range and nothing outside it, for each of the three copiers.
TEST_F(ChanCopier, CopiersWriteTheirCodesAndNothingElse)
{
    struct case_t {
        void (*copier)(uint8_t, uint8_t);
        uint8_t type, dest, src;
        int32_t first, last;
    };
    // The last two numbers are the first and last code the copier handles, both included. The
    // ranges follow one another without a gap: 0 to 61, 62 to 170 and 171 to 216.
    const case_t cases[] = {
        {set_copy_input_channel, CHAN_TYPE_INPUT, 3, 0, 0, 61},
        {set_copy_output_bus, CHAN_TYPE_BUS, 5, 1, 62, 170},
        {set_copy_fx_return, CHAN_TYPE_FX, 1, 0, 171, 216},
    };
    for (const case_t &c : cases) {
        // Marks and the busy flag of the previous case would otherwise count as results of this
        // copy.
        sync_cancel_all();
        copy_busy = false;
        fill(c.type, c.src, c.first, c.last, 300);
        // The destination is filled over all codes up to 233, not just the copier's range, so that
        // a write outside the range is noticed. Code 70 holds 2070 in the destination and 370 in a
        // bus source.
        fill(c.type, c.dest, 0, 233, 2000);
        c.copier(c.dest, c.src);
        EXPECT_TRUE(copy_busy);
        int32_t copied = 0;
        for (int32_t code = 0; code <= 233; ++code) {
            const auto k = static_cast<uint8_t>(code);
            const param_id_t target = param_id(c.type, c.dest, k);
            const param_id_t source = param_id(c.type, c.src, k);
            // Inside the range every code must match the source and be pending at the destination
            // only. Outside it, just the destination's own words are checked, as the others were
            // never filled.
            if (code >= c.first && code <= c.last) {
                ++copied;
                EXPECT_EQ(param_get(target), param_get(source)) << int(c.type) << " code " << code;
                EXPECT_TRUE(sc_pending(target)) << int(c.type) << " code " << code;
                EXPECT_FALSE(sc_pending(source)) << int(c.type) << " code " << code;
            } else if (own(target, c.type, c.dest, k)) {
                EXPECT_EQ(param_get(target), 2000 + code) << int(c.type) << " code " << code;
                EXPECT_FALSE(sc_pending(target)) << int(c.type) << " code " << code;
            }
        }
        EXPECT_EQ(copied, c.last - c.first + 1);
    }
}

TEST_F(ChanCopier, SameChannelCopiesNothing)
{
    set_copy_input_channel(2, 2);
    set_copy_output_bus(4, 4);
    set_copy_fx_return(1, 1);
    // Copying a channel onto itself must not raise the busy flag either: with no write pending
    // there would be nothing to drain and so no occasion to clear it.
    EXPECT_FALSE(copy_busy);
    EXPECT_EQ(sync_write_any, 0);
    for (uint32_t word : sync_write_bits)
        EXPECT_EQ(word, 0u);
}

TEST_F(ChanCopier, LinkedPairsAndThePan)
{
    const param_id_t pan5 = param_id(CHAN_TYPE_INPUT, 5, 11);
    const param_id_t pan4 = param_id(CHAN_TYPE_INPUT, 4, 11);
    // Linking by index 4 joins channels 4 and 5. The cancel that follows drops whatever marks the
    // linking left, so the checks below see the copy alone.
    chan_input_link_set(4, 1);
    sync_cancel_all();
    fill(CHAN_TYPE_INPUT, 2, 0, 61, 300);
    // The two pans get different values, 0 and 200, neither of them the source's 300 + 11 = 311,
    // so a copied or mirrored pan would be seen.
    param_store(pan4, 0);
    param_store(pan5, 200);

    // The two halves of a linked pair: nothing at all.
    set_copy_input_channel(5, 4);
    EXPECT_FALSE(copy_busy);
    for (uint32_t word : sync_write_bits)
        EXPECT_EQ(word, 0u);

    // Another channel onto a linked half: everything but the pan, mirrored to the partner.
    set_copy_input_channel(5, 2);
    EXPECT_TRUE(copy_busy);
    EXPECT_EQ(param_get(pan5), 200);
    EXPECT_EQ(param_get(pan4), 0);
    EXPECT_FALSE(sc_pending(pan5));
    const param_id_t gain5 = param_id(CHAN_TYPE_INPUT, 5, 0);
    EXPECT_EQ(param_get(gain5), param_get(param_id(CHAN_TYPE_INPUT, 2, 0)));
    EXPECT_TRUE(sc_pending(gain5));

    // Unlinked: the pan goes along.
    chan_input_link_set(4, 0);
    // The same copy as before, now with the link gone, so the result differs only through the link
    // state.
    set_copy_input_channel(5, 2);
    EXPECT_EQ(param_get(pan5), param_get(param_id(CHAN_TYPE_INPUT, 2, 11)));
}

TEST_F(ChanCopier, LeftOntoRightTakesTheBalanceAndClearsRightsOwnQuietly)
{
    const uint8_t left = chan_main_left();
    const uint8_t right = chan_main_right();
    const param_id_t left74 = param_id(CHAN_TYPE_BUS, left, 74);
    const param_id_t right74 = param_id(CHAN_TYPE_BUS, right, 74);
    const param_id_t right75 = param_id(CHAN_TYPE_BUS, right, 75);
    // The two ids lie 109 apart, which is the number of bus codes from 62 to 170: each bus has one
    // block of consecutive words, and code 75 directly follows code 74.
    EXPECT_EQ(left74, 2560);
    EXPECT_EQ(right74, 2669);
    EXPECT_EQ(right75, 2670);
    param_store(left74, 77);
    param_store(param_id(CHAN_TYPE_BUS, left, 75), 55);
    param_store(right74, 99);
    set_copy_output_bus(right, left);
    // LEFT's code 74 lands in RIGHT's code 75, so 77 is expected here and not the 55 held in
    // LEFT's own code 75.
    EXPECT_EQ(param_get(right75), 77);
    // RIGHT's code 74 goes from 99 to 0 and is marked for sending, yet no change event may be
    // raised for it. The record of notified ids is the only place where this difference shows.
    EXPECT_EQ(param_get(right74), 0);
    EXPECT_TRUE(sc_pending(right74));
    EXPECT_TRUE(sc_pending(right75));
    EXPECT_EQ(std::count(sc_notified.begin(), sc_notified.end(), right74), 0);
    EXPECT_GT(std::count(sc_notified.begin(), sc_notified.end(), right75), 0);

    // Other bus pairs copy both codes straight.
    param_store(param_id(CHAN_TYPE_BUS, 1, 74), 11);
    param_store(param_id(CHAN_TYPE_BUS, 1, 75), 22);
    set_copy_output_bus(2, 1);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 2, 74)), 11);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 2, 75)), 22);
}

TEST_F(ChanCopier, MembershipsFollowTheSourceAndFxReturnsHaveNone)
{
    struct case_t {
        void (*copier)(uint8_t, uint8_t);
        uint8_t type, dest, src;
        bool memberships;
    };
    const case_t cases[] = {
        {set_copy_input_channel, CHAN_TYPE_INPUT, 7, 6, true},
        {set_copy_output_bus, CHAN_TYPE_BUS, 3, 2, true},
        {set_copy_fx_return, CHAN_TYPE_FX, 1, 0, false},
    };
    for (const case_t &c : cases) {
        const int32_t s = chan_slot_of(c.type, c.src);
        const int32_t d = chan_slot_of(c.type, c.dest);
        for (uint8_t g = 0; g < 4; ++g) {
            const uint8_t on = g % 2;
            // Source and destination start with opposite memberships in every group, and the state
            // alternates from group to group. Each of the four groups therefore has to change for
            // the copy to pass, half of them being set and half cleared.
            chan_mute_member_set(g, s, on);
            chan_mute_member_set(g, d, !on);
            chan_phantom_member_set(g, s, !on);
            chan_phantom_member_set(g, d, on);
            chan_dca_member_set(g, s, on);
            chan_dca_member_set(g, d, !on);
        }
        c.copier(c.dest, c.src);
        for (uint8_t g = 0; g < 4; ++g) {
            if (c.memberships) {
                EXPECT_EQ(chan_mute_member_get(g, d), chan_mute_member_get(g, s)) << int(c.type) << " " << int(g);
                EXPECT_EQ(chan_phantom_member_get(g, d), chan_phantom_member_get(g, s)) << int(c.type);
                EXPECT_EQ(chan_dca_member_get(g, d), chan_dca_member_get(g, s)) << int(c.type);
            } else {
                // Still being different proves that the copy left the membership alone, because
                // the two started out opposite.
                EXPECT_NE(chan_mute_member_get(g, d), chan_mute_member_get(g, s)) << int(c.type);
            }
        }
    }
}

TEST_F(ChanCopier, FaderWordsAreFedToTheNavbarAndDrainingClearsBusy)
{
    set_copy_output_bus(6, 0);
    std::vector<uint16_t> expected;
    for (int32_t code = 62; code <= 170; ++code) {
        const param_id_t id = param_id(CHAN_TYPE_BUS, 6, static_cast<uint8_t>(code));
        // The expected count is worked out from the descriptions instead of being written down, so
        // it follows the table when fader codes are added within the range.
        if (id != PARAM_ID_INVALID && param_kind(id) == VALUE_KIND_FADER)
            expected.push_back(static_cast<uint16_t>(CHAN_TYPE_BUS << 8 | 6));
    }
    ASSERT_FALSE(expected.empty());
    // param_set's notification feeds the navbar once, the copier once more after the write.
    EXPECT_EQ(sc_fed.size(), 2 * expected.size());
    // Only the destination may be announced; bus 0, the source, keeps its levels.
    for (uint16_t fed : sc_fed)
        EXPECT_EQ(fed, CHAN_TYPE_BUS << 8 | 6);
    EXPECT_TRUE(copy_busy);
    // The flag stays up after the copier returns and falls with this call, which stands for the
    // moment the pending writes have gone out.
    set_copy_writes_drained();
    EXPECT_FALSE(copy_busy);
}

} // namespace
