// The debug dialog: its controls and their start values, OK writing every control into its
// option flag, Cancel, closing and Esc leaving the flags alone, the port and baud texts, and
// the list of serial devices.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/base/options.h"
#include "platform/linux/debugdlg.h"
#include "platform/linux/window.h"

namespace fs = std::filesystem;

namespace {

// Runs the debug dialog modally, works its controls from a queued callback and checks what reaches
// the app_opt globals. Each dialog test hands run_dialog a function that must end the dialog;
// inside it, control looks widgets up by number. The dialog and the tests share those globals, so
// the fixture copies them before a test and puts them back afterwards. The serial port listing is
// tested apart, on a temporary directory tree with no dialog.
struct flags_t {
    uint8_t no_spectrum, no_online_lock, heartbeat, no_reconnect, print_bt_data, print_tx, print_rx,
        take_over_panel, print_writes;
    char com_name[APP_OPT_COM_NAME_SIZE];
    int32_t baud;
};

flags_t save_flags()
{
    // The initialisers are positional and must follow the field order of flags_t. Two swapped
    // flags would still compile, as all nine have the same type. The empty braces zero com_name,
    // because an array member cannot be initialised from another array; the copy below fills it.
    flags_t f{app_opt_no_spectrum, app_opt_no_online_lock, app_opt_heartbeat, app_opt_no_reconnect,
              app_opt_print_bt_data, app_opt_print_tx, app_opt_print_rx, app_opt_take_over_panel,
              app_opt_print_writes, {}, app_opt_baud};
    std::memcpy(f.com_name, app_opt_com_name, sizeof f.com_name);
    return f;
}

void restore_flags(const flags_t &f)
{
    app_opt_no_spectrum = f.no_spectrum;
    app_opt_no_online_lock = f.no_online_lock;
    app_opt_heartbeat = f.heartbeat;
    app_opt_no_reconnect = f.no_reconnect;
    app_opt_print_bt_data = f.print_bt_data;
    app_opt_print_tx = f.print_tx;
    app_opt_print_rx = f.print_rx;
    app_opt_take_over_panel = f.take_over_panel;
    app_opt_print_writes = f.print_writes;
    std::memcpy(app_opt_com_name, f.com_name, sizeof f.com_name);
    app_opt_baud = f.baud;
}

// Builds the object name from the number, so 105 looks up "debugdlg_105". The result is null when
// no child has that name, and also when the child is not a T.
template <typename T>
T *control(QDialog *d, int32_t id)
{
    return d->findChild<T *>(QStringLiteral("debugdlg_%1").arg(id));
}

// Runs the dialog; act gets it once it is shown and must end it. Returns debugdlg_run's result.
int32_t run_dialog(const std::function<void(QDialog *)> &act)
{
    // Queued before debugdlg_run, which does not return until the dialog ends. The timer fires
    // from the dialog's own event loop, when the dialog is already the active modal widget.
    QTimer::singleShot(0, [act] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        act(d);
        // A failed ASSERT inside act leaves only act, with the dialog still open. Rejecting it
        // here lets debugdlg_run return, so the test fails instead of hanging.
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            d->reject();
        }
    });
    return debugdlg_run();
}

// Replaces the combo box's text as typing does (the length limit applies).
void type_into(QComboBox *combo, const QString &text)
{
    // Emptied first because insert adds to the text already there.
    combo->lineEdit()->clear();
    combo->lineEdit()->insert(text);
}

// Clicks a check box on its indicator.
void click_box(QCheckBox *box)
{
    // Without a point, mouseClick aims at the widget's centre. On a box 200 px wide that may lie
    // to the right of a short label, where a check box ignores clicks.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// TearDown runs even when an ASSERT ends the test early, so changed options do not reach later
// tests in the same process.
class DebugDialog : public ::testing::Test {
protected:
    void SetUp() override { saved = save_flags(); }
    void TearDown() override
    {
        restore_flags(saved);
        QApplication::setActiveWindow(window_get());  // the program's window is active again
    }
    flags_t saved{};
};

} // namespace

