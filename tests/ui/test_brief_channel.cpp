// The strips page inside the real home and brief_cont pages (the other pages are stand-ins):
// the layout of each layer, focus, what the message re-notifies, how model changes reach the
// strips, the MAIN panel and the DCA bank, what taps write or open, the 48 V question,
// renaming, and the overview strips' meters.
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/group_words.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/brief_channel.h"
#include "app/pages/mixing/home.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/link.h"
#include "app/protocol/surface.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/sendbars.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"

namespace {

// Entries stay in order of arrival with duplicates kept, because one test checks both the last two
// entries and the number of occurrences. Opening the page already fills the list, so a test clears
// it right before the action it wants to observe.
std::vector<uint16_t> bc_notified; // identifiers that reached the strips page

// Takes the place of the page's own handler in the registered descriptor. It logs the identifier
// first and then calls the real handler, so the page behaves as usual while the order of
// notifications can be read back.
void bc_record_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer)
{
    bc_notified.push_back(id);
    brief_channel_param_changed(page, id, value, from_mixer);
}

// Fixture that builds the page tree anew for each test and opens the strips page through home and
// brief_cont, so messages and parameter changes travel the same way down as in the program. Tests
// drive it through model calls, taps and messages, and read the result from the page record.
class BriefChannelTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. SetUp relies on these tables and resources being ready and
    // does not build them again, so a test must leave them as they are.
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
        res_fonts_init();
        res_init();
    }

    // The order matters: model values and globals are set first, then the pages are registered,
    // and the tree is opened last, because opening the page already lays out strips and draws them
    // from the model.
    void SetUp() override
    {
        core_reset();
        // Writes straight into the value array before the event hook is installed, so the defaults
        // produce no notifications. Tests that need a certain start value still store it
        // themselves.
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        bc_notified.clear();
        // The page reads this global to choose the layer for message -1. It outlives a single
        // test, so it is set back here and again in TearDown.
        ui_layer = 0;
        // The meter callback leaves the meters untouched while this is 0, so the meter test needs
        // the link up from the start.
        app_link_alive = 1;
        // With this hook a param_set in a test travels from the top page down to the strips. Tests
        // that use param_store instead call page_notify_param themselves when the page has to see
        // the value.
        const model_events_t events{.param_changed = top_page_param_changed};
        model_events_install(&events);
        page_registry_init();
        page_register(&home_page_desc);
        page_register(&brief_cont_page_desc);
        standin_pages_register({PAGE_ID_BRIEF_FADER, PAGE_ID_EDIT_CONT, PAGE_ID_PLAYER, PAGE_ID_SETTING});
        // A copy is patched, so the shared descriptor keeps its own handler for other tests. The
        // recorder has to be in place before page_register, as the page is opened from the
        // registered descriptor.
        desc = brief_channel_page_desc;
        desc.param_changed = bc_record_param_changed;
        page_register(&desc);
        ui_root_create();
        window_screen()->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        page_open_layer_view(0);
        page = current_page();
        rec = page_record_get<brief_channel_t>(page);
        // Lets pending layout work run, so that widgets have their final sizes before a test
        // compares widths or clicks on a centre point.
        QCoreApplication::processEvents();
    }

    // A test that stops in the middle of a rename can leave the edit box open, so that is closed
    // before the widgets go. The globals are put back last, so the next suite in the same process
    // does not inherit them.
    void TearDown() override
    {
        textentry_close();
        ui_root_destroy();
        core_reset();
        ui_layer = 0;
        app_link_alive = 0;
    }

    // The page that brief_cont shows.
    static QWidget *current_page()
    {
        // Goes down one level at a time, from home to brief_cont to the page inside it. Each
        // pointer starts as null and is tested before the next step, so a level that shows nothing
        // gives null instead of a crash.
        QWidget *home = nullptr;
        page_get_current(&home);
        QWidget *brief = nullptr;
        if (home)
            page_root_get_current(home, 0, &brief);
        QWidget *obj = nullptr;
        if (brief)
            page_root_get_current(brief, 0, &obj);
        return obj;
    }

    // The strip that shows a channel, or NULL.
    ovstrip_t *strip_of(uint8_t type, uint8_t index) const
    {
        // Uses the page's own slot map, so the answer depends on the layer laid out last. CH10,
        // slot 9, is at position 1 on layer 1 and has no position on layer 0. A negative position
        // must not be used as an index.
        const int8_t pos = brief_channel_strip_pos(chan_slot_of(type, index));
        return pos < 0 ? nullptr : rec->strips[static_cast<size_t>(pos)];
    }

    // The strip position of every channel slot.
    static std::vector<int8_t> strip_positions()
    {
        // Holds one entry for each slot, with a negative value where the channel has no strip, so
        // comparing two of these lists shows whether a message has remapped anything.
        std::vector<int8_t> positions;
        for (int32_t slot = 0; slot < CHAN_SLOT_COUNT; ++slot)
            positions.push_back(brief_channel_strip_pos(slot));
        return positions;
    }

    static std::string name_of(const ovstrip_t *s) { return button_get_text(ovstrip_get_name_btn(s)); }

    static void tap(QWidget *w)
    {
        // The click is delivered to this very widget and not to whatever lies on top of it. The
        // centre is only meaningful once the layout has run.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // Holds the press until the long press has opened the edit box (a fixed wait can end
    // before a busy machine has run the long-press timer), then lets go.
    static void long_press_to_rename(QWidget *w)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
        // The wait keeps the event loop running, so the long-press timer can fire, and it ends as
        // soon as the box is open, at the latest after 5000 ms. EXPECT is used so that the release
        // below is still sent when the wait fails.
        EXPECT_TRUE(QTest::qWaitFor([] { return textentry_is_open(); }, 5000));
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    }

    static QLineEdit *editbox()
    {
        // The edit box is a direct child of the window. Comparing the parent skips line edits that
        // sit deeper, inside a page, and the result is null while no box is open.
        for (QLineEdit *e : window_get()->findChildren<QLineEdit *>())
            if (e->parentWidget() == window_get())
                return e;
        return nullptr;
    }

    static void commit_text(const char *text)
    {
        QLineEdit *e = editbox();
        // A failed ASSERT leaves this helper but not the test that called it, so the caller goes
        // on with the name unchanged.
        ASSERT_NE(e, nullptr);
        e->setText(QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Return);
    }

    // Sends the message straight to the page, past the containers. An argument of -1 means the
    // layer in ui_layer; a value from 0 up is a channel slot, and the page then looks for the
    // layer that holds it.
    void show(int32_t arg)
    {
        brief_channel_message(page, arg);
        QCoreApplication::processEvents();
    }

    static int32_t shown_placeholders(const brief_channel_t *r, int32_t row)
    {
        // The placeholders lie in one array, row after row: with four to a row, row 1 starts at
        // entry 4. isHidden looks at the widget's own flag, so the count does not depend on
        // whether the parents are visible.
        int32_t n = 0;
        for (int32_t p = 0; p < BC_ROW_STRIPS; ++p)
            n += r->placeholders[static_cast<size_t>(row * BC_ROW_STRIPS + p)]->isHidden() ? 0 : 1;
        return n;
    }

    // Registered by address, so it is a fixture member and must live as long as the page tree.
    page_desc_t desc{};
    // Both pointers are borrowed from the page tree and are invalid once TearDown has destroyed
    // it.
    QWidget *page = nullptr;
    brief_channel_t *rec = nullptr;
};

} // namespace

