// edit_output: layout, update flow and controls of the bus editor.
#include "app/pages/mixing/edit_output.h"

#include <QGridLayout>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/model/group.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_copy.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/edit_input.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/watchdog.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/meter.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"

edit_output_t *edit_output_rec = nullptr;
std::array<int8_t, CHAN_SLOT_COUNT> edit_output_strip_map = [] {
    std::array<int8_t, CHAN_SLOT_COUNT> map{};
    map.fill(-1);
    return map;
}();

const page_desc_t edit_output_page_desc = {
    .id = PAGE_ID_EDIT_OUTPUT,
    .name = "edit_output",
    .create = edit_output_create,
    .leave = edit_output_leave,
    .message = edit_output_message,
    .key = edit_output_key,
    .encoder = edit_output_encoder,
    .param_changed = edit_output_param_changed,
    .chan_name_changed = edit_output_chan_name_changed,
};

namespace {

constexpr const char *EDIT_OUTPUT_CHAN_PROP = "edit_output_chan";
constexpr const char *EDIT_OUTPUT_PHASE_POS_IMG = "res/common/img_phase_positive.png";
constexpr const char *EDIT_OUTPUT_PHASE_NEG_IMG = "res/common/img_phase_negative.png";
constexpr const char *EDIT_OUTPUT_KNOB_IMG = "res/common/img_slider_normal.png";
constexpr const char *EDIT_OUTPUT_COPY_IMG = "res/setting/png_icon_copy.png";
constexpr const char *EDIT_OUTPUT_PASTE_IMG = "res/setting/png_icon_paste.png";

constexpr uint16_t EDIT_OUTPUT_TILE_HEAD_BG = UI_COLOR_GREY_35;
constexpr uint16_t EDIT_OUTPUT_LINE_COLOR = UI_COLOR_GREY_38;
constexpr uint16_t EDIT_OUTPUT_SELECT_BG = UI_COLOR_EMERALD;
constexpr uint16_t EDIT_OUTPUT_SELECT_GRAD = UI_COLOR_PINE;
constexpr uint16_t EDIT_OUTPUT_COMP_COLOR = UI_COLOR_YELLOW;
constexpr uint16_t EDIT_OUTPUT_CURVE_COLOR = 0x2D7F; // the palette's blue (main shade)
constexpr uint8_t EDIT_OUTPUT_METER_BORDER_OPA = 178;
constexpr uint8_t EDIT_OUTPUT_SMALL_BORDER_OPA = 76;
constexpr uint8_t EDIT_OUTPUT_SMALL_FILL_OPA = 127;
constexpr uint8_t EDIT_OUTPUT_LARGE_FILL_OPA = 153;
constexpr int32_t EDIT_OUTPUT_SMALL_BANDS = 4;
constexpr double EDIT_OUTPUT_LOW_CUT_HZ = 23.0;
constexpr double EDIT_OUTPUT_HIGH_CUT_HZ = 16000.0;
constexpr int32_t EDIT_OUTPUT_LOW_CUT_DESIGN = 8;
constexpr int32_t EDIT_OUTPUT_HIGH_CUT_DESIGN = 9;
constexpr int32_t EDIT_OUTPUT_METER_FALL = 10;
constexpr int32_t EDIT_OUTPUT_METER_STEP = 10;
// The filter type buttons of the twelve-column grid are narrower than the longest type
// texts ("LINKWITZ", "巴特沃斯") in the screen's 20-pixel font; they take the grid's font.
constexpr int32_t EDIT_OUTPUT_GRID_FONT_PX = 16;

constexpr std::array<dyngraph_grid_t, 5> EDIT_OUTPUT_COMP_GRID = {{
    {-80.0, "-80", 0},
    {-60.0, "-60", 0},
    {-40.0, "-40", 0},
    {-20.0, "-20", 0},
    {0.0, "0", 0},
}};

// How the VOL fader shows a knob target.
enum edit_output_fader_mode_t : uint8_t {
    EDIT_OUTPUT_FADER_LEVEL, // the built-in dB law
    EDIT_OUTPUT_FADER_DELAY, // the delay grid 0-10 ms
    EDIT_OUTPUT_FADER_TABLE, // the step table of the target's kind
    EDIT_OUTPUT_FADER_RANGE, // linear over the target's kind range
};

struct edit_output_knob_t {
    uint8_t code;
    edit_output_fader_mode_t mode;
};

// Targets of the knob group's controls, in the group's order.
constexpr std::array<edit_output_knob_t, EDIT_OUTPUT_KNOB_COUNT> EDIT_OUTPUT_KNOBS = [] {
    std::array<edit_output_knob_t, EDIT_OUTPUT_KNOB_COUNT> k{};
    k[0] = {BUS_CODE_LEVEL, EDIT_OUTPUT_FADER_LEVEL};
    k[1] = {BUS_CODE_DELAY, EDIT_OUTPUT_FADER_DELAY};
    k[2] = {BUS_CODE_LOW_CUT_FREQ, EDIT_OUTPUT_FADER_TABLE};
    k[3] = {BUS_CODE_HIGH_CUT_FREQ, EDIT_OUTPUT_FADER_TABLE};
    for (int32_t b = 0; b < EDIT_OUTPUT_BANDS; ++b) {
        const auto freq = static_cast<uint8_t>(BUS_CODE_BAND1_FREQ + 4 * b);
        k[static_cast<size_t>(4 + 3 * b)] = {static_cast<uint8_t>(freq + 1), EDIT_OUTPUT_FADER_TABLE};
        k[static_cast<size_t>(5 + 3 * b)] = {freq, EDIT_OUTPUT_FADER_TABLE};
        k[static_cast<size_t>(6 + 3 * b)] = {static_cast<uint8_t>(freq + 2), EDIT_OUTPUT_FADER_TABLE};
    }
    k[25] = {BUS_CODE_COMP_GAIN, EDIT_OUTPUT_FADER_RANGE};
    k[26] = {BUS_CODE_COMP_THRESHOLD, EDIT_OUTPUT_FADER_TABLE};
    k[27] = {BUS_CODE_COMP_RATIO, EDIT_OUTPUT_FADER_TABLE};
    k[28] = {BUS_CODE_COMP_ATTACK, EDIT_OUTPUT_FADER_RANGE};
    k[29] = {BUS_CODE_COMP_RELEASE, EDIT_OUTPUT_FADER_RANGE};
    return k;
}();

// The class of the two view tiles: a box that reports its taps.
const widget_class_t edit_output_view_tile_class = {"edit_output_view_tile", 100, 60};

uint16_t edit_output_id(const edit_output_t *rec, uint8_t code)
{
    return param_id(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(rec->index), code);
}

uint8_t edit_output_slot(const edit_output_t *rec)
{
    return chan_slot_of(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(rec->index));
}

bool edit_output_is_main(const edit_output_t *rec)
{
    return rec->index == chan_main_left() || rec->index == chan_main_right();
}

void edit_output_toggle(uint16_t id)
{
    param_set(id, param_get(id) == 0 ? 1 : 0);
}

void edit_output_notify(uint16_t id)
{
    if (id != PARAM_ID_INVALID)
        page_notify_param(id);
}

QLabel *edit_output_label(QWidget *parent, const char *text, int32_t px)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString::fromUtf8(text));
    ui_set_text_color(label, UI_COLOR_WHITE);
    ui_set_font_px(label, px);
    return label;
}

