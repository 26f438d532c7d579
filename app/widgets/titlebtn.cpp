// The title button: title label over a row of evenly spread level bars.
#include "app/widgets/titlebtn.h"

#include <QTimer>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fit_label.h"

// Shows a title over a row of level bars in one button. titlebtn_set_bar_count throws the old bars
// away and makes new ones, and titlebtn_set_bar then changes a single bar by index. Placing them
// is a separate step: a new set of bars or a resize queues titlebtn_layout_bars for the event
// loop, where it works from the widths in force by then. The setters rely on the label and row
// that titlebtn_create makes.
const widget_class_t titlebtn_class = {"titlebtn", 120, 60};

namespace {

constexpr uint16_t TITLEBTN_BG = UI_COLOR_GREY_36;
constexpr uint16_t TITLEBTN_GRAD = UI_COLOR_GREY_19;
constexpr uint16_t TITLEBTN_ACTIVE = UI_COLOR_COBALT;
constexpr uint8_t TITLEBTN_BORDER_OPA = 102;
constexpr uint16_t TITLEBTN_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int32_t TITLEBTN_TITLE_FONT_PX = 16;
constexpr int16_t TITLEBTN_ROW_PAD = 4;

constexpr int16_t TITLEBTN_BAR_WIDTH = 4;
constexpr uint16_t TITLEBTN_BAR_COLOR = 0x0780;
constexpr int32_t TITLEBTN_BAR_MAX = 100;
constexpr int32_t TITLEBTN_BAR_START = 50;

} // namespace

titlebtn_t::titlebtn_t(QWidget *parent) : widget_base_t(parent, &titlebtn_class)
{
}

void titlebtn_t::schedule_layout()
{
    // The spread reads the current widths of the row and the bars, so it waits until the resize in
    // progress is over. Several calls may queue up; each run computes the positions from scratch,
    // so extra ones do no harm.
    QTimer::singleShot(0, this, [this] { titlebtn_layout_bars(this); });
}

void titlebtn_t::resizeEvent(QResizeEvent *event)
{
    widget_base_t::resizeEvent(event);
    schedule_layout();
}

titlebtn_t *titlebtn_create(QWidget *parent)
{
    auto *btn = new titlebtn_t(parent);
    ui_set_pad(btn, 0);
    ui_set_radius(btn, 4);
    ui_set_bg(btn, TITLEBTN_BG, UI_OPA_COVER);
    ui_set_grad(btn, TITLEBTN_GRAD);
    ui_set_border(btn, 1, ui_style(btn)->main.border_color, TITLEBTN_BORDER_OPA);
    ui_set_active_bg(btn, TITLEBTN_ACTIVE);
    // The same colour as the active background, so the gradient turns into a flat fill while the
    // button is highlighted.
    ui_set_active_grad(btn, TITLEBTN_ACTIVE);
    ui_set_flex(btn, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    btn->title_label = new fit_label_t(btn);
    btn->title_label->setTextFormat(Qt::PlainText);
    btn->title_label->setAlignment(Qt::AlignCenter);
    btn->title_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_font_px(btn->title_label, TITLEBTN_TITLE_FONT_PX);
    ui_set_text_color(btn->title_label, TITLEBTN_TEXT_COLOR);
    btn->title_label->setText(QStringLiteral("TITLE"));
    // As wide as the button, so that a long title shows its beginning.
    ui_set_width(btn->title_label, UI_PCT(100));

    btn->bar_row = ui_box_create(btn);
    ui_set_box(btn->bar_row, UI_PCT(100), -1, TITLEBTN_ROW_PAD, UI_OPA_TRANSP, 0, 0, 0);
    btn->bar_row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return btn;
}

void titlebtn_set_title(titlebtn_t *btn, const char *text)
{
    if (!btn)
        return;
    btn->title_label->setText(QString::fromUtf8(text ? text : ""));
    btn->title_label->updateGeometry();
}

void titlebtn_set_bar_count(titlebtn_t *t, int32_t n)
{
    if (!t)
        return;
    // Deleting a bar also takes it out of the row's children, so the next spread does not count
    // it. Pointers got earlier from titlebtn_get_bar are dead from here on.
    for (level_bar_t *bar : t->bars)
        delete bar;
    t->bars.clear();
    t->bar_count = 0;
    if (n <= 0)
        return;
    const QPoint origin = t->bar_row->contentsRect().topLeft();
    t->bars.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto *bar = new level_bar_t(t->bar_row, TITLEBTN_BAR_COLOR, TITLEBTN_BAR_MAX, TITLEBTN_BAR_START);
        ui_set_size(bar, TITLEBTN_BAR_WIDTH, UI_PCT(100));
        bar->move(origin);
        bar->show();
        t->bars.push_back(bar);
    }
    t->bar_count = n;
    // New bars are spread at once, not only at the next size change.
    t->schedule_layout();
}

void titlebtn_set_bar(titlebtn_t *btn, int32_t index, int32_t value)
{
    if (level_bar_t *bar = titlebtn_get_bar(btn, index))
        bar->set_value(value);
}

void titlebtn_layout_bars(titlebtn_t *btn)
{
    if (!btn)
        return;
    QWidget *row = btn->bar_row;
    std::vector<QWidget *> children;
    // Any widget put in the row takes part in the spread, not only the bars.
    for (QObject *obj : row->children()) {
        if (auto *w = qobject_cast<QWidget *>(obj))
            children.push_back(w);
    }
    if (children.empty())
        return;
    const QMargins pad = row->contentsMargins();
    const ui_style_t *style = ui_style_find(row);
    const int32_t border = style ? style->border_w : 0;
    int32_t used = 0;
    for (const QWidget *w : children)
        used += w->width();
    // Negative when the bars are wider than the row; the gap is then negative too and the bars
    // overlap.
    const auto free_w = static_cast<int16_t>(row->width() - pad.left() - 2 * border - pad.right() - used);
    const double gap = static_cast<double>(free_w) / static_cast<double>(children.size());
    double position = 0.0;
    for (size_t i = 0; i < children.size(); ++i) {
        // With 4 bars of 4 px in a row 120 wide with 4 px margins and no border, free_w is 120 - 8
        // - 16 = 96 and the gap 24. x runs 12, 40, 68, 96, which leaves 12 at the right end as
        // well. position keeps the last bar's right edge with its fraction; only the move
        // truncates, so rounding does not add up.
        const double x = (i == 0 ? 0.5 * gap : gap) + position;
        QWidget *w = children[i];
        w->move(pad.left() + static_cast<int32_t>(x), pad.top());
        position = w->width() + x;
    }
}

QLabel *titlebtn_get_title_label(const titlebtn_t *btn)
{
    return btn ? btn->title_label : nullptr;
}

int32_t titlebtn_get_bar_count(const titlebtn_t *btn)
{
    return btn ? btn->bar_count : 0;
}

level_bar_t *titlebtn_get_bar(const titlebtn_t *btn, int32_t index)
{
    // This is the range check for titlebtn_set_bar too: with 4 bars, index 3 is the last and 4
    // gives NULL.
    if (!btn || index < 0 || index >= btn->bar_count)
        return nullptr;
    return btn->bars[static_cast<size_t>(index)];
}

QWidget *titlebtn_get_bar_row(const titlebtn_t *btn)
{
    return btn ? btn->bar_row : nullptr;
}
