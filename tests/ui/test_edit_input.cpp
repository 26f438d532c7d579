// The input channel editor: what a message shows for each kind of input, what the controls
// write, the encoder target with its fader modes, the stereo partner words, the echo guards
// of the VOL fader and the fader bank, recorder routing, groups, names and copy keys. The page
// runs inside test containers standing in for home and edit_cont.
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/pages/mixing/edit_input_internal.h"
#include "app/protocol/link.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
#include "app/widgets/gate_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/pan_knob.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"
#include "app/widgets/toggle.h"
#include "tests/support/core_reset.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/ink_probe.h"

namespace {

// Builds the id of one word of an input channel. The fixed 1 is the channel type the tests also
// pass to page_open_chan_editor and chan_slot_of for inputs. The index counts from zero, so
// id_of(3, ...) belongs to the channel titled CH4.
uint16_t id_of(uint8_t index, uint8_t code)
{
    return param_id(1, index, code);
}

// The widget must be a button_t: the record keeps its controls as plain QWidget pointers, and
// qobject_cast gives null for any other class.
std::string text_of(QWidget *btn)
{
    return button_get_text(qobject_cast<const button_t *>(btn));
}

std::string tile_value(const tile_t *tile)
{
    return tile_get_value_label(tile)->text().toStdString();
}

std::string tile_title(const tile_t *tile)
{
    return tile_get_title(tile)->text().toStdString();
}

// Asks isHidden() rather than isVisible(), so the answer depends on the badge's own hide state and
// not on whether the view around it is on screen. A tile without a badge counts as not shown.
bool badge_shown(const tile_t *tile)
{
    const QLabel *badge = tile_get_badge(tile);
    return badge && !badge->isHidden();
}

// Each test gets a cleared model and a freshly built page tree in which the input editor is the
// real page. Tests put words into the model, drive the page through its widgets or its callbacks,
// then compare param_get, the pending write bits and the widgets.
class EditInputTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The descriptor and layer tables are built here
    // and not again in SetUp, so no test may alter them and expect the next one to find them
    // fresh.
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    // The order matters: the model is cleared first, then pages are registered, and the root comes
    // last. The last test also calls this by hand after TearDown to rebuild the page in another
    // language, so the pair must stay repeatable within one test.
    void SetUp() override
    {
        core_reset();
        // Every word starts at zero, so a test stores just the words it cares about. Checks such
        // as "param_get(id) is 0 before YES" rely on this.
        param_values.fill(0);
        // Empty names make the titles fall back to the built-in ones, which is why tests can
        // expect "CH4" or "AUX3" without storing a name.
        for (int32_t i = 0; i < NAMES_CHAN_COUNT; ++i)
            names_chan[static_cast<size_t>(i)].fill(0);
        // The model reaches the editor the way home and edit_cont pass it down.
        const model_events_t events{.param_changed = top_page_param_changed};
        model_events_install(&events);
        page_registry_init();
        // home and edit_cont stand-ins: each holds the container of the level below.
        standin_tree_register({{PAGE_ID_HOME, {PAGE_ID_EDIT_CONT}}, {PAGE_ID_EDIT_CONT, {PAGE_ID_EDIT_INPUT}}});
        page_register(&edit_input_page_desc);
        ui_root_create();
        app_root->resize(1280, 800);
    }
    void TearDown() override
    {
        // Copy mode is read through copy_get_state without any page record, so it is ended
        // explicitly here instead of being left to the destruction of the widgets.
        copy_cancel();
        ui_root_destroy();
        core_reset();
    }

    // Opens the editor for an input and returns its record.
    edit_input_t *open(uint8_t index)
    {
        page_open_chan_editor(1, index);
        edit_input_t *rec = page_record_get<edit_input_t>(shown_leaf_page());
        EXPECT_NE(rec, nullptr);
        // Gives the page a fixed size and lets the posted layout events run, so that mouse clicks
        // and geometry checks meet widgets already in place. Opening another input while the
        // editor is shown reuses the page, so tests go on using the record from their first
        // open().
        rec->obj->resize(1272, 792);
        QCoreApplication::processEvents();
        return rec;
    }

    // Sends a real press and release to the middle of the widget, so the click passes through the
    // widget's own event handling instead of calling the page's callback.
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Selects a knob control as a tap on it does.
    static void select(edit_input_t *rec, QWidget *w) { choice_group_click(rec->knob_group.get(), w); }
    // The pager shows one of its child views at a time; comparing this pointer with rec->view_...
    // tells which view is in front.
    static QWidget *visible_view(edit_input_t *rec) { return child_group_get_visible(rec->pager); }

};

