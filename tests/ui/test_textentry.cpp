// Text entry: commit and cancel rules, flags, carriage-return removal, replacement of an open
// entry, closing on a page switch, over the native edit box and over the keyboard editor.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/kb_editor.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"

namespace {

// Drives the text entry through its public functions, types or taps into the widgets it shows, and
// checks what reaches the callbacks. Both callbacks append a record to one global list, so a test
// reads that list to learn whether, how often and with which values a commit happened. The fixture
// empties the list, switches the keyboard editor off and makes a visible target before a test,
// then closes the entry and deletes the target afterwards. This matters because the entry, its
// edit box and its catcher are reached through free functions and outlive a single test.
struct commit_t {
    QWidget *obj;
    uint16_t id;
    uint8_t flags_low;
    void *user;
    std::string text;
    int which;
};
std::vector<commit_t> commits;

// The text is copied into a std::string, so the record stays readable after the call whatever
// happens to the pointer. The last value tells the two callbacks apart.
void entry_cb_1(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text)
{
    commits.push_back({obj, id, flags_low, user, text, 1});
}

void entry_cb_2(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text)
{
    commits.push_back({obj, id, flags_low, user, text, 2});
}

class TextEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        textentry_set_use_kb(false);
        commits.clear();
        target = ui_box_create(window_screen());
        ui_set_floating(target, true);
        ui_set_box(target, 200, 40, 0, UI_OPA_COVER, 0x001F, 0, 0);
        target->move(100, 300);
        target->show();
    }
    // The entry is closed while its target still exists, and the keyboard editor is switched off
    // again for tests that expect the native box.
    void TearDown() override
    {
        textentry_close();
        textentry_set_use_kb(false);
        delete target;
    }
    // findChildren searches the whole tree, so the parent check keeps line edits inside other
    // widgets out. A closed entry's box is hidden but still found here; null means the window has
    // none yet.
    static QLineEdit *editbox()
    {
        for (QLineEdit *e : window_get()->findChildren<QLineEdit *>())
            if (e->parentWidget() == window_get())
                return e;
        return nullptr;
    }
    void open(textentry_cb_t cb, uint16_t flags, const char *text, uint16_t id = 0xFFFF)
    {
        textentry_open(cb, nullptr, target, id, flags, &user, text);
    }
    // setText replaces the content in one step, so carriage returns arrive as text and not as key
    // presses. A failed ASSERT leaves this helper alone; the calling test goes on.
    static void type_and_enter(const char *text)
    {
        QLineEdit *e = editbox();
        ASSERT_NE(e, nullptr);
        e->setText(QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Return);
    }
    // The point is in the catcher's own coordinates, near its corner and well away from the target
    // at (100, 300).
    static void tap_outside()
    {
        QWidget *catcher = textentry_get_catcher();
        QTest::mouseClick(catcher, Qt::LeftButton, {}, QPoint(5, 5));
    }

    QWidget *target = nullptr;
    int user = 0;
};

} // namespace

TEST_F(TextEntryTest, OpenShowsTheEditBoxOverTheTargetAndEnterCommits)
{
    // The top bits carry the rules: 0x8000 lets a tap outside commit, 0x4000 allows an empty text.
    // The low byte is handed to the callback unchanged, here 7.
    open(entry_cb_1, 0xC000 | 7, "Vocal");
    QLineEdit *e = editbox();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->text(), QStringLiteral("Vocal"));
    EXPECT_EQ(e->selectedText(), QStringLiteral("Vocal")) << "the whole text is selected";
    // rect() starts at the target's own origin, so it is converted in place before it is compared
    // with the box's geometry.
    QRect expected = target->rect();
    ui_area_to_abs(target, &expected);
    EXPECT_EQ(e->geometry().topLeft(), expected.topLeft());
    EXPECT_EQ(e->width(), 200);
    EXPECT_TRUE(textentry_get_catcher()->isVisible());
    EXPECT_TRUE(textentry_is_open());

    // Typing replaces the selection, so the result is "Lead" and not "VocalLead".
    QTest::keyClicks(e, "Lead");
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].obj, target);
    EXPECT_EQ(commits[0].id, 0xFFFF);
    EXPECT_EQ(commits[0].flags_low, 7);
    EXPECT_EQ(commits[0].user, &user);
    EXPECT_EQ(commits[0].text, "Lead");
    EXPECT_FALSE(e->isVisible());
    EXPECT_FALSE(textentry_get_catcher()->isVisible());
    EXPECT_FALSE(textentry_is_open());
}

