// The send-level panel: building its three boxes of bars, sharing the height among them,
// binding it to a channel and showing that channel's send levels.
#include "app/widgets/sendbars.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_step.h"
#include "app/model/value.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

const widget_class_t sendbars_class = {"sendbars", 128, 258};

namespace {

constexpr int32_t SENDBARS_FONT_PX = 12;
constexpr uint16_t SENDBARS_TEXT_COLOR = 0xFFFF;
constexpr int16_t SENDBARS_PANEL_GAP = 8;
constexpr uint16_t SENDBARS_PANEL_BORDER_COLOR = 0xD6DB;
constexpr uint8_t SENDBARS_PANEL_BORDER_OPA = 102;

constexpr int16_t SENDBARS_BOX_PAD = 4;
constexpr int16_t SENDBARS_BOX_PAD_SIDE = 8;
constexpr uint16_t SENDBARS_BOX_COLOR = 0x4A49;
constexpr uint16_t SENDBARS_BOX_GRAD = 0x2945;
constexpr int16_t SENDBARS_BOX_RADIUS = 4;
constexpr uint8_t SENDBARS_BOX_BORDER_OPA = 102;
constexpr int16_t SENDBARS_BOX_GAP = 2;
constexpr int16_t SENDBARS_BOX_START_PCT = 20;
constexpr int16_t SENDBARS_TITLE_HEIGHT = 12;

constexpr int16_t SENDBARS_ROW_GAP = 4;
constexpr int16_t SENDBARS_BAR_HEIGHT = 8;
constexpr uint8_t SENDBARS_BAR_MAIN_OPA = 51;  // the theme's muted bar background
constexpr uint16_t SENDBARS_BAR_BORDER_COLOR = 0xD6DB;
constexpr uint8_t SENDBARS_BAR_BORDER_OPA = 76;
constexpr int32_t SENDBARS_BAR_START = 50;
constexpr int16_t SENDBARS_LABEL_HEIGHT = 14;

// Height the layout cannot give to rows: the two gaps between the boxes and each box's gap
// under its title.
constexpr int32_t SENDBARS_LAYOUT_SPARE = 2 * SENDBARS_PANEL_GAP + SENDBARS_GROUP_COUNT * SENDBARS_BOX_GAP;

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

sendbars_t *sendbars_of(QWidget *obj)
{
    return qobject_cast<sendbars_t *>(obj);
}

// A transparent, unstyled holder that takes no input.
QWidget *sendbars_holder(QWidget *parent)
{
    QWidget *w = ui_box_create(parent);
    ui_set_pad(w, 0);
    ui_set_radius(w, 0);
    ui_set_bg(w, 0x0000, UI_OPA_TRANSP);
    ui_set_border(w, 0, 0x0000, UI_OPA_TRANSP);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

QLabel *sendbars_label(QWidget *parent, const char *text)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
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

int32_t sendbars_rows_height(const sendbars_group_t &g)
{
    int32_t sum = 0;
    for (const sendbars_entry_t &e : g.entries)
        sum += sendbars_height_of(e.bar->parentWidget());
    return sum;
}

void sendbars_build_group(sendbars_t *p, int32_t group)
{
    sendbars_group_t &g = p->groups[static_cast<size_t>(group)];
    g.box = ui_box_create(p);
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
        QLabel *label = sendbars_label(row, number.constData());
        // The number sits one pixel above the bar's centre line.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setContentsMargins(0, 0, 0, 2);
        ui_set_height(label, SENDBARS_LABEL_HEIGHT);
        g.entries.push_back({bar, label});
    }
}

} // namespace

sendbars_bar_t::sendbars_bar_t(QWidget *parent) : bar_t(parent)
{
    main_color = SENDBARS_POST_COLOR;
    main_opa = SENDBARS_BAR_MAIN_OPA;
    ind_color = SENDBARS_POST_COLOR;
    border_color = SENDBARS_BAR_BORDER_COLOR;
    border_opa = SENDBARS_BAR_BORDER_OPA;
}

