// Access dialogs: the change-password checks and command, the lock dialog's modes and its
// forced lock, masked password typing, and the factory-reset question, progress count and the
// way out when the mixer does not confirm.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/lockdlg.h"
#include "app/dialogs/pwddlg.h"
#include "app/dialogs/resetdlg.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/sync.h"
#include "app/ui/overlay.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/widgets/button.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"

namespace {

// Looks only at direct children of the window, so a line edit nested deeper in a page or dialog is
// not mistaken for the text entry. Gives null when there is none.
QLineEdit *editbox()
{
    return window_get()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

// The text of the visible toast, "" when none shows.
std::string toast_text()
{
    // A toast's label sits exactly two levels below the window, and that depth tells it from
    // labels of pages and dialogs. The window() test leaves out labels that belong to another
    // top-level window.
    for (QLabel *l : window_get()->findChildren<QLabel *>())
        if (l->isVisible() && l->window() == window_get() && l->parentWidget() &&
            l->parentWidget()->parentWidget() == window_get())
            return l->text().toStdString();
    return "";
}

// The visible label of root whose text is text, or NULL.
QLabel *find_label(QWidget *root, const char *text)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == QString::fromUtf8(text))
            return l;
    return nullptr;
}

// Hidden buttons are found too. The tests need this to check that a button has gone from view, and
// to fetch CLOSE before it is first shown.
button_t *find_button(QWidget *root, const char *text)
{
    // The std::string makes == compare the characters; the whole text must match, so "Lock" does
    // not find "Unlock".
    for (button_t *b : root->findChildren<button_t *>())
        if (std::string(button_get_text(b)) == text)
            return b;
    return nullptr;
}

// Types text into the password field as the user does: tap, type, Enter.
void type_into(QWidget *field, const char *text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(textentry_is_open());
    ASSERT_EQ(editbox()->echoMode(), QLineEdit::Password) << "password typing is masked";
    editbox()->setText(QString::fromUtf8(text));
    QTest::keyClick(editbox(), Qt::Key_Return);
    EXPECT_EQ(editbox()->echoMode(), QLineEdit::Normal) << "the mask ends with the entry";
}

// The dialogs, the toast, the text entry and the read bits outlive a single test, so SetUp resets
// what a test reads and TearDown closes whatever a test may have left open.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        res_fonts_init();
        // A bit left from an earlier test would let the LOCKDLG_LOCK_PARAM checks pass without the
        // lock dialog having set it.
        sync_read_bits.fill(0);
        sync_read_any = 0;
        textentry_set_use_kb(false);
        toast_hide();
        page = new QWidget(window_screen());
        page->setGeometry(window_screen()->rect());
        page->show();
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT as well, and for every dialog whether or not the test opened
        // it, so each close function has to accept a dialog that is not open.
        textentry_close();
        toast_hide();
        pwddlg_close();
        lockdlg_close();
        resetdlg_close();
    }
    // The key=value texts of the write frames sent.
    std::vector<std::string> kv_writes() const
    {
        std::vector<std::string> out;
        // The length is tested first, so the type of a frame shorter than 5 bytes is never read.
        for (const frame_bytes_t &f : recorder.frames())
            if (f.size() >= 5 && frame_type(f) == MSG_KV_WRITE)
                out.push_back(frame_text(f));
        return out;
    }
    // The (id, value) pairs of the single-parameter write frames sent.
    std::vector<std::pair<uint16_t, uint16_t>> param_writes() const
    {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const frame_bytes_t &f : recorder.frames())
            if (f.size() == 9 && frame_type(f) == MSG_PARAM_WRITE)
                for (const frame_pair_t &p : frame_pairs(f))
                    out.emplace_back(p.id, p.value);
        return out;
    }

    // googletest builds a new fixture object for each test, so the tests can compare the complete
    // list of writes without clearing it first.
    send_recorder_t recorder;
    QWidget *page = nullptr;
};

// Climbs to the ancestor directly below window_screen(), which for a widget in a dialog is the
// dialog's outermost widget. A widget outside that screen yields its topmost ancestor.
QWidget *root_of(QWidget *w)
{
    while (w->parentWidget() && w->parentWidget() != window_screen())
        w = w->parentWidget();
    return w;
}

class PwdDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        // Has to come first, because it creates the page that pwddlg_open is given.
        DialogTest::SetUp();
        pwddlg_open(page);
        // The confirm button carries the same words, so the title is searched among the labels and
        // ok among the buttons.
        title = find_label(window_screen(), "Change Password");
        ASSERT_NE(title, nullptr);
        panel = title->parentWidget();
        // Picks the labels that fill their own background or are still empty, which works because
        // nothing has been typed yet. The tests rely on the order found: current password, new
        // password, repeated password.
        for (QLabel *l : panel->findChildren<QLabel *>())
            if (l->autoFillBackground() || (l != title && l->text().isEmpty()))
                fields.push_back(l);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may index fields
        // 0 to 2 unchecked.
        ASSERT_EQ(fields.size(), 3u);
        ok = find_button(panel, "Change Password");
        cancel = find_button(panel, "Cancel");
        ASSERT_TRUE(ok && cancel);
    }
    QLabel *title = nullptr;
    QWidget *panel = nullptr;
    std::vector<QLabel *> fields;
    button_t *ok = nullptr;
    button_t *cancel = nullptr;
};

TEST_F(PwdDlgTest, SendsCurrentAndNewPassword)
{
    type_into(fields[0], "old1");
    type_into(fields[1], "12345678");
    type_into(fields[2], "12345678");
    // One asterisk stands for each character, four for "old1", while the frame below carries the
    // typed text. The dialog must therefore keep the password apart from what the label shows.
    EXPECT_EQ(fields[0]->text(), QString("****"));
    EXPECT_EQ(fields[1]->text(), QString("********"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=CHGPWD\nPWD=old1\nNEWPWD=12345678"});
    EXPECT_TRUE(panel->isVisible()) << "the mixer's reply closes the dialog";
}

// There is no minimum length: two empty new passwords count as equal, and the command goes out
// with empty values.
TEST_F(PwdDlgTest, EmptyFieldsSendEmptyPasswords)
{
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=CHGPWD\nPWD=\nNEWPWD="});
}

TEST_F(PwdDlgTest, RefusedEntriesKeepTheField)
{
    struct {
        const char *text;
        const char *toast;
    } cases[] = {
        {"123456789", "Password length must not exceed 8 characters."},
        {"ab cd", "Password cannot contain spaces."},
    };
    // A valid entry comes first, so that a kept value can be told from a cleared one. The refused
    // texts are 9 characters, one over the limit, and 5 characters with a space.
    type_into(fields[1], "abc");
    for (const auto &c : cases) {
        toast_hide();
        type_into(fields[1], c.text);
        EXPECT_EQ(toast_text(), c.toast) << c.text;
        EXPECT_EQ(fields[1]->text(), QString("***")) << c.text;
    }
    // The repeat matches only if "abc" survived in the dialog's own buffer; the asterisks alone
    // would not show that.
    type_into(fields[2], "abc");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=CHGPWD\nPWD=\nNEWPWD=abc"});
}

// Both entries have three characters and look the same when masked, so the comparison has to use
// the typed text.
TEST_F(PwdDlgTest, MismatchSendsNothing)
{
    type_into(fields[1], "abc");
    type_into(fields[2], "abd");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(kv_writes().empty());
    EXPECT_EQ(toast_text(), "Passwords do not match. Please try again.");
}

TEST_F(PwdDlgTest, ReopenClearsAndCancelHides)
{
    type_into(fields[0], "abc");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    // Opening again reuses the same widgets, which is why panel, fields and the buttons found in
    // SetUp can still be used here.
    pwddlg_open(page);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(fields[0]->text().isEmpty());
    // The current password is left untouched on purpose: if "abc" had survived the cancel, it
    // would appear after PWD= in the frame.
    type_into(fields[1], "x");
    type_into(fields[2], "x");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=CHGPWD\nPWD=\nNEWPWD=x"}) << "old buffers were zeroed";
    pwddlg_close();
    EXPECT_FALSE(panel->isVisible());
}

// The mode is an argument of lockdlg_open, so each test opens the dialog itself. The widgets are
// looked up anew at each call because the main button's text depends on the mode.
class LockDlgTest : public DialogTest {
protected:
    // Needs a dialog that has been opened before, else find_label gives null. Index 1 relies on
    // the caption being the first label below their common parent.
    QLabel *field() { return find_label(window_screen(), "Password:")->parentWidget()->findChildren<QLabel *>()[1]; }
    button_t *main_btn()
    {
        button_t *b = find_button(window_screen(), "Lock");
        return b ? b : find_button(window_screen(), "Unlock");
    }
    // The search stays inside the lock dialog, since the password dialog has a "Cancel" button
    // too.
    button_t *cancel() { return find_button(root_of(main_btn()), "Cancel"); }
};

TEST_F(LockDlgTest, LockModeSendsOnAndCancelUnlocksUi)
{
    lockdlg_open(1, 0);
    ASSERT_NE(main_btn(), nullptr);
    EXPECT_STREQ(button_get_text(main_btn()), "Lock");
    EXPECT_TRUE(cancel()->isVisible());
    EXPECT_FALSE(is_ui_locked());
    type_into(field(), "secret");
    EXPECT_EQ(field()->text(), QString("******"));
    QTest::mouseClick(main_btn(), Qt::LeftButton);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=CHGLOCK\nPWD=secret\nLOCK=ON"});
    // Sending the command also marks the lock parameter for reading. The request alone does not
    // lock the UI, as the last check shows.
    EXPECT_TRUE(sync_bit_test(sync_read_bits, LOCKDLG_LOCK_PARAM));
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_FALSE(main_btn()->isVisible());
    EXPECT_FALSE(is_ui_locked());
}

TEST_F(LockDlgTest, UnlockModeIsTheLockScreen)
{
    lockdlg_open(0, 0);
    EXPECT_STREQ(button_get_text(main_btn()), "Unlock");
    EXPECT_FALSE(cancel()->isVisible());
    EXPECT_TRUE(is_ui_locked());
    EXPECT_EQ(root_of(main_btn())->geometry(), window_screen()->rect()) << "the lock screen covers all";
    type_into(field(), "wrong");
    QTest::mouseClick(main_btn(), Qt::LeftButton);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=CHGLOCK\nPWD=wrong\nLOCK=OFF"});
    // Sending LOCK=OFF changes nothing on the screen; the UI stays locked until lockdlg_close is
    // called.
    EXPECT_TRUE(main_btn()->isVisible()) << "the mixer's lock state decides";
    lockdlg_close();
    EXPECT_FALSE(main_btn()->isVisible());
    EXPECT_FALSE(is_ui_locked());
}

TEST_F(LockDlgTest, ForcedLockIsSentOnce)
{
    // The second argument forces the lock: the command goes out at once without a password, and
    // the dialog comes up in unlock mode although the first argument asks for locking.
    lockdlg_open(1, 1);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=FORCELOCK\nLOCK=ON"});
    EXPECT_TRUE(sync_bit_test(sync_read_bits, LOCKDLG_LOCK_PARAM));
    EXPECT_TRUE(is_ui_locked());
    EXPECT_STREQ(button_get_text(main_btn()), "Unlock");
    EXPECT_FALSE(cancel()->isVisible());
    lockdlg_open(1, 1);
    EXPECT_EQ(kv_writes().size(), 1u) << "pressed again while locked it sends nothing";
}

// The limit is inclusive: 11 characters are taken, 12 are refused and the earlier 11 stay, both in
// the field and in the command sent.
TEST_F(LockDlgTest, OverlongPasswordIsRefused)
{
    lockdlg_open(1, 0);
    type_into(field(), "12345678901");
    EXPECT_EQ(field()->text(), QString(11, '*'));
    type_into(field(), "123456789012");
    EXPECT_EQ(field()->text(), QString(11, '*'));
    EXPECT_EQ(toast_text(), "Password length must not exceed 11 characters.");
    QTest::mouseClick(main_btn(), Qt::LeftButton);
    EXPECT_EQ(kv_writes(), std::vector<std::string>{"CMD=CHGLOCK\nPWD=12345678901\nLOCK=ON"});
}

class ResetDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        resetdlg_open(window_screen());
        // The question is found by its text only now, just after opening; the time-out later puts
        // other text into the same label, so the pointer is kept.
        question = find_label(window_screen(), "Restore Factory Settings?");
        ASSERT_NE(question, nullptr);
        QWidget *panel = question->parentWidget();
        ok = find_button(panel, "OK");
        cancel = find_button(panel, "CANCEL");
        // Takes the panel's own labels only, not those nested deeper. The last one that is not the
        // question becomes progress.
        for (QLabel *l : panel->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (l != question)
                progress = l;
        ASSERT_TRUE(ok && cancel && progress);
    }
    QLabel *question = nullptr;
    QLabel *progress = nullptr;
    button_t *ok = nullptr;
    button_t *cancel = nullptr;
};

TEST_F(ResetDlgTest, OkSendsTheResetAndCountsSeconds)
{
    EXPECT_TRUE(question->isVisible());
    EXPECT_FALSE(progress->isVisible());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(param_writes(), (std::vector<std::pair<uint16_t, uint16_t>>{{REQ_FACTORY_RESET_PARAM, REQ_FACTORY_RESET_CODE}}));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(ok->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    const QString base = "Factory reset in progress...\nPlease wait for a few seconds.(%1)";
    EXPECT_EQ(progress->text(), base.arg(0)) << "shown at once";
    // Calling the timer's callback directly saves waiting. The number rises by one per call, from
    // 0 to 1 to 2, though hardly any time passes between the calls.
    resetdlg_progress_cb();
    EXPECT_EQ(progress->text(), base.arg(1));
    resetdlg_progress_cb();
    EXPECT_EQ(progress->text(), base.arg(2));
    resetdlg_close();
    EXPECT_FALSE(progress->isVisible());
}

// The tick the reset dialog reads, moved by the test.
uint32_t reset_now = 0;
// Time stands still until the test assigns reset_now, so the elapsed time is exact however slowly
// the test runs.
uint32_t reset_tick()
{
    return reset_now;
}

// The command or its answer was lost: RESETDLG_CONFIRM_LIMIT_MS after OK the count stops, the
// dialog says that the mixer did not confirm and CLOSE takes it away. A confirmation still
// closes it then; the next opening asks the question again.
TEST_F(ResetDlgTest, NoConfirmationInTimeOffersAWayOut)
{
    // The destructor takes the test's tick source away on every way out, a failed ASSERT included;
    // otherwise later tests would read a frozen clock.
    struct tick_guard_t {
        tick_guard_t() { plat_tick_set_source(reset_tick); }
        ~tick_guard_t() { plat_tick_set_source(nullptr); }
    } tick_guard;
    button_t *close = find_button(question->parentWidget(), "CLOSE");
    ASSERT_NE(close, nullptr);
    const QString counting = "Factory reset in progress...\nPlease wait for a few seconds.(%1)";
    // Sees only timers that are descendants of the dialog's outermost widget, and counts those
    // still running.
    const auto timers_running = [this] {
        int running = 0;
        for (const QTimer *t : root_of(question)->findChildren<QTimer *>())
            running += t->isActive() ? 1 : 0;
        return running;
    };
    // A start other than zero shows that the limit is measured from the press of OK and not from
    // tick zero.
    const uint32_t start = 500000;
    const uint32_t limit_s = RESETDLG_CONFIRM_LIMIT_MS / 1000;

    // Both ways out start from the same timed-out state. The second round also shows that the
    // dialog can be used again after CLOSE.
    for (const bool confirmed_late : {false, true}) {
        SCOPED_TRACE(confirmed_late ? "confirmed after the limit" : "closed by the user");
        resetdlg_open(window_screen());
        // Set before the click, because the waiting time begins with OK.
        reset_now = start;
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(close->isVisible());
        // One run of the 1000 ms count per second, up to the last second before the limit.
        for (uint32_t s = 1; s < limit_s; ++s) {
            reset_now = start + s * 1000;
            resetdlg_progress_cb();
        }
        EXPECT_EQ(progress->text(), counting.arg(limit_s - 1));
        EXPECT_TRUE(progress->isVisible());
        EXPECT_FALSE(close->isVisible()) << "still waiting";

        // Reaching the limit exactly is enough. The check is made inside the callback, so this one
        // call switches the dialog over.
        reset_now = start + RESETDLG_CONFIRM_LIMIT_MS;
        resetdlg_progress_cb();
        EXPECT_FALSE(progress->isVisible());
        EXPECT_TRUE(question->isVisible());
        // The message takes the place of the question in the same label, which is why question is
        // visible again while progress is hidden.
        EXPECT_EQ(question->text().toStdString(), RESETDLG_UNCONFIRMED_TEXT);
        EXPECT_TRUE(close->isVisible()) << "a way out";
        EXPECT_FALSE(ok->isVisible());
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_EQ(timers_running(), 0) << "the count stopped";

        if (confirmed_late)
            resetdlg_close(); // what the mixer's confirmation does
        else
            QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(question->isVisible());
        EXPECT_FALSE(close->isVisible());
    }
    // The recorder runs across both rounds, so two presses of OK must give exactly two writes.
    EXPECT_EQ(param_writes().size(), 2u) << "one reset command per OK, none from the time-out";

    // Opening has to restore the question's text and swap CLOSE for OK and CANCEL, since the
    // time-out changed all of them.
    resetdlg_open(window_screen());
    EXPECT_EQ(question->text(), QString("Restore Factory Settings?"));
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(close->isVisible());
}

// Cancelling must send no parameter write, and the next opening must start at the question with
// the progress text hidden.
TEST_F(ResetDlgTest, CancelThenReopenShowsTheQuestion)
{
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(question->isVisible());
    EXPECT_TRUE(param_writes().empty());
    resetdlg_open(window_screen());
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(progress->isVisible());
}

} // namespace
