// set_mute_group and set_phantom_group: tabs, switches and members from the parameters, the
// writes of taps, stereo inputs on the mute page, ALL/NONE, the coalesced refresh, square
// members and a rendering for review.
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/pages/system/set_group.h"
#include "app/shell/page_table.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "platform/linux/window.h"

namespace {

QWidget *sg_page = nullptr;
const page_desc_t *sg_desc = nullptr;

void sg_forward(uint16_t id, uint16_t value, uint8_t pushed)
{
    if (sg_page && sg_desc)
        sg_desc->param_changed(sg_page, id, value, pushed);
}

class SetGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        sync_write_bits.fill(0);
        saved_events = model_events();
        model_events_t events = saved_events;
        events.param_changed = sg_forward;
        model_events_install(&events);
        page_registry_init();
        ASSERT_TRUE(page_register(&set_mute_group_page_desc));
        ASSERT_TRUE(page_register(&set_phantom_group_page_desc));
        parent = ui_box_create(window_screen());
        ui_set_box(parent, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        parent->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        parent->show();
        const int32_t ids[] = {PAGE_ID_SET_MUTE_GROUP, PAGE_ID_SET_PHANTOM_GROUP};
        container = page_container_create(parent, ids, 2);
    }
    void TearDown() override
    {
        sg_page = nullptr;
        sg_desc = nullptr;
        delete parent;
        model_events_install(&saved_events);
        page_registry_init();
    }

    set_mute_group_t *show_mute()
    {
        page_container_show(container, PAGE_ID_SET_MUTE_GROUP, PAGE_ARG_NONE);
        sg_page = page_container_get_current_obj(container);
        sg_desc = &set_mute_group_page_desc;
        return page_record_get<set_mute_group_t>(sg_page);
    }
    set_phantom_group_t *show_phantom()
    {
        page_container_show(container, PAGE_ID_SET_PHANTOM_GROUP, PAGE_ARG_NONE);
        sg_page = page_container_get_current_obj(container);
        sg_desc = &set_phantom_group_page_desc;
        return page_record_get<set_phantom_group_t>(sg_page);
    }
    void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

    model_events_t saved_events{};
    QWidget *parent = nullptr;
    QWidget *container = nullptr;
};

TEST_F(SetGroupTest, MuteMembersAreTheListedChannelsInBlockOrder)
{
    set_mute_group_t *rec = show_mute();
    ASSERT_NE(rec, nullptr);
    struct case_t {
        QWidget *member;
        uint8_t type;
        uint8_t index;
    };
    const case_t cases[] = {
        {rec->inputs[0], 1, 0},  {rec->inputs[15], 1, 15}, {rec->stereo[0], 1, 16}, {rec->stereo[1], 1, 18},
        {rec->stereo[2], 1, 24}, {rec->stereo[3], 2, 0},   {rec->stereo[4], 2, 1},  {rec->aux[7], 3, 7},
        {rec->mains[0], 3, 8},   {rec->mains[1], 3, 9},
    };
    for (const case_t &c : cases) {
        EXPECT_EQ(set_group_member_chan(c.member), (c.index << 8) | c.type);
        EXPECT_EQ(std::string(button_get_text(c.member)), std::string(chan_name(c.type, c.index)));
    }
    EXPECT_EQ(rec->selected, 0);
    EXPECT_TRUE(ui_is_checked(rec->tabs[0]));
}

TEST_F(SetGroupTest, MemberTapsWriteTheSelectedGroupAndStereoInputsBothHalves)
{
    set_mute_group_t *rec = show_mute();
    tap(rec->tabs[2]);
    EXPECT_EQ(rec->selected, 2);
    tap(rec->stereo[0]); // CH17/18
    EXPECT_TRUE(chan_mute_member_get(2, 16));
    EXPECT_TRUE(chan_mute_member_get(2, 17));
    EXPECT_FALSE(chan_mute_member_get(0, 16));
    tap(rec->aux[1]);
    EXPECT_TRUE(chan_mute_member_get(2, chan_slot_of(CHAN_TYPE_BUS, 1)));
    tap(rec->stereo[0]);
    EXPECT_FALSE(chan_mute_member_get(2, 16));
    EXPECT_FALSE(chan_mute_member_get(2, 17));
    // Another tab shows that group's members.
    tap(rec->tabs[0]);
    EXPECT_FALSE(ui_is_checked(rec->aux[1]));
    tap(rec->tabs[2]);
    EXPECT_TRUE(ui_is_checked(rec->aux[1]));
}

TEST_F(SetGroupTest, AllMutedAndUnmuteCoverEveryMember)
{
    set_mute_group_t *rec = show_mute();
    tap(rec->tabs[1]);
    tap(rec->all_btn);
    for (int32_t slot : {0, 15, 16, 17, 18, 19, 24, 25, 26, 27, 28, 35, 36, 37})
        EXPECT_TRUE(chan_mute_member_get(1, slot)) << slot;
    EXPECT_FALSE(chan_mute_member_get(1, 20)) << "input 20 is not listed";
    EXPECT_FALSE(chan_mute_member_get(0, 0)) << "other groups untouched";
    for (QWidget *m : rec->inputs)
        EXPECT_TRUE(ui_is_checked(m));
    for (QWidget *m : rec->mains)
        EXPECT_TRUE(ui_is_checked(m));
    tap(rec->none_btn);
    for (int32_t slot : {0, 15, 16, 17, 24, 25, 26, 27, 28, 35, 36, 37})
        EXPECT_FALSE(chan_mute_member_get(1, slot)) << slot;
    EXPECT_FALSE(ui_is_checked(rec->aux[3]));
}

