// Checks of what a screen shows: texts that do not fit their box, widgets cut off by their parent.
#include "tools/ui_review/screen_check.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>

#include <cxxabi.h>

#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/dropdown.h"
#include "app/widgets/fit_label.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace {

// Painted text is placed on sub-pixels: what sticks out by less than this is not counted.
constexpr qreal SCREEN_PAINT_TOLERANCE = 1.0;

// Names the dynamic type through typeid, because a class without Q_OBJECT would report its base
// class through metaObject. The Qt name is the fallback when demangling fails. obj must not be
// null.
std::string screen_class_name(const QObject *obj)
{
    const char *mangled = typeid(*obj).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so it is released with free rather than delete.
    std::unique_ptr<char, void (*)(void *)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? std::string(plain.get()) : std::string(obj->metaObject()->className());
    constexpr std::string_view ANON = "(anonymous namespace)::";
    // The search starts over after an erase, so a template name holding the marker several times
    // loses all of them.
    for (size_t at = name.find(ANON); at != std::string::npos; at = name.find(ANON))
        name.erase(at, ANON.size());
    return name;
}

// The name of the page whose page object w is, or NULL.
const char *screen_page_name(const QWidget *w)
{
    // A page object counts only as a direct child of a page container; a widget deeper in the page
    // gives NULL here and is named by its class.
    const auto *cont = qobject_cast<const page_container_obj *>(w->parentWidget());
    if (!cont || !qobject_cast<const page_root_obj *>(w))
        return nullptr;
    // The container's entries link the object to a page id. The id is range-checked before it
    // indexes the registry, and an empty registry slot gives NULL as well.
    for (const page_entry_t &e : cont->rec.entries)
        if (e.obj == w && e.id >= 0 && e.id < static_cast<int32_t>(page_registry.size()) && page_registry[e.id])
            return page_registry[e.id]->name;
    return nullptr;
}

// Moves r from w's own coordinates to those of its window, so that boxes from different widgets
// can be compared in one report.
QRect screen_to_window(const QWidget *w, const QRect &r)
{
    return r.translated(w->mapTo(w->window(), QPoint(0, 0)));
}

// How far need sticks out of box, in words ("12 px too wide, 3 px too tall").
std::string screen_size_overflow(const QSize &need, const QSize &box)
{
    std::string out;
    if (need.width() > box.width())
        out += std::to_string(need.width() - box.width()) + " px too wide";
    if (need.height() > box.height())
        out += std::string(out.empty() ? "" : ", ") + std::to_string(need.height() - box.height()) + " px too tall";
    return out;
}

// Both rectangles must share one coordinate system. The sides are measured separately and
// fractions round up: a need that starts at -1.2 in a box that starts at 0 gives "2 px out at the
// left".
std::string screen_rect_overflow(const QRectF &need, const QRectF &box)
{
    std::string out;
    auto add = [&out](qreal by, const char *side) {
        if (by <= 0)
            return;
        out += std::string(out.empty() ? "" : ", ") + std::to_string(static_cast<int>(std::ceil(by))) +
               " px out at the " + side;
    };
    add(box.left() - need.left(), "left");
    add(need.right() - box.right(), "right");
    add(box.top() - need.top(), "top");
    add(need.bottom() - box.bottom(), "bottom");
    return out;
}

// True for a widget inside the scrolling viewport of a scroll area or a list (its content
// scrolls, so being cut off is its nature).
bool screen_in_viewport(const QWidget *w)
{
    // The walk starts at the parent, so the viewport itself does not count as scrolled content,
    // while a widget nested at any depth under it does.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p)
            return true;
    }
    return false;
}

