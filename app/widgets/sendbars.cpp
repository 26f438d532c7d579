// The send-level panel: building its three boxes of bars, sharing the height among them,
// binding it to a channel and showing that channel's send levels.
#include "app/widgets/sendbars.h"

#include <QFontMetrics>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_step.h"
#include "app/model/value.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/label.h"

const widget_class_t sendbars_class = {"sendbars", 128, 258};

namespace {

constexpr int32_t SENDBARS_FONT_PX = 12;
constexpr uint16_t SENDBARS_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int16_t SENDBARS_PANEL_GAP = 8;
constexpr uint16_t SENDBARS_PANEL_BORDER_COLOR = UI_COLOR_MIST;
constexpr uint8_t SENDBARS_PANEL_BORDER_OPA = 102;

constexpr int16_t SENDBARS_BOX_PAD = 4;
constexpr int16_t SENDBARS_BOX_PAD_SIDE = 8;
constexpr uint16_t SENDBARS_BOX_COLOR = UI_COLOR_GREY_29;
constexpr uint16_t SENDBARS_BOX_GRAD = UI_COLOR_GREY_16;
constexpr int16_t SENDBARS_BOX_RADIUS = 4;
constexpr uint8_t SENDBARS_BOX_BORDER_OPA = 102;
constexpr int16_t SENDBARS_BOX_GAP = 2;
constexpr int16_t SENDBARS_BOX_START_PCT = 20;
constexpr int16_t SENDBARS_TITLE_HEIGHT = 12;

constexpr int16_t SENDBARS_ROW_GAP = 4;
constexpr int16_t SENDBARS_BAR_HEIGHT = 8;
constexpr uint8_t SENDBARS_BAR_MAIN_OPA = 51;  // the theme's muted bar background
constexpr uint16_t SENDBARS_BAR_BORDER_COLOR = UI_COLOR_MIST;
constexpr uint8_t SENDBARS_BAR_BORDER_OPA = 76;
constexpr int32_t SENDBARS_BAR_START = 50;
constexpr int16_t SENDBARS_LABEL_HEIGHT = 14;

// A panel too low for rows of SENDBARS_LABEL_HEIGHT packs them closer: the numbers take the
// largest font from SENDBARS_FONT_PX down to this size whose digits leave a blank line
// between two rows, and are left out when even this size does not fit.
constexpr int32_t SENDBARS_FONT_MIN_PX = 6;
// The characters of the numbers; their common ink decides the font that fits.
constexpr const char *SENDBARS_NUMBER_INK = "0123456789LR";

constexpr std::array<const char *, SENDBARS_GROUP_COUNT> sendbars_titles = {"AUX", "FX", "MAIN"};

// Which send codes of a channel type move which group's bars: codes first .. first + count - 1
// (count being the group's bar count) move bars 0 .. count - 1.
struct sendbars_route_t {
    uint8_t chan_type;
    uint8_t first_code;
    int32_t group;
};

constexpr std::array<sendbars_route_t, 5> sendbars_routes = {{
    {CHAN_TYPE_INPUT, 13, SENDBARS_GROUP_AUX},
    {CHAN_TYPE_INPUT, 21, SENDBARS_GROUP_MAIN},
    {CHAN_TYPE_INPUT, 25, SENDBARS_GROUP_FX},
    {CHAN_TYPE_FX, 173, SENDBARS_GROUP_AUX},
    {CHAN_TYPE_FX, 181, SENDBARS_GROUP_MAIN},
}};

// The ink of the numbers' characters in font, measured once per font: a page's send bars ask
// for it at every layout and every number at its painting.
QRect sendbars_number_ink(const QFont &font)
{
    static std::vector<std::pair<QFont, QRect>> inks;
    for (const auto &[f, ink] : inks)
        if (f == font)
            return ink;
    const QRect ink = QFontMetrics(font).tightBoundingRect(QString::fromLatin1(SENDBARS_NUMBER_INK));
    inks.emplace_back(font, ink);
    return ink;
}

// A bar's number: its ink centred on the row, one pixel above the centre where the row has
// room, and not drawn at all when the row is lower than the ink.
class sendbars_number_t : public label_t {
public:
    using label_t::label_t;

protected:
    void draw_text(QPaintEvent *) override
    {
        const QRect ink = sendbars_number_ink(font());
        if (ink.height() > height())
            return;
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const int32_t top = std::max((height() - ink.height()) / 2 - 1, 0);
        p.drawText(QPoint(0, top - ink.top()), text());
    }
};

// A transparent, unstyled holder that takes no input.
QWidget *sendbars_holder(QWidget *parent)
{
    QWidget *w = ui_box_create(parent);
    ui_set_pad(w, 0);
    ui_set_radius(w, 0);
    ui_set_bg(w, UI_COLOR_BLACK, UI_OPA_TRANSP);
    ui_set_border(w, 0, UI_COLOR_BLACK, UI_OPA_TRANSP);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

QLabel *sendbars_label(QWidget *parent, const char *text, bool number = false)
{
    QLabel *label = number ? new sendbars_number_t(QString::fromUtf8(text), parent)
                           : new label_t(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(label, SENDBARS_TEXT_COLOR);
    return label;
}

// The height a widget takes in its column: its height in pixels when it has one, else its hint.
int32_t sendbars_height_of(const QWidget *w)
{
    const ui_style_t *s = ui_style_find(w);
    if (s && s->h >= 0 && !(s->h & UI_COORD_SPEC))
        return s->h;
    return w->sizeHint().height();
}

// The largest font size for the numbers whose digits leave a blank line in rows of this
// height, 0 when none does.
int32_t sendbars_number_px(const QFont &base, int32_t row_h)
{
    QFont font = base;
    for (int32_t px = SENDBARS_FONT_PX; px >= SENDBARS_FONT_MIN_PX; --px) {
        font.setPixelSize(px);
        if (sendbars_number_ink(font).height() < row_h)
            return px;
    }
    return 0;
}

// Gives every number label the width of the widest, so that the bars line up.
void sendbars_align_numbers(const sendbars_groups_t &groups)
{
    int32_t widest = 0;
    for (const sendbars_group_t &g : groups)
        for (const sendbars_entry_t &e : g.entries)
            widest = std::max(widest, QFontMetrics(e.label->font()).horizontalAdvance(e.label->text()));
    for (const sendbars_group_t &g : groups)
        for (const sendbars_entry_t &e : g.entries)
            ui_set_width(e.label, static_cast<int16_t>(widest));
}

// Makes every row row_h pixels high: the number label takes the row's height and the font
// that fits it, the bar keeps a blank line to the next row.
void sendbars_fit_rows(const sendbars_groups_t &groups, const QFont &font, int32_t row_h)
{
    const int32_t px = sendbars_number_px(font, row_h);
    const auto bar_h = static_cast<int16_t>(std::clamp<int32_t>(row_h - 1, 1, SENDBARS_BAR_HEIGHT));
    bool font_changed = false;
    for (const sendbars_group_t &g : groups) {
        for (const sendbars_entry_t &e : g.entries) {
            if (ui_style(e.label)->h != row_h)
                ui_set_height(e.label, static_cast<int16_t>(row_h));
            if (ui_style(e.bar)->h != bar_h)
                ui_set_height(e.bar, bar_h);
            const int32_t label_px = px > 0 ? px : SENDBARS_FONT_MIN_PX;
            if (e.label->font().pixelSize() != label_px) {
                ui_set_font_px(e.label, label_px);
                font_changed = true;
            }
        }
    }
    if (font_changed)
        sendbars_align_numbers(groups);
}

// Builds group's box (group being its index: AUX, FX or MAIN) in the panel.
void sendbars_build_group(QWidget *panel, sendbars_group_t &g, int32_t group)
{
    g.box = ui_box_create(panel);
    ui_set_box(g.box, UI_PCT(100), UI_SIZE_CONTENT, SENDBARS_BOX_PAD, UI_OPA_COVER, SENDBARS_BOX_COLOR,
               SENDBARS_BOX_RADIUS, 1);
    ui_set_pad_sides(g.box, SENDBARS_BOX_PAD_SIDE, SENDBARS_BOX_PAD_SIDE, SENDBARS_BOX_PAD, SENDBARS_BOX_PAD);
    ui_set_grad(g.box, SENDBARS_BOX_GRAD);
    ui_set_border(g.box, 1, ui_style(g.box)->main.border_color, SENDBARS_BOX_BORDER_OPA);
    ui_set_flex(g.box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START,
                SENDBARS_BOX_GAP);
    g.box->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (group == SENDBARS_GROUP_AUX)
        ui_set_grow(g.box, 1);
    else
        ui_set_height(g.box, UI_PCT(SENDBARS_BOX_START_PCT));

    g.title = sendbars_holder(g.box);
    ui_set_size(g.title, UI_SIZE_CONTENT, SENDBARS_TITLE_HEIGHT);
    ui_set_flex(g.title, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    QLabel *title = sendbars_label(g.title, sendbars_titles[static_cast<size_t>(group)]);
    title->setAlignment(Qt::AlignCenter);

    g.bars = sendbars_holder(g.box);
    ui_set_width(g.bars, UI_PCT(100));
    ui_set_grow(g.bars, 1);
    ui_set_flex(g.bars, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START,
                0);

    for (int32_t i = 1; i <= g.count; ++i) {
        QWidget *row = sendbars_holder(g.bars);
        ui_set_size(row, UI_PCT(100), UI_SIZE_CONTENT);
        ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                    SENDBARS_ROW_GAP);
        auto *bar = new sendbars_bar_t(row);
        ui_set_height(bar, SENDBARS_BAR_HEIGHT);
        ui_set_grow(bar, 1);
        bar->set_value(SENDBARS_BAR_START);
        QByteArray number = QByteArray::number(i);
        if (group == SENDBARS_GROUP_MAIN)
            number = i == 1 ? "L" : "R";
        QLabel *label = sendbars_label(row, number.constData(), true);
        ui_set_height(label, SENDBARS_LABEL_HEIGHT);
        g.entries.push_back({bar, label});
    }
}

} // namespace

sendbars_bar_t::sendbars_bar_t(QWidget *parent)
    : bar_t(parent, SENDBARS_POST_COLOR, SENDBARS_BAR_MAIN_OPA, SENDBARS_POST_COLOR)
{
    border_color = SENDBARS_BAR_BORDER_COLOR;
    border_opa = SENDBARS_BAR_BORDER_OPA;
}

void sendbars_bar_t::paintEvent(QPaintEvent *event)
{
    const sendbars_bar_look_t now = {size(),     main_color(), main_opa(), border_color,
                                     border_opa, ind_color(),  ind_width()};
    memo.paint(this, event->region(), now, [&] { draw(); });
}

void sendbars_bar_t::hideEvent(QHideEvent *event)
{
    memo.clear();
    bar_t::hideEvent(event);
}

void sendbars_bar_t::draw()
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal r = box.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(ui_color(main_color(), main_opa()));
    p.drawRoundedRect(box, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ui_color(border_color, border_opa), 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    const int32_t ind_w = ind_width();
    if (ind_w > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui_color(ind_color()));
        p.drawRoundedRect(QRectF(0, 0, ind_w, box.height()), std::min<qreal>(r, ind_w / 2.0), r);
    }
}

sendbars_t::sendbars_t(QWidget *parent) : widget_base_t(parent, &sendbars_class)
{
}

void sendbars_t::resizeEvent(QResizeEvent *event)
{
    widget_base_t::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { sendbars_layout(this); });
}