// The rows run one after another on the same page, so each also checks that the layout of the
// previous kind is undone, for instance that HI-Z disappears again between input 1 and input 2.
TEST_F(EditInputTest, MessageLaysThePageOutForTheKindOfInput)
{
    struct case_t {
        uint8_t index;
        bool hiz, pan_lr, phantom, partner_meter, link;
        const char *link_text;
    };
    // Inputs 0 and 1 have HI-Z in place of the pan L and R marks. From 16 on the inputs are
    // stereo: they show a partner meter but no phantom, gain, link or copy keys. Pairs start on an
    // even index, so 0 and 1 both read "CH1&2" and 4 reads "CH5&6".
    const case_t cases[] = {
        {0, true, false, true, false, true, "CH1&2"},  {1, true, false, true, false, true, "CH1&2"},
        {2, false, true, true, false, true, "CH3&4"},  {4, false, true, true, false, true, "CH5&6"},
        {16, false, true, false, true, false, nullptr}, {24, false, true, false, true, false, nullptr},
    };
    for (const case_t &c : cases) {
        edit_input_t *rec = open(c.index);
        EXPECT_EQ(edit_input_get_channel(), c.index);
        EXPECT_EQ(rec->hiz_btn->isVisibleTo(rec->obj), c.hiz) << int(c.index);
        EXPECT_EQ(rec->pan_l->isVisibleTo(rec->obj), c.pan_lr) << int(c.index);
        EXPECT_EQ(rec->phantom_btn->isVisibleTo(rec->obj), c.phantom) << int(c.index);
        EXPECT_EQ(rec->gain_tile->isVisibleTo(rec->obj), c.phantom) << int(c.index);
        EXPECT_EQ(rec->meter_partner->isVisibleTo(rec->obj), c.partner_meter) << int(c.index);
        for (QWidget *w : {rec->link_btn, rec->copy_btn, rec->paste_btn})
            EXPECT_EQ(w->isVisibleTo(rec->obj), c.link) << int(c.index);
        // A null link_text marks a stereo row. Those rows have no link text and no source button
        // to compare, so both checks are skipped.
        if (c.link_text) {
            EXPECT_EQ(text_of(rec->link_btn), c.link_text);
            EXPECT_EQ(choice_group_get_selected(rec->source_group.get()), rec->in_btns[c.index]);
        }
    }
}

// Moves from a mono input to a stereo one and back. The stereo input has no input selection, so
// the page must leave that view by itself and must also refuse a later request for it.
TEST_F(EditInputTest, StereoMessageLeavesTheInputSelectionForPeq)
{
    edit_input_t *rec = open(2);
    EXPECT_EQ(visible_view(rec), rec->view_input);
    open(16);
    EXPECT_EQ(visible_view(rec), rec->view_peq);
    edit_input_show_input_select();
    EXPECT_EQ(visible_view(rec), rec->view_peq) << "no input selection on a stereo input";
    open(3);
    edit_input_show_input_select();
    EXPECT_EQ(visible_view(rec), rec->view_input);
}

// The words are stored before the page opens, so what is checked is the complete fill done on
// opening and not the handling of single changes.
TEST_F(EditInputTest, MessageFillsTheWidgetsFromTheModel)
{
    param_store(id_of(3, INPUT_CODE_LEVEL), 1200);
    // The tap flag shares the word with the level. AUX1 + 2 is the third send, so the badge must
    // appear on sends[2] while its neighbour sends[1] stays without one.
    param_store(id_of(3, INPUT_CODE_AUX1 + 2), LEVEL_WORD_TAP | 1200);
    param_store(id_of(3, INPUT_CODE_PHANTOM), 1);
    param_store(id_of(3, INPUT_CODE_OPTIONS), 0);
    // The bypass button is the inverse of its word: EQ_ON at 0 shows bypass checked. The gate and
    // compressor buttons follow their words directly.
    param_store(id_of(3, INPUT_CODE_EQ_ON), 0);
    param_store(id_of(3, INPUT_CODE_GATE_ON), 1);
    edit_input_t *rec = open(3);
    EXPECT_EQ(tile_value(rec->vol_tile), param_format(id_of(3, INPUT_CODE_LEVEL)));
    EXPECT_TRUE(badge_shown(rec->sends[2]));
    EXPECT_FALSE(badge_shown(rec->sends[1]));
    EXPECT_TRUE(ui_is_checked(rec->phantom_btn));
    EXPECT_TRUE(ui_is_checked(rec->peq.bypass));
    EXPECT_TRUE(ui_is_checked(rec->gate.on));
    EXPECT_EQ(text_of(rec->gate.on), "ON");
    EXPECT_EQ(text_of(rec->comp.on), "OFF");
    EXPECT_EQ(tile_title(rec->vol_tile), "CH4");
    EXPECT_EQ(text_of(rec->name_btn), "Name:CH4");
    // With no knob selected, the encoder target rests on the channel's own level word.
    EXPECT_EQ(rec->enc_target, id_of(3, INPUT_CODE_LEVEL));
}

TEST_F(EditInputTest, PhantomPowerAsksBeforeSwitchingOn)
{
    edit_input_t *rec = open(5);
    // The gate view is opened first so that the return after the question can be told apart from
    // the view the page opens with.
    tap(rec->gate_tile);
    ASSERT_EQ(visible_view(rec), rec->view_gate);
    const uint16_t id = id_of(5, INPUT_CODE_PHANTOM);

    // The tap switches nothing yet: the button stays unchecked, the word stays 0 and the question
    // comes to the front. Only YES writes the word; both answers lead back to the view that was
    // open before.
    tap(rec->phantom_btn);
    EXPECT_FALSE(ui_is_checked(rec->phantom_btn));
    EXPECT_EQ(visible_view(rec), rec->view_confirm);
    EXPECT_EQ(param_get(id), 0);
    tap(rec->confirm_no);
    EXPECT_EQ(visible_view(rec), rec->view_gate);
    EXPECT_FALSE(sync_write_pending(id)) << "NO writes nothing";

    tap(rec->phantom_btn);
    tap(rec->confirm_yes);
    EXPECT_EQ(param_get(id), 1);
    EXPECT_TRUE(sync_write_pending(id));
    EXPECT_TRUE(ui_is_checked(rec->phantom_btn));
    EXPECT_EQ(visible_view(rec), rec->view_gate);

    tap(rec->phantom_btn);
    EXPECT_EQ(param_get(id), 0) << "switching off does not ask";
    EXPECT_EQ(visible_view(rec), rec->view_gate);
}

