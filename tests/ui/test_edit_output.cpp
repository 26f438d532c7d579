// edit_output: relabelling per bus, the routing of parameter changes to the widgets, the
// controls' writes, the knob targets of the VOL fader and the encoder, the meter, the group
// refresh, copy and paste by panel key, and a rendering for review.
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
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
#include "app/model/sync_state.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/pages/mixing/edit_output_internal.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/link.h"
#include "app/shell/page_table.h"
#include "app/ui/i18n.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/meter.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/ink_probe.h"

namespace {

// Panel key numbers of COPY and PASTE.
constexpr int32_t EO_KEY_COPY = 53;
constexpr int32_t EO_KEY_PASTE = 54;

// Null until the first show() returns and again from TearDown on, so eo_forward drops
// notifications raised while no page is known, including those sent during the first show of each
// test.
QWidget *eo_page = nullptr;

// The page on top of this test: every notification reaches the editor.
void eo_forward(uint16_t id, uint16_t value, uint8_t pushed)
{
    if (eo_page)
        edit_output_param_changed(eo_page, id, value, pushed);
}

// Buses count from 0: 0 is AUX1, 8 is LEFT and 9 is RIGHT, so bus_id(2, code) addresses a word of
// AUX3.
uint16_t bus_id(int32_t bus, uint8_t code)
{
    return param_id(CHAN_TYPE_BUS, static_cast<uint8_t>(bus), code);
}

// Pass only button_t widgets: the parameter is a plain QWidget because the record keeps its
// buttons that way, and the cast yields null for any other class.
std::string text_of(QWidget *btn)
{
    return button_get_text(qobject_cast<const button_t *>(btn));
}

std::string tile_title(const tile_t *tile)
{
    return tile_get_title(tile)->text().toStdString();
}

std::string tile_value(const tile_t *tile)
{
    return tile_get_value_label(tile)->text().toStdString();
}

// Fixture that hosts the real editor page in a container and wires model notifications to it, so a
// param_set in a test reaches the widgets as a change from the model would. Each test starts with
// bus 1 shown and works through rec, the page's own record.
class EditOutputTest : public editor_test_t {
protected:
    void SetUp() override
    {
        editor_test_t::SetUp();
        names_init();
        // Only param_changed is set. The other handlers stay null, so a test that needs a name
        // change calls the page's function itself.
        const model_events_t events{.param_changed = eo_forward};
        model_events_install(&events);
        page_registry_init();
        // Registration comes before the container is created, because the container is given
        // nothing but the page's id.
        ASSERT_TRUE(page_register(&edit_output_page_desc));
        ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        page->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        // The tests read isVisible(), which in Qt is true only when every ancestor is shown as
        // well.
        page->show();
        const int32_t ids[] = {PAGE_ID_EDIT_OUTPUT};
        container = page_container_create(page, ids, 1);
        container->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        // The record is taken from the container's current object, so a bus has to be shown first.
        // A failed ASSERT here also keeps the test body from running with a null rec.
        show(1);
        rec = page_record_get<edit_output_t>(page_container_get_current_obj(container));
        ASSERT_NE(rec, nullptr);
    }
    void TearDown() override
    {
        // Copy mode is kept outside the fixture, so a test that ended while it was active would
        // hand it on to the next one.
        copy_cancel();
        // Cleared before the base class tears down, so that later notifications no longer go to
        // this page.
        eo_page = nullptr;
        app_link_alive = 0;
        page_registry_init();
        editor_test_t::TearDown();
    }

