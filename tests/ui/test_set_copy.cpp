// set_copy: the copy page (texts, target taps, the COPY buttons, the refusal while the copiers
// are busy, the status texts, the source boxes) with a rendering for review.
#include <QFontInfo>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/chan.h"
#include "app/model/chan_copier.h"
#include "app/model/group.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/model/value.h"
#include "app/pages/system/set_copy.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dropdown.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"
#include "tests/ui/ink_probe.h"

namespace {

// Reads one id's bit from the queue of pending writes, which shows whether a copy touched a
// parameter even where its value alone would not tell.
bool sc_pending(uint16_t id)
{
    return sync_bit_test(sync_write_bits, id);
}

// Gives each test a default model and an idle copier. The model, the sync bits and copy_busy are
// global, so they are reset both before and after a test; otherwise one test's state would decide
// the next one's result.
class SetCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        // Clears leftover requests and writes, so a bit found set later was set by the test
        // itself.
        sync_cancel_all();
        sync_read_bits.fill(0);
        // While this flag is set a COPY tap is refused, so a value left over from a test that
        // ended in mid-copy would make the next test's copy do nothing.
        copy_busy = false;
    }
    void TearDown() override
    {
        // The page lives below this box and goes with it, while its description is still
        // registered. Deleting null is harmless if show() was never called.
        delete parent;
        copy_busy = false;
        sync_cancel_all();
        page_registry_init();
    }

    // Kept apart from SetUp so that a test can change the model before the page is entered, as the
    // linked pair test does. A failed ASSERT in here leaves only show(), not the calling test.
    void show()
    {
        page_registry_init();
        EXPECT_TRUE(page_register(&set_copy_page_desc));
        parent = ui_box_create(window_screen());
        ui_set_box(parent, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        parent->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        parent->show();
        const int32_t ids[] = {PAGE_ID_SET_COPY};
        QWidget *container = page_container_create(parent, ids, 1);
        page_container_show(container, PAGE_ID_SET_COPY, PAGE_ARG_NONE);
        page = page_container_get_current_obj(container);
        ASSERT_NE(control("in_copy"), nullptr);
    }
    // The page's controls, by name.
    QWidget *control(const char *name) const { return find_named(page, name); }
    // The index counts from 0. Past the last button the result is null, which the tests use to
    // check the number of buttons.
    QWidget *in_target(size_t i) const { return find_named(page, "in_targets", i); }
    QWidget *out_target(size_t i) const { return find_named(page, "out_targets", i); }
    QComboBox *combo(const char *name) const { return find_named<QComboBox>(page, name); }
    std::string text(const char *name) const { return find_named<QLabel>(page, name)->text().toStdString(); }
    // Null when the page has no timer of that name; the tests take that to mean that no wait is
    // running.
    QTimer *timer(const char *name) const { return find_named<QTimer>(page, name); }
    // Sends a press and a release to the middle of the widget. They are delivered before the call
    // returns, so the effect of a tap can be checked on the next line.
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

    QWidget *parent = nullptr;
    QWidget *page = nullptr;
};

TEST_F(SetCopyTest, EnterSetsTextsNamesAndRequestsTheWord)
{
    show();
    // SetUp cleared all read bits, so this one comes from entering the page.
    EXPECT_TRUE(sync_bit_test(sync_read_bits, SET_COPY_REQUEST_ID));
    EXPECT_EQ(text("in_title"), "INPUT CHANNELS");
    EXPECT_EQ(text("out_title"), "OUTPUT CHANNELS");
    EXPECT_EQ(text("in_src_caption"), "SOURCE");
    EXPECT_EQ(text("out_tgt_caption"), "TARGET");
    EXPECT_EQ(std::string(button_get_text(qobject_cast<button_t *>(control("in_copy")))), "COPY");
    ASSERT_EQ(combo("in_src")->count(), SET_COPY_INPUT_TARGETS);
    ASSERT_EQ(combo("out_src")->count(), SET_COPY_OUTPUT_TARGETS);
    EXPECT_EQ(in_target(SET_COPY_INPUT_TARGETS), nullptr);
    EXPECT_EQ(out_target(SET_COPY_OUTPUT_TARGETS), nullptr);
    for (int32_t i = 0; i < SET_COPY_INPUT_TARGETS; ++i) {
        const std::string name = chan_name(CHAN_TYPE_INPUT, static_cast<uint8_t>(i));
        EXPECT_EQ(combo("in_src")->itemText(i).toStdString(), name);
        EXPECT_EQ(std::string(button_get_text(qobject_cast<button_t *>(in_target(static_cast<size_t>(i))))), name);
    }
    for (int32_t i = 0; i < SET_COPY_OUTPUT_TARGETS; ++i)
        EXPECT_EQ(combo("out_src")->itemText(i).toStdString(), chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(i)));
}