// The question was asked for index 5. Opening index 6 must drop it, bring back the compressor view
// it had covered, and clear return_view so that no stale view is left to return to.
TEST_F(EditInputTest, MessageAbandonsAPendingConfirmation)
{
    edit_input_t *rec = open(5);
    tap(rec->comp_tile);
    tap(rec->phantom_btn);
    ASSERT_EQ(visible_view(rec), rec->view_confirm);
    open(6);
    EXPECT_EQ(visible_view(rec), rec->view_comp);
    EXPECT_EQ(rec->return_view, nullptr);
}

TEST_F(EditInputTest, SimpleControlsWriteTheirWords)
{
    edit_input_t *rec = open(0);
    // The seed has bit 0 clear and several other bits set. A control that wrote a plain 1 or 0
    // instead of changing its own bit would lose those bits, giving 0x0001 instead of 0x00F3.
    param_store(id_of(0, INPUT_CODE_OPTIONS), 0x00F2);
    tap(rec->hiz_btn);
    EXPECT_EQ(param_get(id_of(0, INPUT_CODE_OPTIONS)), 0x00F3) << "bit 0 set, the others kept";
    tap(rec->hiz_btn);
    EXPECT_EQ(param_get(id_of(0, INPUT_CODE_OPTIONS)), 0x00F2);

    struct case_t {
        QWidget *ctrl;
        QWidget *view;
        uint8_t code;
    };
    const case_t toggles[] = {
        {rec->phase_tile, rec->view_peq, INPUT_CODE_PHASE},
        {rec->gate.on, rec->view_gate, INPUT_CODE_GATE_ON},
        {rec->comp.on, rec->view_comp, INPUT_CODE_COMP_ON},
    };
    // Each control sits on its own pager view, so that view is brought to the front before the
    // tap. Two taps must lead from 0 to 1 and back, which shows that the control toggles and does
    // not just set.
    for (const case_t &c : toggles) {
        child_group_select(rec->pager, c.view);
        const uint16_t id = id_of(0, c.code);
        param_store(id, 0);
        tap(c.ctrl);
        EXPECT_EQ(param_get(id), 1) << int(c.code);
        tap(c.ctrl);
        EXPECT_EQ(param_get(id), 0) << int(c.code);
    }
    child_group_select(rec->pager, rec->view_peq);
    // Bypass runs against its word, so EQ is switched on first and the button must come up
    // unchecked. The first tap then takes the word to 0 and the second back to 1.
    param_set(id_of(0, INPUT_CODE_EQ_ON), 1);
    EXPECT_FALSE(ui_is_checked(rec->peq.bypass));
    tap(rec->peq.bypass);
    EXPECT_EQ(param_get(id_of(0, INPUT_CODE_EQ_ON)), 0);
    tap(rec->peq.bypass);
    EXPECT_EQ(param_get(id_of(0, INPUT_CODE_EQ_ON)), 1);
}

TEST_F(EditInputTest, ResetWritesTheFactoryEqAndDynamicsOnly)
{
    edit_input_t *rec = open(7);
    child_group_select(rec->pager, rec->view_peq);
    tap(rec->peq.reset);
    std::set<uint16_t> expected;
    // Codes 36 to 61 inclusive are 61 - 36 + 1 = 26 words. The size check that follows also proves
    // the ids are distinct, since the set would swallow duplicates.
    for (uint8_t code = 36; code <= 61; ++code)
        expected.insert(id_of(7, code));
    EXPECT_EQ(expected.size(), 26u);
    std::set<uint16_t> written;
    // Scans every parameter id, not just the expected ones. Comparing the two sets therefore
    // catches a reset that misses a word as well as one that touches a level, a send or another
    // channel.
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        if (sync_write_pending(static_cast<uint16_t>(id)))
            written.insert(static_cast<uint16_t>(id));
    EXPECT_EQ(written, expected);
    for (uint16_t id : expected)
        EXPECT_EQ(param_get(id), preset_factory_get(id)) << id;
}

// Raw pan runs from 0 at the left over 100 in the centre to 200 at the right. Linking inputs 2 and
// 3 sends the even one to 0 and the odd one to 200; unlinking puts both back to 100.
TEST_F(EditInputTest, LinkPansThePairAndUnlinkCentresIt)
{
    edit_input_t *rec = open(2);
    tap(rec->link_btn);
    EXPECT_EQ(chan_input_link_get(2), 1);
    EXPECT_EQ(param_get(id_of(2, INPUT_CODE_PAN)), 0);
    EXPECT_EQ(param_get(id_of(3, INPUT_CODE_PAN)), 200);
    EXPECT_TRUE(ui_is_checked(rec->link_btn));
    tap(rec->link_btn);
    EXPECT_EQ(chan_input_link_get(2), 0);
    EXPECT_EQ(param_get(id_of(2, INPUT_CODE_PAN)), 100);
    EXPECT_EQ(param_get(id_of(3, INPUT_CODE_PAN)), 100);
    EXPECT_FALSE(ui_is_checked(rec->link_btn));
}

