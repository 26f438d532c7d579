// set_mute_group and set_phantom_group: tabs, switches and members from the parameters, the
// writes of taps, stereo inputs on the mute page, ALL/NONE, the coalesced refresh, square
// members and a rendering for review.
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/pages/system/set_group.h"
#include "app/shell/page_table.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"

namespace {

// The event hook is a plain function without a context argument, so the shown page and its
// description are kept in globals. Both are null while no page is shown.
QWidget *sg_page = nullptr;
const page_desc_t *sg_desc = nullptr;

// Passes model changes on to the shown page, so a tap's write comes back to the page as a
// notification. Changes that arrive before a page is shown, or during teardown, are dropped.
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
        // Keeps the installed hooks for TearDown. The changed set starts as a copy of them, so
        // only param_changed differs during a test.
        saved_events = model_events();
        model_events_t events = saved_events;
        events.param_changed = sg_forward;
        model_events_install(&events);
        page_registry_init();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its pages.
        ASSERT_TRUE(page_register(&set_mute_group_page_desc));
        ASSERT_TRUE(page_register(&set_phantom_group_page_desc));
        parent = ui_box_create(window_screen());
        ui_set_box(parent, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        parent->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        parent->show();
        // Both pages share one container, which lets a test switch from one to the other.
        const int32_t ids[] = {PAGE_ID_SET_MUTE_GROUP, PAGE_ID_SET_PHANTOM_GROUP};
        container = page_container_create(parent, ids, 2);
    }
    void TearDown() override
    {
        // Cleared before the widgets are deleted, so that a change reported during destruction is
        // not forwarded to a dying page.
        sg_page = nullptr;
        sg_desc = nullptr;
        delete parent;
        model_events_install(&saved_events);
        page_registry_init();
    }

    // Shows the page first and sets the globals afterwards, because the page object is asked from
    // the container once it is current. control() and running_timers() look at whichever page was
    // shown last.
    void show_mute()
    {
        page_container_show(container, PAGE_ID_SET_MUTE_GROUP, PAGE_ARG_NONE);
        sg_page = page_container_get_current_obj(container);
        sg_desc = &set_mute_group_page_desc;
        ASSERT_NE(control("tabs", 0), nullptr);
    }
    void show_phantom()
    {
        page_container_show(container, PAGE_ID_SET_PHANTOM_GROUP, PAGE_ARG_NONE);
        sg_page = page_container_get_current_obj(container);
        sg_desc = &set_phantom_group_page_desc;
        ASSERT_NE(control("members", 0), nullptr);
    }
    // The shown page's controls, by name.
    static QWidget *control(const char *name) { return find_named(sg_page, name); }
    static QWidget *control(const char *name, size_t i) { return find_named(sg_page, name, i); }
    // Collects the first count controls of a row. A missing one is entered as null, so count must
    // not exceed the row's length where the result is dereferenced.
    static std::vector<QWidget *> row(const char *name, size_t count)
    {
        std::vector<QWidget *> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(control(name, i));
        return out;
    }
    // The page's timers that are running: the coalesced refresh and the squaring of the members.
    static std::vector<QTimer *> running_timers()
    {
        std::vector<QTimer *> out;
        for (QTimer *t : sg_page->findChildren<QTimer *>())
            if (t->isActive())
                out.push_back(t);
        return out;
    }
    void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

    model_events_t saved_events{};
    QWidget *parent = nullptr;
    QWidget *container = nullptr;
};

TEST_F(SetGroupTest, MuteMembersAreTheListedChannelsInBlockOrder)
{
    show_mute();
    struct case_t {
        const char *row;
        size_t i;
        uint8_t type;
        uint8_t index;
    };
    // Each case gives a row, a position in it, and the channel type and index expected there.
    // Stereo 0 to 2 stand for input pairs and name the first half (16, 18, 24); stereo 3 and 4 are
    // channels 0 and 1 of type 2. The mains are indices 8 and 9 of the type that also supplies the
    // aux row.
    const case_t cases[] = {
        {"inputs", 0, 1, 0},  {"inputs", 15, 1, 15}, {"stereo", 0, 1, 16}, {"stereo", 1, 1, 18},
        {"stereo", 2, 1, 24}, {"stereo", 3, 2, 0},   {"stereo", 4, 2, 1},  {"aux", 7, 3, 7},
        {"mains", 0, 3, 8},   {"mains", 1, 3, 9},
    };
    for (const case_t &c : cases) {
        QWidget *member = control(c.row, c.i);
        ASSERT_NE(member, nullptr) << c.row << c.i;
        // The index sits in the high byte and the type in the low one: stereo 2 is input 24 of
        // type 1, so 24 * 256 + 1 = 6145.
        EXPECT_EQ(set_group_member_chan(member), (c.index << 8) | c.type);
        EXPECT_EQ(std::string(button_get_text(qobject_cast<button_t *>(member))),
                  std::string(chan_name(c.type, c.index)));
    }
    // One past the end of each row is null, which fixes the row lengths at 16, 5 and 2.
    EXPECT_EQ(control("inputs", 16), nullptr);
    EXPECT_EQ(control("stereo", 5), nullptr);
    EXPECT_EQ(control("mains", 2), nullptr);
    EXPECT_TRUE(ui_is_checked(control("tabs", 0))) << "the first group is chosen";
    for (size_t g = 1; g < SET_GROUP_COUNT; ++g)
        EXPECT_FALSE(ui_is_checked(control("tabs", g))) << g;
}

