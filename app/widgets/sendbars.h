// The send-level panel beside a channel's overview strip: three boxes "AUX", "FX" and "MAIN"
// holding one thin numbered bar per send of the bound channel. The page binds the panel to
// a channel and feeds it every changed parameter; the panel picks out that channel's send
// levels (and those of its stereo partner) and shows each as a bar position, orange for a
// post-fader send and green for a pre-fader one. The panel takes no input.
#pragma once

#include <QLabel>
#include <array>
#include <cstdint>
#include <vector>

#include "app/model/param_desc.h"
#include "app/ui/palette.h"
#include "app/ui/ui_paint_memo.h"
#include "app/ui/widget_base.h"
#include "app/widgets/button.h"

extern const widget_class_t sendbars_class;

// The groups in their order on the panel.
constexpr int32_t SENDBARS_GROUP_AUX = 0;
constexpr int32_t SENDBARS_GROUP_FX = 1;
constexpr int32_t SENDBARS_GROUP_MAIN = 2;
constexpr int32_t SENDBARS_GROUP_COUNT = 3;
constexpr int32_t SENDBARS_MAIN_COUNT = 2;

constexpr uint16_t SENDBARS_POST_COLOR = UI_COLOR_ORANGE;
constexpr uint16_t SENDBARS_PRE_COLOR = 0x56E8;

// Everything a send bar's drawing reads.
struct sendbars_bar_look_t {
    QSize size;
    uint16_t main_color = 0;
    uint8_t main_opa = 0;
    uint16_t border_color = 0;
    uint8_t border_opa = 0;
    uint16_t ind_color = 0;
    int32_t ind_width = 0;

    bool operator==(const sendbars_bar_look_t &) const = default;
};

// One send's bar: a rounded bar with a thin border.
class sendbars_bar_t : public bar_t {
    Q_OBJECT
public:
    explicit sendbars_bar_t(QWidget *parent);

protected:
    // Copies the bar's last drawing while its look and what lies under it are unchanged.
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void draw();

    uint16_t border_color = 0;
    uint8_t border_opa = 0;
    ui_paint_memo_t<sendbars_bar_look_t> memo;
};

struct sendbars_entry_t {
    sendbars_bar_t *bar;
    QLabel *label;  // the send's number, "L" or "R"
};

struct sendbars_group_t {
    QWidget *box;
    QWidget *title;  // the holder of the title text
    QWidget *bars;   // the container of the rows
    std::vector<sendbars_entry_t> entries;
    int32_t count;
};

using sendbars_groups_t = std::array<sendbars_group_t, SENDBARS_GROUP_COUNT>;

class sendbars_t : public widget_base_t {
    Q_OBJECT
public:
    explicit sendbars_t(QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend void sendbars_build(sendbars_t *panel, int32_t n_aux, int32_t n_fx);
    friend void sendbars_set_channel(sendbars_t *panel, int32_t chan_type, int32_t chan_index);
    friend void sendbars_update(sendbars_t *panel, param_id_t id, uint16_t value);
    friend void sendbars_layout(sendbars_t *panel);
    friend const sendbars_groups_t &sendbars_get_groups(const sendbars_t *panel);

    int32_t chan_type = 0;
    int32_t chan_index = 0;
    sendbars_groups_t groups{};
};

sendbars_t *sendbars_create(QWidget *parent);
// Rebuilds the boxes with n_aux AUX bars and n_fx FX bars; nothing when either is below 1.
void sendbars_build(sendbars_t *panel, int32_t n_aux, int32_t n_fx);
// Binds the panel to a channel: a bus hides all boxes, an effect return hides the FX box.
void sendbars_set_channel(sendbars_t *panel, int32_t chan_type, int32_t chan_index);
// Shows the send level id when it is one of the bound channel's sends.
void sendbars_update(sendbars_t *panel, param_id_t id, uint16_t value);
// Shares the panel's height among the boxes so that the bars of every box are spaced alike.
void sendbars_layout(sendbars_t *panel);
// The boxes with their bars and numbers (AUX, FX, MAIN); empty ones for no panel.
const sendbars_groups_t &sendbars_get_groups(const sendbars_t *panel);
