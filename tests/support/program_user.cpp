// A user of the real executable, loaded into it by the tests (LD_PRELOAD) as a library of its own:
// once the device list shows a mixer it taps that row and "Connect", as a user would, and on
// SIGUSR1 it closes the window. It prints "program user: ..." for each thing it did. Nothing of
// it is part of the program: it reaches the screen only through Qt.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

constexpr int PROGRAM_USER_LOOK_MS = 50;

std::atomic<bool> program_user_close_asked{false};
bool program_user_connected = false;

void program_user_on_signal(int)
{
    program_user_close_asked.store(true);
}

// The first row of the device list that shows a device (its address is a property of the row).
QAbstractButton *program_user_device_row()
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *row = qobject_cast<QAbstractButton *>(w);
        if (row && row->isVisible() && row->property("devlist_ip").isValid())
            return row;
    }
    return nullptr;
}

// The button whose label reads text, among the children of root.
QAbstractButton *program_user_button(QWidget *root, const char *text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == QString::fromUtf8(text))
            if (auto *button = qobject_cast<QAbstractButton *>(label->parentWidget()))
                return button;
    return nullptr;
}

void program_user_look()
{
    if (program_user_close_asked.exchange(false)) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                std::printf("program user: closing the window\n");
                std::fflush(stdout);
                w->close();
            }
        }
    }
    if (program_user_connected)
        return;
    QAbstractButton *row = program_user_device_row();
    if (!row)
        return;
    QAbstractButton *connect = program_user_button(row->window(), "Connect");
    if (!connect)
        return;
    row->click();
    connect->click();
    program_user_connected = true;
    std::printf("program user: tapped Connect\n");
    std::fflush(stdout);
}

// Called by Qt when the program makes its application object.
void program_user_start()
{
    struct sigaction sa {};
    sa.sa_handler = program_user_on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
    auto *look = new QTimer(QCoreApplication::instance());
    QObject::connect(look, &QTimer::timeout, look, program_user_look);
    look->start(PROGRAM_USER_LOOK_MS);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(program_user_start)
