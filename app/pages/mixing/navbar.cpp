// The navigation bar: level buttons with their bars, MEDIA, SYSTEM and the link-status icon.
#include "app/pages/mixing/navbar.h"


#include <algorithm>

#include "app/dialogs/devlist.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/value.h"
#include "app/ui/nav.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"

namespace {

// The theme palette's blue: the bars' indicator and knob; the track at a fifth of its opacity.
constexpr uint16_t NAVBAR_BAR_COLOR = UI_COLOR_BLUE;
// Every bar takes this level, converted to a fader point in navbar_button_create, as its top.
// navbar_set_level converts with the same value kind, so a bar's value and its top are on one
// scale.
constexpr double NAVBAR_BAR_TOP_DB = 10.0;
constexpr int16_t NAVBAR_BOX_PAD_HOR = 6;
constexpr int16_t NAVBAR_BOX_GAP = 4;
// The player's argument that keeps its source.
constexpr int32_t NAVBAR_PLAYER_KEEP_SOURCE = -1;
// brief_channel lays out ui_layer without focusing a channel.
constexpr int32_t NAVBAR_LAYER_VIEW = -1;

// The level buttons: text, width, border, and the channel of each bar.
struct navbar_button_def_t {
    const char *text;
    int16_t width;
    bool border;
    // The order here is the order of the bars: chans[i] drives bars[i] of the button, and the size
    // of the list decides how many bars the button gets.
    std::vector<chan_ref_t> chans;
};

// Lists count consecutive channels of one type. For example, first 8 and count 8 give the indices
// 8 to 15; a count of 0 gives an empty list.
std::vector<chan_ref_t> navbar_chan_run(uint8_t type, uint8_t first, uint8_t count)
{
    std::vector<chan_ref_t> chans;
    for (uint8_t i = 0; i < count; ++i)
        chans.push_back({type, static_cast<uint8_t>(first + i)});
    return chans;
}

// Both navbar_create and navbar_set_level read this table, so the bars that are built and the
// channels that are looked up agree. Its order is also the order in which they list the five
// buttons; a new or moved row has to be followed in both.
const std::array<navbar_button_def_t, NAVBAR_LEVEL_BUTTONS> &navbar_button_defs()
{
    // Built once, on the first call, because the vectors need run-time construction. Being static,
    // it outlives the call, so the returned reference stays valid.
    static const std::array<navbar_button_def_t, NAVBAR_LEVEL_BUTTONS> defs = {{
        {"IN1-8", NAVBAR_BUTTON_W, true, navbar_chan_run(CHAN_TYPE_INPUT, 0, 8)},
        {"IN9-16", NAVBAR_BUTTON_W, true, navbar_chan_run(CHAN_TYPE_INPUT, 8, 8)},
        {"ST-FX", NAVBAR_BUTTON_W, true,
         {{CHAN_TYPE_INPUT, 16}, {CHAN_TYPE_INPUT, 18}, {CHAN_TYPE_FX, 0}, {CHAN_TYPE_FX, 1}, {CHAN_TYPE_INPUT, 24}}},
        {"AUX1-8", NAVBAR_BUTTON_W, true, navbar_chan_run(CHAN_TYPE_BUS, 0, 8)},
        {"LR", NAVBAR_LR_W, false, {{CHAN_TYPE_BUS, 8}, {CHAN_TYPE_BUS, 9}}},
    }};
    return defs;
}

// Gives the record inside the bar object, or NULL when bar is NULL or some other widget, since
// qobject_cast yields NULL for both. The public setters rely on this to do nothing before a bar
// exists.
navbar_t *navbar_rec_of(QWidget *bar)
{
    auto *obj = qobject_cast<navbar_obj_t *>(bar);
    return obj ? &obj->rec : nullptr;
}

// A box of the group with a white label and a white icon: MEDIA and SYSTEM.
QWidget *navbar_icon_box_create(QWidget *parent, const char *text, const char *img)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, UI_SIZE_CONTENT, UI_PCT(100), 0, UI_OPA_TRANSP, 0, NAVBAR_BUTTON_RADIUS, 0);
    ui_set_pad_sides(box, NAVBAR_BOX_PAD_HOR, NAVBAR_BOX_PAD_HOR, 0, 0);
    ui_set_flex(box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                NAVBAR_BOX_GAP);
    auto *label = new QLabel(QString::fromUtf8(text), box);
    // Label and icon let the mouse through, so that a tap on either lands on the box, which is the
    // widget the choice group knows.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(label, NAVBAR_TEXT_COLOR);
    auto *icon = new QLabel(box);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setPixmap(res_pixmap_recolor(res_path(img), NAVBAR_TEXT_COLOR, UI_OPA_COVER));
    return box;
}