TEST_F(SetGroupTest, MemberTapsWriteTheSelectedGroupAndStereoInputsBothHalves)
{
    show_mute();
    // Tabs count from 0 and exclude each other; the member taps that follow write to group 2 only.
    tap(control("tabs", 2));
    EXPECT_TRUE(ui_is_checked(control("tabs", 2)));
    EXPECT_FALSE(ui_is_checked(control("tabs", 0)));
    tap(control("stereo", 0)); // CH17/18
    EXPECT_TRUE(chan_mute_member_get(2, 16));
    EXPECT_TRUE(chan_mute_member_get(2, 17));
    EXPECT_FALSE(chan_mute_member_get(0, 16));
    tap(control("aux", 1));
    // Membership is asked by slot, a number that runs across the channel types, so a bus index has
    // to be converted first.
    EXPECT_TRUE(chan_mute_member_get(2, chan_slot_of(CHAN_TYPE_BUS, 1)));
    tap(control("stereo", 0));
    EXPECT_FALSE(chan_mute_member_get(2, 16));
    EXPECT_FALSE(chan_mute_member_get(2, 17));
    // Another tab shows that group's members.
    tap(control("tabs", 0));
    // The buttons follow the chosen tab. Aux 1 is still a member of group 2, and shows again when
    // that tab returns.
    EXPECT_FALSE(ui_is_checked(control("aux", 1)));
    tap(control("tabs", 2));
    EXPECT_TRUE(ui_is_checked(control("aux", 1)));
}

TEST_F(SetGroupTest, AllMutedAndUnmuteCoverEveryMember)
{
    show_mute();
    tap(control("tabs", 1));
    tap(control("all_btn"));
    // The list holds both halves of the stereo inputs (16 and 17, 18 and 19, 24 and 25), since one
    // button has to write two slots.
    for (int32_t slot : {0, 15, 16, 17, 18, 19, 24, 25, 26, 27, 28, 35, 36, 37})
        EXPECT_TRUE(chan_mute_member_get(1, slot)) << slot;
    EXPECT_FALSE(chan_mute_member_get(1, 20)) << "input 20 is not listed";
    EXPECT_FALSE(chan_mute_member_get(0, 0)) << "other groups untouched";
    // Read straight after the tap, without waiting for the coalesced refresh: ALL updates the
    // buttons at once.
    for (QWidget *m : row("inputs", SET_GROUP_INPUTS))
        EXPECT_TRUE(ui_is_checked(m));
    for (QWidget *m : row("mains", SET_GROUP_MAIN))
        EXPECT_TRUE(ui_is_checked(m));
    tap(control("none_btn"));
    for (int32_t slot : {0, 15, 16, 17, 24, 25, 26, 27, 28, 35, 36, 37})
        EXPECT_FALSE(chan_mute_member_get(1, slot)) << slot;
    EXPECT_FALSE(ui_is_checked(control("aux", 3)));
}

TEST_F(SetGroupTest, SwitchesWriteAndShowTheStoredValue)
{
    show_mute();
    const uint16_t sw3 = param_id(CHAN_TYPE_MUTE_GROUP, 3, MUTE_GROUP_CODE_SWITCH);
    tap(control("switches", 3));
    EXPECT_EQ(param_get(sw3), 1);
    // A tap must do both: store the value and queue it for sending.
    EXPECT_TRUE(sync_bit_test(sync_write_bits, sw3));
    // The mixer rejects the change: the next refresh shows the stored value.
    param_store(sw3, 0);
    // Entering redraws at once from the store. The button was still checked from the tap, so it
    // has to give way to the stored 0.
    set_mute_group_enter(sg_page);
    EXPECT_FALSE(ui_is_checked(control("switches", 3)));
}

