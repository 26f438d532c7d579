// signal and set_monitor: the generator page's state from the parameters, the writes of its
// taps, the fader and its target, the encoder; the headphone level's text and the "-"/"+"
// buttons that step it through the top page's encoder slot; renderings for review.
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "app/model/chan.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/model/value.h"
#include "app/pages/system/set_monitor.h"
#include "app/pages/system/signal.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/fader.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"

namespace {

// Asks for the current page at each change instead of remembering it, so it follows whichever page
// was shown last. With no page shown, or one without a param_changed handler, the change is
// dropped.
void sm_forward(uint16_t id, uint16_t value, uint8_t pushed)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    if (desc && obj && desc->param_changed)
        desc->param_changed(obj, id, value, pushed);
}

// Runs both pages under a real page root, with model changes routed back to the page on show.
// Every test starts from the default parameters with no sync work pending.
class SignalPagesTest : public ::testing::Test {
protected:
    // Fonts are set up once for the whole suite, not before each test.
    static void SetUpTestSuite() { res_fonts_init(); }
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        sync_cancel_all();
        sync_read_bits.fill(0);
        // Saved whole, so that TearDown can put the hooks back; only param_changed is replaced in
        // the copy.
        saved_events = model_events();
        model_events_t events = saved_events;
        events.param_changed = sm_forward;
        model_events_install(&events);
        page_registry_init();
        ASSERT_TRUE(page_register(&signal_page_desc));
        ASSERT_TRUE(page_register(&set_monitor_page_desc));
        app_root = page_root_create(window_screen());
        ui_set_box(app_root, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        app_root->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        app_root->show();
        const int32_t ids[] = {PAGE_ID_SIGNAL, PAGE_ID_SET_MONITOR};
        QWidget *container = page_container_create(app_root, ids, 2);
        // The root gets one container holding both pages. It has index 0, the number passed to
        // page_root_show below.
        page_root_set_containers(app_root, &container, 1);
    }
    void TearDown() override
    {
        // Ends the forwarding before the pages are destroyed, so that nothing is sent to a page in
        // destruction.
        model_events_install(&saved_events);
        delete app_root;
        app_root = nullptr;
        page_registry_init();
        sync_cancel_all();
    }

    // Remembers the page that the root returns; the lookups below search in it, so a show function
    // must run before any of them. The ASSERT leaves only this helper when it fails.
    void show_signal()
    {
        page = page_root_show(app_root, 0, PAGE_ID_SIGNAL, PAGE_ARG_NONE);
        ASSERT_NE(control("onoff"), nullptr);
    }
    void show_monitor()
    {
        page = page_root_show(app_root, 0, PAGE_ID_SET_MONITOR, PAGE_ARG_NONE);
        ASSERT_NE(control("plus"), nullptr);
    }
    // The shown page's controls, by name.
    QWidget *control(const char *name) const { return find_named(page, name); }
    QWidget *control(const char *name, size_t i) const { return find_named(page, name, i); }
    fader_t *fader() const { return find_named<fader_t>(page, "fader"); }
    std::string label(const char *name) const { return find_named<QLabel>(page, name)->text().toStdString(); }
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }
    // Waits for the page's coalesced refresh.
    bool refreshed() const
    {
        QTimer *timer = find_named<QTimer>(page, "refresh_timer");
        return timer && QTest::qWaitFor([timer] { return !timer->isActive(); }, 2000);
    }
    // What the generator's encoder drives: it steps encoder 0 once up and once back and tells
    // which of frequency and volume moved, 0 when neither did.
    uint16_t encoder_target() const
    {
        const uint16_t freq = param_get(SIGNAL_ID_FREQ);
        const uint16_t volume = param_get(SIGNAL_ID_VOLUME);
        signal_encoder(page, 0, 1);
        const uint16_t moved = param_get(SIGNAL_ID_FREQ) != freq       ? SIGNAL_ID_FREQ
                               : param_get(SIGNAL_ID_VOLUME) != volume ? SIGNAL_ID_VOLUME
                                                                       : 0;
        // Undoes the step, so that asking does not shift the value for the checks that follow.
        signal_encoder(page, 0, -1);
        return moved;
    }
    static std::string text(QWidget *btn) { return button_get_text(qobject_cast<button_t *>(btn)); }

    model_events_t saved_events{};
    QWidget *page = nullptr;
};

