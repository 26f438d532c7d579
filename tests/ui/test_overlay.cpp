// Overlays: toast timing on the injected tick, its font, its place, modal and non-modal taps;
// the busy overlay; the model-mismatch notice; delayed calls, their order and their context.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ui/overlay.h"
#include "app/ui/ui_util.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

namespace {

// The time the toasts see. It moves only when a test sets it, so limits can be checked to the
// millisecond without waiting.
uint32_t fake_now = 0;
uint32_t fake_tick()
{
    return fake_now;
}

// The label and the timer are found by type beneath the holder that toast_show returns, so the
// tests need no names for them.
QLabel *toast_label(QWidget *holder)
{
    return holder->findChild<QLabel *>();
}

QTimer *toast_timer(QWidget *holder)
{
    return holder->findChild<QTimer *>();
}

// A button as large as the screen lies below the toast, and clicks counts the taps that get
// through to it. Time comes from fake_tick, and tick_to runs the check by hand.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_now = 100000;
        plat_tick_set_source(fake_tick);
        button = new QPushButton("below", window_screen());
        button->setGeometry(window_screen()->rect());
        button->show();
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    // The toast box is kept from one toast to the next, so it is hidden here, or a modal one could
    // take the taps of the next test.
    void TearDown() override
    {
        toast_hide();
        delete button;
        plat_tick_set_source(nullptr);
    }

    // Runs the toast's 100 ms check at the tick now.
    void tick_to(uint32_t now)
    {
        // The new time has to be set before the check reads it. Calling the callback directly
        // means that no event loop has to run.
        fake_now = now;
        toast_timer_cb();
    }

    QPushButton *button = nullptr;
    int clicks = 0;
};

TEST_F(ToastTest, HidesOnceItsTimeIsOver)
{
    QWidget *holder = toast_show("SAVED", 0x07E0, 1500, nullptr, false);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->isVisible());
    EXPECT_EQ(toast_label(holder)->text(), QString("SAVED"));
    // The holder covers the whole window, not just the text, which lets a modal toast stop taps
    // anywhere.
    EXPECT_EQ(holder->geometry(), window_get()->rect());
    EXPECT_TRUE(toast_timer(holder)->isActive());
    EXPECT_EQ(toast_timer(holder)->interval(), int(TOAST_TIMER_MS));
    // Shown at 100000 for 1500 ms: at 101499 the toast still stands, and at 101500 it goes, so the
    // limit itself counts as over.
    tick_to(100000 + 1499);
    EXPECT_TRUE(holder->isVisible());
    tick_to(100000 + 1500);
    EXPECT_FALSE(holder->isVisible());
    EXPECT_FALSE(toast_timer(holder)->isActive()) << "the timer runs only while a toast shows";
}

TEST_F(ToastTest, SecondToastReplacesTextColourAndRestartsTheTime)
{
    QWidget *holder = toast_show("FIRST", 0xF800, 1500, nullptr, false);
    // Copied before the second toast, because the same label is used again and its palette
    // changes.
    const QPalette first = toast_label(holder)->palette();
    tick_to(101000);
    toast_show("SECOND", 0x07E0, 1500, nullptr, false);
    EXPECT_EQ(toast_label(holder)->text(), QString("SECOND"));
    EXPECT_NE(toast_label(holder)->palette().color(QPalette::WindowText), first.color(QPalette::WindowText));
    // The first toast would have ended at 101500. The second began at 101000 and runs to 102500,
    // so it must still show here and at 102499.
    tick_to(102000);
    EXPECT_TRUE(holder->isVisible()) << "the first toast's time no longer counts";
    tick_to(102499);
    EXPECT_TRUE(holder->isVisible());
    tick_to(102500);
    EXPECT_FALSE(holder->isVisible());
}

TEST_F(ToastTest, ZeroTimeoutHidesAtTheNextCheck)
{
    QWidget *holder = toast_show("NOW", 0xFFE0, 0, nullptr, false);
    EXPECT_TRUE(holder->isVisible());
    // The tick has not moved, so zero time has passed, which already meets a timeout of 0. The
    // toast is still visible until the check runs.
    tick_to(fake_now);
    EXPECT_FALSE(holder->isVisible());
}

