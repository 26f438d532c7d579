// edit_efx: record, layout and the flow from the parameter model to the widgets (message,
// param_changed, name changes, the fader bank, the meter and group timers).
#include "app/pages/mixing/edit_efx.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/edit_efx_ctrl.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/watchdog.h"
#include "app/widgets/button.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/tile.h"

edit_efx_t *edit_efx_rec = nullptr;
std::array<int8_t, CHAN_SLOT_COUNT> edit_efx_strip_map = [] {
    std::array<int8_t, CHAN_SLOT_COUNT> map{};
    map.fill(-1);
    return map;
}();

const page_desc_t edit_efx_page_desc = {
    .id = PAGE_ID_EDIT_EFX,
    .name = "edit_efx",
    .create = edit_efx_create,
    .leave = edit_efx_leave,
    .message = edit_efx_message,
    .encoder = edit_efx_encoder,
    .param_changed = edit_efx_param_changed,
    .chan_name_changed = edit_efx_chan_name_changed,
};

namespace {

constexpr uint16_t EDIT_EFX_TITLE_BG = UI_COLOR_GREY_35;
constexpr uint16_t EDIT_EFX_LINE_COLOR = UI_COLOR_GREY_38;
constexpr uint16_t EDIT_EFX_VIEW_BG = UI_COLOR_NAVY;
// The curve colour of the EQ graphs: the palette's blue.
constexpr uint16_t EDIT_EFX_CURVE_COLOR = UI_COLOR_BLUE;
constexpr uint8_t EDIT_EFX_GRAPH_BORDER_OPA = 76;
constexpr uint8_t EDIT_EFX_SMALL_FILL_OPA = 127;
constexpr uint8_t EDIT_EFX_LARGE_FILL_OPA = 153;
constexpr double EDIT_EFX_LC_FREQ_DEF = 23.0;
constexpr double EDIT_EFX_HC_FREQ_DEF = 16000.0;
constexpr int32_t EDIT_EFX_LC_DESIGN_DEF = 8;
constexpr int32_t EDIT_EFX_HC_DESIGN_DEF = 9;
constexpr uint8_t EDIT_EFX_TILE_BORDER_OPA = 102;
constexpr uint16_t EDIT_EFX_TILE_BORDER = UI_COLOR_GREY_89;
constexpr uint8_t EDIT_EFX_METER_BORDER_OPA = 178;
constexpr int32_t EDIT_EFX_METER_STEP = 10;
constexpr int32_t EDIT_EFX_BAR_DEF = 30;

constexpr uint32_t EDIT_EFX_SCHEME_RED = 1;
constexpr uint32_t EDIT_EFX_SCHEME_ORANGE = 2;
constexpr uint32_t EDIT_EFX_SCHEME_SELECT = 3; // 0x156C with gradient 0x0286
constexpr uint32_t EDIT_EFX_SCHEME_GREEN = 4;

constexpr uint8_t EDIT_EFX_DIGI_INDEX = 24;
constexpr int32_t EDIT_EFX_BANK_SHOWN = 3;

// Own words of the channel types the fader bank shows (index: channel type 1-3).
struct edit_efx_bank_codes_t {
    uint8_t on;
    uint8_t level;
    uint8_t solo;
};
constexpr std::array<edit_efx_bank_codes_t, 4> EDIT_EFX_BANK_CODES = {{
    {0, 0, 0},
    {10, 12, 23},    // input
    {172, 171, 183}, // effect return
    {64, 62, 74},    // bus
}};

// The channels of the fader bank, in strip order.
constexpr std::array<chan_ref_t, EDIT_EFX_BANK_SHOWN> EDIT_EFX_BANK_CHANS = {{
    {CHAN_TYPE_INPUT, EDIT_EFX_DIGI_INDEX},
    {CHAN_TYPE_FX, 0},
    {CHAN_TYPE_FX, 1},
}};

QWidget *edit_efx_box(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    return box;
}

// Grows along its parent's flex axis; the other size as given (UI_SIZE_UNSET on the grow axis).
void edit_efx_set_grow(QWidget *obj, int16_t w, int16_t h)
{
    ui_set_size(obj, w, h);
    ui_set_grow(obj, 1);
}

QLabel *edit_efx_label(QWidget *parent, const char *text)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(label, UI_COLOR_WHITE);
    label->setText(QString::fromUtf8(text));
    return label;
}

button_t *edit_efx_button(QWidget *parent, const char *text, uint32_t scheme, bool checkable)
{
    button_t *btn = button_create(parent);
    button_set_scheme(btn, scheme);
    btn->set_click_toggles(checkable);
    button_set_text(btn, text);
    return btn;
}

