// The text-edit box: the 31-byte typing limit at a UTF-8 boundary, select-all on show, the
// minimum height, Enter and Esc to the installed callbacks and through the text entry, reading back cut at whole characters,
// and the password mode.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "platform/linux/editbox.h"
#include "platform/linux/window.h"

namespace {

// Each test drives one QLineEdit, a direct child of the main window, with Qt key events and reads
// it back through editbox_get_text, so the typing limit and the cut on reading are checked in
// UTF-8 bytes. The fixture fetches that box again for every test, then resets the password mode
// and this list, which outlive a single test. Installed callbacks outlive it too, but SetUp does
// not restore them, so a test that replaces them must put the text entry's pair back.
std::vector<std::string> committed;

// Copies the text into a string, so the list does not depend on how long the caller's pointer
// stays valid.
void record_commit(QWidget *, uint16_t, uint8_t, void *, const char *text)
{
    committed.emplace_back(text);
}

// Types each character of a UTF-8 text as the keyboard or an input method delivers it.
void type_text(QWidget *w, const char *utf8)
{
    // Goes by UTF-16 unit, so a character beyond U+FFFF would arrive as two halves; the texts used
    // here have none.
    for (const QChar c : QString::fromUtf8(utf8)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

class EditboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editbox_create(res_font_get(EDITBOX_FONT_PX, false)));
        // Other tests may have activated a window of their own: focus needs the main window active.
        QApplication::setActiveWindow(window_get());
        // An empty name matches any line edit; searching direct children only keeps out those
        // nested inside pages.
        box = window_get()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(box, nullptr);
        // Also covers a test that ended before it switched the mode off again.
        editbox_set_password(false);
        committed.clear();
    }
    void TearDown() override
    {
        // Closes an entry that a failed ASSERT left open.
        textentry_close();
        editbox_hide();
    }

    std::string text()
    {
        std::array<char, 256> buf{};
        editbox_get_text(buf.data(), static_cast<int32_t>(buf.size()));
        return buf.data();
    }

    QLineEdit *box = nullptr;
};

TEST_F(EditboxTest, ShowPlacesSelectsAllAndTheFirstKeyReplaces)
{
    editbox_show(100, 120, 300, 40, "Scene 4");
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(100, 120, 300, 40));
    EXPECT_EQ(box->selectedText(), QString("Scene 4"));
    EXPECT_TRUE(box->hasFocus());
    // "V" replaces the selected "Scene 4" and "ox" follows it.
    QTest::keyClicks(box, "Vox");
    EXPECT_EQ(text(), "Vox");
    editbox_hide();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(text(), "Vox") << "the text stays until the next show";
}

TEST_F(EditboxTest, ATinyHeightStillShowsAFullLine)
{
    editbox_show(10, 10, 200, 10, "x");
    EXPECT_GE(box->height(), box->minimumSizeHint().height());
    EXPECT_GE(box->height(), box->fontMetrics().height());
}