// One fader serves whichever knob is selected, so each selection must replace both the target word
// and the scale. Delay uses a table with its own point count, pan a linear scale from -100 to 100,
// and level the fader law.
TEST_F(EditInputTest, KnobSelectionSetsTargetAndFaderMode)
{
    edit_input_t *rec = open(4);
    auto *fader = qobject_cast<fader_t *>(rec->vol_fader);
    select(rec, rec->delay_tile);
    EXPECT_EQ(rec->enc_target, id_of(4, INPUT_CODE_DELAY));
    EXPECT_EQ(fader_get_mode(fader), FADER_MODE_TABLE);
    int32_t law_count = 0;
    fader_get_law(fader, &law_count);
    EXPECT_EQ(law_count, VALUE_DELAY_POINT_COUNT);
    select(rec, rec->pan_btn);
    EXPECT_EQ(rec->enc_target, id_of(4, INPUT_CODE_PAN));
    EXPECT_EQ(fader_get_mode(fader), FADER_MODE_LINEAR);
    EXPECT_EQ(fader_get_min(fader), -100);
    EXPECT_EQ(fader_get_max(fader), 100);
    select(rec, rec->vol_tile);
    EXPECT_EQ(rec->enc_target, id_of(4, INPUT_CODE_LEVEL));
    EXPECT_EQ(fader_get_mode(fader), FADER_MODE_TABLE);
    EXPECT_EQ(fader_get_law(fader, nullptr), fader_law.data());
    // The input percentage belongs to a recorder track, not to the channel. While no track names
    // this channel there is no word to edit, and the target falls back to the level.
    select(rec, rec->in_pct);
    EXPECT_EQ(rec->enc_target, id_of(4, INPUT_CODE_LEVEL)) << "no recorder track takes CH5";
    // The source word holds a channel number counted from 1: track 3 storing 5 means index 4. The
    // same selection then aims at the percentage word of track 3.
    param_store(PARAM_REC_IN_SOURCE + 3, 5);
    select(rec, rec->in_pct);
    EXPECT_EQ(rec->enc_target, PARAM_REC_IN_PCT + 3);
}

TEST_F(EditInputTest, EncoderStepsTheSelectedControlOnly)
{
    edit_input_t *rec = open(4);
    const uint16_t pan = id_of(4, INPUT_CODE_PAN);
    param_store(pan, 100);
    // enc_target already points at the level here, but a turn without a selected knob must still
    // write nothing.
    edit_input_encoder(rec->obj, 0, 1);
    EXPECT_FALSE(sync_write_pending(id_of(4, INPUT_CODE_LEVEL))) << "nothing selected";
    select(rec, rec->pan_btn);
    edit_input_encoder(rec->obj, 1, 1);
    EXPECT_EQ(param_get(pan), 100) << "only encoder 0";
    // Raw 100 is the centre, which the linear fader shows as 0. One step gives raw 101, so the
    // fader must read 1.
    edit_input_encoder(rec->obj, 0, 1);
    EXPECT_EQ(param_get(pan), 101);
    EXPECT_EQ(fader_get_value_int(rec->vol_fader), 1) << "the fader follows the target";
}

TEST_F(EditInputTest, VolFaderEchoIsIgnoredWhileDragging)
{
    edit_input_t *rec = open(4);
    const uint16_t level = id_of(4, INPUT_CODE_LEVEL);
    // The position becomes an integer word on its way to the model. If the page took its own write
    // back as a change, the fader could jump from -3.37 to the nearest value that word can hold,
    // under the finger.
    fader_set_value(rec->vol_fader, -3.37f);
    // Passes the fader move on from the strip to the page, as happens during a drag. The resulting
    // write and its echo run inside this call.
    qobject_cast<strip_base_t *>(rec->vol_strip)->report(STRIP_PART_FADER);
    EXPECT_EQ(param_get(level), value_float_to_raw(VALUE_KIND_FADER, -3.37));
    EXPECT_FLOAT_EQ(fader_get_value(rec->vol_fader), -3.37f) << "the echo leaves the finger's value";
    param_store(level, 1100);
    // The word is stored and the change reported by hand, outside the drag. The guard must be over
    // by now: raw 1100 reads as -10 dB and the fader has to move there.
    edit_input_param_changed(rec->obj, level, 1100, 1);
    EXPECT_FLOAT_EQ(fader_get_value(rec->vol_fader), -10.0f) << "a change from the mixer moves the fader";
}

// The flags come from the word the tile shows: a stereo input's RIGHT send and its AUX sends
// routed "R" show the right half's word, whose flags the own word need not share.
TEST_F(EditInputTest, VolFaderKeepsTheFlagsOfTheSendWordShown)
{
    struct row_t {
        uint8_t index;
        size_t tile;
        uint8_t code;
        uint8_t route; // of AUX1 for a stereo input
        uint8_t shown; // the input whose word the tile shows
    };
    // Route 2 makes the tile show the right half's word (input 17) and route 3 the own word (input
    // 16). The RIGHT send takes the right half's word whatever the AUX route is.
    const row_t rows[] = {
        {4, 0, INPUT_CODE_AUX1, 0, 4},
        {16, EDIT_INPUT_SEND_RIGHT, INPUT_CODE_MAIN_RIGHT, 0, 17},
        {16, 0, INPUT_CODE_AUX1, 2, 17},
        {16, 0, INPUT_CODE_AUX1, 3, 16},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(testing::Message() << "input " << int(row.index) << " code " << int(row.code));
        edit_input_t *rec = open(row.index);
        if (row.index >= 16)
            chan_st_route_set(row.index, 0, row.route);
        // Finds the other half, whose word must not be consulted. For input 16 showing 16 it is
        // 17, for 16 showing 17 it is 16. For the mono row it equals the shown input, so the plain
        // store below is skipped and the flags survive.
        const uint8_t other = row.index >= 16 && row.shown == row.index ? row.index + 1 : row.index;
        param_store(id_of(row.shown, row.code), LEVEL_WORD_TAP | LEVEL_WORD_SEND_OFF | 1000);
        if (other != row.shown)
            param_store(id_of(other, row.code), 1000);
        // Selecting the send tile hands the VOL fader to that send. At 0 dB the level part becomes
        // 1200, and the two flags set on the shown word must remain; taking them from the other
        // half would lose both.
        select(rec, rec->sends[row.tile]);
        fader_set_value(rec->vol_fader, 0.0f);
        qobject_cast<strip_base_t *>(rec->vol_strip)->report(STRIP_PART_FADER);
        EXPECT_EQ(param_get(id_of(row.shown, row.code)), LEVEL_WORD_TAP | LEVEL_WORD_SEND_OFF | 1200);
    }
}

