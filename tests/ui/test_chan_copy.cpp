// Channel copy and paste: entering and re-targeting copy mode, the badge and its text, the
// blinking LED 53, leaving copy mode, pastes of the same and of another type, pastes onto the
// source, the LED 54 flash and the user messages.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "app/model/chan.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/protocol/surface_out.h"
#include "app/protocol/sync.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"

namespace {

// LED bits are packed 16 to a word, lowest bit first. LED 53 is word 53 / 16 = 3, bit 53 % 16 = 5,
// and LED 54 is the next bit of the same word. The index must not be negative and must lie inside
// surface_led_words, because nothing checks it here.
bool led(int32_t n)
{
    return (surface_led_words[static_cast<size_t>(n / 16)] >> (n % 16)) & 1;
}

// The toast's label when the toast is shown with that text.
QLabel *toast_with(const char *text)
{
    for (QLabel *label : window_get()->findChildren<QLabel *>()) {
        // isHidden() reports the parent's own hide state, so the check also works when the window
        // itself is not on screen, where isVisible() would be false. A label whose text matches
        // but whose parent is hidden counts as no toast.
        if (label->text() == QString::fromUtf8(text) && label->parentWidget() && !label->parentWidget()->isHidden())
            return label;
    }
    return nullptr;
}

// Compares by pointer with the label of the current copy view, so a result of 1 means that this
// label is in the screen's widget tree.
int badges_on_screen()
{
    int n = 0;
    for (QLabel *label : window_screen()->findChildren<QLabel *>()) {
        if (label == copy_get_view().badge_label)
            ++n;
    }
    return n;
}

// Copy mode, the LED words, the toast and the parameter store are globals that outlive a test, so
// the fixture puts them back both before and after each one.
class ChanCopyTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The per-test SetUp does not repeat these three steps.
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
        res_fonts_init();
    }

    void SetUp() override
    {
        // The reset comes first, so that the defaults are written into a store that is already
        // reset.
        core_reset();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        copy_cancel();
        surface_leds_clear();
        toast_hide();
        // The badge is placed relative to WINDOW_WIDTH, so the screen gets its full size before
        // any test reads a position.
        window_screen()->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    }

    void TearDown() override
    {
        copy_cancel();
        toast_hide();
        core_reset();
    }
};

