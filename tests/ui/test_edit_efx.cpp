// The effect-return editor: what a message shows, how parameter and name changes reach the
// widgets, what taps, long presses, knob and effect-type choices, graph drags, fader moves
// and encoder steps write, and the meter and group timers. The page runs in a page tree of
// small forwarding pages under home's and edit_cont's identifiers.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
#include "app/model/sync_state.h"
#include "app/model/value.h"
#include "app/pages/mixing/edit_efx_internal.h"
#include "app/protocol/link.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/meter.h"
#include "app/widgets/tile.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/find.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"

namespace {

// Header and bottom area that edit_cont keeps around its editors.
constexpr int16_t EFX_HEADER_H = 72;
constexpr int16_t EFX_BOTTOM_H = 188;

std::string efx_text(const QLabel *label)
{
    return label->text().toStdString();
}

std::string efx_btn(QWidget *btn)
{
    return button_get_text(qobject_cast<const button_t *>(btn));
}

std::string efx_title(const tile_t *tile)
{
    return efx_text(tile_get_title(tile));
}

std::string efx_value(const tile_t *tile)
{
    return efx_text(tile_get_value_label(tile));
}

// Asks isHidden() and not isVisible(): a badge inside a view that is not on screen still counts as
// set, as long as the badge itself was not hidden.
bool efx_badge(const tile_t *tile)
{
    QLabel *badge = tile_get_badge(tile);
    return badge && !badge->isHidden();
}

// Tests run against factory values with the link down. open() builds or reuses the page and gives
// its record, clear_pending() forgets what was queued so far, and push() plays the mixer. What the
// page writes is then read from the store and the pending bits, and in one test from the recorded
// frames.
class EditEfxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
        preset_factory_init();
        i18n_init(i18n_lang_pack);
        textentry_init();
    }

    void SetUp() override
    {
        core_reset();
        // Copied after the reset, which would otherwise wipe the factory values again.
        std::copy(param_factory_defaults.begin(), param_factory_defaults.end(), param_values.begin());
        names_init();
        sent.clear();
        // Parameter and name changes go to the page on top, so the page also hears of its own
        // writes. The tests of the echo guard depend on that.
        const model_events_t events{.param_changed = top_page_param_changed,
                                    .chan_name_changed = top_page_chan_name_changed};
        model_events_install(&events);
        // The link is down unless a test raises it, as the meter test does; TearDown() puts it
        // back as well.
        app_link_alive = 0;

        page_registry_init();
        // Stand-ins for home and edit_cont that lay the editor out as the real ones do.
        standin_tree_register({
            {.id = PAGE_ID_HOME, .children = {PAGE_ID_EDIT_CONT}, .fill = true},
            {.id = PAGE_ID_EDIT_CONT,
             .children = {PAGE_ID_EDIT_EFX},
             .fill = true,
             .band_above = EFX_HEADER_H,
             .band_below = EFX_BOTTOM_H},
        });
        // Takes the PAGE_ID_EDIT_EFX place that the tree above names but does not describe.
        page_register(&edit_efx_page_desc);
        ui_root_create();
        window_get()->show();
    }

    void TearDown() override
    {
        // The text entry goes before the widgets do, in case a rename test stopped while it was
        // open.
        textentry_close();
        ui_root_destroy();
        core_reset();
        app_link_alive = 0;
    }

    // Opens the editor of FX1 (0) or FX2 (1) the way the panel and the strips do; lays it out.
    edit_efx_t *open(uint8_t fx)
    {
        // While the page exists, opening it again keeps the same record: the meter test goes on
        // using its first pointer after a second open().
        page_open_chan_editor(CHAN_TYPE_FX, fx);
        QCoreApplication::processEvents();
        return page_record_get<edit_efx_t>(shown_leaf_page());
    }

    // Resolves a code for the return the record shows now, so the same code names different words
    // for FX1 and FX2.
    static uint16_t id(const edit_efx_t *rec, uint8_t code) { return edit_efx_id(rec, code); }

    void clear_pending()
    {
        // The bits and their "any" flags are cleared together. A flag left at 1 over empty bits
        // would still report work, and a test that expects sync_read_any to be 0 would fail.
        sync_write_bits.fill(0);
        sync_write_any = 0;
        sync_read_bits.fill(0);
        sync_read_any = 0;
        sent.clear();
    }

    // A change pushed by the mixer: stored, then handed to the page on top.
    static void push(uint16_t pid, uint16_t value)
    {
        param_store(pid, value);
        top_page_param_changed(pid, value, 1);
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    send_recorder_t sent;
};

TEST_F(EditEfxTest, ChannelIsZeroUntilBuiltThenFollowsTheMessage)
{
    // Asked before the page exists, where the answer has to be 0 without a record to read.
    EXPECT_EQ(edit_efx_get_channel(), 0);
    edit_efx_t *rec = open(1);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->type, CHAN_TYPE_FX);
    EXPECT_EQ(edit_efx_get_channel(), 1);
    open(0);
    EXPECT_EQ(edit_efx_get_channel(), 0);
    open(1);
    EXPECT_EQ(edit_efx_get_channel(), 1);
    // The page goes with the app root: the channel is 0 again.
    delete app_root;
    // After the delete both pointers would still hold addresses of freed widgets. They are cleared
    // by hand so that neither the next call nor ui_root_destroy() in TearDown() follows them.
    app_root = nullptr;
    app_top_container = nullptr;
    EXPECT_EQ(edit_efx_get_channel(), 0);
}

