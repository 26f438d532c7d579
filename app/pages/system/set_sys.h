// The SYSTEM entry of the settings menu: a grid of menu buttons, each opening a panel in
// place of the grid (network, lock, recording, headphones, language, device name and
// firmware) or the factory-reset dialog.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/ui/choice_group.h"
#include "app/ui/page.h"
#include "app/widgets/toggle.h"

constexpr int32_t SET_SYS_MENU_COUNT = 7;
// Longest device name accepted, in bytes.
constexpr int32_t SET_SYS_DEVNAME_MAX = 32;
constexpr int32_t SET_SYS_LANG_SIZE = 12;

enum set_sys_action_t : int32_t {
    SET_SYS_ACTION_NETWORK = 0,
    SET_SYS_ACTION_RESET = 1,
    SET_SYS_ACTION_LOCK = 2,
    SET_SYS_ACTION_RECORD = 3,
    SET_SYS_ACTION_PHONES = 4,
    SET_SYS_ACTION_LANGUAGE = 5,
    SET_SYS_ACTION_VERSION = 6,
};

struct set_sys_menu_row_t {
    int32_t action;
    const char *label; // text key
};

extern const std::array<set_sys_menu_row_t, SET_SYS_MENU_COUNT> set_sys_menu;

struct set_sys_t {
    QWidget *page;
    QWidget *group; // child group of the panels
    QWidget *menu_panel;
    std::array<toggle_t *, SET_SYS_MENU_COUNT> menu_buttons;
    QWidget *net_panel;
    QLabel *net_title;
    QWidget *net_close;
    QWidget *net_container;
    QWidget *lock_panel;
    QLabel *lock_title;
    QWidget *lock_close;
    QWidget *pwd_button;
    QWidget *lock_button;
    QWidget *rec_panel;
    QLabel *rec_title;
    QWidget *rec_close;
    QWidget *rec_container;
    QWidget *phones_panel;
    QLabel *phones_title;
    QWidget *phones_close;
    QWidget *phones_container;
    QWidget *lang_panel;
    QLabel *lang_title;
    QWidget *lang_close;
    toggle_t *english_button;
    toggle_t *chinese_button;
    choice_group_ptr_t lang_group;
    QLabel *restart_notice;
    QWidget *ver_panel;
    QLabel *ver_title;
    QWidget *ver_close;
    QLabel *devname_caption;
    QLabel *devname_value;
    QLabel *fw_caption;
    QLabel *fw_value;
};

// The record of the page while it exists, else NULL. The controls are named after their places
// in the record (menu buttons with their index, "menu_buttons[0]").
set_sys_t *set_sys_get_rec();

void set_sys_create(QWidget *page, int32_t id);
int32_t set_sys_enter(QWidget *page);
void set_sys_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);

// A tap on one of the page's buttons: menu buttons, close buttons, "PASSWROD..." and "LOCK".
void set_sys_button_cb(set_sys_t *rec, QWidget *obj);
void set_sys_language_cb(choice_group_t *group, QWidget *obj);
// The language toggle of the language the settings file holds; NULL for any other value.
QWidget *set_sys_saved_language_button(const set_sys_t *rec);
void set_sys_devname_clicked_cb(set_sys_t *rec);
void set_sys_devname_done_cb(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text);

// Values of the mixer's DEVNAME and FW_VER; nothing before the page is built.
void set_sys_set_device_name(const char *name);
void set_sys_set_firmware(const char *version);

extern const page_desc_t set_sys_page_desc;
