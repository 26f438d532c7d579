// The DCA editor inside a page tree of small stand-in containers: what opening a DCA shows,
// member taps (stereo inputs as pairs), CLEAR, the ON switches and strips, the refresh after
// group changes, renaming and the two views.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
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
#include "app/model/value.h"
#include "app/pages/mixing/edit_dca_internal.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/choice_group.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/strip.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"

namespace {

// The DCA number counts from 0: dca_id(2, DCA_CODE_LEVEL) is the level word of the DCA whose
// built-in name is "DCA3".
uint16_t dca_id(uint8_t dca, uint8_t code)
{
    return param_id(CHAN_TYPE_DCA, dca, code);
}

// Each test starts with default parameters and a newly built page tree. page and rec stay null
// until open() has run, and strip() and member() go through rec, so open() has to come before
// them. Parameters and names the page should find when it is shown are stored before open().
class EditDcaTest : public ::testing::Test {
protected:
    // Runs once ahead of the first test, so what it sets up has to outlast the core_reset() in
    // each SetUp() and TearDown().
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
        res_fonts_init();
    }

    void SetUp() override
    {
        core_reset();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        // Through this hook a tap's own write comes back to the editor and starts its refresh
        // timer. Without it, the tests that wait for the refresh after a tap would look at buttons
        // that nobody updates.
        const model_events_t events{.param_changed = top_page_param_changed};
        model_events_install(&events);
        page_registry_init();
        // The stand-in containers above the DCA editor and the other editors beside it.
        standin_tree_register({
            {PAGE_ID_HOME, {PAGE_ID_BRIEF_CONT, PAGE_ID_EDIT_CONT}},
            {PAGE_ID_BRIEF_CONT},
            {PAGE_ID_EDIT_CONT, {PAGE_ID_EDIT_INPUT, PAGE_ID_EDIT_OUTPUT, PAGE_ID_EDIT_EFX, PAGE_ID_EDIT_DCA}},
            {PAGE_ID_EDIT_INPUT},
            {PAGE_ID_EDIT_OUTPUT},
            {PAGE_ID_EDIT_EFX},
        });
        // The tree above names PAGE_ID_EDIT_DCA as a child of the edit container but has no entry
        // for it; the real editor fills that place.
        page_register(&edit_dca_page_desc);
        ui_root_create();
        window_screen()->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    }

    void TearDown() override
    {
        // Closed while the widgets still exist. A rename test that stops early can leave the text
        // entry open, and it must not reach into the next test.
        textentry_close();
        ui_root_destroy();
        core_reset();
    }

    // Opens the editor of a DCA the way the other pages do.
    void open(uint8_t dca)
    {
        // The DCA is chosen first; the walk after it only finds the widgets. page_goto() gives the
        // home widget, home's current child is the edit container, and the current child of that
        // is the editor.
        page_open_chan_editor(CHAN_TYPE_DCA, dca);
        QWidget *home = page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
        QWidget *edit = nullptr;
        page_root_get_current(home, 0, &edit);
        ASSERT_NE(edit, nullptr);
        page_root_get_current(edit, 0, &page);
        rec = page_record_get<edit_dca_t>(page);
        ASSERT_NE(rec, nullptr);
        // Delivers the posted events, layout included, so that later clicks meet widgets in their
        // final places.
        QCoreApplication::processEvents();
    }

    strip_t *strip(int d) const { return qobject_cast<strip_t *>(rec->strips[static_cast<size_t>(d)]); }
    static std::string text_of(QWidget *btn) { return button_get_text(qobject_cast<const button_t *>(btn)); }

    // The member button of a channel.
    QWidget *member(uint8_t type, uint8_t index) const
    {
        // The property packs the type into the high byte and the index into the low byte: type 1,
        // index 18 is 0x112. If no button carries the channel the result is null, which callers
        // have to expect.
        for (const edit_dca_member_list_t &list : rec->lists) {
            for (int32_t i = 0; i < list.count; ++i) {
                if (list.btns[i]->property(EDIT_DCA_CHAN_PROP).toInt() == ((type << 8) | index))
                    return list.btns[i];
            }
        }
        return nullptr;
    }

    QWidget *page = nullptr;
    edit_dca_t *rec = nullptr;
};