TEST_F(EditEfxTest, MessageLabelsTypesAndTilesForTheReturn)
{
    names_chan_store(chan_slot_of(CHAN_TYPE_BUS, 2), "Mon3", 4);
    // Name and type are stored before open(), so the page has to pick them up from the store when
    // it is shown.
    param_store(param_id(CHAN_TYPE_FX, 1, FX_CODE_TYPE), 26);
    edit_efx_t *rec = open(1);
    for (int32_t i = 0; i < EDIT_EFX_TYPE_COUNT; ++i) {
        // The types of FX2 start at 17, while the buttons count from 1: for i = 9 the label is
        // "10. " and the name of type 26.
        std::string expect = std::to_string(i + 1) + ". " + value_format(VALUE_KIND_FX_TYPE, static_cast<uint16_t>(i + 17));
        EXPECT_EQ(efx_btn(rec->type_btns[static_cast<size_t>(i)]), expect) << i;
    }
    // Stored type 26 of FX2: button 10, with the labels of type 26.
    EXPECT_EQ(choice_group_get_selected(rec->type_group.get()), rec->type_btns[9]);
    EXPECT_TRUE(ui_is_checked(rec->type_btns[9]));
    EXPECT_EQ(efx_title(rec->param1_tile), value_fx_param1_label(26));
    EXPECT_EQ(efx_title(rec->param2_tile), value_fx_param2_label(26));
    EXPECT_EQ(efx_title(rec->vol_tile), "FX2");
    EXPECT_EQ(efx_title(rec->send_tiles[0]), "AUX1");
    EXPECT_EQ(efx_title(rec->send_tiles[2]), "Mon3");
    EXPECT_EQ(efx_title(rec->send_tiles[8]), "LEFT");
    EXPECT_EQ(efx_title(rec->send_tiles[9]), "RIGHT");
    // With no knob selected the encoder target is the level of the return.
    EXPECT_EQ(rec->enc_target, id(rec, FX_CODE_LEVEL));
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_EFX_VIEW_EFFECT);
    EXPECT_TRUE(ui_is_checked(rec->param_btn));
    EXPECT_FALSE(ui_is_checked(rec->fader_btn));
    ASSERT_NE(rec->meter_timer, nullptr);
    EXPECT_TRUE(rec->meter_timer->isActive());
}

TEST_F(EditEfxTest, OwnReturnWordsReachTheirWidgets)
{
    edit_efx_t *rec = open(0);
    const uint16_t send_word = static_cast<uint16_t>(LEVEL_WORD_TAP | 1000);
    push(id(rec, FX_CODE_LEVEL), 1100);
    // The ON and BYPASS words run against their buttons: 0 checks mute and bypass, 1 unchecks
    // them.
    push(id(rec, FX_CODE_ON), 0);
    // Solo is a level word and no 0/1 switch; LEVEL_WORD_0DB turns it on.
    push(id(rec, FX_CODE_SOLO), LEVEL_WORD_0DB);
    push(id(rec, FX_CODE_BYPASS), 0);
    // The ten sends have the codes 173 to 182 in tile order, so 175 belongs to tile 2 and 181 to
    // tile 8. This word carries the tap flag beside its level: the flag has to show as a badge and
    // the level as the value.
    push(id(rec, 175), send_word);
    push(id(rec, 181), 900);
    push(id(rec, FX_CODE_PARAM1), 7);
    push(id(rec, FX_CODE_PARAM2), 3);

    EXPECT_EQ(efx_value(rec->vol_tile), param_format(id(rec, FX_CODE_LEVEL)));
    EXPECT_TRUE(strip_get_mute_btn(rec->vol_strip)->isChecked());
    EXPECT_TRUE(strip_get_solo_btn(rec->vol_strip)->isChecked());
    EXPECT_TRUE(ui_is_checked(rec->peq.bypass));
    EXPECT_EQ(efx_value(rec->send_tiles[2]), param_format(id(rec, 175)));
    EXPECT_TRUE(efx_badge(rec->send_tiles[2]));
    EXPECT_EQ(efx_value(rec->send_tiles[8]), param_format(id(rec, 181)));
    EXPECT_FALSE(efx_badge(rec->send_tiles[8]));
    EXPECT_EQ(efx_value(rec->param1_tile), param_format(id(rec, FX_CODE_PARAM1)));
    EXPECT_EQ(efx_value(rec->param2_tile), param_format(id(rec, FX_CODE_PARAM2)));
    // The level is the encoder target after a message: the VOL fader follows it.
    EXPECT_FLOAT_EQ(fader_get_value(rec->vol_fader), static_cast<float>(param_get_float(id(rec, FX_CODE_LEVEL))));

    push(id(rec, FX_CODE_ON), 1);
    push(id(rec, FX_CODE_BYPASS), 1);
    EXPECT_FALSE(strip_get_mute_btn(rec->vol_strip)->isChecked());
    EXPECT_FALSE(ui_is_checked(rec->peq.bypass));

    // The other return's words leave the page alone.
    const std::string before = efx_value(rec->vol_tile);
    // The store does take this value. Only the page must ignore it, because it shows FX1 and the
    // word belongs to FX2.
    push(param_id(CHAN_TYPE_FX, 1, FX_CODE_LEVEL), 200);
    EXPECT_EQ(efx_value(rec->vol_tile), before);
}