TEST_F(EditInputTest, StereoInputShowsAndEditsThePartnerWords)
{
    edit_input_t *rec = open(16);
    const uint8_t send = 1; // AUX2
    chan_st_route_set(16, send, 2);
    const uint16_t own = id_of(16, INPUT_CODE_AUX1 + send);
    const uint16_t right = id_of(17, INPUT_CODE_AUX1 + send);
    param_store(right, 1000);
    // Calls the long-press handler directly. With route 2 the tap flag must change in the word of
    // input 17, although the page is open on 16.
    edit_input_knob_click_cb(rec->sends[send], rec);
    EXPECT_TRUE(chan_level_tap(param_get(right))) << "the long press toggles the shown (right) word";
    EXPECT_TRUE(badge_shown(rec->sends[send]));

    chan_st_route_set(16, send, 3);
    // Both words are put back to 1000 without a tap flag, so the flag found afterwards can only
    // have been set by this second call.
    param_store(own, 1000);
    param_store(right, 1000);
    edit_input_knob_click_cb(rec->sends[send], rec);
    EXPECT_TRUE(chan_level_tap(param_get(own))) << "L+R: the own word";

    param_store(id_of(17, INPUT_CODE_AUX1 + 2), 900);
    // The "x" is a marker no formatted level would produce. If it is still there after the change,
    // the page ignored it; once the route is 2, the same change must replace it.
    tile_set_value(rec->sends[2], "x");
    chan_st_route_set(16, 2, 3);
    edit_input_param_changed(rec->obj, id_of(17, INPUT_CODE_AUX1 + 2), 900, 1);
    EXPECT_EQ(tile_value(rec->sends[2]), "x") << "L+R: the right half's word is not shown";
    chan_st_route_set(16, 2, 2);
    edit_input_param_changed(rec->obj, id_of(17, INPUT_CODE_AUX1 + 2), 900, 1);
    EXPECT_EQ(tile_value(rec->sends[2]), param_format(id_of(17, INPUT_CODE_AUX1 + 2)));
}

TEST_F(EditInputTest, StereoEncoderStepsRightSendFromThePartner)
{
    edit_input_t *rec = open(16);
    const uint16_t own = id_of(16, INPUT_CODE_MAIN_RIGHT);
    const uint16_t right = id_of(17, INPUT_CODE_MAIN_RIGHT);
    // The two halves hold clearly different levels, so the result shows which one was the starting
    // point: 1100 puts the fader at -10 dB, which 500 would not.
    param_store(own, 500);
    param_store(right, 1100);
    select(rec, rec->sends[EDIT_INPUT_SEND_RIGHT]);
    EXPECT_FLOAT_EQ(fader_get_value(rec->vol_fader), -10.0f) << "the fader shows the partner's word";
    // The expected value is worked out before the encoder turns, because value_step takes the id
    // and starts from the word stored at that moment. The check after it makes sure that the step
    // really moves, or the comparison below would prove nothing.
    const uint16_t expect = value_step(right, 1, VALUE_STEP_MODE_VALUE);
    ASSERT_GT(expect, 1100);
    edit_input_encoder(rec->obj, 0, 1);
    EXPECT_EQ(param_get(right), expect) << "stepped from the partner's value and spread to it";
    EXPECT_TRUE(sync_write_pending(own) || sync_write_pending(right));
}

TEST_F(EditInputTest, FaderBankFillsFromTheLayerAndGuardsItsEcho)
{
    edit_input_t *rec = open(2);
    tap(rec->fader_btn);
    EXPECT_EQ(visible_view(rec), rec->view_bank);
    EXPECT_TRUE(ui_is_checked(rec->fader_btn));
    EXPECT_FALSE(ui_is_checked(rec->param_btn));
    // Finds the strip that carries a channel slot. The result is negative when the bank has no
    // strip for the slot, so it is checked before it is used as an index.
    const int8_t s = edit_input_strip_pos(chan_slot_of(1, 2));
    ASSERT_GE(s, 0);
    auto *strip = qobject_cast<strip_t *>(rec->strips[static_cast<size_t>(s)]);
    EXPECT_EQ(strip_get_name_label(strip)->text().toStdString(), "CH3");

    fader_set_value(strip_get_fader(strip), -3.37f);
    strip->report(STRIP_PART_FADER);
    EXPECT_TRUE(sync_write_pending(id_of(2, INPUT_CODE_LEVEL)));
    EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(strip)), -3.37f);
    // The drag id is set back to none once the report is done. Left in place, it would go on
    // marking this level as being dragged.
    EXPECT_EQ(rec->bank.drag_id, PARAM_ID_NONE);

    const int8_t other = edit_input_strip_pos(chan_slot_of(1, 3));
    ASSERT_GE(other, 0);
    // A neighbouring strip is not being dragged, so a change to its level must reach its fader
    // while the bank is in front.
    param_set(id_of(3, INPUT_CODE_LEVEL), 1100);
    EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(qobject_cast<strip_t *>(rec->strips[static_cast<size_t>(other)]))), -10.0f);

    // Leaves the bank view. The next change to 1200 (0 dB) must not reach the hidden strip, which
    // keeps its -10.
    tap(rec->param_btn);
    param_set(id_of(3, INPUT_CODE_LEVEL), 1200);
    EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(qobject_cast<strip_t *>(rec->strips[static_cast<size_t>(other)]))), -10.0f)
        << "hidden bank left alone";
}

