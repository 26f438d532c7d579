// edit_efx: the page record, the layout of the three columns and the views of the centre
// pager, and the page's life: create, leave and the accessors.
#include "app/pages/mixing/edit_efx.h"

#include <QGridLayout>
#include <QLabel>

#include <cstdio>

#include "app/model/param_desc.h"
#include "app/pages/mixing/edit_efx_internal.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/tile.h"

namespace {

// The record of the built page; NULL before the page is built and after it is deleted.
edit_efx_t *edit_efx_rec = nullptr;

} // namespace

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
constexpr uint8_t EDIT_EFX_GRAPH_BORDER_OPA = 76;
constexpr uint8_t EDIT_EFX_TILE_BORDER_OPA = 102;
constexpr uint16_t EDIT_EFX_TILE_BORDER = UI_COLOR_GREY_89;
constexpr uint8_t EDIT_EFX_METER_BORDER_OPA = 178;
constexpr int32_t EDIT_EFX_BAR_DEF = 30;

constexpr uint32_t EDIT_EFX_SCHEME_RED = 1;
constexpr uint32_t EDIT_EFX_SCHEME_ORANGE = 2;
constexpr uint32_t EDIT_EFX_SCHEME_SELECT = 3; // 0x156C with gradient 0x0286
constexpr uint32_t EDIT_EFX_SCHEME_GREEN = 4;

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
void edit_efx_graph_setup(eqgraph_widget_t *graph, bool compact)
{
    editor_peq_graph_style(graph, EDIT_EFX_BAND_COUNT, compact);
    ui_set_border(graph, 1, UI_COLOR_WHITE, EDIT_EFX_GRAPH_BORDER_OPA);
}

// A send or VOL tile: 16 px text, value "0.0dB", no "P" badge, value moved down 3 px.
tile_t *edit_efx_send_tile(QWidget *parent, const char *title)
{
    tile_t *tile = tile_create(parent);
    ui_set_font_px(tile, 16);
    tile_set_title(tile, title);
    tile_set_value(tile, "0.0dB");
    tile_set_badge_hidden(tile, true);
    ui_set_pad_sides(tile_get_value_label(tile), 0, 0, 6, 0);
    return tile;
}

void edit_efx_group_block(QWidget *bar, int16_t width, const char *title, QLabel **label,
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
    rec->peq.small = eqgraph_create(tile, nullptr, 0, nullptr, 0);
    edit_efx_set_grow(rec->peq.small, UI_PCT(100), UI_SIZE_UNSET);
    edit_efx_graph_setup(rec->peq.small, true);
    rec->peq.small->setAttribute(Qt::WA_TransparentForMouseEvents);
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
    tile_t **tiles[2] = {&rec->param1_tile, &rec->param2_tile};
    for (int32_t i = 0; i < 2; ++i) {
        tile_t *t = tile_create(row);
        ui_set_size(t, UI_PCT(20), UI_PCT(60));
        t->set_click_toggles(true);
        tile_set_title(t, i18n_get_text(titles[i]));
        ui_set_pad_sides(tile_get_title(t), 0, 0, 4, 4);
        ui_set_font_px(tile_get_value_label(t), 20);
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
    rec->peq.graph = eqgraph_create(row, nullptr, 0, nullptr, 0);
    ui_set_box(rec->peq.graph, -1, UI_PCT(100), 0, UI_OPA_COVER, UI_COLOR_BLACK, 6, 0);
    edit_efx_graph_setup(rec->peq.graph, false);
    QWidget *col = edit_efx_box(row, UI_PCT(13), UI_PCT(100));
    ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    rec->peq.bypass = edit_efx_button(col, i18n_get_text("BYPASS"), EDIT_EFX_SCHEME_GREEN, true);
    ui_set_size(rec->peq.bypass, UI_PCT(100), UI_PCT(23));
    rec->peq.reset = edit_efx_button(col, i18n_get_text("RESET"), EDIT_EFX_SCHEME_RED, false);
    ui_set_size(rec->peq.reset, UI_PCT(100), UI_PCT(23));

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
    button_t **filters[2][3] = {{&rec->peq.lc_freq, &rec->peq.lc_type, &rec->peq.lc_slope},
                               {&rec->peq.hc_freq, &rec->peq.hc_type, &rec->peq.hc_slope}};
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
            rec->peq.band_btns[static_cast<size_t>(b * 3 + k)] = btn;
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
        strip_get_fader(strip)->setFont(*res_font_get(16, false));
        fader_set_ticks(strip_get_fader(strip), 4, 4, 4);
        button_set_text(strip_get_solo_btn(strip), i18n_get_text("SOLO"));
        button_set_text(strip_get_mute_btn(strip), i18n_get_text("MUTE"));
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
    edit_efx_group_block(bar, 32, "DCA GROUP", &rec->groups.dca_label, rec->groups.dca_btns);
    edit_efx_group_block(bar, 24, "MUTE GROUP", &rec->groups.mute_label, rec->groups.mute_btns);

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
    rec->vol_fader = strip_get_fader(rec->vol_strip);
    fader_set_knob_image(rec->vol_fader, res_path("res/common/img_slider_normal.png"));
    rec->vol_fader->setFont(*res_font_get(14, false));
    fader_set_ticks(rec->vol_fader, 5, 4, 4);
    button_set_text(strip_get_solo_btn(rec->vol_strip), i18n_get_text("SOLO"));
    button_set_text(strip_get_mute_btn(rec->vol_strip), i18n_get_text("MUTE"));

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
        tile_t *tile = edit_efx_send_tile(row, title);
        edit_efx_set_grow(tile, UI_SIZE_UNSET, UI_PCT(100));
        rec->send_tiles[static_cast<size_t>(i)] = tile;
    }
}

} // namespace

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
    editor_peq_init(&rec->peq, &editor_peq_fx_codes, EDIT_EFX_BAND_COUNT);
    editor_bank_init(&rec->bank);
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

int32_t edit_efx_get_channel()
{
    return edit_efx_rec ? edit_efx_rec->index : 0;
}
