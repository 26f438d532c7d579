// Packed words: level-word flags, meter segments and post-fader sums, trims, the solo
// pair, group membership with stereo-link mirroring, stereo links and stereo-input routing.
#include <gtest/gtest.h>

#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/group_words.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "tests/support/core_reset.h"

namespace {

// Fixture for tests that work on the global parameter values and write flags. Tests that expect
// pending_writes() to be 0 rely on the set-up leaving no write flagged, and tests that read a word
// they didn't store rely on it being zero.
class ChanGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        param_values.fill(0);
        core_reset();
    }

    // Counts flagged identifiers over the whole range, so a stray write to any parameter shows up,
    // not just one to an expected neighbour. The loop ends only while PARAM_ID_LAST is below
    // 0xFFFF, as id would otherwise wrap to 0.
    static int pending_writes()
    {
        int n = 0;
        for (uint16_t id = 0; id <= PARAM_ID_LAST; ++id)
            n += sync_write_pending(id) ? 1 : 0;
        return n;
    }
};

TEST_F(ChanGroup, LevelWordFlags)
{
    // A level word holds the tap flag in 0x8000, an off flag in 0x4000 and the level in the low 14
    // bits. It is active when the off flag is clear and the level is not zero; the tap flag has no
    // say.
    EXPECT_FALSE(chan_level_is_active(0x4000 | 1200));
    EXPECT_TRUE(chan_level_is_active(1));
    EXPECT_FALSE(chan_level_is_active(0x8000));
    EXPECT_TRUE(chan_level_is_active(0x8000 | 1200));
    EXPECT_FALSE(chan_level_is_active(0));

    // Setting 0 dB writes 1200 into the low 14 bits and clearing writes 0; both keep the two flags
    // as they were.
    EXPECT_EQ(chan_level_set_0db(0xC000), 0xC000 | 1200);
    EXPECT_EQ(chan_level_set_0db(0x8000 | 300), 0x8000 | 1200);
    EXPECT_EQ(chan_level_clear(0x8000 | 500), 0x8000);
    EXPECT_EQ(chan_level_clear(0x4000 | 0x3FFF), 0x4000);
    EXPECT_EQ(chan_level_set_tap(0x4000 | 900), 0xC000 | 900);
    EXPECT_EQ(chan_level_clear_tap(0xC000 | 900), 0x4000 | 900);
    EXPECT_EQ(chan_level_tap(0x8000), 1);
    EXPECT_EQ(chan_level_tap(0x7FFF), 0);
}

TEST_F(ChanGroup, MeterSegmentBoundaries)
{
    struct seg_case {
        int8_t meter;
        uint8_t segments;
    };
    // The pairs sit on both sides of each threshold, for example -8 gives 3 segments and -7 gives
    // 4, with the ends of the int8_t range added.
    const std::vector<seg_case> cases = {
        {-128, 0}, {-31, 0}, {-30, 1}, {-21, 1}, {-20, 2}, {-11, 2}, {-10, 3}, {-8, 3}, {-7, 4},
        {-5, 4},   {-4, 5},  {-3, 5},  {-2, 6},  {-1, 6},  {0, 7},   {1, 7},   {2, 8},  {3, 8},
        {4, 9},    {6, 9},   {7, 10},  {9, 10},  {10, 11}, {13, 11}, {14, 12}, {127, 12},
    };
    // The cast makes a failure print the meter as a number; an int8_t would print as a character.
    for (const seg_case &c : cases)
        EXPECT_EQ(chan_meter_segments(c.meter), c.segments) << int(c.meter);
}

TEST_F(ChanGroup, MeterPlusFaderLevel)
{
    struct add_case {
        int8_t meter;
        uint16_t word;
        int8_t sum;
    };
    // Levels are in tenths of a dB with 1200 as 0 dB, and the fader part is cut towards zero
    // before it is added: 1189 is -11 tenths, so -1, and 50 becomes 49. Sums are held between -120
    // and 100, and a level of 0 gives -120.
    const std::vector<add_case> cases = {
        {-128, 1200, -120}, {20, 1300, 30},       {100, 1300, 100},  {0, 1195, 0},  {0, 1205, 0},
        {-10, 1100, -20},   {-10, 0x8000 | 1100, -20}, {0, 0, -120}, {50, 1189, 49},
    };
    for (const add_case &c : cases)
        EXPECT_EQ(chan_level_add_db(c.meter, c.word), c.sum) << int(c.meter) << " + " << c.word;
}