TEST_F(SetCopyTest, CopyButtonCopiesOntoTheCheckedTargetsOnly)
{
    show();
    const auto gain = [](uint8_t ch) { return param_id(CHAN_TYPE_INPUT, ch, 0); };
    // 123 serves as a marker: finding it in another channel shows that the copy reached it.
    param_store(gain(2), 123);

    // Only the source checked: nothing.
    combo("in_src")->setCurrentIndex(2);
    // The source may be checked as a target too, but it is left out of the copy. With 2 as both
    // source and only target nothing remains to do, so there is no busy flag, status or timer.
    tap(in_target(2));
    EXPECT_TRUE(ui_is_checked(in_target(2)));
    tap(control("in_copy"));
    EXPECT_FALSE(copy_busy);
    EXPECT_EQ(text("in_status"), "");
    EXPECT_EQ(timer("wait_timer"), nullptr);

    // The source and two others: onto the others.
    tap(in_target(9));
    tap(in_target(12));
    tap(control("in_copy"));
    EXPECT_TRUE(copy_busy);
    EXPECT_EQ(param_get(gain(9)), 123);
    EXPECT_EQ(param_get(gain(12)), 123);
    EXPECT_NE(param_get(gain(11)), 123);
    // The source itself gets no write. Storing the marker with param_store did not queue one
    // either.
    EXPECT_FALSE(sc_pending(gain(2)));
    EXPECT_EQ(text("in_status"), "COPYING...");
    EXPECT_TRUE(ui_is_checked(in_target(9))) << "targets stay checked";
    // A QPointer turns null when the timer object is destroyed, so the end of the wait can be seen
    // without touching a dead pointer.
    QPointer<QTimer> wait = timer("wait_timer");
    ASSERT_FALSE(wait.isNull());
    EXPECT_TRUE(wait->isActive());
    EXPECT_EQ(wait->interval(), SET_COPY_WAIT_MS);

    // Busy: a second COPY is ignored.
    param_store(gain(2), 124);
    tap(control("in_copy"));
    EXPECT_EQ(param_get(gain(9)), 123);

    // The wait timer waits for the drain, then shows the confirmation, then clears.
    const auto tick = [&wait] {
        ASSERT_TRUE(QMetaObject::invokeMethod(wait.data(), "timeout", Qt::DirectConnection));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    tick();
    EXPECT_EQ(text("in_status"), "COPYING...");
    ASSERT_FALSE(wait.isNull()) << "still waiting";
    // The drain alone does not change the status; the following tick notices it. The tick before
    // it found the writes still outstanding and kept the timer.
    set_copy_writes_drained();
    tick();
    EXPECT_TRUE(wait.isNull()) << "the wait is over";
    EXPECT_EQ(text("in_status"), "COPY FINISHED!");
    EXPECT_EQ(find_named<QLabel>(page, "in_status")->palette().color(QPalette::WindowText), ui_color(0x07E0));
    // The text disappears by itself later on. 3000 ms is only the upper bound, as qWaitFor returns
    // as soon as the condition holds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return text("in_status").empty(); }, 3000));
}

TEST_F(SetCopyTest, OutputSectionCopiesBuses)
{
    show();
    const param_id_t src = param_id(CHAN_TYPE_BUS, 4, 62);
    param_store(src, 321);
    combo("out_src")->setCurrentIndex(4);
    // Buses 0 and 7 are the checked ends of the row; bus 3 stays unchecked and must keep its own
    // value.
    tap(out_target(0));
    tap(out_target(7));
    tap(control("out_copy"));
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 0, 62)), 321);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 7, 62)), 321);
    EXPECT_NE(param_get(param_id(CHAN_TYPE_BUS, 3, 62)), 321);
    EXPECT_EQ(text("out_status"), "COPYING...");
    // Each section has its own status label, so an output copy leaves the input one empty.
    EXPECT_EQ(text("in_status"), "");
}