TEST_F(ChanCopyTest, BeginShowsTheSourceInTheBadge)
{
    struct case_t {
        int32_t type, source;
        const char *text;
    };
    // Sources count from 0 and the badge text from 1: input 4 reads CH5, bus 1 reads AUX2 and
    // input 24 reads CH25.
    for (const case_t c : {case_t{COPY_TYPE_INPUT, 4, "CH5"}, case_t{COPY_TYPE_BUS, 1, "AUX2"},
                           case_t{COPY_TYPE_FX, 0, "FX1"}, case_t{COPY_TYPE_INPUT, 24, "CH25"}}) {
        copy_begin(c.type, c.source);
        int32_t type = -1;
        // No row has source -2, so the comparison below can pass only if copy_get_state wrote the
        // variable.
        int32_t source = -2;
        copy_get_state(&type, &source);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(source, c.source);
        const copy_view_t view = copy_get_view();
        ASSERT_TRUE(view.badge);
        EXPECT_EQ(view.badge_label->text().toStdString(), c.text);
        EXPECT_EQ(view.badge->parentWidget(), window_screen());
        EXPECT_EQ(view.badge->y(), 8);
        // Centred over the window, then moved 32 pixels to the left. The division is an integer
        // one, so an odd remainder is dropped before the shift.
        EXPECT_EQ(view.badge->x(), (WINDOW_WIDTH - view.badge->width()) / 2 - 32);
        EXPECT_TRUE(view.badge->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(view.badge_label->palette().color(QPalette::WindowText), ui_color(UI_COLOR_GREEN));
        // Without this, the next row would re-target a running copy mode and not enter a new one.
        copy_cancel();
    }
}

TEST_F(ChanCopyTest, SecondBeginRetargetsOneSetOfTimersAndOneBadge)
{
    copy_begin(COPY_TYPE_INPUT, 2);
    // These pointers are kept to compare object identity after the second begin. Equal pointers
    // there mean that the timers and the badge were reused.
    const QTimer *led_timer = copy_get_view().led_timer;
    const QTimer *badge_timer = copy_get_view().badge_timer;
    const QWidget *badge = copy_get_view().badge;
    ASSERT_NE(led_timer, nullptr);
    ASSERT_NE(badge_timer, nullptr);
    EXPECT_EQ(led_timer->interval(), 200);
    EXPECT_EQ(badge_timer->interval(), 500);
    EXPECT_TRUE(led_timer->isActive());
    EXPECT_TRUE(badge_timer->isActive());

    // Called without a copy_cancel in between, and with another type, so both halves of the state
    // have to change while copy mode goes on.
    copy_begin(COPY_TYPE_BUS, 6);
    EXPECT_EQ(copy_get_view().led_timer, led_timer);
    EXPECT_EQ(copy_get_view().badge_timer, badge_timer);
    EXPECT_EQ(copy_get_view().badge, badge);
    EXPECT_EQ(badges_on_screen(), 1);
    EXPECT_EQ(copy_get_view().badge_label->text().toStdString(), "AUX7");
}

TEST_F(ChanCopyTest, LedAndBadgeBlinkAndCancelEndsEverything)
{
    copy_begin(COPY_TYPE_INPUT, 0);
    // A blink step puts the current phase on the LED and then flips it. With phase 1 the first
    // call lights the LED and the second turns it off; with phase 0 it is the other way round. No
    // event loop runs between the calls, so the real timer cannot add a step.
    const bool first = copy_get_view().led_phase != 0;
    copy_led_timer_cb();
    EXPECT_EQ(led(COPY_LED), first);
    copy_led_timer_cb();
    EXPECT_EQ(led(COPY_LED), !first);
    // The timer drives the same blink.
    const bool now = led(COPY_LED);
    // The QTRY macro runs the event loop, which lets the 200 ms timer fire. It returns as soon as
    // the LED differs, so the 10 seconds are only a limit for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(led(COPY_LED) != now, 10000);

    // Only the change is tested, since the badge may be shown or hidden at this point. Two steps
    // bring it back to where it was.
    const bool hidden = copy_get_view().badge->isHidden();
    copy_badge_timer_cb();
    EXPECT_NE(copy_get_view().badge->isHidden(), hidden);
    copy_badge_timer_cb();
    EXPECT_EQ(copy_get_view().badge->isHidden(), hidden);

    // The phase is kept from one copy mode to the next.
    const uint8_t phase = copy_get_view().led_phase;
    // One step flips the phase and copy_cancel must leave the result alone: a phase of 1 has to
    // read 0 after the cancel, not its value from before the step.
    copy_led_timer_cb();
    copy_cancel();
    EXPECT_EQ(copy_get_view().led_phase, phase ? 0 : 1);
    int32_t type = -1;
    // Starts at 0, a valid source, so the -1 expected below has to come from copy_get_state.
    int32_t source = 0;
    copy_get_state(&type, &source);
    EXPECT_EQ(type, COPY_TYPE_NONE);
    EXPECT_EQ(source, -1);
    EXPECT_FALSE(copy_get_view().led_timer);
    EXPECT_FALSE(copy_get_view().badge_timer);
    EXPECT_FALSE(copy_get_view().badge);
    EXPECT_FALSE(led(COPY_LED));
    copy_badge_timer_cb(); // without a badge: nothing
}

TEST_F(ChanCopyTest, PasteOfAnotherTypeOrWithoutCopyModeDoesNothing)
{
    copy_begin(COPY_TYPE_INPUT, 3);
    // The bus has the same index as the source, so only the type can make the paste fail. Both
    // refused pastes leave copy mode on, still with input 3 as its source.
    copy_paste(COPY_TYPE_BUS, 3);
    copy_paste(COPY_TYPE_FX, 1);
    int32_t type = 0;
    int32_t source = 0;
    copy_get_state(&type, &source);
    EXPECT_EQ(type, COPY_TYPE_INPUT);
    EXPECT_EQ(source, 3);
    EXPECT_TRUE(copy_get_view().badge);
    EXPECT_FALSE(led(COPY_PASTE_LED));
    EXPECT_EQ(toast_with("COPY DONE!"), nullptr);

    copy_cancel();
    // With copy mode off the stored type is COPY_TYPE_NONE too, so this paste matches it.
    // Comparing the types alone would let it through.
    copy_paste(COPY_TYPE_NONE, 5);
    EXPECT_FALSE(led(COPY_PASTE_LED));
    EXPECT_EQ(toast_with("COPY DONE!"), nullptr);
}

TEST_F(ChanCopyTest, PasteCopiesTheSourceFlashesLed54AndEndsCopyMode)
{
    struct case_t {
        int32_t type;
        uint8_t chan_type, source, dest;
    };
    // Copy types and parameter channel types are separate sets of constants, so each row names
    // both: the first for the copy calls, the second for building parameter ids.
    for (const case_t c : {case_t{COPY_TYPE_INPUT, CHAN_TYPE_INPUT, 4, 9}, case_t{COPY_TYPE_BUS, CHAN_TYPE_BUS, 1, 5},
                           case_t{COPY_TYPE_FX, CHAN_TYPE_FX, 0, 1}}) {
        SCOPED_TRACE(c.type);
        // The rows share one LED array and one toast. Clearing both keeps a result of the previous
        // row from satisfying the checks of this one.
        surface_leds_clear();
        toast_hide();
        const uint16_t src_id = param_id(c.chan_type, c.source, PARAM_CODE_LEVEL);
        const uint16_t dst_id = param_id(c.chan_type, c.dest, PARAM_CODE_LEVEL);
        // The two levels differ and are set before copy mode starts, so 777 in the destination can
        // only come from the paste.
        param_values[src_id] = 777;
        param_values[dst_id] = 5;
        copy_begin(c.type, c.source);
        copy_paste(c.type, c.dest);
        EXPECT_EQ(param_get(dst_id), 777);
        // The paste must also queue the new value for sending; a change in the local store alone
        // is not enough.
        EXPECT_TRUE(sync_write_pending(dst_id));
        EXPECT_TRUE(led(COPY_PASTE_LED));
        int32_t type = -1;
        int32_t source = 0;
        copy_get_state(&type, &source);
        EXPECT_EQ(type, COPY_TYPE_NONE);
        EXPECT_EQ(source, -1);
        EXPECT_FALSE(copy_get_view().badge);
        EXPECT_FALSE(led(COPY_LED));
        QLabel *toast = toast_with("COPY DONE!");
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->palette().color(QPalette::WindowText), ui_color(UI_COLOR_GREEN));
        // Not modal: taps go through.
        EXPECT_TRUE(toast->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Waiting for the flash to end also keeps it from running on into the next row.
        QTRY_VERIFY_WITH_TIMEOUT(!led(COPY_PASTE_LED), 10000);
    }
}

// The paste is still accepted as done: copy mode ends and the message appears. Only the parameter
// writes and the LED flash are left out.
TEST_F(ChanCopyTest, PasteOntoTheSourceCopiesNothingButEndsCopyMode)
{
    copy_begin(COPY_TYPE_INPUT, 6);
    copy_paste(COPY_TYPE_INPUT, 6);
    // Goes through every parameter id and stops at the first pending one. This relies on SetUp
    // leaving no write pending.
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        ASSERT_FALSE(sync_write_pending(static_cast<uint16_t>(id))) << id;
    EXPECT_FALSE(led(COPY_PASTE_LED));
    EXPECT_FALSE(copy_get_view().badge);
    EXPECT_NE(toast_with("COPY DONE!"), nullptr);
}

TEST_F(ChanCopyTest, Led54StaysLitForItsSecondWhateverCopyModeDoesNext)
{
    copy_begin(COPY_TYPE_BUS, 0);
    copy_paste(COPY_TYPE_BUS, 2);
    EXPECT_TRUE(led(COPY_PASTE_LED));
    // A full begin and cancel during the flash. Cancelling turns off the copy LED but must leave
    // the paste LED to its own timing.
    copy_begin(COPY_TYPE_INPUT, 1);
    copy_cancel();
    EXPECT_TRUE(led(COPY_PASTE_LED));
    // Copy mode is entered again before the wait, so the flash runs out while it is active and
    // must not end it.
    copy_begin(COPY_TYPE_INPUT, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!led(COPY_PASTE_LED), 10000);
    // Copy mode itself goes on.
    EXPECT_TRUE(copy_get_view().badge);
}

// Unlike the toast after a paste, this one does not let mouse events through, so it takes the taps
// itself.
TEST_F(ChanCopyTest, StereoRefusalIsARedModalToast)
{
    copy_stereo_refused();
    QLabel *toast = toast_with("Stereo copying is unsupported!");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->palette().color(QPalette::WindowText), ui_color(UI_COLOR_RED));
    EXPECT_FALSE(toast->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The editors' COPY and PASTE keys, the same for every channel type they show: COPY starts copy
// mode on the channel or ends it on the source, PASTE onto the source does nothing, another
// key does nothing, and a stereo input is refused.
TEST_F(ChanCopyTest, EditorKeysOfEachChannelType)
{
    const struct {
        int32_t type;
        int32_t index;
    } chans[] = {{COPY_TYPE_INPUT, 4}, {COPY_TYPE_FX, 1}, {COPY_TYPE_BUS, 2}};
    for (const auto &c : chans) {
        SCOPED_TRACE(c.type);
        int32_t type = 0;
        int32_t source = -1;
        // Neither of the two keys, pressed while copy mode is off, so the type has to stay
        // COPY_TYPE_NONE.
        copy_editor_key(c.type, c.index, COPY_KEY_COPY + 2);
        copy_get_state(&type, &source);
        EXPECT_EQ(type, COPY_TYPE_NONE);
        copy_editor_key(c.type, c.index, COPY_KEY_COPY);
        copy_get_state(&type, &source);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(source, c.index);
        // The editor key is stricter than copy_paste: a direct call with the source as destination
        // ends copy mode and shows the message, while the key leaves copy mode on and shows none.
        copy_editor_key(c.type, c.index, COPY_KEY_PASTE);
        copy_get_state(&type, &source);
        EXPECT_EQ(type, c.type) << "a paste onto the source does nothing";
        EXPECT_EQ(toast_with("COPY DONE!"), nullptr);
        copy_editor_key(c.type, c.index, COPY_KEY_COPY);
        copy_get_state(&type, &source);
        EXPECT_EQ(type, COPY_TYPE_NONE) << "a second COPY on the source ends copy mode";
    }
    // Input 4 was accepted above, but input 16 counts as stereo. The key shows the refusal and
    // copy mode is not entered.
    copy_editor_key(COPY_TYPE_INPUT, 16, COPY_KEY_COPY);
    int32_t type = 0;
    int32_t source = -1;
    copy_get_state(&type, &source);
    EXPECT_EQ(type, COPY_TYPE_NONE);
    EXPECT_NE(toast_with("Stereo copying is unsupported!"), nullptr);
}

} // namespace