// A button of the PEQ grid that the knob group selects: level bar, orange when checked.
button_t *edit_efx_knob_button(QWidget *parent, const char *text)
{
    button_t *btn = edit_efx_button(parent, text, EDIT_EFX_SCHEME_ORANGE, true);
    button_set_bar(btn, EDIT_EFX_BAR_DEF);
    return btn;
}

// The EQ graph look shared by the compact graph of the PEQ tile and the large graph.
void edit_efx_graph_setup(QWidget *graph, bool compact)
{
    eqgraph_set_compact(graph, compact);
    eqgraph_set_solid_grid(graph, true);
    eqgraph_set_curve_color(graph, EDIT_EFX_CURVE_COLOR);
    eqgraph_set_line(graph, false);
    eqgraph_set_fill_opa(graph, compact ? EDIT_EFX_SMALL_FILL_OPA : EDIT_EFX_LARGE_FILL_OPA);
    eqgraph_add_default_bands(graph, EDIT_EFX_BAND_COUNT);
    eqgraph_add_hpf(graph, EDIT_EFX_LC_FREQ_DEF, EDIT_EFX_LC_DESIGN_DEF);
    eqgraph_add_lpf(graph, EDIT_EFX_HC_FREQ_DEF, EDIT_EFX_HC_DESIGN_DEF);
    ui_set_border(graph, 1, UI_COLOR_WHITE, EDIT_EFX_GRAPH_BORDER_OPA);
}

// A send or VOL tile: 16 px text, value "0.0dB", no "P" badge, value moved down 3 px.
QWidget *edit_efx_send_tile(QWidget *parent, const char *title)
{
    tile_t *tile = tile_create(parent);
    ui_set_font_px(tile, 16);
    tile_set_title(tile, title);
    tile_set_value(tile, "0.0dB");
    tile_set_badge_hidden(tile, true);
    ui_set_pad_sides(tile->value_label, 0, 0, 6, 0);
    return tile;
}

void edit_efx_group_block(QWidget *bar, int16_t width, const char *title, QWidget **label,
                          std::array<QWidget *, EDIT_EFX_GROUP_COUNT> &btns)
{
    QWidget *block = edit_efx_box(bar, UI_PCT(width), UI_PCT(100));
    ui_set_flex(block, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 2);
    *label = edit_efx_label(block, i18n_get_text(title));
    for (int32_t row = 0; row < EDIT_EFX_GROUP_COUNT / 2; ++row) {
        QWidget *line = edit_efx_box(block, UI_PCT(100), -1);
        ui_set_flex(line, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 2);
        for (int32_t col = 0; col < 2; ++col) {
            const int32_t n = row * 2 + col;
            button_t *btn = edit_efx_button(line, "", 0, true);
            button_set_text_fmt(btn, "%d", n + 1);
            edit_efx_set_grow(btn, UI_SIZE_UNSET, UI_PCT(100));
            btns[static_cast<size_t>(n)] = btn;
        }
    }
}

