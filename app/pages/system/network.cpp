// The network page: LAN and wireless LAN settings read from and written to the mixer as
// key=value text, the SSID list dialog and the page's own message box.
#include "app/pages/system/network.h"
#include "app/pages/system/network_check_style.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QRadioButton>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/protocol/request.h"
#include "app/protocol/util.h"
#include "app/ui/choice_group.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_scroll.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/secret_field.h"
#include "platform/linux/window.h"

namespace {

// The record of the page while it exists, else NULL.
network_t *network_rec = nullptr;

constexpr uint16_t NETWORK_DISABLED_BG = UI_COLOR_GREY_51;
constexpr uint16_t NETWORK_STATUS_GREY = UI_COLOR_GREY_64;
constexpr uint16_t NETWORK_ROW_BG = UI_COLOR_GREY_19;
constexpr uint16_t NETWORK_ROW_CHECKED_BG = UI_COLOR_KELLY_GREEN;
constexpr uint16_t NETWORK_TOAST_BG = UI_COLOR_GREY_25;
constexpr int16_t NETWORK_CAPTION_W = 160;
constexpr int16_t NETWORK_OK_MIN_W = 120;
constexpr const char *NETWORK_IMG_CONN = "res/setting/png_icon_wifi_conn.png";
constexpr const char *NETWORK_IMG_DISCONN = "res/setting/png_icon_wifi_disconn.png";
// The item data role that marks a row of the SSID list as chosen. network_ssid_clicked_cb sets it
// and network_join_selected reads it.
constexpr int NETWORK_ROW_CHECKED = Qt::UserRole;

// A label that reports taps to the page.
class network_value_label_t : public QLabel {
public:
    network_value_label_t(QWidget *parent, network_t *r) : QLabel(parent), rec(r) {}

protected:
    // Accepting the press makes Qt send the release here too, even when the finger has moved off
    // the label.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Counts as a tap only when released inside the label, so sliding off cancels it.
        if (rect().contains(event->position().toPoint()))
            network_value_clicked_cb(rec, this);
    }

private:
    network_t *rec;
};

// The dialog's backdrop: a tap on it (not on the dialog's panel) closes the dialog.
class network_backdrop_t : public ui_box_t {
public:
    network_backdrop_t(QWidget *parent, network_t *r) : ui_box_t(parent), rec(r) {}

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Passes the backdrop itself as the target; it is stored as rec->dlg, which
        // network_button_cb treats like Cancel.
        if (rect().contains(event->position().toPoint()))
            network_button_cb(rec, this);
    }

private:
    network_t *rec;
};

// A box that takes the taps that land on it, so that they do not reach what lies beneath.
class network_sink_t : public ui_box_t {
public:
    explicit network_sink_t(QWidget *parent) : ui_box_t(parent) {}

protected:
    // An ignored mouse event goes on to the parent widget. Accepting both events keeps a tap on
    // the dialog's panel from reaching the backdrop and closing the dialog.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

QWidget *network_box(QWidget *parent, int16_t w, int16_t h, int16_t pad)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, pad, UI_OPA_TRANSP, 0, 0, 0);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so the helpers
    // show each widget explicitly.
    box->show();
    return box;
}

QLabel *network_label(QWidget *parent, const char *text, int32_t px, uint16_t color)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setFont(*res_font_get(px, false));
    ui_set_text_color(label, color);
    label->show();
    return label;
}

// All push buttons of the page end in network_button_cb, which tells them apart by pointer. Each
// one therefore has to be stored in the record to have an effect.
QWidget *network_button(network_t *rec, QWidget *parent, const char *text)
{
    button_t *b = button_create(parent);
    button_set_text(b, i18n_get_text(text));
    QObject::connect(b, &widget_base_t::short_clicked, b, [rec, b] { network_button_cb(rec, b); });
    b->show();
    return b;
}

// A row with its OK button at the right end; the button comes back through out_ok, which must not
// be NULL.
QWidget *network_ok_row(network_t *rec, QWidget *parent, QWidget **out_ok)
{
    QWidget *row = network_box(parent, UI_PCT(100), UI_SIZE_CONTENT, 4);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_END, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    *out_ok = network_button(rec, row, "OK");
    ui_set_size(*out_ok, NETWORK_OK_MIN_W, 48);
    return row;
}