TEST_F(BriefChannelTest, EachLayerPlacesItsChannelsInTwoRowsOfFour)
{
    ASSERT_NE(rec, nullptr);
    struct case_t {
        int32_t layer;
        std::vector<const char *> names; // positions 0-7, "" for a hidden strip
        int32_t placeholders[2];
    };
    // Strips and placeholders together always fill four cells in a row. On layer 2 the first row
    // has three strips and one placeholder, the second has FX1 and FX2 and two placeholders, which
    // is what keeps the FX strips at positions 4 and 5.
    const case_t cases[] = {
        {0, {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"}, {0, 0}},
        {1, {"CH9", "CH10", "CH11", "CH12", "CH13", "CH14", "CH15", "CH16"}, {0, 0}},
        {2, {"CH17/18", "CH19/20", "DIGI", "", "FX1", "FX2", "", ""}, {1, 2}},
        {3, {"AUX1", "AUX2", "AUX3", "AUX4", "AUX5", "AUX6", "AUX7", "AUX8"}, {0, 0}},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.layer);
        ui_layer = c.layer;
        show(-1);
        EXPECT_EQ(rec->layer, c.layer);
        EXPECT_FALSE(rec->strips_col->isHidden());
        EXPECT_TRUE(rec->dca_bank->isHidden());
        for (size_t i = 0; i < c.names.size(); ++i) {
            const bool hidden = c.names[i][0] == '\0';
            EXPECT_EQ(rec->strips[i]->isHidden(), hidden) << i;
            EXPECT_EQ(rec->strip_recs[i].shown, hidden ? 0 : 1) << i;
            if (!hidden) {
                EXPECT_EQ(name_of(rec->strips[i]), c.names[i]);
                // Round trip: the type and index kept in the strip's record give a slot, and the
                // page's map must lead from that slot back to position i. Hidden strips are left
                // out, since they show no channel.
                EXPECT_EQ(brief_channel_strip_pos(chan_slot_of(static_cast<uint8_t>(rec->strip_recs[i].type),
                                                               static_cast<uint8_t>(rec->strip_recs[i].index))),
                          static_cast<int8_t>(i));
            }
        }
        EXPECT_EQ(shown_placeholders(rec, 0), c.placeholders[0]);
        EXPECT_EQ(shown_placeholders(rec, 1), c.placeholders[1]);
    }
    // Shown strips keep a quarter of the row's width on the ST-FX layer too.
    const int32_t full_w = rec->strips[0]->width();
    // The reference width comes from layer 3, where all eight strips are shown. Without the
    // placeholders the two FX strips would share the whole row. Two pixels are allowed for
    // rounding in the layout.
    ui_layer = 2;
    show(-1);
    EXPECT_NEAR(rec->strips[0]->width(), full_w, 2);
    EXPECT_NEAR(rec->strips[4]->width(), full_w, 2);
}

// The same eight strip widgets serve all the layers, so whatever one channel type hides, moves or
// relabels has to be undone for the next. That is why the test goes through stereo and FX, then
// buses, and returns to mono inputs last.
TEST_F(BriefChannelTest, StripPartsFollowTheChannelType)
{
    ui_layer = 2;
    show(-1);
    const ovstrip_t *stereo = strip_of(1, 16);
    const ovstrip_t *fx = strip_of(2, 0);
    ASSERT_TRUE(stereo && fx);
    EXPECT_FALSE(ovstrip_get_right_meter(stereo)->isHidden());
    EXPECT_TRUE(ovstrip_get_button_row(stereo)->isHidden());
    EXPECT_TRUE(ovstrip_get_phantom_btn(stereo)->isHidden());
    // The mute button changes its parent with the type. A stereo strip hides the button row, so
    // the button has to sit in the info box; an FX strip hides the info box, so it has to sit in
    // the button row. Otherwise it would vanish with its parent.
    EXPECT_EQ(ovstrip_get_mute_btn(stereo)->parentWidget(), ovstrip_get_info_box(stereo));
    EXPECT_TRUE(ovstrip_get_info_box(fx)->isHidden());
    EXPECT_TRUE(ovstrip_get_pan_row(fx)->isHidden());
    EXPECT_EQ(ovstrip_get_mute_btn(fx)->parentWidget(), ovstrip_get_button_row(fx));
    EXPECT_FALSE(ovstrip_get_send_panel(fx)->isHidden());

    ui_layer = 3;
    show(-1);
    const ovstrip_t *bus = strip_of(3, 2);
    ASSERT_NE(bus, nullptr);
    EXPECT_FALSE(ovstrip_get_info_box(bus)->isHidden());
    EXPECT_TRUE(ovstrip_get_gain_label(bus)->isHidden());
    EXPECT_EQ(ovstrip_get_c_label(bus)->text(), QStringLiteral("COMP"));
    EXPECT_TRUE(ovstrip_get_send_panel(bus)->isHidden());

    // Back on an input layer the reused strips are whole again.
    ui_layer = 0;
    show(-1);
    const ovstrip_t *mono = strip_of(1, 0);
    EXPECT_TRUE(ovstrip_get_right_meter(mono)->isHidden());
    EXPECT_FALSE(ovstrip_get_phantom_btn(mono)->isHidden());
    EXPECT_FALSE(ovstrip_get_gain_label(mono)->isHidden());
    EXPECT_EQ(ovstrip_get_mute_btn(mono)->parentWidget(), ovstrip_get_button_row(mono));
    EXPECT_EQ(ovstrip_get_c_label(mono)->text(), QStringLiteral("C"));
    EXPECT_FALSE(ovstrip_get_send_panel(mono)->isHidden());
}

TEST_F(BriefChannelTest, DcaLayerShowsTheBankAndKeepsTheStripMap)
{
    ui_layer = 1;
    show(-1);
    // On layer 1 this map sends slots 8 to 15 to positions 0 to 7. The DCA layer has its own bank
    // and must not disturb it.
    const std::vector<int8_t> map_before = strip_positions();
    ui_layer = 4;
    show(-1);
    EXPECT_TRUE(rec->strips_col->isHidden());
    EXPECT_FALSE(rec->dca_bank->isHidden());
    EXPECT_EQ(strip_positions(), map_before);
    EXPECT_EQ(strip_get_name_label(rec->dca_strips[1])->text(), QStringLiteral("DCA2"));
    // Changes of the previous layer's channels still reach the hidden strips.
    param_set(param_id(1, 9, 10), 0);
    // The ON word is the opposite of the lamp: 0 means the channel is off, so M is lit. CH10 is
    // found at position 1 although the strips column is hidden.
    EXPECT_TRUE(ovstrip_get_mute_btn(strip_of(1, 9))->isChecked());
}

TEST_F(BriefChannelTest, MessageLaysOutOnlyWhatChanged)
{
    // -1 on the layer already laid out keeps the focus; a slot always lays out its layer.
    tap(rec->strips[3]);
    ASSERT_EQ(choice_group_get_selected(rec->focus_group.get()), rec->strips[3]);
    show(-1);
    EXPECT_EQ(choice_group_get_selected(rec->focus_group.get()), rec->strips[3]);
    show(5);
    EXPECT_EQ(choice_group_get_selected(rec->focus_group.get()), rec->strips[5]);
    EXPECT_TRUE(rec->strips[5]->isChecked());
    EXPECT_FALSE(rec->strips[3]->isChecked());

    // Slots count the inputs first, then FX from 26 and buses from 28. Slot 12 is therefore the
    // fifth channel of CH9-16, position 4; slot 27 is FX2, position 5 because FX begins the second
    // row; slot 30 is 28 + 2, AUX3 at position 2.
    struct case_t {
        int32_t ui_layer;
        int32_t arg;
        int32_t layer;     // laid out afterwards
        int32_t focus_pos; // selected strip
    };
    // The rows build on each other. The second one expects position 5 on layer 0 because show(5)
    // put the focus there earlier and the page remembers a focus for each layer, so rows cannot be
    // reordered freely.
    const case_t cases[] = {
        {0, 12, 1, 4},  // CH13 on CH9-16
        {0, 17, 0, 5},  // the right half of CH17/18 is on no layer: ui_layer, the remembered focus
        {2, 36, 2, 0},  // LEFT: ui_layer
        {0, 27, 2, 5},  // FX2
        {3, 30, 3, 2},  // AUX3
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.arg);
        // In the rows for slots 12 and 27 this differs from the layer that holds the slot, which
        // shows that a slot with a strip wins over ui_layer.
        ui_layer = c.ui_layer;
        show(c.arg);
        EXPECT_EQ(rec->layer, c.layer);
        EXPECT_EQ(choice_group_get_selected(rec->focus_group.get()), rec->strips[static_cast<size_t>(c.focus_pos)]);
    }
    EXPECT_EQ(ui_layer, 3) << "the page never writes ui_layer";
}