TEST_F(SetGroupTest, ABurstOfGroupChangesGivesOneRefresh)
{
    show_mute();
    // Lets the squaring of the members finish first; its timer would otherwise be counted with the
    // refresh timer below.
    QTRY_VERIFY_WITH_TIMEOUT(running_timers().empty(), 10000);
    const uint16_t sw1 = param_id(CHAN_TYPE_MUTE_GROUP, 1, MUTE_GROUP_CODE_SWITCH);
    param_store(sw1, 1);
    set_mute_group_param_changed(sg_page, sw1, 1, 1);
    const std::vector<QTimer *> first = running_timers();
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0]->interval(), SET_GROUP_REFRESH_MS);
    // This change and the next arrive while the refresh timer is running. Comparing the lists of
    // pointers shows that the same timer carries on and no second one is started.
    chan_mute_member_set(0, 3, 1); // notifies through the store
    set_mute_group_param_changed(sg_page, param_id(CHAN_TYPE_DCA, 0, 221), 1, 1);
    EXPECT_EQ(running_timers(), first) << "one timer for the burst";
    // The store already holds 1, but the button lags behind until the timer fires.
    EXPECT_FALSE(ui_is_checked(control("switches", 1)));
    QTRY_VERIFY_WITH_TIMEOUT(running_timers().empty(), 10000);
    EXPECT_TRUE(ui_is_checked(control("switches", 1)));
    EXPECT_TRUE(ui_is_checked(control("inputs", 3)));
}

TEST_F(SetGroupTest, PhantomPageHasTheSixteenInputsAndItsOwnWords)
{
    show_phantom();
    EXPECT_EQ(set_group_member_chan(control("members", 15)), (15 << 8) | 1);
    EXPECT_EQ(control("members", 16), nullptr);
    tap(control("tabs", 3));
    tap(control("members", 4));
    EXPECT_TRUE(chan_phantom_member_get(3, 4));
    // Same group and slot on the mute side: the two kinds of group keep separate membership.
    EXPECT_FALSE(chan_mute_member_get(3, 4));
    tap(control("all_btn"));
    for (int32_t slot = 0; slot < 16; ++slot)
        EXPECT_TRUE(chan_phantom_member_get(3, slot)) << slot;
    tap(control("none_btn"));
    for (int32_t slot = 0; slot < 16; ++slot)
        EXPECT_FALSE(chan_phantom_member_get(3, slot)) << slot;
    tap(control("switches", 0));
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_PHANTOM_GROUP, 0, PHANTOM_GROUP_CODE_SWITCH)), 1);
    // Mute-group words do not refresh the phantom page.
    QTRY_VERIFY_WITH_TIMEOUT(running_timers().empty(), 10000);
    set_phantom_group_param_changed(sg_page, param_id(CHAN_TYPE_MUTE_GROUP, 0, 226), 1, 1);
    EXPECT_TRUE(running_timers().empty());
    // The counterpart of the check above: a phantom word does start the timer, and does so within
    // the call.
    set_phantom_group_param_changed(sg_page, param_id(CHAN_TYPE_PHANTOM_GROUP, 0, 231), 1, 1);
    EXPECT_EQ(running_timers().size(), 1U);
}

TEST_F(SetGroupTest, EnterRelabelsMembersWithTheUserNames)
{
    show_mute();
    names_chan_set(chan_slot_of(CHAN_TYPE_BUS, 2), "Wedge");
    // Names are read on entering, so the page is entered again after the change.
    set_mute_group_enter(sg_page);
    EXPECT_EQ(std::string(button_get_text(qobject_cast<button_t *>(control("aux", 2)))), "Wedge");
}

TEST_F(SetGroupTest, MembersBecomeSquareUpToTheLimit)
{
    // Once the members are laid out and the squaring has run, each is as high as 0.8 of its
    // width, capped.
    const auto squared = [](const std::vector<QWidget *> &members) {
        for (QWidget *m : members) {
            const int32_t expect = std::min(static_cast<int32_t>(0.8 * m->width()), SET_GROUP_MEMBER_MAX_H);
            if (m->width() <= 0 || ui_style(m)->h != expect)
                return false;
        }
        return true;
    };
    show_mute();
    // One member from each row, with stereo taken twice because it mixes input pairs and channels
    // of type 2.
    const std::vector<QWidget *> mute = {control("inputs", 0), control("stereo", 0), control("stereo", 3),
                                         control("aux", 0), control("mains", 0)};
    QTRY_VERIFY_WITH_TIMEOUT(running_timers().empty() && squared(mute), 10000);
    // Moves the globals to the phantom page, so the timers and members checked next are that
    // page's.
    show_phantom();
    QTRY_VERIFY_WITH_TIMEOUT(running_timers().empty() && squared(row("members", SET_GROUP_INPUTS)), 10000);
}

} // namespace