// The text a label needs: its own font, word wrap at the contents width.
QSize screen_label_need(const QLabel *label, const QRect &box)
{
    const QString text = label->text();
    // With AutoText the same Qt test decides as in QLabel itself, so markup is measured as laid
    // out and not as its source characters.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // A QTextDocument has a margin of its own by default, which would be added to the need and
        // report labels that fit.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        // The width must be set before the size is read, since the height follows from where the
        // lines break.
        if (label->wordWrap())
            doc.setTextWidth(box.width());
        return QSize(static_cast<int>(std::ceil(doc.idealWidth())), static_cast<int>(std::ceil(doc.size().height())));
    }
    const QFontMetrics fm(label->font());
    // wrap_label_t breaks its text by itself, so it is measured as wrapping even when the label's
    // wordWrap is off.
    const bool wraps_anywhere = dynamic_cast<const wrap_label_t *>(label) != nullptr;
    if (label->wordWrap() || wraps_anywhere) {
        // The lines the text breaks into at the contents width, each as high as the font (a
        // wrapping label also breaks a word longer than a line).
        QString lines_text = text;
        // QTextLayout does not break at a newline character; the line separator is what makes it
        // start a new line.
        lines_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(lines_text, label->font());
        QTextOption opt;
        opt.setWrapMode(wraps_anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
        layout.setTextOption(opt);
        layout.beginLayout();
        int lines = 0;
        qreal width = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width is kept at 1 or more for a box without room. With plain word wrap, a word
            // longer than the line keeps its natural width, so it shows up below as too wide.
            line.setLineWidth(std::max(box.width(), 1));
            width = std::max(width, line.naturalTextWidth());
            ++lines;
        }
        layout.endLayout();
        // Leading counts between lines but not after the last one: with a font height of 15 and a
        // line spacing of 17, three lines need 15 + 2 * 17 = 49 px.
        const int height = lines > 0 ? fm.height() + (lines - 1) * fm.lineSpacing() : 0;
        return QSize(static_cast<int>(std::ceil(width)), height);
    }
    // The mnemonic flag leaves out the ampersand that marks a shortcut key, and newlines still
    // count as separate lines.
    return fm.size(Qt::TextShowMnemonic, text);
}

// Compares sizes alone; an exact fit passes. box is in w's coordinates. The reported need starts
// at the box's top left corner whatever the alignment, so it tells how much room is missing and
// not where the text is drawn.
void screen_check_text(std::vector<screen_issue_t> &out, const QWidget *w, const QString &text, const QRect &box,
                       const QSize &need)
{
    if (need.width() <= box.width() && need.height() <= box.height())
        return;
    const QRect wbox = screen_to_window(w, box);
    out.push_back({SCREEN_ISSUE_TEXT, w, screen_widget_path(w), screen_class_name(w), text.toStdString(), wbox,
                   QRect(wbox.topLeft(), need), screen_size_overflow(need, box.size())});
}

// A label that draws its own box: the text must stay clear of the border and the rounded corners.
void screen_check_label_box(std::vector<screen_issue_t> &out, const QLabel *label, const QRect &box, const QSize &need)
{
    const ui_style_t *s = ui_style_find(label);
    // A text larger than its box has already been reported by screen_check_text, so returning here
    // avoids a second issue for the same label.
    if (!s || (s->border_w <= 0 && s->radius <= 0) || need.width() > box.width() || need.height() > box.height())
        return;
    // Places the text as the label's alignment does, because a centred text may clear a corner
    // that the same text at the left would touch.
    const QRect text = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), need, box);
    const qreal bw = std::max<int16_t>(s->border_w, 0);
    const QRectF inner = QRectF(label->rect()).adjusted(bw, bw, -bw, -bw);
    // The radius is first limited to half the shorter inner side, then reduced by the border. A
    // 100x24 label with border 2 and radius 20 has a 96x20 inside: min(20, 10) - 2 = 8. A border
    // thicker than the radius gives square corners.
    const qreal r = std::max<qreal>(std::min<qreal>(s->radius, std::min(inner.width(), inner.height()) / 2) - bw, 0);
    QPainterPath shape;
    shape.addRoundedRect(inner, r, r);
    // The whole text rectangle must lie in the shape, so a rectangle corner that enters a rounded
    // corner is an issue even where the glyphs leave that spot blank.
    if (shape.contains(QRectF(text)))
        return;
    const QRect wtext = screen_to_window(label, text);
    out.push_back({SCREEN_ISSUE_TEXT, label, screen_widget_path(label), screen_class_name(label),
                   label->text().toStdString(), screen_to_window(label, inner.toAlignedRect()), wtext,
                   "runs into the box's border or rounded corners"});
}

// Both checks get the same box and need; the second relies on the first having reported plain
// overflow. A label without text, such as one showing a picture, has nothing to measure.
void screen_check_label(std::vector<screen_issue_t> &out, const QLabel *label)
{
    if (label->text().isEmpty())
        return;
    // QLabel keeps its margin apart from the contents rectangle, so it has to be taken off by
    // hand.
    const int m = label->margin();
    const QRect box = label->contentsRect().adjusted(m, m, -m, -m);
    const QSize need = screen_label_need(label, box);
    screen_check_text(out, label, label->text(), box, need);
    screen_check_label_box(out, label, box, need);
}