TEST_F(ChanGroup, TrimmedMainAndHeadphoneLevels)
{
    const uint16_t left = param_id(CHAN_TYPE_BUS, 8, PARAM_CODE_LEVEL);
    const uint16_t right = param_id(CHAN_TYPE_BUS, 9, PARAM_CODE_LEVEL);
    // The fixed numbers pin the descriptor layout, so a shifted table stops the test here and not
    // in a puzzling trim result.
    ASSERT_EQ(left, 2548);
    ASSERT_EQ(right, 2657);

    // 100 % changes nothing, 50 % takes off 60 tenths of a dB (1200 becomes 1140) and 0 % gives
    // level 0. The tap flag passes through.
    param_store(CHAN_MAIN_TRIM_ID, (50 << 8) | 100); // RIGHT 50 %, LEFT 100 %
    param_store(CHAN_PHONES_TRIM_ID, 0);
    param_store(left, 0x8000 | 1200);
    param_store(right, 0x8000 | 1200);
    param_store(CHAN_PHONES_LEVEL_ID, 900);
    EXPECT_EQ(chan_level_trimmed(left), 0x8000 | 1200);
    EXPECT_EQ(chan_level_trimmed(right), 0x8000 | 1140);
    EXPECT_EQ(chan_level_trimmed(CHAN_PHONES_LEVEL_ID), 0);

    // Swapping the two bytes proves which half belongs to which side: now the left level drops,
    // 973 - 60 = 913, and the right one stays.
    param_store(CHAN_MAIN_TRIM_ID, (100 << 8) | 50);
    param_store(CHAN_PHONES_TRIM_ID, 0xFF00 | 100); // only the low byte counts
    param_store(left, 973);
    EXPECT_EQ(chan_level_trimmed(left), 913);
    EXPECT_EQ(chan_level_trimmed(right), 0x8000 | 1200);
    EXPECT_EQ(chan_level_trimmed(CHAN_PHONES_LEVEL_ID), 900);

    // 200 % adds 60 tenths, so 1200 becomes 1260, while 1300 is already at the upper limit.
    param_store(CHAN_MAIN_TRIM_ID, 200);
    param_store(left, 1300);
    EXPECT_EQ(chan_level_trimmed(left), 1300); // +16 dB is held at +10 dB
    param_store(left, 1200);
    EXPECT_EQ(chan_level_trimmed(left), 1260);

    // Any other identifier is returned as stored, whatever the trims.
    const uint16_t input_level = param_id(CHAN_TYPE_INPUT, 0, PARAM_CODE_LEVEL);
    param_store(input_level, 0x4000 | 1000);
    EXPECT_EQ(chan_level_trimmed(input_level), 0x4000 | 1000);
}

TEST_F(ChanGroup, SoloOfTheMainBusesUsesOneWord)
{
    // Bus 8 keeps its solo in code 74 and bus 9 in code 75. Each call also sets the other code of
    // that bus to 0, flags included, and marks both words for writing.
    const uint16_t left74 = param_id(3, 8, 74), left75 = param_id(3, 8, 75);
    const uint16_t right74 = param_id(3, 9, 74), right75 = param_id(3, 9, 75);
    param_store(left74, 0x8000 | 300);
    param_store(left75, 777);
    chan_solo_set(3, 8, 1);
    EXPECT_EQ(param_get(left74), 0x8000 | 1200);
    EXPECT_EQ(param_get(left75), 0);
    EXPECT_TRUE(sync_write_pending(left74));
    EXPECT_TRUE(sync_write_pending(left75));

    param_store(right74, 555);
    param_store(right75, 0x4000 | 1200);
    // Switching off clears the level but keeps the flags, so 0x4000 | 1200 becomes 0x4000.
    chan_solo_set(3, 9, 0);
    EXPECT_EQ(param_get(right75), 0x4000);
    EXPECT_EQ(param_get(right74), 0);

    // The tap flag changes independently of the solo: the level stays 0 here, and 0x4000 becomes
    // 0xC000.
    chan_solo_tap_set(3, 9, 1);
    EXPECT_EQ(param_get(right75), 0xC000);
    chan_solo_tap_set(3, 8, 0);
    EXPECT_EQ(param_get(left74), 1200);
    EXPECT_EQ(param_get(left75), 0);
}