TEST_F(TextEntryTest, GivenAreaPlacesTheBox)
{
    // Both corners belong to a QRect built from two points, so x from 400 to 599 gives the width
    // of 200 checked below.
    const QRect area(QPoint(400, 50), QPoint(599, 99));
    textentry_open(entry_cb_1, &area, target, 0xFFFF, 0xC000, nullptr, "x");
    EXPECT_EQ(editbox()->geometry().topLeft(), QPoint(400, 50));
    EXPECT_EQ(editbox()->width(), 200);
}

TEST_F(TextEntryTest, CarriageReturnsAreRemoved)
{
    struct row_t {
        const char *typed;
        const char *committed;
    };
    for (const row_t &row : {row_t{"A\r\nB", "A\nB"}, row_t{"\r\rx\r", "x"}, row_t{"plain", "plain"}}) {
        commits.clear();
        open(entry_cb_1, 0xC000, "");
        type_and_enter(row.typed);
        ASSERT_EQ(commits.size(), 1u) << row.typed;
        EXPECT_EQ(commits[0].text, row.committed);
    }
    commits.clear();
    // Without 0x4000 an empty text is not committed. The removal has to come before the emptiness
    // check, or "\r\r" would pass as two characters and commit "".
    open(entry_cb_1, 0x8000, "");
    type_and_enter("\r\r");
    EXPECT_TRUE(commits.empty()) << "a text of carriage returns only is empty";
}

TEST_F(TextEntryTest, EmptyTextNeedsAllowEmpty)
{
    struct row_t {
        uint16_t flags;
        bool called;
    };
    // Bit 0x4000 alone decides: 0x4000 commits without the tap bit, while 0x8000 does not.
    for (const row_t &row : {row_t{0xC000 | 5, true}, row_t{0x4000, true}, row_t{0x8000, false}, row_t{0, false}}) {
        commits.clear();
        open(entry_cb_1, row.flags, "old");
        type_and_enter("");
        EXPECT_EQ(commits.size(), row.called ? 1u : 0u) << std::hex << row.flags;
        // The record is read only where one is expected; indexing the empty list would be
        // undefined.
        if (row.called) {
            EXPECT_EQ(commits[0].text, "");
            EXPECT_EQ(commits[0].flags_low, row.flags & 0xFF);
        }
        EXPECT_FALSE(textentry_is_open()) << "the entry closes either way";
        EXPECT_FALSE(editbox()->isVisible());
    }
}

TEST_F(TextEntryTest, TapOutsideCommitsOnlyWithTapCommits)
{
    open(entry_cb_1, 0x4000, "kept");
    tap_outside();
    EXPECT_TRUE(commits.empty()) << "without TAP_COMMITS a tap cancels";
    EXPECT_FALSE(textentry_is_open());
    EXPECT_FALSE(textentry_get_catcher()->isVisible());

    open(entry_cb_1, 0x8000, "taken");
    tap_outside();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].text, "taken");
    EXPECT_FALSE(editbox()->isVisible());
}

TEST_F(TextEntryTest, EscapeCancels)
{
    open(entry_cb_1, 0xC000, "abc");
    QTest::keyClick(editbox(), Qt::Key_Escape);
    EXPECT_FALSE(textentry_is_open());
    EXPECT_FALSE(editbox()->isVisible());
    // A direct commit shows that the cancel dropped the callback as well as hiding the box.
    textentry_commit();
    EXPECT_TRUE(commits.empty()) << "nothing to call after a cancel";
}