// The text of a Qt button in the area its style gives the text.
void screen_check_button(std::vector<screen_issue_t> &out, const QAbstractButton *btn)
{
    if (btn->text().isEmpty())
        return;
    // The style computes the text area from this option, so it needs the button's state, text and
    // icon before subElementRect is called.
    QStyleOptionButton opt;
    opt.initFrom(btn);
    opt.text = btn->text();
    opt.icon = btn->icon();
    opt.iconSize = btn->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(btn))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(btn))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton *>(btn))
        return;
    QRect box = btn->style()->subElementRect(element, &opt, btn);
    // The icon and a 4 px gap come out of the text's room: a 16 px icon makes the box 20 px
    // narrower.
    if (!btn->icon().isNull())
        box.setLeft(box.left() + btn->iconSize().width() + 4);
    screen_check_text(out, btn, btn->text(), box, QFontMetrics(btn->font()).size(Qt::TextShowMnemonic, btn->text()));
}

// Measures the current text alone, not the entries of the popup list. A dropdown_t supplies its
// own text rectangle; for other combo boxes the style's edit field is used. Flags 0 measure an
// ampersand as an ordinary character.
void screen_check_combo(std::vector<screen_issue_t> &out, const QComboBox *combo)
{
    if (combo->currentText().isEmpty())
        return;
    QRect box;
    if (const auto *dd = dynamic_cast<const dropdown_t *>(combo)) {
        box = dropdown_text_rect(dd);
    } else {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.currentText = combo->currentText();
        opt.editable = combo->isEditable();
        box = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    }
    screen_check_text(out, combo, combo->currentText(), box, QFontMetrics(combo->font()).size(0, combo->currentText()));
}

// Each shown row of a list against its row rectangle (less the item's text margins).
void screen_check_items(std::vector<screen_issue_t> &out, const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const QWidget *vp = view->viewport();
    // Item views inset their text by the focus frame margin plus one pixel on both sides, and the
    // row's box is narrowed by the same amount.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QFontMetrics fm(view->font());
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        const QRect r = view->visualRect(index);
        // visualRect is in viewport coordinates. Rows scrolled out of sight are skipped; a row
        // that is partly visible is measured against its full rectangle.
        if (!r.intersects(vp->rect()))
            continue;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QRect box = r.adjusted(margin, 0, -margin, 0);
        const QSize need = fm.size(0, text);
        if (need.width() <= box.width() && need.height() <= box.height())
            continue;
        // Mapped from the viewport, whose coordinates the row uses, although the issue names the
        // view as its widget; the row number in the path tells the rows apart.
        const QRect wbox = screen_to_window(vp, box);
        out.push_back({SCREEN_ISSUE_TEXT, view, screen_widget_path(view) + " row " + std::to_string(row),
                       screen_class_name(view), text.toStdString(), wbox, QRect(wbox.topLeft(), need),
                       screen_size_overflow(need, box.size())});
    }
}

// A paint engine that draws nothing and notes where every text item lands and the clip that
// was in force, so that the texts a widget paints itself can be measured.
class screen_text_engine_t : public QPaintEngine {
public:
    // One text as it was drawn. Both rectangles are already transformed, so they compare directly
    // with the rectangle of the widget being rendered.
    struct item_t {
        QString text;
        QRectF rect; // device coordinates
        QRectF clip; // device coordinates; empty without a clip
    };

    // Claiming all features keeps QPainter from emulating what an engine lacks, so text arrives as
    // text items and transforms are left for drawTextItem to apply.
    screen_text_engine_t() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<item_t> items;

    // It must return true, or the painter would not become active and no text would be noted.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        const QString text = ti.text();
        // Blank text leaves no ink, so it may stick out without harm.
        if (text.trimmed().isEmpty())
            return;
        QPainter *painter = this->painter();
        const QTransform t = painter->combinedTransform();
        // p is the left end of the baseline, so the box reaches up by the ascent and down by the
        // descent. At (10, 20) with ascent 11, descent 3 and width 40 it is 40x14 at (10, 9).
        const QRectF local(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
        QRectF clip;
        // The clip bounds are in the painter's logical coordinates and take the same transform as
        // the text. A clip that is not a rectangle counts by its bounding box.
        if (painter->hasClipping())
            clip = t.mapRect(painter->clipBoundingRect());
        items.push_back({text, t.mapRect(local), clip});
    }
    Type type() const override { return QPaintEngine::User; }
};