TEST_F(BriefChannelTest, FocusHighlightsALinkedInputPair)
{
    // Clears all the pair links, so the first tap lights just one strip whatever the defaults
    // hold.
    param_store(CHAN_INPUT_LINK_ID, 0);
    tap(rec->strips[2]);
    EXPECT_TRUE(rec->strips[2]->isChecked());
    EXPECT_FALSE(rec->strips[3]->isChecked());
    // Linking CH3/CH4 reaches the page through 3019 and highlights the partner.
    chan_input_link_set(2, 1);
    // The focus stays on CH3. It is the notification of the link word that makes the page work out
    // the highlight again and include the partner.
    page_notify_param(CHAN_INPUT_LINK_ID);
    EXPECT_TRUE(rec->strips[2]->isChecked());
    EXPECT_TRUE(rec->strips[3]->isChecked());
    EXPECT_FALSE(rec->strips[1]->isChecked());
    // CH3 and CH4 are still linked here. Moving the focus to CH1 has to put out both of them, and
    // CH2 is not involved since its own pair is not linked.
    tap(rec->strips[0]);
    EXPECT_TRUE(rec->strips[0]->isChecked());
    EXPECT_FALSE(rec->strips[2]->isChecked());
    EXPECT_FALSE(rec->strips[3]->isChecked());
}

