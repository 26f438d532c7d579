// The level bar: clamped value, track, indicator and knob, drawn or copied from its last painting.
#include "app/widgets/level_bar.h"

#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "app/ui/ui_util.h"

namespace {

// The slider's track keeps the theme's muted opacity; indicator and knob are opaque.
constexpr uint8_t LEVEL_BAR_TRACK_OPA = 51;
// The knob is one pixel wider than the bar each side.
constexpr int32_t LEVEL_BAR_KNOB_PAD = 1;

} // namespace

level_bar_t::level_bar_t(QWidget *parent, uint16_t color_565, int32_t max_level, int32_t start_value)
    : QWidget(parent), bar_color(color_565), top(std::max(max_level, 1)), level(start_value)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void level_bar_t::set_value(int32_t v)
{
    v = std::clamp(v, 0, top);
    if (v == level)
        return;
    level = v;
    update();
}

void level_bar_t::paintEvent(QPaintEvent *event)
{
    memo.paint(this, event->region(), {size(), level}, [&] { draw(); });
}

void level_bar_t::hideEvent(QHideEvent *event)
{
    memo.clear();
    QWidget::hideEvent(event);
}

void level_bar_t::draw()
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal w = width();
    const qreal h = height();
    const qreal r = w / 2;
    p.setBrush(ui_color(bar_color, LEVEL_BAR_TRACK_OPA));
    p.drawRoundedRect(QRectF(0, 0, w, h), r, r);
    const qreal ind_top = h - h * level / top;
    p.setBrush(ui_color(bar_color));
    p.drawRoundedRect(QRectF(0, ind_top, w, h - ind_top), r, r);
    // The round knob sits on the indicator's top edge.
    const qreal knob = w + 2 * LEVEL_BAR_KNOB_PAD;
    p.drawEllipse(QRectF(-LEVEL_BAR_KNOB_PAD, ind_top - knob / 2, knob, knob));
}