TEST_F(ToastTest, TheFirstFontStaysForTheWholeRun)
{
    QFont big;
    big.setPixelSize(24);
    QWidget *holder = toast_show("A", 0xFFFF, 1000, &big, false);
    // The size is read back instead of expecting 24, because an earlier toast in the same run may
    // have settled the font already.
    const int px = toast_label(holder)->font().pixelSize();
    QFont small;
    // Chooses a size that differs from the one in use, 12 if that is 20 and otherwise 20, so a
    // change of font could not go unnoticed.
    small.setPixelSize(px == 20 ? 12 : 20);
    toast_show("B", 0xFFFF, 1000, &small, false);
    EXPECT_EQ(toast_label(holder)->font().pixelSize(), px);
}

// The one toast box shows in the middle of the screen, or centred in its lower half, as each
// toast asks, whatever the toast before it asked.
TEST_F(ToastTest, EachToastShowsAtItsOwnPlace)
{
    const QRect screen = window_get()->rect();
    const auto centre_of = [](QWidget *holder) {
        // Delivers only the pending layout requests, so the label reaches its final place without
        // running timers or other events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QLabel *label = toast_label(holder);
        return label->mapTo(window_get(), label->rect().center());
    };
    const struct {
        toast_place_t place;
        QPoint centre;
    } steps[] = {
        {TOAST_PLACE_LOW, {screen.center().x(), screen.height() * 3 / 4}},
        {TOAST_PLACE_MIDDLE, screen.center()},
        {TOAST_PLACE_LOW, {screen.center().x(), screen.height() * 3 / 4}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.place);
        QWidget *holder = toast_show_at(step.place, "WHERE", 0xFFFF, 1500, nullptr, false);
        const QPoint at = centre_of(holder);
        // Centres are whole pixels, so two pixels in all are allowed for rounding.
        EXPECT_LE((at - step.centre).manhattanLength(), 2) << at.x() << "," << at.y();
    }
    // The last step was low, so this also shows that toast_show does not inherit the place before
    // it.
    QWidget *holder = toast_show("MIDDLE", 0xFFFF, 1500, nullptr, false);
    EXPECT_LE((centre_of(holder) - screen.center()).manhattanLength(), 2) << "toast_show: the middle";
}

TEST_F(ToastTest, ModalToastTakesTapsNonModalLetsThemThrough)
{
    const QPoint centre = window_get()->rect().center();
    toast_show("MODAL", 0xFFFF, 1500, nullptr, true);
    // The click goes to the window, and Qt finds the widget under the point. Sent to the button
    // directly, it would bypass the toast. The centre hits the toast's text, the corner only the
    // holder around it.
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 0) << "a modal toast blocks the whole screen";

    toast_show("PLAIN", 0xFFFF, 1500, nullptr, false);
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    // A modal toast again, this time hidden before the tap, to show that its block ends with it.
    toast_show("MODAL", 0xFFFF, 1500, nullptr, true);
    toast_hide();
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 2) << "a hidden toast takes nothing";
}

TEST_F(ToastTest, HideWithoutAToastDoesNothing)
{
    toast_hide();
    toast_hide();
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

TEST(BusyOverlay, BuiltHiddenOnTheScreenAndTakesTapsWhenShown)
{
    auto *button = new QPushButton("below", window_screen());
    button->setGeometry(window_screen()->rect());
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    busy_create();
    ASSERT_NE(busy_overlay, nullptr);
    ASSERT_NE(busy_get_label(), nullptr);
    EXPECT_EQ(busy_get_label()->parentWidget(), busy_overlay);
    EXPECT_EQ(busy_overlay->parentWidget(), window_screen());
    // Creating the overlay must not cover the screen; the caller raises and shows it when needed.
    EXPECT_TRUE(busy_overlay->isHidden());
    const ui_style_t *s = ui_style_find(busy_overlay);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->main.bg_opa, BUSY_BG_OPA);
    EXPECT_EQ(s->main.bg_color, 0x0000);

    // The overlay and the button are siblings on the screen, and the one higher in the stack takes
    // the tap.
    busy_overlay->raise();
    busy_get_label()->setText("CALLING SCENE 3...");
    busy_overlay->show();
    EXPECT_EQ(busy_overlay->geometry(), window_screen()->rect());
    EXPECT_TRUE(busy_get_label()->isVisible());
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
    busy_overlay->hide();
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    delete busy_overlay;
    // Deleting the widget does not change the global pointer. It is cleared by hand before
    // busy_get_label is asked again, and so that later code finds no dangling overlay.
    busy_overlay = nullptr;
    EXPECT_EQ(busy_get_label(), nullptr) << "the label goes with the overlay";
    delete button;
}