TEST_F(ChanGroup, SoloPairTakesTheFirstWordsFlags)
{
    struct solo_case {
        uint8_t type;
        uint8_t index;
    };
    // Outside the main pair both words are kept equal. The second word starts with another flag
    // and level, which shows that its own 0x4000 is replaced by the first word's 0x8000 and not
    // merged with it.
    for (const solo_case &c : {solo_case{1, 3}, solo_case{2, 1}, solo_case{3, 5}}) {
        const uint16_t first = param_id(c.type, c.index, PARAM_CODE_SOLO);
        param_store(first, 0x8000 | 500);
        param_store(first + 1, 0x4000 | 100);
        chan_solo_set(c.type, c.index, 1);
        EXPECT_EQ(param_get(first), 0x8000 | 1200) << int(c.type);
        EXPECT_EQ(param_get(first + 1), 0x8000 | 1200) << int(c.type);
        chan_solo_tap_set(c.type, c.index, 0);
        EXPECT_EQ(param_get(first), 1200) << int(c.type);
        EXPECT_EQ(param_get(first + 1), 1200) << int(c.type);
        chan_solo_set(c.type, c.index, 0);
        EXPECT_EQ(param_get(first), 0) << int(c.type);
        EXPECT_EQ(param_get(first + 1), 0) << int(c.type);
    }
}

TEST_F(ChanGroup, SoloTapOfARightHalfActsOnTheLeftHalf)
{
    // Channel 17 is the right half of the pair 16/17, so the call has to redirect to channel 16,
    // although this test sets no stereo link first.
    const uint16_t left_first = param_id(1, 16, PARAM_CODE_SOLO);
    param_store(left_first, 1200);
    chan_solo_tap_set(1, 17, 1);
    EXPECT_EQ(param_get(left_first), 0x8000 | 1200);
    EXPECT_TRUE(sync_write_pending(left_first));
}

TEST_F(ChanGroup, SoloOfADcaOrGroupWritesNothing)
{
    // A solo pair written here would put 1200 into a membership word, which would read as slots 4,
    // 5, 7 and 10 having joined.
    chan_solo_set(4, 0, 1);
    chan_solo_tap_set(4, 0, 1);
    chan_solo_set(5, 0, 1);
    EXPECT_EQ(pending_writes(), 0);
    EXPECT_EQ(param_get(param_id(4, 0, 221)), 0); // the membership word after the DCA's solo word
}

TEST_F(ChanGroup, MembershipBitsBySlot)
{
    // Each membership word holds 16 slots: slot / 16 picks the word and slot % 16 the bit. Slot 41
    // is word 2, bit 9, so code 221 + 2 = 223.
    chan_dca_member_set(1, 5, 1);
    chan_dca_member_set(1, 41, 1);
    EXPECT_EQ(param_get(param_id(4, 1, 221)), 1 << 5);
    EXPECT_EQ(param_get(param_id(4, 1, 223)), 1 << 9);
    EXPECT_EQ(chan_dca_member_get(1, 5), 1);
    EXPECT_EQ(chan_dca_member_get(1, 41), 1);
    EXPECT_EQ(chan_dca_member_get(0, 5), 0);
    EXPECT_EQ(chan_dca_member_get(1, 4), 0);

    // Mute groups count from code 227, so slot 37 lands in 229 at bit 5; phantom groups count from
    // 232, so slot 17 lands in 233 at bit 1.
    chan_mute_member_set(2, 37, 1);
    EXPECT_EQ(param_get(param_id(5, 2, 229)), 1 << 5);
    EXPECT_EQ(chan_mute_member_get(2, 37), 1);
    chan_mute_member_set(2, 37, 0);
    EXPECT_EQ(chan_mute_member_get(2, 37), 0);

    chan_phantom_member_set(3, 17, 1);
    EXPECT_EQ(param_get(param_id(6, 3, 233)), 1 << 1);
    EXPECT_EQ(chan_phantom_member_get(3, 17), 1);
    EXPECT_TRUE(sync_write_pending(param_id(6, 3, 233)));

    // Taking slot 5 out must leave the same DCA's slot 41 alone, which lives in another word.
    chan_dca_member_set(1, 5, 0);
    EXPECT_EQ(param_get(param_id(4, 1, 221)), 0);
    EXPECT_EQ(param_get(param_id(4, 1, 223)), 1 << 9);
}