TEST_F(TextEntryTest, SecondOpenReplacesTheFirst)
{
    open(entry_cb_1, 0xC000 | 1, "one");
    // Nothing closes the first entry in between. A single record from callback 2 shows that the
    // replaced entry was dropped without a commit.
    open(entry_cb_2, 0xC000 | 2, "two");
    EXPECT_EQ(editbox()->text(), QStringLiteral("two"));
    type_and_enter("done");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].which, 2);
    EXPECT_EQ(commits[0].flags_low, 2);
}

TEST_F(TextEntryTest, PageSwitchClosesWithoutCallback)
{
    open(entry_cb_1, 0xC000, "name");
    textentry_clear_target();
    textentry_close();
    EXPECT_FALSE(editbox()->isVisible());
    EXPECT_FALSE(textentry_get_catcher()->isVisible());
    // The key goes straight to the hidden box, so both ways to commit are tried after the close.
    QTest::keyClick(editbox(), Qt::Key_Return);
    textentry_commit();
    EXPECT_TRUE(commits.empty());

    // Target cleared but the callback kept (an entry reopened before the close): still no call.
    open(entry_cb_1, 0xC000, "name");
    textentry_clear_target();
    textentry_commit();
    EXPECT_TRUE(commits.empty());
}

TEST_F(TextEntryTest, DeletedTargetIsNotCalledBack)
{
    // A separate widget is used because TearDown still deletes the fixture's own target.
    QWidget *doomed = ui_box_create(window_screen());
    textentry_open(entry_cb_1, nullptr, doomed, 0xFFFF, 0xC000, nullptr, "x");
    delete doomed;
    type_and_enter("y");
    EXPECT_TRUE(commits.empty());
    EXPECT_FALSE(textentry_is_open());
}

TEST_F(TextEntryTest, KeyboardEditorModesByIdentifier)
{
    textentry_set_use_kb(true);
    struct row_t {
        uint16_t id;
        bool text_mode;
        int height;
    };
    // 3412 and 3413 are neighbours that get different modes; number mode has the lower text area,
    // and its top stays at 64 in both.
    for (const row_t &row : {row_t{3412, false, 72}, row_t{3413, true, 140}, row_t{0xFFFF, true, 140},
                             row_t{0, false, 72}}) {
        open(entry_cb_1, 0xC000, "12", row.id);
        EXPECT_EQ(kb_editor_mode() == KB_EDITOR_MODE_NUMBER, !row.text_mode) << row.id;
        EXPECT_TRUE(kb_editor_is_shown());
        EXPECT_EQ(kb_editor_text_area()->height(), row.height) << row.id;
        EXPECT_EQ(kb_editor_text_area()->y(), 64);
        EXPECT_EQ(ui_style(textentry_get_catcher())->main.bg_opa, 178) << "the catcher dims the screen";
        textentry_close();
        EXPECT_FALSE(kb_editor_is_shown());
        EXPECT_EQ(ui_style(textentry_get_catcher())->main.bg_opa, 0);
    }
}

TEST_F(TextEntryTest, KeyboardEditorKeys)
{
    textentry_set_use_kb(true);
    // The text runs "1", "12", back to "1" with the erase key, then "15", which the check mark
    // commits.
    open(entry_cb_1, 0xC000, "1", 100);
    kb_editor_press("2");
    kb_editor_press("\u232B");
    kb_editor_press("5");
    kb_editor_press("\u2713");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].text, "15");
    EXPECT_FALSE(kb_editor_is_shown());

    open(entry_cb_1, 0xC000, "abc");
    kb_editor_press("\u2328");
    EXPECT_EQ(commits.size(), 1u) << "the close key cancels";
    EXPECT_FALSE(textentry_is_open());

    open(entry_cb_1, 0xC000, "");
    // Setting the text directly skips the editor's keys, so the limit must also hold for content
    // that was not typed: 40 characters go in and 32 are committed.
    kb_editor_text_area()->setPlainText(QString(40, QChar('x')));
    kb_editor_press("\u2713");
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[1].text.size(), 32u) << "the text area takes at most 32 characters";
}
