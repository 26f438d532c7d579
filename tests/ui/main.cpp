// Runs the widget and page tests: one application object on the offscreen platform (unless
// another is asked for) and the program's window, shared by every test.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "platform/linux/window.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);

    std::unique_ptr<QWidget> window = window_init(WINDOW_WIDTH, WINDOW_HEIGHT, false);
    QApplication::setActiveWindow(window.get());
    const int result = RUN_ALL_TESTS();
    window.reset();
    return result;
}