// The checked look of a button of the group.
void navbar_set_checked_look(QWidget *w)
{
    ui_set_active_bg(w, NAVBAR_CHECKED_BG);
    ui_style_t *s = ui_style(w);
    s->active.bg_opa = NAVBAR_CHECKED_OPA;
    // The opacity is written straight into the style, so its flag has to be set along with it, and
    // the refresh comes after both.
    s->active_set |= UI_LOOK_BG_OPA;
    ui_style_refresh(w);
}

// Passes a choice from the group on to navbar_click_cb. The user data is the record that
// navbar_create stored with the group.
void navbar_group_cb(choice_group_t *group, QWidget *obj)
{
    navbar_click_cb(static_cast<navbar_t *>(choice_group_get_user_data(group)), obj);
}

// Shows a layer's strips, switching the screen's and (but for the DCA layer) the panel's layer.
void navbar_open_layer(int32_t layer)
{
    // The layer is set first, because the view opened next lays out the layer that is then
    // current.
    page_set_layer(layer);
    page_open_layer_view(NAVBAR_LAYER_VIEW);
}

} // namespace

navbar_button_obj_t::navbar_button_obj_t(QWidget *parent) : ui_box_t(parent)
{
}

navbar_obj_t::navbar_obj_t(QWidget *parent) : ui_box_t(parent)
{
}

