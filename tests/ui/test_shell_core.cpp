// The shell's answers to the core: each notice's toast (translated text, colour, time) and the
// dialog it closes, the notices without a toast, the lock dialog's mode on a lock report, and
// with the program's pages, the panel's view of the screen and what a strip's SELECT key opens.
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/lockdlg.h"
#include "app/dialogs/pwddlg.h"
#include "app/dialogs/resetdlg.h"
#include "app/model/chan.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/protocol/notices.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/shell/shell_core.h"
#include "app/shell/ui_start.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"
#include "tests/support/ui_fixture.h"

namespace {

// The time seen by the toasts while fake_tick is the tick source. It moves only when a test
// changes it, so display times can be checked to the millisecond without waiting.
uint32_t fake_now = 0;
uint32_t fake_tick()
{
    return fake_now;
}

// The visible label of the screen whose text is text, or nullptr.
QLabel *shown_label(const char *text)
{
    // Searches the whole window, because dialogs and notices need not be children of the test's
    // page. Hidden labels are skipped, so a closed dialog whose widgets still exist does not
    // count.
    for (QLabel *l : window_get()->findChildren<QLabel *>())
        if (l->isVisible() && l->text() == QString::fromUtf8(text))
            return l;
    return nullptr;
}

// Tests the shell without the program's pages: a plain widget stands where a page would be, and
// the dialogs open over it or over the screen. Toasts, dialogs, locale and tick source are global,
// so TearDown resets each of them for the next test.
class ShellCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_now = 100000;
        plat_tick_set_source(fake_tick);
        res_fonts_init();
        i18n_init(i18n_lang_pack);
        toast_hide();
        page = new QWidget(window_screen());
        page->setGeometry(window_screen()->rect());
        page->show();
    }
    void TearDown() override
    {
        toast_hide();
        // The password dialog is opened on page, so the dialogs are closed before page is deleted.
        pwddlg_close();
        resetdlg_close();
        lockdlg_close();
        delete page;
        i18n_set_locale("en");
        plat_tick_set_source(nullptr);
    }

    QWidget *page = nullptr;
};

TEST_F(ShellCoreTest, ToastNoticesShowTheirRowThenCloseTheirDialog)
{
    struct case_t {
        app_notice_t what;
        const char *text;
        uint16_t color;
        uint32_t ms;
        bool modal;          // the toast takes every tap while shown
        const char *dialog;  // the title of the dialog the notice closes, nullptr for none
    };
    // Rows with a dialog title must close that dialog and leave the other open; rows with nullptr
    // must leave both. Only the notice about the missing answer lets taps through to what lies
    // below it.
    const case_t cases[] = {
        {APP_NOTICE_PASSWORD_CHANGED, "CHANGE PASSWORD SUCCESS!", 0x07E0, 1500, true, "Change Password"},
        {APP_NOTICE_PASSWORD_REFUSED, "CHANGE PASSWORD FAIL!", 0xF800, 1500, true, nullptr},
        {APP_NOTICE_LOCK_REFUSED, "fail!", 0xF800, 1500, true, nullptr},
        {APP_NOTICE_FACTORY_RESET,
         "Factory settings restored successfully!\nThe device will restart automatically.", 0x07E0, 5000, true,
         "Restore Factory Settings?"},
        {APP_NOTICE_NO_ANSWER, "The mixer did not answer.\nStill trying to connect.", 0xF800, 4000, false, nullptr},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.text);
        // Both dialogs are open; only the notice's own closes.
        pwddlg_open(page);
        resetdlg_open(window_screen());
        QLabel *pwd_title = shown_label("Change Password");
        QLabel *reset_question = shown_label("Restore Factory Settings?");
        ASSERT_NE(pwd_title, nullptr);
        ASSERT_NE(reset_question, nullptr);

        // The step is longer than the longest toast, 5000 ms, so each case starts well clear of
        // the time of the one before.
        fake_now += 10000;
        const uint32_t start = fake_now;
        shell_notice(c.what);
        QLabel *toast = find_shown_toast(window_get());
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->text().toStdString(), c.text);
        EXPECT_EQ(toast->palette().color(QPalette::WindowText), ui_color(c.color));
        QWidget *holder = toast;
        // Climbs from the label to the direct child of the window that contains it. That outermost
        // widget covers the area, so its mouse attribute decides whether taps pass through.
        while (holder->parentWidget() != window_get())
            holder = holder->parentWidget();
        EXPECT_EQ(holder->testAttribute(Qt::WA_TransparentForMouseEvents), !c.modal);
        const std::string closed = c.dialog ? c.dialog : "";
        EXPECT_EQ(pwd_title->isVisible(), closed != "Change Password");
        EXPECT_EQ(reset_question->isVisible(), closed != "Restore Factory Settings?");

        // Checks both sides of the limit. The first case starts at 110000 and lasts 1500 ms: at
        // 111499 the toast must still show, at 111500 it must be gone.
        fake_now = start + c.ms - 1;
        // Runs the expiry check by hand, as no real time passes for a timer to fire.
        toast_timer_cb();
        EXPECT_NE(find_shown_toast(window_get()), nullptr) << "shown for its whole time";
        fake_now = start + c.ms;
        toast_timer_cb();
        EXPECT_EQ(find_shown_toast(window_get()), nullptr) << "and no longer";
        // Closes whichever dialog the notice left open, so the next case finds freshly opened
        // ones.
        pwddlg_close();
        resetdlg_close();
    }
}