sendbars_t *sendbars_create(QWidget *parent)
{
    auto *p = new sendbars_t(parent);
    ui_set_pad(p, 0);
    ui_set_radius(p, 0);
    ui_set_bg(p, UI_COLOR_BLACK, UI_OPA_TRANSP);
    ui_set_border(p, 0, SENDBARS_PANEL_BORDER_COLOR, SENDBARS_PANEL_BORDER_OPA);
    p->setFont(*res_font_get(SENDBARS_FONT_PX, false));
    ui_set_text_color(p, SENDBARS_TEXT_COLOR);
    ui_set_flex(p, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START,
                SENDBARS_PANEL_GAP);
    p->setAttribute(Qt::WA_TransparentForMouseEvents);
    sendbars_build(p, 8, 2);
    return p;
}

void sendbars_build(sendbars_t *p, int32_t n_aux, int32_t n_fx)
{
    if (!p || n_aux < 1 || n_fx < 1)
        return;
    const std::array<int32_t, SENDBARS_GROUP_COUNT> counts = {n_aux, n_fx, SENDBARS_MAIN_COUNT};
    for (size_t k = 0; k < p->groups.size(); ++k) {
        sendbars_group_t &g = p->groups[k];
        delete g.box;
        g = sendbars_group_t{};
        g.count = counts[k];
        g.entries.reserve(static_cast<size_t>(g.count));
    }
    for (int32_t group = 0; group < SENDBARS_GROUP_COUNT; ++group)
        sendbars_build_group(p, p->groups[static_cast<size_t>(group)], group);
    sendbars_align_numbers(p->groups);
    sendbars_set_channel(p, p->chan_type, p->chan_index);
}

