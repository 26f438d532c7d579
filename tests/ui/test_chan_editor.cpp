// chan_editor: how the shared update step routes a changed word to the editor's slots (every
// slot may be empty), and the VOL fader following its target.
#include <gtest/gtest.h>

#include <vector>

#include "app/model/chan.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_editor.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"

namespace {

// What the recording slots saw: the ids in order of arrival for the bank and own slots, and the
// number of calls for the group refresh.
struct ce_seen_t {
    std::vector<uint16_t> bank, own;
    int32_t groups = 0;
};
// The recording lambdas capture nothing and cannot reach the fixture, so they report through this
// global. Reset it before each step that is checked.
ce_seen_t ce_seen;

// Slots that stay null here must be skipped by the editor.
const chan_editor_ops_t ce_recording_ops = {
    .shown_id = nullptr,
    .partner_param = nullptr,
    .bank_param = [](chan_editor_t *, uint16_t id, uint16_t, uint8_t, uint8_t, uint8_t) { ce_seen.bank.push_back(id); },
    .own_param = [](chan_editor_t *, uint16_t id, uint16_t, uint8_t) { ce_seen.own.push_back(id); },
    .groups_changed = [](chan_editor_t *) { ++ce_seen.groups; },
    .other_param = nullptr,
    .meter = nullptr,
};
const chan_editor_ops_t ce_empty_ops = {};

class ChanEditorTest : public editor_test_t {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the strip is created on its page.
        editor_test_t::SetUp();
        ce_seen = {};
        strip_t *strip = strip_create(page);
        ed.vol_strip = strip;
        ed.vol_fader = strip_get_fader(strip);
        ed.knob_group.reset(choice_group_create(nullptr, 0));
    }
    void TearDown() override
    {
        // Released before the base TearDown, in the reverse order of SetUp.
        ed.knob_group.reset();
        editor_test_t::TearDown();
    }
    uint16_t bus_id(uint8_t index, uint8_t code) const { return param_id(CHAN_TYPE_BUS, index, code); }

    chan_editor_t ed{};
};

TEST_F(ChanEditorTest, ChangedWordsReachTheBankTheOwnSlotAndTheGroupRefresh)
{
    chan_editor_init(&ed, page, CHAN_TYPE_BUS, &ce_recording_ops);
    // Puts the editor on bus 2, which decides below which ids count as its own.
    chan_editor_message(&ed, 2);
    struct row_t {
        uint16_t id;
        bool own;
        bool groups;
    };
    // Each id reaches the bank slot. Only the delay of bus 2 is the editor's own: bus 3 has
    // another index, and input 2 has the same index but another type. The DCA member words and the
    // mute words, tested at both ends of their ranges, refresh the groups, while a DCA's level and
    // its last notify word do not.
    const row_t rows[] = {
        {bus_id(2, BUS_CODE_DELAY), true, false},
        {bus_id(3, BUS_CODE_DELAY), false, false},
        {param_id(CHAN_TYPE_INPUT, 2, INPUT_CODE_DELAY), false, false},
        {param_id(CHAN_TYPE_DCA, 0, DCA_CODE_MEMBERS_FIRST), false, true},
        {param_id(CHAN_TYPE_DCA, 3, DCA_CODE_MEMBERS_LAST), false, true},
        {param_id(CHAN_TYPE_DCA, 3, DCA_CODE_NOTIFY_LAST), false, false},
        {param_id(CHAN_TYPE_DCA, 1, DCA_CODE_LEVEL), false, false},
        {PARAM_MUTE_WORD_FIRST, false, true},
        {PARAM_MUTE_WORD_LAST, false, true},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.id);
        ce_seen = {};
        chan_editor_param_changed(&ed, row.id, param_get(row.id));
        EXPECT_EQ(ce_seen.bank, std::vector<uint16_t>{row.id});
        EXPECT_EQ(ce_seen.own, row.own ? std::vector<uint16_t>{row.id} : std::vector<uint16_t>{});
        EXPECT_EQ(ce_seen.groups, row.groups ? 1 : 0);
    }
}

TEST_F(ChanEditorTest, EmptySlotsStillLetTheVolFaderFollowItsTarget)
{
    chan_editor_init(&ed, page, CHAN_TYPE_BUS, &ce_empty_ops);
    chan_editor_message(&ed, 1);
    const uint16_t level = bus_id(1, BUS_CODE_LEVEL);
    // The message has aimed the encoder at the level of bus 1, the parameter the VOL fader
    // follows.
    ASSERT_EQ(ed.enc_target, level);
    const uint16_t low = value_float_to_raw(VALUE_KIND_FADER, -30.0);
    const uint16_t high = value_float_to_raw(VALUE_KIND_FADER, -10.0);

    param_values[level] = low;
    // The three ids take the routes for an own parameter, a DCA member word and a mute word, each
    // ending at a null slot. None may crash or move the fader off its level.
    for (uint16_t id : {level, param_id(CHAN_TYPE_DCA, 0, DCA_CODE_MEMBERS_FIRST), PARAM_MUTE_WORD_FIRST})
        chan_editor_param_changed(&ed, id, param_get(id));
    EXPECT_FLOAT_EQ(fader_get_value(ed.vol_fader), static_cast<float>(param_get_float(level)));

    // The VOL fader's own write does not move it back.
    param_values[level] = high;
    // While this flag is set, the fader stays at -30 although the store already holds -10. Once it
    // is cleared, the same call moves the fader.
    ed.vol_dragging = 1;
    chan_editor_param_changed(&ed, level, high);
    EXPECT_FLOAT_EQ(fader_get_value(ed.vol_fader), static_cast<float>(value_raw_to_float(VALUE_KIND_FADER, low)));
    ed.vol_dragging = 0;
    chan_editor_param_changed(&ed, level, high);
    EXPECT_FLOAT_EQ(fader_get_value(ed.vol_fader), static_cast<float>(param_get_float(level)));

    // The meter timer is created even though the meter slot is empty, and leaving the editor must
    // clear the pointer.
    chan_editor_meter_start(&ed, 100);
    ASSERT_NE(ed.meter_timer, nullptr);
    chan_editor_leave(&ed);
    EXPECT_EQ(ed.meter_timer, nullptr);
}

} // namespace
