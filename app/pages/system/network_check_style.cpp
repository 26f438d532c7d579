// The look of the network page's check boxes and round option buttons.
#include "app/pages/system/network_check_style.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

namespace {

// The check boxes' indicators as the screen's theme draws them: the theme's blue, the border
// width and padding of its check mark, and the white border of the round (radio) ones.
constexpr uint16_t NETWORK_CHECK_BLUE = UI_COLOR_BLUE; // the palette's blue
constexpr int32_t NETWORK_CHECK_BORDER_DPX = 2;
constexpr int32_t NETWORK_CHECK_PAD_DPX = 3;
constexpr qreal NETWORK_RADIO_BORDER = 8;

// The look of the page's check boxes. The desktop style draws a check box's mark in its text
// colour on a white box, so with the page's white text a checked box looked like an unchecked
// one. Here a square box is white with a blue border, and blue with a white tick when checked;
// a round one is a white disc whose 8-pixel white border frames a blue centre when checked.
// The indicator is as high as a line of the box's text with the theme's padding.
class network_check_style_t : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            if (widget)
                return QFontMetrics(widget->font()).height() + 2 * ui_dpx(NETWORK_CHECK_PAD_DPX);
            break;
        default:
            break;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p,
                       const QWidget *widget) const override
    {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, p, widget);
            return;
        }
        const bool on = option->state & State_On;
        const QRectF box(option->rect);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        if (element == PE_IndicatorRadioButton) {
            p->setBrush(ui_color(UI_COLOR_WHITE));
            p->drawEllipse(box);
            if (on) {
                p->setBrush(ui_color(NETWORK_CHECK_BLUE));
                p->drawEllipse(box.adjusted(NETWORK_RADIO_BORDER, NETWORK_RADIO_BORDER, -NETWORK_RADIO_BORDER,
                                            -NETWORK_RADIO_BORDER));
            }
        } else {
            const qreal border = ui_dpx(NETWORK_CHECK_BORDER_DPX);
            const qreal radius = box.height() / 6;
            p->setBrush(ui_color(on ? NETWORK_CHECK_BLUE : UI_COLOR_WHITE));
            p->drawRoundedRect(box, radius, radius);
            if (on) {
                QPainterPath tick;
                tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
                tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
                p->setPen(QPen(ui_color(UI_COLOR_WHITE), box.height() / 8, Qt::SolidLine, Qt::RoundCap,
                               Qt::RoundJoin));
                p->setBrush(Qt::NoBrush);
                p->drawPath(tick);
            } else {
                p->setPen(QPen(ui_color(NETWORK_CHECK_BLUE), border));
                p->setBrush(Qt::NoBrush);
                p->drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
            }
        }
        p->restore();
    }
};

} // namespace

QStyle *network_check_style()
{
    static QStyle *style = [] {
        auto *s = new network_check_style_t;
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return style;
}