TEST_F(DebugDialog, ShowsItsControlsWithTheirStartValues)
{
    // The order matters: entry n is the label of box DEBUGDLG_ID_BOX_FIRST + n.
    const char *const box_texts[] = {"禁用频谱", "禁用联机锁屏", "禁用心跳包", "禁用重连", "打印蓝牙模块数据",
                                     "打印串口发送数据", "打印串口接收数据", "接管面板", "打印友好的写操作"};
    const int32_t result = run_dialog([&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("启动"));
        EXPECT_EQ(d->size(), QSize(DEBUGDLG_WIDTH, DEBUGDLG_HEIGHT));
        EXPECT_EQ(d->font().pixelSize(), DEBUGDLG_FONT_PX);
        QStringList labels;
        for (QLabel *l : d->findChildren<QLabel *>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("通信端口："))) << labels.join(',').toStdString();
        EXPECT_TRUE(labels.contains(QStringLiteral("波特率：")));

        QComboBox *port = control<QComboBox>(d, DEBUGDLG_ID_PORT);
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(port->isEditable());
        EXPECT_EQ(port->currentText(), QString::fromUtf8(app_opt_com_name));
        // The expected entries come from the same directories the dialog is expected to list, so
        // the check adapts to the machine, including one with no serial ports.
        const std::vector<std::string> present = debugdlg_serial_ports(DEBUGDLG_DEV_DIR, DEBUGDLG_SYS_TTY_DIR);
        ASSERT_EQ(port->count(), static_cast<int>(present.size()));
        for (size_t i = 0; i < present.size(); ++i)
            EXPECT_EQ(port->itemText(static_cast<int>(i)).toStdString(), present[i]);
        QComboBox *baud = control<QComboBox>(d, DEBUGDLG_ID_BAUD);
        ASSERT_NE(baud, nullptr);
        EXPECT_TRUE(baud->isEditable());
        ASSERT_EQ(baud->count(), 3);
        EXPECT_EQ(baud->itemText(0), "19200");
        EXPECT_EQ(baud->itemText(1), "115200");
        EXPECT_EQ(baud->itemText(2), "128000");
        EXPECT_EQ(baud->currentText(), "128000");
        EXPECT_EQ(control<QPushButton>(d, DEBUGDLG_ID_OK)->text(), QStringLiteral("确认"));
        EXPECT_EQ(control<QPushButton>(d, DEBUGDLG_ID_CANCEL)->text(), QStringLiteral("取消"));
        for (int32_t n = 0; n < 9; ++n) {
            QCheckBox *box = control<QCheckBox>(d, DEBUGDLG_ID_BOX_FIRST + n);
            ASSERT_NE(box, nullptr) << n;
            EXPECT_EQ(box->text(), QString::fromUtf8(box_texts[n]));
            // Rows are 30 px apart: box 0 sits at y 30 and box 8 at y 270.
            EXPECT_EQ(box->geometry(), QRect(360, 30 + 30 * n, 200, 20));
            EXPECT_EQ(box->isChecked(), n == 8) << "only the friendly write trace starts checked";
        }
        d->reject();
    });
    EXPECT_EQ(result, 0);
}

TEST_F(DebugDialog, OkUntouchedGivesTheDefaults)
{
    // Values the dialog must overwrite.
    app_opt_no_spectrum = app_opt_no_online_lock = app_opt_no_reconnect = app_opt_print_bt_data = 1;
    app_opt_print_tx = app_opt_print_rx = app_opt_take_over_panel = 1;
    // These two get 0 because an untouched OK must write 1 to them. The heartbeat box is worded as
    // a disable, so leaving it unchecked turns the flag on.
    app_opt_heartbeat = 0;
    app_opt_print_writes = 0;
    // 9600 differs from the dialog's start text. Reading 128000 after OK shows that the baud box
    // does not start from the current option, whereas the port box does.
    app_opt_baud = 9600;
    std::strcpy(app_opt_com_name, "/dev/ttyUSB0");

    const int32_t result = run_dialog([](QDialog *d) { QTest::mouseClick(control<QPushButton>(d, DEBUGDLG_ID_OK), Qt::LeftButton); });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(app_opt_com_name, "/dev/ttyUSB0");
    EXPECT_EQ(app_opt_baud, 128000);
    EXPECT_EQ(app_opt_heartbeat, 1);
    EXPECT_EQ(app_opt_print_writes, 1);
    for (uint8_t flag : {app_opt_no_spectrum, app_opt_no_online_lock, app_opt_no_reconnect, app_opt_print_bt_data,
                         app_opt_print_tx, app_opt_print_rx, app_opt_take_over_panel})
        EXPECT_EQ(flag, 0);
}