    // Shows a bus and then runs the pending events, so that layout and visibility are settled
    // before a test reads them. Due timers can fire here too; use page_container_show_get where
    // that matters.
    void show(int32_t bus)
    {
        eo_page = page_container_show_get(bus);
        QCoreApplication::processEvents();
    }
    // Shows the bus without running the event loop and leaves eo_page to the caller, which lets a
    // test see a timer that was started but has not fired.
    QWidget *page_container_show_get(int32_t bus)
    {
        page_container_show(container, PAGE_ID_EDIT_OUTPUT, bus);
        return page_container_get_current_obj(container);
    }
    // Clicks the centre of the widget through Qt's mouse events, so the control's own handlers
    // run, then lets the queued events finish before the caller checks the result.
    void tap(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // The record holds plain widget pointers, so these two accessors restore the types. The casts
    // are unchecked and need rec to be set.
    strip_t *vol() { return static_cast<strip_t *>(rec->vol_strip); }
    fader_t *fader() { return static_cast<fader_t *>(rec->vol_fader); }

    QWidget *container = nullptr;
    // Read once in SetUp and used for every bus after that: the tests rely on show() relabelling
    // the same page object instead of making a new one.
    edit_output_t *rec = nullptr;
};

TEST_F(EditOutputTest, MainBusesHideTheBottomBarAndTheBankAlwaysShowsTheAuxBuses)
{
    struct case_t {
        int32_t bus;
        bool bar;
        const char *title;
    };
    // Main and aux buses alternate, so the bottom bar has to go away and come back twice. A page
    // that only ever hid it would fail at bus 3.
    const case_t cases[] = {{8, false, "LEFT"}, {3, true, "AUX4"}, {9, false, "RIGHT"}, {0, true, "AUX1"}};
    for (const case_t &c : cases) {
        show(c.bus);
        EXPECT_EQ(edit_output_get_channel(), c.bus);
        EXPECT_EQ(rec->bottom_bar->isVisible(), c.bar) << c.bus;
        EXPECT_EQ(rec->line->isVisible(), c.bar) << c.bus;
        EXPECT_EQ(tile_title(rec->vol_tile), std::string(chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(c.bus))));
        for (int32_t j = 0; j < EDIT_OUTPUT_STRIPS; ++j) {
            strip_t *s = static_cast<strip_t *>(rec->strips[static_cast<size_t>(j)]);
            // The strip names must not depend on the bus being edited: strip 0 reads AUX1 even
            // while LEFT or RIGHT is shown.
            EXPECT_EQ(strip_get_name_label(s)->text().toStdString(), "AUX" + std::to_string(j + 1));
            EXPECT_EQ(edit_output_strip_pos(chan_slot_of(CHAN_TYPE_BUS, static_cast<uint8_t>(j))), j);
        }
    }
    // LEFT has no strip in the bank, and -1 is how the lookup says so.
    EXPECT_EQ(edit_output_strip_pos(chan_slot_of(CHAN_TYPE_BUS, 8)), -1);
}

TEST_F(EditOutputTest, ColumnsFillThePageAndThePagerTakesTheFreeHeight)
{
    show(0);
    QWidget *editor = rec->obj;
    ASSERT_EQ(editor->size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
    const QRect pager = rec->pager->geometry();
    const QWidget *centre = rec->pager->parentWidget();
    // The centre gets what the two side columns of 180 and 80 and two gaps of 4 leave over, 268
    // pixels less than the window.
    EXPECT_EQ(centre->width(), WINDOW_WIDTH - 180 - 80 - 2 * 4);
    EXPECT_EQ(centre->height(), WINDOW_HEIGHT);
    EXPECT_EQ(pager.width(), centre->width());
    const int32_t bar = rec->bottom_bar->height();
    // Integer arithmetic, so the 17 percent is rounded down to whole pixels.
    EXPECT_EQ(bar, WINDOW_HEIGHT * 17 / 100);
    // Above the bar the pager gives up 1 pixel and two gaps of 8, so 17 pixels on top of the bar's
    // own height.
    EXPECT_EQ(pager.height(), WINDOW_HEIGHT - bar - 1 - 2 * 8);
    // QRect::right() is left + width - 1, so a column that touches the window edge ends at
    // WINDOW_WIDTH - 1.
    EXPECT_EQ(rec->vol_strip->parentWidget()->geometry().right(), WINDOW_WIDTH - 1);
    EXPECT_EQ(rec->vol_strip->height(), WINDOW_HEIGHT - 56 - 4);
    // Every view fills the pager, and its controls lie inside it.
    for (QWidget *control : std::initializer_list<QWidget *>{rec->peq.graph, rec->comp.on, rec->strips[7]}) {
        QWidget *view = control->parentWidget();
        // Climbs from the control to the pager's direct child, which is the view to select. The
        // control must lie somewhere below the pager, or the walk would run past the top-level
        // widget.
        while (view->parentWidget() != rec->pager)
            view = view->parentWidget();
        child_group_select(rec->pager, view);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->size(), pager.size());
        // A widget's geometry is relative to its own parent, so the corner is mapped to the pager
        // before the two rectangles are compared.
        const QRect r(control->mapTo(rec->pager, QPoint(0, 0)), control->size());
        EXPECT_TRUE(rec->pager->rect().contains(r)) << control->metaObject()->className();
        // A control squeezed to almost nothing would still lie inside the pager, so a minimum size
        // is checked as well.
        EXPECT_GT(r.width(), 40);
        EXPECT_GT(r.height(), 40);
    }
    // For LEFT the pager takes the bar's place too.
    show(8);
    EXPECT_EQ(rec->pager->height(), WINDOW_HEIGHT);
}

// At the size edit_cont gives the page (the screen less the channel tabs and the meter
// bridge) and in the program's fonts, the filter type buttons show every type text whole, in
// both languages.
TEST_F(EditOutputTest, FilterTypeTextsShowWholeInTheirButtons)
{
    const program_fonts_t fonts;
    container->setGeometry(0, 0, 1272, 540);
    show(0);
    for (const char *locale : {"en", "zh-cn"}) {
        i18n_init(i18n_lang_pack);
        ASSERT_EQ(i18n_set_locale(locale), 0);
        for (const char *type : {"BUTTER\nWORTH", "BESSEL", "LINKWITZ\n-RILEY"}) {
            for (button_t *btn : {rec->peq.lc_type, rec->peq.hc_type}) {
                button_set_text(btn, i18n_get_text(type));
                QCoreApplication::processEvents();
                EXPECT_TRUE(text_shown_whole(button_get_label(btn))) << locale;
            }
        }
    }
    // The last pass leaves zh-cn set, so the texts are initialised again for whatever runs next.
    i18n_init(i18n_lang_pack);
}

// Goes to a main bus from two different views. From the bank the page must fall back to PEQ and
// move the checked state from FADER to PARAM, while from COMP it must stay where it is.
TEST_F(EditOutputTest, MessageForAMainBusLeavesTheFaderBank)
{
    show(2);
    tap(rec->fader_btn);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_OUTPUT_VIEW_BANK);
    EXPECT_TRUE(ui_is_checked(rec->fader_btn));
    EXPECT_FALSE(ui_is_checked(rec->param_btn));
    show(8);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_OUTPUT_VIEW_PEQ);
    EXPECT_TRUE(ui_is_checked(rec->param_btn));
    EXPECT_FALSE(ui_is_checked(rec->fader_btn));
    // The COMP view survives a message for LEFT.
    tap(rec->comp_tile);
    show(9);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), EDIT_OUTPUT_VIEW_COMP);
}