TEST_F(EditboxTest, TypingStopsAt31BytesOfWholeCharacters)
{
    struct case_t {
        std::string start; // shown text, the caret at its end
        const char *typed; // UTF-8
        std::string result;
    };
    const std::string a30(30, 'a');
    const std::string a31(31, 'a');
    const std::string zh10 = "中中中中中中中中中中";  // 30 bytes
    // A refused character does not end the typing: after 30 bytes "é" would make 32 and is
    // dropped, then "b" makes 31 and stays.
    const case_t cases[] = {
        {"", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", a31}, // 40 typed, 31 kept
        {a30, "é", a30},                                     // 2 bytes do not fit in 1
        {a30, "éb", a30 + "b"},                              // a 1-byte character still does
        {zh10, "中", zh10},                                   // 3 bytes do not fit in 1
        {a31, ".", a31},                                     // a full stop like any other
    };
    for (const case_t &c : cases) {
        editbox_show(0, 0, 400, 40, c.start.c_str());
        // End drops the selection made by the show; without it the first key would replace the
        // start text.
        QTest::keyClick(box, Qt::Key_End);
        type_text(box, c.typed);
        EXPECT_EQ(text(), c.result) << "start '" << c.start << "' typed '" << c.typed << "'";
    }
}

TEST_F(EditboxTest, EditingKeysStillWorkAtTheLimit)
{
    const std::string a31(31, 'a');
    editbox_show(0, 0, 400, 40, a31.c_str());
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(text(), std::string(30, 'a'));
    // Undo brings the text from 30 back to 31 bytes, so the limit must let a full-length text
    // return.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), a31) << "undo";
}

TEST_F(EditboxTest, ALongerShownTextCanBeShortenedButNotGrown)
{
    const std::string a40(40, 'a');
    editbox_show(0, 0, 400, 40, a40.c_str());
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(text(), std::string(39, 'a'));
    QTest::keyClicks(box, "bc");
    // The shown length is the ceiling here, not 31: "b" brings 39 bytes back to 40, and "c" would
    // make 41.
    EXPECT_EQ(text(), std::string(39, 'a') + "b");
}

TEST_F(EditboxTest, ReadingCutsAfterTheLastWholeCharacter)
{
    struct case_t {
        const char *shown;
        int32_t size;
        const char *read;
    };
    // The size includes the terminating zero: "中文" is 6 bytes, so size 6 leaves room for 5 and
    // only "中" fits, while 7 takes both.
    const case_t cases[] = {
        {"abcdef", 4, "abc"},
        {"aé", 3, "a"},
        {"aé", 4, "aé"},
        {"中文", 6, "中"},
        {"中文", 7, "中文"},
        {"abc", 1, ""},
    };
    for (const case_t &c : cases) {
        editbox_show(0, 0, 400, 40, c.shown);
        std::array<char, 16> buf;
        // Filled with a non-zero byte, so a missing terminator cannot pass unnoticed.
        buf.fill('#');
        editbox_get_text(buf.data(), c.size);
        EXPECT_STREQ(buf.data(), c.read) << c.shown << " into " << c.size;
    }
}

TEST_F(EditboxTest, EnterCommitsWithoutALineBreakAndEscCancels)
{
    QWidget owner;
    const QRect area(50, 60, 300, 40);
    textentry_open(record_commit, &area, &owner, 0xFFFF, 0xC000, nullptr, "Kick");
    ASSERT_TRUE(box->isVisible());
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, " In");
    QTest::keyClick(box, Qt::Key_Return);
    // Comparing the whole list proves a single commit as well as its exact text.
    EXPECT_EQ(committed, (std::vector<std::string>{"Kick In"}));
    EXPECT_FALSE(box->isVisible());

    textentry_open(record_commit, &area, &owner, 0xFFFF, 0xC000, nullptr, "Snare");
    // Changes the text before Esc, so an unwanted commit would add a second entry.
    QTest::keyClicks(box, "Tom");
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(committed.size(), 1u);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(textentry_is_open());
}

TEST_F(EditboxTest, EnterAndEscGoToTheInstalledCallbacksInTheGivenFont)
{
    // Static, because a lambda that converts to a plain function pointer cannot capture locals;
    // the counts are zeroed below for repeated runs in one process.
    static int commits = 0;
    static int cancels = 0;
    commits = cancels = 0;
    editbox_set_callbacks([] { ++commits; }, [] { ++cancels; });
    editbox_show(10, 10, 300, 40, "Bass");
    EXPECT_EQ(box->font().pixelSize(), EDITBOX_FONT_PX);
    QTest::keyClick(box, Qt::Key_Return);
    // Key_Enter is the keypad's key and must commit like Return, hence two commits.
    QTest::keyClick(box, Qt::Key_Enter);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(cancels, 1);

    editbox_set_callbacks(nullptr, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible()) << "without callbacks Enter and Esc do nothing";
    editbox_set_callbacks(textentry_commit, textentry_close);
}

TEST_F(EditboxTest, PasswordModeMasksWhatIsShownNotWhatIsRead)
{
    editbox_set_password(true);
    editbox_show(0, 0, 300, 40, "");
    QTest::keyClicks(box, "s3cret");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_NE(box->displayText(), QString("s3cret"));
    EXPECT_EQ(text(), "s3cret");
    // Unmasks the text already on screen, with no new show.
    editbox_set_password(false);
    EXPECT_EQ(box->displayText(), QString("s3cret"));
}

} // namespace