TEST_F(EditEfxTest, FilterAndBandWordsReachButtonsAndGraphs)
{
    edit_efx_t *rec = open(0);
    const uint16_t lc = id(rec, FX_CODE_LOW_CUT);
    push(lc, static_cast<uint16_t>(param_step(lc, 1, VALUE_STEP_MODE_TYPE)));
    const char *text = param_format(lc);
    // param_format() leaves two strings one behind the other here: the filter name, its
    // terminator, then the slope. Skipping the name's length plus one reaches the second; after a
    // name of three characters the slope starts at offset 4.
    const std::string filter = text;
    const std::string slope = text + filter.size() + 1;
    EXPECT_EQ(efx_btn(rec->peq.lc_type), filter);
    EXPECT_EQ(efx_btn(rec->peq.lc_slope), slope);
    // The low cut is drawn by the graph's high-pass section and the high cut, further down, by its
    // low-pass section. The section takes the raw parameter word as its type.
    EXPECT_EQ(eqgraph_section_get_type(eqgraph_get_hpf(rec->peq.graph)), param_get(lc));
    EXPECT_EQ(eqgraph_section_get_type(eqgraph_get_hpf(rec->peq.small)), param_get(lc));

    const uint16_t hc_freq = id(rec, FX_CODE_HIGH_CUT_FREQ);
    push(hc_freq, value_float_to_raw(VALUE_KIND_HIGH_CUT_FREQ, 8000.0));
    EXPECT_EQ(efx_btn(rec->peq.hc_freq), param_format(hc_freq));
    EXPECT_NEAR(eqgraph_section_get_freq(eqgraph_get_lpf(rec->peq.graph)), param_get_float(hc_freq), 0.01);

    // Band 3 (index 2): gain, frequency, Q buttons in that record order.
    const uint16_t gain = id(rec, FX_CODE_BAND1_GAIN + 2 * EQ_BAND_STRIDE);
    const uint16_t freq = id(rec, FX_CODE_BAND1_FREQ + 2 * EQ_BAND_STRIDE);
    const uint16_t q = id(rec, FX_CODE_BAND1_Q + 2 * EQ_BAND_STRIDE);
    push(gain, value_float_to_raw(VALUE_KIND_EQ_GAIN, -4.5));
    push(freq, value_float_to_raw(VALUE_KIND_EQ_FREQ, 2500.0));
    push(q, value_float_to_raw(VALUE_KIND_EQ_Q, 2.0));
    // There are three buttons to a band, so those of band index 2 start at 2 * 3 = 6.
    EXPECT_EQ(efx_btn(rec->peq.band_btns[6]), param_format(gain));
    EXPECT_EQ(efx_btn(rec->peq.band_btns[7]), param_format(freq));
    EXPECT_EQ(efx_btn(rec->peq.band_btns[8]), param_format(q));
    for (eqgraph_widget_t *graph : {rec->peq.graph, rec->peq.small}) {
        eqgraph_section_t *band = eqgraph_get_band(graph, 2);
        EXPECT_NEAR(eqgraph_section_get_gain(band), param_get_float(gain), 0.01);
        EXPECT_NEAR(eqgraph_section_get_freq(band), param_get_float(freq), 0.01);
        EXPECT_NEAR(eqgraph_section_get_q(band), param_get_float(q), 0.01);
    }

    // Band 5 (codes 207-210) has no button and no section in either graph.
    std::vector<std::string> texts;
    for (QWidget *btn : rec->peq.band_btns)
        texts.push_back(efx_btn(btn));
    // Adding 3 makes sure that the words really change; unchanged texts then mean that the page
    // ignored them.
    for (uint8_t code = 207; code <= 210; ++code)
        push(id(rec, code), static_cast<uint16_t>(param_get(id(rec, code)) + 3));
    for (size_t i = 0; i < rec->peq.band_btns.size(); ++i)
        EXPECT_EQ(efx_btn(rec->peq.band_btns[i]), texts[i]) << i;
}

TEST_F(EditEfxTest, TypeChangeFromTheMixerAsksForTheEffectParameters)
{
    edit_efx_t *rec = open(0);
    // Opening the page may have asked for parameters already. With those requests forgotten, the
    // read bits below can only come from the pushed type.
    clear_pending();
    push(id(rec, FX_CODE_TYPE), 5);
    // The types of FX1 start at 1, so type 5 is the button with index 4.
    EXPECT_EQ(choice_group_get_selected(rec->type_group.get()), rec->type_btns[4]);
    // The parameters depend on the type, so the words held for the old type no longer fit and the
    // page has to request the four anew.
    for (uint8_t code = FX_CODE_PARAM1; code <= FX_CODE_PARAM4; ++code)
        EXPECT_TRUE(sync_bit_test(sync_read_bits, id(rec, code))) << int(code);
    EXPECT_EQ(efx_title(rec->param1_tile), value_fx_param1_label(5));
}

TEST_F(EditEfxTest, TypeChoiceOnFx2SendsTheSelectWordAndLoadsTheSlot)
{
    edit_efx_t *rec = open(1);
    // Each type owns five words, for FX2 from 3251 on, so the fifth type starts at 3251 + 5 * 4 =
    // 3271. The first word is the type to load, and the next two become parameters 1 and 2.
    const uint16_t slot = 3251 + 5 * 4; // type 5 of FX2
    // The slot of button 5 holds type 7 on purpose, to tell the loaded type from the tapped one.
    // Stored types count from 1 within the return, so on FX2 it becomes 7 + 16 = 23, which is the
    // button with index 6.
    param_store(slot, 7);
    param_store(slot + 1, 33);
    param_store(slot + 2, 44);
    clear_pending();

    tap(rec->type_btns[4]);

    // The select word is a marked write that the sync engine sends and retries; the loaded
    // words are stored without sending, and the load asks for nothing.
    EXPECT_EQ(param_get(3062), 5);
    EXPECT_EQ(core_pending_writes(), (std::vector<uint16_t>{3062}));
    EXPECT_EQ(sync_read_any, 0);
    EXPECT_EQ(param_get(id(rec, FX_CODE_TYPE)), 23);
    EXPECT_EQ(param_get(id(rec, FX_CODE_PARAM1)), 33);
    EXPECT_EQ(param_get(id(rec, FX_CODE_PARAM2)), 44);
    // On the wire: the same frame as a single write of the pair.
    sent.clear();
    sync_send_writes();
    const std::vector<frame_bytes_t> marked = sent.frames();
    sent.clear();
    req_write_param(3062, 5);
    // Fatal, because marked[0] is read below.
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked, sent.frames());
    EXPECT_EQ(frame_type(marked[0]), MSG_PARAM_WRITE);
    EXPECT_EQ(frame_pairs(marked[0]), (std::vector<frame_pair_t>{{3062, 5}}));
    EXPECT_EQ(efx_title(rec->param1_tile), value_fx_param1_label(23));
    EXPECT_EQ(efx_value(rec->param1_tile), param_format(id(rec, FX_CODE_PARAM1)));
    EXPECT_EQ(choice_group_get_selected(rec->type_group.get()), rec->type_btns[6]);
    // The mark that a type is being loaded has to be gone once the choice is carried out.
    EXPECT_EQ(rec->loading_type, 0);
}