TEST_F(ChanGroup, MembershipFollowsTheStereoLink)
{
    // The link joins inputs 4 and 5. Membership is then set through the right half and cleared
    // through the left one, to show that mirroring works from either side.
    chan_input_link_set(4, 1);
    chan_mute_member_set(0, 5, 1);
    EXPECT_EQ(chan_mute_member_get(0, 4), 1);
    EXPECT_EQ(chan_mute_member_get(0, 5), 1);
    chan_mute_member_set(0, 4, 0);
    EXPECT_EQ(chan_mute_member_get(0, 4), 0);
    EXPECT_EQ(chan_mute_member_get(0, 5), 0);

    // Bus 2 belongs to link bit 1, and its pair appears in the membership words as slots 30 and
    // 31.
    chan_bus_link_set(2, 1);
    EXPECT_EQ(param_get(CHAN_BUS_LINK_ID), 1 << 1);
    chan_dca_member_set(1, 31, 1);
    EXPECT_EQ(chan_dca_member_get(1, 30), 1);
    EXPECT_EQ(chan_dca_member_get(1, 31), 1);

    // Without mirroring, or for a channel that is not linked, only the slot itself changes.
    chan_group_member_set(CHAN_TYPE_DCA, 2, 221, 30, 1, 0);
    // The pair is still linked at this point; only the last argument, 0, keeps slot 31 from
    // following.
    EXPECT_EQ(chan_dca_member_get(2, 30), 1);
    EXPECT_EQ(chan_dca_member_get(2, 31), 0);
    chan_dca_member_set(2, 6, 1);
    EXPECT_EQ(chan_dca_member_get(2, 7), 0);
    chan_phantom_member_set(0, 26, 1);
    EXPECT_EQ(chan_phantom_member_get(0, 27), 0);
}

TEST_F(ChanGroup, MembershipStaysInsideTheGroupsWords)
{
    // Phantom groups hold slots 0-31: slot 40 would land on the next group's switch.
    chan_phantom_member_set(0, 40, 1);
    // DCAs 0-3 only: DCA 4's words would be the first mute group's.
    chan_dca_member_set(4, 0, 1);
    // The range check covers the group number as well as the slot, and slots end at 63 for DCAs. A
    // negative slot must not reach the shift or the word index.
    chan_mute_member_set(4, 0, 1);
    chan_dca_member_set(0, 64, 1);
    chan_dca_member_set(0, -1, 1);
    EXPECT_EQ(pending_writes(), 0);

    // Neighbouring words are filled with ones, because a read that strays into a zero word would
    // return 0 and look correct.
    param_store(param_id(4, 0, 225), 0xFFFF);
    param_store(param_id(6, 1, 231), 0xFFFF);
    EXPECT_EQ(chan_dca_member_get(0, 64), 0);
    EXPECT_EQ(chan_phantom_member_get(0, 32), 0);
    EXPECT_EQ(chan_dca_member_get(4, 0), 0);
}

