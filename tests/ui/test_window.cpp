// The window as input hardware: keypad codes, the wheel as encoder 0 (angle accumulation, sign,
// one step per 120) but over a widget that scrolls by itself, the middle button, touch drags
// clamped to the client area, the layers, closing, and the main loop's wait.
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/base/app_timer.h"
#include "app/model/param_store.h"
#include "app/protocol/link_events.h"
#include "app/protocol/media.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_pace.h"
#include "app/protocol/sync_send.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

namespace {

std::vector<uint32_t> encoder_keys;

void record_encoder_key(uint32_t key)
{
    encoder_keys.push_back(key);
}

// A widget on the screen that records the positions of the mouse events it receives.
class touch_probe : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<QPoint> positions;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        ++presses;
        positions.push_back(mapTo(window(), e->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent *e) override { positions.push_back(mapTo(window(), e->position().toPoint())); }
    void mouseReleaseEvent(QMouseEvent *e) override { positions.push_back(mapTo(window(), e->position().toPoint())); }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        encoder_keys.clear();
        window_set_encoder_cb(record_encoder_key);
        probe = new touch_probe(window_screen());
        probe->setGeometry(window_screen()->rect());
        probe->show();
    }
    void TearDown() override
    {
        delete probe;
        window_set_encoder_cb(nullptr);
    }

    void wheel(int angle)
    {
        const QPointF pos(100, 100);
        QWheelEvent e(pos, probe->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(probe, &e);
    }

    touch_probe *probe = nullptr;
};

TEST_F(WindowTest, ClientAreaScreenAndTitle)
{
    QWidget *w = window_get();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
    EXPECT_EQ(window_screen()->geometry(), w->rect());
    EXPECT_EQ(w->windowTitle(), QString("Vellanto"));
    EXPECT_EQ(window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false), nullptr) << "one window per run";
}

TEST_F(WindowTest, KeysReachTheKeypadWithItsCodes)
{
    struct case_t {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        uint32_t code;
    };
    const case_t cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, 8}, {Qt::Key_Return, Qt::NoModifier, 10},
        {Qt::Key_Enter, Qt::KeypadModifier, 10}, {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_PageUp, Qt::NoModifier, 11},   {Qt::Key_PageDown, Qt::NoModifier, 9},
        {Qt::Key_End, Qt::NoModifier, 3},       {Qt::Key_Home, Qt::NoModifier, 2},
        {Qt::Key_Left, Qt::NoModifier, 20},     {Qt::Key_Up, Qt::NoModifier, 17},
        {Qt::Key_Right, Qt::NoModifier, 19},    {Qt::Key_Down, Qt::NoModifier, 18},
        {Qt::Key_Delete, Qt::NoModifier, 127},  {Qt::Key_A, Qt::NoModifier, 'a'},
        {Qt::Key_A, Qt::ShiftModifier, 'a'},    {Qt::Key_Z, Qt::NoModifier, 'z'},
        {Qt::Key_F1, Qt::NoModifier, 112},      {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_5, Qt::NoModifier, '5'},       {Qt::Key_Space, Qt::NoModifier, ' '},
    };
    for (const case_t &c : cases) {
        uint32_t key = 0;
        bool pressed = false;
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        QApplication::sendEvent(probe, &press);
        window_keypad_read(&key, &pressed);
        EXPECT_EQ(key, c.code) << "Qt key " << c.key;
        EXPECT_TRUE(pressed);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.mods);
        QApplication::sendEvent(probe, &release);
        window_keypad_read(&key, &pressed);
        EXPECT_EQ(key, c.code);
        EXPECT_FALSE(pressed);
    }
}

TEST_F(WindowTest, WheelAnglesAddUpToOneStepPer120)
{
    const uint32_t L = WINDOW_KEY_LEFT;
    const uint32_t R = WINDOW_KEY_RIGHT;
    struct case_t {
        std::vector<int> angles; // each case ends on a whole number of steps
        std::vector<uint32_t> keys;
    };
    const case_t cases[] = {
        {{120}, {L}},                 // one notch away from the user: +1
        {{-120}, {R}},                // one notch towards the user: -1
        {{360}, {L, L, L}},           // a fast notch of three steps
        {{60, 60}, {L}},              // a high-resolution wheel: half notches
        {{-30, -30, -30, -30}, {R}},  // a touchpad's small steps
        {{40, 40, -40, -40}, {}},     // back and forth within one step
        {{100, 100, -80, -120}, {L, R}},
    };
    for (const case_t &c : cases) {
        encoder_keys.clear();
        for (int a : c.angles)
            wheel(a);
        EXPECT_EQ(encoder_keys, c.keys);
    }
}