TEST_F(EditEfxTest, TypeChoiceWithParam1SelectedSetsTheFaderRange)
{
    edit_efx_t *rec = open(0);
    // Find two types of FX1 with different parameter-1 maxima.
    int32_t from = 1;
    int32_t to = 2;
    // Takes the first type from 2 to 16 whose maximum lies above that of type 1. If there is none,
    // the assertion after the loop ends the test.
    for (int32_t t = 2; t <= 16; ++t) {
        if (value_fx_param1_max(t) > value_fx_param1_max(from)) {
            to = t;
            break;
        }
    }
    ASSERT_GT(value_fx_param1_max(to), value_fx_param1_max(from));
    push(id(rec, FX_CODE_TYPE), static_cast<uint16_t>(from));
    // The slots of FX1 start at 3090 with the same five words to a type: type 2 is at 3090 + 5 * 1
    // = 3095. Here the stored type needs no offset.
    const uint16_t slot = static_cast<uint16_t>(3090 + 5 * (to - 1));
    param_store(slot, static_cast<uint16_t>(to));
    // Parameter 1 is stored at the new maximum, above the old range. The page has to widen the
    // fader's range before it sets the value, or the value would stop at the old maximum.
    param_store(slot + 1, static_cast<uint16_t>(value_fx_param1_max(to)));

    tap(rec->param1_tile);
    EXPECT_EQ(rec->enc_target, id(rec, FX_CODE_PARAM1));
    EXPECT_EQ(fader_get_mode(rec->vol_fader), FADER_MODE_LINEAR);
    EXPECT_EQ(fader_get_max(rec->vol_fader), value_fx_param1_max(from));

    tap(rec->type_btns[static_cast<size_t>(to - 1)]);
    EXPECT_EQ(fader_get_min(rec->vol_fader), 0);
    EXPECT_EQ(fader_get_max(rec->vol_fader), value_fx_param1_max(to));
    // The loaded value sits on the fader although the old range was smaller.
    EXPECT_EQ(fader_get_value_int(rec->vol_fader), value_fx_param1_max(to));
}

TEST_F(EditEfxTest, KnobSelectionSetsTargetAndFaderMode)
{
    edit_efx_t *rec = open(0);
    struct case_t {
        QWidget *control;
        uint8_t code;
        int32_t kind; // step table of the fader, -1: built-in law, 0: linear
    };
    // Band button n belongs to band n / 3 and, by n % 3, to its gain, frequency or Q. Button 4 is
    // the frequency of band 1, and button 11 the Q of band 3: 194 + 3 * 4 = 206. In the store a
    // band's frequency comes before its gain, so code order and button order differ.
    const case_t cases[] = {
        {rec->send_tiles[0], 173, VALUE_KIND_SEND},
        {rec->send_tiles[9], 182, VALUE_KIND_SEND},
        {rec->peq.lc_freq, FX_CODE_LOW_CUT_FREQ, VALUE_KIND_LOW_CUT_FREQ},
        {rec->peq.hc_freq, FX_CODE_HIGH_CUT_FREQ, VALUE_KIND_HIGH_CUT_FREQ},
        {rec->peq.band_btns[0], 193, VALUE_KIND_EQ_GAIN},
        {rec->peq.band_btns[4], 196, VALUE_KIND_EQ_FREQ},
        {rec->peq.band_btns[11], 206, VALUE_KIND_EQ_Q},
        {rec->param2_tile, FX_CODE_PARAM2, 0},
        {rec->vol_tile, FX_CODE_LEVEL, -1},
    };
    tap(rec->peq_tile); // the PEQ buttons are on the PEQ view
    for (const case_t &c : cases) {
        SCOPED_TRACE(int(c.code));
        // Kind 0 marks parameter 2, whose tile is on the effect view. The other controls are
        // tapped with the PEQ view showing.
        child_group_select_index(rec->pager, c.kind == 0 ? EDIT_EFX_VIEW_EFFECT : EDIT_EFX_VIEW_PEQ);
        QCoreApplication::processEvents();
        tap(c.control);
        EXPECT_EQ(choice_group_get_selected(rec->knob_group.get()), c.control);
        EXPECT_EQ(rec->enc_target, id(rec, c.code));
        if (c.kind > 0) {
            const float *points = nullptr;
            const int32_t n = value_step_table(c.kind, &points);
            EXPECT_EQ(fader_get_mode(rec->vol_fader), FADER_MODE_TABLE);
            int32_t law_count = 0;
            // Compares pointers: the fader has to use the value module's own step table and not a
            // copy, and the count has to belong to the same table.
            EXPECT_EQ(fader_get_law(rec->vol_fader, &law_count), points);
            EXPECT_EQ(law_count, n);
            EXPECT_NEAR(fader_get_value(rec->vol_fader), param_get_float(rec->enc_target), 0.01);
        } else if (c.kind == 0) {
            EXPECT_EQ(fader_get_mode(rec->vol_fader), FADER_MODE_LINEAR);
        } else {
            EXPECT_EQ(fader_get_mode(rec->vol_fader), FADER_MODE_TABLE);
            // The level runs in table mode as well, so only the law tells it from a knob with a
            // step table.
            EXPECT_EQ(fader_get_law(rec->vol_fader, nullptr), fader_law.data());
        }
    }
}