TEST_F(ChanGroup, StereoLinks)
{
    // One bit stands for a pair, at index / 2: inputs 4 and 5 share bit 2, buses 8 and 9 share bit
    // 4. Either half sets, clears or reads it.
    chan_input_link_set(5, 1);
    EXPECT_EQ(param_get(CHAN_INPUT_LINK_ID), 1 << 2);
    EXPECT_TRUE(sync_write_pending(CHAN_INPUT_LINK_ID));
    EXPECT_EQ(chan_input_link_get(4), 1);
    EXPECT_EQ(chan_input_link_get(5), 1);
    EXPECT_EQ(chan_input_link_get(6), 0);
    EXPECT_EQ(chan_link_get(CHAN_TYPE_INPUT, 4), 1);
    EXPECT_EQ(chan_link_get(CHAN_TYPE_BUS, 4), 0);

    chan_bus_link_set(9, 1);
    EXPECT_EQ(param_get(CHAN_BUS_LINK_ID), 1 << 4);
    EXPECT_EQ(chan_link_get(CHAN_TYPE_BUS, 8), 1);
    chan_input_link_set(4, 0);
    EXPECT_EQ(param_get(CHAN_INPUT_LINK_ID), 0);

    // With every bit set, the zeros below can only come from range checks. Input 25 is the last
    // valid one and uses bit 12; bus 10 would use bit 5, which is set but belongs to no bus.
    param_store(CHAN_INPUT_LINK_ID, 0xFFFF);
    param_store(CHAN_BUS_LINK_ID, 0xFFFF);
    EXPECT_EQ(chan_input_link_get(25), 1);
    EXPECT_EQ(chan_input_link_get(26), 0);
    EXPECT_EQ(chan_input_link_get(200), 0);
    EXPECT_EQ(chan_bus_link_get(10), 0);
    EXPECT_EQ(chan_link_get(CHAN_TYPE_FX, 0), 0);
    EXPECT_EQ(chan_link_get(CHAN_TYPE_DCA, 0), 0);
}

TEST_F(ChanGroup, StereoInputRouting)
{
    // Each stereo pair has two words with eight 2-bit fields each. Inputs 16/17 start at 3055,
    // 18/19 at 3057 and 24/25 at 3059; bus 3 sits at shift 6, and bus 9 in the second word at
    // shift 2.
    param_store(3055, 2 << 6);
    param_store(3060, 3 << 2);
    EXPECT_EQ(chan_st_route_get(17, 3), 2);
    EXPECT_EQ(chan_st_route_get(16, 3), 2);
    EXPECT_EQ(chan_st_route_get(16, 2), 0);
    EXPECT_EQ(chan_st_route_get(25, 9), 3);
    EXPECT_EQ(chan_st_route_get(24, 1), 0);

    // Bus 10 is field 2 of the second word, so shift 4 in 3058. A value of 7 is stored as 3 and
    // can't spill into the next field.
    chan_st_route_set(18, 10, 7);
    EXPECT_EQ(param_get(3058), 3 << 4);
    // The new value replaces the old field; merging 1 into the stored 3 would leave 3.
    chan_st_route_set(19, 10, 1);
    EXPECT_EQ(param_get(3058), 1 << 4);
    EXPECT_TRUE(sync_write_pending(3058));

    for (uint16_t id = 3055; id <= 3060; ++id)
        param_store(id, 0xFFFF);
    EXPECT_EQ(chan_st_route_get(5, 0), 0);
    EXPECT_EQ(chan_st_route_get(16, 16), 0);
    EXPECT_EQ(chan_st_route_get(20, 0), 0);
    // The routes set above have already flagged 3058, which would otherwise count as a pending
    // write below.
    sync_write_bits.fill(0);
    chan_st_route_set(5, 0, 1);
    chan_st_route_set(16, 16, 1);
    EXPECT_EQ(pending_writes(), 0);
}