// Makes a round mode button or a square DHCP box. The shape also picks the handler: round ones go
// to network_button_cb, square ones to network_mode_cb.
QWidget *network_check(network_t *rec, QWidget *parent, const char *text, bool round)
{
    QAbstractButton *box = round ? static_cast<QAbstractButton *>(new QRadioButton(parent))
                                 : static_cast<QAbstractButton *>(new QCheckBox(parent));
    // With Qt's own exclusion off, network_set_mode alone decides which mode is checked. A tap on
    // the mode already checked clears it for a moment, and the handler checks it again.
    if (auto *radio = qobject_cast<QRadioButton *>(box))
        radio->setAutoExclusive(false);
    box->setStyle(network_check_style());
    box->setText(QString::fromUtf8(i18n_get_text(text)));
    box->setFont(*res_font_get(20, false));
    ui_set_text_color(box, UI_COLOR_WHITE);
    box->show();
    // Qt emits clicked for a tap but not for setChecked, so a box changed from a mixer reply does
    // not run the tap handlers, which would blank the addresses just received.
    if (round)
        QObject::connect(box, &QAbstractButton::clicked, box, [rec, box] { network_button_cb(rec, box); });
    else
        QObject::connect(box, &QAbstractButton::clicked, box, [rec, box] { network_mode_cb(rec, box); });
    return box;
}

// A caption 160 wide and a value label taking the rest of the row.
QLabel *network_add_row(network_t *rec, QWidget *parent, const char *caption, const char *value,
                        QLabel **out_caption)
{
    QWidget *row = network_box(parent, UI_PCT(100), UI_SIZE_CONTENT, 4);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    QLabel *cap = network_label(row, i18n_get_text(caption), 20, UI_COLOR_WHITE);
    ui_set_width(cap, NETWORK_CAPTION_W);
    // Only the LAN rows keep their captions; other callers pass NULL.
    if (out_caption)
        *out_caption = cap;
    auto *label = new network_value_label_t(row, rec);
    label->setText(QString::fromUtf8(value));
    label->setFont(*res_font_get(20, false));
    ui_set_text_color(label, UI_COLOR_BLACK);
    ui_set_box(label, -1, UI_SIZE_CONTENT, 4, UI_OPA_COVER, UI_COLOR_WHITE, 6, 0);
    label->show();
    return label;
}

// Fills values in the order IP, mask, gateway, DNS. The reply table and network_send_group use the
// same indices, so the order must not change in one place alone.
void network_add_ip_rows(network_t *rec, QWidget *parent, network_ip_labels_t *values,
                         std::array<QLabel *, 4> *captions)
{
    static constexpr const char *caps[4] = {"IP address:", "Subnet mask:", "Gateway:", "DNS:"};
    for (size_t i = 0; i < 4; ++i)
        (*values)[i] = network_add_row(rec, parent, caps[i], i == 3 ? NETWORK_DNS_DEFAULT : NETWORK_IP_NONE,
                                       captions ? &(*captions)[i] : nullptr);
}

// True for the eight address labels of LAN and Station, whose text network_value_done_cb checks
// before accepting it.
bool network_is_ip_label(const network_t *rec, const QLabel *label)
{
    for (size_t i = 0; i < 4; ++i)
        if (rec->lan_values[i] == label || rec->sta_values[i] == label)
            return true;
    return false;
}

// The stored password behind a label, or NULL for a label that holds plain text. The page uses it
// both to choose the editor and to decide where the result goes.
std::string *network_key_of(network_t *rec, const QWidget *label)
{
    if (label == rec->ap_pwd)
        return &rec->ap_key;
    if (label == rec->dlg_pwd)
        return &rec->sta_key;
    return nullptr;
}

void network_group_enable(network_ip_labels_t &values, bool enabled)
{
    for (QLabel *l : values) {
        // A disabled Qt widget gets no mouse events, so this also stops the addresses from being
        // edited while DHCP is on; the grey background shows it.
        l->setEnabled(enabled);
        ui_set_bg(l, enabled ? UI_COLOR_WHITE : NETWORK_DISABLED_BG, UI_OPA_COVER);
    }
}

std::string network_text(const QLabel *label)
{
    return label->text().toStdString();
}

const char *network_on_off(const QWidget *box)
{
    return ui_is_checked(box) ? "on" : "off";
}