void edit_efx_create_left(edit_efx_t *rec, QWidget *page)
{
    QWidget *left = edit_efx_box(page, 180, UI_PCT(100));
    ui_set_flex(left, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);

    QWidget *top = edit_efx_box(left, UI_PCT(100), 192);
    ui_set_flex(top, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 2);
    QWidget *meter_box = edit_efx_box(top, UI_SIZE_CONTENT, UI_PCT(100));
    ui_set_pad_sides(meter_box, 4, 4, 0, 0);
    rec->meter = meter_create(meter_box);
    ui_set_size(rec->meter, 12, UI_PCT(100));
    ui_set_border(rec->meter, 1, UI_COLOR_BLACK, EDIT_EFX_METER_BORDER_OPA);
    ui_set_radius(rec->meter, UI_RADIUS_CIRCLE);
    ui_style(rec->meter)->clip_corner = 1;
    meter_set_value(rec->meter, 0);
    QWidget *types_col = edit_efx_box(top, -1, UI_PCT(100));
    ui_set_flex(types_col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    rec->types_btn = edit_efx_button(types_col, i18n_get_text("EFFECT\nTYPES"), 0, false);
    ui_set_size(rec->types_btn, UI_PCT(100), 80);

    // The PEQ tile: at most 128 px high, which is its height on the editor's screen.
    button_t *tile = button_create(left);
    ui_set_box(tile, UI_PCT(100), 128, 0, UI_OPA_TRANSP, 0, 4, 1);
    ui_set_border(tile, 1, EDIT_EFX_TILE_BORDER, EDIT_EFX_TILE_BORDER_OPA);
    ui_style(tile)->clip_corner = 1;
    ui_set_flex(tile, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 0);
    rec->peq_tile = tile;
    QLabel *title = edit_efx_label(tile, "PEQ");
    ui_set_box(title, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_COVER, EDIT_EFX_TITLE_BG, 0, 0);
    rec->peq_graph_small = eqgraph_create(tile, nullptr, 0, nullptr, 0);
    edit_efx_set_grow(rec->peq_graph_small, UI_PCT(100), UI_SIZE_UNSET);
    edit_efx_graph_setup(rec->peq_graph_small, true);
    rec->peq_graph_small->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QWidget *edit_efx_create_effect_view(edit_efx_t *rec)
{
    QWidget *page = edit_efx_box(rec->pager, UI_PCT(100), UI_PCT(100));
    QWidget *box = ui_box_create(page);
    ui_set_box(box, UI_PCT(100), UI_PCT(100), 12, UI_OPA_COVER, EDIT_EFX_VIEW_BG, 4, 0);
    ui_set_flex(box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);

    QWidget *row = edit_efx_box(box, UI_PCT(100), UI_PCT(35));
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    const char *titles[2] = {"PARAM1", "PARAM2"};
    QWidget **tiles[2] = {&rec->param1_tile, &rec->param2_tile};
    for (int32_t i = 0; i < 2; ++i) {
        tile_t *t = tile_create(row);
        ui_set_size(t, UI_PCT(20), UI_PCT(60));
        t->set_click_toggles(true);
        tile_set_title(t, i18n_get_text(titles[i]));
        ui_set_pad_sides(t->title, 0, 0, 4, 4);
        ui_set_font_px(t->value_label, 20);
        tile_set_value(t, "-");
        *tiles[i] = t;
    }

    QWidget *grid = edit_efx_box(box, UI_PCT(100), -1);
    ui_set_font_px(grid, 20);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int32_t i = 0; i < EDIT_EFX_TYPE_COUNT; ++i) {
        button_t *btn = edit_efx_button(grid, "", EDIT_EFX_SCHEME_GREEN, true);
        layout->addWidget(btn, i / 4, i % 4);
        rec->type_btns[static_cast<size_t>(i)] = btn;
    }
    for (int32_t i = 0; i < 4; ++i) {
        layout->setRowStretch(i, 1);
        layout->setColumnStretch(i, 1);
    }
    return page;
}

QWidget *edit_efx_create_peq_view(edit_efx_t *rec)
{
    QWidget *page = edit_efx_box(rec->pager, UI_PCT(100), UI_PCT(100));
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);

    QWidget *row = edit_efx_box(page, UI_PCT(96), -1);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 12);
    rec->peq_graph = eqgraph_create(row, nullptr, 0, nullptr, 0);
    ui_set_box(rec->peq_graph, -1, UI_PCT(100), 0, UI_OPA_COVER, UI_COLOR_BLACK, 6, 0);
    edit_efx_graph_setup(rec->peq_graph, false);
    QWidget *col = edit_efx_box(row, UI_PCT(13), UI_PCT(100));
    ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    rec->bypass_btn = edit_efx_button(col, i18n_get_text("BYPASS"), EDIT_EFX_SCHEME_GREEN, true);
    ui_set_size(rec->bypass_btn, UI_PCT(100), UI_PCT(23));
    rec->reset_btn = edit_efx_button(col, i18n_get_text("RESET"), EDIT_EFX_SCHEME_RED, false);
    ui_set_size(rec->reset_btn, UI_PCT(100), UI_PCT(23));

    QWidget *grid = edit_efx_box(page, UI_PCT(96), UI_PCT(50));
    ui_set_pad_sides(grid, 0, 0, 16, 16);
    ui_set_font_px(grid, 16);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Columns: labels, HP, LP, a 12 px spacer, labels, bands 1-4; rows: heads, then three rows.
    constexpr int32_t LABEL_COL_FILTER = 0;
    constexpr int32_t SPACER_COL = 3;
    constexpr int32_t LABEL_COL_BAND = 4;
    constexpr int32_t BAND_COL_FIRST = 5;
    const char *filter_rows[3] = {"FREQ", "FILTER", "SLOPE"};
    const char *band_rows[3] = {"FREQ", "GAIN", "Q"};
    const char *band_heads[EDIT_EFX_BAND_COUNT] = {"LOW", "L MID", "H MID", "HIGH"};
    layout->addWidget(edit_efx_label(grid, i18n_get_text("HP")), 0, 1);
    layout->addWidget(edit_efx_label(grid, i18n_get_text("LP")), 0, 2);
    for (int32_t b = 0; b < EDIT_EFX_BAND_COUNT; ++b)
        layout->addWidget(edit_efx_label(grid, i18n_get_text(band_heads[b])), 0, BAND_COL_FIRST + b);
    for (int32_t r = 0; r < 3; ++r) {
        layout->addWidget(edit_efx_label(grid, i18n_get_text(filter_rows[r])), r + 1, LABEL_COL_FILTER);
        layout->addWidget(edit_efx_label(grid, i18n_get_text(band_rows[r])), r + 1, LABEL_COL_BAND);
        layout->setRowStretch(r + 1, 1);
    }
    QWidget **filters[2][3] = {{&rec->lc_freq_btn, &rec->lc_filter_btn, &rec->lc_slope_btn},
                               {&rec->hc_freq_btn, &rec->hc_filter_btn, &rec->hc_slope_btn}};
    for (int32_t f = 0; f < 2; ++f) {
        *filters[f][0] = edit_efx_knob_button(grid, "400Hz");
        *filters[f][1] = edit_efx_button(grid, i18n_get_text("BUTTER\nWORTH"), 0, false);
        *filters[f][2] = edit_efx_button(grid, "12dB", 0, false);
        for (int32_t r = 0; r < 3; ++r)
            layout->addWidget(*filters[f][r], r + 1, 1 + f);
        layout->setColumnStretch(1 + f, 1);
    }
    layout->setColumnMinimumWidth(SPACER_COL, 12);
    // Band buttons in the record: gain, frequency, Q; on screen: frequency, gain, Q.
    constexpr int32_t BAND_ROW_OF[3] = {2, 1, 3};
    const char *band_texts[3] = {"0.0dB", "400Hz", "1.00"};
    for (int32_t b = 0; b < EDIT_EFX_BAND_COUNT; ++b) {
        for (int32_t k = 0; k < 3; ++k) {
            button_t *btn = edit_efx_knob_button(grid, band_texts[k]);
            layout->addWidget(btn, BAND_ROW_OF[k], BAND_COL_FIRST + b);
            rec->band_btns[static_cast<size_t>(b * 3 + k)] = btn;
        }
        layout->setColumnStretch(BAND_COL_FIRST + b, 1);
    }
    return page;
}

