// The drop-down list: the closed box with its arrow, and the open list in the window.
#include "app/widgets/dropdown.h"

#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"

namespace {

// The closed box paints its own text and arrow, while the option texts and the current row stay in
// QComboBox. Opening it builds a widget over the whole window that holds the list and one label
// per option. A press on that widget closes the list; a release inside an option goes to choose(),
// which closes the list, sets the row and sends activated. The catcher pointer is the state shared
// by these steps: it is set while a list is open and cleared as soon as closing begins.
constexpr uint16_t DROPDOWN_BG = UI_COLOR_GREY_16;
constexpr uint16_t DROPDOWN_BORDER = UI_COLOR_GREY_89; // the theme's card border (grey, lightened twice)
constexpr int16_t DROPDOWN_RADIUS = 4;
constexpr int16_t DROPDOWN_PAD_X = 8;
constexpr int32_t DROPDOWN_LIST_FONT_PX = 24;
constexpr int16_t DROPDOWN_LIST_PAD = 12;
constexpr uint8_t DROPDOWN_LIST_OPA = 229;
constexpr qreal DROPDOWN_LIST_SHADOW = 20;
constexpr qreal DROPDOWN_LIST_SHADOW_OFS = 4;
constexpr uint16_t DROPDOWN_SELECTED_BG = UI_COLOR_BLUE; // the theme's blue
constexpr int32_t DROPDOWN_OPTION_PAD_X = 8;
constexpr int32_t DROPDOWN_OPTION_PAD_Y = 4;

// Takes the taps beside the open list and closes it.
class dropdown_catcher_t : public QWidget {
public:
    dropdown_catcher_t(QWidget *parent, dropdown_t *owner) : QWidget(parent), dd(owner) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from travelling on to the parent widgets.
        event->accept();
        dd->hidePopup();
    }

private:
    dropdown_t *dd;
};

// One option of the open list; a tap on it chooses it.
class dropdown_option_t : public QLabel {
public:
    dropdown_option_t(QWidget *parent, dropdown_t *owner, int option_row) : QLabel(parent), dd(owner), row(option_row)
    {
    }

protected:
    // Accepting makes this option the receiver of the release too; an ignored press would go on to
    // the parents and could reach the catcher, which closes the list.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The release comes here even when the finger has left the option, so sliding off before
        // lifting chooses nothing and leaves the list open.
        if (rect().contains(event->position().toPoint()))
            dd->choose(row);
    }

private:
    dropdown_t *dd;
    int row;
};

// The size of the box's text, in pixels.
int dropdown_text_px(const dropdown_t *dd)
{
    // QFontInfo gives the size really used, also for a font set in points, where
    // QFont::pixelSize() is -1.
    return QFontInfo(dd->font()).pixelSize();
}

} // namespace

dropdown_t::dropdown_t(QWidget *parent, const char *name) : QComboBox(parent), list_name(QString::fromUtf8(name))
{
    ui_set_bg(this, DROPDOWN_BG, UI_OPA_COVER);
    ui_set_radius(this, DROPDOWN_RADIUS);
    ui_set_border(this, 1, DROPDOWN_BORDER, UI_OPA_COVER);
    ui_set_pad_sides(this, DROPDOWN_PAD_X, DROPDOWN_PAD_X, 0, 0);
    QPalette pal = palette();
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
        pal.setColor(role, ui_color(DROPDOWN_BG));
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        pal.setColor(role, ui_color(UI_COLOR_WHITE));
    setPalette(pal);
}

dropdown_t::~dropdown_t()
{
    // The catcher is a child of the window, not of this box, so it would outlive the box. If the
    // window has already deleted it, the QPointer is null and this does nothing.
    delete catcher;
}

QRect dropdown_arrow_rect(const dropdown_t *dd)
{
    // A chevron as wide as three quarters of the text's size and half as high as it is wide.
    const QRect area = dd->contentsRect();
    // A 24-pixel text gives an arrow 18 wide and 9 high; the minimum is 8 by 4.
    const int w = std::max(dropdown_text_px(dd) * 3 / 4, 8);
    const int h = w / 2;
    // QRect::right() is the last pixel inside, hence the + 1 to make the arrow end flush with the
    // contents.
    return {area.right() + 1 - w, area.top() + (area.height() - h) / 2, w, h};
}

QRect dropdown_text_rect(const dropdown_t *dd)
{
    QRect area = dd->contentsRect();
    area.setRight(dropdown_arrow_rect(dd).left() - DROPDOWN_PAD_X);
    return area;
}