TEST_F(EditEfxTest, VolFaderWritesTheTargetKeepingSendFlagsAndIgnoresItsEcho)
{
    edit_efx_t *rec = open(0);
    const uint16_t aux1 = id(rec, 173);
    // Both flags are set beforehand. The fader may replace only the level bits, or moving it would
    // also change the tap point and switch the send on.
    param_store(aux1, static_cast<uint16_t>(LEVEL_WORD_TAP | LEVEL_WORD_SEND_OFF | 700));
    tap(rec->send_tiles[0]);
    clear_pending();

    fader_set_value(rec->vol_fader, -10.0f);
    rec->vol_fader->send_value_changed();
    const uint16_t raw = value_float_to_raw(VALUE_KIND_SEND, -10.0);
    EXPECT_EQ(param_get(aux1), static_cast<uint16_t>(raw | LEVEL_WORD_TAP | LEVEL_WORD_SEND_OFF));
    EXPECT_EQ(core_pending_writes(), std::vector<uint16_t>{aux1});
    // The write's own notification left the fader where the finger put it.
    EXPECT_FLOAT_EQ(fader_get_value(rec->vol_fader), -10.0f);
    // The drag mark has to be released after the write. If it stayed set, the next change from the
    // mixer could be taken for an echo and leave the fader where it is.
    EXPECT_EQ(rec->vol_dragging, 0);
    // A change from the mixer moves it.
    push(aux1, 1200);
    EXPECT_NEAR(fader_get_value(rec->vol_fader), param_get_float(aux1), 0.01);

    // With nothing selected the fader edits the level.
    tap(rec->param_btn);
    clear_pending();
    fader_set_value(rec->vol_fader, -20.0f);
    rec->vol_fader->send_value_changed();
    EXPECT_EQ(param_get(id(rec, FX_CODE_LEVEL)), value_float_to_raw(VALUE_KIND_FADER, -20.0));
}

TEST_F(EditEfxTest, ParamAndFaderSwitchViewsAndPutTheLevelBackOnTheFader)
{
    edit_efx_t *rec = open(0);
    // The two words differ clearly, so the fader's position shows which of them it follows.
    param_store(id(rec, FX_CODE_LEVEL), 1000);
    param_store(id(rec, 174), 400);
    tap(rec->send_tiles[1]);
    ASSERT_NE(choice_group_get_selected(rec->knob_group.get()), nullptr);

    tap(rec->fader_btn);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_EFX_VIEW_BANK);
    // Leaving for the bank drops the selected knob. The fader and the encoder target go back to
    // the level, as otherwise a control that is no longer marked would still be edited.
    EXPECT_EQ(choice_group_get_selected(rec->knob_group.get()), nullptr);
    EXPECT_EQ(rec->enc_target, id(rec, FX_CODE_LEVEL));
    EXPECT_FALSE(ui_is_checked(rec->param_btn));
    EXPECT_TRUE(ui_is_checked(rec->fader_btn));
    EXPECT_NEAR(fader_get_value(rec->vol_fader), param_get_float(id(rec, FX_CODE_LEVEL)), 0.01);

    // The PEQ view counts as one of the parameter views, so PARAM lights up again although FADER
    // was tapped last.
    tap(rec->peq_tile);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_EFX_VIEW_PEQ);
    EXPECT_TRUE(ui_is_checked(rec->param_btn));
    EXPECT_FALSE(ui_is_checked(rec->fader_btn));
    tap(rec->types_btn);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_EFX_VIEW_EFFECT);
    tap(rec->fader_btn);
    tap(rec->param_btn);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_EFX_VIEW_EFFECT);
    EXPECT_TRUE(ui_is_checked(rec->param_btn));
}

TEST_F(EditEfxTest, FaderBankShowsDigiFx1Fx2AndFollowsOnlyWhileVisible)
{
    edit_efx_t *rec = open(1);
    EXPECT_EQ(edit_efx_strip_pos(24), 0);
    EXPECT_EQ(edit_efx_strip_pos(CHAN_SLOT_FX), 1);
    EXPECT_EQ(edit_efx_strip_pos(CHAN_SLOT_FX + 1), 2);
    int32_t without = 0;
    // Counts the slots without a strip. The total leaves room for exactly the three looked up
    // above.
    for (int32_t slot = 0; slot < CHAN_SLOT_COUNT; ++slot)
        without += edit_efx_strip_pos(slot) == -1 ? 1 : 0;
    EXPECT_EQ(without, CHAN_SLOT_COUNT - 3);
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[0])), "DIGI");
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[1])), "FX1");
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[2])), "FX2");
    for (int32_t s = 3; s < EDIT_EFX_STRIP_COUNT; ++s)
        EXPECT_TRUE(rec->strips[static_cast<size_t>(s)]->isHidden()) << s;
    EXPECT_EQ(ui_style(rec->filler)->grow, 5);

    const uint16_t fx1_level = param_id(CHAN_TYPE_FX, 0, FX_CODE_LEVEL);
    // A marker value: had the hidden bank followed the pushed 600, the fader would have left 0.
    fader_set_value(strip_get_fader(rec->strips[1]), 0.0f);
    push(fx1_level, 600);
    EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(rec->strips[1])), 0.0f); // bank hidden

    tap(rec->fader_btn);
    // Showing the bank has to load the stored values, because the push that came while it was
    // hidden never moved the strip.
    EXPECT_NEAR(fader_get_value(strip_get_fader(rec->strips[1])), param_get_float(fx1_level), 0.01);
    const uint16_t digi_on = param_id(CHAN_TYPE_INPUT, 24, 10);
    const uint16_t fx2_solo = param_id(CHAN_TYPE_FX, 1, FX_CODE_SOLO);
    push(digi_on, 0);
    push(fx2_solo, LEVEL_WORD_0DB);
    EXPECT_TRUE(strip_get_mute_btn(rec->strips[0])->isChecked());
    EXPECT_TRUE(strip_get_solo_btn(rec->strips[2])->isChecked());
    push(fx1_level, 1150);
    EXPECT_NEAR(fader_get_value(strip_get_fader(rec->strips[1])), param_get_float(fx1_level), 0.01);
}

