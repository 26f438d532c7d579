// Parameter identifiers and descriptors: the identifier formulas, the aliases, impossible
// combinations, and the descriptor table read back through param_id.
#include <gtest/gtest.h>

#include <vector>

#include "app/model/param_desc.h"

namespace {

// param_desc_init runs before each test body, so no case depends on another test having prepared
// the descriptors.
class ParamDesc : public ::testing::Test {
protected:
    void SetUp() override { param_desc_init(); }
};

// One row of expected results: the first three fields are the arguments of param_id in order, and
// id is what it must return, PARAM_ID_INVALID for a combination that names no word.
struct id_case {
    uint8_t type;
    uint8_t index;
    uint8_t code;
    uint16_t id;
};

TEST_F(ParamDesc, IdentifierFormulasAndAliases)
{
    // An identifier is the type's base plus a stride times the index plus the code's offset in its
    // block. Inputs take 62 words: index 25, code 61 gives 64 + 25 * 62 + 61 = 1675. Buses take
    // 109 words from code 62, FX returns 45 from code 171. Codes 234 to 236 are aliases resolved
    // by type: 234 is code 12 on input 0 (id 76) but code 62 on bus 8 (id 2548). FX code 216 lies
    // outside the FX block, at 3061 + index.
    const std::vector<id_case> cases = {
        {1, 0, 0, 64},      {1, 0, 234, 76},    {1, 0, 235, 74},    {1, 0, 236, 87},    {1, 1, 0, 126},
        {1, 25, 61, 1675},  {3, 0, 62, 1676},   {3, 8, 235, 2550},  {3, 8, 234, 2548},  {3, 9, 234, 2657},
        {3, 9, 170, 2765},  {3, 2, 236, 1906},  {2, 0, 171, 2863},  {2, 1, 236, 2920},  {2, 1, 215, 2952},
        {2, 0, 216, 3061},  {2, 1, 216, 3062},  {4, 0, 217, 2983},  {4, 3, 234, 3011},  {4, 0, 235, 2985},
        {4, 0, 236, 2986},  {4, 3, 225, 3018},  {5, 0, 226, 3021},  {5, 1, 226, 3026},  {5, 3, 230, 3040},
        {6, 0, 231, 3042},  {6, 3, 233, 3053},
    };
    for (const id_case &c : cases)
        EXPECT_EQ(param_id(c.type, c.index, c.code), c.id)
            << "type " << int(c.type) << " index " << int(c.index) << " code " << int(c.code);
}

TEST_F(ParamDesc, ImpossibleCombinationsAreInvalid)
{
    // A code that is valid for one type is refused for another: 170 works for a bus and 217 for a
    // DCA, yet neither works for type 2. Types 0, 7 and 255 own no channel words, so the alias 234
    // does not help types 0 and 7 either.
    const std::vector<id_case> cases = {
        {2, 0, 170, PARAM_ID_INVALID}, {2, 0, 217, PARAM_ID_INVALID}, {2, 1, 0, PARAM_ID_INVALID},
        {7, 0, 12, PARAM_ID_INVALID},  {7, 0, 234, PARAM_ID_INVALID}, {0, 0, 234, PARAM_ID_INVALID},
        {0, 0, 0, PARAM_ID_INVALID},   {255, 3, 10, PARAM_ID_INVALID},
    };
    for (const id_case &c : cases)
        EXPECT_EQ(param_id(c.type, c.index, c.code), c.id) << "type " << int(c.type) << " code " << int(c.code);
}

TEST_F(ParamDesc, GroupTypesTakeGenericCodesLiterally)
{
    // Types 5 and 6 do not translate 234 to 236. The bases are 3021 - 226 = 2795 and 3042 - 231 =
    // 2811, so the first call gives 3029, the same word as code 229 of mute group 1. An alias used
    // on a group type therefore lands on an unrelated word.
    EXPECT_EQ(param_id(5, 0, 234), 2795 + 234);
    EXPECT_EQ(param_id(6, 1, 236), 2811 + 3 + 236);
}

// Every described identifier maps back to itself, lies in its type's block of the
// identifier map, and the number of described channel words is exactly the table's.
TEST_F(ParamDesc, EveryDescriptorMapsBackToItsIdentifier)
{
    struct block_t {
        uint16_t first;
        uint16_t last;
    };
    // Indexed by channel type. Entry 0 is a filler, because the loop skips CHAN_TYPE_NONE before
    // it looks here.
    const block_t blocks[7] = {{0, 0}, {64, 1675}, {2863, 2952}, {1676, 2765}, {2983, 3018}, {3021, 3040}, {3042, 3053}};
    int described = 0;
    for (uint16_t id = 0; id <= PARAM_ID_LAST; ++id) {
        const param_desc_t &d = param_desc_get(id);
        // Gaps inside the channel blocks and global words both have no channel type, so there is
        // nothing to feed back into param_id. This also skips 3061 and 3062, which FX code 216
        // reaches but whose descriptors name no channel.
        if (d.chan_type == CHAN_TYPE_NONE)
            continue;
        ++described;
        // A fatal check, since a larger type would index past the end of blocks below.
        ASSERT_LE(d.chan_type, CHAN_TYPE_PHANTOM_GROUP) << id;
        EXPECT_EQ(param_id(d.chan_type, d.index, d.code), id) << id;
        EXPECT_GE(id, blocks[d.chan_type].first) << id;
        EXPECT_LE(id, blocks[d.chan_type].last) << id;
        EXPECT_LE(d.kind, 40) << id;
        EXPECT_EQ(param_chan_type(id), d.chan_type);
        EXPECT_EQ(param_chan_index(id), d.index);
        EXPECT_EQ(param_code(id), d.code);
        EXPECT_EQ(param_kind(id), d.kind);
    }
    // inputs 26 x 56, buses 10 x 48, FX 2 x 45, DCAs 4 x 9, mute groups 4 x 5, phantom groups 4 x 3
    EXPECT_EQ(described, 26 * 56 + 10 * 48 + 2 * 45 + 4 * 9 + 4 * 5 + 4 * 3);
}

// The descriptor is written in the order index, channel type, code, kind: {1, 2, 188, 19} is code
// 188 of FX return 1, with kind 19.
struct desc_case {
    uint16_t id;
    param_desc_t desc;
};

TEST_F(ParamDesc, DescriptorRows)
{
    // Rows of four zeros are words without a descriptor, such as 68, which would be code 4 of
    // input 0. Global words like 2767 have a kind but no channel, so a zero type does not mean
    // that the kind is zero too.
    const std::vector<desc_case> cases = {
        {2880, {0, 2, 188, 19}}, {2925, {1, 2, 188, 19}}, {68, {0, 0, 0, 0}},      {1690, {0, 0, 0, 0}},
        {3087, {0, 0, 0, 0}},    {3061, {0, 0, 0, 29}},   {3062, {0, 0, 0, 29}},   {64, {0, 1, 0, 0}},
        {67, {0, 1, 3, 5}},      {70, {0, 1, 6, 8}},      {72, {0, 1, 8, 3}},      {75, {0, 1, 11, 2}},
        {76, {0, 1, 12, 15}},    {77, {0, 1, 13, 16}},    {92, {0, 1, 28, 4}},     {98, {0, 0, 0, 0}},
        {99, {0, 1, 35, 14}},    {102, {0, 1, 38, 17}},   {103, {0, 1, 39, 19}},   {106, {0, 1, 42, 0}},
        {107, {0, 1, 43, 21}},   {108, {0, 1, 44, 22}},   {109, {0, 1, 45, 23}},   {121, {0, 1, 57, 23}},
        {122, {0, 0, 0, 0}},     {125, {0, 0, 0, 0}},     {1674, {0, 0, 0, 0}},  {1671, {25, 1, 57, 23}},
        {1677, {0, 3, 63, 36}},  {1679, {0, 3, 65, 37}},  {1681, {0, 3, 67, 35}},  {1688, {0, 3, 74, 16}},
        {1724, {0, 3, 110, 23}}, {1725, {0, 0, 0, 0}},    {2765, {0, 0, 0, 0}},    {2656, {0, 0, 0, 0}},
        {2863, {0, 2, 171, 15}}, {2864, {0, 2, 172, 0}},  {2903, {0, 2, 211, 24}}, {2907, {0, 2, 215, 28}},
        {2983, {0, 4, 217, 1}},  {2984, {0, 4, 218, 15}}, {2986, {0, 4, 220, 16}}, {3018, {3, 4, 225, 0}},
        {3021, {0, 5, 226, 1}},  {3040, {3, 5, 230, 0}},  {3042, {0, 6, 231, 1}},  {3053, {3, 6, 233, 0}},
        {2767, {0, 0, 0, 16}},   {2769, {0, 0, 0, 1}},    {2770, {0, 0, 0, 0}},    {2771, {0, 0, 0, 21}},
        {2772, {0, 0, 0, 15}},   {2773, {0, 0, 0, 16}},   {2782, {0, 0, 0, 16}},   {2815, {0, 0, 0, 40}},
        {2846, {0, 0, 0, 40}},   {2847, {0, 0, 0, 1}},    {2862, {0, 0, 0, 1}},
    };
    for (const desc_case &c : cases) {
        const param_desc_t &d = param_desc_get(c.id);
        EXPECT_EQ(d.index, c.desc.index) << c.id;
        EXPECT_EQ(d.chan_type, c.desc.chan_type) << c.id;
        EXPECT_EQ(d.code, c.desc.code) << c.id;
        EXPECT_EQ(d.kind, c.desc.kind) << c.id;
    }
}

TEST_F(ParamDesc, AccessorsGiveZeroBeyondTheLastIdentifier)
{
    // 3413 is the first identifier past the end, and 0xFFFF is the largest the argument type can
    // hold.
    for (uint16_t id : {uint16_t(3413), uint16_t(4000), uint16_t(0xFFFF)}) {
        EXPECT_EQ(param_chan_index(id), 0) << id;
        EXPECT_EQ(param_chan_type(id), 0) << id;
        EXPECT_EQ(param_code(id), 0) << id;
        EXPECT_EQ(param_kind(id), 0) << id;
    }
}

TEST_F(ParamDesc, EqBandOfACode)
{
    struct band_case {
        uint8_t code;
        int32_t band;
    };
    // Bands are runs of four codes counted from 42, 83 or 191, the last run having only three.
    // Code 57 gives (57 - 42) / 4 = 3, and 113 gives (113 - 83) / 4 = 7. The codes on either side
    // of a run, such as 41 and 65, give -1.
    const std::vector<band_case> cases = {
        {42, 0},  {45, 0},  {46, 1},  {57, 3},  {58, 4},  {62, 5},   {64, 5},   {41, -1}, {65, -1},
        {82, -1}, {83, 0},  {110, 6}, {111, 7}, {113, 7}, {114, -1}, {190, -1}, {191, 0}, {210, 4},
        {211, 5}, {213, 5}, {214, -1}, {0, -1}, {236, -1},
    };
    for (const band_case &c : cases) {
        // The answer follows from the code alone: input 0 and bus 9 must agree even on codes that
        // belong to the other type.
        EXPECT_EQ(param_eq_band(1, 0, c.code), c.band) << int(c.code);
        EXPECT_EQ(param_eq_band(3, 9, c.code), c.band) << int(c.code);
    }
}

} // namespace