// Stands in for the screen while a widget renders: it has the widget's size and DPI, so that fonts
// and layouts come out as they do in the window, and it hands the drawing to the noting engine.
class screen_text_device_t : public QPaintDevice {
public:
    screen_text_device_t(const QWidget *w) : size(w->size()), dpi_x(w->logicalDpiX()), dpi_y(w->logicalDpiY()) {}

    QPaintEngine *paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const yet has to return an engine that can be changed; its
    // items are read after rendering.
    mutable screen_text_engine_t engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmWidthMM:
            // Pixels to millimetres in whole numbers, at 25.4 mm an inch: 960 px at 96 dpi gives
            // 960 * 254 / 960 = 254 mm.
            return size.width() * 254 / (dpi_x * 10);
        case PdmHeightMM:
            return size.height() * 254 / (dpi_y * 10);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return dpi_x;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return dpi_y;
        // A ratio of 1 makes device pixels equal the widget's logical pixels; with another ratio
        // the noted rectangles would not compare with w->rect().
        case PdmDevicePixelRatio:
            return 1;
        // Qt reads this metric as a fixed-point number, so the ratio of 1 is multiplied by Qt's
        // scale.
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size;
    int dpi_x;
    int dpi_y;
};

// Plain boxes, page objects and containers paint only their box (background, border).
bool screen_paints_no_text(const QWidget *w)
{
    // Exact types are compared, since a subclass of QWidget may paint text of its own and must
    // still go through screen_check_painted.
    const std::type_info &t = typeid(*w);
    return t == typeid(QWidget) || t == typeid(ui_box_t) || t == typeid(page_root_obj) ||
           t == typeid(page_container_obj);
}

// The texts the widget paints itself (its children not included), each against the widget's
// rectangle and the clip in force when it was drawn.
void screen_check_painted(std::vector<screen_issue_t> &out, QWidget *w)
{
    screen_text_device_t dev(w);
    // Without the DrawChildren flag the children stay out; screen_walk visits them on their own.
    // The target offset is zero, so device coordinates are the widget's own.
    w->render(&dev, QPoint(), QRegion(), QWidget::RenderFlags());
    const QRectF own(w->rect());
    for (const screen_text_engine_t::item_t &item : dev.engine.items) {
        // Text has to fit both the widget and the clip, so the box is what they have in common.
        const QRectF box = item.clip.isEmpty() ? own : own.intersected(item.clip);
        // The tolerance decides whether to report, but the overflow is measured from the real box:
        // with an edge at 100, text ending at 100.8 passes and text ending at 101.4 is reported as
        // 2 px out.
        const QRectF grown = box.adjusted(-SCREEN_PAINT_TOLERANCE, -SCREEN_PAINT_TOLERANCE, SCREEN_PAINT_TOLERANCE,
                                          SCREEN_PAINT_TOLERANCE);
        if (grown.contains(item.rect))
            continue;
        out.push_back({SCREEN_ISSUE_TEXT, w, screen_widget_path(w), screen_class_name(w), item.text.toStdString(),
                       screen_to_window(w, box.toAlignedRect()), screen_to_window(w, item.rect.toAlignedRect()),
                       "painted " + screen_rect_overflow(item.rect, box)});
    }
}

// Compares the widget with its direct parent only; a cut made by a more distant ancestor is found
// when the widgets in between are checked. Windows are not clipped by a parent, and scrolled
// content is expected to stick out.
void screen_check_clip(std::vector<screen_issue_t> &out, const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    if (!parent || w->isWindow() || screen_in_viewport(w))
        return;
    const QRect geo = w->geometry();
    if (geo.isEmpty() || parent->rect().contains(geo))
        return;
    std::string text;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text().toStdString();
    else if (const auto *btn = qobject_cast<const QAbstractButton *>(w))
        text = btn->text().toStdString();
    // geometry() is in the parent's coordinates, so both rectangles are mapped from the parent and
    // not from w.
    out.push_back({SCREEN_ISSUE_CLIP, w, screen_widget_path(w), screen_class_name(w), text,
                   screen_to_window(parent, parent->rect()), screen_to_window(parent, geo),
                   "cut off by its parent: " + screen_rect_overflow(QRectF(geo), QRectF(parent->rect()))});
}