QWidget *edit_efx_create_bank_view(edit_efx_t *rec)
{
    QWidget *page = edit_efx_box(rec->pager, UI_PCT(100), UI_PCT(100));
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 2);
    rec->strip_count = EDIT_EFX_STRIP_COUNT;
    for (int32_t i = 0; i < rec->strip_count; ++i) {
        strip_t *strip = strip_create(page);
        edit_efx_set_grow(strip, UI_SIZE_UNSET, UI_PCT(100));
        strip_set_name_fmt(strip, "CH%d", i + 1);
        strip->fader->setFont(*res_font_get(16, false));
        fader_set_ticks(strip->fader, 4, 4, 4);
        button_set_text(strip->solo_btn, i18n_get_text("SOLO"));
        button_set_text(strip->mute_btn, i18n_get_text("MUTE"));
        rec->strips[static_cast<size_t>(i)] = strip;
    }
    rec->filler = edit_efx_box(page, 20, 20);
    rec->filler->hide();
    return page;
}

void edit_efx_create_centre(edit_efx_t *rec, QWidget *page)
{
    QWidget *centre = edit_efx_box(page, -1, UI_PCT(100));
    ui_set_flex(centre, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    rec->pager = child_group_create(centre);
    edit_efx_set_grow(rec->pager, UI_PCT(100), UI_SIZE_UNSET);
    child_group_add(rec->pager, edit_efx_create_effect_view(rec));
    child_group_add(rec->pager, edit_efx_create_peq_view(rec));
    rec->bank_page = edit_efx_create_bank_view(rec);
    child_group_add(rec->pager, rec->bank_page);
    child_group_select_index(rec->pager, EDIT_EFX_VIEW_EFFECT);

    QWidget *line = edit_efx_box(centre, UI_PCT(95), 1);
    ui_set_bg(line, EDIT_EFX_LINE_COLOR, UI_OPA_COVER);

    QWidget *bar = edit_efx_box(centre, UI_PCT(100), UI_PCT(17));
    ui_set_font_px(bar, 16);
    ui_set_flex(bar, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    edit_efx_group_block(bar, 32, "DCA GROUP", &rec->dca_label, rec->dca_btns);
    edit_efx_group_block(bar, 24, "MUTE GROUP", &rec->mute_label, rec->mute_btns);

    QWidget *select = edit_efx_box(bar, UI_PCT(20), UI_PCT(100));
    ui_set_flex(select, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 2);
    edit_efx_label(select, i18n_get_text("SELECT"));
    QWidget *box = edit_efx_box(select, UI_PCT(100), -1);
    ui_style(box)->clip_corner = 1;
    ui_set_flex(box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 0);
    rec->param_btn = edit_efx_button(box, i18n_get_text("PARAM"), EDIT_EFX_SCHEME_SELECT, false);
    rec->fader_btn = edit_efx_button(box, i18n_get_text("FADER"), EDIT_EFX_SCHEME_SELECT, false);
    edit_efx_set_grow(rec->param_btn, UI_PCT(100), UI_SIZE_UNSET);
    edit_efx_set_grow(rec->fader_btn, UI_PCT(100), UI_SIZE_UNSET);
}

void edit_efx_create_right(edit_efx_t *rec, QWidget *page)
{
    QWidget *right = edit_efx_box(page, 240, UI_PCT(100));
    ui_set_flex(right, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);

    QWidget *vol_col = edit_efx_box(right, 80, UI_PCT(100));
    ui_set_flex(vol_col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 4);
    rec->vol_tile = edit_efx_send_tile(vol_col, i18n_get_text("VOL"));
    ui_set_size(rec->vol_tile, UI_PCT(100), 56);
    rec->vol_strip = strip_create(vol_col);
    edit_efx_set_grow(rec->vol_strip, UI_PCT(100), UI_SIZE_UNSET);
    ui_set_font_px(rec->vol_strip, 16);
    strip_set_name(rec->vol_strip, "");
    rec->vol_fader = rec->vol_strip->fader;
    fader_set_knob_image(rec->vol_fader, res_path("res/common/img_slider_normal.png"));
    rec->vol_fader->setFont(*res_font_get(14, false));
    fader_set_ticks(rec->vol_fader, 5, 4, 4);
    button_set_text(rec->vol_strip->solo_btn, i18n_get_text("SOLO"));
    button_set_text(rec->vol_strip->mute_btn, i18n_get_text("MUTE"));

    QWidget *send_col = edit_efx_box(right, -1, UI_PCT(100));
    ui_set_flex(send_col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    QWidget *row = nullptr;
    for (int32_t i = 0; i < EDIT_EFX_SEND_COUNT; ++i) {
        if (i % 2 == 0) {
            // At most 80 px high: the height the rows have on the editor's screen.
            row = edit_efx_box(send_col, UI_PCT(100), 80);
            ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 2);
        }
        char title[8];
        if (i < 8)
            std::snprintf(title, sizeof title, "AUX%d", i + 1);
        else
            std::snprintf(title, sizeof title, "%s", i == 8 ? "LEFT" : "RIGHT");
        QWidget *tile = edit_efx_send_tile(row, title);
        edit_efx_set_grow(tile, UI_SIZE_UNSET, UI_PCT(100));
        rec->send_tiles[static_cast<size_t>(i)] = tile;
    }
}

// (Re)starts a timer of the record: created on first use with the page object as parent.
QTimer *edit_efx_timer_start(edit_efx_t *rec, QTimer *timer, int32_t ms, bool single, void (*cb)(edit_efx_t *))
{
    if (!timer) {
        timer = new QTimer(rec->obj);
        timer->setInterval(ms);
        timer->setSingleShot(single);
        QObject::connect(timer, &QTimer::timeout, rec->obj, [rec, cb] { cb(rec); });
    }
    timer->start();
    return timer;
}

void edit_efx_set_send_tile(QWidget *tile, uint16_t id, uint16_t value)
{
    tile_set_value(tile, param_format(id));
    tile_set_badge_hidden(tile, !chan_level_tap(value));
}

// Text and level bar of a button from the stored value of id.
void edit_efx_set_knob_button(QWidget *btn, uint16_t id)
{
    button_set_text(btn, param_format(id));
    button_set_bar(btn, param_position(id));
}

// Filter type and slope texts of a filter word, and its design in both graphs.
void edit_efx_show_filter(edit_efx_t *rec, uint16_t id, uint16_t value, bool low_cut)
{
    const char *text = param_format(id);
    button_set_text(low_cut ? rec->lc_filter_btn : rec->hc_filter_btn, text);
    button_set_text(low_cut ? rec->lc_slope_btn : rec->hc_slope_btn, text + std::strlen(text) + 1);
    for (QWidget *graph : {rec->peq_graph, rec->peq_graph_small})
        eqgraph_section_set_type(low_cut ? eqgraph_get_hpf(graph) : eqgraph_get_lpf(graph), value);
}

void edit_efx_show_filter_freq(edit_efx_t *rec, uint16_t id, bool low_cut)
{
    edit_efx_set_knob_button(low_cut ? rec->lc_freq_btn : rec->hc_freq_btn, id);
    for (QWidget *graph : {rec->peq_graph, rec->peq_graph_small})
        eqgraph_section_set_freq(low_cut ? eqgraph_get_hpf(graph) : eqgraph_get_lpf(graph), param_get_float(id));
}

void edit_efx_show_fx_type(edit_efx_t *rec, uint16_t value)
{
    int32_t b = value;
    if (rec->index == 1 && value >= 17)
        b -= 16;
    if (b >= 1 && b <= EDIT_EFX_TYPE_COUNT)
        choice_group_select(rec->type_group.get(), rec->type_btns[static_cast<size_t>(b - 1)]);
    tile_set_title(rec->param1_tile, value_fx_param1_label(value));
    tile_set_title(rec->param2_tile, value_fx_param2_label(value));
    if (!rec->loading_type)
        param_request_range(edit_efx_id(rec, FX_CODE_PARAM1), edit_efx_id(rec, FX_CODE_PARAM4));
}

// The own return's words (step 2 of param_changed, before the band rule).
void edit_efx_show_own(edit_efx_t *rec, uint16_t id, uint16_t value, uint8_t code)
{
    if (code >= FX_CODE_SEND_FIRST && code < FX_CODE_SEND_FIRST + EDIT_EFX_SEND_COUNT) {
        edit_efx_set_send_tile(rec->send_tiles[code - FX_CODE_SEND_FIRST], id, value);
        return;
    }
    switch (code) {
    case FX_CODE_LEVEL: tile_set_value(rec->vol_tile, param_format(id)); break;
    case FX_CODE_ON: strip_set_mute(rec->vol_strip, value == 0); break;
    case FX_CODE_SOLO: strip_set_solo(rec->vol_strip, chan_level_is_active(value)); break;
    case FX_CODE_BYPASS: ui_set_checked(rec->bypass_btn, value == 0); break;
    case FX_CODE_LOW_CUT: edit_efx_show_filter(rec, id, value, true); break;
    case FX_CODE_LOW_CUT_FREQ: edit_efx_show_filter_freq(rec, id, true); break;
    case FX_CODE_HIGH_CUT: edit_efx_show_filter(rec, id, value, false); break;
    case FX_CODE_HIGH_CUT_FREQ: edit_efx_show_filter_freq(rec, id, false); break;
    case FX_CODE_TYPE: edit_efx_show_fx_type(rec, value); break;
    case FX_CODE_PARAM1: tile_set_value(rec->param1_tile, param_format(id)); break;
    case FX_CODE_PARAM2: tile_set_value(rec->param2_tile, param_format(id)); break;
    default: break;
    }
}

// Band rule: frequency, gain and Q words of the bands reach their buttons and graph sections.
void edit_efx_show_band(edit_efx_t *rec, uint16_t id, uint8_t code)
{
    const uint8_t kind = param_kind(id);
    if (kind < VALUE_KIND_EQ_FREQ || kind > VALUE_KIND_EQ_Q)
        return;
    const int32_t b = param_eq_band(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index), code);
    if (b < 0)
        return;
    // Record order per band: gain, frequency, Q.
    const int32_t k = kind == VALUE_KIND_EQ_GAIN ? 0 : kind == VALUE_KIND_EQ_FREQ ? 1 : 2;
    if (b < EDIT_EFX_BAND_COUNT)
        edit_efx_set_knob_button(rec->band_btns[static_cast<size_t>(b * 3 + k)], id);
    const double v = param_get_float(id);
    for (QWidget *graph : {rec->peq_graph, rec->peq_graph_small}) {
        eqgraph_section_t *section = eqgraph_get_band(graph, b);
        if (!section)
            continue;
        if (kind == VALUE_KIND_EQ_FREQ)
            eqgraph_section_set_freq(section, v);
        else if (kind == VALUE_KIND_EQ_GAIN)
            eqgraph_section_set_gain(section, v);
        else
            eqgraph_section_set_q(section, v);
    }
}

// Fader bank: level, on and solo words of the channels that have a strip.
void edit_efx_show_bank(edit_efx_t *rec, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c)
{
    if (t < CHAN_TYPE_INPUT || t > CHAN_TYPE_BUS)
        return;
    const int8_t s = edit_efx_strip_map[chan_slot_of(t, i)];
    if (s < 0)
        return;
    strip_t *strip = rec->strips[static_cast<size_t>(s)];
    const edit_efx_bank_codes_t &codes = EDIT_EFX_BANK_CODES[t];
    if (c == codes.on)
        strip_set_mute(strip, value == 0);
    else if (c == codes.level && !(rec->bank_dragging && rec->bank_drag_id == id))
        fader_set_value(strip->fader, static_cast<float>(param_get_float(id)));
    else if (c == codes.solo)
        strip_set_solo(strip, chan_level_is_active(value));
}

void edit_efx_notify_chan(uint8_t chan_type, uint8_t index, uint8_t first, uint8_t last)
{
    for (int32_t c = first; c <= last; ++c)
        page_notify_param(param_id(chan_type, index, static_cast<uint8_t>(c)));
}

} // namespace

