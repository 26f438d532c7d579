// The scene page: rows from the name store and the current scene, the call and save watch
// with its tick table, refusals while watched, the scene keys with and without the page,
// the scene-key lock switch, the missing-selection hint, renaming, and the rows' look.
#include <QLineEdit>
#include <QTest>

#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/fit_label.h"
#include "tests/ui/ink_probe.h"
#include "tests/ui/scene_test_support.h"

using namespace scene_test;

namespace {

// Returns the text of each sent message of one type, in order, without the 3 bytes before it and
// the 2 after it. A message must have at least 5 bytes for the range to be valid.
std::vector<std::string> kv_texts(uint8_t type)
{
    std::vector<std::string> out;
    for (const auto &f : sent_of(type))
        out.emplace_back(f.begin() + 3, f.end() - 2);
    return out;
}

// The area the settings menu gives its pages.
constexpr int SETTING_AREA_W = WINDOW_WIDTH - 225;
// The layout tests at the end give the container this size; row width, and with it the point where
// a name gets its ellipsis, depends on it.
constexpr int SETTING_AREA_H = WINDOW_HEIGHT - 60;

// Adds the scene page's record to the shared fixture. Rows count from 0 and scenes from 1, so
// rows[k] belongs to scene k + 1 throughout the tests.
class SetSceneTest : public scene_fixture {
protected:
    set_scene_t *rec = nullptr;
    static void settle()
    {
        // Handling one round of layout events can post further ones, so a single pass may leave
        // nested widgets at old positions; three passes let them come to rest.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    void SetUp() override
    {
        // Names come before the base SetUp, because the rows take their texts from the name store
        // and the record is ready as soon as that SetUp returns.
        names_init();
        scene_fixture::SetUp();
        rec = set_scene_rec();
    }
    void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
};

TEST_F(SetSceneTest, EnterShowsNamesCurrentSceneAndAsksForTheLock)
{
    EXPECT_EQ(rec->rows[0].name->text(), QString("Scene1"));
    EXPECT_EQ(rec->rows[11].num->text(), QString("12)"));
    // Entering the page sends exactly one read request, with the value left empty for the mixer to
    // fill in.
    EXPECT_EQ(kv_texts(MSG_KV_READ), std::vector<std::string>{"CMD=SCENEKEYLOCK\nSCENEKEYLOCK=\n"});
    set_scene_page_desc.param_changed(rec->page, SET_SCENE_PARAM_CURRENT, 5, 1);
    EXPECT_TRUE(ui_is_checked(rec->rows[4].row));
    // 13 is beyond the twelve rows, so it must be ignored; the selection stays on scene 5, which
    // is rows[4].
    set_scene_page_desc.param_changed(rec->page, SET_SCENE_PARAM_CURRENT, 13, 1);
    EXPECT_TRUE(ui_is_checked(rec->rows[4].row)) << "a scene outside 1..12 leaves the selection";
    set_scene_page_desc.scene_name_changed(rec->page, 12, "Finale");
    EXPECT_EQ(rec->rows[11].name->text(), QString("Finale"));
}

TEST_F(SetSceneTest, CallIsDecidedOnTheFifthTick)
{
    tap(rec->rows[2].row);
    tap(rec->call);
    EXPECT_EQ(scene_call_pending(), 3u);
    EXPECT_TRUE(busy_overlay->isVisible());
    EXPECT_EQ(busy_get_label()->text(), QString("CALLING SCENE 3..."));
    // Success is already known before the first tick, yet the text must not change until the
    // fifth. The ticks are called by hand, so the test waits for no real time.
    scene_call_ok = 1;
    for (int i = 0; i < 4; ++i) {
        set_scene_call_timer_cb();
        EXPECT_EQ(busy_get_label()->text(), QString("CALLING SCENE 3...")) << "tick " << i + 1;
    }
    // This tap and the key below must both be refused without restarting the count, or the next
    // tick would not be the fifth and the result would not appear.
    tap(rec->call);
    EXPECT_FALSE(set_scene_call_from_key(0)) << "refused while watched";
    set_scene_call_timer_cb();
    EXPECT_EQ(busy_get_label()->text(), QString("CALL SUCCESS!"));
    // The watch timer is gone once the result is shown, while the overlay stays up until the hide
    // callback runs.
    EXPECT_EQ(set_scene_result_timer(), nullptr);
    set_scene_popup_hide_cb();
    EXPECT_FALSE(busy_overlay->isVisible());
}

TEST_F(SetSceneTest, SaveTicksAndFailure)
{
    // A success shows on the 3rd tick, a failure only on the 10th. For the first case the loop
    // below runs ticks 1 and 2 with the saving text unchanged, and the tick after it decides.
    struct {
        uint8_t ok;
        int ticks;
        const char *text;
    } cases[] = {{1, 3, "SAVE SUCCESS!"}, {0, 10, "SAVE FAIL!"}};
    for (const auto &c : cases) {
        // Resets the pending save number, so that the second case starts with no save under way.
        scene_save_num = 0;
        tap(rec->rows[1].row);
        tap(rec->save);
        ASSERT_NE(set_scene_result_timer(), nullptr);
        scene_save_ok = c.ok;
        for (int i = 1; i < c.ticks; ++i)
            set_scene_save_timer_cb();
        EXPECT_EQ(busy_get_label()->text(), QString("SAVING TO SCENE 2..."));
        set_scene_save_timer_cb();
        EXPECT_EQ(busy_get_label()->text(), QString(c.text));
        set_scene_popup_hide_cb();
    }
}

TEST_F(SetSceneTest, ScenesKeysSelectAndCall)
{
    // Keys count from 0 like the rows: key 4 selects rows[4] and calls scene 5.
    EXPECT_TRUE(set_scene_call_from_key(4));
    EXPECT_TRUE(ui_is_checked(rec->rows[4].row));
    EXPECT_EQ(scene_call_pending(), 5u);
    // With the timer removed, the pending scene number alone must still refuse the next key.
    delete set_scene_result_timer();
    EXPECT_FALSE(set_scene_call_from_key(1)) << "refused while a call is pending";
    // Clearing the number ends the pending state, and the following save from key 1 is accepted
    // for scene 2.
    scene_call_num = 0;
    EXPECT_TRUE(set_scene_save_from_key(1));
    EXPECT_EQ(scene_save_pending(), 2u);
}

TEST_F(SetSceneTest, NoSelectionShowsTheHintAndSendsNothing)
{
    for (QWidget *b : {rec->call, rec->save, rec->rename, rec->export_btn}) {
        // The toast and the sent messages are cleared for each button, so each has to show the
        // hint by itself and cannot pass on the one before.
        toast_hide();
        sent.clear();
        tap(b);
        EXPECT_EQ(toast_text(), "Please select a scene!");
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(scene_call_pending(), 0u);
    }
}

TEST_F(SetSceneTest, LockSwitchFollowsUserAndMixer)
{
    tap(rec->lock);
    EXPECT_TRUE(is_scene_key_locked());
    EXPECT_TRUE(ui_is_checked(rec->lock));
    tap(rec->lock);
    EXPECT_FALSE(is_scene_key_locked());
    // One write for each tap, in order. The check stands before the calls below, which take the
    // path for a state reported by the mixer.
    EXPECT_EQ(kv_texts(MSG_KV_WRITE),
              (std::vector<std::string>{"CMD=SCENEKEYLOCK\nSCENEKEYLOCK=ON", "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=OFF"}));
    set_scene_set_key_lock(1);
    EXPECT_TRUE(ui_is_checked(rec->lock));
    EXPECT_TRUE(is_scene_key_locked());
    // The lock is read through a free function and not from the fixture, so it is switched off
    // again for the tests that follow.
    set_scene_set_key_lock(0);
}

TEST_F(SetSceneTest, RenameStoresTheNameEvenEmpty)
{
    textentry_set_use_kb(false);
    tap(rec->rows[6].row);
    // The empty name comes second and has to replace "Band", which shows that it is stored and not
    // taken for a cancelled entry.
    for (const char *name : {"Band", ""}) {
        tap(rec->rename);
        ASSERT_TRUE(textentry_is_open());
        // The entry box is a direct child of the window, so the search leaves out line edits
        // nested inside pages.
        auto *box = window_get()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        box->setText(QString::fromUtf8(name));
        QTest::keyClick(box, Qt::Key_Return);
        // The three checks count differently: the name store takes scene number 7, while the row
        // and the write bit both use index 6.
        EXPECT_STREQ(names_scene_get(7), name);
        EXPECT_EQ(rec->rows[6].name->text(), QString(name));
        EXPECT_TRUE(sync_bit_test(names_scene_write_bits, 6));
    }
}

// The rows as the settings menu shows them, in the program's fonts: each row draws the
// theme's border, and the names of rows 1-9 and 10-12 start in one column.
TEST_F(SetSceneTest, RowsDrawTheThemeBorderAndTheNamesStartInOneColumn)
{
    const program_fonts_t fonts;
    container->setGeometry(0, 0, SETTING_AREA_W, SETTING_AREA_H);
    settle();
    const ui_look_t theme = ui_theme_card(false).main;
    // Row 1 gives the reference column; the two-digit numbers of rows 10 to 12 must not push their
    // names to the right of it.
    const int name_x = rec->rows[0].name->mapTo(rec->page, QPoint()).x();
    for (const set_scene_row_t &r : rec->rows) {
        const ui_style_t *look = ui_style_find(r.row);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->border_w, 1);
        EXPECT_EQ(look->main.border_color, theme.border_color) << r.num->text().toStdString();
        EXPECT_EQ(look->main.border_opa, theme.border_opa);
        EXPECT_EQ(r.name->mapTo(rec->page, QPoint()).x(), name_x) << r.num->text().toStdString();
        EXPECT_TRUE(shown_whole(r.num, rec->page));
        EXPECT_TRUE(text_shown_whole(r.num));
    }
}

// Names as long as the name slot holds (31 characters) in rows 9 and 10: each stays inside its
// row, whole or ended with an ellipsis, never cut at the row's edge.
TEST_F(SetSceneTest, LongNamesAreShownWholeOrEndedWithAnEllipsis)
{
    const program_fonts_t fonts;
    container->setGeometry(0, 0, SETTING_AREA_W, SETTING_AREA_H);
    const char *names[] = {"Evening show: full band + choir", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    // Scenes 9 and 10 are rows[8] and rows[9], the last row with a one-digit number and the first
    // with two digits.
    for (uint8_t k = 0; k < 2; ++k)
        set_scene_page_desc.scene_name_changed(rec->page, static_cast<uint8_t>(9 + k), names[k]);
    settle();
    int elided = 0;
    for (uint8_t k = 0; k < 2; ++k) {
        QLabel *name = rec->rows[8u + k].name;
        SCOPED_TRACE(names[k]);
        EXPECT_TRUE(shown_whole(name, rec->rows[8u + k].row));
        ASSERT_NE(dynamic_cast<fit_label_t *>(name), nullptr) << "a name too long for its row ends with an ellipsis";
        const QString shown = fit_label_shown_text(name);
        // Measures the text actually drawn, including an ellipsis, against the room inside the
        // label.
        EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(shown), name->contentsRect().width());
        if (shown == QString::fromUtf8(names[k]))
            continue;
        ++elided;
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // chopped(1) takes off the ellipsis; what remains must be the beginning of the full name.
        EXPECT_TRUE(QString::fromUtf8(names[k]).startsWith(shown.chopped(1))) << shown.toStdString();
    }
    // Exactly one of the two may be shortened, so a label that always shortens fails as well as
    // one that never does. The result depends on the fonts loaded above.
    EXPECT_EQ(elided, 1) << "the name of wide letters is too long for the row, the other is not";
}

} // namespace
