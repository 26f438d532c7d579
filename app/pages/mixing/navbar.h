// The navigation bar: an optional 64-pixel strip above the pages with one button per layer
// group and one for the main buses, each with thin bars that follow its channels' fader
// levels, a MEDIA and a SYSTEM button, and the link-status icon at the right end. Its texts
// are the same on every screen (they are not translated). Its lit button names the page on
// screen; the shell lights it after every page shown.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/model/chan.h"
#include "app/pages/mixing/home.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/level_bar.h"

constexpr int16_t NAVBAR_H = 64;
constexpr int16_t NAVBAR_PAD = 2;
constexpr int16_t NAVBAR_PAD_LEFT = 4;
constexpr uint16_t NAVBAR_BG = UI_COLOR_GREY_25;
constexpr int16_t NAVBAR_GAP = 4;
constexpr uint16_t NAVBAR_SEP_COLOR = UI_COLOR_GREY_38;
constexpr int16_t NAVBAR_BUTTON_W = 112;
constexpr int16_t NAVBAR_LR_W = 32;
constexpr int16_t NAVBAR_BUTTON_RADIUS = 4;
constexpr uint16_t NAVBAR_BUTTON_BORDER = UI_COLOR_GREY_64;
constexpr int16_t NAVBAR_BAR_ROW_PAD = 4;
constexpr int16_t NAVBAR_BAR_W = 4;
constexpr int32_t NAVBAR_FONT_PX = 16;
constexpr uint16_t NAVBAR_TEXT_COLOR = UI_COLOR_WHITE;
// The theme palette's pink, the background of the checked button at half opacity.
constexpr uint16_t NAVBAR_CHECKED_BG = 0xE8EC;
constexpr uint8_t NAVBAR_CHECKED_OPA = 127;
constexpr const char *NAVBAR_MEDIA_IMG = "res/media/img_usb_music.png";
constexpr const char *NAVBAR_SYSTEM_IMG = "res/setting/png_icon_setting.png";
constexpr const char *NAVBAR_ONLINE_IMG = "res/common/img_online.png";
constexpr const char *NAVBAR_OFFLINE_IMG = "res/common/img_offline.png";
constexpr uint16_t NAVBAR_ONLINE_COLOR = UI_COLOR_GREEN;
constexpr uint16_t NAVBAR_OFFLINE_COLOR = UI_COLOR_RED;
// The buttons of the choice group: IN1-8, IN9-16, ST-FX, AUX1-8, MEDIA, SYSTEM.
constexpr int32_t NAVBAR_GROUP_COUNT = 6;
// The level buttons: the four layer groups, then LR.
constexpr int32_t NAVBAR_LEVEL_BUTTONS = 5;
// The group's buttons by index: the layers 0-3 (IN1-8, IN9-16, ST-FX, AUX1-8) at their own
// index, then MEDIA and SYSTEM; none lit.
constexpr int32_t NAVBAR_LAYER_BUTTONS = 4;
constexpr int32_t NAVBAR_LIT_MEDIA = 4;
constexpr int32_t NAVBAR_LIT_SYSTEM = 5;
constexpr int32_t NAVBAR_LIT_NONE = -1;

struct navbar_button_t {
    QLabel *label;
    std::vector<level_bar_t *> bars;
    int32_t bar_count;
};

// A level button: its label over a row of level bars.
class navbar_button_obj_t : public ui_box_t {
    Q_OBJECT
public:
    explicit navbar_button_obj_t(QWidget *parent);
    navbar_button_t rec{};
};

struct navbar_t {
    navbar_button_obj_t *btn_in1_8;
    navbar_button_obj_t *btn_in9_16;
    navbar_button_obj_t *btn_st_fx;
    navbar_button_obj_t *btn_aux1_8;
    navbar_button_obj_t *btn_lr;
    QWidget *btn_media;
    QWidget *btn_system;
    home_tap_box_t *status_btn; // holds the status image and takes its taps
    QLabel *status_img;
    choice_group_ptr_t group;
    std::vector<QWidget *> buttons; // the group's buttons in group order
    int32_t button_count;
};

// The bar object, holding its record.
class navbar_obj_t : public ui_box_t {
    Q_OBJECT
public:
    explicit navbar_obj_t(QWidget *parent);
    navbar_t rec{};
};

// Builds the bar in parent; its bars at 0, the status icon offline.
QWidget *navbar_create(QWidget *parent);
// Level button with n bars.
navbar_button_obj_t *navbar_button_create(QWidget *parent, int32_t n);
// The bar of a channel's fader level, set to the level's point of the fader law; nothing for
// a NULL bar or a channel without a bar (DCAs, the right inputs of the stereo pairs, ...).
void navbar_set_level(QWidget *bar, uint8_t chan_type, uint8_t chan_index, float db);
// The status icon: online (green) or offline (red); nothing for a NULL bar.
void navbar_set_online(QWidget *bar, uint8_t online);
// Lights the group's button at index (the layer's, NAVBAR_LIT_MEDIA or NAVBAR_LIT_SYSTEM) and
// clears the others; any other index lights none. Nothing for a NULL bar.
void navbar_set_lit(QWidget *bar, int32_t index);
// A tap on a button of the group or on the status icon.
void navbar_click_cb(navbar_t *rec, QWidget *target);