TEST_F(EditOutputTest, SoloFollowsCode74ExceptOnRightWhichFollowsCode75)
{
    struct case_t {
        int32_t bus;
        uint8_t code;
        bool follows;
    };
    // Each bus is tried with both codes, so the test also shows that the code belonging to the
    // other kind of bus is ignored.
    const case_t cases[] = {{9, 74, false}, {9, 75, true}, {1, 74, true}, {1, 75, false}};
    for (const case_t &c : cases) {
        show(c.bus);
        // Cleared before every write, so that a solo lit by showing the bus or by an earlier case
        // cannot pass for the effect of this one.
        strip_set_solo(vol(), false);
        param_set(bus_id(c.bus, c.code), LEVEL_WORD_0DB);
        EXPECT_EQ(ui_is_checked(strip_get_solo_btn(vol())), c.follows) << c.bus << " code " << int(c.code);
    }
}

TEST_F(EditOutputTest, ResetWritesTheFactoryValuesOfTheEqWordsOnly)
{
    show(0);
    // Flipping the lowest bit makes every word differ from its factory value, whatever that value
    // is. The loop runs to 114, one code past the range that the reset covers, to leave a word
    // that must survive.
    for (int32_t c = 77; c <= 114; ++c)
        param_store(bus_id(0, static_cast<uint8_t>(c)), static_cast<uint16_t>(preset_factory_get(bus_id(0, c)) ^ 1));
    // Emptied after the preparation, so any bit found set later comes from the reset itself.
    sync_write_bits.fill(0);
    tap(rec->peq.reset);
    for (int32_t c = 77; c <= 113; ++c) {
        const uint16_t id = bus_id(0, static_cast<uint8_t>(c));
        EXPECT_EQ(param_get(id), preset_factory_get(id)) << "code " << c;
        EXPECT_TRUE(sync_bit_test(sync_write_bits, id)) << "code " << c;
    }
    const uint16_t after = bus_id(0, 114);
    // Code 114 is the word just past the range: it must keep its altered value and must not be
    // queued for writing.
    EXPECT_NE(param_get(after), preset_factory_get(after));
    EXPECT_FALSE(sync_bit_test(sync_write_bits, after));
}