TEST_F(SetGroupTest, SwitchesWriteAndShowTheStoredValue)
{
    set_mute_group_t *rec = show_mute();
    const uint16_t sw3 = param_id(CHAN_TYPE_MUTE_GROUP, 3, MUTE_GROUP_CODE_SWITCH);
    tap(rec->switches[3]);
    EXPECT_EQ(param_get(sw3), 1);
    EXPECT_TRUE(sync_bit_test(sync_write_bits, sw3));
    // The mixer rejects the change: the next refresh shows the stored value.
    param_store(sw3, 0);
    set_mute_group_refresh(rec);
    EXPECT_FALSE(ui_is_checked(rec->switches[3]));
}

TEST_F(SetGroupTest, ABurstOfGroupChangesGivesOneRefresh)
{
    set_mute_group_t *rec = show_mute();
    const uint16_t sw1 = param_id(CHAN_TYPE_MUTE_GROUP, 1, MUTE_GROUP_CODE_SWITCH);
    param_store(sw1, 1);
    set_mute_group_param_changed(sg_page, sw1, 1, 1);
    ASSERT_NE(rec->refresh_timer, nullptr);
    QTimer *first = rec->refresh_timer;
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->interval(), SET_GROUP_REFRESH_MS);
    chan_mute_member_set(0, 3, 1); // notifies through the store
    set_mute_group_param_changed(sg_page, param_id(CHAN_TYPE_DCA, 0, 221), 1, 1);
    EXPECT_EQ(rec->refresh_timer, first) << "one timer for the burst";
    EXPECT_FALSE(ui_is_checked(rec->switches[1]));
    QTRY_VERIFY_WITH_TIMEOUT(rec->refresh_timer == nullptr, 10000);
    EXPECT_TRUE(ui_is_checked(rec->switches[1]));
    EXPECT_TRUE(ui_is_checked(rec->inputs[3]));
}

TEST_F(SetGroupTest, PhantomPageHasTheSixteenInputsAndItsOwnWords)
{
    set_phantom_group_t *rec = show_phantom();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(set_group_member_chan(rec->members[15]), (15 << 8) | 1);
    tap(rec->tabs[3]);
    tap(rec->members[4]);
    EXPECT_TRUE(chan_phantom_member_get(3, 4));
    EXPECT_FALSE(chan_mute_member_get(3, 4));
    tap(rec->all_btn);
    for (int32_t slot = 0; slot < 16; ++slot)
        EXPECT_TRUE(chan_phantom_member_get(3, slot)) << slot;
    tap(rec->none_btn);
    for (int32_t slot = 0; slot < 16; ++slot)
        EXPECT_FALSE(chan_phantom_member_get(3, slot)) << slot;
    tap(rec->switches[0]);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_PHANTOM_GROUP, 0, PHANTOM_GROUP_CODE_SWITCH)), 1);
    // Mute-group words do not refresh the phantom page.
    QTRY_VERIFY_WITH_TIMEOUT(rec->refresh_timer == nullptr, 10000);
    set_phantom_group_param_changed(sg_page, param_id(CHAN_TYPE_MUTE_GROUP, 0, 226), 1, 1);
    EXPECT_EQ(rec->refresh_timer, nullptr);
    set_phantom_group_param_changed(sg_page, param_id(CHAN_TYPE_PHANTOM_GROUP, 0, 231), 1, 1);
    EXPECT_NE(rec->refresh_timer, nullptr);
}

TEST_F(SetGroupTest, EnterRelabelsMembersWithTheUserNames)
{
    set_mute_group_t *rec = show_mute();
    names_chan_set(chan_slot_of(CHAN_TYPE_BUS, 2), "Wedge");
    set_mute_group_enter(sg_page);
    EXPECT_EQ(std::string(button_get_text(rec->aux[2])), "Wedge");
}

TEST_F(SetGroupTest, MembersBecomeSquareUpToTheLimit)
{
    set_mute_group_t *rec = show_mute();
    QTRY_VERIFY_WITH_TIMEOUT(rec->square_timer == nullptr && rec->inputs[0]->width() > 0, 10000);
    set_mute_group_square_timer_cb(rec);
    QCoreApplication::processEvents();
    for (QWidget *m : {rec->inputs[0], rec->stereo[0], rec->stereo[3], rec->aux[0], rec->mains[0]}) {
        const int32_t expect = std::min(static_cast<int32_t>(0.8 * m->width()), SET_GROUP_MEMBER_MAX_H);
        EXPECT_EQ(ui_style(m)->h, expect);
    }
    set_phantom_group_t *ph = show_phantom();
    QTRY_VERIFY_WITH_TIMEOUT(ph->square_timer == nullptr && ph->members[0]->width() > 0, 10000);
}

} // namespace