// A widget that records the wheel angles it receives.
class wheel_probe : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<int> angles;

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        angles.push_back(e->angleDelta().y());
        e->accept();
    }
};

// The wheel over a widget marked as scrolling by itself, or over a child of it, goes to that
// widget (through its own event filters) and turns no encoder; beside it the encoder turns.
TEST_F(WindowTest, TheWheelOverAWidgetThatScrollsReachesItAndTurnsNoEncoder)
{
    wheel_probe list(probe);
    list.setGeometry(0, 0, 50, 50);
    QWidget row(&list);
    row.setGeometry(0, 0, 50, 20);
    list.show();
    window_set_wheel_scrolls(&list);
    int filtered = 0;
    struct counter_t : QObject {
        int *n;
        explicit counter_t(int *count) : n(count) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            *n += e->type() == QEvent::Wheel;
            return false;
        }
    } counter(&filtered);
    list.installEventFilter(&counter);
    const auto wheel_over = [](QWidget *w, int angle) {
        const QPointF pos(5, 5);
        QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    wheel_over(&list, 120);
    wheel_over(&row, -240);
    EXPECT_EQ(list.angles, (std::vector<int>{120, -240}));
    EXPECT_EQ(filtered, 2) << "the widget's own filters see the wheel";
    EXPECT_TRUE(encoder_keys.empty());
    wheel(120);
    EXPECT_EQ(encoder_keys, std::vector<uint32_t>{WINDOW_KEY_LEFT}) << "beside it the wheel turns the encoder";
    EXPECT_EQ(list.angles.size(), 2u);
}

TEST_F(WindowTest, WheelStepsReachThePageAsEncoderZero)
{
    static std::vector<std::pair<uint16_t, int16_t>> steps;
    steps.clear();
    struct page_t {
        static void create(QWidget *, int32_t) {}
        static void encoder(QWidget *, uint16_t enc, int16_t delta) { steps.emplace_back(enc, delta); }
    };
    const page_desc_t home = {.id = PAGE_ID_HOME, .name = "home", .create = page_t::create, .encoder = page_t::encoder};
    const app_ui_t saved = app_ui();
    ui_start_install();
    page_registry_init();
    page_register(&home);
    ui_root_create();
    page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
    app_encoder_init();

    wheel(120);
    wheel(-240);
    EXPECT_EQ(steps, (std::vector<std::pair<uint16_t, int16_t>>{{0, 1}, {0, -1}, {0, -1}}));

    delete app_root;
    delete busy_overlay;
    app_root = nullptr;
    app_top_container = nullptr;
    page_registry_init();
    app_ui_install(&saved);
    link_events_install(nullptr);
    app_notices_install(nullptr);
    mixer_reports_install(nullptr);
    panel_ui_install(nullptr);
}

TEST_F(WindowTest, EncoderKeysMapToSteps)
{
    EXPECT_EQ(app_encoder_step(WINDOW_KEY_LEFT), 1);
    EXPECT_EQ(app_encoder_step(WINDOW_KEY_RIGHT), -1);
    for (uint32_t other : {uint32_t(WINDOW_KEY_ENTER), uint32_t(WINDOW_KEY_UP), uint32_t(WINDOW_KEY_DOWN), 0u, uint32_t('a')})
        EXPECT_EQ(app_encoder_step(other), 0) << other;
}