TEST_F(BriefChannelTest, MessageReNotifiesEveryShownParameter)
{
    ui_layer = 2;
    show(-1);
    // Throws away what opening the page and the first layout have notified, so the list holds the
    // result of the next message alone.
    bc_notified.clear();
    show(16);
    auto notified = [](uint8_t t, uint8_t i, uint8_t c) {
        return std::find(bc_notified.begin(), bc_notified.end(), param_id(t, i, c)) != bc_notified.end();
    };
    EXPECT_TRUE(notified(1, 16, 0));
    EXPECT_TRUE(notified(1, 16, 61));
    // Code 22 of the right input feeds the main-right bar of the CH17/18 strip and code 13 its
    // first AUX bar, so these are wanted although input 17 has no strip of its own.
    EXPECT_TRUE(notified(1, 17, 22));
    EXPECT_TRUE(notified(1, 17, 13));
    EXPECT_FALSE(notified(1, 17, 12)) << "the right half's own level is not shown";
    EXPECT_TRUE(notified(2, 1, 216));
    // The DCA bank and the MAIN panel are refreshed on this layer too. The bank is hidden on layer
    // 2, but it has to be up to date when layer 4 brings it into view.
    EXPECT_TRUE(notified(4, 3, 225));
    EXPECT_TRUE(notified(3, 8, PARAM_CODE_SOLO));
    // A bus has two solo words with consecutive identifiers. The RIGHT side shows the second one,
    // 2669 + 1 = 2670.
    const uint16_t right_solo2 = static_cast<uint16_t>(param_id(3, 9, PARAM_CODE_SOLO) + 1);
    EXPECT_EQ(right_solo2, BC_RIGHT_SOLO_ID);
    EXPECT_NE(std::find(bc_notified.begin(), bc_notified.end(), right_solo2), bc_notified.end());
    ASSERT_GE(bc_notified.size(), 2u);
    // The order counts here: the two link words come at the very end, inputs before buses, after
    // the words of the strips and panels.
    EXPECT_EQ(bc_notified[bc_notified.size() - 2], CHAN_INPUT_LINK_ID);
    EXPECT_EQ(bc_notified.back(), CHAN_BUS_LINK_ID);
    // Not each channel type has each code. Such combinations give the invalid identifier and have
    // to be skipped instead of being passed on.
    EXPECT_EQ(std::count(bc_notified.begin(), bc_notified.end(), PARAM_ID_INVALID), 0);
}