const chan_editor_ops_t edit_efx_ops = {
    .partner_param = nullptr,
    .bank_param =
        [](chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c) {
            auto *rec = static_cast<edit_efx_t *>(ed);
            if (child_group_get_visible_index(rec->pager) == EDIT_EFX_VIEW_BANK)
                edit_efx_show_bank(rec, id, value, t, i, c);
        },
    .own_param =
        [](chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code) {
            auto *rec = static_cast<edit_efx_t *>(ed);
            edit_efx_show_own(rec, id, value, code);
            edit_efx_show_band(rec, id, code);
        },
    .groups_changed =
        [](chan_editor_t *ed) {
            auto *rec = static_cast<edit_efx_t *>(ed);
            rec->group_timer =
                edit_efx_timer_start(rec, rec->group_timer, EDIT_EFX_GROUP_MS, true, edit_efx_group_timer_cb);
        },
    .other_param = nullptr,
    .meter = [](chan_editor_t *ed) { edit_efx_meter_timer_cb(static_cast<edit_efx_t *>(ed)); },
};

uint16_t edit_efx_id(const edit_efx_t *rec, uint8_t code)
{
    return param_id(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index), code);
}

void edit_efx_create(QWidget *page, int32_t)
{
    auto *rec = page_record_new<edit_efx_t>(page);
    if (!rec)
        return;
    edit_efx_rec = rec;
    chan_editor_init(rec, page, CHAN_TYPE_FX, &edit_efx_ops);
    rec->bank_drag_id = PARAM_ID_NONE;
    QObject::connect(page, &QObject::destroyed, [rec] { edit_efx_delete_cb(rec); });

    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    edit_efx_create_left(rec, page);
    edit_efx_create_centre(rec, page);
    edit_efx_create_right(rec, page);

    ui_set_checked(rec->param_btn, true);
    ui_set_checked(rec->fader_btn, false);
    edit_efx_ctrl_attach(rec);
}

