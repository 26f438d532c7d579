// The debug-mode start-up dialog: serial port, baud rate and nine option boxes mapped onto the
// program's option flags.
#include "platform/linux/debugdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/base/options.h"
#include "app/cmdline.h"
#include "platform/linux/posix/plat_file.h"

namespace {

// One option box: its text, the flag it sets on OK, whether the flag stores the inverse of
// the box, and whether the box starts checked.
struct debugdlg_box_t {
    const char *text;
    uint8_t *flag;
    bool inverted;
    bool checked;
};

const debugdlg_box_t debugdlg_boxes[] = {
    {"禁用频谱", &app_opt_no_spectrum, false, false},
    {"禁用联机锁屏", &app_opt_no_online_lock, false, false},
    {"禁用心跳包", &app_opt_heartbeat, true, false},
    {"禁用重连", &app_opt_no_reconnect, false, false},
    {"打印蓝牙模块数据", &app_opt_print_bt_data, false, false},
    {"打印串口发送数据", &app_opt_print_tx, false, false},
    {"打印串口接收数据", &app_opt_print_rx, false, false},
    {"接管面板", &app_opt_take_over_panel, false, false},
    {"打印友好的写操作", &app_opt_print_writes, false, true},
};
constexpr int32_t DEBUGDLG_BOX_COUNT = sizeof debugdlg_boxes / sizeof debugdlg_boxes[0];
static_assert(DEBUGDLG_BOX_COUNT == DEBUGDLG_ID_BOX_LAST - DEBUGDLG_ID_BOX_FIRST + 1);

const char *const debugdlg_bauds[] = {"19200", "115200", "128000"};
constexpr int32_t DEBUGDLG_BAUD_DEFAULT = 2;
// The kernel's text of a port's UART type: a number, in an attribute file shown as one page.
constexpr size_t DEBUGDLG_SYS_TYPE_MAX = 4096;

// Kinds of serial device in the order they are listed; built-in ports are listed only when the
// kernel knows a UART behind them (the kernel makes their nodes whether a port exists or not).
struct debugdlg_port_kind_t {
    const char *prefix;
    bool needs_uart;
};
const debugdlg_port_kind_t debugdlg_port_kinds[] = {{"ttyUSB", false}, {"ttyACM", false}, {"ttyS", true}};

QString debugdlg_object_name(int32_t id)
{
    return QStringLiteral("debugdlg_%1").arg(id);
}

// The number after the kind's prefix, or -1 when the rest of the name is not a number.
int64_t port_number(const std::string &name, size_t prefix_len)
{
    if (name.size() == prefix_len || name.size() > prefix_len + 9)
        return -1;
    int64_t n = 0;
    for (size_t i = prefix_len; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// Whether the kernel describes the port's UART with a known type (type 0: no UART).
bool uart_present(const std::filesystem::path &sys_tty_dir, const std::string &name)
{
    std::string text;
    if (plat_file_read((sys_tty_dir / name / "type").c_str(), DEBUGDLG_SYS_TYPE_MAX, text) != PLAT_FILE_OK)
        return false;
    return std::atoi(text.c_str()) != 0;
}

// Copies the UTF-8 form of text into out (size bytes), cut after the last whole character
// that fits, always terminated.
void copy_utf8(const QString &text, char *out, size_t size)
{
    QString t = text;
    QByteArray bytes = t.toUtf8();
    while (static_cast<size_t>(bytes.size()) >= size) {
        t.chop(t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = t.toUtf8();
    }
    std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    out[bytes.size()] = '\0';
}

class debugdlg_dialog : public QDialog {
public:
    debugdlg_dialog()
    {
        setWindowTitle(QStringLiteral("启动"));
        setFixedSize(DEBUGDLG_WIDTH, DEBUGDLG_HEIGHT);
        QFont font;
        font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun")});
        font.setPixelSize(DEBUGDLG_FONT_PX);
        font.setWeight(QFont::Normal);
        setFont(font);

        auto *port_label = new QLabel(QStringLiteral("通信端口："), this);
        port_label->setAlignment(Qt::AlignCenter);
        port_label->setGeometry(80, 30, 90, 30);
        port = new QComboBox(this);
        port->setObjectName(debugdlg_object_name(DEBUGDLG_ID_PORT));
        port->setEditable(true);
        port->setInsertPolicy(QComboBox::NoInsert);
        for (const std::string &p : debugdlg_serial_ports(DEBUGDLG_DEV_DIR, DEBUGDLG_SYS_TTY_DIR))
            port->addItem(QString::fromStdString(p));
        port->lineEdit()->setMaxLength(APP_OPT_COM_NAME_SIZE - 1);
        const QString current = QString::fromUtf8(app_opt_com_name);
        port->setCurrentIndex(port->findText(current));
        port->setEditText(current);
        port->setGeometry(190, 30, 130, 30);

        auto *baud_label = new QLabel(QStringLiteral("波特率："), this);
        baud_label->setAlignment(Qt::AlignCenter);
        baud_label->setGeometry(80, 80, 80, 30);
        baud = new QComboBox(this);
        baud->setObjectName(debugdlg_object_name(DEBUGDLG_ID_BAUD));
        baud->setEditable(true);
        baud->setInsertPolicy(QComboBox::NoInsert);
        for (const char *b : debugdlg_bauds)
            baud->addItem(QString::fromLatin1(b));
        baud->setCurrentIndex(DEBUGDLG_BAUD_DEFAULT);
        baud->lineEdit()->setMaxLength(DEBUGDLG_BAUD_MAX_CHARS);
        baud->setGeometry(190, 80, 130, 30);

        auto *ok = new QPushButton(QStringLiteral("确认"), this);
        ok->setObjectName(debugdlg_object_name(DEBUGDLG_ID_OK));
        ok->setGeometry(90, 140, 90, 40);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto *cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(debugdlg_object_name(DEBUGDLG_ID_CANCEL));
        cancel->setGeometry(220, 140, 90, 40);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        for (int32_t n = 0; n < DEBUGDLG_BOX_COUNT; ++n) {
            boxes[n] = new QCheckBox(QString::fromUtf8(debugdlg_boxes[n].text), this);
            boxes[n]->setObjectName(debugdlg_object_name(DEBUGDLG_ID_BOX_FIRST + n));
            boxes[n]->setGeometry(360, 30 + 30 * n, 200, 20);
            boxes[n]->setChecked(debugdlg_boxes[n].checked);
        }
    }

    // OK: the choices become the option flags, then the dialog closes.
    void accept() override
    {
        copy_utf8(port->currentText(), app_opt_com_name, APP_OPT_COM_NAME_SIZE);
        app_opt_baud = app_cmdline_number(baud->currentText().toLatin1().constData());
        for (int32_t n = 0; n < DEBUGDLG_BOX_COUNT; ++n)
            *debugdlg_boxes[n].flag = boxes[n]->isChecked() != debugdlg_boxes[n].inverted;
        QDialog::accept();
    }

private:
    QComboBox *port = nullptr;
    QComboBox *baud = nullptr;
    QCheckBox *boxes[DEBUGDLG_BOX_COUNT] = {};
};

} // namespace

int32_t debugdlg_run()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return -1;
    debugdlg_dialog dialog;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->geometry().center());
        dialog.move(frame.topLeft());
    }
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

std::vector<std::string> debugdlg_serial_ports(const char *dev_dir, const char *sys_tty_dir)
{
    struct found_t {
        size_t kind;
        int64_t number;
        std::string name;
    };
    std::vector<found_t> found;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dev_dir, ec)) {
        const std::string name = entry.path().filename().string();
        for (size_t k = 0; k < std::size(debugdlg_port_kinds); ++k) {
            const debugdlg_port_kind_t &kind = debugdlg_port_kinds[k];
            const size_t len = std::strlen(kind.prefix);
            if (name.compare(0, len, kind.prefix) != 0)
                continue;
            const int64_t number = port_number(name, len);
            if (number >= 0 && (!kind.needs_uart || uart_present(sys_tty_dir, name)))
                found.push_back({k, number, name});
            break;
        }
    }
    std::sort(found.begin(), found.end(), [](const found_t &a, const found_t &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::vector<std::string> paths;
    for (const found_t &f : found)
        paths.push_back((std::filesystem::path(dev_dir) / f.name).string());
    return paths;
}