// The layout both the group module and the parameter store's propagation read: which word and
// which bits, and no field at all out of range.
TEST(GroupWords, FieldsOfLinksMembershipsAndRoutes)
{
    // Carries its own label, because failures inside the loop would otherwise all point at the
    // same line.
    struct field_case_t {
        const char *what;
        group_field_t field;
        group_field_t expected;
    };
    const group_field_t none{false, 0, 0, 0};
    // The last two numbers are the shift and the unshifted mask: 1 for a link or membership bit, 3
    // for a route. Input 25 gives shift 25 / 2 = 12, and phantom slot 31 gives the second word,
    // shift 15.
    const field_case_t cases[] = {
        {"input 0 link", group_link_field(CHAN_TYPE_INPUT, 0), {true, CHAN_INPUT_LINK_ID, 0, 1}},
        {"input 25 link", group_link_field(CHAN_TYPE_INPUT, 25), {true, CHAN_INPUT_LINK_ID, 12, 1}},
        {"input 26 link", group_link_field(CHAN_TYPE_INPUT, 26), none},
        {"bus 9 link", group_link_field(CHAN_TYPE_BUS, 9), {true, CHAN_BUS_LINK_ID, 4, 1}},
        {"bus 10 link", group_link_field(CHAN_TYPE_BUS, 10), none},
        {"FX link", group_link_field(CHAN_TYPE_FX, 0), none},
        {"mute 2 slot 17",
         group_member_field(CHAN_TYPE_MUTE_GROUP, 2, MUTE_GROUP_CODE_MEMBERS, 17),
         {true, static_cast<uint16_t>(param_id(CHAN_TYPE_MUTE_GROUP, 2, MUTE_GROUP_CODE_MEMBERS) + 1), 1, 1}},
        {"mute slot 64", group_member_field(CHAN_TYPE_MUTE_GROUP, 0, MUTE_GROUP_CODE_MEMBERS, 64), none},
        {"phantom slot 31",
         group_member_field(CHAN_TYPE_PHANTOM_GROUP, 3, PHANTOM_GROUP_CODE_MEMBERS, 31),
         {true, static_cast<uint16_t>(param_id(CHAN_TYPE_PHANTOM_GROUP, 3, PHANTOM_GROUP_CODE_MEMBERS) + 1), 15, 1}},
        {"phantom slot 32", group_member_field(CHAN_TYPE_PHANTOM_GROUP, 0, PHANTOM_GROUP_CODE_MEMBERS, 32), none},
        {"group 4", group_member_field(CHAN_TYPE_DCA, 4, DCA_CODE_MEMBERS_FIRST, 0), none},
        {"negative slot", group_member_field(CHAN_TYPE_DCA, 0, DCA_CODE_MEMBERS_FIRST, -1), none},
        {"input as group", group_member_field(CHAN_TYPE_INPUT, 0, 0, 0), none},
        {"route 17 to 3", group_st_route_field(17, 3), {true, CHAN_ST_ROUTE_ID, 6, 3}},
        {"route 24 to 9", group_st_route_field(24, 9), {true, CHAN_ST_ROUTE_ID + 5, 2, 3}},
        {"route 16 to 16", group_st_route_field(16, 16), none},
        {"route of input 20", group_st_route_field(20, 0), none},
    };
    for (const field_case_t &c : cases) {
        EXPECT_EQ(c.field.valid, c.expected.valid) << c.what;
        // An invalid field promises nothing about its other members, so they aren't compared.
        if (!c.expected.valid)
            continue;
        EXPECT_EQ(c.field.id, c.expected.id) << c.what;
        EXPECT_EQ(c.field.shift, c.expected.shift) << c.what;
        EXPECT_EQ(c.field.mask, c.expected.mask) << c.what;
    }

    // Input 18 to bus 2 has shift 4 and mask 3. Putting 1 into 0xFFFF clears 0x0030 and sets
    // 0x0010, giving 0xFFDF, so the neighbouring fields keep their ones.
    const group_field_t route = group_st_route_field(18, 2);
    EXPECT_EQ(group_field_put(route, 0xFFFF, 1), 0xFFDF);
    EXPECT_EQ(group_field_put(route, 0x0000, 7), 0x0030);
    EXPECT_EQ(group_field_get(route, 0x0020), 2);
    // Reading through an invalid field gives 0 even from a word of all ones, so callers get "not
    // linked" without a check of their own.
    EXPECT_EQ(group_field_get(group_link_field(CHAN_TYPE_BUS, 10), 0xFFFF), 0);
}

} // namespace