TEST_F(WindowTest, MiddleButtonIsTheEncodersButtonNotATouch)
{
    QTest::mousePress(probe, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(window_encoder_pressed());
    QTest::mouseRelease(probe, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(window_encoder_pressed());
    EXPECT_EQ(encoder_keys, (std::vector<uint32_t>{WINDOW_KEY_ENTER}));
    QTest::mouseClick(probe, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(probe->presses, 0) << "only the left button touches";
    QTest::mouseClick(probe, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(probe->presses, 1);
}

TEST_F(WindowTest, DragLeavingTheWindowIsClampedToTheClientArea)
{
    QWidget *w = window_get();
    auto send = [&](QEvent::Type type, QPoint in_window, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(probe->mapFrom(w, in_window)), QPointF(w->mapToGlobal(in_window)), button,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(probe, &e);
    };
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {1500, -20}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {-7, 900}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {640, 400}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {2000, 2000}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(probe->positions, (std::vector<QPoint>{{10, 10}, {1279, 0}, {0, 799}, {640, 400}, {1279, 799}}));
}

TEST_F(WindowTest, LayersStayFullSizeAndTheSystemLayerOnTop)
{
    auto *top = new QPushButton(window_get());
    auto *sys = new QPushButton(window_get());
    window_layer_add(sys, WINDOW_LAYER_SYS);
    window_layer_add(top, WINDOW_LAYER_TOP);
    window_layer_raise(top);
    EXPECT_EQ(top->geometry(), window_get()->rect());
    EXPECT_EQ(sys->geometry(), window_get()->rect());
    const QObjectList &order = window_get()->children();
    EXPECT_LT(order.indexOf(window_screen()), order.indexOf(top));
    EXPECT_LT(order.indexOf(top), order.indexOf(sys)) << "a raised toast stays below a notice";
    delete top;
    delete sys;
}

// A widget that counts how often it is painted.
class paint_probe : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// A paint probe on the screen, drawn once, its frame period over and its count cleared.
std::unique_ptr<paint_probe> settled_paint_probe()
{
    auto painted = std::make_unique<paint_probe>(window_screen());
    painted->setGeometry(10, 10, 50, 50);
    painted->show();
    // Whatever was pending is drawn first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted->paints > 0; }, 1000));
    QTest::qWait(2 * WINDOW_FRAME_MS);
    painted->paints = 0;
    return painted;
}

TEST_F(WindowTest, ABurstOfChangesIsDrawnOncePerFrame)
{
    const std::unique_ptr<paint_probe> painted = settled_paint_probe();
    // A hundred changes, each followed by the events the loop handles: a frame for the first, and
    // at most one per frame period after it.
    QElapsedTimer clock;
    clock.start();
    constexpr int CHANGES = 100;
    for (int i = 0; i < CHANGES; ++i) {
        painted->update();
        QCoreApplication::processEvents();
    }
    const qint64 took = clock.elapsed();
    EXPECT_LE(painted->paints, took / WINDOW_FRAME_MS + 2) << "in " << took << " ms";
    // The last change is drawn when its frame comes.
    const int before = painted->paints;
    painted->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted->paints > before; }, 1000));
}

// While the link delivers a burst of answers, a repaint waits for the burst's end, so that the
// main loop takes the answers in at the line's pace and draws them at once; it waits a frame
// period at most, however long the answers keep coming.
TEST_F(WindowTest, ARepaintWaitsForABurstOfAnswersAndAFramePeriodAtMost)
{
    const std::unique_ptr<paint_probe> painted = settled_paint_probe();
    app_ready = 1;
    sync_pace_reset();
    const std::vector<uint16_t> ids = {10, 11};
    sync_pace_batch_t batch;
    sync_pace_batch_start(batch, plat_tick_ms(), 0);
    for (uint16_t id : ids)
        sync_pace_batch_take(batch, id, true);
    sync_pace_batch_flush(batch);
    // Bytes of the answers keep coming.
    const auto bytes_come = [] { sync_pace_received(4, plat_tick_fine(), true); };

    // The burst ends before the frame period: drawn once it has.
    bytes_come();
    QElapsedTimer clock;
    clock.start();
    painted->update();
    // Each turn of the loop takes bytes, as the main loop takes them on a fast line. (A machine
    // too busy to turn the loop within a millisecond each time, or within the frame period, lets
    // the repaint go.)
    qint64 longest_turn_us = 0;
    for (qint64 last_us = 0; clock.elapsed() < WINDOW_FRAME_MS / 3;) {
        bytes_come();
        QCoreApplication::processEvents();
        const qint64 at_us = clock.nsecsElapsed() / 1000;
        longest_turn_us = std::max(longest_turn_us, at_us - last_us);
        last_us = at_us;
    }
    if (clock.elapsed() < WINDOW_FRAME_MS && longest_turn_us < 1000) {
        EXPECT_EQ(painted->paints, 0) << "drawn while the answers were coming";
    }
    for (uint16_t id : ids)
        sync_pace_answered(id, plat_tick_ms());
    sync_pace_reply_done(plat_tick_ms());
    EXPECT_FALSE(app_answers_arriving(plat_tick_ms())) << "every answer came";
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted->paints > 0; }, 1000)) << "drawn after the burst";

    // Answers that never stop coming: drawn when its frame period is over.
    QTest::qWait(2 * WINDOW_FRAME_MS);
    sync_pace_batch_start(batch, plat_tick_ms(), 0);
    sync_pace_batch_take(batch, 12, true);
    sync_pace_batch_flush(batch);
    bytes_come();
    ASSERT_TRUE(app_answers_arriving(plat_tick_ms()));
    painted->paints = 0;
    clock.restart();
    painted->update();
    while (painted->paints == 0 && clock.elapsed() < 1000) {
        bytes_come();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(painted->paints, 0) << "a stream of answers held the screen back";
    sync_pace_reset();
    app_ready = 0;
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoop)
{
    EXPECT_FALSE(window_quit());
    QCloseEvent e;
    QApplication::sendEvent(window_get(), &e);
    EXPECT_TRUE(window_quit());
}