TEST_F(EditInputTest, BankFaderHeldWhileTheViewChangesWritesNoMore)
{
    edit_input_t *rec = open(2);
    tap(rec->fader_btn);
    const int8_t s = edit_input_strip_pos(chan_slot_of(1, 2));
    ASSERT_GE(s, 0);
    fader_t *f = strip_get_fader(qobject_cast<strip_t *>(rec->strips[static_cast<size_t>(s)]));
    const uint16_t level = id_of(2, INPUT_CODE_LEVEL);
    // The press has to land on the knob itself, so its position is taken from the fader's own
    // geometry and the moves are measured from there.
    const QPoint knob = fader_get_geometry(f).knob.center();
    QTest::mousePress(f, Qt::LeftButton, Qt::NoModifier, knob);
    QTest::mouseMove(f, knob - QPoint(0, 40));
    const uint16_t written = param_get(level);
    EXPECT_TRUE(sync_write_pending(level)) << "the drag writes";

    // The view changes under the finger, which goes on moving and then lifts.
    child_group_select(rec->pager, rec->view_peq);
    // Clears the writes left by the first part of the drag. Anything pending afterwards must come
    // from the moves made while the fader was hidden.
    sync_write_bits.fill(0);
    sync_write_any = 0;
    QTest::mouseMove(f, knob - QPoint(0, 120));
    QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, knob - QPoint(0, 120));
    EXPECT_EQ(param_get(level), written);
    EXPECT_FALSE(sync_write_pending(level)) << "a hidden fader writes nothing";
}

// Input 20 is in no layer, so there is no bank to fill: every strip and the filler must be hidden.
// isHidden() works here although the bank view was never opened.
TEST_F(EditInputTest, InputOfNoLayerGivesAnEmptyBank)
{
    edit_input_t *rec = open(20);
    for (QWidget *s : rec->strips)
        EXPECT_TRUE(s->isHidden());
    EXPECT_TRUE(rec->filler->isHidden());
}

TEST_F(EditInputTest, RecorderRoutingFollowsTheTrackNamingTheChannel)
{
    param_store(PARAM_REC_IN_SOURCE + 3, 5);
    edit_input_t *rec = open(4);
    EXPECT_TRUE(rec->rec_in_box->isVisibleTo(rec->obj));
    EXPECT_FALSE(rec->rec_play_box->isVisibleTo(rec->obj));
    // The change is reported without storing it, and the model is otherwise zero, so the 70 in the
    // label comes from the value passed to the handler.
    edit_input_param_changed(rec->obj, 2817, 70, 1);
    EXPECT_EQ(text_of(rec->in_pct), "INPUT\n70%");
    EXPECT_EQ(text_of(rec->rec_in), "REC3\nIN");

    // Index 5 is not the channel track 3 records, so the same change with another value must leave
    // the label as it was.
    open(5);
    const std::string before = text_of(rec->in_pct);
    edit_input_param_changed(rec->obj, 2817, 40, 1);
    EXPECT_EQ(text_of(rec->in_pct), before);
    EXPECT_NE(rec->routing_timer, nullptr) << "the routing refresh runs in every case";
}