TEST_F(EditEfxTest, BankStripsWriteTheirChannelWithTheEchoGuard)
{
    edit_efx_t *rec = open(0);
    tap(rec->fader_btn);
    clear_pending();

    strip_t *digi = rec->strips[0];
    fader_set_value(strip_get_fader(digi), -6.0f);
    strip_get_fader(digi)->send_value_changed();
    const uint16_t level = param_id(CHAN_TYPE_INPUT, 24, PARAM_CODE_LEVEL);
    EXPECT_EQ(param_get(level), value_float_to_raw(VALUE_KIND_FADER, -6.0));
    EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(digi)), -6.0f);
    // Both halves of the guard are released after the write. A drag_id still naming this word
    // could make the page skip the mixer's next change to it.
    EXPECT_EQ(rec->bank.dragging, 0);
    EXPECT_EQ(rec->bank.drag_id, PARAM_ID_NONE);

    const uint16_t fx2_on = param_id(CHAN_TYPE_FX, 1, PARAM_CODE_ON);
    param_store(fx2_on, 1);
    // The ON word is 1, so the first tap writes 0 and checks mute; the second takes both back.
    tap(strip_get_mute_btn(rec->strips[2]));
    EXPECT_EQ(param_get(fx2_on), 0);
    EXPECT_TRUE(strip_get_mute_btn(rec->strips[2])->isChecked());
    tap(strip_get_mute_btn(rec->strips[2]));
    EXPECT_EQ(param_get(fx2_on), 1);
}

TEST_F(EditEfxTest, VolStripMuteAndSolo)
{
    edit_efx_t *rec = open(1);
    const uint16_t on = id(rec, FX_CODE_ON);
    param_store(on, 1);
    tap(strip_get_mute_btn(rec->vol_strip));
    EXPECT_EQ(param_get(on), 0);
    EXPECT_TRUE(strip_get_mute_btn(rec->vol_strip)->isChecked());
    tap(strip_get_solo_btn(rec->vol_strip));
    // Tests whether the solo word counts as active and not for a fixed number, since it is a level
    // word.
    EXPECT_TRUE(chan_level_is_active(param_get(id(rec, FX_CODE_SOLO))));
    EXPECT_TRUE(strip_get_solo_btn(rec->vol_strip)->isChecked());
}

TEST_F(EditEfxTest, ResetWritesBypassFiltersAndPeqOnly)
{
    edit_efx_t *rec = open(1);
    // Each word is put one above its factory value, so a reset word always shows as a change and a
    // word left alone can be told from it.
    for (uint8_t code = FX_CODE_BYPASS; code <= FX_CODE_PARAM4; ++code)
        param_store(id(rec, code), static_cast<uint16_t>(preset_factory_get(id(rec, code)) + 1));
    std::vector<uint16_t> kept;
    // The effect type and its parameters lie behind the reset range; their values are kept to
    // prove that the reset passes them by.
    for (uint8_t code = FX_CODE_TYPE; code <= FX_CODE_PARAM4; ++code)
        kept.push_back(param_get(id(rec, code)));
    tap(rec->peq_tile);
    clear_pending();

    tap(rec->peq.reset);

    std::vector<uint16_t> expect;
    // Collects the ids in rising order for the comparison with the pending writes. That comparison
    // also fails if the reset marks a word outside the range.
    for (uint8_t code = FX_CODE_BYPASS; code <= FX_CODE_RESET_LAST; ++code) {
        expect.push_back(id(rec, code));
        EXPECT_EQ(param_get(id(rec, code)), preset_factory_get(id(rec, code))) << int(code);
    }
    // The list is built from the same constants that bound the range, so it would shrink along
    // with them. The fixed count notices that.
    EXPECT_EQ(expect.size(), 26u);
    EXPECT_EQ(core_pending_writes(), expect);
    for (uint8_t code = FX_CODE_TYPE; code <= FX_CODE_PARAM4; ++code)
        EXPECT_EQ(param_get(id(rec, code)), kept[static_cast<size_t>(code - FX_CODE_TYPE)]);
}

TEST_F(EditEfxTest, BypassAndFilterButtonsWrite)
{
    edit_efx_t *rec = open(0);
    tap(rec->peq_tile);
    const uint16_t bypass = id(rec, FX_CODE_BYPASS);
    param_store(bypass, 1);
    tap(rec->peq.bypass); // now checked: bypassed
    EXPECT_EQ(param_get(bypass), 0);
    tap(rec->peq.bypass);
    EXPECT_EQ(param_get(bypass), 1);

    struct case_t {
        QWidget *btn;
        uint8_t code;
        int32_t mode;
    };
    const case_t cases[] = {
        {rec->peq.lc_type, FX_CODE_LOW_CUT, VALUE_STEP_MODE_TYPE},
        {rec->peq.lc_slope, FX_CODE_LOW_CUT, VALUE_STEP_MODE_SLOPE},
        {rec->peq.hc_type, FX_CODE_HIGH_CUT, VALUE_STEP_MODE_TYPE},
        {rec->peq.hc_slope, FX_CODE_HIGH_CUT, VALUE_STEP_MODE_SLOPE},
    };
    for (const case_t &c : cases) {
        // Worked out before the tap, since the tap changes the word that the step starts from.
        // Type and slope share one word, so the slope case goes on from what the type case left.
        const uint16_t expect = value_step(id(rec, c.code), 1, c.mode);
        tap(c.btn);
        EXPECT_EQ(param_get(id(rec, c.code)), expect) << int(c.code) << " mode " << c.mode;
    }
}