void edit_efx_delete_cb(edit_efx_t *rec)
{
    if (edit_efx_rec == rec)
        edit_efx_rec = nullptr;
}

void edit_efx_leave(QWidget *page)
{
    if (edit_efx_t *rec = page_record_get<edit_efx_t>(page))
        chan_editor_leave(rec);
}

int32_t edit_efx_message(QWidget *page, int32_t arg)
{
    edit_efx_t *rec = page_record_get<edit_efx_t>(page);
    if (!rec)
        return 0;
    chan_editor_message(rec, arg);
    edit_efx_fill_strips(rec);

    for (int32_t i = 0; i < EDIT_EFX_TYPE_COUNT; ++i) {
        const int32_t type = i + 1 + (rec->index == 0 ? 0 : EDIT_EFX_TYPE_COUNT);
        button_set_text_fmt(rec->type_btns[static_cast<size_t>(i)], "%d. %s", i + 1,
                            value_format(VALUE_KIND_FX_TYPE, static_cast<uint16_t>(type)));
    }

    tile_set_title(rec->vol_tile, chan_name(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)));
    for (int32_t i = 0; i < 8; ++i)
        tile_set_title(rec->send_tiles[static_cast<size_t>(i)], chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(i)));
    tile_set_title(rec->send_tiles[8], chan_name(CHAN_TYPE_BUS, chan_main_left()));
    tile_set_title(rec->send_tiles[9], chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(chan_main_left() + 1)));

    edit_efx_notify_chan(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index), FX_CODE_LEVEL,
                         FX_CODE_SELECT);
    for (uint8_t d = 0; d < EDIT_EFX_GROUP_COUNT; ++d)
        edit_efx_notify_chan(CHAN_TYPE_DCA, d, DCA_CODE_MEMBERS_FIRST, DCA_CODE_MEMBERS_LAST);
    for (uint8_t g = 0; g < EDIT_EFX_GROUP_COUNT; ++g)
        edit_efx_notify_chan(CHAN_TYPE_MUTE_GROUP, g, MUTE_GROUP_CODE_SWITCH, MUTE_GROUP_CODE_LAST);

    chan_editor_meter_start(rec, EDIT_EFX_METER_MS);
    return 0;
}