// The switch word is inverted: 0 lets the track play into the channel, 1 turns playback off.
// Turning it off must drop the selected percentage, return the encoder target to the level, stop
// the button from taking clicks and name the channel's own input as source.
TEST_F(EditInputTest, PlaybackSwitchOffDropsThePlayPercentSelection)
{
    param_store(PARAM_REC_OUT_CHAN + 2, 8);
    param_store(PARAM_REC_SWITCH + 2, 0);
    edit_input_t *rec = open(7);
    select(rec, rec->play_pct);
    EXPECT_EQ(rec->enc_target, PARAM_REC_PLAY_PCT + 2);
    param_set(PARAM_REC_SWITCH + 2, 1);
    EXPECT_EQ(choice_group_get_selected(rec->knob_group.get()), nullptr);
    EXPECT_EQ(rec->enc_target, id_of(7, INPUT_CODE_LEVEL));
    EXPECT_TRUE(rec->play_pct->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(rec->play_src_label->text().toStdString(), "MIC/LINE 8");
    param_set(PARAM_REC_SWITCH + 2, 0);
    EXPECT_TRUE(ui_is_checked(rec->rec_play));
    EXPECT_FALSE(rec->play_pct->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(rec->play_src_label->text().toStdString(), "REC2");
}

// A linked pair has its pans fixed left and right, so the pan knob must lose its selection and
// stop taking mouse events; otherwise the encoder could still pull one half away. Unlinking makes
// it usable again.
TEST_F(EditInputTest, LinkingThePairDropsThePanSelection)
{
    edit_input_t *rec = open(0);
    select(rec, rec->pan_btn);
    chan_input_link_set(0, 1);
    EXPECT_EQ(choice_group_get_selected(rec->knob_group.get()), nullptr);
    EXPECT_TRUE(rec->pan_btn->testAttribute(Qt::WA_TransparentForMouseEvents));
    chan_input_link_set(0, 0);
    EXPECT_FALSE(rec->pan_btn->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(EditInputTest, GroupWordsRefreshOnceAfterABurst)
{
    edit_input_t *rec = open(4);
    QCoreApplication::processEvents();
    // Waits until no refresh is left over from opening the page, so that the timer seen after the
    // first tap was started by that tap.
    QTRY_VERIFY_WITH_TIMEOUT(rec->groups.timer == nullptr, 10000);
    tap(rec->groups.dca_btns[1]);
    EXPECT_EQ(chan_dca_member_get(1, chan_slot_of(1, 4)), 1);
    QTimer *first = rec->groups.timer;
    ASSERT_NE(first, nullptr);
    tap(rec->groups.mute_btns[2]);
    EXPECT_EQ(chan_mute_member_get(2, chan_slot_of(1, 4)), 1);
    EXPECT_EQ(rec->groups.timer, first) << "one timer for the burst";
    // Makes the button show the wrong state on purpose. Only a refresh that reads the membership
    // from the model can check it again.
    ui_set_checked(rec->groups.dca_btns[1], false);
    QTRY_VERIFY_WITH_TIMEOUT(rec->groups.timer == nullptr, 10000);
    EXPECT_TRUE(ui_is_checked(rec->groups.dca_btns[1])) << "the refresh shows the model";
    EXPECT_TRUE(ui_is_checked(rec->groups.mute_btns[2]));
}

TEST_F(EditInputTest, NamesFollowTheStoreWithBuiltInFallback)
{
    edit_input_t *rec = open(11);
    // Type 3 with index 2 is the third AUX bus, whose name heads sends[2]. An empty name brings
    // back the built-in title.
    edit_input_chan_name_changed(rec->obj, chan_slot_of(3, 2), "");
    EXPECT_EQ(tile_title(rec->sends[2]), "AUX3");
    edit_input_chan_name_changed(rec->obj, chan_slot_of(3, 2), "Drums");
    EXPECT_EQ(tile_title(rec->sends[2]), "Drums");
    edit_input_chan_name_changed(rec->obj, chan_slot_of(1, 11), "Vox");
    EXPECT_EQ(text_of(rec->name_btn), "Name:Vox");
    tap(rec->fader_btn);
    const int8_t s = edit_input_strip_pos(chan_slot_of(1, 11));
    ASSERT_GE(s, 0);
    edit_input_chan_name_changed(rec->obj, chan_slot_of(1, 11), "");
    EXPECT_EQ(strip_get_name_label(qobject_cast<strip_t *>(rec->strips[static_cast<size_t>(s)]))->text().toStdString(), "CH12");

    // Finishes a rename through its callback. The name must reach the store and every place that
    // shows it, here the volume tile and the source button.
    edit_input_rename_done_cb(rec->name_btn, 0xFFFF, 0, rec, "Kick");
    EXPECT_STREQ(chan_name(1, 11), "Kick");
    EXPECT_EQ(tile_title(rec->vol_tile), "Kick");
    EXPECT_EQ(text_of(rec->in_btns[11]), "Kick");
}

// Key 53 is COPY and 54 is PASTE. State type 1 means copy mode with a source channel, 0 means no
// copy mode; the source starts at -1 so that a call that fills in nothing would be noticed.
TEST_F(EditInputTest, CopyAndPasteKeys)
{
    edit_input_t *rec = open(4);
    int32_t type = 0;
    int32_t source = -1;
    edit_input_key(rec->obj, 53);
    copy_get_state(&type, &source);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(source, 4);
    edit_input_key(rec->obj, 54);
    copy_get_state(&type, &source);
    EXPECT_EQ(type, 1) << "paste onto the source does nothing";
    edit_input_key(rec->obj, 53);
    copy_get_state(&type, &source);
    EXPECT_EQ(type, 0) << "a second COPY on the source ends copy mode";

    edit_input_key(rec->obj, 53);
    open(16);
    edit_input_key(rec->obj, 53);
    copy_get_state(&type, &source);
    EXPECT_EQ(type, 0) << "stereo inputs are refused";
}

TEST_F(EditInputTest, MetersFallBySegmentsAndFreezeWithoutLink)
{
    edit_input_t *rec = open(0);
    uint8_t half = 0;
    // The meter reading is found through a word id and the half of that word it uses. 0xFFFF means
    // there is none and would not be an id to store to.
    const uint16_t ref = chan_meter_ref(1, 0, &half);
    ASSERT_NE(ref, 0xFFFF);
    const uint8_t saved = app_link_alive;
    app_link_alive = 1;
    param_store(ref, static_cast<uint16_t>(half ? 0 : 0x00));
    meter_set_value(rec->meter, 120);
    // The timer callback is called directly, so no time has to pass. With the reading at zero, the
    // bar falls from 120 to 110 in one tick instead of dropping at once; without a link it stays
    // at 110.
    edit_input_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(rec->meter), 110);
    app_link_alive = 0;
    edit_input_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(rec->meter), 110);
    app_link_alive = saved;
}

TEST_F(EditInputTest, GateGraphHandlesWriteTheirWords)
{
    // Attack 50 ms, hold 1000 ms, decay factor x4: the three handles lie apart on the graph.
    const uint16_t attack = id_of(0, INPUT_CODE_GATE_ATTACK);
    const uint16_t hold = id_of(0, INPUT_CODE_GATE_HOLD);
    const uint16_t decay = id_of(0, INPUT_CODE_GATE_DECAY);
    const uint16_t threshold = id_of(0, INPUT_CODE_GATE_THRESHOLD);
    // The first two rows make the same diagonal drag of the attack corner: its sideways part must
    // change the attack word and its upward part the threshold. Hold and decay are dragged
    // sideways only.
    const struct {
        int32_t handle; // index of the envelope corner grabbed
        QPoint move;
        uint16_t id;    // the word the drag must change
    } cases[] = {
        {GATEGRAPH_DRAG_ATTACK, {15, -30}, attack},
        {GATEGRAPH_DRAG_ATTACK, {15, -30}, threshold},
        {GATEGRAPH_DRAG_HOLD, {30, 0}, hold},
        {GATEGRAPH_DRAG_DECAY, {60, 0}, decay},
    };
    for (const auto &c : cases) {
        // Each row starts again from the same words, so a drag in one row cannot shift the corners
        // for the next.
        param_values.fill(0);
        param_store(id_of(0, INPUT_CODE_GATE_ON), 1);
        param_store(attack, value_float_to_raw(6, 50));
        param_store(hold, value_float_to_raw(7, 1000));
        // The decay word holds a factor on the attack time, not a time: 50 ms times 4 makes the
        // graph show 200 at the start.
        param_store(decay, 4);
        param_store(threshold, value_float_to_raw(VALUE_KIND_GATE_THRESHOLD, -40));
        edit_input_t *rec = open(0);
        tap(rec->gate_tile);
        QCoreApplication::processEvents();
        gategraph_widget_t *g = rec->gate.graph;
        const uint16_t before = param_get(c.id);
        const QPoint from = gategraph_get_points(g)[static_cast<size_t>(c.handle)];
        QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, from);
        // Makes sure that the press took hold of the intended corner. The drag codes double as
        // indexes into the graph's points, so a neighbour lying too close would show up here.
        ASSERT_EQ(graph_plot_get(g)->drag, c.handle);
        QTest::mouseMove(g, from + c.move);
        EXPECT_NE(param_get(c.id), before) << "handle " << c.handle << ", word " << c.id;
        // What the graph shows during the drag is what the words say.
        EXPECT_EQ(gategraph_get_decay(g),
                  static_cast<int32_t>(param_get_float(attack) * param_get_float(decay)));
        // The release comes last, so the comparisons above look at the words and the graph while
        // the drag is still going on.
        QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, from + c.move);
    }
}