void sendbars_set_channel(sendbars_t *p, int32_t chan_type, int32_t chan_index)
{
    if (!p)
        return;
    p->chan_type = chan_type;
    p->chan_index = chan_index;
    const bool bus = chan_type == CHAN_TYPE_BUS;
    p->groups[SENDBARS_GROUP_AUX].box->setVisible(!bus);
    p->groups[SENDBARS_GROUP_MAIN].box->setVisible(!bus);
    p->groups[SENDBARS_GROUP_FX].box->setVisible(!bus && chan_type != CHAN_TYPE_FX);
    sendbars_layout(p);
}

void sendbars_layout(sendbars_t *p)
{
    if (!p)
        return;
    int32_t boxes = 0;
    int32_t rows = 0;
    for (const sendbars_group_t &g : p->groups) {
        if (!g.box->isHidden()) {
            ++boxes;
            rows += g.count;
        }
    }
    if (rows == 0)
        return;
    const sendbars_group_t &aux = p->groups[SENDBARS_GROUP_AUX];
    const sendbars_group_t &fx = p->groups[SENDBARS_GROUP_FX];
    const sendbars_group_t &main = p->groups[SENDBARS_GROUP_MAIN];
    // Borders are drawn within the padding and take no room of their own. Each shown box
    // takes its padding, its title and the gap under the title; the boxes are a gap apart.
    const QMargins pad = p->contentsMargins();
    const QMargins box_pad = aux.box->contentsMargins();
    const int32_t fixed = box_pad.top() + box_pad.bottom() + sendbars_height_of(aux.title);
    const int32_t room = p->height() - pad.top() - pad.bottom() - boxes * (fixed + SENDBARS_BOX_GAP) -
                         (boxes - 1) * SENDBARS_PANEL_GAP;
    // Rows of the label's height where they fit, else as high as the room allows.
    const int32_t row_h = std::clamp<int32_t>(room / rows, 1, SENDBARS_LABEL_HEIGHT);
    sendbars_fit_rows(p->groups, p->font(), row_h);
    // The space between two rows, the same in every box.
    const int32_t m = rows > boxes ? std::max((room - rows * row_h) / (rows - boxes), 0) : 0;
    ui_set_height(main.box, static_cast<int16_t>((main.count - 1) * m + fixed + main.count * row_h + SENDBARS_BOX_GAP));
    ui_set_height(fx.box, static_cast<int16_t>((fx.count - 1) * m + fixed + fx.count * row_h + SENDBARS_BOX_GAP));
}