TEST_F(EditOutputTest, KnobSelectionPointsTheVolFaderAndTheEncoder)
{
    show(4);
    // Band 6's Q button: code 106 with the Q table.
    QWidget *q6 = rec->peq.band_btns[3 * 5 + 2];
    tap(q6);
    EXPECT_EQ(rec->enc_target, bus_id(4, 106));
    const float *table = nullptr;
    const int32_t n = value_step_table(VALUE_KIND_EQ_Q, &table);
    int32_t law_count = 0;
    // Compares the pointers, not the contents: the fader has to use the very table that
    // value_step_table returned, with the same number of entries.
    EXPECT_EQ(fader_get_law(fader(), &law_count), table);
    EXPECT_EQ(law_count, n);
    EXPECT_FLOAT_EQ(fader_get_value(fader()), static_cast<float>(param_get_float(bus_id(4, 106))));
    // The compressor attack is edited in linear mode over its range.
    tap(rec->comp_tile);
    tap(rec->comp.attack);
    EXPECT_EQ(rec->enc_target, bus_id(4, 70));
    EXPECT_EQ(fader_get_mode(fader()), FADER_MODE_LINEAR);
    EXPECT_EQ(fader_get_value_int(fader()), param_get_index(bus_id(4, 70)));
    // A view tile clears the selection and returns the fader to the level.
    tap(rec->peq_tile);
    // With no knob selected, the encoder target and the fader both fall back to the bus level,
    // which the next checks confirm.
    EXPECT_EQ(choice_group_get_selected(rec->knob_group.get()), nullptr);
    EXPECT_EQ(rec->enc_target, bus_id(4, PARAM_CODE_LEVEL));
    EXPECT_EQ(fader_get_mode(fader()), FADER_MODE_TABLE);
    EXPECT_EQ(fader_get_law(fader(), nullptr), fader_law.data());
}

TEST_F(EditOutputTest, DelayBeyondTheFaderScaleStillStepsWithTheEncoder)
{
    show(2);
    const uint16_t delay = bus_id(2, BUS_CODE_DELAY);
    param_set(delay, value_float_to_raw(VALUE_KIND_BUS_DELAY, 25.0));
    tap(rec->delay_tile);
    EXPECT_EQ(fader_get_pos(fader()), FADER_POS_MAX);
    // From 25.0 to 40.0 is 15.0, so 400 clicks arrive with any step of 0.0375 or more, and the
    // surplus clicks must not push the value past 40.0.
    for (int32_t i = 0; i < 400; ++i)
        edit_output_encoder(eo_page, 0, 1);
    EXPECT_DOUBLE_EQ(param_get_float(delay), 40.0);
    EXPECT_EQ(tile_value(rec->delay_tile), std::string(param_format(delay)));
    // Other encoders and no selection do nothing.
    const uint16_t before = param_get(delay);
    // The clicks go downwards because the delay now stands at its upper end, where an upward step
    // that was wrongly acted on could go unnoticed.
    edit_output_encoder(eo_page, 1, -1);
    tap(rec->peq_tile);
    edit_output_encoder(eo_page, 0, -1);
    EXPECT_EQ(param_get(delay), before);
}

TEST_F(EditOutputTest, BandChangesReachTheButtonsAndTheGraphsThatHaveTheBand)
{
    show(1);
    // Bands count from 0 in the graph, so index 5 is band 6. A graph without that band returns
    // null, and the frequency change below must cope with that.
    eqgraph_section_t *small6 = eqgraph_get_band(rec->peq.small, 5);
    EXPECT_EQ(small6, nullptr) << "the compact graph has four bands";
    const uint16_t f6 = bus_id(1, 104);
    param_set(f6, value_float_to_raw(VALUE_KIND_EQ_FREQ, 2500.0));
    // Compared with the value read back from the word and not with 2500 itself, as the raw word
    // may hold a rounded frequency.
    EXPECT_NEAR(eqgraph_section_get_freq(eqgraph_get_band(rec->peq.graph, 5)), param_get_float(f6), 0.01);
    EXPECT_EQ(text_of(rec->peq.band_btns[3 * 5 + 1]), std::string(param_format(f6)));
    const uint16_t g2 = bus_id(1, 89);
    param_set(g2, value_float_to_raw(VALUE_KIND_EQ_GAIN, -6.0));
    EXPECT_NEAR(eqgraph_section_get_gain(eqgraph_get_band(rec->peq.graph, 1)), -6.0, 0.01);
    EXPECT_NEAR(eqgraph_section_get_gain(eqgraph_get_band(rec->peq.small, 1)), -6.0, 0.01);
    // The band buttons lie three to a band in the order gain, frequency, Q: band 2's gain is index
    // 3 * 1 = 3, band 6's frequency 3 * 5 + 1 = 16.
    EXPECT_EQ(text_of(rec->peq.band_btns[3 * 1]), std::string(param_format(g2)));
}

