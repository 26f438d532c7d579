// editor_groups: the DCA and mute-group buttons shared by the channel editors: a tap makes the
// channel (and a stereo input's right half) a member or not, the refresh shows the model's
// memberships once after a burst of words.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/pages/mixing/editor_groups.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"

namespace {

// Puts the DCA and mute buttons through the calls an editor makes: a click with a channel slot and
// an optional partner slot, and a refresh that can be restarted. SetUp fills both button arrays on
// the fixture's page, so a test starts with a complete editor_groups_t. One test goes from button
// to parameter store, the other from stored memberships back to the checked state of the buttons.
class EditorGroupsTest : public editor_test_t {
protected:
    void SetUp() override
    {
        editor_test_t::SetUp();
        for (size_t g = 0; g < EDITOR_GROUPS; ++g) {
            groups.dca_btns[g] = button_create(page);
            groups.mute_btns[g] = button_create(page);
        }
    }

    editor_groups_t groups{};
};

TEST_F(EditorGroupsTest, TapSetsTheMembershipOfTheChannelAndItsPartnerOnly)
{
    const int32_t slot = chan_slot_of(CHAN_TYPE_INPUT, 16);
    const int32_t partner = chan_slot_of(CHAN_TYPE_INPUT, 17);
    const int32_t other = chan_slot_of(CHAN_TYPE_INPUT, 18);
    // A partner_slot of -1 means the channel has no partner. DCA and mute are both tried with and
    // without one.
    const struct {
        bool dca;
        uint8_t group;
        int32_t partner_slot;
    } cases[] = {{true, 2, -1}, {false, 1, -1}, {true, 0, partner}, {false, 3, partner}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.dca ? "DCA " : "mute ") << int(c.group) << " partner " << c.partner_slot);
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        auto member = [&](int32_t s) { return c.dca ? chan_dca_member_get(c.group, s) : chan_mute_member_get(c.group, s); };
        QWidget *btn = (c.dca ? groups.dca_btns : groups.mute_btns)[c.group];
        for (bool on : {true, false}) {
            // The checked state is set before the click, and the membership afterwards has to
            // match it.
            ui_set_checked(btn, on);
            ASSERT_TRUE(editor_groups_click(&groups, btn, slot, c.partner_slot));
            EXPECT_EQ(member(slot), on ? 1 : 0);
            // Without a partner slot the neighbouring channel has to stay out of the group, even
            // when the button is on.
            EXPECT_EQ(member(partner), on && c.partner_slot >= 0 ? 1 : 0);
            EXPECT_EQ(member(other), 0);
        }
    }
    // The page is none of the group buttons, so the click is refused and the whole store stays as
    // it was.
    const auto before = param_values;
    EXPECT_FALSE(editor_groups_click(&groups, page, slot, partner));
    EXPECT_EQ(param_values, before);
}

TEST_F(EditorGroupsTest, BurstRefreshesTheButtonsOnceFromTheModel)
{
    const int32_t slot = chan_slot_of(CHAN_TYPE_BUS, 2);
    chan_dca_member_set(1, slot, 1);
    chan_mute_member_set(3, slot, 1);
    int32_t refreshes = 0;
    auto refresh = [&] {
        ++refreshes;
        editor_groups_show(&groups, slot);
    };
    editor_groups_restart(&groups, page, refresh);
    QTimer *first = groups.timer;
    ASSERT_NE(first, nullptr);
    editor_groups_restart(&groups, page, refresh);
    EXPECT_EQ(groups.timer, first) << "one timer for the burst";
    EXPECT_TRUE(first->isSingleShot());
    EXPECT_EQ(first->interval(), EDITOR_GROUPS_REFRESH_MS);
    EXPECT_FALSE(ui_is_checked(groups.dca_btns[1])) << "not before the refresh";
    // The timer pointer going back to null marks the end of the refresh. The 10000 ms are an upper
    // bound, not a fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups.timer == nullptr; }, 10000));
    EXPECT_EQ(refreshes, 1);
    for (uint8_t g = 0; g < EDITOR_GROUPS; ++g) {
        // The DCA and mute groups set above differ, so swapped arrays would fail here.
        EXPECT_EQ(ui_is_checked(groups.dca_btns[g]), g == 1) << int(g);
        EXPECT_EQ(ui_is_checked(groups.mute_btns[g]), g == 3) << int(g);
    }
}

} // namespace