// Sends a formatted command unless it does not fit its buffer.
void network_send(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void network_send(const char *fmt, ...)
{
    char buf[NETWORK_CMD_SIZE];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs without its terminator, so a result equal
    // to the buffer size is already cut short. Such a command is dropped whole, since a partial
    // one would lose settings at its end.
    if (n < 0 || n >= NETWORK_CMD_SIZE)
        return;
    req_kv_write(buf);
}

// Sends one DHCP state and four addresses as key=value lines. The head ends in the DHCP key and
// may carry lines before it: Station passes WIFI_MODE=sta there, LAN only ETH_DHCP=. The address
// lines are sent whether DHCP is on or off.
void network_send_group(const char *head, const QWidget *dhcp, const network_ip_labels_t &v, const char *ip_key,
                        const char *mask_key, const char *gw_key, const char *dns_key)
{
    // The temporary strings behind c_str() live until the end of this full statement, so they are
    // still valid while the text is formatted.
    network_send("%s%s\n%s%s\n%s%s\n%s%s\n%s%s\n", head, network_on_off(dhcp), ip_key, network_text(v[0]).c_str(),
                 mask_key, network_text(v[1]).c_str(), gw_key, network_text(v[2]).c_str(), dns_key,
                 network_text(v[3]).c_str());
}

// Sets both buttons, so exactly one mode is checked afterwards. It does not switch the panel;
// network_update_layout has to follow.
void network_set_mode(network_t *rec, bool station)
{
    ui_set_checked(rec->sta_check, station);
    ui_set_checked(rec->ap_check, !station);
}

void network_show_dialog(network_t *rec)
{
    rec->dlg->show();
    rec->dlg->raise();
    // Emptied before the scan is requested, because network_set_ssid_list only appends.
    rec->dlg_list->clear();
    req_wifi_scan();
}

// The keys of a read reply and what each changes.
struct network_key_t {
    const char *key;
    // Runs only while the page exists, as network_on_reply checks the record first; value is never
    // NULL here.
    void (*apply)(network_t *rec, const char *value);
};

void network_set_label(QLabel *label, const char *value)
{
    label->setText(QString::fromUtf8(value));
}

// Maps each reply key to its control. Anything but "off" turns a DHCP box on, and anything but
// "sta" selects AP mode. The two password keys are listed but ignored, so ap_key and sta_key hold
// only what was typed on this page.
const network_key_t NETWORK_KEYS[] = {
    {"ETH_DHCP", [](network_t *r, const char *v) { ui_set_checked(r->lan_dhcp, std::strcmp(v, "off") != 0); }},
    {"ETH_IP", [](network_t *r, const char *v) { network_set_label(r->lan_values[0], v); }},
    {"ETH_NETMASK", [](network_t *r, const char *v) { network_set_label(r->lan_values[1], v); }},
    {"ETH_GATEWAY", [](network_t *r, const char *v) { network_set_label(r->lan_values[2], v); }},
    {"ETH_DNS", [](network_t *r, const char *v) { network_set_label(r->lan_values[3], v); }},
    {"WIFI_MODE", [](network_t *r, const char *v) { network_set_mode(r, std::strcmp(v, "sta") == 0); }},
    {"AP_SSID", [](network_t *r, const char *v) { network_set_label(r->ap_ssid, v); }},
    {"AP_KEY", [](network_t *, const char *) {}},
    {"STA_SSID", [](network_t *r, const char *v) { network_set_label(r->sta_ssid, v); }},
    {"STA_KEY", [](network_t *, const char *) {}},
    {"WIFI_DHCP", [](network_t *r, const char *v) { ui_set_checked(r->sta_dhcp, std::strcmp(v, "off") != 0); }},
    {"WIFI_IP", [](network_t *r, const char *v) { network_set_label(r->sta_values[0], v); }},
    {"WIFI_NETMASK", [](network_t *r, const char *v) { network_set_label(r->sta_values[1], v); }},
    {"WIFI_GATEWAY", [](network_t *r, const char *v) { network_set_label(r->sta_values[2], v); }},
    {"WIFI_DNS", [](network_t *r, const char *v) { network_set_label(r->sta_values[3], v); }},
    {"WIFI_STATE",
     [](network_t *r, const char *v) {
         const bool up = std::strcmp(v, "up") == 0;
         r->wifi_state_img->setPixmap(res_pixmap_recolor(res_path(up ? NETWORK_IMG_CONN : NETWORK_IMG_DISCONN),
                                                         up ? UI_COLOR_GREEN : UI_COLOR_RED, UI_OPA_COVER));
         // Keeps the state as a readable property beside the picture, which only shows it by shape
         // and colour.
         r->wifi_state_img->setProperty("wifi_up", up);
     }},
    {"APIP",
     [](network_t *r, const char *v) {
         // Rebuilds the whole text, prefix included, so repeated replies do not pile up.
         r->ap_ip->setText(QStringLiteral("IP: ") + QString::fromUtf8(v));
     }},
    {"DOMAIN",
     [](network_t *r, const char *v) {
         // An empty domain leaves the bare prefix instead of an address without a host.
         r->ap_url->setText(v[0] ? QStringLiteral("URL: http://%1/").arg(QString::fromUtf8(v))
                                 : QStringLiteral("URL: "));
     }},
};

// Names the controls after their places in the record, the rows of address labels with their
// index: a name only, by which a control can be found.
void network_name_controls(network_t *rec)
{
    // Reads the pointers out of the record, so it must run after all of these controls have been
    // created.
    ui_set_names({
        {rec->lan_dhcp, "lan_dhcp"},
        {rec->lan_ok, "lan_ok"},
        {rec->ap_check, "ap_check"},
        {rec->sta_check, "sta_check"},
        {rec->wifi_state_button, "wifi_state_button"},
        {rec->wifi_state_img, "wifi_state_img"},
        {rec->mode_group, "mode_group"},
        {rec->ap_panel, "ap_panel"},
        {rec->ap_ssid, "ap_ssid"},
        {rec->ap_pwd, "ap_pwd"},
        {rec->ap_ok, "ap_ok"},
        {rec->ap_ip, "ap_ip"},
        {rec->ap_url, "ap_url"},
        {rec->sta_panel, "sta_panel"},
        {rec->sta_ssid, "sta_ssid"},
        {rec->sta_dhcp, "sta_dhcp"},
        {rec->sta_ok, "sta_ok"},
        {rec->dlg, "dlg"},
        {rec->dlg_refresh, "dlg_refresh"},
        {rec->dlg_cancel, "dlg_cancel"},
        {rec->dlg_ok, "dlg_ok"},
        {rec->dlg_list, "dlg_list"},
        {rec->dlg_pwd, "dlg_pwd"},
    });
    ui_set_row_names(rec->lan_values, "lan_values");
    ui_set_row_names(rec->lan_captions, "lan_captions");
    // The Station captions have no entry, because network_create does not keep them.
    ui_set_row_names(rec->sta_values, "sta_values");
}

} // namespace