void sendbars_bar_t::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal r = box.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(ui_color(main_color, main_opa));
    p.drawRoundedRect(box, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ui_color(border_color, border_opa), 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    const int32_t span = max - min;
    const int32_t ind_w = span > 0 ? (value - min) * width() / span : 0;
    if (ind_w > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui_color(ind_color));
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
    ui_set_bg(p, 0x0000, UI_OPA_TRANSP);
    ui_set_border(p, 0, SENDBARS_PANEL_BORDER_COLOR, SENDBARS_PANEL_BORDER_OPA);
    p->setFont(*res_font_get(SENDBARS_FONT_PX, false));
    ui_set_text_color(p, SENDBARS_TEXT_COLOR);
    ui_set_flex(p, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START,
                SENDBARS_PANEL_GAP);
    p->setAttribute(Qt::WA_TransparentForMouseEvents);
    sendbars_build(p, 8, 2);
    return p;
}

void sendbars_build(QWidget *panel, int32_t n_aux, int32_t n_fx)
{
    sendbars_t *p = sendbars_of(panel);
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
        sendbars_build_group(p, group);

    // Every number label as wide as the widest, so that the bars line up.
    int32_t widest = 0;
    for (const sendbars_group_t &g : p->groups)
        for (const sendbars_entry_t &e : g.entries)
            widest = std::max(widest, QFontMetrics(e.label->font()).horizontalAdvance(e.label->text()));
    for (const sendbars_group_t &g : p->groups)
        for (const sendbars_entry_t &e : g.entries)
            ui_set_width(e.label, static_cast<int16_t>(widest));
    sendbars_set_channel(p, p->chan_type, p->chan_index);
    sendbars_layout(p);
}

void sendbars_set_channel(QWidget *panel, int32_t chan_type, int32_t chan_index)
{
    sendbars_t *p = sendbars_of(panel);
    if (!p)
        return;
    p->chan_type = chan_type;
    p->chan_index = chan_index;
    const bool bus = chan_type == CHAN_TYPE_BUS;
    p->groups[SENDBARS_GROUP_AUX].box->setVisible(!bus);
    p->groups[SENDBARS_GROUP_MAIN].box->setVisible(!bus);
    p->groups[SENDBARS_GROUP_FX].box->setVisible(!bus && chan_type != CHAN_TYPE_FX);
}

void sendbars_layout(QWidget *panel)
{
    sendbars_t *p = sendbars_of(panel);
    if (!p)
        return;
    const sendbars_group_t &aux = p->groups[SENDBARS_GROUP_AUX];
    const sendbars_group_t &fx = p->groups[SENDBARS_GROUP_FX];
    const sendbars_group_t &main = p->groups[SENDBARS_GROUP_MAIN];
    // Borders are drawn within the padding and take no room of their own.
    const QMargins pad = p->contentsMargins();
    const QMargins box_pad = aux.box->contentsMargins();
    const int32_t fixed = box_pad.top() + box_pad.bottom() + sendbars_height_of(aux.title);
    const int32_t sa = sendbars_rows_height(aux);
    const int32_t sf = sendbars_rows_height(fx);
    const int32_t sm = sendbars_rows_height(main);
    const int32_t free_h = p->height() - 3 * fixed - pad.top() - pad.bottom() - sa - sf - sm - SENDBARS_LAYOUT_SPARE;
    // The space between two rows; a panel too low for its rows packs them without space.
    const int32_t m = std::max(free_h / (aux.count + fx.count + main.count - 3), 0);
    ui_set_height(main.box, static_cast<int16_t>((main.count - 1) * m + fixed + sm + SENDBARS_BOX_GAP));
    ui_set_height(fx.box, static_cast<int16_t>((fx.count - 1) * m + fixed + sf + SENDBARS_BOX_GAP));
}

void sendbars_update(QWidget *panel, param_id_t id, uint16_t value)
{
    sendbars_t *p = sendbars_of(panel);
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
        bar->main_color = color;
        bar->ind_color = color;
        bar->update();
        return;
    }
}