TEST_F(SetCopyTest, LinkedInputTogglesMoveTogether)
{
    // Links inputs 6 and 7 before the page is shown. A tap on either half then moves both: 7
    // checks the pair, 6 unchecks it.
    chan_input_link_set(6, 1);
    show();
    tap(in_target(7));
    EXPECT_TRUE(ui_is_checked(in_target(6)));
    EXPECT_TRUE(ui_is_checked(in_target(7)));
    tap(in_target(6));
    EXPECT_FALSE(ui_is_checked(in_target(6)));
    EXPECT_FALSE(ui_is_checked(in_target(7)));
    tap(in_target(8));
    EXPECT_TRUE(ui_is_checked(in_target(8)));
    EXPECT_FALSE(ui_is_checked(in_target(9))) << "unlinked pair";
    // Takes the link back, so that it does not reach later tests.
    chan_input_link_set(6, 0);
}

TEST_F(SetCopyTest, TargetsBecomeSquareAndRender)
{
    show();
    // Widths are known only after layout, which needs the event loop. The wait therefore asks for
    // both: the squaring timer gone and the sides equal.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return !timer("square_timer") && in_target(0)->height() == in_target(0)->width() &&
                   out_target(0)->height() == out_target(0)->width();
        },
        3000));
    EXPECT_LE(in_target(0)->width(), 96);
    EXPECT_EQ(in_target(15)->height(), in_target(0)->width());
    tap(in_target(3));
    tap(out_target(1));
}

// The sources' closed boxes: a down arrow as large as their text, and the chosen channel (a
// copy overwrites every setting of its targets, so the source stays in sight), cut with an
// ellipsis where a user's name is too long. Tapped, a box opens its list in the window.
TEST_F(SetCopyTest, SourceBoxesShowTheChosenChannelAndALargeArrow)
{
    const program_fonts_t fonts;
    show();
    for (const char *name : {"in_src", "out_src"}) {
        SCOPED_TRACE(name);
        QComboBox *dd = combo(name);
        // QFontInfo reports the font really used, not the one asked for. With 24-pixel text the
        // arrow must be at least 12 wide and 6 high.
        const int px = QFontInfo(dd->font()).pixelSize();
        const QRect arrow = dropdown_arrow_ink(dd);
        EXPECT_GE(arrow.width(), px / 2) << "arrow " << arrow.width() << "x" << arrow.height() << ", text " << px;
        EXPECT_GE(arrow.height(), px / 4) << "arrow " << arrow.width() << "x" << arrow.height() << ", text " << px;
    }
    QComboBox *in_src = combo("in_src");
    const QImage ch1 = in_src->grab().toImage();
    in_src->showPopup();
    // Searched from the window, not from the page, because the list is opened there.
    QWidget *list = window_screen()->findChild<QWidget *>(SET_COPY_IN_LIST_NAME);
    ASSERT_NE(list, nullptr) << "the list opens in the window";
    EXPECT_TRUE(shown_whole(list, window_screen()));
    const QList<QLabel *> options = list->findChildren<QLabel *>();
    ASSERT_EQ(options.size(), SET_COPY_INPUT_TARGETS);
    for (QLabel *option : options)
        EXPECT_EQ(option->font().pixelSize(), 24);
    // Index 3 is the fourth option, hence CH4 below.
    QTest::mouseClick(options[3], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_screen()->findChild<QWidget *>(SET_COPY_IN_LIST_NAME), nullptr);
    EXPECT_EQ(in_src->currentText(), QStringLiteral("CH4"));
    EXPECT_NE(in_src->grab().toImage(), ch1) << "the box shows the chosen channel";

    names_chan_set(chan_slot_of(CHAN_TYPE_INPUT, 3), "Lead vocal left");
    // Entering again reloads the names. The choice stays on the same channel, so its text changes
    // to the new name.
    set_copy_page_desc.enter(page);
    auto *dd = dynamic_cast<dropdown_t *>(in_src);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(in_src->currentText(), QStringLiteral("Lead vocal left"));
    // The long name is cut before the arrow: text in the text area, nothing in the gap.
    const QRect text = dropdown_text_rect(dd);
    const QRect arrow = dropdown_arrow_rect(dd);
    // QRect::right() is the last column inside, so this asks for at least one free column. Text
    // ending in column 99 needs an arrow starting at 101 or later, leaving column 100 as the gap.
    ASSERT_LT(text.right() + 1, arrow.left());
    const QImage img = in_src->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Counts bright pixels, red and green both above 200, from column x0 to x1 inclusive.
    const auto ink_in = [&img](int x0, int x1) {
        int n = 0;
        for (int y = 2; y < img.height() - 2; ++y) // inside the border
            for (int x = x0; x <= x1; ++x)
                n += qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) > 200;
        return n;
    };
    EXPECT_GT(ink_in(text.left(), text.right()), 0);
    EXPECT_EQ(ink_in(text.right() + 1, arrow.left() - 1), 0);
}

} // namespace