void dropdown_t::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor color = palette().color(QPalette::ButtonText);
    p.setPen(color);
    p.setFont(font());
    const QRect text = dropdown_text_rect(this);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(currentText(), Qt::ElideRight, text.width()));
    const QRectF arrow = dropdown_arrow_rect(this);
    QPen pen(color, std::max(dropdown_text_px(this) / 8, 2));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width is kept free on each side so that the round ends stay inside the
    // arrow's rectangle: 24-pixel text gives a pen of 3 and an inset of 1.5.
    const qreal inset = pen.widthF() / 2;
    const QRectF r = arrow.adjusted(inset, inset, -inset, -inset);
    const QPointF points[] = {r.topLeft(), QPointF(r.center().x(), r.bottom()), r.topRight()};
    p.drawPolyline(points, 3);
}

void dropdown_t::hidePopup()
{
    // Deletion is deferred because this can run inside a mouse handler of the catcher or of one of
    // its options.
    if (catcher)
        catcher->deleteLater();
    // Cleared at once, so that a new list can open before the old one is really gone.
    catcher = nullptr;
}

void dropdown_t::choose(int row)
{
    // The list is closed and the row set before activated is sent, so its receivers already read
    // the new choice. It is sent even when the row was the current one.
    hidePopup();
    setCurrentIndex(row);
    emit activated(row);
}

void dropdown_t::showPopup()
{
    // An open list is closed first, so there is never a second one, and it closes even if a modal
    // then prevents opening.
    hidePopup();
    if (window_modal_covers(this))
        return;
    QWidget *screen = window_screen();
    auto *holder = new dropdown_catcher_t(screen, this);
    ui_set_floating(holder, true);
    holder->setGeometry(screen->rect());
    catcher = holder;

    QWidget *list = ui_box_create(holder);
    list->setObjectName(list_name);
    ui_set_box(list, UI_SIZE_UNSET, UI_SIZE_UNSET, DROPDOWN_LIST_PAD, DROPDOWN_LIST_OPA, DROPDOWN_BG, 0, 1);
    ui_set_border(list, 1, DROPDOWN_BORDER, UI_OPA_COVER);
    ui_set_flex(list, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    const QFont &font = *res_font_get(DROPDOWN_LIST_FONT_PX, false);
    const QFontMetrics fm(font);
    const int32_t option_h = fm.height() + 2 * DROPDOWN_OPTION_PAD_Y;
    int32_t widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, fm.horizontalAdvance(itemText(row)));
    // All options share one width, at least that of the box. A box of 200 gives 176 inside the
    // padding; a widest text of 190 needs 206 and makes the list 230 wide.
    const int32_t inner_w = std::max(width() - 2 * DROPDOWN_LIST_PAD, widest + 2 * DROPDOWN_OPTION_PAD_X);
    for (int row = 0; row < count(); ++row) {
        auto *option = new dropdown_option_t(list, this, row);
        option->setFont(font);
        option->setText(itemText(row));
        option->setContentsMargins(DROPDOWN_OPTION_PAD_X, 0, DROPDOWN_OPTION_PAD_X, 0);
        option->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui_set_text_color(option, UI_COLOR_WHITE);
        ui_set_size(option, static_cast<int16_t>(inner_w), static_cast<int16_t>(option_h));
        if (row == currentIndex())
            ui_set_bg(option, DROPDOWN_SELECTED_BG, UI_OPA_COVER);
    }
    const QSize size(inner_w + 2 * DROPDOWN_LIST_PAD, count() * option_h + 2 * DROPDOWN_LIST_PAD);
    // Below the box, or above it where the window ends first.
    QPoint at = mapTo(screen, QPoint(0, height()));
    // In a window 600 high, a box at 500 with height 40 and a list of 200 would end at 740, so the
    // list starts at 300 instead. It never starts above the window's top.
    if (at.y() + size.height() > screen->height())
        at.setY(std::max(mapTo(screen, QPoint()).y() - size.height(), 0));
    list->setGeometry(QRect(at, size));
    auto *shadow = new QGraphicsDropShadowEffect(list);
    shadow->setBlurRadius(DROPDOWN_LIST_SHADOW);
    shadow->setOffset(DROPDOWN_LIST_SHADOW_OFS, DROPDOWN_LIST_SHADOW_OFS);
    shadow->setColor(Qt::black);
    list->setGraphicsEffect(shadow);
    // Shown only once complete: children added to a visible parent would otherwise each need their
    // own show().
    holder->show();
    holder->raise();
}
