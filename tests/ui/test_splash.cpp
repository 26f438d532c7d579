// The splash: its picture, window kind, rounded corners and place; the fade on the injected
// tick, the hold and the close that ends splash_show; a picture that cannot be loaded. On an X
// server (the OnX11 cases, run under Xvfb) the fade must reach the server while it runs.
#include <QApplication>
#include <QBitmap>
#include <QMessageBox>
#include <QScreen>
#include <QSplashScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

#include "platform/linux/posix/plat.h"
#include "platform/linux/splash.h"
#include "platform/linux/window.h"

namespace {

uint32_t fake_now = 0;
uint32_t fake_tick()
{
    return fake_now;
}

QSplashScreen *find_splash()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == SPLASH_OBJECT_NAME && w->isVisible())
            return qobject_cast<QSplashScreen *>(w);
    return nullptr;
}

bool opacity_is(QWidget *w, int alpha)
{
    return std::abs(w->windowOpacity() - alpha / 255.0) < 0.002;
}

// The window's opacity (0..255) as the X server holds it, -1 while the property is not set. It is
// read on a connection of its own: a request on the program's connection would send whatever the
// program still holds back, and hide the fault.
int x_server_alpha(xcb_connection_t *c, xcb_window_t window)
{
    static const char name[] = "_NET_WM_WINDOW_OPACITY";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return -1;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> prop(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!prop || xcb_get_property_value_length(prop.get()) != 4)
        return -1;
    uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(prop.get()), sizeof value);
    return static_cast<int>(std::lround(value / double(UINT32_MAX) * 255.0));
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_now = 50000;
        plat_tick_set_source(fake_tick);
    }
    void TearDown() override
    {
        plat_tick_set_source(nullptr);
        QApplication::setActiveWindow(window_get());  // the program's window is active again
    }
};

} // namespace

TEST(SplashAlpha, RisesOverTheFadeThenHolds)
{
    const struct {
        uint32_t elapsed;
        uint8_t alpha;
    } cases[] = {{0, 0}, {16, 4}, {500, 127}, {999, 254}, {1000, 255}, {2500, 255}, {100000, 255}};
    for (const auto &c : cases)
        EXPECT_EQ(splash_alpha(c.elapsed), c.alpha) << c.elapsed;
}

TEST_F(Splash, ShowsThePictureFadesInHoldsAndCloses)
{
    bool driven = false;
    QObject guard;  // an upper bound: a splash that never closes ends the test instead of hanging it
    QTimer::singleShot(10000, &guard, [] { fake_now += 100000; });
    QTimer::singleShot(0, [&] {
        QSplashScreen *s = find_splash();
        if (!s) {
            ADD_FAILURE() << "no splash shown";
            fake_now += 100000;  // let splash_show end
            return;
        }
        const QImage expected(QString::fromUtf8(SPLASH_PICTURE));
        EXPECT_EQ(s->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(s->size(), expected.size());
        EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(s->windowType(), Qt::SplashScreen) << "no taskbar entry";
        const QRegion mask = s->mask();
        EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "rounded corner";
        EXPECT_FALSE(mask.contains(QPoint(s->width() - 1, s->height() - 1)));
        EXPECT_TRUE(mask.contains(QPoint(s->width() / 2, 0)));
        EXPECT_TRUE(mask.contains(QPoint(s->width() / 2, s->height() / 2)));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_LE(std::abs(s->geometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(s->geometry().center().y() - screen.center().y()), 1);
        EXPECT_TRUE(opacity_is(s, 0));

        fake_now += 500;
        EXPECT_TRUE(QTest::qWaitFor([s] { return opacity_is(s, 127); }, 2000)) << s->windowOpacity();
        fake_now += 600;
        EXPECT_TRUE(QTest::qWaitFor([s] { return opacity_is(s, 255); }, 2000));
        // The hold counts from the step that ended the fade; a few steps short of it, it stays.
        fake_now += SPLASH_HOLD_MS - 1;
        QTest::qWait(4 * SPLASH_TIMER_MS);
        EXPECT_TRUE(s->isVisible()) << "closed before its time";
        driven = true;
        fake_now += 1;
    });
    splash_show();
    EXPECT_TRUE(driven);
    EXPECT_EQ(find_splash(), nullptr) << "the splash is gone once splash_show returns";
}

TEST_F(Splash, FadeReachesTheXServerWhileItRunsOnX11)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under Xvfb by the ui_tests_on_x11 test)";
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> observer(xcb_connect(nullptr, nullptr),
                                                                                 &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(observer.get()), 0);
    bool driven = false;
    QObject guard;
    QTimer::singleShot(10000, &guard, [] { fake_now += 100000; });
    QTimer::singleShot(0, [&] {
        QSplashScreen *s = find_splash();
        if (!s) {
            ADD_FAILURE() << "no splash shown";
            fake_now += 100000;
            return;
        }
        const auto window = static_cast<xcb_window_t>(s->winId());
        for (const int alpha : {127, 255}) {
            fake_now += alpha == 127 ? 500 : 600;
            EXPECT_TRUE(QTest::qWaitFor([s, alpha] { return opacity_is(s, alpha); }, 2000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return x_server_alpha(observer.get(), window) == alpha; }, 2000))
                << "the X server still has " << x_server_alpha(observer.get(), window) << " for " << alpha;
        }
        driven = true;
        fake_now += 100000;
    });
    splash_show();
    EXPECT_TRUE(driven);
}

TEST_F(Splash, MissingPictureIsReportedAndStartUpGoesOn)
{
    bool reported = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box";
            return;
        }
        EXPECT_EQ(box->windowTitle(), QStringLiteral("错误"));
        EXPECT_EQ(box->text(), QStringLiteral("无法加载位图资源"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(find_splash(), nullptr);
        reported = true;
        box->accept();
    });
    splash_show_picture(":/app/no_such_picture.png");
    EXPECT_TRUE(reported);
}