TEST_F(EditOutputTest, ControlsWriteTheirWords)
{
    show(5);
    struct case_t {
        const char *name;
        QWidget *control;
        uint8_t code;
        uint16_t before;
        uint16_t after;
    };
    // The bypass rows run opposite to their names: the word says whether the EQ is on, so
    // switching bypass on takes it from 1 to 0. Phase and bypass are tapped from both states to
    // prove that they toggle.
    const case_t cases[] = {
        {"phase", rec->phase_tile, BUS_CODE_PHASE, 1, 0},
        {"phase back", rec->phase_tile, BUS_CODE_PHASE, 0, 1},
        {"comp on", rec->comp.on, BUS_CODE_COMP_ON, 0, 1},
        {"bypass on", rec->peq.bypass, BUS_CODE_EQ_ON, 1, 0},
        {"bypass off", rec->peq.bypass, BUS_CODE_EQ_ON, 0, 1},
    };
    for (const case_t &c : cases) {
        // The starting word is written first, so the result of the tap does not depend on the
        // preset or on the row before.
        param_set(bus_id(5, c.code), c.before);
        if (c.control == rec->comp.on) {
            tap(rec->comp_tile);
        }
        tap(c.control);
        EXPECT_EQ(param_get(bus_id(5, c.code)), c.after) << c.name;
    }
    EXPECT_TRUE(ui_is_checked(rec->comp.on));
    EXPECT_EQ(text_of(rec->comp.on), "ON");
    // The filter type button steps the low-cut code.
    const uint16_t lc = bus_id(5, BUS_CODE_LOW_CUT);
    // Worked out before the tap, while the word still holds the value that the button will step
    // from.
    const uint16_t expect = value_step(lc, 1, VALUE_STEP_MODE_TYPE);
    tap(rec->peq.lc_type);
    EXPECT_EQ(param_get(lc), expect);
    // Group buttons set the bus's membership.
    tap(rec->groups.dca_btns[2]);
    EXPECT_TRUE(chan_dca_member_get(2, chan_slot_of(CHAN_TYPE_BUS, 5)));
    tap(rec->groups.mute_btns[1]);
    EXPECT_TRUE(chan_mute_member_get(1, chan_slot_of(CHAN_TYPE_BUS, 5)));
}

TEST_F(EditOutputTest, VolFaderWritesTheTargetAndIgnoresItsOwnEcho)
{
    show(6);
    const uint16_t level = bus_id(6, BUS_CODE_LEVEL);
    // Setting the fader and calling the strip callback by hand stands for a drag, without any
    // mouse movement.
    fader_set_value(fader(), -10.0f);
    edit_output_vol_strip_cb(rec->vol_strip, STRIP_PART_FADER, rec);
    EXPECT_EQ(param_get(level), value_float_to_raw(VALUE_KIND_FADER, -10.0));
    // The flag must be back at 0 once the write is done, because the next step expects a change
    // from outside to move the fader again.
    EXPECT_EQ(rec->vol_dragging, 0);
    EXPECT_EQ(tile_value(rec->vol_tile), std::string(param_format(level)));
    // A change from the mixer moves the fader.
    param_set(level, value_float_to_raw(VALUE_KIND_FADER, -20.0));
    EXPECT_NEAR(fader_get_value(fader()), -20.0f, 0.05f);
    // MUTE toggles the on word, and the page shows it.
    const uint16_t on = bus_id(6, BUS_CODE_ON);
    param_set(on, 1);
    tap(strip_get_mute_btn(vol()));
    // The word means on and the button means muted, so the two are opposite: 1 becomes 0 and the
    // button lights up.
    EXPECT_EQ(param_get(on), 0);
    EXPECT_TRUE(ui_is_checked(strip_get_mute_btn(vol())));
}

