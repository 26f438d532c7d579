// Style and layout shortcuts, geometry and drawing helpers shared by every page and widget.
//
// Styling is done one way for the whole program: every widget may carry a style record
// (ui_style_t) that a small helper object attached to the widget applies. It paints the
// background (colour, opacity, vertical gradient), the border and the rounded corners
// before the widget's own painting (from a picture drawn once per look and size, so that a
// repaint copies it), keeps the padding as the widget's contents margins,
// sizes the widget from its size specs and lays out its children when the widget has a
// flex layout. The padding lives in the style record and is put back whenever Qt recomputes
// the contents margins on its own (a QFrame such as a QLabel does so when it is polished,
// re-parented or restyled), so no order of calls loses it. Any QWidget can be styled: ui_style() attaches an empty style on first use.
// Plain containers are ui_box_t widgets (ui_box_create); they and the project's widget
// classes start from the theme's card style (ui_theme_apply). Nobody uses Qt style sheets.
//
// Sizes follow the screen's coordinate encoding: a plain number is pixels, UI_PCT(x) is a
// percentage of the parent's content area and UI_SIZE_CONTENT fits the content; all three
// are positive. A negative size passed to ui_set_box asks for flex grow instead.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Size encoding.
constexpr int16_t UI_COORD_SPEC = 1 << 13;
constexpr int16_t UI_PCT(int16_t x)
{
    return static_cast<int16_t>(UI_COORD_SPEC | (x < 0 ? 1000 - x : x));
}
constexpr int16_t UI_SIZE_CONTENT = UI_COORD_SPEC | 2001;
// No size given: the widget's natural size (its size hint, or the size it was given).
constexpr int16_t UI_SIZE_UNSET = -32768;

// Flex flow: row or column, with wrap and reverse bits.
constexpr uint8_t UI_FLEX_FLOW_ROW = 0x00;
constexpr uint8_t UI_FLEX_FLOW_COLUMN = 0x01;
constexpr uint8_t UI_FLEX_FLOW_WRAP = 0x04;
constexpr uint8_t UI_FLEX_FLOW_REVERSE = 0x08;
constexpr uint8_t UI_FLEX_FLOW_ROW_WRAP = UI_FLEX_FLOW_ROW | UI_FLEX_FLOW_WRAP;
constexpr uint8_t UI_FLEX_FLOW_COLUMN_WRAP = UI_FLEX_FLOW_COLUMN | UI_FLEX_FLOW_WRAP;
constexpr uint8_t UI_FLEX_FLOW_ROW_REVERSE = UI_FLEX_FLOW_ROW | UI_FLEX_FLOW_REVERSE;
constexpr uint8_t UI_FLEX_FLOW_COLUMN_REVERSE = UI_FLEX_FLOW_COLUMN | UI_FLEX_FLOW_REVERSE;

// Flex placement on the main axis, the cross axis and of the tracks.
constexpr uint8_t UI_FLEX_ALIGN_START = 0;
constexpr uint8_t UI_FLEX_ALIGN_END = 1;
constexpr uint8_t UI_FLEX_ALIGN_CENTER = 2;
constexpr uint8_t UI_FLEX_ALIGN_SPACE_EVENLY = 3;
constexpr uint8_t UI_FLEX_ALIGN_SPACE_AROUND = 4;
constexpr uint8_t UI_FLEX_ALIGN_SPACE_BETWEEN = 5;

constexpr uint8_t UI_OPA_TRANSP = 0;
constexpr uint8_t UI_OPA_COVER = 255;
constexpr int16_t UI_RADIUS_CIRCLE = 0x7FFF;

// The theme's screen density: dpx(n) = (n * UI_THEME_DPI + 80) / 160, at least 1.
constexpr int32_t UI_THEME_DPI = 130;

// Colours and opacities of one state of a widget.
struct ui_look_t {
    uint16_t bg_color;
    uint16_t grad_color;
    uint16_t border_color;
    uint8_t bg_opa;
    uint8_t border_opa;
    uint8_t grad; // 1: vertical gradient from bg_color to grad_color

    bool operator==(const ui_look_t &) const = default;
};

// Which fields of the active look override the main look.
constexpr uint8_t UI_LOOK_BG_COLOR = 0x01;
constexpr uint8_t UI_LOOK_BG_OPA = 0x02;
constexpr uint8_t UI_LOOK_GRAD = 0x04;
constexpr uint8_t UI_LOOK_BORDER_COLOR = 0x08;
constexpr uint8_t UI_LOOK_BORDER_OPA = 0x10;

struct ui_style_t {
    ui_look_t main;     // default state
    ui_look_t active;   // pressed or checked state: the fields named in active_set
    uint8_t active_set;
    int16_t radius;
    int16_t border_w;
    int16_t pad_left;   // padding (the contents margins) in pixels, kept while pad_set is 1
    int16_t pad_right;
    int16_t pad_top;
    int16_t pad_bottom;
    uint8_t pad_set;
    int16_t gap;        // row and column gap of the flex layout
    int16_t w;          // size specs: pixels, UI_PCT, UI_SIZE_CONTENT or UI_SIZE_UNSET
    int16_t h;
    int16_t min_h;      // minimum height in pixels, 0 for none
    uint8_t grow;       // flex grow factor along the parent's main axis, 0 for none
    uint8_t floating;   // 1: out of the parent's layout, placed by hand
    uint8_t clip_corner; // 1: children are clipped to the rounded corners
    uint8_t checked;    // checked state of a widget that is not a button
};

