// The start-up splash: a frameless picture window that fades in on the millisecond tick, holds,
// and ends its own event loop when its time is over. Each step of the fade is handed to the
// window system at once.
#include "platform/linux/splash.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>

#include "platform/linux/posix/plat.h"

namespace {

class splash_window : public QSplashScreen {
public:
    splash_window(const QPixmap &picture, QEventLoop *fade_loop)
        : QSplashScreen(picture, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint), loop(fade_loop)
    {
        setObjectName(QString::fromLatin1(SPLASH_OBJECT_NAME));
        setWindowOpacity(0.0);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + (area.width() - picture.width()) / 2, area.y() + (area.height() - picture.height()) / 2);
        }
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), SPLASH_CORNER / 2.0,
                               SPLASH_CORNER / 2.0);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
        created = plat_tick_ms();
        timer.setInterval(SPLASH_TIMER_MS);
        connect(&timer, &QTimer::timeout, this, [this] { step(); });
        timer.start();
    }

protected:
    // A click does not close the splash: it keeps its time.
    void mousePressEvent(QMouseEvent *) override {}

private:
    // Fades in until SPLASH_FADE_MS, then holds fully opaque for SPLASH_HOLD_MS and ends.
    void step()
    {
        const uint32_t now = plat_tick_ms();
        if (!holding) {
            const uint32_t elapsed = now - created;
            setWindowOpacity(splash_alpha(elapsed) / 255.0);
            // The new opacity waits in the window system's output queue until something sends it;
            // nothing is drawn during the fade, so it would wait until the splash is gone.
            QGuiApplication::sync();
            if (elapsed >= SPLASH_FADE_MS) {
                holding = true;
                hold_start = now;
            }
            return;
        }
        if (now - hold_start >= SPLASH_HOLD_MS) {
            timer.stop();
            hide();
            loop->quit();
        }
    }

    QEventLoop *loop;
    QTimer timer;
    uint32_t created = 0;
    uint32_t hold_start = 0;
    bool holding = false;
};

} // namespace

uint8_t splash_alpha(uint32_t elapsed_ms)
{
    if (elapsed_ms >= SPLASH_FADE_MS)
        return 255;
    return static_cast<uint8_t>(elapsed_ms * 255 / SPLASH_FADE_MS);
}

void splash_show()
{
    splash_show_picture(SPLASH_PICTURE);
}

void splash_show_picture(const char *path)
{
    const QPixmap picture(QString::fromUtf8(path ? path : ""));
    if (picture.isNull()) {
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("无法加载位图资源"));
        return;
    }
    QEventLoop loop;
    splash_window window(picture, &loop);
    window.show();
    loop.exec();
}