TEST_F(BriefChannelTest, ModelChangesReachTheStrips)
{
    ui_layer = 0;
    show(-1);
    ovstrip_t *s = strip_of(1, 2);
    ASSERT_NE(s, nullptr);
    param_set(param_id(1, 2, 1), 1);
    EXPECT_TRUE(ovstrip_get_phantom_btn(s)->isChecked());
    param_set(param_id(1, 2, 2), 1);
    EXPECT_TRUE(ui_is_checked(ovstrip_get_g_lamp(s)));
    param_set(param_id(1, 2, 29), 1);
    EXPECT_TRUE(ui_is_checked(ovstrip_get_c_lamp(s)));
    param_set(param_id(1, 2, 10), 0);
    EXPECT_TRUE(ovstrip_get_mute_btn(s)->isChecked());
    param_set(param_id(1, 2, 10), 1);
    EXPECT_FALSE(ovstrip_get_mute_btn(s)->isChecked());
    // The solo word is a level word with a flag in it. The strip shows solo while the level is
    // active, and the same 0 dB level with the send-off flag added counts as not soloed.
    param_set(param_id(1, 2, 23), LEVEL_WORD_0DB);
    EXPECT_TRUE(ovstrip_get_solo_btn(s)->isChecked());
    param_set(param_id(1, 2, 23), LEVEL_WORD_0DB | LEVEL_WORD_SEND_OFF);
    EXPECT_FALSE(ovstrip_get_solo_btn(s)->isChecked());
    // Level words count in tenths of a decibel, so 100 below the 0 dB word is -10.0 dB.
    param_set(param_id(1, 2, 12), LEVEL_WORD_0DB - 100);
    EXPECT_FLOAT_EQ(fader_get_value(ovstrip_get_fader(s)), -10.0f);
    EXPECT_EQ(ovstrip_get_level_label(s)->text().toStdString(), param_format(param_id(1, 2, 12)));
    param_set(param_id(1, 2, 8), value_float_to_raw(VALUE_KIND_GAIN, 12.0));
    EXPECT_EQ(ovstrip_get_gain_label(s)->text(), QStringLiteral("GAIN\n12.0dB"));
    // The graph is compared with the value read back from the model and not with 120, because the
    // raw word may hold just the nearest step to that frequency.
    param_set(param_id(1, 2, 39), value_float_to_raw(VALUE_KIND_LOW_CUT_FREQ, 120.0));
    EXPECT_NEAR(eqgraph_section_get_freq(eqgraph_get_hpf(ovstrip_get_eq_graph(s))), param_get_float(param_id(1, 2, 39)),
                0.01);

    // A send level moves its bar; a channel without a strip changes nothing.
    const uint16_t send = param_id(1, 2, 14);
    param_set(send, LEVEL_WORD_0DB);
    const sendbars_bar_t *bar = sendbars_get_groups(ovstrip_get_send_panel(s))[SENDBARS_GROUP_AUX].entries[1].bar;
    EXPECT_EQ(bar->value(), param_position(send));
    EXPECT_GT(bar->value(), 0);
    // Input 20 is on no layer. Its ON word of 0 would light a mute button if it were taken for
    // some other strip; CH3 was switched on again above, so no button may be lit.
    param_set(param_id(1, 20, 10), 0);
    for (ovstrip_t *o : rec->strips)
        EXPECT_FALSE(ovstrip_get_mute_btn(o)->isChecked());
}

TEST_F(BriefChannelTest, RightInputSendsShowOnThePairOnlyWhenRoutedFromTheRight)
{
    ui_layer = 2;
    show(-1);
    ovstrip_t *pair = strip_of(1, 16);
    ASSERT_NE(pair, nullptr);
    const sendbars_bar_t *aux3 = sendbars_get_groups(ovstrip_get_send_panel(pair))[SENDBARS_GROUP_AUX].entries[2].bar;
    const uint16_t send = param_id(1, 17, 15);
    // The arguments are the left input of the pair, the AUX index and the route. With route 1 the
    // level of the right input leaves the AUX3 bar at 0; with route 2 the same level moves it.
    chan_st_route_set(16, 2, 1);
    param_set(send, LEVEL_WORD_0DB);
    EXPECT_EQ(aux3->value(), 0);
    chan_st_route_set(16, 2, 2);
    // Sets the same level once more, so that the page is notified of the send again and now judges
    // it by the new route.
    param_set(send, LEVEL_WORD_0DB);
    EXPECT_EQ(aux3->value(), param_position(send));

    // The main-right send of the pair comes from the right input, never from the left one (the
    // values are stored one by one here, without the mirroring of the stereo pair).
    const sendbars_bar_t *main_r =
        sendbars_get_groups(ovstrip_get_send_panel(pair))[SENDBARS_GROUP_MAIN].entries[1].bar;
    // The left input's word comes last. If the page took it for the main-right bar, the bar would
    // jump to 0 dB instead of staying at the 0 of the right input.
    for (const auto &[id, value] : {std::pair{param_id(1, 17, 22), uint16_t{0}},
                                    std::pair{param_id(1, 16, 22), LEVEL_WORD_0DB}}) {
        param_store(id, value);
        page_notify_param(id);
    }
    EXPECT_EQ(main_r->value(), 0);
    param_store(param_id(1, 17, 22), LEVEL_WORD_0DB);
    page_notify_param(param_id(1, 17, 22));
    EXPECT_EQ(main_r->value(), param_position(param_id(1, 17, 22)));
    // Other codes of the right input change nothing on the pair.
    param_set(param_id(1, 17, 10), 0);
    EXPECT_FALSE(ovstrip_get_mute_btn(pair)->isChecked());
}