TEST(MismatchNotice, StaysAboveToastsAndTakesEveryTap)
{
    auto *button = new QPushButton("below", window_screen());
    button->setGeometry(window_screen()->rect());
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    // The notice comes first and the toast second, so the newer widget would lie on top if the
    // notice did not stay above it.
    model_mismatch_notice();
    QWidget *toast = toast_show("LATER", 0xFFFF, 1500, nullptr, false);
    QWidget *top = window_get()->childAt(5, 5);
    ASSERT_NE(top, nullptr);
    QWidget *notice = top;
    // childAt returns the innermost widget at the point, so this climbs to the ancestor directly
    // under the window. That one can be compared with the toast's holder and the screen, which it
    // must not be.
    while (notice->parentWidget() != window_get())
        notice = notice->parentWidget();
    EXPECT_NE(notice, toast);
    EXPECT_NE(notice, window_screen());
    EXPECT_EQ(notice->geometry(), window_get()->rect());
    QTest::mouseClick(window_get()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);

    toast_hide();
    // The notice is hidden so that it does not take the taps of later tests.
    notice->hide();
    delete button;
}

std::vector<int> delay_log;

void delay_record(void *a, void *b)
{
    // Logs the sum, which shows that both pointers arrived. They are read only when the call runs,
    // so the integers must live until then.
    delay_log.push_back(*static_cast<int *>(a) + *static_cast<int *>(b));
}

int delay_again_count = 0;
void delay_again(void *, void *)
{
    // Schedules itself from inside its own call until the count reaches 3.
    if (++delay_again_count < 3)
        delay_call(delay_again, nullptr, nullptr, 0);
}

TEST(DelayCall, ZeroDelayRunsOnTheNextPassOnce)
{
    delay_log.clear();
    int a = 1;
    int b = 2;
    delay_call(delay_record, &a, &b, 0);
    EXPECT_TRUE(delay_log.empty()) << "never from inside the call";
    QCoreApplication::processEvents();
    EXPECT_EQ(delay_log, (std::vector<int>{3}));
    // A second pass would log another 3 if the call were repeated.
    QCoreApplication::processEvents();
    EXPECT_EQ(delay_log, (std::vector<int>{3}));
}

TEST(DelayCall, RunsAfterItsDelay)
{
    delay_log.clear();
    int a = 5;
    int b = 0;
    delay_call(delay_record, &a, &b, 20);
    QCoreApplication::processEvents();
    EXPECT_TRUE(delay_log.empty());
    QElapsedTimer t;
    t.start();
    // WaitForMoreEvents sleeps until something happens instead of spinning, and the limit of 10
    // seconds is checked after each wake.
    while (delay_log.empty() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(delay_log, (std::vector<int>{5}));
}

TEST(DelayCall, MayScheduleItselfAgain)
{
    delay_again_count = 0;
    delay_call(delay_again, nullptr, nullptr, 0);
    // Three passes could be enough for three runs; the spare ones would reveal a fourth.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(delay_again_count, 3);
}

TEST(DelayCall, DroppedWhenItsContextDied)
{
    delay_log.clear();
    int a = 1;
    int b = 1;
    auto context = std::make_unique<QObject>();
    delay_call_for(context.get(), delay_record, &a, &b, 0);
    // The context dies after scheduling but before the event pass, so the call must be dropped
    // even though its arguments are still alive.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delay_log.empty());

    // The same call with a living context does run, so the empty log above comes from the dead
    // context. A single 2 also shows that the dropped call does not turn up late.
    auto alive = std::make_unique<QObject>();
    delay_call_for(alive.get(), delay_record, &a, &b, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(delay_log, (std::vector<int>{2}));
}

} // namespace