TEST_F(SignalPagesTest, SignalShowsTheGeneratorState)
{
    struct case_t {
        uint16_t on, type;
        int32_t selected; // type toggle, -1 none
    };
    // Stored types count from 1 and toggles from 0, so type 3 lights toggle 2. Types 0 and 4 match
    // no toggle. The last case has a valid type but the generator off, and then none is lit.
    const case_t cases[] = {{1, 1, 0}, {1, 3, 2}, {1, 0, -1}, {1, 4, -1}, {0, 2, -1}};
    show_signal();
    EXPECT_EQ(control("types", SIGNAL_TYPE_COUNT), nullptr);
    EXPECT_EQ(control("outs", SIGNAL_OUT_COUNT), nullptr);
    for (const case_t &c : cases) {
        param_store(SIGNAL_ID_ON, c.on);
        param_store(SIGNAL_ID_TYPE, c.type);
        // Outputs 2 and 9 get a level and output 8 gets none. An output is shown as checked only
        // if it has a level and the generator is on, so in the last case all three are dark.
        param_store(SIGNAL_ID_OUT_FIRST + 2, 1200);
        param_store(SIGNAL_ID_OUT_FIRST + 9, 1200);
        param_store(SIGNAL_ID_OUT_FIRST + 8, 0);
        // Redraws directly from the store, which spares waiting for the refresh timer.
        signal_enter(page);
        EXPECT_EQ(ui_is_checked(control("onoff")), c.on != 0);
        EXPECT_EQ(text(control("onoff")), c.on ? "ON" : "OFF");
        for (int32_t k = 0; k < SIGNAL_TYPE_COUNT; ++k)
            EXPECT_EQ(ui_is_checked(control("types", static_cast<size_t>(k))), k == c.selected)
                << c.type << " " << k;
        EXPECT_EQ(ui_is_checked(control("outs", 2)), c.on != 0);
        EXPECT_EQ(ui_is_checked(control("outs", 9)), c.on != 0);
        EXPECT_FALSE(ui_is_checked(control("outs", 8)));
    }
    // The first outputs carry channel names, while 8 and 9 have fixed words.
    EXPECT_EQ(text(control("outs", 0)), chan_default_name(CHAN_TYPE_BUS, 0));
    EXPECT_EQ(text(control("outs", 8)), "LEFT");
    EXPECT_EQ(text(control("outs", 9)), "RIGHT");
    EXPECT_EQ(text(control("freq")), std::string("Frequency\n") + param_format(SIGNAL_ID_FREQ));
    EXPECT_EQ(text(control("volume")), std::string("Volume\n") + param_format(SIGNAL_ID_VOLUME));
}

TEST_F(SignalPagesTest, SignalTapsWriteTheGenerator)
{
    show_signal();
    // Fixes the starting state, as the tap flips whatever is stored.
    param_store(SIGNAL_ID_ON, 0);
    tap(control("onoff"));
    EXPECT_EQ(param_get(SIGNAL_ID_ON), 1);
    EXPECT_TRUE(sync_write_pending(SIGNAL_ID_ON));
    // The write is immediate, but the button's text is checked only after the coalesced refresh.
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(text(control("onoff")), "ON");

    struct out_case_t {
        size_t index;
        uint16_t before, after;
    };
    // A tap flips between 0 and 1200. Any level other than 0 counts as on: output 7 goes from 500
    // to 0, not to 1200.
    for (const out_case_t &c : {out_case_t{0, 0, 1200}, out_case_t{7, 500, 0}, out_case_t{8, 0, 1200},
                                out_case_t{9, 1200, 0}}) {
        const auto id = static_cast<uint16_t>(SIGNAL_ID_OUT_FIRST + c.index);
        param_store(id, c.before);
        tap(control("outs", c.index));
        EXPECT_EQ(param_get(id), c.after) << c.index;
    }
    // Toggle t - 1 writes type t, so the first toggle stores 1 and never 0.
    for (uint16_t t = 1; t <= SIGNAL_TYPE_COUNT; ++t) {
        tap(control("types", t - 1u));
        EXPECT_EQ(param_get(SIGNAL_ID_TYPE), t);
    }
    ASSERT_TRUE(refreshed());
    // The loop ended on type 3, which is toggle 2. Output 0 was left at 1200 and output 7 at 0.
    EXPECT_TRUE(ui_is_checked(control("types", 2)));
    EXPECT_TRUE(ui_is_checked(control("outs", 0)));
    EXPECT_FALSE(ui_is_checked(control("outs", 7)));
}

