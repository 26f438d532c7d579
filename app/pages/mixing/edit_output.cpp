// edit_output: the bus editor's record, layout (left column, centre pager with the PEQ,
// compressor and fader-bank views, bottom bar, right column) and life: create, leave and the
// helpers the controls and the update flow share.
#include "app/pages/mixing/edit_output.h"

#include <QGridLayout>

#include <string>

#include "app/app.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/pages/mixing/edit_output_internal.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/meter.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"

namespace {

// The record of the built page; NULL before the page is built and after it is deleted.
edit_output_t *edit_output_rec = nullptr;

} // namespace

// create has to run before the other handlers find a record to work on.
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

constexpr const char *EDIT_OUTPUT_PHASE_POS_IMG = "res/common/img_phase_positive.png";
constexpr const char *EDIT_OUTPUT_PHASE_NEG_IMG = "res/common/img_phase_negative.png";
constexpr const char *EDIT_OUTPUT_KNOB_IMG = "res/common/img_slider_normal.png";
constexpr const char *EDIT_OUTPUT_COPY_IMG = "res/setting/png_icon_copy.png";
constexpr const char *EDIT_OUTPUT_PASTE_IMG = "res/setting/png_icon_paste.png";

// Names for the roles that palette colours play on this page; the select pair colours the active
// PARAM and FADER buttons.
constexpr uint16_t EDIT_OUTPUT_TILE_HEAD_BG = UI_COLOR_GREY_35;
constexpr uint16_t EDIT_OUTPUT_LINE_COLOR = UI_COLOR_GREY_38;
constexpr uint16_t EDIT_OUTPUT_SELECT_BG = UI_COLOR_EMERALD;
constexpr uint16_t EDIT_OUTPUT_SELECT_GRAD = UI_COLOR_PINE;
constexpr uint16_t EDIT_OUTPUT_CURVE_COLOR = 0x2D7F; // the palette's blue (main shade)
constexpr uint8_t EDIT_OUTPUT_METER_BORDER_OPA = 178;
constexpr uint8_t EDIT_OUTPUT_SMALL_BORDER_OPA = 76;
constexpr uint8_t EDIT_OUTPUT_SMALL_FILL_OPA = 127;
constexpr uint8_t EDIT_OUTPUT_LARGE_FILL_OPA = 153;
// The small graph in the left column gets fewer bands than the large one, which is built with
// EDIT_OUTPUT_BANDS.
constexpr int32_t EDIT_OUTPUT_SMALL_BANDS = 4;
// Starting corner frequencies of the two cut filters, given to both graphs by
// edit_output_eq_defaults.
constexpr double EDIT_OUTPUT_LOW_CUT_HZ = 23.0;
constexpr double EDIT_OUTPUT_HIGH_CUT_HZ = 16000.0;
constexpr int32_t EDIT_OUTPUT_LOW_CUT_DESIGN = 8;
constexpr int32_t EDIT_OUTPUT_HIGH_CUT_DESIGN = 9;
// The filter type buttons of the twelve-column grid are narrower than the longest type
// texts ("LINKWITZ", "巴特沃斯") in the screen's 20-pixel font; they take the grid's font.
constexpr int32_t EDIT_OUTPUT_GRID_FONT_PX = 16;

// The class of the two view tiles: a box that reports its taps.
const widget_class_t edit_output_view_tile_class = {"edit_output_view_tile", 100, 60};