TEST_F(ShellCoreTest, ToastTextsAreTranslated)
{
    // The locale must be set first, since the text is translated when the notice is shown.
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    shell_notice(APP_NOTICE_PASSWORD_REFUSED);
    QLabel *toast = find_shown_toast(window_get());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text().toStdString(), "修改密码失败!");
}

TEST_F(ShellCoreTest, NoticesWithoutAToastOnlyAct)
{
    // Saved settings: the network page says so itself when it is open; here it is not.
    shell_notice(APP_NOTICE_SETTINGS_SAVED);
    EXPECT_EQ(find_shown_toast(window_get()), nullptr);

    // Another model: the notice that stays over everything.
    shell_notice(APP_NOTICE_OTHER_MODEL);
    EXPECT_EQ(find_shown_toast(window_get()), nullptr);
    // A point near the corner lies outside any centred box, so hitting the notice there shows that
    // it reaches the edges. The loop below then climbs to its outermost widget.
    QWidget *top = window_get()->childAt(5, 5);
    ASSERT_NE(top, nullptr);
    QWidget *notice = top;
    while (notice->parentWidget() != window_get())
        notice = notice->parentWidget();
    // The notice must be a widget of its own beside the screen, not part of it, and as large as
    // the window.
    EXPECT_NE(notice, window_screen());
    EXPECT_EQ(notice->geometry(), window_get()->rect());
    // The notice does not go away by itself and the window is shared between tests, so left
    // visible it would cover the ones that follow.
    notice->hide();
}

TEST_F(ShellCoreTest, LockReportsOpenTheLockScreenAndCloseIt)
{
    // 1 reports the mixer as locked and 0 as unlocked; the second report must close the dialog
    // without any input from the user.
    shell_lock_state(1);
    EXPECT_TRUE(is_ui_locked()) << "the lock screen, in unlock mode";
    EXPECT_NE(shown_label("Unlock"), nullptr);
    shell_lock_state(0);
    EXPECT_FALSE(is_ui_locked());
    EXPECT_EQ(shown_label("Unlock"), nullptr);
}

// The program's pages under the app root, the layer view of slot 0 on screen.
class ShellPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    void SetUp() override
    {
        // The stores are global, so values, names and pending requests are reset before the pages
        // are built on them.
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        sync_cancel_all();
        ui_layer = 0;
        page_registry_init();
        ui_root_create();
        window_screen()->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        // Every test starts from the layer view, which is also the screen a channel's own SELECT
        // must return to.
        page_open_layer_view(0);
    }
    void TearDown() override
    {
        lockdlg_close();
        ui_root_destroy();
        sync_cancel_all();
        ui_layer = 0;
    }
};

