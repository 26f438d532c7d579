// The network settings of the mixer: the wired LAN (DHCP or a fixed address) and the wireless
// LAN as access point or as station joining a scanned network. The values live in the mixer;
// the page reads them whenever it is shown and writes one group when its OK is pressed.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "app/ui/page.h"

// Buffer of one command text; a command that does not fit is not sent.
constexpr int32_t NETWORK_CMD_SIZE = 256;
constexpr int32_t NETWORK_AP_KEY_MIN = 8;
constexpr uint32_t NETWORK_TOAST_MS = 2000;
// Object name of the message box's full-screen catcher.
constexpr const char *NETWORK_TOAST_NAME = "network_toast";
// Initial text of the DNS labels.
constexpr const char *NETWORK_DNS_DEFAULT = "8.8.8.8";
constexpr const char *NETWORK_IP_NONE = "0.0.0.0";

// The four address labels of a group: IP address, subnet mask, gateway, DNS.
using network_ip_labels_t = std::array<QLabel *, 4>;

struct network_t {
    QWidget *page;
    QWidget *lan_dhcp;
    network_ip_labels_t lan_values;
    std::array<QLabel *, 4> lan_captions;
    QWidget *lan_ok;
    QWidget *ap_check;
    QWidget *sta_check;
    QWidget *wifi_state_button;
    QLabel *wifi_state_img;
    QWidget *mode_group;
    QWidget *ap_panel;
    QLabel *ap_ssid;
    QLabel *ap_pwd;
    QWidget *ap_ok;
    QLabel *ap_ip;
    QLabel *ap_url;
    QWidget *sta_panel;
    QLabel *sta_ssid;
    QWidget *sta_dhcp;
    network_ip_labels_t sta_values;
    QWidget *sta_ok;
    QWidget *dlg;
    QWidget *dlg_refresh;
    QWidget *dlg_cancel;
    QWidget *dlg_ok;
    QListWidget *dlg_list;
    QLabel *dlg_pwd;
    // The entered passwords; their labels show only '*'.
    std::string ap_key;
    std::string sta_key;
};

// The record of the page while it exists, else NULL. The controls are named after their places
// in the record (address labels with their index, "lan_values[0]").
network_t *network_get_rec();

void network_create(QWidget *page, int32_t id);
int32_t network_message(QWidget *page, int32_t arg);

void network_update_layout(network_t *rec);
// A tap on a group OK button, a mode check box, the Wi-Fi state button, the backdrop or a
// button of the SSID list dialog.
void network_button_cb(network_t *rec, QWidget *obj);
// A DHCP check box changed by the user.
void network_mode_cb(network_t *rec, QWidget *box);
void network_value_clicked_cb(network_t *rec, QLabel *label);
void network_value_done_cb(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text);
void network_ssid_clicked_cb(network_t *rec, QListWidgetItem *item);
void network_join_selected(network_t *rec);
// A message box in colour (RGB565) over the screen for two seconds.
void network_toast(const char *text, uint16_t color);

// Core hooks: one key of a read reply; the scanned names (count names, each ended by a 0 byte,
// within length bytes); a write confirmed by the mixer. Nothing before the page exists.
void network_on_reply(const char *key, const char *value);
void network_set_ssid_list(const char *names, int32_t length, int32_t count);
void network_show_saved();

extern const page_desc_t network_page_desc;