TEST_F(BriefChannelTest, MainPanelAndDcaBankFollowTheModel)
{
    // Buses 8 and 9 are LEFT and RIGHT, and they map to sides 0 and 1. The level is 60 tenths
    // below 0 dB, hence -6.0.
    param_set(param_id(3, 8, 62), LEVEL_WORD_0DB - 60);
    EXPECT_FLOAT_EQ(fader_get_value(rec->sides[0].fader), -6.0f);
    EXPECT_EQ(rec->sides[0].level->text().toStdString(), param_format(param_id(3, 8, 62)));
    param_set(param_id(3, 9, 64), 0);
    EXPECT_TRUE(rec->sides[1].mute->isChecked());
    EXPECT_FALSE(rec->sides[0].mute->isChecked());

    struct solo_t {
        uint16_t id;
        bool left;
        bool right;
    };
    // A word of 0 is an inactive level, so both S buttons start unlit whatever the defaults are.
    for (uint16_t id : {BC_LEFT_SOLO_ID, BC_LEFT_SOLO2_ID, BC_RIGHT_SOLO_ID, BC_RIGHT_SOLO2_ID})
        param_set(id, 0);
    // Nothing is cleared between the rows, so the words add up. LEFT stays lit from the first row
    // on, and RIGHT must stay dark until its own shown word arrives in the last one.
    const solo_t solos[] = {
        {BC_LEFT_SOLO_ID, true, false},
        {BC_LEFT_SOLO2_ID, true, false},   // LEFT's second word is not shown
        {BC_RIGHT_SOLO2_ID, true, false},  // RIGHT's first word is not shown
        {BC_RIGHT_SOLO_ID, true, true},
    };
    for (const solo_t &c : solos) {
        param_set(c.id, LEVEL_WORD_0DB);
        EXPECT_EQ(rec->sides[0].solo->isChecked(), c.left) << c.id;
        EXPECT_EQ(rec->sides[1].solo->isChecked(), c.right) << c.id;
    }

    chan_bus_link_set(8, 1);
    page_notify_param(CHAN_BUS_LINK_ID);
    EXPECT_TRUE(rec->link_btn->isChecked());

    strip_t *dca = rec->dca_strips[2];
    param_set(param_id(4, 2, 218), LEVEL_WORD_0DB - 200);
    EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(dca)), -20.0f);
    // The DCA button is not inverted like the mute buttons: word 1 lights it and labels it ON, and
    // word 0 puts it out and labels it OFF.
    param_set(param_id(4, 2, 217), 1);
    EXPECT_TRUE(strip_get_off_btn(dca)->isChecked());
    EXPECT_STREQ(button_get_text(strip_get_off_btn(dca)), "ON");
    param_set(param_id(4, 2, 217), 0);
    EXPECT_FALSE(strip_get_off_btn(dca)->isChecked());
    EXPECT_STREQ(button_get_text(strip_get_off_btn(dca)), "OFF");
}

TEST_F(BriefChannelTest, StripTapsWriteTheModelAndOpenTheEditor)
{
    ovstrip_t *s = strip_of(1, 4);
    ASSERT_NE(s, nullptr);
    const uint16_t on = param_id(1, 4, PARAM_CODE_ON);
    param_store(on, 0);
    tap(ovstrip_get_mute_btn(s));
    EXPECT_EQ(param_get(on), 1);
    EXPECT_TRUE(sync_write_pending(on));
    // A non-zero ON word counts as on, whatever its value. The tap therefore turns 5 into 0;
    // flipping just the lowest bit would give 4 and leave the channel on.
    param_store(on, 5);
    tap(ovstrip_get_mute_btn(s));
    EXPECT_EQ(param_get(on), 0);

    const uint16_t solo = param_id(1, 4, PARAM_CODE_SOLO);
    param_store(solo, 0);
    tap(ovstrip_get_solo_btn(s));
    EXPECT_TRUE(chan_level_is_active(param_get(solo)));
    tap(ovstrip_get_solo_btn(s));
    EXPECT_FALSE(chan_level_is_active(param_get(solo)));

    // Places the handle and then sends the change by hand, as a drag would. The page has to write
    // the position back as a raw level word.
    fader_set_value(ovstrip_get_fader(s), -12.0f);
    ovstrip_get_fader(s)->send_value_changed();
    EXPECT_EQ(param_get(param_id(1, 4, PARAM_CODE_LEVEL)), value_float_to_raw(VALUE_KIND_FADER, -12.0));

    tap(ovstrip_get_name_btn(s));
    QWidget *home = nullptr;
    page_get_current(&home);
    QWidget *shown = nullptr;
    const page_desc_t *d = page_root_get_current(home, 0, &shown);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, PAGE_ID_EDIT_CONT);
    ASSERT_FALSE(standin_messages().empty());
    EXPECT_EQ(standin_messages().back(), std::make_pair(int32_t{PAGE_ID_EDIT_CONT}, int32_t{4}));

    // The tap before has replaced brief_cont with the editor, so the page is shown again before
    // its next part is tapped. The LEFT label then opens slot 28 + 8 = 36.
    home_show(PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE);
    tap(rec->main_label);
    EXPECT_EQ(standin_messages().back(), std::make_pair(int32_t{PAGE_ID_EDIT_CONT}, int32_t{CHAN_SLOT_BUS + 8}));

    home_show(PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE);
    // The DCA strips are shown on layer 4 alone, so that layer is laid out before their buttons
    // are used.
    ui_layer = 4;
    show(-1);
    tap(strip_get_enter_btn(rec->dca_strips[3]));
    EXPECT_EQ(standin_messages().back(), std::make_pair(int32_t{PAGE_ID_EDIT_CONT}, int32_t{CHAN_SLOT_DCA + 3}));
    const uint16_t off = param_id(4, 3, 217);
    param_store(off, 0);
    tap(strip_get_off_btn(rec->dca_strips[3]));
    EXPECT_EQ(param_get(off), 1);
    fader_set_value(strip_get_fader(rec->dca_strips[3]), -3.0f);
    strip_get_fader(rec->dca_strips[3])->send_value_changed();
    EXPECT_EQ(param_get(param_id(4, 3, PARAM_CODE_LEVEL)), value_float_to_raw(VALUE_KIND_FADER, -3.0));
}

