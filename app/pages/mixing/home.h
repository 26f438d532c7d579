// home and brief_cont: the two outer container pages of the mixing screens. home holds
// brief_cont (the overview with its tab row) and edit_cont (the channel editors); brief_cont
// holds the strips, the fader bank, the player and the settings menu behind a row of layer,
// FADER, MEDIA and SYSTEM tabs with the link icon at its right end. Both pass the calls that
// reach the page on top (parameter and name changes, encoder steps, and through home the
// panel keys) down to the page they show.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/ui/choice_group.h"
#include "app/ui/page.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

// The link icon of the container pages.
constexpr const char *HOME_WIFI_CONN_IMG = "res/setting/png_icon_wifi_conn.png";
constexpr const char *HOME_WIFI_DISCONN_IMG = "res/setting/png_icon_wifi_disconn.png";
constexpr uint16_t HOME_WIFI_CONN_COLOR = UI_COLOR_MINT;
constexpr uint16_t HOME_WIFI_DISCONN_COLOR = UI_COLOR_RED;

// brief_cont's tabs after the layers: FADER, MEDIA, SYSTEM.
constexpr int32_t BRIEF_CONT_EXTRA_TABS = 3;
constexpr int32_t BRIEF_CONT_ROW_H = 48;
constexpr int32_t BRIEF_CONT_TAB_FONT_PX = 20;
constexpr uint16_t BRIEF_CONT_WIFI_BOX_BG = UI_COLOR_MIDNIGHT;

// A plain styled box that reports a tap: a press and a release inside it, released before a
// long press. The link icons take their taps through it.
class home_tap_box_t : public ui_box_t {
    Q_OBJECT
public:
    explicit home_tap_box_t(QWidget *parent);

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QElapsedTimer held;
};

struct home_t {
    QWidget *obj; // the page object
};

struct brief_cont_t {
    QWidget *obj;               // the page object
    std::vector<QWidget *> tabs; // one per layer in table order, then FADER, MEDIA, SYSTEM
    int32_t tab_count;          // layer count + 3
    choice_group_ptr_t tab_group;
    QWidget *wifi_btn;          // holds the link icon and takes its taps
    QLabel *wifi_img;           // the link icon
};

extern const page_desc_t home_page_desc;
extern const page_desc_t brief_cont_page_desc;

void home_create(QWidget *page, int32_t id);
void brief_cont_create(QWidget *page, int32_t id);
int32_t brief_cont_message(QWidget *page, int32_t arg);

// Forwarders: the same call on the page shown in the calling page's container 0, when there is
// one and it has the slot. edit_cont_key and brief_cont_encoder also serve edit_cont.
int32_t home_message(QWidget *page, int32_t arg);
void edit_cont_key(QWidget *page, int32_t key);
void brief_cont_encoder(QWidget *page, uint16_t encoder, int16_t delta);
void brief_cont_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void brief_cont_chan_name_changed(QWidget *page, uint8_t index, const char *name);
void brief_cont_scene_name_changed(QWidget *page, uint8_t scene, const char *name);

// Shows a page in home's container; the page object shown there afterwards, NULL (nothing
// done) before home is built.
QWidget *home_show(int32_t id, int32_t arg);

// The link icon of the container pages for a link state.
QPixmap home_wifi_pixmap(uint8_t connected);
// brief_cont's link icon; nothing before brief_cont is built.
void brief_cont_set_wifi(uint8_t connected);
// Tab i of brief_cont's row (the layers in table order, then FADER, MEDIA, SYSTEM); NULL for
// any other i and while brief_cont is not built.
QWidget *brief_cont_get_tab(int32_t i);
// Object names of the link icon's tap area and of the icon, by which tests find them.
constexpr const char *BRIEF_CONT_WIFI_BTN_NAME = "brief_cont_wifi_btn";
constexpr const char *BRIEF_CONT_WIFI_IMG_NAME = "brief_cont_wifi_img";

// What a tap on a tab and on the link icon do.
void brief_cont_tab_cb(brief_cont_t *rec, QWidget *tab);
void brief_cont_wifi_cb(brief_cont_t *rec);