TEST_F(DebugDialog, EachBoxSetsItsFlag)
{
    struct case_t {
        int32_t id;
        uint8_t *flag;
        uint8_t when_toggled;  // the flag's value after OK with this box toggled from its start
    };
    // Seven boxes start unchecked and write 1 once toggled. Box 107 is inverted, so checking it
    // writes 0; box 113 starts checked, so toggling it clears its flag.
    const case_t cases[] = {
        {105, &app_opt_no_spectrum, 1},   {106, &app_opt_no_online_lock, 1}, {107, &app_opt_heartbeat, 0},
        {108, &app_opt_no_reconnect, 1},  {109, &app_opt_print_bt_data, 1},  {110, &app_opt_print_tx, 1},
        {111, &app_opt_print_rx, 1},      {112, &app_opt_take_over_panel, 1}, {113, &app_opt_print_writes, 0},
    };
    // The 7 is a value OK does not write, so a flag left untouched fails the comparison. Each
    // round opens a new dialog whose boxes start from fixed states, not from the flags of the
    // round before.
    for (const case_t &c : cases) {
        *c.flag = 7;
        const int32_t result = run_dialog([&](QDialog *d) {
            click_box(control<QCheckBox>(d, c.id));
            QTest::mouseClick(control<QPushButton>(d, DEBUGDLG_ID_OK), Qt::LeftButton);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(*c.flag, c.when_toggled) << "box " << c.id;
    }
}

TEST_F(DebugDialog, PortAndBaudTexts)
{
    struct case_t {
        QString port;
        QString baud;
        std::string com_name;
        int32_t baud_value;
    };
    const QString e_acute(QChar(0x00E9));
    // Both long numbers exceed the int32_t maximum: the first has exactly 11 digits, and the
    // second is cut to 12345678901. In the last row 31 characters take 62 bytes, and a 32nd would
    // need 64.
    const case_t cases[] = {
        {"/dev/ttyACM3", "115200", "/dev/ttyACM3", 115200},
        {"COM12", "19200", "COM12", 19200},
        {"/dev/ttyUSB1", "fast", "/dev/ttyUSB1", 0},          // not a number gives 0
        {"/dev/ttyUSB1", " 57600x", "/dev/ttyUSB1", 57600},   // read up to the first non-digit
        {"/dev/ttyUSB1", "99999999999", "/dev/ttyUSB1", 2147483647},  // held at the largest rate
        {"/dev/ttyUSB1", "1234567890123", "/dev/ttyUSB1", 2147483647}, // typing stops at 11 characters
        {QString(70, 'p'), "128000", std::string(63, 'p'), 128000},
        // 40 two-byte characters: cut after the last whole character within 63 bytes.
        {e_acute.repeated(40), "128000", e_acute.repeated(31).toStdString(), 128000},
    };
    for (const case_t &c : cases) {
        const int32_t result = run_dialog([&](QDialog *d) {
            type_into(control<QComboBox>(d, DEBUGDLG_ID_PORT), c.port);
            type_into(control<QComboBox>(d, DEBUGDLG_ID_BAUD), c.baud);
            QTest::mouseClick(control<QPushButton>(d, DEBUGDLG_ID_OK), Qt::LeftButton);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(std::string(app_opt_com_name), c.com_name) << c.port.toStdString();
        EXPECT_EQ(app_opt_baud, c.baud_value) << c.baud.toStdString();
    }
}

TEST_F(DebugDialog, CancelCloseAndEscLeaveTheFlags)
{
    const std::vector<std::function<void(QDialog *)>> endings = {
        [](QDialog *d) { QTest::mouseClick(control<QPushButton>(d, DEBUGDLG_ID_CANCEL), Qt::LeftButton); },
        [](QDialog *d) { d->close(); },
        [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
    };
    for (size_t i = 0; i < endings.size(); ++i) {
        // Taken anew in each round, before the dialog opens, so every ending is judged by itself.
        const flags_t before = save_flags();
        const int32_t result = run_dialog([&](QDialog *d) {
            // Port, baud and all boxes are changed before the dialog ends, so an ending that wrote
            // the options would have new values to write.
            type_into(control<QComboBox>(d, DEBUGDLG_ID_PORT), "/dev/ttyS3");
            type_into(control<QComboBox>(d, DEBUGDLG_ID_BAUD), "19200");
            for (int32_t id = DEBUGDLG_ID_BOX_FIRST; id <= DEBUGDLG_ID_BOX_LAST; ++id)
                click_box(control<QCheckBox>(d, id));
            endings[i](d);
        });
        EXPECT_EQ(result, 0) << "ending " << i;
        const flags_t after = save_flags();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "ending " << i;
    }
}

TEST(DebugDialogPorts, ListsSerialDevicesPresentInOrder)
{
    // A writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/vellanto-ports-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    const fs::path dev = root / "dev";
    const fs::path sys = root / "sys";
    // Creates dev as well as pts; the pts/0 entry below needs its directory, because ofstream
    // creates none.
    fs::create_directories(dev / "pts");
    // Empty regular files play the devices. ttyUSBx and ttyACM lack the number that a listed name
    // ends with, and ttyUSB10 is created before ttyUSB2 to test the sorting.
    for (const char *name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1", "ttyS2", "tty0", "ttyprintk",
                             "ptmx", "ttyUSBx", "pts/0", "ttyACM"})
        std::ofstream(dev / name) << "";
    // Built-in ports: the kernel names a UART type for S0 only; S1 has type 0, S2 no description.
    fs::create_directories(sys / "ttyS0");
    fs::create_directories(sys / "ttyS1");
    std::ofstream(sys / "ttyS0" / "type") << "4\n";
    std::ofstream(sys / "ttyS1" / "type") << "0\n";

    // Numbers sort by value, so 2 comes before 10, where plain text order would reverse them. The
    // groups run USB, ACM, then built-in ports, which is not alphabetical either.
    const std::vector<std::string> expected = {(dev / "ttyUSB2").string(), (dev / "ttyUSB10").string(),
                                               (dev / "ttyACM0").string(), (dev / "ttyS0").string()};
    EXPECT_EQ(debugdlg_serial_ports(dev.c_str(), sys.c_str()), expected);
    // A device directory that does not exist gives an empty list, not an error.
    EXPECT_TRUE(debugdlg_serial_ports((root / "missing").c_str(), sys.c_str()).empty());
    fs::remove_all(root);
}