TEST_F(EditOutputTest, FaderBankFollowsItsBusesOnlyWhileShown)
{
    show(0);
    const uint16_t aux3 = bus_id(2, PARAM_CODE_LEVEL);
    strip_t *s2 = static_cast<strip_t *>(rec->strips[2]);
    param_set(aux3, value_float_to_raw(VALUE_KIND_FADER, -30.0));
    // The new level has been stored by now, but a hidden bank leaves its strips alone. They catch
    // up when FADER is tapped.
    EXPECT_NE(fader_get_value(strip_get_fader(s2)), -30.0f) << "bank hidden";
    tap(rec->fader_btn);
    EXPECT_NEAR(fader_get_value(strip_get_fader(s2)), -30.0f, 0.05f) << "refilled on FADER";
    // A bank drag writes the strip's bus level and keeps its own echo away.
    fader_set_value(strip_get_fader(s2), -5.0f);
    edit_output_strip_cb(s2, STRIP_PART_FADER, rec);
    EXPECT_EQ(param_get(aux3), value_float_to_raw(VALUE_KIND_FADER, -5.0));
    EXPECT_EQ(rec->bank.dragging, 0);
    // Besides the flag, the bank remembers which word is being dragged. Both must be cleared, or
    // later changes of that bus could be taken for an echo.
    EXPECT_EQ(rec->bank.drag_id, PARAM_ID_NONE);
    tap(strip_get_mute_btn(s2));
    // The page still edits bus 0, so this also proves that a bank strip writes to its own bus and
    // not to the one shown.
    EXPECT_EQ(param_get(bus_id(2, BUS_CODE_ON)), 0);
    EXPECT_TRUE(ui_is_checked(strip_get_mute_btn(s2)));
}

TEST_F(EditOutputTest, PostFaderMeterShowsTheBusFaderLevel)
{
    show(1);
    app_link_alive = 1;
    app_meter_post_fader = 1;
    uint8_t half = 0;
    // Two meter readings share one word. The function returns the word's id and sets half to tell
    // which byte belongs to this bus.
    const uint16_t ref = chan_meter_ref(CHAN_TYPE_BUS, 1, &half);
    const int8_t pre = -20;
    // The detour through uint8_t stops sign extension: -20 becomes 0xEC and not 0xFFEC, so the
    // other half of the word stays 0.
    const uint16_t byte = static_cast<uint8_t>(pre);
    param_store(ref, static_cast<uint16_t>(half ? byte << 8 : byte));
    // Level words count in tenths here: 100 below the 0 dB word lowers the reading by 10, from -20
    // to -30.
    param_set(bus_id(1, PARAM_CODE_LEVEL), LEVEL_WORD_0DB - 100);
    // Starts from the bottom, because a fall is limited per tick and would hide the value being
    // checked.
    meter_set_value(rec->meter, 0);
    edit_output_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(rec->meter), 10 * chan_meter_segments(static_cast<int8_t>(pre - 10)));
    // Guards the check above: if -30 and -20 lit the same number of segments, it could not tell a
    // post-fader reading from a pre-fader one.
    EXPECT_NE(chan_meter_segments(static_cast<int8_t>(pre - 10)), chan_meter_segments(pre));
    // The meter falls by at most 10 per tick, and freezes while the link is down.
    meter_set_value(rec->meter, 120);
    edit_output_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(rec->meter), 110);
    app_link_alive = 0;
    edit_output_meter_timer_cb(rec);
    EXPECT_EQ(meter_get_value(rec->meter), 110);
    ASSERT_NE(rec->meter_timer, nullptr);
    edit_output_leave(eo_page);
    // Leaving the page must drop the timer, so that no tick runs for a page that is not shown.
    EXPECT_EQ(rec->meter_timer, nullptr);
}