// A plain styled container.
class ui_box_t : public QWidget {
    Q_OBJECT
public:
    explicit ui_box_t(QWidget *parent);
    QSize sizeHint() const override;
};

QWidget *ui_box_create(QWidget *parent);

// The widget's style record, attached (all transparent, no border, natural size) on first use.
ui_style_t *ui_style(QWidget *w);
// The style record when the widget has one, else NULL.
const ui_style_t *ui_style_find(const QWidget *w);
// The bytes of the pictures the widget's styled box keeps to paint from (its background and
// border, drawn once per look and size): none while it is hidden, so that what is kept is
// what the screen shows.
int64_t ui_box_picture_bytes(const QWidget *w);
// Applies a style record that was changed in place: margins, size, layout, repaint.
void ui_style_refresh(QWidget *w);
// Makes the widget look like a plain object of the theme: the card style.
void ui_theme_apply(QWidget *w);
// The theme's card style (light or dark).
ui_style_t ui_theme_card(bool dark);
int32_t ui_dpx(int32_t n);

// Style shortcuts.
void ui_set_box(QWidget *obj, int16_t w, int16_t h, int16_t pad, uint8_t bg_opa, uint16_t bg_color,
                int16_t radius, int16_t border_w);
void ui_set_flex(QWidget *obj, uint8_t flow, uint8_t main_place, uint8_t cross_place, uint8_t track_place,
                 int16_t gap);

// Single style properties (main part, default state).
void ui_set_size(QWidget *obj, int16_t w, int16_t h);
void ui_set_width(QWidget *obj, int16_t w);
void ui_set_height(QWidget *obj, int16_t h);
void ui_set_pad(QWidget *obj, int16_t pad);
void ui_set_pad_sides(QWidget *obj, int16_t left, int16_t right, int16_t top, int16_t bottom);
void ui_set_grow(QWidget *obj, uint8_t grow);
void ui_set_bg(QWidget *obj, uint16_t color, uint8_t opa);
// Vertical gradient from the background colour down to color.
void ui_set_grad(QWidget *obj, uint16_t color);
void ui_set_border(QWidget *obj, int16_t width, uint16_t color, uint8_t opa);
void ui_set_radius(QWidget *obj, int16_t radius);
// The pressed and checked state's colours.
void ui_set_active_bg(QWidget *obj, uint16_t color);
void ui_set_active_grad(QWidget *obj, uint16_t color);
void ui_set_active_border(QWidget *obj, uint16_t color, uint8_t opa);
// Out of (or back into) the parent's flex layout.
void ui_set_floating(QWidget *obj, bool floating);
// Names the builders give controls after their record fields, by which tests find them: a
// name only, no behaviour. An object that was not made is skipped.
struct ui_name_t {
    QObject *obj;
    const char *name;
};
void ui_set_names(std::initializer_list<ui_name_t> names);
// The i-th of a row of controls is named "name[i]".
void ui_set_row_name(QObject *obj, std::string_view name, size_t i);
template <typename Row> void ui_set_row_names(const Row &row, std::string_view name)
{
    for (size_t i = 0; i < row.size(); ++i)
        ui_set_row_name(row[i], name, i);
}
// printf-style text for the widgets' *_fmt setters; empty when the format gives nothing.
std::string ui_vformat(const char *fmt, va_list args);
// Text colour of a label or of any widget's text.
void ui_set_text_color(QWidget *obj, uint16_t color);
// Pixel size of the widget's font (the UI font at that size).
void ui_set_font_px(QWidget *obj, int32_t px);

// Checked state of any widget: buttons through QAbstractButton (made checkable when needed),
// other widgets through their style record.
void ui_set_checked(QWidget *obj, bool checked);
bool ui_is_checked(const QWidget *obj);
// True while the widget is pressed or checked (the active look is shown).
bool ui_is_active(const QWidget *obj);

// RGB565 to QColor, the low bits filled from the high ones; opa 0-255 becomes alpha.
QColor ui_color(uint16_t rgb565, uint8_t opa = 255);

// Geometry: screen coordinates are those of the widget's top-level window.
void ui_area_to_abs(const QWidget *obj, QRect *area);
void ui_point_to_abs(const QWidget *obj, QPoint *p);
QPoint *ui_point_to_rel(const QWidget *obj, QPoint *p);
bool ui_area_has_point(const QRect *area, int32_t x, int32_t y);

// Draws src at its own size with its top-left corner at (area.x - ofs_x, area.y - ofs_y),
// clipped to area and to the painter's clip; the painter's clip is restored afterwards.
void ui_draw_img_clipped(QPainter *p, const QRect *area, const QImage *src, int16_t ofs_x, int16_t ofs_y);
// The region of a size x size widget inside its rounded corners of radius: what a widget whose
// children are clipped to its corners shows.
QRegion ui_corner_region(QSize size, int16_t radius);
// Draws one line of text with the painter's font and pen, centred vertically in area.
void ui_draw_label_vcenter(QPainter *p, const QRect *area, const char *text,
                           Qt::Alignment halign = Qt::AlignLeft);