// The clip check applies whatever the type; after it the first matching type picks one text check.
// The order matters: item views are scroll areas too and must be tested before the scroll area
// exit.
void screen_check_widget(std::vector<screen_issue_t> &out, QWidget *w)
{
    screen_check_clip(out, w);
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        screen_check_label(out, label);
        return;
    }
    // Text editors scroll what does not fit, so a long text in them is no issue.
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
        qobject_cast<QScrollBar *>(w))
        return;
    if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
        screen_check_combo(out, combo);
        return;
    }
    if (const auto *view = qobject_cast<const QAbstractItemView *>(w)) {
        screen_check_items(out, view);
        return;
    }
    // A button without text goes on to the painted check, which measures a caption it may draw
    // itself.
    if (const auto *btn = qobject_cast<const QAbstractButton *>(w); btn && !btn->text().isEmpty()) {
        screen_check_button(out, btn);
        return;
    }
    if (qobject_cast<QAbstractScrollArea *>(w) || screen_paints_no_text(w))
        return;
    screen_check_painted(out, w);
}

// Depth first, the parent before its children. A hidden or empty child is skipped with all that is
// inside it, and a child window is left out because it is a screen of its own.
void screen_walk(std::vector<screen_issue_t> &out, QWidget *w)
{
    screen_check_widget(out, w);
    for (QObject *child : w->children()) {
        auto *cw = qobject_cast<QWidget *>(child);
        if (cw && !cw->isWindow() && !cw->isHidden() && cw->width() > 0 && cw->height() > 0)
            screen_walk(out, cw);
    }
}

} // namespace

// Collects names from the widget upwards and joins them in reverse. The window itself is left out,
// so its own path is empty. The third of four tile_t on a page called "home" gives
// "home/tile_t#2". layout_has_class searches this text for class names, so changing its form can
// break the rules for allowed clipping.
std::string screen_widget_path(const QWidget *w)
{
    std::vector<std::string> parts;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        // A page object is named by its page; the path starts there.
        if (const char *page = screen_page_name(p)) {
            parts.emplace_back(page);
            break;
        }
        std::string part = screen_class_name(p);
        if (!p->objectName().isEmpty())
            part += "(" + p->objectName().toStdString() + ")";
        if (const QWidget *parent = p->parentWidget()) {
            // Siblings of the same exact type are counted from 0, hidden ones included, so showing
            // or hiding one does not renumber the others. The number is added only when there are
            // several.
            int same = 0;
            int index = 0;
            for (const QObject *sib : parent->children()) {
                const auto *sw = qobject_cast<const QWidget *>(sib);
                if (!sw || typeid(*sw) != typeid(*p))
                    continue;
                if (sw == p)
                    index = same;
                ++same;
            }
            if (same > 1)
                part += "#" + std::to_string(index);
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        out += (out.empty() ? "" : "/") + *it;
    return out;
}

// A null root, or one that is not shown, gives no issues. Clipping by design is still in the
// result; screen_issue_allowed tells it apart. The issues hold plain widget pointers and must not
// be followed once the widgets are gone.
std::vector<screen_issue_t> screen_check(QWidget *root)
{
    std::vector<screen_issue_t> out;
    if (root && root->isVisible())
        screen_walk(out, root);
    return out;
}

// Rectangles read as width x height + x + y in window coordinates: 100x20+40+8 is 100 px wide and
// 20 px high at (40, 8).
std::string screen_issue_describe(const screen_issue_t &issue)
{
    const auto rect = [](const QRect &r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
               std::to_string(r.y());
    };
    std::string text = issue.text;
    // Keeps a text of several lines on one line of the report.
    std::replace(text.begin(), text.end(), '\n', '|');
    return std::string(issue.kind == SCREEN_ISSUE_TEXT ? "text does not fit" : "widget cut off") + ": " +
           issue.path + " \"" + text + "\": " + issue.detail + " (box " + rect(issue.box) + ", needs " +
           rect(issue.need) + ")";
}