void sendbars_update(sendbars_t *p, param_id_t id, uint16_t value)
{
    if (!p || param_chan_type(id) != p->chan_type)
        return;
    const int32_t index = param_chan_index(id);
    const bool partner = chan_has_partner(static_cast<uint8_t>(p->chan_type), static_cast<uint8_t>(p->chan_index));
    if (index != p->chan_index && !(partner && index == p->chan_index + 1))
        return;
    if (param_kind(id) != VALUE_KIND_SEND)
        return;
    const int32_t code = param_code(id);
    for (const sendbars_route_t &r : sendbars_routes) {
        const sendbars_group_t &g = p->groups[static_cast<size_t>(r.group)];
        if (r.chan_type != p->chan_type || code < r.first_code || code >= r.first_code + g.count)
            continue;
        sendbars_bar_t *bar = g.entries[static_cast<size_t>(code - r.first_code)].bar;
        bar->set_value(param_position(id));
        const uint16_t color = chan_level_tap(value) ? SENDBARS_PRE_COLOR : SENDBARS_POST_COLOR;
        bar->set_colors(color, color);
        return;
    }
}

const sendbars_groups_t &sendbars_get_groups(const sendbars_t *panel)
{
    static const sendbars_groups_t none{};
    return panel ? panel->groups : none;
}