void edit_efx_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    if (edit_efx_t *rec = page_record_get<edit_efx_t>(page))
        chan_editor_param_changed(rec, id, value);
}

void edit_efx_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    edit_efx_t *rec = page_record_get<edit_efx_t>(page);
    if (!rec)
        return;
    const bool empty = !name || !*name;
    // The given name, or the built-in name of the channel being labelled.
    auto label = [&](uint8_t chan_type, uint8_t index) { return empty ? chan_default_name(chan_type, index) : name; };

    if (slot == chan_slot_of(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)))
        tile_set_title(rec->vol_tile, label(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index)));
    for (uint8_t b = 0; b < 8; ++b) {
        if (slot == chan_slot_of(CHAN_TYPE_BUS, b))
            tile_set_title(rec->send_tiles[b], label(CHAN_TYPE_BUS, b));
    }
    for (uint8_t k = 0; k < 2; ++k) {
        const uint8_t bus = static_cast<uint8_t>(chan_main_left() + k);
        if (slot == chan_slot_of(CHAN_TYPE_BUS, bus))
            tile_set_title(rec->send_tiles[static_cast<size_t>(8 + k)], label(CHAN_TYPE_BUS, bus));
    }
    for (int32_t s = 0; s < rec->strip_count; ++s) {
        const uint16_t ch = rec->strip_chan[static_cast<size_t>(s)];
        const uint8_t t = static_cast<uint8_t>(ch >> 8);
        const uint8_t i = static_cast<uint8_t>(ch & 0xFF);
        if (ch != 0 && slot == chan_slot_of(t, i))
            strip_set_name(rec->strips[static_cast<size_t>(s)], label(t, i));
    }
}