TEST_F(EditDcaTest, OpeningADcaShowsItsMembersAndAllLevels)
{
    chan_dca_member_set(3, 2, 1);                       // CH3
    // Only slot 18 is passed, the first of the pair, and that has to be enough to check the pair's
    // one button.
    chan_dca_member_set(3, 18, 1);                      // CH19 (stereo CH19/20)
    chan_dca_member_set(3, CHAN_SLOT_FX + 1, 1);        // FX2
    chan_dca_member_set(3, CHAN_SLOT_BUS + 7, 1);       // AUX8
    // A decoy: button 0x105 must stay unchecked, because the page shows DCA 3 and not DCA 1.
    chan_dca_member_set(1, 5, 1);                       // CH6 in another DCA only
    const float levels[] = {-5.0f, -10.0f, 0.0f, -40.0f};
    for (uint8_t d = 0; d < 4; ++d)
        param_values[dca_id(d, DCA_CODE_LEVEL)] = value_float_to_raw(VALUE_KIND_FADER, levels[d]);
    param_values[dca_id(2, DCA_CODE_ON)] = 0;
    param_values[dca_id(0, DCA_CODE_ON)] = 1;
    // Drops writes that the setup above may have queued, so that the scan at the end of the test
    // sees only what the page itself wrote.
    sync_cancel_all();

    open(3);
    EXPECT_EQ(rec->index, 3);
    EXPECT_EQ(choice_group_get_selected(rec->dca_group.get()), rec->dca_btns[3]);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(ui_is_checked(rec->dca_btns[static_cast<size_t>(d)]), d == 3) << d;
        // The level passed through an integer raw word on its way to the fader, hence a tolerance
        // instead of an exact match.
        EXPECT_NEAR(fader_get_value(strip_get_fader(strip(d))), levels[d], 0.05f) << d;
    }
    for (const edit_dca_member_list_t &list : rec->lists) {
        for (int32_t i = 0; i < list.count; ++i) {
            const int chan = list.btns[i]->property(EDIT_DCA_CHAN_PROP).toInt();
            // The four members set above in packed form: 0x102 is CH3, 0x112 the pair CH19/20,
            // 0x201 FX2 and 0x307 AUX8.
            const bool expected = chan == 0x102 || chan == 0x112 || chan == 0x201 || chan == 0x307;
            EXPECT_EQ(ui_is_checked(list.btns[i]), expected) << std::hex << chan;
        }
    }
    EXPECT_TRUE(ui_is_checked(rec->on_btns[0]));
    EXPECT_EQ(text_of(rec->on_btns[0]), "ON");
    EXPECT_FALSE(ui_is_checked(rec->on_btns[2]));
    EXPECT_EQ(text_of(rec->on_btns[2]), "OFF");
    // Despite its name, the strip's off button is checked while the DCA is on, in the same sense
    // as the ON button of the page.
    EXPECT_FALSE(strip_get_off_btn(strip(2))->isChecked());
    EXPECT_EQ(text_of(strip_get_off_btn(strip(2))), "OFF");
    EXPECT_EQ(text_of(strip_get_off_btn(strip(0))), "ON");
    // The page wrote nothing by showing.
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        ASSERT_FALSE(sync_write_pending(static_cast<uint16_t>(id))) << id;
}

TEST_F(EditDcaTest, MemberTapsWriteTheSelectedDcaAndStereoPairsAsOne)
{
    struct case_t {
        uint8_t type, index;
        std::vector<int32_t> members;
    };
    // A tap has to change exactly the listed slots. Inputs 0 and 15 are single channels and 16 is
    // the first stereo input, so 15 and 16 test both sides of that border.
    const case_t cases[] = {
        {1, 0, {0}},
        {1, 15, {15}},
        {1, 16, {16, 17}}, // CH17/18
        {1, 18, {18, 19}}, // CH19/20
        {1, 24, {24, 25}}, // DIGI
        {2, 1, {CHAN_SLOT_FX + 1}},
        {3, 4, {CHAN_SLOT_BUS + 4}},
    };
    open(1);
    for (const case_t &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << "/" << int(c.index));
        QWidget *btn = member(c.type, c.index);
        ASSERT_NE(btn, nullptr);
        QTest::mouseClick(btn, Qt::LeftButton);
        EXPECT_TRUE(ui_is_checked(btn));
        for (int32_t slot = 0; slot < CHAN_SLOT_COUNT; ++slot) {
            // Compares the whole slot range instead of just the expected members, so a tap that
            // also set a neighbour, or wrote to DCA 0, would be noticed.
            const bool in = std::find(c.members.begin(), c.members.end(), slot) != c.members.end();
            EXPECT_EQ(chan_dca_member_get(1, slot), in ? 1 : 0) << "slot " << slot;
            EXPECT_EQ(chan_dca_member_get(0, slot), 0) << "slot " << slot;
        }
        // One member word holds 16 slots, so slot 24 is in word 24 / 16 = 1, the second. The pairs
        // begin at even slots and never straddle two words, which makes testing the first slot
        // enough.
        EXPECT_TRUE(sync_write_pending(static_cast<uint16_t>(dca_id(1, DCA_CODE_MEMBERS_FIRST) + c.members[0] / 16)));
        // The second tap takes the members out again. The next case relies on it, since its scan
        // expects no slots but its own.
        QTest::mouseClick(btn, Qt::LeftButton);
        EXPECT_FALSE(ui_is_checked(btn));
        for (int32_t slot : c.members)
            EXPECT_EQ(chan_dca_member_get(1, slot), 0);
    }
}

