// edit_input: the page record, the layout of the three columns and the views of the centre
// pager, and the page's life: create, leave, the size watcher and the two accessors.
#include "app/pages/mixing/edit_input.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/edit_input_internal.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/gate_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/pan_knob.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"
#include "app/widgets/toggle.h"

namespace {

// The record of the built page; NULL before the page is built and after it is deleted.
edit_input_t *edit_input_rec = nullptr;

} // namespace

// The accessors at the end of the file are not in this table; they are called directly and find
// the page through edit_input_rec.
const page_desc_t edit_input_page_desc = {
    .id = PAGE_ID_EDIT_INPUT,
    .name = "edit_input",
    .create = edit_input_create,
    .leave = edit_input_leave,
    .message = edit_input_message,
    .key = edit_input_key,
    .encoder = edit_input_encoder,
    .param_changed = edit_input_param_changed,
    .chan_name_changed = edit_input_chan_name_changed,
};

namespace {

// The left and right columns have fixed widths; the centre column between them gets what is left
// of the page.
constexpr int16_t EI_LEFT_W = 180;
constexpr int16_t EI_TOP_H = 192;
constexpr int16_t EI_RIGHT_W = 240;
constexpr int16_t EI_VOL_COL_W = 80;
constexpr int16_t EI_VOL_TILE_H = 56;
constexpr int16_t EI_SEND_ROW_MAX_H = 90;
constexpr int16_t EI_METER_W = 12;
constexpr uint16_t EI_VIEW_TITLE_BG = UI_COLOR_GREY_35;
constexpr uint16_t EI_LINE_COLOR = UI_COLOR_GREY_38;
constexpr uint16_t EI_CONFIRM_BG = UI_COLOR_ORANGE;
constexpr uint16_t EI_SELECT_BG = UI_COLOR_EMERALD;
constexpr uint16_t EI_SELECT_GRAD = UI_COLOR_PINE;
constexpr int16_t EI_PARAM_BTN_H = 48;

const widget_class_t ei_view_tile_class = {"edit_input_view_tile", 100, 60};

// Runs fn whenever the watched widget changes size.
class ei_resize_watch_t : public QObject {
public:
    // The watcher is a child of the watched widget and is deleted with it, so callers create it
    // with new and keep no pointer. Whatever on_resize captures must live as long as that widget.
    ei_resize_watch_t(QWidget *watched, std::function<void()> on_resize) : QObject(watched), fn(std::move(on_resize))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The filter sees the event before the widget's own handler does, so fn must not rely on
        // work done in that handler.
        if (event->type() == QEvent::Resize)
            fn();
        // False passes the event on; true would keep the resize from the widget itself.
        return false;
    }

private:
    std::function<void()> fn;
};

const char *ei_tr(const char *key)
{
    return i18n_get_text(key);
}

QLabel *ei_label(QWidget *parent, const char *text, int32_t font_px = 0)
{
    auto *label = new QLabel(parent);
    // Plain text keeps translated strings from being read as rich text when they contain markup
    // characters.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // Labels sit on tiles and buttons, so they let taps through to the widget underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(label, UI_COLOR_WHITE);
    // A font_px of 0 keeps the label's default font.
    if (font_px > 0)
        ui_set_font_px(label, font_px);
    label->setText(QString::fromUtf8(text));
    return label;
}

QWidget *ei_box(QWidget *parent, int16_t w, int16_t h, uint8_t flow, int16_t gap)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(box, flow, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, gap);
    return box;
}

// A box whose children a grid places; the children keep their size hints as minimum.
QGridLayout *ei_grid(QWidget *parent, int16_t w, int16_t h, QWidget **out)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    // The layout belongs to the box, so the returned pointer is valid only while the box lives;
    // the box itself goes back through out, which must not be null.
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    *out = box;
    return grid;
}

void ei_expand(QWidget *w)
{
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // An explicit minimum replaces the size hint in a Qt layout, so the cells can share the space
    // evenly whatever their text. It also means that the grid no longer protects the text from
    // being cut; ei_bottom_grid_widths makes up for this in the bottom bar.
    w->setMinimumSize(8, 8);
}

button_t *ei_button(QWidget *parent, const char *text, uint32_t scheme, bool checkable)
{
    button_t *btn = button_create(parent);
    button_set_scheme(btn, scheme);
    // With checkable false a tap leaves the checked state alone, and only code changes it.
    btn->set_click_toggles(checkable);
    button_set_text(btn, text);
    return btn;
}

// A parameter button of the views: checkable look, scheme 2, a text and a bar.
button_t *ei_param_button(QWidget *parent, const char *text, int32_t bar)
{
    button_t *btn = ei_button(parent, text, 2, false);
    button_set_bar(btn, bar);
    return btn;
}

tile_t *ei_tile(QWidget *parent, const char *title, const char *value)
{
    tile_t *tile = tile_create(parent);
    tile_set_title(tile, title);
    tile_set_value(tile, value);
    return tile;
}