// In both languages, with the program's fonts: the pan knob is shown whole beside HI-Z or its
// L and R, the routing row leaves the name button whole inside the view, and the LINK text
// of the longest pair fits its button.
TEST_F(EditInputTest, LeftColumnRoutingRowAndLinkShowWhole)
{
    const program_fonts_t fonts;
    for (const char *locale : {"en", "zh-cn"}) {
        i18n_init(i18n_lang_pack);
        ASSERT_EQ(i18n_set_locale(locale), 0);
        // Tears the page down and builds it again after the locale change, so that every text and
        // width comes from the new language.
        TearDown();
        SetUp();
        // One input for each layout: 0 with HI-Z, 2 with L and R, 14 with the longest link text
        // "CH15&16", and 16 as a stereo input, which has no routing row to check.
        for (const uint8_t index : {0, 2, 14, 16}) {
            const std::string what = std::string(locale) + " input " + std::to_string(index);
            // Recorder track 1 records and plays this input: the whole routing row is shown.
            param_store(PARAM_REC_IN_SOURCE + 1, static_cast<uint16_t>(index + 1));
            param_store(PARAM_REC_OUT_CHAN + 1, static_cast<uint16_t>(index + 1));
            edit_input_t *rec = open(index);
            EXPECT_TRUE(shown_whole(rec->pan_knob, rec->obj)) << what;
            EXPECT_GE(rec->pan_knob->width(), 64) << what << ": the knob's picture and marker";
            EXPECT_TRUE(shown_whole(rec->pan_btn, rec->obj)) << what;
            if (index >= 16)
                continue;
            child_group_select(rec->pager, rec->view_input);
            // Several rounds of events, because a layout pass can post further ones for the
            // widgets nested inside it.
            for (int32_t i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
            for (QWidget *w : std::initializer_list<QWidget *>{rec->in_pct, rec->rec_in, rec->rec_play, rec->play_pct,
                                                               rec->gain_toggle, rec->name_btn, rec->link_btn}) {
                EXPECT_TRUE(w->isVisibleTo(rec->obj)) << what;
                EXPECT_TRUE(shown_whole(w, rec->obj)) << what;
            }
            EXPECT_GE(rec->name_btn->width(), 200) << what;
            EXPECT_TRUE(text_shown_whole(button_get_label(qobject_cast<button_t *>(rec->name_btn)))) << what;
            EXPECT_TRUE(text_shown_whole(button_get_label(qobject_cast<button_t *>(rec->link_btn)))) << what;
        }
    }
    // The language setting outlives the fixture, so it is initialised again for the tests that
    // follow.
    i18n_init(i18n_lang_pack);
}

} // namespace
