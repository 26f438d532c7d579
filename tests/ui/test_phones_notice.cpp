// Headphone-level notice: the box and its text, the timed hide after encoder steps, the hold
// of the headphone key (with its LED, through the panel input), and calls before the first show.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/phones_notice.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "app/shell/shell_core.h"
#include "app/shell/ui_start.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "tests/support/ui_fixture.h"

namespace {

// The fixture gives each test a fresh ui root of 1280 x 800, a level of 0 and no hold, and
// installs a panel whose callbacks lead to the notice. A test then drives the notice either
// through surface_on_key and surface_on_encoder or by calling the toast_phones functions, and
// looks at the box, its label, its timer and the LED word to see what happened. TearDown undoes
// the same state, since panel, level and hold outlive a test.
class PhonesNoticeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { param_desc_init(); }
    void SetUp() override
    {
        // The panel in use is kept before the test's own replaces it, so that TearDown can put it
        // back.
        saved = panel_ui();
        ui_root_create();
        app_root->resize(1280, 800);
        toast_phones_hold(0);
        param_store(CHAN_PHONES_LEVEL_ID, 0);
        // The screen callback asks for the hold on every call, so a key press or release shows
        // without installing the panel again.
        const panel_ui_t panel{
            .screen = [] { return panel_screen_t{.top_page = true, .phones_held = toast_phones_is_held()}; },
            .phones_notice = shell_phones_notice,
        };
        panel_ui_install(&panel);
        surface_state_reset();
    }
    void TearDown() override
    {
        ui_root_destroy();
        toast_phones_hold(0);
        panel_ui_install(&saved);
        surface_state_reset();
        param_store(CHAN_PHONES_LEVEL_ID, 0);
    }

    panel_ui_t saved{};

    // The notice's box wherever it is, NULL when there is none; its hide timer and its text.
    static QWidget *box()
    {
        // The search covers all widgets of the application, not just the children of app_root, so
        // a box left over under another parent would be found too.
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String(TOAST_PHONES_NAME))
                return w;
        return nullptr;
    }
    static QTimer *timer()
    {
        QWidget *b = box();
        return b ? b->findChild<QTimer *>() : nullptr;
    }
    static bool shown() { return box() && box()->isVisible(); }
    static std::string text() { return box()->findChild<QLabel *>()->text().toStdString(); }
    static std::string expected_text() { return std::string("Phone: ") + param_format(CHAN_PHONES_LEVEL_ID); }
    // An LED's number gives its word and its bit, 16 to a word: number 35 would be bit 3 of word
    // 2.
    static bool led() { return (surface_led_words[SURFACE_LED_PHONES / 16] >> (SURFACE_LED_PHONES % 16)) & 1u; }
};

TEST_F(PhonesNoticeTest, HideAndHoldBeforeTheFirstShowShowNothing)
{
    toast_phones_hide();
    toast_phones_hold(1);
    EXPECT_TRUE(toast_phones_is_held());
    toast_phones_hold(0);
    EXPECT_FALSE(toast_phones_is_held());
    // Neither hiding nor holding creates the box; a show does.
    EXPECT_EQ(box(), nullptr);
}

TEST_F(PhonesNoticeTest, EncoderStepsShowTheLevelAndHideAfterTwoSeconds)
{
    surface_on_encoder(SURFACE_ENCODER_PHONES, 1);
    ASSERT_TRUE(shown());
    // SetUp stored 0, so any other value proves that the step reached the level and not just the
    // notice.
    EXPECT_NE(param_get(CHAN_PHONES_LEVEL_ID), 0);
    EXPECT_EQ(text(), expected_text());
    EXPECT_EQ(box()->parentWidget(), app_root);
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), static_cast<int>(TOAST_PHONES_HIDE_MS));
    EXPECT_TRUE(timer()->isSingleShot());
    // Centred on the screen, over the pages.
    const QRect at = box()->geometry();
    // One pixel of tolerance is needed because QRect::center() rounds down: a box 200 wide at x
    // 540 has its centre at 639, while half of 1280 is 640.
    EXPECT_LE(std::abs(at.center().x() - app_root->width() / 2), 1);
    EXPECT_LE(std::abs(at.center().y() - app_root->height() / 2), 1);

    const std::string first = text();
    surface_on_encoder(SURFACE_ENCODER_PHONES, 3);
    EXPECT_NE(text(), first);
    EXPECT_EQ(text(), expected_text());
    EXPECT_TRUE(timer()->isActive());

    // The timer's callback is called directly, which spares the test the two seconds of waiting.
    toast_phones_timer_cb();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(timer()->isActive());
    EXPECT_FALSE(toast_phones_is_held());
}

TEST_F(PhonesNoticeTest, HeadphoneKeyHoldsTheNoticeUntilPressedAgain)
{
    surface_on_key(SURFACE_KEY_PHONES);
    ASSERT_TRUE(shown());
    EXPECT_TRUE(toast_phones_is_held());
    EXPECT_TRUE(led());
    EXPECT_FALSE(timer()->isActive());

    // Steps while held update the text and start no timer.
    surface_on_encoder(SURFACE_ENCODER_PHONES, 1);
    EXPECT_EQ(text(), expected_text());
    EXPECT_TRUE(shown());
    EXPECT_FALSE(timer()->isActive());
    // The LED stays lit after a forced refresh, so it follows the hold and not just the moment of
    // the key press.
    surface_leds_refresh(true);
    EXPECT_TRUE(led());

    surface_on_key(SURFACE_KEY_PHONES);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(toast_phones_is_held());
    EXPECT_FALSE(led());
}

TEST_F(PhonesNoticeTest, HoldStopsAPendingHide)
{
    toast_phones_show();
    ASSERT_TRUE(timer()->isActive());
    toast_phones_hold(1);
    EXPECT_FALSE(timer()->isActive());
    EXPECT_TRUE(shown());
    // Releasing the hold by this call neither hides the box nor starts the timer; it stays up
    // until the next show starts the countdown or a hide takes it away.
    toast_phones_hold(0);
    EXPECT_TRUE(shown());
    toast_phones_show();
    EXPECT_TRUE(timer()->isActive());
    toast_phones_hide();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(timer()->isActive());
}

TEST_F(PhonesNoticeTest, ANewAppRootGetsANewBox)
{
    toast_phones_show();
    // The box is a child of app_root and is destroyed with it. The pointer has to be cleared by
    // hand, as delete leaves it dangling and the calls below run without a root.
    delete app_root;
    app_root = nullptr;
    EXPECT_EQ(box(), nullptr);
    toast_phones_show();
    EXPECT_EQ(box(), nullptr);
    toast_phones_hide();
    toast_phones_hold(1);
    toast_phones_hold(0);
    // The busy overlay is removed and cleared as well, so ui_root_create starts with neither
    // object.
    delete busy_overlay;
    busy_overlay = nullptr;
    ui_root_create();
    toast_phones_show();
    EXPECT_TRUE(shown());
    EXPECT_EQ(box()->parentWidget(), app_root);
}

} // namespace