int32_t edit_efx_get_channel()
{
    return edit_efx_rec ? edit_efx_rec->index : 0;
}

void edit_efx_fill_strips(edit_efx_t *rec)
{
    edit_efx_strip_map.fill(-1);
    rec->filler->hide();
    for (int32_t s = 0; s < rec->strip_count; ++s) {
        rec->strips[static_cast<size_t>(s)]->hide();
        rec->strip_chan[static_cast<size_t>(s)] = 0;
    }
    for (int32_t s = 0; s < EDIT_EFX_BANK_SHOWN; ++s) {
        const chan_ref_t &ch = EDIT_EFX_BANK_CHANS[static_cast<size_t>(s)];
        strip_t *strip = rec->strips[static_cast<size_t>(s)];
        strip->show();
        rec->strip_chan[static_cast<size_t>(s)] = static_cast<uint16_t>((ch.chan_type << 8) | ch.index);
        edit_efx_strip_map[chan_slot_of(ch.chan_type, ch.index)] = static_cast<int8_t>(s);
        strip_set_name(strip, ch.chan_type == CHAN_TYPE_INPUT ? i18n_get_text("DIGI") : chan_name(ch.chan_type, ch.index));
    }
    rec->filler->show();
    ui_set_grow(rec->filler, static_cast<uint8_t>(rec->strip_count - EDIT_EFX_BANK_SHOWN));
    for (const chan_ref_t &ch : EDIT_EFX_BANK_CHANS)
        edit_efx_notify_chan(ch.chan_type, ch.index, PARAM_CODE_LEVEL, PARAM_CODE_SOLO);
}

void edit_efx_meter_timer_cb(edit_efx_t *rec)
{
    if (!app_link_alive)
        return;
    uint8_t half = 0;
    const uint16_t word = param_get(chan_meter_ref(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index), &half));
    const auto level = static_cast<int8_t>(half ? word >> 8 : word & 0xFF);
    meter_set_value(rec->meter, std::max(meter_get_value(rec->meter) - EDIT_EFX_METER_STEP,
                                         EDIT_EFX_METER_STEP * chan_meter_segments(level)));
}

void edit_efx_group_timer_cb(edit_efx_t *rec)
{
    const int32_t slot = chan_slot_of(CHAN_TYPE_FX, static_cast<uint8_t>(rec->index));
    for (uint8_t d = 0; d < EDIT_EFX_GROUP_COUNT; ++d)
        ui_set_checked(rec->dca_btns[d], chan_dca_member_get(d, slot));
    for (uint8_t g = 0; g < EDIT_EFX_GROUP_COUNT; ++g)
        ui_set_checked(rec->mute_btns[g], chan_mute_member_get(g, slot));
    if (rec->group_timer)
        rec->group_timer->deleteLater();
    rec->group_timer = nullptr;
}
