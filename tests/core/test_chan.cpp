// Channel model: slot numbers and their inverse, layer contents, stereo pairs, built-in
// and user channel names, and meter references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/chan.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"

namespace {

// Checks how a channel, given as a type and an index, maps to a slot number and from there to its
// layer, name and meter. The slot is the common key: user names are stored by it, and
// chan_slot_get has to undo chan_slot_of for every filled slot. Each test starts from freshly
// built parameter descriptions and layers. User names are not reset here, so the test that stores
// some calls names_init itself before and after.
class ChanModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
    }
};

struct slot_case {
    uint8_t type;
    uint8_t index;
    uint8_t slot;
};

TEST_F(ChanModel, SlotOfEachChannelTypeAndBack)
{
    // Types 1 to 4 start at slots 0, 26, 28 and 38 and add the index, so 3/8 gives 28 + 8 = 36.
    // Other types give slot 0, whatever the index.
    const std::vector<slot_case> cases = {
        {1, 0, 0},   {1, 19, 19}, {1, 24, 24}, {1, 25, 25}, {2, 0, 26}, {2, 1, 27},  {3, 0, 28},
        {3, 8, 36},  {3, 9, 37},  {4, 0, 38},  {4, 3, 41},  {5, 0, 0},  {6, 2, 0},   {0, 7, 0},
    };
    for (const slot_case &c : cases) {
        EXPECT_EQ(chan_slot_of(c.type, c.index), c.slot) << int(c.type) << "/" << int(c.index);
        // Slot 0 is also the answer for types that have no slots, so it leads back to 1/0 and the
        // inverse holds for types 1 to 4 only.
        if (c.type < 1 || c.type > 4)
            continue;
        uint8_t type = 0xEE, index = 0xEE;
        ASSERT_EQ(chan_slot_get(c.slot, &type, &index), 1) << int(c.slot);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(ChanModel, EverySlotRoundTrips)
{
    int filled = 0;
    for (int32_t slot = 0; slot < CHAN_SLOT_COUNT; ++slot) {
        uint8_t type = 0xEE, index = 0xEE;
        if (!chan_slot_get(slot, &type, &index)) {
            // An empty slot within the range still writes the type, so the 0xEE put in beforehand
            // must be gone.
            EXPECT_EQ(type, CHAN_TYPE_NONE) << slot;
            continue;
        }
        ++filled;
        EXPECT_EQ(chan_slot_of(type, index), slot);
    }
    // Slots 20 to 23 are the empty ones: 22 of type 1, 2 of type 2, 10 of type 3 and 4 of type 4
    // make 38.
    EXPECT_EQ(filled, 38);
}

TEST_F(ChanModel, EmptyAndOutOfRangeSlots)
{
    for (int32_t slot : {20, 21, 22, 23}) {
        uint8_t type = 0xEE, index = 0xEE;
        EXPECT_EQ(chan_slot_get(slot, &type, &index), 0) << slot;
        EXPECT_EQ(type, 0) << slot;
    }
    // Outside the range the outputs stay as the caller left them, unlike an empty slot, which sets
    // the type to 0. A caller has to go by the return value before using either output.
    for (int32_t slot : {42, 60, 255, -1}) {
        uint8_t type = 0xEE, index = 0xDD;
        EXPECT_EQ(chan_slot_get(slot, &type, &index), 0) << slot;
        EXPECT_EQ(type, 0xEE) << slot;
        EXPECT_EQ(index, 0xDD) << slot;
    }
}

TEST_F(ChanModel, LayerOfEachSlot)
{
    // Slots that no loop below sets keep -1, meaning on no layer. These are the empty slots 20 to
    // 23, but also filled ones: 17, 19, 25, 36 and 37.
    std::vector<int8_t> expected(CHAN_SLOT_COUNT, -1);
    for (int s = 0; s <= 7; ++s)
        expected[s] = 0;
    for (int s = 8; s <= 15; ++s)
        expected[s] = 1;
    for (int s : {16, 18, 24, 26, 27})
        expected[s] = 2;
    for (int s = 28; s <= 35; ++s)
        expected[s] = 3;
    for (int s = 38; s <= 41; ++s)
        expected[s] = 4;
    for (int32_t s = 0; s < CHAN_SLOT_COUNT; ++s)
        EXPECT_EQ(chan_slot_layer_of(s), expected[static_cast<size_t>(s)]) << "slot " << s;
    EXPECT_EQ(chan_slot_layer_of(42), -1);
    EXPECT_EQ(chan_slot_layer_of(-1), -1);
}

TEST_F(ChanModel, LayerContents)
{
    struct layer_case {
        const char *name;
        std::vector<chan_ref_t> chans;
    };
    const std::vector<layer_case> layers = {
        {"CH1-8", {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}},
        {"CH9-16", {{1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}}},
        {"ST-FX", {{1, 16}, {1, 18}, {2, 0}, {2, 1}, {1, 24}}},
        {"AUX1-8", {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}}},
        {"DCA1-4", {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
    };
    ASSERT_EQ(static_cast<size_t>(CHAN_LAYER_COUNT), layers.size());
    for (int32_t l = 0; l < CHAN_LAYER_COUNT; ++l) {
        const layer_case &want = layers[static_cast<size_t>(l)];
        EXPECT_STREQ(chan_layer_table[static_cast<size_t>(l)].name, want.name);
        ASSERT_EQ(chan_layer_table[static_cast<size_t>(l)].count, static_cast<int32_t>(want.chans.size()));
        for (int32_t p = 0; p < static_cast<int32_t>(want.chans.size()); ++p) {
            uint8_t type = 0, index = 0;
            ASSERT_EQ(chan_layer_entry(l, p, &type, &index), 1) << l << "/" << p;
            EXPECT_EQ(type, want.chans[static_cast<size_t>(p)].chan_type) << l << "/" << p;
            EXPECT_EQ(index, want.chans[static_cast<size_t>(p)].index) << l << "/" << p;
        }
        // The position just past the last channel and the position -1 are both refused, and the
        // type is left untouched.
        uint8_t type = 0xEE, index = 0xEE;
        EXPECT_EQ(chan_layer_entry(l, static_cast<int32_t>(want.chans.size()), &type, &index), 0);
        EXPECT_EQ(chan_layer_entry(l, -1, &type, &index), 0);
        EXPECT_EQ(type, 0xEE);
    }
    uint8_t type = 0, index = 0;
    EXPECT_EQ(chan_layer_entry(5, 0, &type, &index), 0);
    EXPECT_EQ(chan_layer_entry(-1, 0, &type, &index), 0);
    EXPECT_EQ(chan_layer_max_count(), 8);
    // With five layers, only layer 4 has none after it.
    for (int32_t l = 0; l < 4; ++l)
        EXPECT_TRUE(chan_layer_before_last(l)) << l;
    EXPECT_FALSE(chan_layer_before_last(4));
    // These are indexes within type 3, not slots: 3/8 is LEFT in slot 36 and 3/9 is RIGHT in slot
    // 37.
    EXPECT_EQ(chan_main_left(), 8);
    EXPECT_EQ(chan_main_right(), 9);
}

TEST_F(ChanModel, FixedStereoPairs)
{
    for (uint8_t i = 0; i < 30; ++i) {
        // Only the first channel of a fixed pair reports a partner: 16 does and 17 does not. The
        // same index under another type, such as 3/16, has none.
        uint8_t expected = (i == 16 || i == 18 || i == 24) ? 1 : 0;
        EXPECT_EQ(chan_has_partner(1, i), expected) << int(i);
    }
    EXPECT_EQ(chan_has_partner(3, 16), 0);
    EXPECT_EQ(chan_has_partner(2, 0), 0);
}

TEST_F(ChanModel, DefaultNames)
{
    struct name_case {
        uint8_t type;
        uint8_t index;
        const char *name;
    };
    // Built-in names count from 1. The first channel of a pair names both, so 1/16 is "CH17/18",
    // while 1/17 keeps its single name. Index 255 must give "CH256", so the addition may not wrap
    // at 8 bits.
    const std::vector<name_case> cases = {
        {1, 0, "CH1"},    {1, 15, "CH16"}, {1, 16, "CH17/18"}, {1, 17, "CH18"}, {1, 18, "CH19/20"},
        {1, 19, "CH20"},  {1, 24, "DIGI"}, {1, 25, "CH26"},    {2, 0, "FX1"},   {2, 1, "FX2"},
        {3, 0, "AUX1"},   {3, 7, "AUX8"},  {3, 8, "LEFT"},     {3, 9, "RIGHT"}, {4, 0, "DCA1"},
        {4, 3, "DCA4"},   {5, 0, ""},      {0, 0, ""},         {1, 255, "CH256"},
    };
    for (const name_case &c : cases)
        EXPECT_STREQ(chan_default_name(c.type, c.index), c.name) << int(c.type) << "/" << int(c.index);
}

TEST_F(ChanModel, DisplayNamePrefersTheUsersName)
{
    names_init();
    names_chan_store(chan_slot_of(3, 2), "Drums", 5);
    names_chan_store(chan_slot_of(1, 16), "Keys L/R", 8);
    EXPECT_STREQ(chan_name(3, 2), "Drums");
    EXPECT_STREQ(chan_name(1, 16), "Keys L/R");
    EXPECT_STREQ(chan_name(3, 3), "AUX4");
    EXPECT_STREQ(chan_name(4, 1), "DCA2");
    EXPECT_STREQ(chan_name(3, 8), "LEFT");
    // Another type looks at slot 0 and falls back to its empty built-in name.
    EXPECT_STREQ(chan_name(5, 0), "");
    // Type 5 has no slot of its own and chan_slot_of answers 0 for it, so a user name stored for
    // 1/0 also shows up under 5/0.
    names_chan_store(0, "Vox", 3);
    EXPECT_STREQ(chan_name(1, 0), "Vox");
    EXPECT_STREQ(chan_name(5, 0), "Vox");
    names_init();
    EXPECT_STREQ(chan_name(3, 2), "AUX3");
}

TEST_F(ChanModel, MeterReferences)
{
    struct meter_case {
        uint8_t type;
        uint8_t index;
        uint16_t id;
        uint8_t half;
    };
    // Types 1 and 3 put two channels on one meter id: the id is the first id plus index / 2, and
    // the half is index % 2. For 1/5 that is 2 + 2 = 4, half 1, and for 3/9 it is 43 + 4 = 47,
    // half 1. Type 2 has one id per channel, from 41 on, with half 0.
    const std::vector<meter_case> cases = {
        {1, 0, 2, 0},   {1, 5, 4, 1},   {1, 25, 14, 1}, {2, 0, 41, 0},
        {2, 1, 42, 0},  {3, 0, 43, 0},  {3, 9, 47, 1},  {3, 8, 47, 0},
    };
    for (const meter_case &c : cases) {
        uint8_t half = 0xEE;
        EXPECT_EQ(chan_meter_ref(c.type, c.index, &half), c.id) << int(c.type) << "/" << int(c.index);
        EXPECT_EQ(half, c.half) << int(c.type) << "/" << int(c.index);
    }
    // Types without a meter give 0xFFFF and leave the half unwritten, so the id must be checked
    // first.
    for (uint8_t type : {0, 4, 5, 6}) {
        uint8_t half = 0xEE;
        EXPECT_EQ(chan_meter_ref(type, 0, &half), 0xFFFF) << int(type);
        EXPECT_EQ(half, 0xEE);
    }
}

} // namespace