TEST_F(BriefChannelTest, PhantomPowerAsksBeforeSwitchingOn)
{
    ovstrip_t *s = strip_of(1, 1);
    const uint16_t p48 = param_id(1, 1, 1);

    // On: off at once, no question.
    param_set(p48, 1);
    tap(ovstrip_get_phantom_btn(s));
    EXPECT_EQ(param_get(p48), 0);
    EXPECT_TRUE(rec->popup->isHidden());
    EXPECT_FALSE(ovstrip_get_phantom_btn(s)->isChecked());

    // Off: the question; NO leaves it off.
    tap(ovstrip_get_phantom_btn(s));
    EXPECT_FALSE(rec->popup->isHidden());
    // The button follows the model and not the tap, so it stays unlit while the question is open.
    EXPECT_FALSE(ovstrip_get_phantom_btn(s)->isChecked());
    EXPECT_EQ(param_get(p48), 0);
    tap(rec->no_btn);
    EXPECT_TRUE(rec->popup->isHidden());
    EXPECT_EQ(param_get(p48), 0);

    // YES switches it on; a message hides the question.
    tap(ovstrip_get_phantom_btn(s));
    tap(rec->yes_btn);
    EXPECT_EQ(param_get(p48), 1);
    EXPECT_TRUE(ovstrip_get_phantom_btn(s)->isChecked());
    // The strip that waits for the answer is forgotten once YES has been handled, so a later
    // answer cannot act on it.
    EXPECT_EQ(rec->pending_48v, nullptr);
    // 48 V is on at this point, so this tap switches it off at once. The question opens with the
    // next tap, and the message then has to hide it without an answer.
    tap(ovstrip_get_phantom_btn(s));
    param_set(p48, 0);
    tap(ovstrip_get_phantom_btn(s));
    ASSERT_FALSE(rec->popup->isHidden());
    show(-1);
    EXPECT_TRUE(rec->popup->isHidden());
}

TEST_F(BriefChannelTest, MainPanelTapsAndFaders)
{
    // S of LEFT writes 2560 and silently clears 2561; S of RIGHT writes 2670 and clears 2669.
    param_set(BC_LEFT_SOLO_ID, 0);
    param_set(BC_RIGHT_SOLO_ID, 0);
    ASSERT_FALSE(rec->sides[0].solo->isChecked());
    // Gives LEFT's unused word an active level, so the tap has something to clear. The list is
    // emptied after this, so it holds what the tap itself notifies.
    param_store(BC_LEFT_SOLO2_ID, LEVEL_WORD_0DB);
    bc_notified.clear();
    tap(rec->sides[0].solo);
    EXPECT_TRUE(chan_level_is_active(param_get(BC_LEFT_SOLO_ID)));
    EXPECT_EQ(param_get(BC_LEFT_SOLO2_ID), 0);
    // The cleared word is still queued for the mixer; just the notification to the page is left
    // out.
    EXPECT_TRUE(sync_write_pending(BC_LEFT_SOLO2_ID));
    EXPECT_EQ(std::count(bc_notified.begin(), bc_notified.end(), BC_LEFT_SOLO2_ID), 0);
    tap(rec->sides[0].solo);
    EXPECT_FALSE(chan_level_is_active(param_get(BC_LEFT_SOLO_ID)));
    param_store(BC_RIGHT_SOLO2_ID, LEVEL_WORD_0DB);
    tap(rec->sides[1].solo);
    EXPECT_TRUE(chan_level_is_active(param_get(BC_RIGHT_SOLO_ID)));
    EXPECT_EQ(param_get(BC_RIGHT_SOLO2_ID), 0);

    const uint16_t right_on = param_id(3, 9, PARAM_CODE_ON);
    param_store(right_on, 1);
    tap(rec->sides[1].mute);
    EXPECT_EQ(param_get(right_on), 0);

    fader_set_value(rec->sides[1].fader, -8.0f);
    rec->sides[1].fader->send_value_changed();
    EXPECT_EQ(param_get(param_id(3, 9, PARAM_CODE_LEVEL)), value_float_to_raw(VALUE_KIND_FADER, -8.0));
}

TEST_F(BriefChannelTest, LinkLeftRightCopiesLeftBeforeLinking)
{
    chan_bus_link_set(8, 0);
    // Two different values for the same setting show which way the copy goes: after linking both
    // sides hold LEFT's 3.
    param_store(param_id(3, 8, 79), 3);
    param_store(param_id(3, 9, 79), 7);
    tap(rec->link_btn);
    EXPECT_TRUE(chan_bus_link_get(8));
    EXPECT_EQ(param_get(param_id(3, 9, 79)), 3) << "RIGHT takes LEFT's settings";

    // Makes the sides differ again, because after the copy an unwanted second one could not be
    // seen.
    param_store(param_id(3, 9, 79), 7);
    tap(rec->link_btn);
    EXPECT_FALSE(chan_bus_link_get(8));
    EXPECT_EQ(param_get(param_id(3, 9, 79)), 7) << "unlinking copies nothing";
}