// SELECT of the channel whose editor is on screen goes back to the layer view; any other
// channel's SELECT opens that channel's editor.
TEST_F(ShellPanelTest, SelectOpensTheEditorOrGoesBackFromItsOwn)
{
    struct case_t {
        const char *name;
        uint8_t open_type;  // CHAN_TYPE_NONE: the layer view
        uint8_t open_index;
        uint8_t select_type, select_index;
        uint8_t shown_type;  // CHAN_TYPE_NONE: the layer view
        int32_t shown_index;
    };
    // Type and index must both match for SELECT to go back. Input 1 pressed in the editor of
    // effect 1 shares only the index and opens the input's editor; bus 8 pressed in the editor of
    // bus 9 shares only the type and opens bus 8.
    const case_t cases[] = {
        {"from the layer view", CHAN_TYPE_NONE, 0, CHAN_TYPE_INPUT, 3, CHAN_TYPE_INPUT, 3},
        {"the input's own editor", CHAN_TYPE_INPUT, 3, CHAN_TYPE_INPUT, 3, CHAN_TYPE_NONE, 0},
        {"another input's editor", CHAN_TYPE_INPUT, 3, CHAN_TYPE_INPUT, 5, CHAN_TYPE_INPUT, 5},
        {"same index, other type", CHAN_TYPE_FX, 1, CHAN_TYPE_INPUT, 1, CHAN_TYPE_INPUT, 1},
        {"RIGHT in its editor", CHAN_TYPE_BUS, 9, CHAN_TYPE_BUS, 9, CHAN_TYPE_NONE, 0},
        {"LEFT from RIGHT's editor", CHAN_TYPE_BUS, 9, CHAN_TYPE_BUS, 8, CHAN_TYPE_BUS, 8},
        {"effect return's own editor", CHAN_TYPE_FX, 0, CHAN_TYPE_FX, 0, CHAN_TYPE_NONE, 0},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open_type == CHAN_TYPE_NONE)
            page_open_layer_view(0);
        else
            page_open_chan_editor(c.open_type, c.open_index);
        // Confirms the starting screen before the key is pressed, so a failed opening is not
        // mistaken for a wrong answer to SELECT.
        const panel_screen_t before = shell_panel_screen();
        ASSERT_EQ(before.editor_type, c.open_type);
        if (c.open_type != CHAN_TYPE_NONE) {
            ASSERT_EQ(before.editor_index, c.open_index);
        }

        shell_select_channel(c.select_type, c.select_index);
        const panel_screen_t after = shell_panel_screen();
        EXPECT_EQ(after.editor_type, c.shown_type);
        // In the layer view no editor is open and the editor index has no meaning, so the view
        // itself is checked instead.
        if (c.shown_type != CHAN_TYPE_NONE)
            EXPECT_EQ(after.editor_index, c.shown_index);
        else
            EXPECT_TRUE(page_is_mixing()) << "the layer view";
        EXPECT_TRUE(after.top_page);
    }
}

TEST_F(ShellPanelTest, ScreenTellsTheLockScreenAndTheHeldNotice)
{
    EXPECT_FALSE(shell_panel_screen().locked);
    // The lock is raised through a report, as the mixer would do it, and the panel state must
    // follow each report at once.
    shell_lock_state(1);
    EXPECT_TRUE(shell_panel_screen().locked);
    shell_lock_state(0);
    EXPECT_FALSE(shell_panel_screen().locked);

    shell_phones_notice(PANEL_PHONES_HOLD);
    // The held state lasts from the hold notice until the release notice, with no timer involved
    // in this test.
    EXPECT_TRUE(shell_panel_screen().phones_held);
    shell_phones_notice(PANEL_PHONES_RELEASE);
    EXPECT_FALSE(shell_panel_screen().phones_held);
}

} // namespace