TEST_F(EditOutputTest, GroupWordsRefreshTheButtonsOnceAfterTheBurst)
{
    // Shown without running the event loop, so that the 50 ms timer can only run when the test
    // calls it, however long the page takes to show.
    eo_page = page_container_show_get(3);
    const int32_t slot = chan_slot_of(CHAN_TYPE_BUS, 3);
    ASSERT_NE(rec->groups.timer, nullptr) << "the message re-notifies the group words";
    // Uses up the refresh started by showing the page. The timer found further down must therefore
    // come from the two membership changes.
    edit_output_group_timer_cb(rec);
    EXPECT_EQ(rec->groups.timer, nullptr);
    chan_mute_member_set(2, slot, 1);
    chan_dca_member_set(0, slot, 1);
    ASSERT_NE(rec->groups.timer, nullptr);
    EXPECT_TRUE(rec->groups.timer->isActive());
    EXPECT_EQ(rec->groups.timer->interval(), EDITOR_GROUPS_REFRESH_MS);
    // The words have already changed here, yet the button must wait: a burst of changes is
    // gathered into one refresh of all the group buttons.
    EXPECT_FALSE(ui_is_checked(rec->groups.mute_btns[2])) << "not before the timer";
    edit_output_group_timer_cb(rec);
    EXPECT_TRUE(ui_is_checked(rec->groups.mute_btns[2]));
    EXPECT_TRUE(ui_is_checked(rec->groups.dca_btns[0]));
    // A neighbouring button that was not touched shows that the refresh reads each group's
    // membership and does not simply light everything.
    EXPECT_FALSE(ui_is_checked(rec->groups.dca_btns[1]));
    EXPECT_EQ(rec->groups.timer, nullptr);
}

TEST_F(EditOutputTest, PanelKeysCopyAndPasteBuses)
{
    show(1);
    edit_output_key(eo_page, EO_KEY_COPY);
    int32_t type = 0;
    int32_t source = -1;
    copy_get_state(&type, &source);
    EXPECT_EQ(type, COPY_TYPE_BUS);
    EXPECT_EQ(source, 1);
    // A paste onto the source must also leave copy mode active, so that the user can still go on
    // to another bus.
    edit_output_key(eo_page, EO_KEY_PASTE); // onto the source: nothing
    copy_get_state(&type, &source);
    EXPECT_EQ(type, COPY_TYPE_BUS);
    edit_output_key(eo_page, EO_KEY_COPY); // a second COPY ends copy mode
    copy_get_state(&type, &source);
    EXPECT_EQ(type, COPY_TYPE_NONE);
    // Bus 1 is still shown, so the on-screen button starts the same kind of copy as the panel key
    // did.
    tap(rec->copy_btn);
    show(4);
    const uint16_t src_delay = bus_id(1, BUS_CODE_DELAY);
    // Changed after COPY was tapped: finding 77 in bus 4 shows that paste reads the source at the
    // time of pasting, not a snapshot taken at COPY.
    param_set(src_delay, 77);
    tap(rec->paste_btn);
    copy_get_state(&type, &source);
    EXPECT_EQ(type, COPY_TYPE_NONE);
    EXPECT_EQ(param_get(bus_id(4, BUS_CODE_DELAY)), 77);
}

TEST_F(EditOutputTest, RenameStoresTheNameOrTheBuiltInOne)
{
    show(2);
    const int32_t slot = chan_slot_of(CHAN_TYPE_BUS, 2);
    // Calls the completion callback directly, as if the name entry had been confirmed. The bus
    // comes from the page behind rec, here bus 2.
    edit_output_rename_done_cb(nullptr, 0xFFFF, 0, rec, "Monitors");
    EXPECT_STREQ(names_chan_get(slot), "Monitors");
    EXPECT_EQ(tile_title(rec->vol_tile), "Monitors");
    EXPECT_TRUE(sync_bit_test(names_chan_write_bits, slot));
    edit_output_rename_done_cb(nullptr, 0xFFFF, 0, rec, "");
    // An empty name brings back the built-in one, which for bus 2 is AUX3.
    EXPECT_EQ(tile_title(rec->vol_tile), "AUX3");
    // Name changes of the mixer: the bus's tile and the bank strip of that bus.
    tap(rec->fader_btn);
    // Bus 5 is not the one being edited, so the change has to land on its strip in the bank, which
    // must be on view for that.
    edit_output_chan_name_changed(eo_page, static_cast<uint8_t>(chan_slot_of(CHAN_TYPE_BUS, 5)), "Drums");
    EXPECT_EQ(strip_get_name_label(static_cast<strip_t *>(rec->strips[5]))->text().toStdString(), "Drums");
    edit_output_chan_name_changed(eo_page, static_cast<uint8_t>(chan_slot_of(CHAN_TYPE_BUS, 5)), "");
    EXPECT_EQ(strip_get_name_label(static_cast<strip_t *>(rec->strips[5]))->text().toStdString(), "AUX6");
}

} // namespace