TEST_F(BriefChannelTest, RenamingStoresTheTextOrTheBuiltInName)
{
    ui_layer = 2;
    show(-1);
    ovstrip_t *digi = strip_of(1, 24);
    ASSERT_NE(digi, nullptr);
    long_press_to_rename(ovstrip_get_name_btn(digi));
    ASSERT_TRUE(textentry_is_open());
    commit_text("Laptop");
    EXPECT_STREQ(names_chan_get(24), "Laptop");
    EXPECT_EQ(name_of(digi), "Laptop");
    long_press_to_rename(ovstrip_get_name_btn(digi));
    // An empty text is a valid answer. The name table then gives the built-in name again, and the
    // strip shows the same.
    commit_text("");
    EXPECT_STREQ(names_chan_get(24), "DIGI");
    EXPECT_EQ(name_of(digi), "DIGI");

    // A name stored elsewhere reaches the strip; the empty name shows the built-in one.
    brief_channel_chan_name_changed(page, chan_slot_of(2, 1), "Verb");
    EXPECT_EQ(name_of(strip_of(2, 1)), "Verb");
    brief_channel_chan_name_changed(page, chan_slot_of(2, 1), "");
    EXPECT_EQ(name_of(strip_of(2, 1)), "FX2");

    ui_layer = 4;
    show(-1);
    // The DCA strips carry their name in a label instead of a button, so the long press goes to
    // the label and the result is read from its text.
    QLabel *label = strip_get_name_label(rec->dca_strips[1]);
    long_press_to_rename(label);
    ASSERT_TRUE(textentry_is_open());
    commit_text("Drums");
    EXPECT_STREQ(names_chan_get(CHAN_SLOT_DCA + 1), "Drums");
    EXPECT_EQ(label->text(), QStringLiteral("Drums"));
    long_press_to_rename(label);
    commit_text("");
    EXPECT_EQ(label->text(), QStringLiteral("DCA2"));
}

TEST_F(BriefChannelTest, StripMetersRiseAtOnceFallSlowlyAndFreezeWithTheLinkDown)
{
    ASSERT_NE(rec->meter_timer, nullptr) << "entered with brief_cont";
    ui_layer = 2;
    show(-1);
    ovstrip_t *pair = strip_of(1, 16);
    uint8_t half = 0;
    const uint16_t id = chan_meter_ref(1, 16, &half);
    // One meter word carries two signed decibel bytes, left in the low half and right in the high
    // half. 0 dB and -30 dB give 0xE200. The cast to uint8_t keeps the sign bits of a negative
    // level out of the other half.
    param_store(id, static_cast<uint16_t>(static_cast<uint8_t>(int8_t{0}) | (static_cast<uint8_t>(int8_t{-30}) << 8)));
    brief_channel_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(ovstrip_get_left_meter(pair)), chan_meter_segments(0) * 10);
    EXPECT_EQ(meter_get_value(ovstrip_get_right_meter(pair)), chan_meter_segments(-30) * 10);

    meter_set_value(ovstrip_get_left_meter(pair), 120);
    // Both halves become -128, the lowest level a byte can hold, so from here on the meter can
    // just fall.
    param_store(id, 0x8080);
    app_link_alive = 0;
    brief_channel_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(ovstrip_get_left_meter(pair)), 120);
    app_link_alive = 1;
    // Each tick takes one segment, 10 units, off the meter: 120 becomes 110 after the first tick
    // and 0 after the twelfth.
    for (int i = 1; i <= 12; ++i) {
        brief_channel_meter_timer_cb(rec);
        EXPECT_EQ(meter_get_value(ovstrip_get_left_meter(pair)), 120 - 10 * i);
    }

    // A bus meter adds the bus fader's level.
    ui_layer = 3;
    show(-1);
    ovstrip_t *aux = strip_of(3, 4);
    const uint16_t bus_id = chan_meter_ref(3, 4, &half);
    // The stored level is -20 dB and the fader is 100 tenths below 0 dB, so the meter has to show
    // -20 - 10 = -30 dB.
    param_store(bus_id, static_cast<uint8_t>(int8_t{-20}));
    param_store(param_id(3, 4, PARAM_CODE_LEVEL), LEVEL_WORD_0DB - 100);
    // Starts from 0, since a rise is shown within one tick while a fall would take several.
    meter_set_value(ovstrip_get_left_meter(aux), 0);
    brief_channel_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(ovstrip_get_left_meter(aux)), chan_meter_segments(-30) * 10);
    // A level word of 0 is the fader fully down, which keeps the meter at 0 although the bus
    // signal is still -20 dB.
    param_store(param_id(3, 4, PARAM_CODE_LEVEL), 0);
    meter_set_value(ovstrip_get_left_meter(aux), 0);
    brief_channel_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(ovstrip_get_left_meter(aux)), 0);
}

TEST_F(BriefChannelTest, MeterTimerLivesBetweenEnterAndLeaveAndTheBridgeComesBack)
{
    EXPECT_NE(rec->meter_timer, nullptr);
    // The page sits in a container inside brief_cont, so brief_cont itself is two parents up.
    QWidget *brief = page->parentWidget()->parentWidget();
    page_root_show(brief, 0, PAGE_ID_BRIEF_FADER, 0);
    EXPECT_EQ(rec->meter_timer, nullptr);
    // There is one meter bridge that the pages share. Taking it away here stands for another page
    // having claimed it; entering the strips page has to fetch that same widget back into its
    // bottom area.
    meterbridge_get()->setParent(nullptr);
    page_root_show(brief, 0, PAGE_ID_BRIEF_CHANNEL, 3);
    EXPECT_NE(rec->meter_timer, nullptr);
    EXPECT_EQ(meterbridge_get()->parentWidget(), rec->bottom);
    EXPECT_EQ(meterbridge_get(), rec->bridge);
}