TEST_F(EditEfxTest, LongPressOnASendTogglesItsTapBit)
{
    edit_efx_t *rec = open(0);
    const uint16_t left = id(rec, 181);
    param_store(left, 1100);
    // The signal is emitted directly, without holding a mouse button. Both presses have to leave
    // the level part at 1100 and flip only the tap flag.
    emit rec->send_tiles[8]->long_pressed();
    EXPECT_EQ(param_get(left), static_cast<uint16_t>(LEVEL_WORD_TAP | 1100));
    EXPECT_TRUE(efx_badge(rec->send_tiles[8]));
    emit rec->send_tiles[8]->long_pressed();
    EXPECT_EQ(param_get(left), 1100);
    EXPECT_FALSE(efx_badge(rec->send_tiles[8]));
}

TEST_F(EditEfxTest, PeqDragWritesFrequencyAndGainNeverQ)
{
    edit_efx_t *rec = open(0);
    clear_pending();
    // Moves the section as a drag would and then calls the drag callback by hand, which reads the
    // new place from the section.
    eqgraph_section_t *band = eqgraph_get_band(rec->peq.graph, 1);
    eqgraph_section_set_freq(band, 1000.0);
    eqgraph_section_set_gain(band, 3.0);
    edit_efx_peq_drag_cb(rec->peq.graph, band, rec);
    // A dragged point moves in two directions, frequency and gain. The Q word of this band, 194 +
    // 4 = 198, must not be pending.
    EXPECT_EQ(core_pending_writes(), (std::vector<uint16_t>{id(rec, 196), id(rec, 197)}));
    EXPECT_EQ(param_get(id(rec, 196)), value_float_to_raw(VALUE_KIND_EQ_FREQ, 1000.0));
    EXPECT_EQ(param_get(id(rec, 197)), value_float_to_raw(VALUE_KIND_EQ_GAIN, 3.0));

    clear_pending();
    eqgraph_section_t *hpf = eqgraph_get_hpf(rec->peq.graph);
    eqgraph_section_set_freq(hpf, 80.0);
    edit_efx_peq_drag_cb(rec->peq.graph, hpf, rec);
    eqgraph_section_t *lpf = eqgraph_get_lpf(rec->peq.graph);
    eqgraph_section_set_freq(lpf, 12000.0);
    edit_efx_peq_drag_cb(rec->peq.graph, lpf, rec);
    // The cut filters have just a frequency to drag, so one word is expected for each.
    EXPECT_EQ(core_pending_writes(), (std::vector<uint16_t>{id(rec, FX_CODE_LOW_CUT_FREQ), id(rec, FX_CODE_HIGH_CUT_FREQ)}));
    EXPECT_EQ(param_get(id(rec, FX_CODE_LOW_CUT_FREQ)), value_float_to_raw(VALUE_KIND_LOW_CUT_FREQ, 80.0));
    EXPECT_EQ(param_get(id(rec, FX_CODE_HIGH_CUT_FREQ)), value_float_to_raw(VALUE_KIND_HIGH_CUT_FREQ, 12000.0));
}

TEST_F(EditEfxTest, EncoderStepsOnlyASelectedKnob)
{
    edit_efx_t *rec = open(0);
    clear_pending();
    // Hands the turn to the page on top through its descriptor, so the test also fails if the
    // editor is not the current page.
    const auto step = [](int32_t encoder, int32_t delta) {
        QWidget *obj = nullptr;
        const page_desc_t *d = page_get_current(&obj);
        d->encoder(obj, static_cast<uint16_t>(encoder), static_cast<int16_t>(delta));
    };
    // No knob is selected yet. Although the level is already the encoder target, a turn must write
    // nothing; the VOL fader, in contrast, edits the level in this state.
    step(0, 1);
    EXPECT_TRUE(core_pending_writes().empty());

    const uint16_t aux3 = id(rec, 175);
    param_store(aux3, 600);
    tap(rec->send_tiles[2]);
    // Computed ahead of the step from the stored 600. value_step() does not write: the word is
    // still 600 after the turn of the other encoder.
    const uint16_t expect = value_step(aux3, 1, VALUE_STEP_MODE_VALUE);
    step(1, 1); // another encoder
    EXPECT_EQ(param_get(aux3), 600);
    step(0, 1);
    EXPECT_EQ(param_get(aux3), expect);
    EXPECT_NEAR(fader_get_value(rec->vol_fader), param_get_float(aux3), 0.01);
}

TEST_F(EditEfxTest, GroupButtonsWriteMembershipAndFollowItAfterOneRefresh)
{
    edit_efx_t *rec = open(1);
    const int32_t slot = chan_slot_of(CHAN_TYPE_FX, 1);
    tap(rec->groups.dca_btns[2]);
    EXPECT_TRUE(chan_dca_member_get(2, slot));
    tap(rec->groups.mute_btns[1]);
    EXPECT_TRUE(chan_mute_member_get(1, slot));
    tap(rec->groups.dca_btns[2]);
    EXPECT_FALSE(chan_dca_member_get(2, slot));

    // Membership changed elsewhere: one refresh 50 ms after the burst.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec->groups.timer == nullptr; }, 1000));
    // The two changes share one timer. It is armed at once, but the buttons keep their old state
    // until it fires, and then it is null again.
    chan_dca_member_set(3, slot, 1);
    chan_mute_member_set(0, slot, 1);
    ASSERT_NE(rec->groups.timer, nullptr);
    EXPECT_FALSE(ui_is_checked(rec->groups.dca_btns[3]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec->groups.timer == nullptr; }, 1000));
    EXPECT_TRUE(ui_is_checked(rec->groups.dca_btns[3]));
    EXPECT_TRUE(ui_is_checked(rec->groups.mute_btns[0]));
    // Set by the tap at the start. The refresh reads the full membership, so it has to keep this
    // one and leave DCA index 2 unchecked.
    EXPECT_TRUE(ui_is_checked(rec->groups.mute_btns[1]));
    EXPECT_FALSE(ui_is_checked(rec->groups.dca_btns[2]));
}