// A flex item of the given cross size that takes its share of the free space along its
// parent's main axis.
void edit_output_grow(QWidget *w, int16_t width, int16_t height)
{
    ui_set_size(w, width, height);
    ui_set_grow(w, 1);
}

// Lets a widget fill its grid cell.
void edit_output_cell(QWidget *w)
{
    w->setMinimumSize(1, 1);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QWidget *edit_output_tile(QWidget *parent, const char *title, const char *value)
{
    tile_t *tile = tile_create(parent);
    tile_set_title(tile, i18n_get_text(title));
    tile_set_value(tile, value);
    return tile;
}

// A checkable value button of the knob group: text, bar, scheme 2.
QWidget *edit_output_value_btn(QWidget *parent, const char *text, int32_t bar)
{
    button_t *btn = button_create(parent);
    button_set_scheme(btn, 2);
    button_set_text(btn, text);
    button_set_bar(btn, bar);
    return btn;
}

QWidget *edit_output_plain_btn(QWidget *parent, const char *text, uint32_t scheme, bool checkable)
{
    button_t *btn = button_create(parent);
    button_set_scheme(btn, scheme);
    button_set_text(btn, text);
    btn->set_click_toggles(checkable);
    return btn;
}

QWidget *edit_output_image_btn(QWidget *parent, const char *img)
{
    button_t *btn = button_create(parent);
    auto *pic = new QLabel(btn);
    pic->setAlignment(Qt::AlignCenter);
    pic->setAttribute(Qt::WA_TransparentForMouseEvents);
    pic->setPixmap(res_pixmap_recolor(res_path(img), UI_COLOR_WHITE, UI_OPA_COVER));
    ui_set_size(pic, UI_PCT(100), UI_PCT(100));
    return btn;
}

void edit_output_set_phase_img(edit_output_t *rec, bool positive)
{
    const char *img = positive ? EDIT_OUTPUT_PHASE_POS_IMG : EDIT_OUTPUT_PHASE_NEG_IMG;
    rec->phase_img->setPixmap(res_pixmap_recolor(res_path(img), UI_COLOR_WHITE, UI_OPA_COVER));
}

// A view tile of the left column: a centred title on its own background over a graph.
QWidget *edit_output_view_tile(QWidget *parent, const char *title)
{
    auto *tile = new widget_base_t(parent, &edit_output_view_tile_class);
    ui_set_box(tile, UI_PCT(100), -1, 0, UI_OPA_COVER, UI_COLOR_BLACK, 4, 0);
    ui_set_flex(tile, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    QLabel *head = edit_output_label(tile, i18n_get_text(title), 16);
    head->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_bg(head, EDIT_OUTPUT_TILE_HEAD_BG, UI_OPA_COVER);
    ui_set_width(head, UI_PCT(100));
    return tile;
}

void edit_output_eq_defaults(QWidget *graph, int32_t bands)
{
    eqgraph_add_default_bands(graph, bands);
    eqgraph_add_hpf(graph, EDIT_OUTPUT_LOW_CUT_HZ, EDIT_OUTPUT_LOW_CUT_DESIGN);
    eqgraph_add_lpf(graph, EDIT_OUTPUT_HIGH_CUT_HZ, EDIT_OUTPUT_HIGH_CUT_DESIGN);
    eqgraph_set_curve_color(graph, EDIT_OUTPUT_CURVE_COLOR);
    eqgraph_set_line(graph, false);
}

void edit_output_build_left(edit_output_t *rec, QWidget *page)
{
    QWidget *left = ui_box_create(page);
    ui_set_box(left, 180, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(left, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);

    QWidget *top = ui_box_create(left);
    ui_set_box(top, UI_PCT(100), 192, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(top, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 2);
    QWidget *meter_box = ui_box_create(top);
    ui_set_box(meter_box, UI_SIZE_CONTENT, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_pad_sides(meter_box, 4, 4, 0, 0);
    ui_set_flex(meter_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    rec->meter = meter_create(meter_box);
    ui_set_size(rec->meter, 12, UI_PCT(100));
    ui_set_border(rec->meter, 1, UI_COLOR_BLACK, EDIT_OUTPUT_METER_BORDER_OPA);
    ui_set_radius(rec->meter, UI_RADIUS_CIRCLE);
    ui_style(rec->meter)->clip_corner = 1;
    ui_style_refresh(rec->meter);
    meter_set_value(rec->meter, 0);

    QWidget *col = ui_box_create(top);
    ui_set_box(col, -1, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    rec->delay_tile = edit_output_tile(col, "DELAY", "0ms");
    edit_output_grow(rec->delay_tile, UI_PCT(100), UI_SIZE_UNSET);
    rec->phase_tile = edit_output_tile(col, "PHASE", "");
    edit_output_grow(rec->phase_tile, UI_PCT(100), UI_SIZE_UNSET);
    auto *phase = static_cast<tile_t *>(rec->phase_tile);
    rec->phase_img = new QLabel(phase->value_box);
    rec->phase_img->setAlignment(Qt::AlignCenter);
    rec->phase_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    edit_output_set_phase_img(rec, true);

    rec->peq_tile = edit_output_view_tile(left, "PEQ");
    rec->peq_small = eqgraph_create(rec->peq_tile, nullptr, 0, nullptr, 0);
    eqgraph_set_compact(rec->peq_small, true);
    eqgraph_set_solid_grid(rec->peq_small, true);
    edit_output_eq_defaults(rec->peq_small, EDIT_OUTPUT_SMALL_BANDS);
    eqgraph_set_fill_opa(rec->peq_small, EDIT_OUTPUT_SMALL_FILL_OPA);
    ui_set_border(rec->peq_small, 1, UI_COLOR_WHITE, EDIT_OUTPUT_SMALL_BORDER_OPA);
    edit_output_grow(rec->peq_small, UI_PCT(100), UI_SIZE_UNSET);
    rec->peq_small->setAttribute(Qt::WA_TransparentForMouseEvents);

    rec->comp_tile = edit_output_view_tile(left, "COMP");
    rec->comp_small = dyngraph_create(rec->comp_tile, nullptr, 0, nullptr, 0);
    dyngraph_set_compact(rec->comp_small, true);
    ui_set_bg(rec->comp_small, UI_COLOR_BLACK, UI_OPA_COVER);
    dyngraph_set_indicator_color(rec->comp_small, EDIT_OUTPUT_COMP_COLOR);
    edit_output_grow(rec->comp_small, UI_PCT(100), UI_SIZE_UNSET);
    rec->comp_small->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A label of a grid.
void edit_output_grid_label(QGridLayout *grid, QWidget *parent, const char *text, int row, int col)
{
    QLabel *label = edit_output_label(parent, i18n_get_text(text), EDIT_OUTPUT_GRID_FONT_PX);
    edit_output_cell(label);
    grid->addWidget(label, row, col);
}

void edit_output_grid_add(QGridLayout *grid, QWidget *w, int row, int col)
{
    edit_output_cell(w);
    grid->addWidget(w, row, col);
}

QWidget *edit_output_build_peq(edit_output_t *rec, QWidget *pager)
{
    QWidget *view = ui_box_create(pager);
    ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);

    QWidget *top = ui_box_create(view);
    ui_set_box(top, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(top, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    rec->peq_graph = eqgraph_create(top, nullptr, 0, nullptr, 0);
    ui_set_box(rec->peq_graph, -1, UI_PCT(100), 0, UI_OPA_COVER, UI_COLOR_BLACK, 6, 0);
    rec->peq_graph->setFont(*res_font_get(16, false));
    edit_output_eq_defaults(rec->peq_graph, EDIT_OUTPUT_BANDS);
    eqgraph_set_fill_opa(rec->peq_graph, EDIT_OUTPUT_LARGE_FILL_OPA);
    QWidget *side = ui_box_create(top);
    ui_set_box(side, UI_PCT(13), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(side, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    rec->bypass_btn = edit_output_plain_btn(side, i18n_get_text("BYPASS"), 4, true);
    ui_set_size(rec->bypass_btn, UI_PCT(100), 56);
    rec->reset_btn = edit_output_plain_btn(side, i18n_get_text("RESET"), 1, false);
    ui_set_size(rec->reset_btn, UI_PCT(100), 56);

    QWidget *box = ui_box_create(view);
    ui_set_box(box, UI_PCT(96), UI_PCT(50), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_pad_sides(box, 0, 0, 16, 16);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    grid->setColumnMinimumWidth(3, 12);
    edit_output_grid_label(grid, box, "HP", 0, 1);
    edit_output_grid_label(grid, box, "LP", 0, 2);
    const char *filter_rows[] = {"FREQ", "FILTER", "SLOPE"};
    const char *band_rows[] = {"FREQ", "GAIN", "Q"};
    for (int r = 0; r < 3; ++r) {
        edit_output_grid_label(grid, box, filter_rows[r], r + 1, 0);
        edit_output_grid_label(grid, box, band_rows[r], r + 1, 4);
    }
    rec->lc_freq = edit_output_value_btn(box, "400Hz", 30);
    rec->lc_type = edit_output_plain_btn(box, i18n_get_text("BUTTER\nWORTH"), 0, false);
    rec->lc_slope = edit_output_plain_btn(box, "12dB", 0, false);
    rec->hc_freq = edit_output_value_btn(box, "400Hz", 30);
    rec->hc_type = edit_output_plain_btn(box, i18n_get_text("BUTTER\nWORTH"), 0, false);
    rec->hc_slope = edit_output_plain_btn(box, "12dB", 0, false);
    for (QWidget *type : {rec->lc_type, rec->hc_type})
        ui_set_font_px(type, EDIT_OUTPUT_GRID_FONT_PX);
    const QWidget *filters[2][3] = {{rec->lc_freq, rec->lc_type, rec->lc_slope},
                                   {rec->hc_freq, rec->hc_type, rec->hc_slope}};
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r)
            edit_output_grid_add(grid, const_cast<QWidget *>(filters[c][r]), r + 1, c + 1);
    for (int b = 0; b < EDIT_OUTPUT_BANDS; ++b) {
        const std::string head = std::to_string(b + 1);
        edit_output_grid_label(grid, box, head.c_str(), 0, 5 + b);
        QWidget *gain = edit_output_value_btn(box, "0.0dB", 30);
        QWidget *freq = edit_output_value_btn(box, "400Hz", 30);
        QWidget *q = edit_output_value_btn(box, "1.00", 30);
        rec->band_btns[static_cast<size_t>(3 * b)] = gain;
        rec->band_btns[static_cast<size_t>(3 * b + 1)] = freq;
        rec->band_btns[static_cast<size_t>(3 * b + 2)] = q;
        edit_output_grid_add(grid, freq, 1, 5 + b);
        edit_output_grid_add(grid, gain, 2, 5 + b);
        edit_output_grid_add(grid, q, 3, 5 + b);
    }
    for (int c = 0; c < 12; ++c)
        grid->setColumnStretch(c, c == 3 ? 0 : 1);
    return view;
}

QWidget *edit_output_build_comp(edit_output_t *rec, QWidget *pager)
{
    QWidget *view = ui_box_create(pager);
    ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 12);
    rec->comp_graph = dyngraph_create(view, EDIT_OUTPUT_COMP_GRID.data(), EDIT_OUTPUT_COMP_GRID.size(),
                                      EDIT_OUTPUT_COMP_GRID.data(), EDIT_OUTPUT_COMP_GRID.size());
    ui_set_box(rec->comp_graph, 360, 360, 0, UI_OPA_COVER, UI_COLOR_BLACK, 6, 0);
    dyngraph_set_indicator_color(rec->comp_graph, EDIT_OUTPUT_COMP_COLOR);

    QWidget *box = ui_box_create(view);
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const char *labels[] = {"COMPRESSOR", "GAIN", "THRESHOLD", "RATIO", "ATTACK", "RELEASE"};
    rec->comp_on = edit_output_plain_btn(box, i18n_get_text("ON"), 4, true);
    rec->comp_gain = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp_threshold = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp_ratio = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp_attack = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp_release = edit_output_value_btn(box, "0.0dB", 50);
    QWidget *btns[] = {rec->comp_on, rec->comp_gain, rec->comp_threshold,
                       rec->comp_ratio, rec->comp_attack, rec->comp_release};
    for (int r = 0; r < 6; ++r) {
        QLabel *label = edit_output_label(box, i18n_get_text(labels[r]), 20);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, r, 0);
        btns[r]->setFixedSize(120, 48);
        grid->addWidget(btns[r], r, 1);
    }
    box->setFixedSize(box->layout()->sizeHint());
    return view;
}

QWidget *edit_output_build_bank(edit_output_t *rec, QWidget *pager)
{
    QWidget *view = ui_box_create(pager);
    ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    rec->strip_count = EDIT_OUTPUT_STRIPS;
    rec->strips.assign(EDIT_OUTPUT_STRIPS, nullptr);
    for (int32_t j = 0; j < EDIT_OUTPUT_STRIPS; ++j) {
        strip_t *strip = strip_create(view);
        edit_output_grow(strip, UI_SIZE_UNSET, UI_PCT(100));
        strip_set_name_fmt(strip, "AUX%d", j + 1);
        button_set_text(strip->solo_btn, i18n_get_text("SOLO"));
        button_set_text(strip->mute_btn, i18n_get_text("MUTE"));
        strip->fader->setFont(*res_font_get(16, false));
        strip->fader->tick_len = 4;
        strip->fader->tick_gap_set = 4;
        strip->fader->label_gap = 4;
        strip->fader->layout();
        strip->setProperty(EDIT_OUTPUT_CHAN_PROP, 0);
        strip_set_callback(strip, edit_output_strip_cb, rec);
        rec->strips[static_cast<size_t>(j)] = strip;
    }
    rec->filler = ui_box_create(view);
    ui_set_box(rec->filler, -1, 20, 0, UI_OPA_TRANSP, 0, 0, 0);
    rec->filler->hide();
    return view;
}

// A block of the bottom bar: a label over four checkable buttons "1"-"4" in two rows.
QLabel *edit_output_group_block(QWidget *bar, int16_t width_pct, const char *title,
                                std::array<QWidget *, EDIT_OUTPUT_GROUPS> *btns)
{
    QWidget *block = ui_box_create(bar);
    ui_set_box(block, UI_PCT(width_pct), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(block, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    QLabel *label = edit_output_label(block, i18n_get_text(title), 16);
    QWidget *box = ui_box_create(block);
    ui_set_box(box, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setSpacing(4);
    for (int32_t g = 0; g < EDIT_OUTPUT_GROUPS; ++g) {
        const std::string text = std::to_string(g + 1);
        QWidget *btn = edit_output_plain_btn(box, text.c_str(), 0, true);
        edit_output_grid_add(grid, btn, g / 2, g % 2);
        (*btns)[static_cast<size_t>(g)] = btn;
    }
    return label;
}

void edit_output_build_centre(edit_output_t *rec, QWidget *page)
{
    QWidget *centre = ui_box_create(page);
    ui_set_box(centre, -1, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(centre, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);

    rec->pager = child_group_create(centre);
    edit_output_grow(rec->pager, UI_PCT(100), UI_SIZE_UNSET);
    child_group_add(rec->pager, edit_output_build_peq(rec, rec->pager));
    child_group_add(rec->pager, edit_output_build_comp(rec, rec->pager));
    rec->view_bank = edit_output_build_bank(rec, rec->pager);
    child_group_add(rec->pager, rec->view_bank);
    child_group_select_index(rec->pager, EDIT_OUTPUT_VIEW_PEQ);

    rec->line = ui_box_create(centre);
    ui_set_box(rec->line, UI_PCT(95), 1, 0, UI_OPA_COVER, EDIT_OUTPUT_LINE_COLOR, 0, 0);

    rec->bottom_bar = ui_box_create(centre);
    ui_set_box(rec->bottom_bar, UI_PCT(100), UI_PCT(17), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(rec->bottom_bar, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 0);
    rec->dca_label = edit_output_group_block(rec->bottom_bar, 32, "DCA GROUP", &rec->dca_btns);
    rec->mute_label = edit_output_group_block(rec->bottom_bar, 24, "MUTE GROUP", &rec->mute_btns);

    rec->bottom_grid = ui_box_create(rec->bottom_bar);
    ui_set_box(rec->bottom_grid, UI_PCT(25), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    auto *grid = new QGridLayout(rec->bottom_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    rec->copy_label = edit_output_label(rec->bottom_grid, i18n_get_text("COPY"), 16);
    rec->paste_label = edit_output_label(rec->bottom_grid, i18n_get_text("PASTE"), 16);
    rec->select_label = edit_output_label(rec->bottom_grid, i18n_get_text("SELECT"), 16);
    grid->addWidget(rec->copy_label, 0, 0);
    grid->addWidget(rec->paste_label, 0, 1);
    grid->addWidget(rec->select_label, 0, 2);
    rec->copy_btn = edit_output_image_btn(rec->bottom_grid, EDIT_OUTPUT_COPY_IMG);
    rec->paste_btn = edit_output_image_btn(rec->bottom_grid, EDIT_OUTPUT_PASTE_IMG);
    edit_output_grid_add(grid, rec->copy_btn, 1, 0);
    edit_output_grid_add(grid, rec->paste_btn, 1, 1);
    QWidget *select = ui_box_create(rec->bottom_grid);
    ui_set_box(select, UI_SIZE_UNSET, UI_SIZE_UNSET, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(select, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                2);
    edit_output_cell(select);
    grid->addWidget(select, 1, 2);
    grid->setRowStretch(1, 1);
    rec->param_btn = edit_output_plain_btn(select, i18n_get_text("PARAM"), 0, true);
    rec->fader_btn = edit_output_plain_btn(select, i18n_get_text("FADER"), 0, true);
    for (QWidget *btn : {rec->param_btn, rec->fader_btn}) {
        edit_output_grow(btn, UI_PCT(100), UI_SIZE_UNSET);
        ui_set_active_bg(btn, EDIT_OUTPUT_SELECT_BG);
        ui_set_active_grad(btn, EDIT_OUTPUT_SELECT_GRAD);
    }
}

void edit_output_build_right(edit_output_t *rec, QWidget *page)
{
    QWidget *right = ui_box_create(page);
    ui_set_box(right, 80, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(right, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    rec->vol_tile = edit_output_tile(right, "VOL", "0.0dB");
    ui_set_size(rec->vol_tile, UI_PCT(100), 56);
    strip_t *strip = strip_create(right);
    edit_output_grow(strip, UI_PCT(100), UI_SIZE_UNSET);
    strip_set_name(strip, "");
    button_set_text(strip->solo_btn, i18n_get_text("SOLO"));
    button_set_text(strip->mute_btn, i18n_get_text("MUTE"));
    fader_set_knob_image(strip->fader, res_path(EDIT_OUTPUT_KNOB_IMG));
    strip->fader->setFont(*res_font_get(14, false));
    strip->fader->tick_len = 5;
    strip->fader->tick_gap_set = 4;
    strip->fader->layout();
    strip_set_callback(strip, edit_output_vol_strip_cb, rec);
    rec->vol_strip = strip;
    rec->vol_fader = strip->fader;
}

// The knob group's controls in the group's order.
std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> edit_output_knob_controls(const edit_output_t *rec)
{
    std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> k{};
    k[0] = rec->vol_tile;
    k[1] = rec->delay_tile;
    k[2] = rec->lc_freq;
    k[3] = rec->hc_freq;
    std::copy(rec->band_btns.begin(), rec->band_btns.end(), k.begin() + 4);
    k[25] = rec->comp_gain;
    k[26] = rec->comp_threshold;
    k[27] = rec->comp_ratio;
    k[28] = rec->comp_attack;
    k[29] = rec->comp_release;
    return k;
}

void edit_output_fader_mode(edit_output_t *rec, edit_output_fader_mode_t mode, uint16_t id)
{
    switch (mode) {
    case EDIT_OUTPUT_FADER_DELAY: {
        int32_t n = 0;
        const float *points = value_delay_points(&n);
        fader_set_table(rec->vol_fader, points, n);
        break;
    }
    case EDIT_OUTPUT_FADER_TABLE: {
        const float *table = nullptr;
        const int32_t n = value_step_table(param_kind(id), &table);
        fader_set_table(rec->vol_fader, table, n);
        break;
    }
    case EDIT_OUTPUT_FADER_RANGE: {
        const value_kind_t *info = param_kind_info(id);
        fader_set_range(rec->vol_fader, info->min, info->max);
        break;
    }
    case EDIT_OUTPUT_FADER_LEVEL:
        fader_set_table(rec->vol_fader, nullptr, 0);
        break;
    }
}

// Back to the parameter side: no knob, the bus level on the VOL fader.
void edit_output_reset_selection(edit_output_t *rec)
{
    edit_output_select_fader(rec);
    edit_output_notify(rec->enc_target);
}

void edit_output_show_view(edit_output_t *rec, int32_t view)
{
    child_group_select_index(rec->pager, static_cast<uint32_t>(view));
    edit_output_reset_selection(rec);
    edit_output_set_select(rec, true);
}

void edit_output_attach(edit_output_t *rec)
{
    const std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> knobs = edit_output_knob_controls(rec);
    rec->knob_group.reset(choice_group_create(knobs.data(), EDIT_OUTPUT_KNOB_COUNT));
    choice_group_set_user_data(rec->knob_group.get(), rec);
    choice_group_set_cb(rec->knob_group.get(), edit_output_knob_select_cb);

    QWidget *clicks[] = {rec->phase_tile, rec->peq_tile,   rec->comp_tile, rec->param_btn, rec->fader_btn,
                         rec->copy_btn,   rec->paste_btn,  rec->bypass_btn, rec->reset_btn, rec->comp_on,
                         rec->lc_type,    rec->lc_slope,   rec->hc_type,   rec->hc_slope};
    auto attach = [rec](QWidget *w) {
        auto *base = static_cast<widget_base_t *>(w);
        QObject::connect(base, &widget_base_t::short_clicked, base, [rec, w] { edit_output_click_cb(w, rec); });
    };
    for (QWidget *w : clicks)
        attach(w);
    for (QWidget *w : rec->dca_btns)
        attach(w);
    for (QWidget *w : rec->mute_btns)
        attach(w);
    auto *vol = static_cast<widget_base_t *>(rec->vol_tile);
    QObject::connect(vol, &widget_base_t::long_pressed, vol, [rec] { edit_output_rename_cb(rec); });
    eqgraph_set_callback(rec->peq_graph, edit_output_peq_drag_cb, rec);
    auto *comp = static_cast<dyngraph_base_t *>(rec->comp_graph);
    QObject::connect(comp, &dyngraph_base_t::value_changed, comp, [rec] { edit_output_comp_cb(rec); });
}

// Text and bar of a value button from the stored value.
void edit_output_show_value(QWidget *btn, uint16_t id)
{
    button_set_text(btn, param_format(id));
    button_set_bar(btn, param_position(id));
}

void edit_output_show_on(QWidget *btn, QWidget *graph, bool on)
{
    ui_set_checked(btn, on);
    button_set_text(btn, i18n_get_text(on ? "ON" : "OFF"));
    dyngraph_set_active(graph, on);
}

void edit_output_band_rule(edit_output_t *rec, uint16_t id, uint8_t code, uint8_t kind)
{
    const int32_t b = param_eq_band(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(rec->index), code);
    if (b < 0)
        return;
    // Position of the button within its band: gain, frequency, Q.
    const int32_t part = kind == VALUE_KIND_EQ_GAIN ? 0 : kind == VALUE_KIND_EQ_FREQ ? 1 : 2;
    if (b < EDIT_OUTPUT_BANDS)
        edit_output_show_value(rec->band_btns[static_cast<size_t>(3 * b + part)], id);
    const double v = param_get_float(id);
    for (QWidget *graph : {rec->peq_graph, rec->peq_small}) {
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

void edit_output_filter(edit_output_t *rec, uint16_t id, QWidget *type_btn, QWidget *slope_btn, bool low)
{
    const char *text = param_format(id);
    const std::string type = text;
    const std::string slope = text + type.size() + 1;
    button_set_text(type_btn, type.c_str());
    button_set_text(slope_btn, slope.c_str());
    for (QWidget *graph : {rec->peq_graph, rec->peq_small})
        eqgraph_section_set_type(low ? eqgraph_get_hpf(graph) : eqgraph_get_lpf(graph), param_get(id));
}

void edit_output_filter_freq(edit_output_t *rec, uint16_t id, QWidget *btn, bool low)
{
    edit_output_show_value(btn, id);
    const double hz = param_get_float(id);
    for (QWidget *graph : {rec->peq_graph, rec->peq_small})
        eqgraph_section_set_freq(low ? eqgraph_get_hpf(graph) : eqgraph_get_lpf(graph), hz);
}

// The bus's own words.
void edit_output_own(edit_output_t *rec, uint16_t id, uint16_t value, uint8_t code)
{
    auto *vol = static_cast<strip_t *>(rec->vol_strip);
    const bool right = rec->index == chan_main_right();
    switch (code) {
    case BUS_CODE_LEVEL:
        tile_set_value(rec->vol_tile, param_format(id));
        break;
    case BUS_CODE_PHASE:
        edit_output_set_phase_img(rec, value != 0);
        break;
    case BUS_CODE_ON:
        strip_set_mute(vol, value == 0);
        break;
    case BUS_CODE_DELAY:
        tile_set_value(rec->delay_tile, param_format(id));
        break;
    case BUS_CODE_COMP_ON:
        edit_output_show_on(rec->comp_on, rec->comp_graph, value != 0);
        break;
    case BUS_CODE_COMP_RATIO:
        edit_output_show_value(rec->comp_ratio, id);
        for (QWidget *graph : {rec->comp_graph, rec->comp_small})
            dyngraph_set_ratio(graph, param_get_float(id));
        break;
    case BUS_CODE_COMP_ATTACK:
        edit_output_show_value(rec->comp_attack, id);
        break;
    case BUS_CODE_COMP_RELEASE:
        edit_output_show_value(rec->comp_release, id);
        break;
    case BUS_CODE_COMP_THRESHOLD:
        edit_output_show_value(rec->comp_threshold, id);
        for (QWidget *graph : {rec->comp_graph, rec->comp_small})
            dyngraph_set_threshold(graph, param_get_float(id));
        break;
    case BUS_CODE_COMP_GAIN:
        edit_output_show_value(rec->comp_gain, id);
        for (QWidget *graph : {rec->comp_graph, rec->comp_small})
            dyngraph_set_gain(graph, param_get_float(id));
        break;
    case BUS_CODE_MONITOR_LEFT:
        if (!right)
            strip_set_solo(vol, chan_level_is_active(value));
        break;
    case BUS_CODE_MONITOR_RIGHT:
        if (right)
            strip_set_solo(vol, chan_level_is_active(value));
        break;
    case BUS_CODE_EQ_ON:
        ui_set_checked(rec->bypass_btn, value == 0);
        break;
    case BUS_CODE_LOW_CUT:
        edit_output_filter(rec, id, rec->lc_type, rec->lc_slope, true);
        break;
    case BUS_CODE_LOW_CUT_FREQ:
        edit_output_filter_freq(rec, id, rec->lc_freq, true);
        break;
    case BUS_CODE_HIGH_CUT:
        edit_output_filter(rec, id, rec->hc_type, rec->hc_slope, false);
        break;
    case BUS_CODE_HIGH_CUT_FREQ:
        edit_output_filter_freq(rec, id, rec->hc_freq, false);
        break;
    default:
        break;
    }
    const uint8_t kind = param_kind(id);
    if (kind == VALUE_KIND_EQ_FREQ || kind == VALUE_KIND_EQ_GAIN || kind == VALUE_KIND_EQ_Q)
        edit_output_band_rule(rec, id, code, kind);
}

void edit_output_bank(edit_output_t *rec, uint16_t id, uint16_t value, uint8_t t, uint8_t i, uint8_t c)
{
    if (t < CHAN_TYPE_INPUT || t > CHAN_TYPE_BUS)
        return;
    const int8_t s = edit_output_strip_map[chan_slot_of(t, i)];
    if (s < 0)
        return;
    QWidget *strip = rec->strips[static_cast<size_t>(s)];
    if (c == 10 || c == 64 || c == 172) {
        strip_set_mute(strip, value == 0);
    } else if (c == 12 || c == 62 || c == 171) {
        if (!(rec->bank_dragging && rec->bank_drag_id == id))
            fader_set_value(static_cast<strip_t *>(strip)->fader, static_cast<float>(param_get_float(id)));
    } else if (c == 23 || c == 74 || c == 183) {
        strip_set_solo(strip, chan_level_is_active(value));
    }
}

void edit_output_restart_group_timer(edit_output_t *rec)
{
    if (!rec->group_timer) {
        rec->group_timer = new QTimer(rec->obj);
        rec->group_timer->setSingleShot(true);
        rec->group_timer->setInterval(EDIT_OUTPUT_GROUP_MS);
        QObject::connect(rec->group_timer, &QTimer::timeout, rec->obj, [rec] { edit_output_group_timer_cb(rec); });
    }
    rec->group_timer->start();
}

} // namespace

void edit_output_create(QWidget *page, int32_t)
{
    edit_output_t *rec = page_record_new<edit_output_t>(page);
    if (!rec)
        return;
    edit_output_rec = rec;
    rec->obj = page;
    rec->type = EDIT_OUTPUT_TYPE;
    rec->index = 0;
    rec->enc_target = PARAM_ID_NONE;
    rec->bank_drag_id = PARAM_ID_NONE;
    QObject::connect(page, &QObject::destroyed, [rec] {
        if (edit_output_rec == rec) {
            edit_output_rec = nullptr;
            edit_output_strip_map.fill(-1);
        }
    });

    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    edit_output_build_left(rec, page);
    edit_output_build_centre(rec, page);
    edit_output_build_right(rec, page);
    edit_output_set_select(rec, true);
    edit_output_attach(rec);
}

void edit_output_leave(QWidget *page)
{
    edit_output_t *rec = page_record_get<edit_output_t>(page);
    if (!rec || !rec->meter_timer)
        return;
    delete rec->meter_timer;
    rec->meter_timer = nullptr;
}

int32_t edit_output_message(QWidget *page, int32_t arg)
{
    edit_output_t *rec = page_record_get<edit_output_t>(page);
    if (!rec)
        return 0;
    rec->index = arg;
    choice_group_select(rec->knob_group.get(), nullptr);
    rec->enc_target = edit_output_id(rec, PARAM_CODE_LEVEL);
    fader_set_table(rec->vol_fader, nullptr, 0);
    edit_output_fill_strips(rec);
    tile_set_title(rec->vol_tile, chan_name(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(rec->index)));

    const bool main = edit_output_is_main(rec);
    rec->line->setVisible(!main);
    rec->bottom_bar->setVisible(!main);
    if (main && child_group_get_visible_index(rec->pager) == EDIT_OUTPUT_VIEW_BANK) {
        child_group_select_index(rec->pager, EDIT_OUTPUT_VIEW_PEQ);
        edit_output_set_select(rec, true);
    }

    for (int32_t c = BUS_CODE_LEVEL; c <= BUS_CODE_SHOWN_LAST; ++c)
        edit_output_notify(edit_output_id(rec, static_cast<uint8_t>(c)));
    for (uint8_t d = 0; d < EDIT_OUTPUT_GROUPS; ++d)
        for (uint8_t c = DCA_CODE_MEMBERS_FIRST; c < DCA_CODE_MEMBERS_FIRST + EDIT_OUTPUT_GROUPS; ++c)
            edit_output_notify(param_id(CHAN_TYPE_DCA, d, c));
    for (uint8_t g = 0; g < EDIT_OUTPUT_GROUPS; ++g)
        for (uint8_t c = MUTE_GROUP_CODE_SWITCH; c <= MUTE_GROUP_CODE_LAST; ++c)
            edit_output_notify(param_id(CHAN_TYPE_MUTE_GROUP, g, c));

    if (!rec->meter_timer) {
        rec->meter_timer = new QTimer(rec->obj);
        rec->meter_timer->setInterval(EDIT_OUTPUT_METER_MS);
        QObject::connect(rec->meter_timer, &QTimer::timeout, rec->obj, [rec] { edit_output_meter_timer_cb(rec); });
        rec->meter_timer->start();
    }
    return 0;
}

void edit_output_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    edit_output_t *rec = page_record_get<edit_output_t>(page);
    if (!rec)
        return;
    const uint8_t t = param_chan_type(id);
    const uint8_t i = param_chan_index(id);
    const uint8_t c = param_code(id);
    if (child_group_get_visible_index(rec->pager) == EDIT_OUTPUT_VIEW_BANK)
        edit_output_bank(rec, id, value, t, i, c);
    if (t == EDIT_OUTPUT_TYPE && i == rec->index)
        edit_output_own(rec, id, value, c);
    if ((t == CHAN_TYPE_DCA && c >= DCA_CODE_MEMBERS_FIRST && c < DCA_CODE_MEMBERS_FIRST + EDIT_OUTPUT_GROUPS) ||
        (id >= PARAM_MUTE_WORD_FIRST && id <= PARAM_MUTE_WORD_LAST))
        edit_output_restart_group_timer(rec);
    if (id == rec->enc_target && !rec->vol_dragging) {
        const uint8_t kind = param_kind(id);
        const bool index_units = kind == 11 || kind == 13 || kind == VALUE_KIND_MAKEUP;
        fader_set_value(rec->vol_fader,
                        index_units ? static_cast<float>(param_get_index(id)) : static_cast<float>(param_get_float(id)));
    }
}

void edit_output_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    edit_output_t *rec = page_record_get<edit_output_t>(page);
    if (!rec)
        return;
    const bool empty = !name || !name[0];
    if (slot == edit_output_slot(rec))
        tile_set_title(rec->vol_tile,
                       empty ? chan_default_name(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(rec->index)) : name);
    for (QWidget *strip : rec->strips) {
        const int32_t chan = strip->property(EDIT_OUTPUT_CHAN_PROP).toInt();
        if (chan == 0)
            continue;
        const auto t = static_cast<uint8_t>(chan >> 8);
        const auto i = static_cast<uint8_t>(chan & 0xFF);
        if (chan_slot_of(t, i) == slot)
            strip_set_name(strip, empty ? chan_default_name(t, i) : name);
    }
}

int32_t edit_output_get_channel()
{
    return edit_output_rec ? edit_output_rec->index : 0;
}

void edit_output_fill_strips(edit_output_t *rec)
{
    edit_output_strip_map.fill(-1);
    rec->filler->hide();
    for (int32_t j = 0; j < rec->strip_count; ++j) {
        QWidget *strip = rec->strips[static_cast<size_t>(j)];
        strip->show();
        strip->setProperty(EDIT_OUTPUT_CHAN_PROP, (EDIT_OUTPUT_TYPE << 8) | j);
        edit_output_strip_map[chan_slot_of(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(j))] = static_cast<int8_t>(j);
        strip_set_name(strip, chan_name(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(j)));
    }
    for (int32_t j = 0; j < rec->strip_count; ++j)
        for (uint8_t c : {PARAM_CODE_LEVEL, PARAM_CODE_ON, PARAM_CODE_SOLO})
            edit_output_notify(param_id(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(j), c));
}

void edit_output_meter_timer_cb(edit_output_t *rec)
{
    if (!app_link_alive)
        return;
    uint8_t half = 0;
    const uint16_t ref = chan_meter_ref(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(rec->index), &half);
    if (ref == 0xFFFF)
        return;
    const uint16_t word = param_get(ref);
    auto level = static_cast<int8_t>(half ? word >> 8 : word & 0xFF);
    if (app_meter_post_fader)
        level = chan_level_add_db(level, chan_level_trimmed(edit_output_id(rec, PARAM_CODE_LEVEL)));
    const int32_t lit = EDIT_OUTPUT_METER_STEP * chan_meter_segments(level);
    meter_set_value(rec->meter, std::max(meter_get_value(rec->meter) - EDIT_OUTPUT_METER_FALL, lit));
}

void edit_output_group_timer_cb(edit_output_t *rec)
{
    const uint8_t slot = edit_output_slot(rec);
    for (uint8_t g = 0; g < EDIT_OUTPUT_GROUPS; ++g) {
        ui_set_checked(rec->dca_btns[g], chan_dca_member_get(g, slot) != 0);
        ui_set_checked(rec->mute_btns[g], chan_mute_member_get(g, slot) != 0);
    }
    if (rec->group_timer) {
        rec->group_timer->deleteLater();
        rec->group_timer = nullptr;
    }
}

void edit_output_select_fader(edit_output_t *rec)
{
    choice_group_select(rec->knob_group.get(), nullptr);
    rec->enc_target = edit_output_id(rec, PARAM_CODE_LEVEL);
    fader_set_table(rec->vol_fader, nullptr, 0);
}

void edit_output_set_select(edit_output_t *rec, bool on)
{
    ui_set_checked(rec->param_btn, on);
    ui_set_checked(rec->fader_btn, !on);
}

void edit_output_click_cb(QWidget *target, edit_output_t *rec)
{
    const uint8_t slot = edit_output_slot(rec);
    if (target == rec->phase_tile) {
        edit_output_toggle(edit_output_id(rec, BUS_CODE_PHASE));
    } else if (target == rec->peq_tile || target == rec->param_btn) {
        edit_output_show_view(rec, EDIT_OUTPUT_VIEW_PEQ);
    } else if (target == rec->comp_tile) {
        edit_output_show_view(rec, EDIT_OUTPUT_VIEW_COMP);
    } else if (target == rec->fader_btn) {
        child_group_select_index(rec->pager, EDIT_OUTPUT_VIEW_BANK);
        edit_output_reset_selection(rec);
        edit_output_set_select(rec, false);
        edit_output_fill_strips(rec);
    } else if (target == rec->lc_type || target == rec->lc_slope) {
        param_step(edit_output_id(rec, BUS_CODE_LOW_CUT), 1,
                   target == rec->lc_type ? VALUE_STEP_MODE_TYPE : VALUE_STEP_MODE_SLOPE);
    } else if (target == rec->hc_type || target == rec->hc_slope) {
        param_step(edit_output_id(rec, BUS_CODE_HIGH_CUT), 1,
                   target == rec->hc_type ? VALUE_STEP_MODE_TYPE : VALUE_STEP_MODE_SLOPE);
    } else if (target == rec->copy_btn) {
        edit_input_copy_chan(rec->type, rec->index);
    } else if (target == rec->paste_btn) {
        edit_input_paste_chan(rec->type, rec->index);
    } else if (target == rec->bypass_btn) {
        param_set(edit_output_id(rec, BUS_CODE_EQ_ON), ui_is_checked(target) ? 0 : 1);
    } else if (target == rec->reset_btn) {
        for (int32_t c = BUS_CODE_EQ_ON; c <= BUS_CODE_EQ_LAST; ++c) {
            const uint16_t id = edit_output_id(rec, static_cast<uint8_t>(c));
            if (id != PARAM_ID_INVALID)
                param_set(id, preset_factory_get(id));
        }
    } else if (target == rec->comp_on) {
        edit_output_toggle(edit_output_id(rec, BUS_CODE_COMP_ON));
    } else {
        for (uint8_t g = 0; g < EDIT_OUTPUT_GROUPS; ++g) {
            if (target == rec->dca_btns[g])
                chan_dca_member_set(g, slot, ui_is_checked(target));
            else if (target == rec->mute_btns[g])
                chan_mute_member_set(g, slot, ui_is_checked(target));
        }
    }
}

void edit_output_rename_cb(edit_output_t *rec)
{
    QLabel *title = static_cast<tile_t *>(rec->vol_tile)->title;
    const QByteArray text = title->text().toUtf8();
    textentry_open(edit_output_rename_done_cb, nullptr, title, 0xFFFF,
                   TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY, rec, text.constData());
}

void edit_output_rename_done_cb(QWidget *, uint16_t, uint8_t, void *user, const char *text)
{
    auto *rec = static_cast<edit_output_t *>(user);
    const auto index = static_cast<uint8_t>(rec->index);
    const std::string name = text && text[0] ? text : chan_default_name(EDIT_OUTPUT_TYPE, index);
    names_chan_set(edit_output_slot(rec), name.c_str());
    tile_set_title(rec->vol_tile, name.c_str());
    edit_cont_refresh_title();
    for (QWidget *strip : rec->strips) {
        const int32_t chan = strip->property(EDIT_OUTPUT_CHAN_PROP).toInt();
        if (!strip->isHidden() && chan != 0)
            strip_set_name(strip, chan_name(static_cast<uint8_t>(chan >> 8), static_cast<uint8_t>(chan & 0xFF)));
    }
}

void edit_output_knob_select_cb(choice_group_t *group, QWidget *selected)
{
    auto *rec = static_cast<edit_output_t *>(choice_group_get_user_data(group));
    rec->enc_target = PARAM_ID_NONE;
    const std::array<QWidget *, EDIT_OUTPUT_KNOB_COUNT> knobs = edit_output_knob_controls(rec);
    const auto it = std::find(knobs.begin(), knobs.end(), selected);
    if (it != knobs.end()) {
        const edit_output_knob_t &knob = EDIT_OUTPUT_KNOBS[static_cast<size_t>(it - knobs.begin())];
        rec->enc_target = edit_output_id(rec, knob.code);
        edit_output_fader_mode(rec, knob.mode, rec->enc_target);
    }
    if (rec->enc_target == PARAM_ID_NONE) {
        rec->enc_target = edit_output_id(rec, BUS_CODE_LEVEL);
        fader_set_table(rec->vol_fader, nullptr, 0);
    }
    edit_output_notify(rec->enc_target);
}

void edit_output_vol_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    auto *rec = static_cast<edit_output_t *>(user);
    if (part == STRIP_PART_MUTE) {
        edit_output_toggle(edit_output_id(rec, PARAM_CODE_ON));
    } else if (part == STRIP_PART_SOLO) {
        chan_solo_set(EDIT_OUTPUT_TYPE, static_cast<uint8_t>(rec->index),
                      ui_is_checked(static_cast<strip_t *>(strip)->solo_btn));
    } else if (part == STRIP_PART_FADER && rec->enc_target != PARAM_ID_NONE) {
        const uint8_t kind = param_kind(rec->enc_target);
        const double v = fader_get_mode(rec->vol_fader) == FADER_MODE_LINEAR
                             ? value_index_to_float(kind, fader_get_value_int(rec->vol_fader))
                             : fader_get_value(rec->vol_fader);
        uint16_t raw = value_float_to_raw(kind, v);
        if (kind == VALUE_KIND_SEND)
            raw |= param_get(rec->enc_target) & LEVEL_WORD_FLAGS;
        rec->vol_dragging = 1;
        param_set(rec->enc_target, raw);
        rec->vol_dragging = 0;
    }
}

void edit_output_strip_cb(QWidget *strip, uint8_t part, void *user)
{
    auto *rec = static_cast<edit_output_t *>(user);
    const int32_t chan = strip->property(EDIT_OUTPUT_CHAN_PROP).toInt();
    if (chan == 0)
        return;
    const auto t = static_cast<uint8_t>(chan >> 8);
    const auto i = static_cast<uint8_t>(chan & 0xFF);
    auto *s = static_cast<strip_t *>(strip);
    if (part == STRIP_PART_MUTE) {
        edit_output_toggle(param_id(t, i, PARAM_CODE_ON));
    } else if (part == STRIP_PART_SOLO) {
        chan_solo_set(t, i, ui_is_checked(s->solo_btn));
    } else if (part == STRIP_PART_FADER) {
        const uint16_t id = param_id(t, i, PARAM_CODE_LEVEL);
        const uint16_t raw = value_float_to_raw(VALUE_KIND_FADER, fader_get_value(s->fader));
        rec->bank_dragging = 1;
        rec->bank_drag_id = id;
        param_set(id, raw);
        rec->bank_drag_id = PARAM_ID_NONE;
        rec->bank_dragging = 0;
    }
}

void edit_output_peq_drag_cb(QWidget *graph, eqgraph_section_t *section, void *user)
{
    auto *rec = static_cast<edit_output_t *>(user);
    // Both values are read before the first write, whose echo sets the section again.
    const double hz = eqgraph_section_get_freq(section);
    const double gain = eqgraph_section_get_gain(section);
    if (section == eqgraph_get_hpf(graph)) {
        param_set(edit_output_id(rec, BUS_CODE_LOW_CUT_FREQ), value_float_to_raw(VALUE_KIND_LOW_CUT_FREQ, hz));
        return;
    }
    if (section == eqgraph_get_lpf(graph)) {
        param_set(edit_output_id(rec, BUS_CODE_HIGH_CUT_FREQ),
                  value_float_to_raw(VALUE_KIND_HIGH_CUT_FREQ, hz));
        return;
    }
    for (int32_t b = 0; b < eqgraph_get_band_count(graph); ++b) {
        if (eqgraph_get_band(graph, b) != section)
            continue;
        const auto freq = static_cast<uint8_t>(BUS_CODE_BAND1_FREQ + 4 * b);
        param_set(edit_output_id(rec, freq), value_float_to_raw(VALUE_KIND_EQ_FREQ, hz));
        param_set(edit_output_id(rec, static_cast<uint8_t>(freq + 1)), value_float_to_raw(VALUE_KIND_EQ_GAIN, gain));
        return;
    }
}

// Both values are read before the first write, whose echo sets the graph again.
void edit_output_comp_cb(edit_output_t *rec)
{
    const uint16_t threshold = value_float_to_raw(VALUE_KIND_COMP_THRESHOLD, dyngraph_get_threshold(rec->comp_graph));
    const uint16_t ratio = value_float_to_raw(VALUE_KIND_COMP_RATIO, dyngraph_get_ratio(rec->comp_graph));
    param_set(edit_output_id(rec, BUS_CODE_COMP_THRESHOLD), threshold);
    param_set(edit_output_id(rec, BUS_CODE_COMP_RATIO), ratio);
}

void edit_output_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    edit_output_t *rec = page_record_get<edit_output_t>(page);
    if (!rec || encoder != 0 || !choice_group_get_selected(rec->knob_group.get()) || rec->enc_target == 0)
        return;
    param_step(rec->enc_target, delta, VALUE_STEP_MODE_VALUE);
}

void edit_output_key(QWidget *page, int32_t key)
{
    if (const edit_output_t *rec = page_record_get<edit_output_t>(page))
        edit_input_chan_key(rec->type, rec->index, key);
}
