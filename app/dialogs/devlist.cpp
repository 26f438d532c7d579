// The device list: the dialog, the timers and read notifier of its discovery, and the choice of
// the mixer to connect to.
#include "app/dialogs/devlist.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/discovery.h"
#include "app/protocol/link.h"
#include "app/protocol/sync.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_scroll.h"
#include "app/ui/ui_util.h"
#include "app/watchdog.h"
#include "app/widgets/button.h"
#include "app/widgets/fit_label.h"
#include "platform/linux/window.h"

namespace {

constexpr uint8_t DEVLIST_DIM_OPA = 204;
constexpr int16_t DEVLIST_ROOT_GAP = 16;
constexpr int16_t DEVLIST_PANEL_PAD = 16;
constexpr int16_t DEVLIST_PANEL_RADIUS = 8;
constexpr int16_t DEVLIST_PANEL_GAP = 8;
constexpr int32_t DEVLIST_SHADOW_W = 20;
constexpr int16_t DEVLIST_ROW_PAD = 8;
constexpr int16_t DEVLIST_ROW_GAP = 16;
constexpr int16_t DEVLIST_LIST_H = 200;
constexpr uint8_t DEVLIST_LIST_BORDER_OPA = 102;
constexpr int16_t DEVLIST_BUTTON_RADIUS = 6;
constexpr int32_t DEVLIST_FONT_PX = 16;
constexpr int16_t DEVLIST_REFRESH_W = 64;
constexpr int16_t DEVLIST_REFRESH_H = 32;
constexpr int16_t DEVLIST_REFRESH_PAD = 8;
constexpr int16_t DEVLIST_ACTION_W = 80;
constexpr int16_t DEVLIST_ACTION_H = 40;
constexpr int16_t DEVLIST_ITEM_PAD = 10;
constexpr int16_t DEVLIST_ITEM_GAP = 1;
constexpr int16_t DEVLIST_ITEM_H = 48;
constexpr const char *DEVLIST_IP_PROPERTY = "devlist_ip";

const widget_class_t devlist_row_class = {"devlist_row", 200, DEVLIST_ITEM_H};

// The dialog's root: a dimmed full-screen layer that swallows taps and owns the record.
class devlist_root_t : public ui_box_t {
public:
    explicit devlist_root_t(QWidget *parent) : ui_box_t(parent) { setAttribute(Qt::WA_NoMousePropagation); }
    devlist_t rec{};
};

QPointer<devlist_root_t> devlist_root;

void devlist_row_clicked_cb(devlist_t *rec, QWidget *row)
{
    for (QWidget *other : rec->list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (widget_is_class(other, &devlist_row_class))
            ui_set_checked(other, other == row);
}

// A name as a row shows it: control characters and line breaks (a name is one line) become
// spaces.
QString devlist_shown_name(const char *name)
{
    QString text = QString::fromUtf8(name);
    for (QChar &c : text) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return text;
}

// A row's name: as wide as its text while the address after it still fits the row whole; a
// longer name ends with an ellipsis, so that the address always shows whose row it is.
class devlist_name_t : public fit_label_t {
public:
    devlist_name_t(const QString &text, QWidget *row) : fit_label_t(text, row) { setTextFormat(Qt::PlainText); }

    QWidget *addr = nullptr;

    QSize sizeHint() const override
    {
        QSize hint = fit_label_t::sizeHint();
        const int room = std::max(parentWidget()->contentsRect().width() - DEVLIST_ITEM_GAP -
                                      (addr ? addr->sizeHint().width() : 0),
                                  0);
        if (hint.width() > room) {
            // As wide as the cut name, so that the address follows it as it follows a short one.
            const QFontMetrics fm(font());
            const int cut = fm.horizontalAdvance(fm.elidedText(text(), Qt::ElideRight, room)) + 1;
            hint.setWidth(std::min(cut, room));
        }
        return hint;
    }
};

void devlist_add_row(devlist_t *rec, const devlist_entry_t &entry)
{
    auto *row = new widget_base_t(rec->list, &devlist_row_class);
    ui_set_size(row, UI_PCT(100), DEVLIST_ITEM_H);
    ui_set_pad_sides(row, DEVLIST_ITEM_PAD, DEVLIST_ITEM_PAD, 0, 0);
    ui_set_bg(row, DEVLIST_ROW_BG, UI_OPA_COVER);
    ui_set_radius(row, 0);
    ui_set_border(row, 0, 0, UI_OPA_TRANSP);
    ui_set_active_bg(row, DEVLIST_ROW_CHECKED_BG);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                DEVLIST_ITEM_GAP);
    row->setProperty(DEVLIST_IP_PROPERTY, entry.ip);

    auto *name = new devlist_name_t(devlist_shown_name(entry.name), row);
    ui_set_text_color(name, UI_COLOR_WHITE);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty label takes no room, so that the address starts where a name would.
    name->setVisible(entry.name[0] != '\0');
    QLabel *addr = nullptr;
    if (entry.name[0] == '\0') {
        addr = new QLabel(QString::fromStdString(discovery_ip_text(entry.ip)), row);
        ui_set_text_color(addr, UI_COLOR_WHITE);
    } else {
        addr = new QLabel(QString::fromStdString("(" + discovery_ip_text(entry.ip) + ")"), row);
        ui_set_text_color(addr, DEVLIST_ADDR_COLOR);
        addr->setFont(*res_font_get(DEVLIST_FONT_PX, false));
    }
    addr->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->addr = addr;
    QObject::connect(row, &widget_base_t::short_clicked, row, [rec, row] { devlist_row_clicked_cb(rec, row); });
    row->show();
}

bool devlist_has_rows(devlist_t *rec)
{
    for (QWidget *row : rec->list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (widget_is_class(row, &devlist_row_class))
            return true;
    return false;
}

// The line at the top of the list that tells how the search goes: "Searching..." while it
// runs, "No mixer found" when it ended without one; hidden while rows are listed.
void devlist_show_status(devlist_t *rec, bool searching)
{
    const char *key = searching ? DEVLIST_SEARCHING_TEXT : devlist_has_rows(rec) ? nullptr : DEVLIST_NONE_FOUND_TEXT;
    if (key)
        rec->status->setText(QString::fromUtf8(i18n_get_text(key)));
    rec->status->setVisible(key != nullptr);
}

QWidget *devlist_checked_row(devlist_t *rec)
{
    for (QWidget *row : rec->list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (widget_is_class(row, &devlist_row_class) && ui_is_checked(row))
            return row;
    return nullptr;
}

void devlist_button_cb(devlist_t *rec, QWidget *btn)
{
    if (btn == rec->refresh) {
        devlist_discover(rec);
    } else if (btn == rec->connect) {
        QWidget *row = devlist_checked_row(rec);
        if (!row)
            return;
        link_target_ip.store(row->property(DEVLIST_IP_PROPERTY).toUInt());
        sync_request_all();
        app_link_connect_watch();
        rec->root->deleteLater();
    } else if (btn == rec->demo) {
        rec->root->deleteLater();
    }
}

void devlist_discover_timer_cb(void *user, void *)
{
    devlist_discover(static_cast<devlist_t *>(user));
}

QWidget *devlist_add_button(devlist_t *rec, QWidget *row, const char *key, int16_t min_w, int16_t min_h, int16_t pad)
{
    button_t *btn = button_create(row);
    button_set_text(btn, i18n_get_text(key));
    ui_set_radius(btn, DEVLIST_BUTTON_RADIUS);
    ui_set_pad(btn, pad);
    if (QLabel *label = button_get_label(btn))
        label->setFont(*res_font_get(DEVLIST_FONT_PX, false));
    btn->setMinimumSize(min_w, min_h);
    QObject::connect(btn, &widget_base_t::short_clicked, btn, [rec, btn] { devlist_button_cb(rec, btn); });
    return btn;
}

QWidget *devlist_add_bar(QWidget *panel, uint8_t main_place)
{
    QWidget *bar = ui_box_create(panel);
    ui_set_box(bar, UI_PCT(100), UI_SIZE_CONTENT, DEVLIST_ROW_PAD, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(bar, UI_FLEX_FLOW_ROW, main_place, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, DEVLIST_ROW_GAP);
    return bar;
}

void devlist_build(QWidget *screen)
{
    auto *root = new devlist_root_t(screen);
    window_modal_mark(root);
    devlist_root = root;
    devlist_t *rec = &root->rec;
    rec->root = root;
    ui_set_floating(root, true);
    ui_set_box(root, UI_PCT(100), UI_PCT(100), 0, DEVLIST_DIM_OPA, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(root, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                DEVLIST_ROOT_GAP);

    QWidget *panel = ui_box_create(root);
    ui_set_box(panel, UI_PCT(35), UI_SIZE_CONTENT, DEVLIST_PANEL_PAD, UI_OPA_COVER, UI_COLOR_BLACK,
               DEVLIST_PANEL_RADIUS, 0);
    ui_set_flex(panel, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                DEVLIST_PANEL_GAP);
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setColor(ui_color(DEVLIST_SHADOW_COLOR));
    shadow->setBlurRadius(DEVLIST_SHADOW_W);
    shadow->setOffset(0, 0);
    panel->setGraphicsEffect(shadow);

    QWidget *header = devlist_add_bar(panel, UI_FLEX_ALIGN_SPACE_BETWEEN);
    auto *title = new QLabel(QString::fromUtf8(i18n_get_text("Device List:")), header);
    ui_set_text_color(title, UI_COLOR_WHITE);
    rec->refresh = devlist_add_button(rec, header, "Refresh", DEVLIST_REFRESH_W, DEVLIST_REFRESH_H, DEVLIST_REFRESH_PAD);

    // The rows lie in a column that scrolls when more devices answer than the list shows.
    rec->list = ui_box_create(panel);
    ui_set_box(rec->list, UI_SIZE_UNSET, UI_SIZE_UNSET, 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(rec->list, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    rec->status = new QLabel(rec->list);
    rec->status->setObjectName(QString::fromLatin1(DEVLIST_STATUS_NAME));
    rec->status->setAlignment(Qt::AlignCenter);
    rec->status->setFixedHeight(DEVLIST_ITEM_H);
    rec->status->setFont(*res_font_get(DEVLIST_FONT_PX, false));
    ui_set_text_color(rec->status, DEVLIST_ADDR_COLOR);
    // The dialog opens to search: the first search starts as soon as it has been drawn.
    devlist_show_status(rec, true);
    QScrollArea *scroll = ui_scroll_create(panel, rec->list);
    ui_set_size(scroll, UI_PCT(100), DEVLIST_LIST_H);
    ui_set_border(scroll, 1, UI_COLOR_WHITE, DEVLIST_LIST_BORDER_OPA);

    QWidget *buttons = devlist_add_bar(panel, UI_FLEX_ALIGN_SPACE_AROUND);
    rec->connect = devlist_add_button(rec, buttons, "Connect", DEVLIST_ACTION_W, DEVLIST_ACTION_H, 0);
    rec->demo = devlist_add_button(rec, buttons, "Demo", DEVLIST_ACTION_W, DEVLIST_ACTION_H, 0);

    root->show();
    root->raise();
    delay_call_for(root, devlist_discover_timer_cb, rec, nullptr, DEVLIST_FIRST_DISCOVERY_MS);
}

// One discovery in flight, owned by the dialog's root, so that it ends with the dialog. The
// requests go out at once; DEVLIST_SETTLE_MS later the replies are collected as they arrive
// until DEVLIST_SILENCE_MS pass without a new device, the table is full or DEVLIST_SEARCH_MAX_MS
// have passed since the requests, whatever else arrives; then the list is filled. The main
// loop goes on meanwhile: the screen answers and the link keeps running.
class devlist_search_t : public QObject {
public:
    devlist_search_t(devlist_t *dialog, int request_sock) : QObject(dialog->root), rec(dialog), sock(request_sock)
    {
        table.reserve(DISCOVERY_MAX_DEVICES);
        settle.setSingleShot(true);
        silence.setSingleShot(true);
        deadline.setSingleShot(true);
        connect(&settle, &QTimer::timeout, this, [this] { collect(); });
        connect(&silence, &QTimer::timeout, this, [this] { finish(); });
        connect(&deadline, &QTimer::timeout, this, [this] { finish(); });
        settle.start(static_cast<int>(DEVLIST_SETTLE_MS));
        deadline.start(static_cast<int>(DEVLIST_SEARCH_MAX_MS));
    }
    ~devlist_search_t() override
    {
        notifier.reset();
        discovery_stop(sock);
    }

    bool running = true;  // until the list is filled

private:
    // The settling time is over: replies that came meanwhile wait in the socket.
    void collect()
    {
        if (sock < 0) {
            finish();
            return;
        }
        notifier = std::make_unique<QSocketNotifier>(sock, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this] { receive(); });
        silence.start(static_cast<int>(DEVLIST_SILENCE_MS));
    }

    // The datagrams waiting in the socket; only a new device restarts the silence, so that a
    // peer sending anything else cannot keep the search going.
    void receive()
    {
        const size_t known = table.size();
        int32_t received = 0;
        const discovery_rx_t rx = discovery_receive(sock, table, &received);
        if (table.size() > known)
            silence.start(static_cast<int>(DEVLIST_SILENCE_MS));
        if (rx != DISCOVERY_RX_WAITING)
            finish();
    }

    void finish()
    {
        running = false;
        settle.stop();
        silence.stop();
        deadline.stop();
        if (notifier)
            notifier->setEnabled(false);
        devlist_add_rows(table);
        devlist_show_status(rec, false);
        deleteLater();
    }

    devlist_t *rec;
    int sock;
    std::vector<devlist_entry_t> table;
    QTimer settle;
    QTimer silence;
    QTimer deadline;
    std::unique_ptr<QSocketNotifier> notifier;
};

QPointer<devlist_search_t> devlist_search;

} // namespace

int (*devlist_search_start)() = discovery_start;

void devlist_open()
{
    link_target_ip.store(0);
    app_link_alive = 0;
    sync_cancel_all();
    if (devlist_root) {
        devlist_root->raise();
        return;
    }
    if (QWidget *screen = window_screen())
        devlist_build(screen);
}

bool devlist_is_open()
{
    return !devlist_root.isNull();
}

void devlist_discover(devlist_t *rec)
{
    delete devlist_search;
    for (QWidget *row : rec->list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (widget_is_class(row, &devlist_row_class))
            delete row;
    devlist_search = new devlist_search_t(rec, devlist_search_start());
    devlist_show_status(rec, true);
}

void devlist_add_rows(std::span<const devlist_entry_t> table)
{
    if (!devlist_root)
        return;
    for (const devlist_entry_t &entry : table)
        devlist_add_row(&devlist_root->rec, entry);
    devlist_show_status(&devlist_root->rec, devlist_is_searching());
}

bool devlist_is_searching()
{
    return devlist_search && devlist_search->running;
}