TEST_F(EditDcaTest, ClearEmptiesOnlyTheSelectedDca)
{
    for (uint8_t d = 0; d < 4; ++d) {
        for (int32_t slot : {0, 9, 17, int32_t{CHAN_SLOT_FX}, CHAN_SLOT_BUS + 3})
            chan_dca_member_set(d, slot, 1);
    }
    open(2);
    EXPECT_TRUE(ui_is_checked(member(1, 9)));
    QTest::mouseClick(rec->clear_btn, Qt::LeftButton);
    // The members are spread over several words (slot 9 is in word 9 / 16 = 0, slot 17 in word 17
    // / 16 = 1), so CLEAR has to zero and send the full range of member words.
    for (uint8_t code = DCA_CODE_MEMBERS_FIRST; code <= DCA_CODE_MEMBERS_LAST; ++code) {
        EXPECT_EQ(param_get(dca_id(2, code)), 0);
        EXPECT_TRUE(sync_write_pending(dca_id(2, code)));
    }
    for (uint8_t d : {0, 1, 3}) {
        EXPECT_EQ(chan_dca_member_get(d, 9), 1);
        EXPECT_EQ(chan_dca_member_get(d, CHAN_SLOT_BUS + 3), 1);
    }
    // No wait comes before this loop: the buttons have to be unchecked as soon as the click
    // returns.
    for (const edit_dca_member_list_t &list : rec->lists) {
        for (int32_t i = 0; i < list.count; ++i)
            EXPECT_FALSE(ui_is_checked(list.btns[i]));
    }
}

TEST_F(EditDcaTest, OnButtonsAndStripOffButtonsToggleTheOnSwitch)
{
    open(0);
    struct case_t {
        uint16_t stored;
        uint16_t written;
        const char *text;
    };
    // The word 7 counts as on. A tap has to write 0 for it; flipping the lowest bit would give 6,
    // which is still on.
    for (const case_t c : {case_t{0, 1, "ON"}, case_t{1, 0, "OFF"}, case_t{7, 0, "OFF"}}) {
        // Written straight into the store, so the page is not told. In the third case the button
        // still shows OFF from the second while the word is 7, and the tap must go by the word and
        // not by the button.
        param_values[dca_id(1, DCA_CODE_ON)] = c.stored;
        QTest::mouseClick(rec->on_btns[1], Qt::LeftButton);
        EXPECT_EQ(param_get(dca_id(1, DCA_CODE_ON)), c.written);
        EXPECT_EQ(text_of(rec->on_btns[1]), c.text);
        // The write comes back through param_changed and refreshes within 50 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!rec->refresh_timer->isActive(), 10000);
        EXPECT_EQ(ui_is_checked(rec->on_btns[1]), c.written != 0);
        EXPECT_EQ(strip_get_off_btn(strip(1))->isChecked(), c.written != 0);
        EXPECT_EQ(text_of(strip_get_off_btn(strip(1))), c.text);
    }
    param_values[dca_id(3, DCA_CODE_ON)] = 0;
    QTest::mouseClick(strip_get_off_btn(strip(3)), Qt::LeftButton);
    EXPECT_EQ(param_get(dca_id(3, DCA_CODE_ON)), 1);
    EXPECT_TRUE(sync_write_pending(dca_id(3, DCA_CODE_ON)));
    QTRY_VERIFY_WITH_TIMEOUT(!rec->refresh_timer->isActive(), 10000);
    EXPECT_EQ(text_of(rec->on_btns[3]), "ON");
}