// Makes the label and the row of n bars, all starting at 0. The width set here is only the
// default: navbar_create overrides it, and the border too, from the table.
navbar_button_obj_t *navbar_button_create(QWidget *parent, int32_t n)
{
    auto *btn = new navbar_button_obj_t(parent);
    ui_set_box(btn, NAVBAR_BUTTON_W, UI_PCT(100), 0, UI_OPA_TRANSP, 0, NAVBAR_BUTTON_RADIUS, 1);
    ui_set_border(btn, 1, NAVBAR_BUTTON_BORDER, UI_OPA_COVER);
    ui_set_flex(btn, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    btn->rec.label = new QLabel(btn);
    btn->rec.label->setAlignment(Qt::AlignCenter);
    btn->rec.label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(btn->rec.label, NAVBAR_TEXT_COLOR);

    QWidget *row = ui_box_create(btn);
    ui_set_box(row, UI_PCT(100), -1, NAVBAR_BAR_ROW_PAD, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_AROUND, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    // Qt applies this attribute to the children as well, so taps on the bars also reach the
    // button.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int32_t top = value_nearest_point(VALUE_KIND_FADER, NAVBAR_BAR_TOP_DB);
    for (int32_t i = 0; i < n; ++i) {
        auto *bar = new level_bar_t(row, NAVBAR_BAR_COLOR, top, 0);
        ui_set_size(bar, NAVBAR_BAR_W, UI_PCT(100));
        btn->rec.bars.push_back(bar);
    }
    btn->rec.bar_count = n;
    return btn;
}

QWidget *navbar_create(QWidget *parent)
{
    auto *bar = new navbar_obj_t(parent);
    navbar_t *rec = &bar->rec;
    ui_set_box(bar, UI_PCT(100), NAVBAR_H, NAVBAR_PAD, UI_OPA_COVER, NAVBAR_BG, 0, 0);
    ui_set_pad_sides(bar, NAVBAR_PAD_LEFT, NAVBAR_PAD, NAVBAR_PAD, NAVBAR_PAD);
    ui_set_flex(bar, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, NAVBAR_GAP);
    // The labels set no font of their own; they inherit this one through Qt's font propagation.
    bar->setFont(*res_font_get(NAVBAR_FONT_PX, false));

    std::array<navbar_button_obj_t *, NAVBAR_LEVEL_BUTTONS> level{};
    for (size_t i = 0; i < level.size(); ++i) {
        const navbar_button_def_t &def = navbar_button_defs()[i];
        // One bar for each channel of the row: eight for IN1-8, five for ST-FX, two for LR.
        level[i] = navbar_button_create(bar, static_cast<int32_t>(def.chans.size()));
        level[i]->rec.label->setText(QString::fromUtf8(def.text));
        ui_set_width(level[i], def.width);
        if (!def.border)
            ui_set_border(level[i], 0, 0, UI_OPA_TRANSP);
    }
    // The positions are fixed by the order of navbar_button_defs.
    rec->btn_in1_8 = level[0];
    rec->btn_in9_16 = level[1];
    rec->btn_st_fx = level[2];
    rec->btn_aux1_8 = level[3];
    rec->btn_lr = level[4];

    QWidget *sep = ui_box_create(bar);
    ui_set_box(sep, 1, UI_PCT(100), 0, UI_OPA_COVER, NAVBAR_SEP_COLOR, 0, 0);

    rec->btn_media = navbar_icon_box_create(bar, "MEDIA", NAVBAR_MEDIA_IMG);
    rec->btn_system = navbar_icon_box_create(bar, "SYSTEM", NAVBAR_SYSTEM_IMG);

    // An empty box that takes the width left over and so pushes the status icon to the right end.
    QWidget *spacer = ui_box_create(bar);
    ui_set_box(spacer, -1, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);

    rec->status_btn = new home_tap_box_t(bar);
    ui_set_box(rec->status_btn, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(rec->status_btn, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 0);
    rec->status_img = new QLabel(rec->status_btn);
    rec->status_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->status_img->setPixmap(res_pixmap_recolor(res_path(NAVBAR_OFFLINE_IMG), NAVBAR_OFFLINE_COLOR, UI_OPA_COVER));

    // The order gives each button its index for navbar_set_lit: the layers at 0 to 3, MEDIA at
    // NAVBAR_LIT_MEDIA, SYSTEM at NAVBAR_LIT_SYSTEM. LR is left out, so it shows levels but cannot
    // be lit or chosen.
    rec->buttons = {rec->btn_in1_8, rec->btn_in9_16, rec->btn_st_fx, rec->btn_aux1_8, rec->btn_media, rec->btn_system};
    rec->button_count = static_cast<int32_t>(rec->buttons.size());
    for (QWidget *w : rec->buttons)
        navbar_set_checked_look(w);
    rec->group.reset(choice_group_create(rec->buttons.data(), rec->button_count));
    // The record is a member of the bar object, so its address stays the same for as long as the
    // bar lives.
    choice_group_set_user_data(rec->group.get(), rec);
    choice_group_set_cb(rec->group.get(), navbar_group_cb);
    // The status icon is not part of the group, so a tap on it changes no lit button. The handler
    // passes the image, not the box, because navbar_click_cb compares its target with status_img.
    QObject::connect(rec->status_btn, &home_tap_box_t::tapped, rec->status_btn,
                     [rec] { navbar_click_cb(rec, rec->status_img); });
    return bar;
}

// Searches the table for the channel. Input 18, for example, is found at button 2, position 1, so
// the second bar of ST-FX moves; input 17 is in no row and changes nothing.
void navbar_set_level(QWidget *bar, uint8_t chan_type, uint8_t chan_index, float db)
{
    navbar_t *rec = navbar_rec_of(bar);
    if (!rec)
        return;
    // Must keep the order of navbar_button_defs, since b indexes both.
    const std::array<navbar_button_obj_t *, NAVBAR_LEVEL_BUTTONS> buttons = {
        rec->btn_in1_8, rec->btn_in9_16, rec->btn_st_fx, rec->btn_aux1_8, rec->btn_lr};
    for (size_t b = 0; b < buttons.size(); ++b) {
        const std::vector<chan_ref_t> &chans = navbar_button_defs()[b].chans;
        for (size_t i = 0; i < chans.size(); ++i) {
            if (chans[i].chan_type != chan_type || chans[i].index != chan_index)
                continue;
            navbar_button_t &btn = buttons[b]->rec;
            if (static_cast<int32_t>(i) < btn.bar_count)
                btn.bars[i]->set_value(value_nearest_point(VALUE_KIND_FADER, db));
            // No channel appears twice in the table, so the first match ends the search.
            return;
        }
    }
}

void navbar_set_online(QWidget *bar, uint8_t online)
{
    navbar_t *rec = navbar_rec_of(bar);
    if (!rec)
        return;
    rec->status_img->setPixmap(online ? res_pixmap_recolor(res_path(NAVBAR_ONLINE_IMG), NAVBAR_ONLINE_COLOR, UI_OPA_COVER)
                                      : res_pixmap_recolor(res_path(NAVBAR_OFFLINE_IMG), NAVBAR_OFFLINE_COLOR,
                                                           UI_OPA_COVER));
}

void navbar_set_lit(QWidget *bar, int32_t index)
{
    navbar_t *rec = navbar_rec_of(bar);
    if (!rec)
        return;
    // An index outside 0 to button_count - 1, NAVBAR_LIT_NONE included, becomes NULL, which
    // selects no button.
    QWidget *lit = index >= 0 && index < rec->button_count ? rec->buttons[static_cast<size_t>(index)] : nullptr;
    choice_group_select(rec->group.get(), lit);
}

// Finds the action by comparing the target with the record's widgets; a target that matches none,
// such as btn_lr, is ignored.
void navbar_click_cb(navbar_t *rec, QWidget *target)
{
    if (target == rec->status_img) {
        // The mixing view is opened before the device list.
        page_open_layer_view(0);
        devlist_open();
        return;
    }
    if (target == rec->btn_media) {
        page_open_player(NAVBAR_PLAYER_KEEP_SOURCE);
        return;
    }
    if (target == rec->btn_system) {
        page_open_setting();
        return;
    }
    const std::array<QWidget *, NAVBAR_LEVEL_BUTTONS - 1> layers = {rec->btn_in1_8, rec->btn_in9_16, rec->btn_st_fx,
                                                                    rec->btn_aux1_8};
    // The position in the array is the layer number: btn_st_fx is found at position 2 and opens
    // layer 2.
    const auto it = std::find(layers.begin(), layers.end(), target);
    if (it != layers.end())
        navbar_open_layer(static_cast<int32_t>(it - layers.begin()));
}