TEST_F(EditEfxTest, NameChangesLabelTilesAndStrips)
{
    edit_efx_t *rec = open(0);
    top_page_chan_name_changed(chan_slot_of(CHAN_TYPE_BUS, 2), "Wedge");
    EXPECT_EQ(efx_title(rec->send_tiles[2]), "Wedge");
    // An empty name brings back the built-in label; bus index 2 is "AUX3".
    top_page_chan_name_changed(chan_slot_of(CHAN_TYPE_BUS, 2), "");
    EXPECT_EQ(efx_title(rec->send_tiles[2]), "AUX3");
    top_page_chan_name_changed(chan_slot_of(CHAN_TYPE_BUS, chan_main_right()), "");
    EXPECT_EQ(efx_title(rec->send_tiles[9]), "RIGHT");
    top_page_chan_name_changed(chan_slot_of(CHAN_TYPE_FX, 0), "Hall");
    EXPECT_EQ(efx_title(rec->vol_tile), "Hall");
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[1])), "Hall");
    // FX1 is open, so the other return's name must not reach the VOL tile, yet its strip in the
    // bank takes it. Strip labels follow even while the bank is hidden, unlike the levels.
    top_page_chan_name_changed(chan_slot_of(CHAN_TYPE_FX, 1), "Plate");
    EXPECT_EQ(efx_title(rec->vol_tile), "Hall");
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[2])), "Plate");
    top_page_chan_name_changed(24, "Stream");
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[0])), "Stream");
    top_page_chan_name_changed(24, "");
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[0])), "DIGI");
}

TEST_F(EditEfxTest, LongPressOnVolRenamesTheReturn)
{
    edit_efx_t *rec = open(1);
    tap(rec->fader_btn);
    emit rec->vol_tile->long_pressed();
    ASSERT_TRUE(textentry_is_open());
    QLineEdit *edit = find_visible_line_edit(window_get());
    ASSERT_NE(edit, nullptr);
    // The entry starts with the name now shown, which here is the built-in one.
    EXPECT_EQ(edit->text().toStdString(), "FX2");
    edit->setText(QStringLiteral("Delay"));
    textentry_commit();
    EXPECT_EQ(std::string(names_chan_get(chan_slot_of(CHAN_TYPE_FX, 1))), "Delay");
    EXPECT_TRUE(sync_bit_test(names_chan_write_bits, chan_slot_of(CHAN_TYPE_FX, 1)));
    // Tile and strip have to show the new name right after the commit, without an answer from the
    // mixer.
    EXPECT_EQ(efx_title(rec->vol_tile), "Delay");
    EXPECT_EQ(efx_text(strip_get_name_label(rec->strips[2])), "Delay");

    // The empty name goes back to the built-in one.
    emit rec->vol_tile->long_pressed();
    // The line edit found for the first rename is used again for the second, so the text entry has
    // to keep the widget between openings.
    edit->setText(QString());
    textentry_commit();
    EXPECT_EQ(std::string(names_chan_get(chan_slot_of(CHAN_TYPE_FX, 1))), "FX2");
    EXPECT_EQ(efx_title(rec->vol_tile), "FX2");
}

TEST_F(EditEfxTest, MeterFollowsTheLinkAndStopsOnLeave)
{
    edit_efx_t *rec = open(1);
    const uint16_t meter_id = 42; // FX2's meter word, low byte
    param_store(meter_id, static_cast<uint16_t>(static_cast<uint8_t>(int8_t{0})));
    // The meter counts ten units to a segment, so this is the full reading for a level of 0.
    const int32_t loud = 10 * chan_meter_segments(0);
    edit_efx_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(rec->meter), 0); // link down
    app_link_alive = 1;
    edit_efx_meter_timer_cb(rec);
    // The reading jumps from 0 to its target in a single tick; only the way down is slowed.
    EXPECT_EQ(meter_get_value(rec->meter), loud);
    // The level is a signed byte in the low half of the word. Going through uint8_t keeps the sign
    // out of the high byte: -127 is stored as 0x0081 and not as 0xFF81.
    param_store(meter_id, static_cast<uint16_t>(static_cast<uint8_t>(int8_t{-127})));
    edit_efx_meter_timer_cb(rec);
    // One tick lowers the reading by at most 10, which is one segment, and never below the reading
    // of the new level.
    EXPECT_EQ(meter_get_value(rec->meter), std::max(loud - 10, 10 * chan_meter_segments(-127)));

    // Leaving ends the timer and clears its pointer while the record lives on. The next open() has
    // to start a new timer, or the meter would stand still.
    edit_efx_leave(rec->obj);
    EXPECT_EQ(rec->meter_timer, nullptr);
    open(1);
    ASSERT_NE(rec->meter_timer, nullptr);
}

TEST_F(EditEfxTest, RendersTheViews)
{
    edit_efx_t *rec = open(0);
    window_get()->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    QCoreApplication::processEvents();
    // The order matters: the loop compares each button's place here with the index of the view it
    // opens, effect, PEQ and then bank.
    QWidget *buttons[] = {rec->types_btn, rec->peq_tile, rec->fader_btn};
    for (int32_t v = 0; v < 3; ++v) {
        tap(buttons[v]);
        // The graphs redraw from their own timer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !eqgraph_get(rec->peq.graph)->pending; }, 1000));
        EXPECT_EQ(child_group_get_visible_index(rec->pager), v);
    }
}

} // namespace