QLabel *edit_output_label(QWidget *parent, const char *text, int32_t px)
{
    auto *label = new QLabel(parent);
    // Plain text keeps Qt from reading a caption that contains markup characters as rich text.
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
    // An explicit minimum of one pixel overrides the widget's own minimum size hint, so a long
    // text can't force its column or row wider than the grid's share.
    w->setMinimumSize(1, 1);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The title is given in its untranslated form and translated here, while the value is shown
// exactly as passed.
tile_t *edit_output_tile(QWidget *parent, const char *title, const char *value)
{
    tile_t *tile = tile_create(parent);
    tile_set_title(tile, i18n_get_text(title));
    tile_set_value(tile, value);
    return tile;
}

// A checkable value button of the knob group: text, bar, scheme 2.
button_t *edit_output_value_btn(QWidget *parent, const char *text, int32_t bar)
{
    button_t *btn = button_create(parent);
    button_set_scheme(btn, 2);
    button_set_text(btn, text);
    button_set_bar(btn, bar);
    return btn;
}

// With checkable false a tap leaves the button's checked state alone, as for RESET, which is an
// action. With true each tap toggles it, as for BYPASS.
button_t *edit_output_plain_btn(QWidget *parent, const char *text, uint32_t scheme, bool checkable)
{
    button_t *btn = button_create(parent);
    button_set_scheme(btn, scheme);
    button_set_text(btn, text);
    btn->set_click_toggles(checkable);
    return btn;
}

// The picture is a label lying over the whole button, as a child that the button owns.
QWidget *edit_output_image_btn(QWidget *parent, const char *img)
{
    button_t *btn = button_create(parent);
    auto *pic = new QLabel(btn);
    pic->setAlignment(Qt::AlignCenter);
    // The label covers the button, so it must let touches through or the button would never see a
    // tap.
    pic->setAttribute(Qt::WA_TransparentForMouseEvents);
    pic->setPixmap(res_pixmap_recolor(res_path(img), UI_COLOR_WHITE, UI_OPA_COVER));
    ui_set_size(pic, UI_PCT(100), UI_PCT(100));
    return btn;
}

// A view tile of the left column: a centred title on its own background over a graph.
QWidget *edit_output_view_tile(QWidget *parent, const char *title)
{
    auto *tile = new widget_base_t(parent, &edit_output_view_tile_class);
    ui_set_box(tile, UI_PCT(100), -1, 0, UI_OPA_COVER, UI_COLOR_BLACK, 4, 0);
    ui_set_flex(tile, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    QLabel *head = edit_output_label(tile, i18n_get_text(title), 16);
    // The title passes its taps on to the tile, so the whole tile reacts and not just the graph
    // area.
    head->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_bg(head, EDIT_OUTPUT_TILE_HEAD_BG, UI_OPA_COVER);
    ui_set_width(head, UI_PCT(100));
    return tile;
}

// Both graphs are set up here in the same order, bands first and then the two cut filters, so they
// differ only in the number of bands and in what the caller sets afterwards.
void edit_output_eq_defaults(eqgraph_widget_t *graph, int32_t bands)
{
    eqgraph_add_default_bands(graph, bands);
    eqgraph_add_hpf(graph, EDIT_OUTPUT_LOW_CUT_HZ, EDIT_OUTPUT_LOW_CUT_DESIGN);
    eqgraph_add_lpf(graph, EDIT_OUTPUT_HIGH_CUT_HZ, EDIT_OUTPUT_HIGH_CUT_DESIGN);
    eqgraph_set_curve_color(graph, EDIT_OUTPUT_CURVE_COLOR);
    eqgraph_set_line(graph, false);
}

// Builds the 180 pixel column on the left: the meter beside the delay and phase tiles in a 192
// pixel block, with the PEQ and COMP view tiles below it. The values are placeholders until
// parameter words arrive.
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
    // This field is written straight into the style, without a setter, so the refresh on the next
    // line is needed for it to take effect.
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
    // The phase tile has an empty value text; the picture sits in its value box instead. The label
    // must exist before edit_output_set_phase_img puts a pixmap on it.
    rec->phase_img = new QLabel(tile_get_value_box(rec->phase_tile));
    rec->phase_img->setAlignment(Qt::AlignCenter);
    rec->phase_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    edit_output_set_phase_img(rec, true);

    rec->peq_tile = edit_output_view_tile(left, "PEQ");
    rec->peq.small = eqgraph_create(rec->peq_tile, nullptr, 0, nullptr, 0);
    eqgraph_set_compact(rec->peq.small, true);
    eqgraph_set_solid_grid(rec->peq.small, true);
    edit_output_eq_defaults(rec->peq.small, EDIT_OUTPUT_SMALL_BANDS);
    eqgraph_set_fill_opa(rec->peq.small, EDIT_OUTPUT_SMALL_FILL_OPA);
    ui_set_border(rec->peq.small, 1, UI_COLOR_WHITE, EDIT_OUTPUT_SMALL_BORDER_OPA);
    edit_output_grow(rec->peq.small, UI_PCT(100), UI_SIZE_UNSET);
    // The small graph is a display here. Letting touches through makes a tap on it count as a tap
    // on the PEQ tile; the COMP graph below does the same.
    rec->peq.small->setAttribute(Qt::WA_TransparentForMouseEvents);

    rec->comp_tile = edit_output_view_tile(left, "COMP");
    rec->comp.small = editor_comp_small_create(rec->comp_tile);
    edit_output_grow(rec->comp.small, UI_PCT(100), UI_SIZE_UNSET);
    rec->comp.small->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A label of a grid.
void edit_output_grid_label(QGridLayout *grid, QWidget *parent, const char *text, int row, int col)
{
    // Every text goes through the translation lookup, including the band numbers that
    // edit_output_build_peq passes.
    QLabel *label = edit_output_label(parent, i18n_get_text(text), EDIT_OUTPUT_GRID_FONT_PX);
    edit_output_cell(label);
    grid->addWidget(label, row, col);
}

void edit_output_grid_add(QGridLayout *grid, QWidget *w, int row, int col)
{
    edit_output_cell(w);
    grid->addWidget(w, row, col);
}

// Builds the PEQ view: the large graph with BYPASS and RESET beside it, and below them one grid
// for the filters and the bands. Row 0 holds the headings and rows 1 to 3 the values. Columns 0
// and 4 hold the row labels, 1 and 2 the filters, and the bands start at 5.
QWidget *edit_output_build_peq(edit_output_t *rec, QWidget *pager)
{
    QWidget *view = ui_box_create(pager);
    ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);

    QWidget *top = ui_box_create(view);
    ui_set_box(top, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(top, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    rec->peq.graph = eqgraph_create(top, nullptr, 0, nullptr, 0);
    ui_set_box(rec->peq.graph, -1, UI_PCT(100), 0, UI_OPA_COVER, UI_COLOR_BLACK, 6, 0);
    rec->peq.graph->setFont(*res_font_get(16, false));
    edit_output_eq_defaults(rec->peq.graph, EDIT_OUTPUT_BANDS);
    eqgraph_set_fill_opa(rec->peq.graph, EDIT_OUTPUT_LARGE_FILL_OPA);
    QWidget *side = ui_box_create(top);
    ui_set_box(side, UI_PCT(13), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(side, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    rec->peq.bypass = edit_output_plain_btn(side, i18n_get_text("BYPASS"), 4, true);
    ui_set_size(rec->peq.bypass, UI_PCT(100), 56);
    rec->peq.reset = edit_output_plain_btn(side, i18n_get_text("RESET"), 1, false);
    ui_set_size(rec->peq.reset, UI_PCT(100), 56);

    QWidget *box = ui_box_create(view);
    ui_set_box(box, UI_PCT(96), UI_PCT(50), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_pad_sides(box, 0, 0, 16, 16);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    // Column 3 stays empty and separates the filters from the bands. It has this minimum width
    // and, further down, no stretch, so it doesn't grow with the others.
    grid->setColumnMinimumWidth(3, 12);
    edit_output_grid_label(grid, box, "HP", 0, 1);
    edit_output_grid_label(grid, box, "LP", 0, 2);
    const char *filter_rows[] = {"FREQ", "FILTER", "SLOPE"};
    const char *band_rows[] = {"FREQ", "GAIN", "Q"};
    // The two halves share rows but not meanings: row 2 is FILTER on the left and GAIN on the
    // right, so each half needs labels of its own.
    for (int r = 0; r < 3; ++r) {
        edit_output_grid_label(grid, box, filter_rows[r], r + 1, 0);
        edit_output_grid_label(grid, box, band_rows[r], r + 1, 4);
    }
    // The texts and bar positions are placeholders. The low cut goes under HP and the high cut
    // under LP, because a filter that cuts the lows is one that passes the highs.
    rec->peq.lc_freq = edit_output_value_btn(box, "400Hz", 30);
    rec->peq.lc_type = edit_output_plain_btn(box, i18n_get_text("BUTTER\nWORTH"), 0, false);
    rec->peq.lc_slope = edit_output_plain_btn(box, "12dB", 0, false);
    rec->peq.hc_freq = edit_output_value_btn(box, "400Hz", 30);
    rec->peq.hc_type = edit_output_plain_btn(box, i18n_get_text("BUTTER\nWORTH"), 0, false);
    rec->peq.hc_slope = edit_output_plain_btn(box, "12dB", 0, false);
    for (QWidget *type : {rec->peq.lc_type, rec->peq.hc_type})
        ui_set_font_px(type, EDIT_OUTPUT_GRID_FONT_PX);
    // Indexed by filter and then by row, so filters[1][2], the high cut's slope, lands in row 3,
    // column 2.
    const QWidget *filters[2][3] = {{rec->peq.lc_freq, rec->peq.lc_type, rec->peq.lc_slope},
                                   {rec->peq.hc_freq, rec->peq.hc_type, rec->peq.hc_slope}};
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r)
            edit_output_grid_add(grid, const_cast<QWidget *>(filters[c][r]), r + 1, c + 1);
    for (int b = 0; b < EDIT_OUTPUT_BANDS; ++b) {
        const std::string head = std::to_string(b + 1);
        edit_output_grid_label(grid, box, head.c_str(), 0, 5 + b);
        button_t *gain = edit_output_value_btn(box, "0.0dB", 30);
        button_t *freq = edit_output_value_btn(box, "400Hz", 30);
        button_t *q = edit_output_value_btn(box, "1.00", 30);
        // The array order differs from the order on screen: band_btns holds gain, frequency and Q
        // for each band, while the grid shows frequency above gain. Band index 2 uses entries 6, 7
        // and 8 and stands in column 7. Code that turns an entry back into a band and a parameter
        // depends on this order.
        rec->peq.band_btns[static_cast<size_t>(3 * b)] = gain;
        rec->peq.band_btns[static_cast<size_t>(3 * b + 1)] = freq;
        rec->peq.band_btns[static_cast<size_t>(3 * b + 2)] = q;
        edit_output_grid_add(grid, freq, 1, 5 + b);
        edit_output_grid_add(grid, gain, 2, 5 + b);
        edit_output_grid_add(grid, q, 3, 5 + b);
    }
    // The other eleven columns share the free width equally.
    for (int c = 0; c < 12; ++c)
        grid->setColumnStretch(c, c == 3 ? 0 : 1);
    return view;
}

// Builds the compressor view: a 360 by 360 graph beside a grid of six labelled buttons.
QWidget *edit_output_build_comp(edit_output_t *rec, QWidget *pager)
{
    QWidget *view = ui_box_create(pager);
    ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 12);
    rec->comp.graph = editor_comp_graph_create(view);
    ui_set_box(rec->comp.graph, 360, 360, 0, UI_OPA_COVER, UI_COLOR_BLACK, 6, 0);

    QWidget *box = ui_box_create(view);
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // This list and btns below are read with the same index, so an entry added or moved in one
    // must be added or moved in the other.
    const char *labels[] = {"COMPRESSOR", "GAIN", "THRESHOLD", "RATIO", "ATTACK", "RELEASE"};
    rec->comp.on = edit_output_plain_btn(box, i18n_get_text("ON"), 4, true);
    // The same placeholder text serves all five values, though ratio, attack and release aren't
    // levels.
    rec->comp.gain = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp.threshold = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp.ratio = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp.attack = edit_output_value_btn(box, "0.0dB", 50);
    rec->comp.release = edit_output_value_btn(box, "0.0dB", 50);
    QWidget *btns[] = {rec->comp.on, rec->comp.gain, rec->comp.threshold,
                       rec->comp.ratio, rec->comp.attack, rec->comp.release};
    for (int r = 0; r < 6; ++r) {
        QLabel *label = edit_output_label(box, i18n_get_text(labels[r]), 20);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, r, 0);
        btns[r]->setFixedSize(120, 48);
        grid->addWidget(btns[r], r, 1);
    }
    // The size is taken once all six rows are in the grid; read earlier, the hint would leave out
    // the rows still to come.
    box->setFixedSize(box->layout()->sizeHint());
    return view;
}

// Builds the fader bank with all its strips at once. They are created without a real channel and
// reused for whichever channels are to be shown, so changing the layer creates no widgets.
QWidget *edit_output_build_bank(edit_output_t *rec, QWidget *pager)
{
    QWidget *view = ui_box_create(pager);
    ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    rec->strip_count = EDIT_OUTPUT_STRIPS;
    // The vector gets its full length first, so the loop can store by index.
    rec->strips.assign(EDIT_OUTPUT_STRIPS, nullptr);
    for (int32_t j = 0; j < EDIT_OUTPUT_STRIPS; ++j) {
        strip_t *strip = strip_create(view);
        edit_output_grow(strip, UI_SIZE_UNSET, UI_PCT(100));
        strip_set_name_fmt(strip, "AUX%d", j + 1);
        button_set_text(strip_get_solo_btn(strip), i18n_get_text("SOLO"));
        button_set_text(strip_get_mute_btn(strip), i18n_get_text("MUTE"));
        strip_get_fader(strip)->setFont(*res_font_get(16, false));
        fader_set_ticks(strip_get_fader(strip), 4, 4, 4);
        // Channel 0, 0 marks the strip as not yet assigned; the AUX name set above is a
        // placeholder too.
        editor_bank_set_chan(strip, 0, 0);
        // The record is handed over as the callback's context, so it has to live as long as the
        // strips do.
        strip_set_callback(strip, edit_output_strip_cb, rec);
        rec->strips[static_cast<size_t>(j)] = strip;
    }
    // Created after the strips so that it comes last in the row. It is there to take up the space
    // of strips that are not in use, and starts hidden.
    rec->filler = ui_box_create(view);
    ui_set_box(rec->filler, -1, 20, 0, UI_OPA_TRANSP, 0, 0, 0);
    rec->filler->hide();
    return view;
}

// A block of the bottom bar: a label over four checkable buttons "1"-"4" in two rows.
QLabel *edit_output_group_block(QWidget *bar, int16_t width_pct, const char *title,
                                std::array<QWidget *, EDIT_OUTPUT_GROUPS> *btns)
{
    // Fills the caller's array with the buttons and returns the label, so that the caller can keep
    // both in the record.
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
        // Two buttons to a row: g = 2, the button "3", goes to row 1, column 0.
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

    // The order in which the views are added gives them their indices, so it has to agree with the
    // EDIT_OUTPUT_VIEW constants, one of which selects the PEQ view below. The bank view is also
    // kept by pointer in the record.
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
    // The three blocks take 32, 24 and 25 percent, 81 in all; the even spacing shares the
    // remaining 19 percent out around them.
    ui_set_box(rec->bottom_bar, UI_PCT(100), UI_PCT(17), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(rec->bottom_bar, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_CENTER, 0);
    rec->groups.dca_label = edit_output_group_block(rec->bottom_bar, 32, "DCA GROUP", &rec->groups.dca_btns);
    rec->groups.mute_label = edit_output_group_block(rec->bottom_bar, 24, "MUTE GROUP", &rec->groups.mute_btns);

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
    // Stretch goes to the button row alone, so the captions in row 0 keep their natural height.
    grid->setRowStretch(1, 1);
    // PARAM and FADER share one cell, one above the other, each growing to half of it.
    // edit_output_create presets the choice through edit_output_set_select.
    rec->param_btn = edit_output_plain_btn(select, i18n_get_text("PARAM"), 0, true);
    rec->fader_btn = edit_output_plain_btn(select, i18n_get_text("FADER"), 0, true);
    for (QWidget *btn : {rec->param_btn, rec->fader_btn}) {
        edit_output_grow(btn, UI_PCT(100), UI_SIZE_UNSET);
        ui_set_active_bg(btn, EDIT_OUTPUT_SELECT_BG);
        ui_set_active_grad(btn, EDIT_OUTPUT_SELECT_GRAD);
    }
}

// Builds the 80 pixel column on the right: the volume tile above a single strip. This strip has
// its own callback, apart from the bank's, because it belongs to the page's channel and not to a
// channel of a layer.
void edit_output_build_right(edit_output_t *rec, QWidget *page)
{
    QWidget *right = ui_box_create(page);
    ui_set_box(right, 80, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(right, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    rec->vol_tile = edit_output_tile(right, "VOL", "0.0dB");
    ui_set_size(rec->vol_tile, UI_PCT(100), 56);
    strip_t *strip = strip_create(right);
    edit_output_grow(strip, UI_PCT(100), UI_SIZE_UNSET);
    // The strip's name is left empty, since the tile above it carries the caption.
    strip_set_name(strip, "");
    button_set_text(strip_get_solo_btn(strip), i18n_get_text("SOLO"));
    button_set_text(strip_get_mute_btn(strip), i18n_get_text("MUTE"));
    fader_set_knob_image(strip_get_fader(strip), res_path(EDIT_OUTPUT_KNOB_IMG));
    strip_get_fader(strip)->setFont(*res_font_get(14, false));
    fader_set_ticks(strip_get_fader(strip), 5, 4, 4);
    strip_set_callback(strip, edit_output_vol_strip_cb, rec);
    rec->vol_strip = strip;
    // The fader is part of the strip and not a second widget; the pointer is kept for direct
    // access and is valid as long as the strip is.
    rec->vol_fader = strip_get_fader(strip);
}

} // namespace

// Builds the id from the index at the moment of the call. An id that is stored keeps pointing at
// the old bus after the page changes channel, so it should be asked for again.
uint16_t edit_output_id(const edit_output_t *rec, uint8_t code)
{
    return param_id(CHAN_TYPE_BUS, static_cast<uint8_t>(rec->index), code);
}

uint8_t edit_output_slot(const edit_output_t *rec)
{
    return chan_slot_of(CHAN_TYPE_BUS, static_cast<uint8_t>(rec->index));
}

// True for either half of the main pair, left or right.
bool edit_output_is_main(const edit_output_t *rec)
{
    return rec->index == chan_main_left() || rec->index == chan_main_right();
}

void edit_output_toggle(uint16_t id)
{
    // Any non-zero value counts as on: both 1 and 5 turn into 0, and 0 turns into 1.
    param_set(id, param_get(id) == 0 ? 1 : 0);
}

void edit_output_notify(uint16_t id)
{
    // Callers may pass an id that doesn't exist for the current bus as PARAM_ID_INVALID; it is
    // dropped here, so they needn't test for it.
    if (id != PARAM_ID_INVALID)
        page_notify_param(id);
}

// The picture is recoloured to white on each call. phase_img must already exist, so the left
// column has to be built first.
void edit_output_set_phase_img(edit_output_t *rec, bool positive)
{
    const char *img = positive ? EDIT_OUTPUT_PHASE_POS_IMG : EDIT_OUTPUT_PHASE_NEG_IMG;
    rec->phase_img->setPixmap(res_pixmap_recolor(res_path(img), UI_COLOR_WHITE, UI_OPA_COVER));
}

// Builds the page in a set order: the record, the shared editor state, the widgets, and then the
// steps that use those widgets. The channel argument isn't used here. If no record can be made,
// the page stays empty.
void edit_output_create(QWidget *page, int32_t)
{
    edit_output_t *rec = page_record_new<edit_output_t>(page);
    if (!rec)
        return;
    edit_output_rec = rec;
    // The shared parts are initialised before the build functions store their widget pointers in
    // the same structures; done afterwards, an initialiser could wipe those pointers.
    chan_editor_init(rec, page, CHAN_TYPE_BUS, &edit_output_ops);
    editor_peq_init(&rec->peq, &editor_peq_bus_codes, EDIT_OUTPUT_BANDS);
    rec->comp.codes = &editor_comp_bus_codes;
    editor_bank_init(&rec->bank);
    QObject::connect(page, &QObject::destroyed, [rec] {
        // A new page may have registered its record before the old page is destroyed. The
        // comparison keeps the old page's end from clearing the new page's pointer and strip map.
        // The lambda compares rec but never reads through it, so it doesn't matter whether the
        // record still exists.
        if (edit_output_rec == rec) {
            edit_output_rec = nullptr;
            edit_output_strips_forget();
        }
    });

    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    edit_output_build_left(rec, page);
    edit_output_build_centre(rec, page);
    edit_output_build_right(rec, page);
    // Both calls come after the three builds, so the buttons and views they may need are already
    // in the record.
    edit_output_set_select(rec, true);
    edit_output_attach(rec);
}

void edit_output_leave(QWidget *page)
{
    // Leaving ends the activity but not the page: edit_output_rec stays set until the page is
    // destroyed, so the channel can still be asked for afterwards.
    if (edit_output_t *rec = page_record_get<edit_output_t>(page))
        chan_editor_leave(rec);
}

int32_t edit_output_get_channel()
{
    // Without a built page the answer is 0, which is also the index of the first bus, so callers
    // can't tell the two cases apart from the result.
    return edit_output_rec ? edit_output_rec->index : 0;
}