class WindowWaitTest : public ::testing::Test {
protected:
    void SetUp() override { sem = plat_sem_create(); }
    void TearDown() override { plat_sem_destroy(sem); }
    plat_sem_t sem = nullptr;
};

TEST_F(WindowWaitTest, ReturnsAtOnceForEachCountThenTimesOut)
{
    plat_sem_post(sem);
    plat_sem_post(sem);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(window_wait(sem, 5000), -1);
    EXPECT_EQ(window_wait(sem, 5000), -1);
    EXPECT_LT(t.elapsed(), 1000);
    // Without a count it blocks for its whole time and never spins.
    QCoreApplication::processEvents();
    t.restart();
    int waits = 0;
    while (t.elapsed() < 60) {
        EXPECT_EQ(window_wait(sem, 30), 0);
        ++waits;
    }
    EXPECT_LT(waits, 20);
}

TEST_F(WindowWaitTest, WakesForAReleaseFromAnotherThread)
{
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        plat_sem_post(sem);
    });
    QElapsedTimer t;
    t.start();
    int32_t result = 0;
    while (result == 0 && t.elapsed() < 5000)
        result = window_wait(sem, 5000);
    poster.join();
    EXPECT_EQ(result, -1);
    EXPECT_LT(t.elapsed(), 4000);
}

// Input and GUI timers are handled during the wait; the wait still lasts its whole time, so the
// main loop's 20 ms senders are due on the pass after it.
TEST_F(WindowWaitTest, HandlesInputAndTimersWithoutEndingEarly)
{
    QWidget *w = window_get();
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    int fired = 0;
    QTimer::singleShot(0, w, [&fired] { ++fired; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(window_wait(sem, 40), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    uint32_t code = 0;
    bool pressed = false;
    window_keypad_read(&code, &pressed);
    EXPECT_EQ(code, uint32_t('b')) << "the input was handled during the wait";
    EXPECT_EQ(fired, 1) << "the timer ran during the wait";
}

// What the events handled during the wait bring forward ends it when it is due: a write that a
// timer marks goes out with the next run of the 20 ms senders, not after the wait's whole time.
TEST_F(WindowWaitTest, WorkBroughtForwardDuringTheWaitEndsItWhenDue)
{
    app_ready = 1;
    app_timers_clear();
    sync_cancel_all(); // what earlier tests left to send
    media_init();      // and the media state they left: a held command, records in the list ring
    media_state_get()->play_state = MEDIA_PLAY_IDLE; // as the mixer's silence leaves it
    const plat_tick_fine_t started = plat_tick_fine();
    sync_last_send_tick = started.ms;
    sync_last_send_sub_us = started.sub_us;
    ASSERT_EQ(app_due_in(plat_tick_ms()), APP_IDLE_WAIT_MS) << "nothing else is due";
    QTimer::singleShot(0, window_get(), [] { param_store_pending(10, 1); });
    constexpr uint32_t long_wait_ms = 60000;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(window_wait(sem, long_wait_ms), 0);
    EXPECT_LT(t.elapsed(), long_wait_ms / 2) << "the wait ended when the senders were due, not after its whole time";
    EXPECT_GE(plat_tick_ms() - sync_last_send_tick, SYNC_SEND_PERIOD_MS) << "and not before they were due";
    EXPECT_NE(sync_write_any, 0);
    sync_cancel_all();
    app_ready = 0;
}

} // namespace