TEST_F(EditDcaTest, StripFaderWritesTheLevelAndOtherPartsNothing)
{
    open(0);
    sync_cancel_all();
    // These parts have no action on this page. They are handed to the callback directly, and the
    // scan below checks that not one parameter was marked for sending.
    edit_dca_strip_cb(rec->strips[2], STRIP_PART_MUTE, rec);
    edit_dca_strip_cb(rec->strips[2], STRIP_PART_SOLO, rec);
    edit_dca_strip_cb(rec->strips[2], STRIP_PART_ENTER, rec);
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        ASSERT_FALSE(sync_write_pending(static_cast<uint16_t>(id))) << id;

    fader_set_value(strip_get_fader(strip(2)), -12.5f);
    // Placing the fader does not count as a move by the user; this signal does, and it is what
    // makes the page write the level.
    strip_get_fader(strip(2))->send_value_changed();
    EXPECT_EQ(param_get(dca_id(2, PARAM_CODE_LEVEL)), value_float_to_raw(VALUE_KIND_FADER, -12.5));
    EXPECT_TRUE(sync_write_pending(dca_id(2, DCA_CODE_LEVEL)));
    EXPECT_EQ(strip_get_value_label(strip(2))->text().toStdString(), std::string(value_format(VALUE_KIND_FADER,
                                                           value_float_to_raw(VALUE_KIND_FADER, -12.5))));
}

TEST_F(EditDcaTest, PushedLevelMovesAStripAtOnceOtherDcaWordsRefreshLater)
{
    open(0);
    // Waits out a refresh that opening may have started. Otherwise the checks below could not tell
    // whether the pushed level had started the timer.
    QTRY_VERIFY_WITH_TIMEOUT(!rec->refresh_timer->isActive(), 10000);
    const uint16_t level = dca_id(2, DCA_CODE_LEVEL);
    param_values[level] = value_float_to_raw(VALUE_KIND_FADER, -30.0);
    edit_dca_param_changed(page, level, param_values[level], 1);
    EXPECT_NEAR(fader_get_value(strip_get_fader(strip(2))), -30.0f, 0.05f);
    EXPECT_FALSE(rec->refresh_timer->isActive());

    // Words of other channel types are not this page's.
    edit_dca_param_changed(page, param_id(CHAN_TYPE_INPUT, 0, PARAM_CODE_ON), 0, 1);
    EXPECT_FALSE(rec->refresh_timer->isActive());

    const uint16_t on = dca_id(2, DCA_CODE_ON);
    param_values[on] = 1;
    // Refreshing by hand gives a known picture with DCA 2 shown as on. Only then is its word set
    // to 0, so the button can be caught in its old state while the timer runs.
    edit_dca_refresh(rec);
    param_values[on] = 0;
    edit_dca_param_changed(page, on, 0, 1);
    EXPECT_TRUE(rec->refresh_timer->isActive());
    EXPECT_TRUE(ui_is_checked(rec->on_btns[2])); // not yet
    QTRY_VERIFY_WITH_TIMEOUT(!rec->refresh_timer->isActive(), 10000);
    EXPECT_FALSE(ui_is_checked(rec->on_btns[2]));

    chan_dca_member_set(0, 4, 1);
    edit_dca_param_changed(page, dca_id(0, DCA_CODE_MEMBERS_FIRST), param_get(dca_id(0, 221)), 1);
    // Member words take the delayed path too, so the test waits for the button of CH5 itself.
    QTRY_VERIFY_WITH_TIMEOUT(ui_is_checked(member(1, 4)), 10000);
}

TEST_F(EditDcaTest, DcaButtonOpensThatDcaThroughTheEditorFrame)
{
    open(0);
    // Forgets the messages that open() sent through the tree, leaving only those of the tap.
    standin_log_clear();
    QTest::mouseClick(rec->dca_btns[2], Qt::LeftButton);
    // One message to the edit container, carrying the slot of the tapped DCA, shows that the
    // button takes the same route as other pages instead of switching the editor directly.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{PAGE_ID_EDIT_CONT, CHAN_SLOT_DCA + 2}};
    EXPECT_EQ(standin_messages(), expected);
    EXPECT_EQ(rec->index, 2);
    EXPECT_TRUE(ui_is_checked(rec->dca_btns[2]));
    EXPECT_FALSE(ui_is_checked(rec->dca_btns[0]));
}