TEST_F(SignalPagesTest, SignalFaderWritesOnlyItsTarget)
{
    show_signal();
    param_store(SIGNAL_ID_ON, 1);
    signal_enter(page);
    // The local variable hides the method of the same name, hence the explicit this.
    fader_t *fader = this->fader();
    ASSERT_NE(fader, nullptr);
    const uint16_t freq_before = param_get(SIGNAL_ID_FREQ);
    const uint16_t vol_before = param_get(SIGNAL_ID_VOLUME);

    // No target: nothing is written, the encoder does nothing either.
    fader_set_value(fader, 40.0f);
    fader->send_value_changed();
    signal_encoder(page, 0, 1);
    EXPECT_EQ(param_get(SIGNAL_ID_FREQ), freq_before);
    EXPECT_EQ(param_get(SIGNAL_ID_VOLUME), vol_before);
    // Unchanged values alone would not rule out a queued write, so the pending bit is checked too.
    EXPECT_FALSE(sync_write_pending(SIGNAL_ID_FREQ));

    // Frequency: the fader takes the frequency table and the stored value.
    tap(control("freq"));
    EXPECT_TRUE(ui_is_checked(control("freq")));
    EXPECT_EQ(encoder_target(), SIGNAL_ID_FREQ);
    EXPECT_EQ(fader_get_mode(fader), FADER_MODE_TABLE);
    // The fader works in the parameter's own unit and the store in raw values, so the comparison
    // goes through the conversion.
    EXPECT_FLOAT_EQ(fader_get_value(fader), static_cast<float>(param_get_float(SIGNAL_ID_FREQ)));
    fader_set_value(fader, 2000.0f);
    fader->send_value_changed();
    EXPECT_EQ(param_get(SIGNAL_ID_FREQ), value_float_to_raw(param_kind(SIGNAL_ID_FREQ), 2000.0));
    EXPECT_EQ(text(control("freq")), std::string("Frequency\n") + param_format(SIGNAL_ID_FREQ));

    // A pushed value moves the knob, but not while it is held.
    param_store(SIGNAL_ID_FREQ, value_float_to_raw(param_kind(SIGNAL_ID_FREQ), 500.0));
    // Pressing the middle of the knob takes hold of it, and releasing at the same point leaves it
    // where it was.
    const QPoint knob = fader_get_geometry(fader).knob.center();
    QTest::mousePress(fader, Qt::LeftButton, Qt::NoModifier, knob);
    ASSERT_TRUE(fader_is_dragging(fader));
    // The page has to ignore the pushed value while the knob is held, or it would jump from under
    // the finger.
    signal_param_changed(page, SIGNAL_ID_FREQ, param_get(SIGNAL_ID_FREQ), 1);
    EXPECT_FLOAT_EQ(fader_get_value(fader), 2000.0f);
    QTest::mouseRelease(fader, Qt::LeftButton, Qt::NoModifier, knob);
    ASSERT_FALSE(fader_is_dragging(fader));
    // The same notification again, now with the knob free: the fader takes the stored 500.
    signal_param_changed(page, SIGNAL_ID_FREQ, param_get(SIGNAL_ID_FREQ), 1);
    EXPECT_FLOAT_EQ(fader_get_value(fader), static_cast<float>(param_get_float(SIGNAL_ID_FREQ)));

    // The encoder steps the target; other encoders do nothing.
    const uint16_t before_step = param_get(SIGNAL_ID_FREQ);
    // Only encoder 0 belongs to this page's target; encoder 1 must leave the value alone.
    signal_encoder(page, 1, 1);
    EXPECT_EQ(param_get(SIGNAL_ID_FREQ), before_step);
    signal_encoder(page, 0, 1);
    EXPECT_GT(param_get(SIGNAL_ID_FREQ), before_step);

    // Volume: the level law.
    tap(control("volume"));
    EXPECT_TRUE(ui_is_checked(control("volume")));
    // There is one target at a time, so choosing volume lets go of frequency.
    EXPECT_FALSE(ui_is_checked(control("freq")));
    EXPECT_EQ(encoder_target(), SIGNAL_ID_VOLUME);
    fader_set_value(fader, -10.0f);
    fader->send_value_changed();
    EXPECT_EQ(param_get(SIGNAL_ID_VOLUME), value_float_to_raw(param_kind(SIGNAL_ID_VOLUME), -10.0));
}