// Builds the LAN column, the wireless column and the hidden SSID dialog, then brings the visible
// state in line with the defaults: DHCP on for both and AP mode. The values themselves are
// requested later, by network_message.
void network_create(QWidget *page, int32_t)
{
    network_t *rec = page_record_new<network_t>(page);
    // The mixer's replies and the text editor's result come without a record, so their handlers
    // reach the page through this pointer.
    network_rec = rec;
    QObject::connect(page, &QObject::destroyed, [rec] {
        // The pointer is only compared, not followed, as the record may already be gone. The
        // comparison keeps the end of an old page from clearing the record of a newer one.
        if (network_rec == rec)
            network_rec = nullptr;
    });
    rec->page = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 4, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 2);
    QWidget *main_row = network_box(page, UI_PCT(100), -1, 0);
    ui_set_flex(main_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);

    QWidget *columns[2] = {};
    static constexpr const char *titles[2] = {"LAN", "Wireless LAN"};
    for (size_t i = 0; i < 2; ++i) {
        // The separator is added before the second column, which places it between the two.
        if (i == 1) {
            QWidget *sep = network_box(main_row, 1, UI_PCT(100), 0);
            ui_set_bg(sep, UI_COLOR_GREY_61, UI_OPA_COVER);
        }
        // A width of -1 takes a share of the space left, so the two columns divide the row between
        // them.
        QWidget *col = network_box(main_row, -1, UI_PCT(100), 16);
        ui_set_pad_sides(col, 32, 32, 16, 16);
        ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 8);
        QWidget *header = network_box(col, UI_PCT(100), UI_SIZE_CONTENT, 0);
        ui_set_flex(header, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
        network_label(header, i18n_get_text(titles[i]), 24, UI_COLOR_WHITE);
        columns[i] = col;
    }

    // LAN.
    rec->lan_dhcp = network_check(rec, columns[0], "Obtain an IP address automatically", false);
    ui_set_checked(rec->lan_dhcp, true);
    network_add_ip_rows(rec, columns[0], &rec->lan_values, &rec->lan_captions);
    network_ok_row(rec, columns[0], &rec->lan_ok);

    // Wireless LAN: the mode row, then the AP and Station panels.
    QWidget *mode_row = network_box(columns[1], UI_PCT(100), UI_SIZE_CONTENT, 4);
    ui_set_flex(mode_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 24);
    rec->ap_check = network_check(rec, mode_row, "AP", true);
    rec->sta_check = network_check(rec, mode_row, "Station", true);
    // An empty filler that pushes the Wi-Fi state button to the right end of the row.
    network_box(mode_row, -1, 1, 0);
    rec->wifi_state_button = network_button(rec, mode_row, "");
    ui_set_pad_sides(rec->wifi_state_button, 24, 24, 4, 4);
    rec->wifi_state_img = new QLabel(rec->wifi_state_button);
    rec->wifi_state_img->setPixmap(res_pixmap_recolor(res_path(NETWORK_IMG_DISCONN), UI_COLOR_RED, UI_OPA_COVER));
    // Taps on the picture go through to the button beneath it.
    rec->wifi_state_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->wifi_state_img->setAlignment(Qt::AlignCenter);
    rec->wifi_state_img->adjustSize();
    // Placed by hand at the button's left and top padding. The size set below adds the same
    // padding on both sides: 48 is 24 + 24 and 8 is 4 + 4, so a 32 x 32 picture gives a button of
    // 80 x 40.
    rec->wifi_state_img->move(24, 4);
    rec->wifi_state_img->show();
    // Sized by its content, the picture and the padding (the row lays it out at this size).
    ui_set_size(rec->wifi_state_button, static_cast<int16_t>(rec->wifi_state_img->width() + 48),
                static_cast<int16_t>(rec->wifi_state_img->height() + 8));

    rec->mode_group = child_group_create(columns[1]);
    ui_set_size(rec->mode_group, UI_PCT(100), UI_SIZE_UNSET);
    // The group takes the height that the mode row leaves free; its two panels share that area,
    // one shown at a time.
    ui_set_grow(rec->mode_group, 1);
    rec->mode_group->show();

    rec->ap_panel = network_box(rec->mode_group, UI_PCT(100), UI_PCT(100), 0);
    ui_set_flex(rec->ap_panel, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 8);
    child_group_add(rec->mode_group, rec->ap_panel);
    rec->ap_ssid = network_add_row(rec, rec->ap_panel, "SSID:", "", nullptr);
    rec->ap_pwd = network_add_row(rec, rec->ap_panel, "Password:", "", nullptr);
    QWidget *ap_bottom = network_box(rec->ap_panel, UI_PCT(100), UI_SIZE_CONTENT, 4);
    // In a reversed row the first child stands at the right, so the OK button is created first and
    // the status texts fill the space to its left.
    ui_set_flex(ap_bottom, UI_FLEX_FLOW_ROW_REVERSE, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                8);
    rec->ap_ok = network_button(rec, ap_bottom, "OK");
    ui_set_size(rec->ap_ok, NETWORK_OK_MIN_W, 48);
    QWidget *status = network_box(ap_bottom, -1, UI_SIZE_CONTENT, 0);
    ui_set_flex(status, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    rec->ap_ip = network_label(status, "IP: ", 20, NETWORK_STATUS_GREY);
    rec->ap_url = network_label(status, "URL: ", 20, NETWORK_STATUS_GREY);

    rec->sta_panel = network_box(rec->mode_group, UI_PCT(100), UI_PCT(100), 3);
    ui_set_flex(rec->sta_panel, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                8);
    rec->sta_panel->hide();
    child_group_add(rec->mode_group, rec->sta_panel);
    QWidget *ssid_row = network_box(rec->sta_panel, UI_PCT(100), UI_SIZE_CONTENT, 4);
    ui_set_flex(ssid_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    ui_set_width(network_label(ssid_row, i18n_get_text("SSID:"), 20, UI_COLOR_WHITE), NETWORK_CAPTION_W);
    rec->sta_ssid = network_label(ssid_row, "", 20, UI_COLOR_WHITE);
    rec->sta_dhcp = network_check(rec, rec->sta_panel, "Obtain an IP address automatically", false);
    ui_set_checked(rec->sta_dhcp, true);
    network_add_ip_rows(rec, rec->sta_panel, &rec->sta_values, nullptr);
    network_ok_row(rec, rec->sta_panel, &rec->sta_ok);
    // The Station button is still unchecked from its creation, so setting this one is enough to
    // make AP the mode.
    ui_set_checked(rec->ap_check, true);
    child_group_select(rec->mode_group, rec->ap_panel);

    // SSID list dialog over the main row.
    auto *backdrop = new network_backdrop_t(page, rec);
    ui_set_box(backdrop, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_floating(backdrop, true);
    ui_set_flex(backdrop, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 16);
    rec->dlg = backdrop;
    auto *panel = new network_sink_t(backdrop);
    ui_set_box(panel, UI_PCT(50), UI_PCT(80), 16, UI_OPA_COVER, UI_COLOR_BLACK, 8, 0);
    ui_set_flex(panel, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 8);
    auto *glow = new QGraphicsDropShadowEffect(panel);
    glow->setBlurRadius(20);
    // With no offset the blurred shadow spreads evenly to all sides and looks like a glow.
    glow->setOffset(0, 0);
    glow->setColor(ui_color(UI_COLOR_GREEN));
    panel->setGraphicsEffect(glow);
    panel->show();
    QWidget *dlg_head = network_box(panel, UI_PCT(100), UI_SIZE_CONTENT, 8);
    ui_set_flex(dlg_head, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                16);
    network_label(dlg_head, i18n_get_text("SSID List:"), 20, UI_COLOR_WHITE);
    rec->dlg_refresh = network_button(rec, dlg_head, "Refresh");
    ui_set_size(rec->dlg_refresh, UI_PCT(25), 40);
    rec->dlg_refresh->setMinimumWidth(64);
    rec->dlg_list = new QListWidget(panel);
    rec->dlg_list->setFont(*res_font_get(20, false));
    rec->dlg_list->setFrameShape(QFrame::NoFrame);
    // Qt's own selection is off; the chosen row is marked by item data and background in
    // network_ssid_clicked_cb.
    rec->dlg_list->setSelectionMode(QAbstractItemView::NoSelection);
    rec->dlg_list->viewport()->setAutoFillBackground(false);
    ui_scroll_enable(rec->dlg_list);
    ui_set_box(rec->dlg_list, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_border(rec->dlg_list, 1, UI_COLOR_GREY_61, 102);
    rec->dlg_list->show();
    QObject::connect(rec->dlg_list, &QListWidget::itemClicked, rec->dlg_list,
                     [rec](QListWidgetItem *item) { network_ssid_clicked_cb(rec, item); });
    rec->dlg_pwd = network_add_row(rec, panel, "Password:", "", nullptr);
    QWidget *dlg_buttons = network_box(panel, UI_PCT(100), UI_SIZE_CONTENT, 0);
    ui_set_flex(dlg_buttons, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_AROUND, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 16);
    rec->dlg_cancel = network_button(rec, dlg_buttons, "Cancel");
    rec->dlg_ok = network_button(rec, dlg_buttons, "OK");
    for (QWidget *b : {rec->dlg_cancel, rec->dlg_ok}) {
        ui_set_size(b, UI_PCT(25), 40);
        b->setMinimumWidth(80);
    }
    backdrop->hide();
    network_name_controls(rec);
    // Comes last, because it touches controls from both columns and from the dialog.
    network_update_layout(rec);
}

network_t *network_get_rec()
{
    return network_rec;
}

// Brings the page up to date on a message: closes the dialog and asks the mixer for its settings.
// The answers arrive later, key by key, through network_on_reply. A page without a record is left
// alone.
int32_t network_message(QWidget *page, int32_t)
{
    network_t *rec = page_record_get<network_t>(page);
    if (!rec)
        return 0;
    rec->dlg->hide();
    req_network_read();
    network_update_layout(rec);
    return 0;
}

// Derives what is enabled and shown from the check boxes alone, so it can be called after any
// change and as often as needed. If neither mode is checked, the panel on show stays.
void network_update_layout(network_t *rec)
{
    network_group_enable(rec->lan_values, !ui_is_checked(rec->lan_dhcp));
    network_group_enable(rec->sta_values, !ui_is_checked(rec->sta_dhcp));
    if (ui_is_checked(rec->ap_check)) {
        child_group_select(rec->mode_group, rec->ap_panel);
        // The SSID dialog opens from this button, so it can be reached only in Station mode.
        rec->wifi_state_button->hide();
    } else if (ui_is_checked(rec->sta_check)) {
        child_group_select(rec->mode_group, rec->sta_panel);
        rec->wifi_state_button->show();
    }
    for (QLabel *l : {rec->ap_ssid, rec->ap_pwd, rec->dlg_pwd})
        l->setEnabled(true);
}

// Handles the mode buttons, the push buttons and the dialog's backdrop. An object that matches no
// control does nothing.
void network_button_cb(network_t *rec, QWidget *obj)
{
    if (obj == rec->ap_check || obj == rec->sta_check) {
        network_set_mode(rec, obj == rec->sta_check);
        network_update_layout(rec);
    } else if (obj == rec->wifi_state_button) {
        network_show_dialog(rec);
    } else if (obj == rec->dlg_refresh) {
        // The old names go first, since the result of the new scan is appended to the list.
        rec->dlg_list->clear();
        req_wifi_scan();
    } else if (obj == rec->dlg || obj == rec->dlg_cancel) {
        rec->dlg->hide();
    } else if (obj == rec->lan_ok) {
        network_send_group("ETH_DHCP=", rec->lan_dhcp, rec->lan_values, "ETH_IP=", "ETH_NETMASK=", "ETH_GATEWAY=",
                           "ETH_DNS=");
    } else if (obj == rec->ap_ok) {
        // The key is empty until a password is typed here, because the mixer's AP_KEY reply is not
        // stored. Changing only the SSID therefore also needs the password entered again. Nothing
        // is sent when it is too short.
        if (rec->ap_key.size() < static_cast<size_t>(NETWORK_AP_KEY_MIN)) {
            network_toast(i18n_get_text("Password must be at least 8 characters!"), UI_COLOR_RED);
            return;
        }
        network_send("WIFI_MODE=ap\nAP_SSID=%s\nAP_KEY=%s\n", network_text(rec->ap_ssid).c_str(),
                     rec->ap_key.c_str());
    } else if (obj == rec->sta_ok) {
        // Sends the mode and the addresses only. The network's name and password go out from
        // network_join_selected.
        network_send_group("WIFI_MODE=sta\nWIFI_DHCP=", rec->sta_dhcp, rec->sta_values, "WIFI_IP=",
                           "WIFI_NETMASK=", "WIFI_GATEWAY=", "WIFI_DNS=");
    } else if (obj == rec->dlg_ok) {
        network_join_selected(rec);
    }
}

// Runs after a tap on one of the two DHCP boxes; a box other than the LAN one is taken as the
// Station's.
void network_mode_cb(network_t *rec, QWidget *box)
{
    // Switching DHCP on replaces all four addresses, DNS included, with the placeholder. Switching
    // it off leaves the texts as they are, ready to be edited.
    if (ui_is_checked(box)) {
        network_ip_labels_t &values = box == rec->lan_dhcp ? rec->lan_values : rec->sta_values;
        for (QLabel *l : values)
            l->setText(QString::fromUtf8(NETWORK_IP_NONE));
    }
    network_update_layout(rec);
}

// Password labels open the secret editor, all others the plain text editor with their present
// text. Both editors report to network_value_done_cb.
void network_value_clicked_cb(network_t *rec, QLabel *label)
{
    if (network_key_of(rec, label)) {
        secret_field_edit(label, network_value_done_cb);
        return;
    }
    const QByteArray text = label->text().toUtf8();
    textentry_open(network_value_done_cb, nullptr, label, 0xFFFF,
                   TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY, rec, text.constData());
}

// Takes the record from network_rec and not from the user pointer, so a result that arrives after
// the page is gone finds NULL and is dropped.
void network_value_done_cb(QWidget *obj, uint16_t, uint8_t, void *, const char *text)
{
    network_t *rec = network_rec;
    auto *label = qobject_cast<QLabel *>(obj);
    if (!rec || !label)
        return;
    if (std::string *key = network_key_of(rec, label)) {
        *key = text;
        // The password itself stays in the record; the label is given only its length.
        secret_field_show(label, key->size());
        return;
    }
    // An invalid address is dropped without a message and the label keeps its old text. SSIDs are
    // not checked.
    if (network_is_ip_label(rec, label) && !util_ipv4_is_valid(text))
        return;
    label->setText(QString::fromUtf8(text));
}

// Visits all rows, so that choosing one clears the one before. Rows are compared by item and not
// by name, so two networks with the same name are not both marked.
void network_ssid_clicked_cb(network_t *rec, QListWidgetItem *item)
{
    for (int i = 0; i < rec->dlg_list->count(); ++i) {
        QListWidgetItem *row = rec->dlg_list->item(i);
        const bool checked = row == item;
        row->setData(NETWORK_ROW_CHECKED, checked);
        row->setBackground(ui_color(checked ? NETWORK_ROW_CHECKED_BG : NETWORK_ROW_BG));
    }
}

// Joins the first marked row, of which there is at most one. With no row marked, nothing is sent
// and the dialog just closes.
void network_join_selected(network_t *rec)
{
    for (int i = 0; i < rec->dlg_list->count(); ++i) {
        QListWidgetItem *row = rec->dlg_list->item(i);
        if (!row->data(NETWORK_ROW_CHECKED).toBool())
            continue;
        const QByteArray name = row->text().toUtf8();
        // Shows the new name at once, without waiting for a reply from the mixer.
        rec->sta_ssid->setText(row->text());
        network_send("WIFI_MODE=sta\nSTA_SSID=%s\nSTA_KEY=%s\n", name.constData(), rec->sta_key.c_str());
        break;
    }
    rec->dlg->hide();
}

// Shows a message above everything on the screen. The catcher spans the whole screen and swallows
// taps until it is deleted after NETWORK_TOAST_MS. Its parent is the screen, not the page, so it
// does not depend on the page's layout.
void network_toast(const char *text, uint16_t color)
{
    QWidget *screen = window_screen();
    auto *catcher = new network_sink_t(screen);
    catcher->setObjectName(NETWORK_TOAST_NAME);
    ui_set_box(catcher, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_floating(catcher, true);
    ui_set_flex(catcher, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    catcher->setGeometry(screen->rect());
    QWidget *box = ui_box_create(catcher);
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 16, UI_OPA_COVER, NETWORK_TOAST_BG, 8, 1);
    ui_set_border(box, 1, color, UI_OPA_COVER);
    auto *shadow = new QGraphicsDropShadowEffect(box);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    shadow->setColor(ui_color(color));
    box->setGraphicsEffect(shadow);
    box->show();
    QLabel *label = network_label(box, text, 24, color);
    label->setAlignment(Qt::AlignCenter);
    label->adjustSize();
    label->move(16, 16);
    // The label stands at 16, 16 and the box adds 32 each way, which leaves a margin of 16 on all
    // sides: a label of 300 x 60 gives a box of 332 x 92.
    box->setFixedSize(label->width() + 32, label->height() + 32);
    catcher->show();
    catcher->raise();
    delay_call_for(
        catcher, [](void *a, void *) { static_cast<QWidget *>(a)->deleteLater(); }, catcher, nullptr,
        NETWORK_TOAST_MS);
}

// Takes one key of a read reply at a time, so a full read calls it repeatedly. Keys that are not
// in the table change nothing.
void network_on_reply(const char *key, const char *value)
{
    network_t *rec = network_rec;
    if (!rec || !key || !value)
        return;
    for (const network_key_t &k : NETWORK_KEYS) {
        if (std::strcmp(k.key, key) == 0) {
            k.apply(rec, value);
            break;
        }
    }
    // Needed after each key, as a DHCP or mode value changes which labels are enabled and which
    // panel is shown.
    network_update_layout(rec);
}

// Appends the names of a scan, packed one after another with a zero byte between them. It stops at
// count names or at length bytes, whichever comes first. With "home" and "cafe" in 10 bytes, pos
// goes from 0 to 5 to 10 and two rows are added.
void network_set_ssid_list(const char *names, int32_t length, int32_t count)
{
    network_t *rec = network_rec;
    if (!rec || !names)
        return;
    int32_t pos = 0;
    for (int32_t i = 0; i < count && pos < length; ++i) {
        // The search for the zero byte is limited to the bytes left, so a last name without a
        // terminator is still read within length.
        const size_t n = strnlen(names + pos, static_cast<size_t>(length - pos));
        // Giving the list as parent inserts the item at the end and makes the list its owner;
        // clear() deletes it later.
        auto *item = new QListWidgetItem(QString::fromUtf8(names + pos, static_cast<qsizetype>(n)), rec->dlg_list);
        item->setSizeHint(QSize(0, rec->dlg_list->fontMetrics().height() + 16));
        item->setBackground(ui_color(NETWORK_ROW_BG));
        item->setForeground(ui_color(UI_COLOR_WHITE));
        // New rows start unmarked, so OK joins nothing until a row is tapped.
        item->setData(NETWORK_ROW_CHECKED, false);
        // Steps over the name and its zero byte. An empty name still moves on by one, so the loop
        // cannot stand still.
        pos += static_cast<int32_t>(n) + 1;
    }
}

// Confirms a save only while the network page exists; otherwise nothing is shown.
void network_show_saved()
{
    if (network_rec)
        network_toast(i18n_get_text("Configuration saved!\nTake effect after reboot!"), UI_COLOR_GREEN);
}

// Hands the page system two entry points: create builds the controls once for each page, and
// message closes the dialog and reads the settings again.
const page_desc_t network_page_desc = {
    .id = PAGE_ID_NETWORK,
    .name = "network",
    .create = network_create,
    .message = network_message,
};