QLabel *ei_image(QWidget *parent, const char *rel)
{
    auto *img = new QLabel(parent);
    img->setAlignment(Qt::AlignCenter);
    // The image lets taps through, so an icon on a button does not block the button.
    img->setAttribute(Qt::WA_TransparentForMouseEvents);
    img->setPixmap(res_pixmap_recolor(res_path(rel), UI_COLOR_WHITE, UI_OPA_COVER));
    return img;
}

// A view tile of the left column: a title over a compact graph; the tile takes the taps.
QWidget *ei_view_tile(QWidget *parent, const char *title)
{
    auto *tile = new widget_base_t(parent, &ei_view_tile_class);
    ui_set_box(tile, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(tile, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 0);
    // The title is created first, so a graph that the caller adds to the tile afterwards lands
    // below it in the column.
    QLabel *label = ei_label(tile, title, 16);
    ui_set_bg(label, EI_VIEW_TITLE_BG, UI_OPA_COVER);
    ui_set_width(label, UI_PCT(100));
    return tile;
}

void ei_compact_graph(QWidget *graph)
{
    ui_set_size(graph, UI_PCT(100), UI_SIZE_UNSET);
    // The graph takes the height left under the title, and the next line sends its taps to the
    // tile.
    ui_set_grow(graph, 1);
    graph->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ei_build_left(edit_input_t *rec, QWidget *page)
{
    // The column holds a top block of fixed height, with the meters beside three rows of controls,
    // and below it the PEQ, GATE and COMP tiles.
    QWidget *left = ei_box(page, EI_LEFT_W, UI_PCT(100), UI_FLEX_FLOW_COLUMN, 4);

    QWidget *top = ei_box(left, UI_PCT(100), EI_TOP_H, UI_FLEX_FLOW_ROW, 2);
    QWidget *meters = ei_box(top, UI_SIZE_CONTENT, UI_PCT(100), UI_FLEX_FLOW_ROW, 6);
    ui_set_pad_sides(meters, 4, 4, 0, 0);
    // The loop runs over the addresses of the two record fields, so the channel's meter and its
    // partner's are built alike.
    for (meter_widget_t **m : {&rec->meter, &rec->meter_partner}) {
        *m = meter_create(meters);
        ui_set_size(*m, EI_METER_W, UI_PCT(100));
        ui_set_border(*m, 1, UI_COLOR_WHITE, 178);
        ui_set_radius(*m, UI_RADIUS_CIRCLE);
        // The corners are clipped as well as rounded, or the square bar would stick out at the
        // round ends.
        ui_style(*m)->clip_corner = 1;
        meter_set_value(*m, 0);
    }
    QWidget *rows = ei_box(top, -1, UI_PCT(100), UI_FLEX_FLOW_COLUMN, 2);
    QWidget *row1 = ei_box(rows, UI_PCT(100), -1, UI_FLEX_FLOW_ROW, 2);
    QWidget *row2 = ei_box(rows, UI_PCT(100), -1, UI_FLEX_FLOW_ROW, 2);
    QWidget *row3 = ei_box(rows, UI_PCT(100), -1, UI_FLEX_FLOW_ROW, 2);
    // The pan box keeps the width of its content (the whole knob); HI-Z takes the rest, and
    // without HI-Z the pan box stands in the middle.
    ui_set_flex(row3, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 2);

    // The values given here and below are only start texts, shown until something sets the tiles.
    rec->gain_tile = ei_tile(row1, ei_tr("GAIN"), "0dB");
    rec->delay_tile = ei_tile(row1, ei_tr("DELAY"), "0ms");
    button_t *phantom = ei_button(row2, "48v", 1, true);
    ui_set_active_bg(phantom, UI_COLOR_CRIMSON);
    ui_set_active_grad(phantom, UI_COLOR_MAROON);
    rec->phantom_btn = phantom;
    auto *phase = ei_tile(row2, ei_tr("PHASE"), "");
    rec->phase_tile = phase;
    // The phase tile has no value text; its state is a picture placed in the value box.
    rec->phase_img = ei_image(tile_get_value_box(phase), "res/common/img_phase_positive.png");
    button_t *hiz = ei_button(row3, ei_tr("HI-Z"), 4, true);
    rec->hiz_btn = hiz;
    QWidget *pan_box = ei_box(row3, UI_SIZE_CONTENT, UI_PCT(100), UI_FLEX_FLOW_ROW, 2);
    ui_style(pan_box)->main.bg_opa = UI_OPA_TRANSP;
    ei_label(pan_box, ei_tr("PAN"), 14);
    rec->pan_l = ei_label(pan_box, ei_tr("L"), 14);
    button_t *pan_btn = ei_button(pan_box, "", 2, false);
    // The button takes the size of its content, which is the knob laid out inside it below.
    ui_set_size(pan_btn, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
    rec->pan_btn = pan_btn;
    rec->pan_knob = pan_create(pan_btn);
    // The knob only displays; taps go through it to pan_btn.
    rec->pan_knob->setAttribute(Qt::WA_TransparentForMouseEvents);
    pan_set_value(rec->pan_knob, 0);
    // The layout makes the knob count in the button's size hint; without it the content-sized
    // button would not know how large the knob is.
    auto *pan_lay = new QVBoxLayout(pan_btn);
    pan_lay->setContentsMargins(2, 2, 2, 2);
    pan_lay->addWidget(rec->pan_knob);
    rec->pan_r = ei_label(pan_box, ei_tr("R"), 14);
    // These five share their rows by equal weight. The pan box is left out of the list, because
    // growing would take it away from the width of its content.
    for (QWidget *w : std::initializer_list<QWidget *>{rec->gain_tile, rec->delay_tile, rec->phantom_btn, rec->phase_tile, rec->hiz_btn}) {
        ui_set_size(w, UI_SIZE_UNSET, UI_PCT(100));
        ui_set_grow(w, 1);
    }

    // The three view tiles follow one pattern: create the tile, put a small graph in it, then make
    // the graph compact so that the tile takes the taps.
    rec->peq_tile = ei_view_tile(left, "PEQ");
    rec->peq.small = eqgraph_create(rec->peq_tile, nullptr, 0, nullptr, 0);
    editor_peq_graph_style(rec->peq.small, EDIT_INPUT_BANDS, true);
    ui_set_border(rec->peq.small, 1, UI_COLOR_WHITE, 76);
    ei_compact_graph(rec->peq.small);

    rec->gate_tile = ei_view_tile(left, ei_tr("GATE"));
    rec->gate.small = editor_gate_graph_create(rec->gate_tile, true);
    ei_compact_graph(rec->gate.small);

    rec->comp_tile = ei_view_tile(left, ei_tr("COMP"));
    rec->comp.small = editor_comp_small_create(rec->comp_tile);
    ei_compact_graph(rec->comp.small);
}

// The width a button needs for content of content_w pixels: that plus the button's padding.
int32_t ei_button_need(const QWidget *btn, int32_t content_w)
{
    // The padding is read from the contents margins: content of 50 pixels with 6 on either side
    // needs 62.
    const QMargins pad = btn->contentsMargins();
    return content_w + pad.left() + pad.right();
}

int32_t ei_text_w(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// Each column of the bottom grid is at least as wide as its head and its control need: LINK
// the longest pair's text ("CH15&16"), COPY and PASTE their icons, SELECT both its texts.
void ei_bottom_grid_widths(edit_input_t *rec, QGridLayout *grid)
{
    int32_t link_w = 0;
    // Stepping by two from 1 gives the pairs 1&2, 3&4 and so on. Each is measured, since in a
    // proportional font the highest numbers need not be the widest text.
    for (int32_t odd = 1; odd < EDIT_INPUT_IN_BUTTONS; odd += 2) {
        char text[16];
        std::snprintf(text, sizeof text, "CH%d&%d", odd, odd + 1);
        const int32_t text_w = ei_text_w(rec->link_btn->font(), QString::fromLatin1(text));
        link_w = std::max(link_w, ei_button_need(rec->link_btn, text_w));
    }
    // SELECT holds two buttons side by side, so the sum starts with the gap between them: a gap of
    // 2 and needs of 58 and 60 make 120.
    int32_t select_w = ui_style(rec->select_box)->gap;
    for (QWidget *w : {rec->param_btn, rec->fader_btn}) {
        const QLabel *label = button_get_label(qobject_cast<const button_t *>(w));
        select_w += ei_button_need(w, ei_text_w(label->font(), label->text()));
    }
    // The position in this array is the grid column, so the order has to match the addWidget calls
    // in ei_build_bottom.
    const std::array<std::pair<QLabel *, int32_t>, 4> columns = {{
        {rec->link_label, link_w},
        {rec->copy_label, ei_button_need(rec->copy_btn, rec->copy_btn->layout()->sizeHint().width())},
        {rec->paste_label, ei_button_need(rec->paste_btn, rec->paste_btn->layout()->sizeHint().width())},
        {rec->select_label, select_w},
    }};
    // The wider of head and control wins, so a long translated head widens its column too.
    for (size_t col = 0; col < columns.size(); ++col)
        grid->setColumnMinimumWidth(static_cast<int>(col),
                                    std::max(columns[col].first->sizeHint().width(), columns[col].second));
}

void ei_build_bottom(edit_input_t *rec, QWidget *centre)
{
    QWidget *bar = ei_box(centre, UI_PCT(100), UI_PCT(17), UI_FLEX_FLOW_ROW, 8);

    // The pointers lead into the record, so one loop can build both blocks and store their labels
    // and buttons in the right fields.
    struct block_t {
        const char *title;
        int16_t pct;
        QLabel **label;
        std::array<QWidget *, EDIT_INPUT_GROUPS> *btns;
    };
    // The blocks take 32 and 24 percent and the last grid 34, 90 in all; the remainder has to
    // cover the two gaps of 8 pixels.
    const block_t blocks[] = {
        {"DCA GROUP", 32, &rec->groups.dca_label, &rec->groups.dca_btns},
        {"MUTE GROUP", 24, &rec->groups.mute_label, &rec->groups.mute_btns},
    };
    for (const block_t &b : blocks) {
        QWidget *block = ei_box(bar, UI_PCT(b.pct), UI_PCT(100), UI_FLEX_FLOW_COLUMN, 2);
        *b.label = ei_label(block, ei_tr(b.title), 14);
        QWidget *grid_box = nullptr;
        QGridLayout *grid = ei_grid(block, UI_PCT(100), UI_SIZE_UNSET, &grid_box);
        ui_set_grow(grid_box, 1);
        for (int32_t i = 0; i < EDIT_INPUT_GROUPS; ++i) {
            // A single character is built from '1', so the text is right only for up to nine
            // groups.
            const char text[2] = {static_cast<char>('1' + i), 0};
            button_t *btn = ei_button(grid_box, text, 0, true);
            ei_expand(btn);
            // Two buttons to a row: i = 3 lands in row 1, column 1.
            grid->addWidget(btn, i / 2, i % 2);
            (*b.btns)[static_cast<size_t>(i)] = btn;
        }
    }

    QWidget *grid_box = nullptr;
    QGridLayout *grid = ei_grid(bar, UI_PCT(34), UI_PCT(100), &grid_box);
    rec->bottom_grid = grid_box;
    rec->link_label = ei_label(grid_box, ei_tr("LINK"), 14);
    rec->copy_label = ei_label(grid_box, ei_tr("COPY"), 14);
    rec->paste_label = ei_label(grid_box, ei_tr("PASTE"), 14);
    rec->select_label = ei_label(grid_box, ei_tr("SELECT"), 14);
    // LINK starts without text; its column is sized for the widest pair name, so a text set later
    // fits without moving the grid.
    rec->link_btn = ei_button(grid_box, "", 0, true);
    rec->copy_btn = ei_button(grid_box, "", 0, false);
    rec->paste_btn = ei_button(grid_box, "", 0, false);
    for (auto [btn, img] : {std::pair{rec->copy_btn, "res/setting/png_icon_copy.png"},
                            std::pair{rec->paste_btn, "res/setting/png_icon_paste.png"}}) {
        // Besides centring the icon, this layout supplies the size hint from which
        // ei_bottom_grid_widths works out the column, so it must exist before that call.
        auto *lay = new QVBoxLayout(btn);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(ei_image(btn, img));
    }
    rec->select_box = ui_box_create(grid_box);
    ui_set_box(rec->select_box, UI_SIZE_UNSET, UI_SIZE_UNSET, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(rec->select_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 2);
    button_t *param = ei_button(rec->select_box, ei_tr("PARAM"), 0, true);
    button_t *fader = ei_button(rec->select_box, ei_tr("FADER"), 0, true);
    for (button_t *b : {param, fader}) {
        ui_set_active_bg(b, EI_SELECT_BG);
        ui_set_active_grad(b, EI_SELECT_GRAD);
        ui_set_size(b, UI_SIZE_UNSET, UI_PCT(100));
        ui_set_grow(b, 1);
        // The font has to be set before the widths are measured, since the measurement uses the
        // label's font.
        ui_set_font_px(button_get_label(b), 14);
    }
    rec->param_btn = param;
    rec->fader_btn = fader;
    // This drops the minimum of all four controls to 8 by 8, which is why the columns get explicit
    // widths at the end.
    for (QWidget *w : {rec->link_btn, rec->copy_btn, rec->paste_btn, rec->select_box})
        ei_expand(w);
    grid->addWidget(rec->link_label, 0, 0);
    grid->addWidget(rec->copy_label, 0, 1);
    grid->addWidget(rec->paste_label, 0, 2);
    grid->addWidget(rec->select_label, 0, 3);
    grid->addWidget(rec->link_btn, 1, 0);
    grid->addWidget(rec->copy_btn, 1, 1);
    grid->addWidget(rec->paste_btn, 1, 2);
    grid->addWidget(rec->select_box, 1, 3);
    // Only the row of controls stretches; the heads keep their own height.
    grid->setRowStretch(1, 1);
    // Measuring comes last, when the texts, fonts, icons and the gap of select_box are all in
    // place.
    ei_bottom_grid_widths(rec, grid);
}

void ei_build_right(edit_input_t *rec, QWidget *page)
{
    // Two columns stand side by side: the volume tile over its strip, and the send tiles in rows
    // of two.
    QWidget *right = ei_box(page, EI_RIGHT_W, UI_PCT(100), UI_FLEX_FLOW_ROW, 4);
    QWidget *vol_col = ei_box(right, EI_VOL_COL_W, UI_PCT(100), UI_FLEX_FLOW_COLUMN, 4);
    rec->vol_tile = ei_tile(vol_col, ei_tr("VOL"), "0.0dB");
    ui_set_size(rec->vol_tile, UI_PCT(100), EI_VOL_TILE_H);
    strip_t *strip = strip_create(vol_col);
    ui_set_size(strip, UI_PCT(100), UI_SIZE_UNSET);
    // The strip takes the height that the fixed volume tile leaves.
    ui_set_grow(strip, 1);
    strip_set_name(strip, "");
    button_set_text(strip_get_solo_btn(strip), ei_tr("SOLO"));
    button_set_text(strip_get_mute_btn(strip), ei_tr("MUTE"));
    fader_set_knob_image(strip_get_fader(strip), res_path("res/common/img_slider_normal.png"));
    strip_get_fader(strip)->setFont(*res_font_get(14, false));
    fader_set_ticks(strip_get_fader(strip), 5, 4, 4);
    fader_set_table(strip_get_fader(strip), nullptr, 0);
    rec->vol_strip = strip;
    // The fader is part of vol_strip and is kept as a second pointer, not as a separate widget.
    rec->vol_fader = strip_get_fader(strip);

    QWidget *sends = ei_box(right, -1, UI_PCT(100), UI_FLEX_FLOW_COLUMN, 4);
    // The sends are built in pairs, so EDIT_INPUT_SEND_COUNT must be even; an odd last one would
    // get no tile.
    for (int32_t row = 0; row < EDIT_INPUT_SEND_COUNT / 2; ++row) {
        QWidget *r = ei_box(sends, UI_PCT(100), -1, UI_FLEX_FLOW_ROW, 4);
        // On a tall page the rows stop growing here instead of stretching the tiles.
        r->setMaximumHeight(EI_SEND_ROW_MAX_H);
        for (int32_t col = 0; col < 2; ++col) {
            const int32_t i = row * 2 + col;
            char title[16];
            // The index runs through the AUX sends, then the FX sends, then LEFT and RIGHT. Names
            // count from 1 within their kind: i = 0 is AUX1 and i = EDIT_INPUT_SEND_FX1 is FX1.
            if (i < EDIT_INPUT_AUX_COUNT)
                std::snprintf(title, sizeof title, "AUX%d", i + 1);
            else if (i < EDIT_INPUT_SEND_LEFT)
                std::snprintf(title, sizeof title, "FX%d", i - EDIT_INPUT_SEND_FX1 + 1);
            else
                std::snprintf(title, sizeof title, "%s", i == EDIT_INPUT_SEND_LEFT ? "LEFT" : "RIGHT");
            tile_t *tile = ei_tile(r, title, "0.0dB");
            ui_set_size(tile, UI_SIZE_UNSET, UI_PCT(100));
            ui_set_grow(tile, 1);
            tile_set_badge_hidden(tile, true);
            ui_set_pad_sides(tile_get_value_label(tile), 0, 0, 6, 0);
            // The tile is stored under the same index that chose its title, so the two orders
            // cannot drift apart.
            rec->sends[static_cast<size_t>(i)] = tile;
        }
    }
}

void ei_build_marker(edit_input_t *rec, QWidget *page)
{
    rec->marker = ui_box_create(page);
    // Floating takes the marker out of the page's row, so it uses no width there and can be placed
    // over a send tile.
    ui_set_floating(rec->marker, true);
    ui_set_box(rec->marker, 32, 60, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(rec->marker, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, 2);
    rec->marker_l = ei_button(rec->marker, "L", 0, true);
    rec->marker_r = ei_button(rec->marker, "R", 0, true);
    for (QWidget *b : {rec->marker_l, rec->marker_r}) {
        ui_set_size(b, UI_PCT(100), UI_SIZE_UNSET);
        ui_set_grow(b, 1);
    }
    // It starts hidden, since no send has been picked yet when the page is built.
    rec->marker->hide();
}

void ei_build_input_view(edit_input_t *rec, QWidget *view)
{
    // From top to bottom the view holds the heading, the grid of input buttons and the routing
    // row.
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 24);
    ei_label(view, ei_tr("Input channel selection"), 32);
    QWidget *grid_box = nullptr;
    QGridLayout *grid = ei_grid(view, UI_PCT(90), UI_PCT(35), &grid_box);
    for (int32_t i = 0; i < EDIT_INPUT_IN_BUTTONS; ++i) {
        char text[16];
        // The translated text serves as the format, so each translation must keep exactly one %d.
        std::snprintf(text, sizeof text, ei_tr("IN%d"), i + 1);
        button_t *btn = ei_button(grid_box, text, 4, false);
        ei_expand(btn);
        // Eight buttons to a row: i = 9 is labelled IN10 and goes to row 1, column 1.
        grid->addWidget(btn, i / 8, i % 8);
        rec->in_btns[static_cast<size_t>(i)] = btn;
    }

    rec->routing_row = ei_box(view, UI_PCT(95), UI_PCT(16), UI_FLEX_FLOW_ROW, 8);
    rec->rec_in_box = ei_box(rec->routing_row, UI_SIZE_CONTENT, UI_PCT(100), UI_FLEX_FLOW_ROW, 4);
    toggle_t *in_pct = toggle_create(rec->rec_in_box);
    toggle_set_scheme(in_pct, 7);
    button_set_text(in_pct, ei_tr("INPUT\n50%"));
    // The bar matches the 50% in the start text; text and bar are separate and have to be changed
    // together.
    toggle_set_bar(in_pct, 50);
    rec->in_pct = in_pct;
    ei_image(rec->rec_in_box, "res/common/img_arrow_right.png");
    toggle_t *rec_in = toggle_create(rec->rec_in_box);
    toggle_set_scheme(rec_in, 5);
    button_set_text(rec_in, ei_tr("REC1\nIN"));
    ui_set_checked(rec_in, true);
    // This toggle only shows a state: it is checked from the start and taps pass through it.
    rec_in->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->rec_in = rec_in;

    rec->rec_play_box = ei_box(rec->routing_row, UI_SIZE_CONTENT, UI_PCT(100), UI_FLEX_FLOW_ROW, 4);
    toggle_t *rec_play = toggle_create(rec->rec_play_box);
    toggle_set_scheme(rec_play, 5);
    button_set_text(rec_play, ei_tr("REC1\nPLAY"));
    ui_set_bg(rec_play, UI_COLOR_GOLDENROD, UI_OPA_COVER);
    // Only the colour of the border changes; its width is read back from the style already set on
    // the toggle.
    ui_set_border(rec_play, ui_style(rec_play)->border_w, UI_COLOR_LEMON, UI_OPA_COVER);
    rec->rec_play = rec_play;
    toggle_t *play_pct = toggle_create(rec->rec_play_box);
    toggle_set_scheme(play_pct, 7);
    toggle_set_bar(play_pct, 50);
    // Two stacked labels stand in for the button's own text, so that the source and the percentage
    // can be changed independently.
    auto *play_lay = new QVBoxLayout(play_pct);
    play_lay->setContentsMargins(0, 0, 0, 4);
    play_lay->setSpacing(0);
    rec->play_src_label = ei_label(play_pct, ei_tr("INPUT"));
    rec->play_pct_label = ei_label(play_pct, "50%");
    play_lay->addWidget(rec->play_src_label);
    play_lay->addWidget(rec->play_pct_label);
    rec->play_pct = play_pct;
    rec->play_arrow = ei_image(rec->rec_play_box, "res/common/img_arrow_right.png");
    toggle_t *gain = toggle_create(rec->rec_play_box);
    button_set_text(gain, ei_tr("GAIN"));
    // Like the REC IN toggle, this one takes no taps.
    gain->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->gain_toggle = gain;

    toggle_t *name = toggle_create(rec->routing_row);
    toggle_set_scheme(name, 5);
    ui_set_checked(name, true);
    // The button keeps its checked look, because a tap may not toggle it.
    name->set_click_toggles(false);
    // The name takes the rest of the row but never shrinks below this width, however much the
    // boxes beside it need.
    name->setMinimumWidth(EDIT_INPUT_NAME_MIN_W);
    ui_set_size(name, UI_SIZE_UNSET, UI_PCT(100));
    ui_set_grow(name, 1);
    // The translation is a format here too and must keep its single %s.
    button_set_text_fmt(name, ei_tr("Name:%s"), "CH1");
    rec->name_btn = name;

    // The routing row is adjusted again at each change of its size; the watcher goes away with the
    // row.
    new ei_resize_watch_t(rec->routing_row, [rec] { edit_input_views_size_cb(rec); });
}

void ei_build_peq_view(edit_input_t *rec, QWidget *view)
{
    // The graph and its two buttons are on top, and the grid of parameters takes the lower half of
    // the view.
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    QWidget *top = ei_box(view, UI_PCT(96), -1, UI_FLEX_FLOW_ROW, 8);
    rec->peq.graph = eqgraph_create(top, nullptr, 0, nullptr, 0);
    editor_peq_graph_style(rec->peq.graph, EDIT_INPUT_BANDS, false);
    ui_set_radius(rec->peq.graph, 6);
    ui_set_bg(rec->peq.graph, UI_COLOR_BLACK, UI_OPA_COVER);
    ui_set_border(rec->peq.graph, 1, UI_COLOR_WHITE, 76);
    ui_set_size(rec->peq.graph, UI_SIZE_UNSET, UI_PCT(100));
    ui_set_grow(rec->peq.graph, 1);
    QWidget *side = ei_box(top, 120, UI_PCT(100), UI_FLEX_FLOW_COLUMN, 8);
    // BYPASS toggles and stays down, while RESET is a plain push button.
    rec->peq.bypass = ei_button(side, ei_tr("BYPASS"), 4, true);
    rec->peq.reset = ei_button(side, ei_tr("RESET"), 1, false);
    for (QWidget *b : {rec->peq.bypass, rec->peq.reset})
        ui_set_size(b, UI_PCT(100), EI_PARAM_BTN_H);

    QWidget *grid_box = nullptr;
    QGridLayout *grid = ei_grid(view, UI_PCT(96), UI_PCT(50), &grid_box);
    grid_box->setContentsMargins(0, 16, 0, 16);
    const char *heads[] = {"HP", "LP", "LOW", "L MID", "H MID", "HIGH"};
    // Columns 0 and 4 hold the row names and column 3 is a spacer, so the heads skip them: HP and
    // LP stand over 1 and 2, the four bands over 5 to 8.
    const int head_cols[] = {1, 2, 5, 6, 7, 8};
    for (int32_t i = 0; i < 6; ++i)
        grid->addWidget(ei_label(grid_box, ei_tr(heads[i]), 16), 0, head_cols[i]);
    const char *filter_rows[] = {"FREQ", "FILTER", "SLOPE"};
    const char *band_rows[] = {"FREQ", "GAIN", "Q"};
    // Row 0 holds the heads, hence r + 1. The filters and the bands share the three rows but name
    // them differently.
    for (int32_t r = 0; r < 3; ++r) {
        grid->addWidget(ei_label(grid_box, ei_tr(filter_rows[r]), 14), r + 1, 0);
        grid->addWidget(ei_label(grid_box, ei_tr(band_rows[r]), 14), r + 1, 4);
    }
    rec->peq.lc_freq = ei_param_button(grid_box, "400Hz", 30);
    rec->peq.hc_freq = ei_param_button(grid_box, "400Hz", 30);
    rec->peq.lc_type = ei_button(grid_box, ei_tr("BUTTER\nWORTH"), 2, false);
    rec->peq.hc_type = ei_button(grid_box, ei_tr("BUTTER\nWORTH"), 2, false);
    rec->peq.lc_slope = ei_button(grid_box, "12dB", 2, false);
    rec->peq.hc_slope = ei_button(grid_box, "12dB", 2, false);
    grid->addWidget(rec->peq.lc_freq, 1, 1);
    grid->addWidget(rec->peq.hc_freq, 1, 2);
    grid->addWidget(rec->peq.lc_type, 2, 1);
    grid->addWidget(rec->peq.hc_type, 2, 2);
    grid->addWidget(rec->peq.lc_slope, 3, 1);
    grid->addWidget(rec->peq.hc_slope, 3, 2);
    for (QWidget *w : {rec->peq.lc_freq, rec->peq.hc_freq, rec->peq.lc_type, rec->peq.hc_type, rec->peq.lc_slope, rec->peq.hc_slope})
        ei_expand(w);
    // Band b fills column 5 + b, so EDIT_INPUT_BANDS has to agree with the four band heads above.
    for (int32_t b = 0; b < EDIT_INPUT_BANDS; ++b) {
        button_t *gain = ei_param_button(grid_box, "0.0dB", 30);
        button_t *freq = ei_param_button(grid_box, "400Hz", 30);
        button_t *q = ei_param_button(grid_box, "1.00", 30);
        grid->addWidget(freq, 1, 5 + b);
        grid->addWidget(gain, 2, 5 + b);
        grid->addWidget(q, 3, 5 + b);
        for (QWidget *w : {static_cast<QWidget *>(gain), static_cast<QWidget *>(freq), static_cast<QWidget *>(q)})
            ei_expand(w);
        // The stored order is gain, freq, Q, while the screen shows freq above gain. Band 2
        // therefore has its gain at 6, its freq at 7 and its Q at 8; code that finds a band by
        // index must use this order, not the rows.
        rec->peq.band_btns[static_cast<size_t>(b * 3)] = gain;
        rec->peq.band_btns[static_cast<size_t>(b * 3 + 1)] = freq;
        rec->peq.band_btns[static_cast<size_t>(b * 3 + 2)] = q;
    }
    // The empty column keeps the filters and the bands visibly apart.
    grid->setColumnMinimumWidth(3, 16);
}

void ei_build_bank_view(edit_input_t *rec, QWidget *view)
{
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    // The view gets as many strips as the largest layer needs. They are appended to rec->strips,
    // so this may run only once for a record, or strip_count and the vector would disagree.
    rec->strip_count = chan_layer_max_count();
    // Up to nine strips are wide enough for the larger font and their own tick setup; with more,
    // the faders keep what strip_create gave them.
    const bool roomy = rec->strip_count <= 9;
    for (int32_t i = 0; i < rec->strip_count; ++i) {
        strip_t *strip = strip_create(view);
        ui_set_size(strip, UI_SIZE_UNSET, UI_PCT(100));
        ui_set_grow(strip, 1);
        strip_set_name_fmt(strip, "CH%d", i + 1);
        button_set_text(strip_get_solo_btn(strip), ei_tr("SOLO"));
        button_set_text(strip_get_mute_btn(strip), ei_tr("MUTE"));
        if (roomy) {
            strip_get_fader(strip)->setFont(*res_font_get(16, false));
            fader_set_ticks(strip_get_fader(strip), 4, 4, 4);
            fader_set_table(strip_get_fader(strip), nullptr, 0);
        }
        rec->strips.push_back(strip);
    }
    // The filler comes after the strips, so it takes up space at the right end of the row once it
    // is shown.
    rec->filler = ui_box_create(view);
    ui_set_box(rec->filler, UI_SIZE_UNSET, 20, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_grow(rec->filler, 1);
    rec->filler->hide();
}

void ei_build_confirm_view(edit_input_t *rec, QWidget *view)
{
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    QWidget *box = ui_box_create(view);
    ui_set_box(box, UI_PCT(70), UI_PCT(50), 16, UI_OPA_COVER, EI_CONFIRM_BG, 4, 1);
    // The row wraps: the question takes the full width and fills the first line, which pushes NO
    // and YES onto the next.
    ui_set_flex(box, UI_FLEX_FLOW_ROW_WRAP, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER,
                UI_FLEX_ALIGN_SPACE_EVENLY, 16);
    rec->confirm_label = ei_label(box, ei_tr("Are you sure to turn on the phantom power?"), 24);
    // Word wrap lets a long translation run over several lines inside the box.
    rec->confirm_label->setWordWrap(true);
    ui_set_width(rec->confirm_label, UI_PCT(100));
    button_t *no = ei_button(box, ei_tr("NO"), 0, false);
    button_t *yes = ei_button(box, ei_tr("YES"), 0, false);
    rec->confirm_no = no;
    rec->confirm_yes = yes;
    for (button_t *b : {no, yes}) {
        ui_set_size(b, 120, 60);
        ui_set_font_px(button_get_label(b), 32);
    }
}

QWidget *ei_view(QWidget *pager)
{
    QWidget *view = ui_box_create(pager);
    ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    // Adding the view to the pager is what lets child_group_select bring it up; a view that is
    // only created as a child would not take part.
    child_group_add(pager, view);
    return view;
}

} // namespace

void edit_input_create_views(edit_input_t *rec, QWidget *centre)
{
    rec->pager = child_group_create(centre);
    ui_set_size(rec->pager, UI_PCT(100), UI_SIZE_UNSET);
    ui_set_grow(rec->pager, 1);
    // All six views exist before any is filled, so the builders can rely on their containers.
    rec->view_input = ei_view(rec->pager);
    rec->view_peq = ei_view(rec->pager);
    rec->view_gate = ei_view(rec->pager);
    rec->view_comp = ei_view(rec->pager);
    rec->view_confirm = ei_view(rec->pager);
    rec->view_bank = ei_view(rec->pager);
    ei_build_input_view(rec, rec->view_input);
    ei_build_peq_view(rec, rec->view_peq);
    editor_gate_build(&rec->gate, rec->view_gate);
    editor_comp_build_rows(&rec->comp, rec->view_comp);
    ei_build_confirm_view(rec, rec->view_confirm);
    ei_build_bank_view(rec, rec->view_bank);
    // The input selection is the view that a new page opens with.
    child_group_select(rec->pager, rec->view_input);

    // A line one pixel high separates the pager from the bottom bar.
    QWidget *line = ui_box_create(centre);
    ui_set_box(line, UI_PCT(95), 1, 0, UI_OPA_COVER, EI_LINE_COLOR, 0, 0);
    ei_build_bottom(rec, centre);
}

void edit_input_create(QWidget *page, int32_t)
{
    edit_input_t *rec = page_record_new<edit_input_t>(page);
    // Without a record nothing is built, and edit_input_rec is left untouched.
    if (!rec)
        return;
    edit_input_rec = rec;
    // The title tap reaches the page through edit_input_rec and not through a captured record, so
    // a tap after the page is gone finds null and does nothing.
    edit_cont_set_title_tap(edit_input_show_input_select);
    chan_editor_init(rec, page, CHAN_TYPE_INPUT, &edit_input_ops);
    // The shared editor parts are initialised before the builders run, because the builders store
    // widget pointers in the same sub-records.
    editor_peq_init(&rec->peq, &editor_peq_input_codes, EDIT_INPUT_BANDS);
    rec->comp.codes = &editor_comp_input_codes;
    editor_bank_init(&rec->bank);
    // The handler captures nothing, since the record may not be relied on while the page is being
    // destroyed. It clears the file's pointer and has the strips forgotten, so that neither
    // outlives the widgets.
    QObject::connect(page, &QObject::destroyed, [] {
        edit_input_rec = nullptr;
        edit_input_strips_forget();
    });

    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);
    // The creation order is the order on screen: left, centre, right. The marker comes last, which
    // also stacks it above the columns it floats over.
    ei_build_left(rec, page);
    QWidget *centre = ei_box(page, -1, UI_PCT(100), UI_FLEX_FLOW_COLUMN, 8);
    edit_input_create_views(rec, centre);
    ei_build_right(rec, page);
    ei_build_marker(rec, page);

    // PARAM starts checked and FADER unchecked, in step with the pager, which opens on the input
    // view and not on the bank.
    ui_set_checked(rec->param_btn, true);
    ui_set_checked(rec->fader_btn, false);
    // The controls are attached only now, when every builder has stored its widgets in the record
    // and the start states are set.
    edit_input_attach_controls(rec);
    // The send marker follows its tile once the layout has settled after a size change.
    new ei_resize_watch_t(page, [page, rec] {
        // The call is queued with the page as its context, so it is dropped if the page is
        // destroyed before the event loop gets to it.
        QTimer::singleShot(0, page, [rec] { edit_input_update_send_marker(rec); });
    });
}

void edit_input_leave(QWidget *page)
{
    // Leaving a page that has no record does nothing.
    if (edit_input_t *rec = page_record_get<edit_input_t>(page))
        chan_editor_leave(rec);
}

int32_t edit_input_get_channel()
{
    // Without a page the answer is 0, which is also the index of the first channel, so callers
    // cannot tell the two cases apart.
    return edit_input_rec ? edit_input_rec->index : 0;
}

void edit_input_show_input_select()
{
    // Only channels below EDIT_INPUT_MONO_COUNT have an input to choose; for the others, and
    // without a page, the view stays as it is.
    if (edit_input_rec && edit_input_rec->index < EDIT_INPUT_MONO_COUNT)
        child_group_select(edit_input_rec->pager, edit_input_rec->view_input);
}