TEST_F(SignalPagesTest, TurningOffDropsTheFrequencyTargetButKeepsVolume)
{
    show_signal();
    param_store(SIGNAL_ID_ON, 1);
    signal_enter(page);
    tap(control("freq"));
    ASSERT_EQ(encoder_target(), SIGNAL_ID_FREQ);
    tap(control("onoff"));
    EXPECT_EQ(param_get(SIGNAL_ID_ON), 0);
    // The target and its button are checked once the page has settled after the switch.
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(encoder_target(), 0) << "no target";
    EXPECT_FALSE(ui_is_checked(control("freq")));
    // Read after encoder_target(), which steps and restores values, so it is the right base for
    // the comparison below.
    const uint16_t freq = param_get(SIGNAL_ID_FREQ);
    fader_set_value(fader(), 8000.0f);
    fader()->send_value_changed();
    EXPECT_EQ(param_get(SIGNAL_ID_FREQ), freq);

    // Turns the generator on again, picks volume and turns it off: the same sequence as above, but
    // this target has to survive.
    tap(control("onoff"));
    tap(control("volume"));
    tap(control("onoff"));
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(encoder_target(), SIGNAL_ID_VOLUME);
    EXPECT_TRUE(ui_is_checked(control("volume")));
}

TEST_F(SignalPagesTest, MonitorShowsAndStepsTheHeadphoneLevel)
{
    // Stored before the page is shown, so the first label already has to show this level.
    param_store(SET_MONITOR_ID, 1000);
    show_monitor();
    EXPECT_TRUE(sync_bit_test(sync_read_bits, SET_MONITOR_ID));
    EXPECT_EQ(label("value"), param_format(SET_MONITOR_ID));
    EXPECT_EQ(label("caption"), "VOL:");
    QWidget *minus = control("minus");
    QWidget *plus = control("plus");
    EXPECT_EQ(text(minus), "-");
    EXPECT_EQ(text(plus), "+");

    // Worked out before the tap, because the step starts from the value stored at that moment.
    const uint16_t up = value_step(SET_MONITOR_ID, 1, VALUE_STEP_MODE_VALUE);
    tap(plus);
    EXPECT_EQ(param_get(SET_MONITOR_ID), up);
    EXPECT_TRUE(sync_write_pending(SET_MONITOR_ID));
    EXPECT_EQ(label("value"), param_format(SET_MONITOR_ID));
    // One step down has to undo one step up exactly and land on 1000 again.
    tap(minus);
    EXPECT_EQ(param_get(SET_MONITOR_ID), 1000);
    // Encoder 2 is not the one this page listens to, so the level stays.
    set_monitor_encoder(page, 2, 1);
    EXPECT_EQ(param_get(SET_MONITOR_ID), 1000);

    // Held: repeats after the long press until released.
    QTest::mousePress(minus, Qt::LeftButton, Qt::NoModifier, minus->rect().center());
    // The level has to fall by more than 100 raw units from a single press, which takes the
    // repeats. The wait runs the event loop they depend on.
    EXPECT_TRUE(QTest::qWaitFor([] { return param_get(SET_MONITOR_ID) < 900; }, 3000));
    QTest::mouseRelease(minus, Qt::LeftButton, Qt::NoModifier, minus->rect().center());
    const uint16_t held = param_get(SET_MONITOR_ID);
    // Gives a repeat that was still running the chance to fire; the level must not move after the
    // release.
    QTest::qWait(60);
    EXPECT_EQ(param_get(SET_MONITOR_ID), held);
}

} // namespace