TEST_F(EditDcaTest, RenameStoresTheNameAndEmptyGivesTheBuiltInName)
{
    open(1);
    // A long press opens the text entry with the DCA's text.
    QTest::mousePress(rec->dca_btns[2], Qt::LeftButton);
    // The button stays held while the wait runs the event loop, and so the long press can fire.
    // The release comes only afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(textentry_is_open(), 10000);
    QTest::mouseRelease(rec->dca_btns[2], Qt::LeftButton);
    textentry_close();

    struct case_t {
        const char *typed;
        const char *shown;
    };
    // The percent signs check that a name is treated as plain text and not as a format string. An
    // empty name falls back to the built-in one, "DCA3" for index 2.
    for (const case_t c : {case_t{"Drums", "Drums"}, case_t{"100%d %s", "100%d %s"}, case_t{"", "DCA3"}}) {
        edit_dca_rename_done_cb(rec->dca_btns[2], 0xFFFF, 2, rec, c.typed);
        EXPECT_STREQ(names_chan_get(CHAN_SLOT_DCA + 2), c.shown);
        // The name has to be marked for sending in the empty case as well.
        EXPECT_TRUE(sync_bit_test(names_chan_write_bits, CHAN_SLOT_DCA + 2));
        EXPECT_EQ(text_of(rec->dca_btns[2]), c.shown);
        EXPECT_EQ(strip_get_name_label(strip(2))->text().toStdString(), c.shown);
        // The renamed button is not left checked; the selected DCA stays selected.
        EXPECT_FALSE(ui_is_checked(rec->dca_btns[2]));
        EXPECT_TRUE(ui_is_checked(rec->dca_btns[1]));
    }
    // Renaming the selected DCA keeps it selected.
    edit_dca_rename_done_cb(rec->dca_btns[1], 0xFFFF, 1, rec, "Vox");
    EXPECT_TRUE(ui_is_checked(rec->dca_btns[1]));
    EXPECT_EQ(choice_group_get_selected(rec->dca_group.get()), rec->dca_btns[1]);
}

TEST_F(EditDcaTest, NamesOnEnterAndFromTheMixer)
{
    names_chan_store(3, "Snare", 5);
    names_chan_store(CHAN_SLOT_DCA + 0, "Band", 4);
    open(0);
    EXPECT_EQ(text_of(member(1, 3)), "Snare");
    EXPECT_EQ(text_of(member(1, 4)), "CH5");
    EXPECT_EQ(text_of(rec->dca_btns[0]), "Band");
    EXPECT_EQ(strip_get_name_label(strip(0))->text().toStdString(), "Band");

    edit_dca_chan_name_changed(page, CHAN_SLOT_DCA + 3, "Keys");
    EXPECT_EQ(text_of(rec->dca_btns[3]), "Keys");
    EXPECT_EQ(strip_get_name_label(strip(3))->text().toStdString(), "Keys");
    // An empty name stands for no name, so the button returns to the built-in one, and index 3 is
    // "DCA4".
    edit_dca_chan_name_changed(page, CHAN_SLOT_DCA + 3, "");
    EXPECT_EQ(text_of(rec->dca_btns[3]), "DCA4");
    // Slot 3 is an input channel; DCA index 3 has slot CHAN_SLOT_DCA + 3. A handler that mixed up
    // the two would relabel the fourth button here.
    edit_dca_chan_name_changed(page, 3, "Other");
    for (int d = 0; d < 4; ++d)
        EXPECT_NE(text_of(rec->dca_btns[static_cast<size_t>(d)]), "Other");
}

TEST_F(EditDcaTest, ViewButtonsSwitchViews)
{
    open(0);
    EXPECT_EQ(child_group_get_visible(rec->pager), rec->param_view);
    EXPECT_TRUE(ui_is_checked(rec->param_btn));
    QTest::mouseClick(rec->fader_btn, Qt::LeftButton);
    EXPECT_EQ(child_group_get_visible(rec->pager), rec->fader_view);
    EXPECT_TRUE(ui_is_checked(rec->fader_btn));
    EXPECT_FALSE(ui_is_checked(rec->param_btn));
    // A second tap on the view already shown must not switch it off or uncheck its button.
    QTest::mouseClick(rec->fader_btn, Qt::LeftButton);
    EXPECT_TRUE(ui_is_checked(rec->fader_btn));
    EXPECT_EQ(child_group_get_visible(rec->pager), rec->fader_view);
    QTest::mouseClick(rec->param_btn, Qt::LeftButton);
    EXPECT_EQ(child_group_get_visible(rec->pager), rec->param_view);
    EXPECT_FALSE(ui_is_checked(rec->fader_btn));
}

} // namespace
