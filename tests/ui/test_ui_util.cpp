// Style and layout shortcuts: colour conversion, box and flex effects on real widgets,
// geometry helpers and the clipped drawing helpers.
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/ui/ui_util.h"
#include "app/widgets/button.h"

#include "tests/ui/image_diff.h"
namespace {

// A top-level box of a fixed size that lays out its children at once when asked.
class UiUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(root.get(), 300, 200, 0, UI_OPA_COVER, 0x0000, 0, 0);
    }
    void settle()
    {
        root->show();
        if (root->layout())
            root->layout()->activate();
    }

    std::unique_ptr<ui_box_t> root;
};

QColor pixel_at(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

} // namespace

TEST(UiColor, Rgb565ToQColorFillsLowBits)
{
    struct row_t {
        uint16_t rgb565;
        int r, g, b;
    };
    const row_t rows[] = {
        {0x0000, 0, 0, 0},       {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0},
        {0x07E0, 0, 255, 0},     {0x001F, 0, 0, 255},     {0x1209, 16, 65, 74},
        {0x8410, 132, 130, 132}, {0x0821, 8, 4, 8},
    };
    for (const row_t &row : rows) {
        const QColor c = ui_color(row.rgb565);
        EXPECT_EQ(c.red(), row.r) << std::hex << row.rgb565;
        EXPECT_EQ(c.green(), row.g) << std::hex << row.rgb565;
        EXPECT_EQ(c.blue(), row.b) << std::hex << row.rgb565;
        EXPECT_EQ(c.alpha(), 255);
    }
    EXPECT_EQ(ui_color(0xF800, 102).alpha(), 102);
    EXPECT_EQ(ui_color(0xF800, 0).alpha(), 0);
}

TEST(UiSizes, EncodingMatchesTheScreenCoordinates)
{
    EXPECT_EQ(UI_PCT(100), 0x2064);
    EXPECT_EQ(UI_SIZE_CONTENT, 0x27D1);
    EXPECT_GT(UI_PCT(100), 0) << "percentages are positive sizes";
    EXPECT_EQ(ui_dpx(2), 2);
    EXPECT_EQ(ui_dpx(24), 20);
    EXPECT_EQ(ui_dpx(0), 1) << "at least one pixel";
}

TEST(UiTheme, CardStyleLightAndDark)
{
    const ui_style_t light = ui_theme_card(false);
    const ui_style_t dark = ui_theme_card(true);
    EXPECT_EQ(light.main.bg_color, 0xFFFF);
    EXPECT_EQ(light.main.border_color, 0xE71C);
    EXPECT_EQ(dark.main.bg_color, 0x2946);
    EXPECT_EQ(dark.main.border_color, 0x2986);
    EXPECT_EQ(light.border_w, 2);
    EXPECT_EQ(light.radius, 10);
    EXPECT_EQ(light.gap, 11);

    ui_box_t box(nullptr);
    EXPECT_EQ(box.contentsMargins(), QMargins(20, 20, 20, 20)) << "a plain box starts with the theme's padding";
}

TEST_F(UiUtilTest, SetBoxNegativeWidthGrowsAndKeepsHeight)
{
    ui_set_flex(root.get(), UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 10);
    QWidget *fixed = ui_box_create(root.get());
    ui_set_box(fixed, 100, 30, 0, UI_OPA_COVER, 0xF800, 0, 0);
    QWidget *grow = ui_box_create(root.get());
    ui_set_box(grow, -1, 40, 0, UI_OPA_COVER, 0x07E0, 0, 0);
    settle();

    EXPECT_EQ(ui_style(grow)->grow, 1);
    EXPECT_EQ(ui_style(grow)->h, 40);
    EXPECT_EQ(grow->geometry(), QRect(110, 0, 190, 40)) << "the rest of the row after the gap";
    EXPECT_EQ(fixed->geometry(), QRect(0, 0, 100, 30));
}

TEST_F(UiUtilTest, SetBoxNegativePadAndRadiusLeaveThemAlone)
{
    QWidget *box = ui_box_create(root.get());
    ui_set_box(box, 50, 50, 5, UI_OPA_COVER, 0x001F, 7, 1);
    ui_set_box(box, 60, 60, -1, UI_OPA_COVER, 0x001F, -1, 0);
    EXPECT_EQ(box->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_EQ(ui_style(box)->radius, 7);
    EXPECT_EQ(ui_style(box)->border_w, 0) << "the border width is always set";
    EXPECT_EQ(box->size(), QSize(60, 60));

    QWidget *themed = ui_box_create(root.get());
    ui_set_box(themed, 10, 10, -1, UI_OPA_TRANSP, 0, -1, 0);
    EXPECT_EQ(themed->contentsMargins(), QMargins(20, 20, 20, 20));
}

TEST_F(UiUtilTest, SetBoxBothNegativeKeepsTheHeightsGrow)
{
    QWidget *box = ui_box_create(root.get());
    ui_set_box(box, -2, -3, 0, UI_OPA_COVER, 0, 0, 0);
    EXPECT_EQ(ui_style(box)->grow, 3);
}

TEST_F(UiUtilTest, SetBoxPaintsBackgroundAndBorder)
{
    QWidget *box = ui_box_create(root.get());
    ui_set_box(box, 40, 40, 0, UI_OPA_COVER, 0xF800, 0, 4);
    ui_style(box)->main.border_color = 0x001F;
    ui_style(box)->main.border_opa = UI_OPA_COVER;
    box->move(100, 100);
    settle();
    EXPECT_EQ(pixel_at(root.get(), {120, 120}), ui_color(0xF800));
    EXPECT_EQ(pixel_at(root.get(), {101, 120}), ui_color(0x001F));

    ui_set_box(box, 40, 40, 0, UI_OPA_TRANSP, 0xF800, 0, 0);
    EXPECT_EQ(pixel_at(root.get(), {120, 120}), ui_color(0x0000)) << "a transparent box shows its parent";
}

// A box as the style draws it, painted straight onto dst: background (colour or vertical
// gradient) with rounded corners, then the border over it, clipped to the rounded corners when
// the box clips its children to them.
void reference_box(QImage *dst, QRect at, const ui_look_t &look, int16_t style_radius, int16_t border_w, bool clip)
{
    QPainter p(dst);
    p.translate(at.topLeft());
    const QRectF box(QPointF(0, 0), QSizeF(at.size()));
    const qreal radius = std::min<qreal>(style_radius, std::min(box.width(), box.height()) / 2);
    if (clip) {
        QPainterPath mask;
        const int r = std::min<int>(style_radius, std::min(at.width(), at.height()) / 2);
        mask.addRoundedRect(box, r, r);
        p.setClipRegion(QRegion(mask.toFillPolygon().toPolygon()));
    }
    p.setRenderHint(QPainter::Antialiasing);
    if (look.bg_opa > 0) {
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        if (look.grad) {
            QLinearGradient grad(box.topLeft(), box.bottomLeft());
            grad.setColorAt(0, ui_color(look.bg_color, look.bg_opa));
            grad.setColorAt(1, ui_color(look.grad_color, look.bg_opa));
            p.fillPath(path, grad);
        } else {
            p.fillPath(path, ui_color(look.bg_color, look.bg_opa));
        }
    }
    if (border_w > 0 && look.border_opa > 0) {
        const qreal half = border_w / 2.0;
        const qreal r = std::max<qreal>(radius - half, 0);
        p.setPen(QPen(ui_color(look.border_color, look.border_opa), border_w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), r, r);
    }
}

struct box_look_case_t {
    const char *name;
    ui_look_t look;
    int16_t radius;
    int16_t border_w;
    bool clip;     // children clipped to the rounded corners (a mask)
    bool checked;  // shown in its active look, given in `look`
};

// Paints a box of the case on a backdrop in two colours (so that every edge blends with
// something) and compares the window's picture, first paint and repaint, with drawing the box
// directly.
void expect_box_paints_as_drawn(const box_look_case_t &c, QSize size, QPoint at)
{
    ui_box_t backdrop(nullptr);
    ui_set_box(&backdrop, static_cast<int16_t>(size.width() + 30), static_cast<int16_t>(size.height() + 20), 0,
               UI_OPA_COVER, 0xF81F, 0, 0);
    ui_set_grad(&backdrop, 0x07E0);
    QWidget *box = ui_box_create(&backdrop);
    ui_set_box(box, static_cast<int16_t>(size.width()), static_cast<int16_t>(size.height()), 0, c.look.bg_opa,
               c.look.bg_color, c.radius, c.border_w);
    if (c.look.grad)
        ui_set_grad(box, c.look.grad_color);
    ui_set_border(box, c.border_w, c.look.border_color, c.look.border_opa);
    ui_style(box)->clip_corner = c.clip ? 1 : 0;
    if (c.checked) {
        // The look given is the active one; the main look differs in every field.
        ui_style_t *s = ui_style(box);
        s->active = c.look;
        s->active_set = UI_LOOK_BG_COLOR | UI_LOOK_BG_OPA | UI_LOOK_GRAD | UI_LOOK_BORDER_COLOR | UI_LOOK_BORDER_OPA;
        s->main = {0x0000, 0x0000, 0x0000, 0, 0, 0};
        ui_set_checked(box, true);
    }
    box->move(at);
    backdrop.show();
    ui_style_refresh(box);
    QCoreApplication::processEvents();

    // Into a pixmap (drawn), and twice into an image as into the window (copied the second time).
    for (const uint16_t backdrop_top : {uint16_t(0xF81F), uint16_t(0x001F)}) {
        ui_set_bg(&backdrop, backdrop_top, UI_OPA_COVER);
        QImage expected(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::black);
        reference_box(&expected, backdrop.rect(), {backdrop_top, 0x07E0, 0, UI_OPA_COVER, 0, 1}, 0, 0, false);
        reference_box(&expected, box->geometry(), c.look, c.radius, c.border_w, c.clip);
        const QImage shot = backdrop.grab().toImage();
        EXPECT_EQ(image_diff(shot, expected), "") << "into a pixmap";
        for (int pass = 0; pass < 2; ++pass) {
            QImage into(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
            into.fill(Qt::black);
            backdrop.render(&into);
            EXPECT_EQ(image_diff(into, expected), "") << "into an image, " << (pass ? "again" : "first");
        }
    }
}

// Boxes are painted from pictures drawn once per look and size; what they show is exactly what
// drawing the box each time shows.
TEST_F(UiUtilTest, BoxesPaintExactlyAsDrawnDirectly)
{
    const std::vector<box_look_case_t> cases = {
        {"gradient, translucent border", {0x5AEB, 0x3186, 0xE71C, UI_OPA_COVER, 102, 1}, 4, 1, false, false},
        {"translucent fill, round ends", {0x24BE, 0, 0, 178, 0, 0}, UI_RADIUS_CIRCLE, 0, false, false},
        {"card with a wide border", {0xFFFF, 0, 0xE71C, UI_OPA_COVER, UI_OPA_COVER, 0}, 10, 2, false, false},
        {"clipped corners", {0x1988, 0, 0xD6DB, UI_OPA_COVER, 153, 0}, 4, 1, true, false},
        {"active look", {0xE002, 0x7800, 0x061E, UI_OPA_COVER, UI_OPA_COVER, 1}, 4, 1, false, true},
        {"translucent gradient, no radius", {0x4A49, 0x2945, 0, 128, 0, 1}, 0, 0, false, false},
        {"translucent fill with a border", {0x4A49, 0x2945, 0xD6DB, 178, 102, 1}, 4, 1, false, false},
        {"border alone, clipped corners", {0x2104, 0, 0xFFFF, 0, 76, 0}, 4, 1, true, false},
    };
    for (const box_look_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        expect_box_paints_as_drawn(c, {64, 50}, {13, 9});
    }
}

// The same for every corner radius and a few sizes, the smallest with corners that meet.
TEST_F(UiUtilTest, BoxCornersPaintExactlyAtEveryRadius)
{
    for (int16_t radius = 1; radius <= 14; ++radius) {
        for (int16_t border_w : {int16_t(1), int16_t(2)}) {
            for (const QSize size : {QSize(41, 77), QSize(30, 13), QSize(13, 30), QSize(17, 16), QSize(9, 9)}) {
                SCOPED_TRACE("radius " + std::to_string(radius) + ", border " + std::to_string(border_w) + ", " +
                             std::to_string(size.width()) + "x" + std::to_string(size.height()));
                const box_look_case_t c = {"", {0x5AEB, 0x3186, 0xD6DB, UI_OPA_COVER, 153, 1}, radius, border_w,
                                           radius % 3 == 0, false};
                expect_box_paints_as_drawn(c, size, {7 + radius, 5 + border_w});
            }
        }
    }
}

// A gradient's rows depend on where they lie on the device, which is not where the box stands
// in its window when the window is drawn elsewhere (a drop shadow draws a panel into a picture
// of its own first): the box looks the same as drawn directly there.
TEST_F(UiUtilTest, GradientBoxesPaintAsDrawnWhereverTheDeviceHoldsThem)
{
    const ui_look_t look = {0x5AEB, 0x3186, 0xFFFF, UI_OPA_COVER, 102, 1};
    QWidget *box = ui_box_create(root.get());
    ui_set_box(box, 80, 40, 0, look.bg_opa, look.bg_color, 4, 1);
    ui_set_grad(box, look.grad_color);
    ui_set_border(box, 1, look.border_color, look.border_opa);
    box->move(20, 150);
    settle();
    QCoreApplication::processEvents();
    // Rows lower by these, the rounding of some gradient rows changes.
    for (const int shift : {1, 57, 150, 223, 231, 300, 397}) {
        QImage expected(root->width(), root->height() + shift, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::black);
        reference_box(&expected, box->geometry().translated(0, shift), look, 4, 1, false);
        QImage into(expected.size(), QImage::Format_ARGB32_Premultiplied);
        into.fill(Qt::black);
        root->render(&into, QPoint(0, shift));
        EXPECT_EQ(image_diff(into, expected), "") << "drawn " << shift << " rows lower";
    }
}

// The pictures follow every change of the look, also one written straight into the style.
TEST_F(UiUtilTest, BoxPicturesFollowTheLookAndTheSize)
{
    QWidget *box = ui_box_create(root.get());
    ui_set_box(box, 40, 40, 0, UI_OPA_COVER, 0xF800, 6, 1);
    ui_set_border(box, 1, 0xFFFF, UI_OPA_COVER);
    ui_set_active_bg(box, 0x001F);
    box->move(100, 100);
    settle();
    EXPECT_EQ(pixel_at(root.get(), {120, 120}), ui_color(0xF800));

    ui_style(box)->main.bg_color = 0x07E0;
    box->update();
    EXPECT_EQ(pixel_at(root.get(), {120, 120}), ui_color(0x07E0));
    ui_set_checked(box, true);
    EXPECT_EQ(pixel_at(root.get(), {120, 120}), ui_color(0x001F));
    ui_set_checked(box, false);
    EXPECT_EQ(pixel_at(root.get(), {120, 120}), ui_color(0x07E0));

    ui_set_size(box, 80, 60);
    settle();
    EXPECT_EQ(pixel_at(root.get(), {170, 150}), ui_color(0x07E0)) << "the new size is filled";
    EXPECT_EQ(pixel_at(root.get(), {179, 130}), ui_color(0xFFFF)) << "the border follows the new size";
}

// A box keeps its pictures only while shown: a page left (its container hidden) lets the
// pictures of every box on it go, in both looks, and shown again it paints as before. Kept,
// each page's boxes once shown and each button once pressed held memory for the whole run.
TEST_F(UiUtilTest, HiddenBoxesKeepNoPictures)
{
    QWidget *page = ui_box_create(root.get());
    ui_set_box(page, 300, 200, 0, UI_OPA_TRANSP, 0x0000, 0, 0);
    std::vector<QWidget *> boxes;
    for (int i = 0; i < 3; ++i) {
        QWidget *box = ui_box_create(page);
        ui_set_box(box, 60, 40, 0, UI_OPA_COVER, 0xF800, 8, 2);
        ui_set_border(box, 2, 0xFFFF, UI_OPA_COVER);
        ui_set_active_bg(box, 0x001F);
        box->move(10 + 80 * i, 50);
        boxes.push_back(box);
    }
    settle();
    const QImage shown = root->grab().toImage();
    ui_set_checked(boxes[1], true);
    root->grab();
    ui_set_checked(boxes[1], false);
    const QImage drawn = root->grab().toImage();
    EXPECT_EQ(image_diff(drawn, shown), "");
    for (QWidget *box : boxes)
        EXPECT_GT(ui_box_picture_bytes(box), 0) << "painted: the box keeps its picture";
    const int64_t both_looks = ui_box_picture_bytes(boxes[1]);
    EXPECT_GT(both_looks, ui_box_picture_bytes(boxes[0])) << "pressed once: the active look is kept beside";

    page->hide();
    for (QWidget *box : boxes)
        EXPECT_EQ(ui_box_picture_bytes(box), 0) << "its page hidden: nothing kept";

    page->show();
    EXPECT_EQ(image_diff(root->grab().toImage(), shown), "") << "shown again: painted as before";
    for (QWidget *box : boxes)
        EXPECT_GT(ui_box_picture_bytes(box), 0);
    EXPECT_EQ(ui_box_picture_bytes(boxes[1]), ui_box_picture_bytes(boxes[0])) << "the active look not drawn again";
}

TEST_F(UiUtilTest, PercentSizeFollowsTheParent)
{
    QWidget *child = ui_box_create(root.get());
    ui_set_box(child, UI_PCT(50), UI_PCT(100), 0, UI_OPA_COVER, 0, 0, 0);
    EXPECT_EQ(child->size(), QSize(150, 200));
    ui_set_size(root.get(), 400, 100);
    EXPECT_EQ(child->size(), QSize(200, 100));
    ui_set_pad(root.get(), 10);
    EXPECT_EQ(child->size(), QSize(190, 80)) << "percentages are of the content area";
}

TEST_F(UiUtilTest, FlexMainAxisPlacements)
{
    struct row_t {
        uint8_t place;
        int x0, x1;
    };
    // Two 50 px items in a 300 px row with a 10 px gap: 190 px left over.
    const row_t rows[] = {
        {UI_FLEX_ALIGN_START, 0, 60},           {UI_FLEX_ALIGN_END, 190, 250},
        {UI_FLEX_ALIGN_CENTER, 95, 155},        {UI_FLEX_ALIGN_SPACE_BETWEEN, 0, 250},
        {UI_FLEX_ALIGN_SPACE_AROUND, 47, 202}, {UI_FLEX_ALIGN_SPACE_EVENLY, 63, 186},
    };
    for (const row_t &row : rows) {
        SetUp();
        ui_set_flex(root.get(), UI_FLEX_FLOW_ROW, row.place, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 10);
        QWidget *a = ui_box_create(root.get());
        QWidget *b = ui_box_create(root.get());
        ui_set_size(a, 50, 20);
        ui_set_size(b, 50, 20);
        settle();
        EXPECT_EQ(a->x(), row.x0) << "place " << int(row.place);
        EXPECT_EQ(b->x(), row.x1) << "place " << int(row.place);
    }
}

TEST_F(UiUtilTest, FlexColumnCrossCentreAndThemeGap)
{
    ui_set_flex(root.get(), UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START, -1);
    auto *label = new QLabel(QStringLiteral("label"), root.get());
    QWidget *box = ui_box_create(root.get());
    ui_set_size(box, 100, 30);
    QWidget *hidden = ui_box_create(root.get());
    ui_set_size(hidden, 100, 30);
    hidden->hide();
    QWidget *floating = ui_box_create(root.get());
    ui_set_size(floating, 10, 10);
    ui_set_floating(floating, true);
    floating->move(250, 150);
    settle();

    EXPECT_EQ(label->y(), 0) << "children made after the flex call join the layout";
    EXPECT_EQ(box->y(), label->height() + 11) << "gap -1 keeps the theme's gap";
    EXPECT_EQ(box->x(), 100) << "centred on the cross axis";
    EXPECT_EQ(floating->pos(), QPoint(250, 150)) << "a floating child stays where it was put";
}

TEST_F(UiUtilTest, FlexRowWrapMakesTracks)
{
    ui_set_flex(root.get(), UI_FLEX_FLOW_ROW_WRAP, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    std::vector<QWidget *> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(ui_box_create(root.get()));
        ui_set_size(items.back(), 100, 40);
    }
    settle();
    EXPECT_EQ(items[2]->pos(), QPoint(200, 0));
    EXPECT_EQ(items[3]->pos(), QPoint(0, 40)) << "the fourth item starts the second track";
}

TEST_F(UiUtilTest, FlexGrowSharesTheRest)
{
    ui_set_flex(root.get(), UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    QWidget *head = ui_box_create(root.get());
    ui_set_size(head, UI_PCT(100), 50);
    QWidget *one = ui_box_create(root.get());
    ui_set_box(one, UI_PCT(100), -1, 0, UI_OPA_COVER, 0, 0, 0);
    QWidget *two = ui_box_create(root.get());
    ui_set_box(two, UI_PCT(100), -2, 0, UI_OPA_COVER, 0, 0, 0);
    settle();
    EXPECT_EQ(one->geometry(), QRect(0, 50, 300, 50));
    EXPECT_EQ(two->geometry(), QRect(0, 100, 300, 100));
}

TEST_F(UiUtilTest, ContentSizeFitsTheChildren)
{
    QWidget *box = ui_box_create(root.get());
    ui_set_flex(box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 5);
    for (int i = 0; i < 3; ++i)
        ui_set_size(ui_box_create(box), 20, 10);
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 3, UI_OPA_COVER, 0, 0, 0);
    EXPECT_EQ(box->size(), QSize(3 + 20 * 3 + 5 * 2 + 3, 3 + 10 + 3));
}

// What a flex box cannot do without (its minimum size hint, which a scroll area over it
// scrolls across): children never shrink, so the main axis needs the lengths of the children
// that do not grow and the gaps, the cross axis the widest child, plus the padding; children
// sized in shares of the box follow it and need nothing.
TEST_F(UiUtilTest, FlexMinimumSizeIsTheChildrensRoom)
{
    struct child_t {
        int16_t w, h;
    };
    struct case_t {
        const char *name;
        uint8_t flow;
        std::vector<child_t> children;
        QSize min; // without the padding of 3
    };
    const case_t cases[] = {
        {"column", UI_FLEX_FLOW_COLUMN, {{20, 10}, {30, 10}, {25, 48}}, {30, 10 + 10 + 48 + 2 * 5}},
        {"row", UI_FLEX_FLOW_ROW, {{20, 10}, {30, 12}}, {20 + 30 + 5, 12}},
        {"a growing and a share-sized child", UI_FLEX_FLOW_COLUMN,
         {{20, 10}, {UI_PCT(100), -1}, {UI_PCT(50), UI_PCT(40)}}, {20, 10 + 2 * 5}},
        {"wrapping row: the longest child", UI_FLEX_FLOW_ROW_WRAP, {{20, 10}, {40, 14}, {30, 10}}, {40, 14}},
        {"no children", UI_FLEX_FLOW_COLUMN, {}, {0, 0}},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *box = ui_box_create(root.get());
        ui_set_box(box, 200, 100, 3, UI_OPA_TRANSP, 0, 0, 0);
        ui_set_flex(box, c.flow, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 5);
        for (const child_t &child : c.children)
            ui_set_box(ui_box_create(box), child.w, child.h, 0, UI_OPA_TRANSP, 0, 0, 0);
        EXPECT_EQ(box->minimumSizeHint(), c.min + QSize(6, 6));
        delete box;
    }
}

TEST(UiChecked, PlainWidgetsAndButtonsCarryTheCheckedState)
{
    ui_box_t box(nullptr);
    EXPECT_FALSE(ui_is_checked(&box));
    ui_set_checked(&box, true);
    EXPECT_TRUE(ui_is_checked(&box));
    EXPECT_TRUE(ui_is_active(&box));

    QPushButton push;
    ui_set_checked(&push, true);
    EXPECT_TRUE(push.isChecked()) << "a foreign button is made checkable";
    ui_set_checked(&push, false);
    EXPECT_FALSE(ui_is_checked(&push));
}

TEST(UiGeometry, AreaHasPointIncludesTheBorders)
{
    const QRect area(QPoint(10, 20), QPoint(30, 40));
    struct row_t {
        int x, y;
        bool in;
    };
    const row_t rows[] = {{10, 20, true}, {30, 40, true}, {20, 30, true}, {9, 30, false},
                          {31, 30, false}, {20, 19, false}, {20, 41, false}};
    for (const row_t &row : rows)
        EXPECT_EQ(ui_area_has_point(&area, row.x, row.y), row.in) << row.x << "," << row.y;
}

TEST(UiGeometry, AbsoluteAndRelativeCoordinates)
{
    ui_box_t top(nullptr);
    top.resize(400, 300);
    QWidget *mid = ui_box_create(&top);
    mid->move(30, 40);
    QWidget *inner = ui_box_create(mid);
    inner->move(5, 6);

    QRect area(1, 2, 10, 10);
    ui_area_to_abs(inner, &area);
    EXPECT_EQ(area, QRect(36, 48, 10, 10));
    QPoint p(1, 1);
    ui_point_to_abs(inner, &p);
    EXPECT_EQ(p, QPoint(36, 47));
    EXPECT_EQ(*ui_point_to_rel(inner, &p), QPoint(1, 1));
}

TEST(UiDraw, ImageClippedToAreaAndClipRestored)
{
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QImage src(20, 20, QImage::Format_ARGB32);
    src.fill(Qt::red);
    QPainter p(&canvas);
    const QRect area(10, 10, 5, 5);
    ui_draw_img_clipped(&p, &area, &src, 2, 2);
    EXPECT_FALSE(p.hasClipping()) << "the painter's clip is restored";

    p.setClipRect(QRect(0, 0, 12, 12));
    const QRect apart(30, 30, 5, 5);
    ui_draw_img_clipped(&p, &apart, &src, 0, 0);
    EXPECT_EQ(p.clipBoundingRect().toRect(), QRect(0, 0, 12, 12));
    p.end();

    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(14, 14), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(9, 9), QColor(Qt::white)) << "nothing outside the area";
    EXPECT_EQ(canvas.pixelColor(15, 12), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(32, 32), QColor(Qt::white)) << "area outside the clip draws nothing";
}

TEST(UiDraw, LabelCentredVertically)
{
    QImage canvas(200, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    QFont font = p.font();
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(Qt::black);
    const QRect area(0, 0, 200, 100);
    ui_draw_label_vcenter(&p, &area, "HHHH");
    const int line_h = QFontMetrics(font).height();
    p.end();

    int top = -1;
    int bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.pixelColor(x, y).lightness() < 128) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    ASSERT_GE(top, 0) << "the text was drawn";
    const int y1 = (100 - line_h) / 2;
    EXPECT_GE(top, y1);
    EXPECT_LE(bottom, y1 + line_h);
}

// Margins in a failure message as left, top, right, bottom.
void PrintTo(const QMargins &m, std::ostream *os)
{
    *os << "(" << m.left() << ", " << m.top() << ", " << m.right() << ", " << m.bottom() << ")";
}

namespace {

// The padding under test: the toast's (more than a new widget's default 30 pixels of height)
// and the notice's (more than its default 100 pixels of width too).
QMargins pad_wanted(48, 16, 48, 16);

void pad_apply(QWidget *w)
{
    ui_set_pad_sides(w, static_cast<int16_t>(pad_wanted.left()), static_cast<int16_t>(pad_wanted.right()),
                     static_cast<int16_t>(pad_wanted.top()), static_cast<int16_t>(pad_wanted.bottom()));
}

// One way of building a padded widget: the styling calls in some order, with the padding among them.
struct pad_order_t {
    const char *name;
    void (*build)(QWidget *w);
};

void pad_first(QWidget *w)
{
    pad_apply(w);
    ui_set_bg(w, 0x2104, UI_OPA_COVER);
    ui_set_border(w, 1, 0xFFFF, UI_OPA_COVER);
    ui_set_radius(w, 12);
    ui_set_size(w, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
}

void pad_last(QWidget *w)
{
    ui_set_bg(w, 0x2104, UI_OPA_COVER);
    ui_set_size(w, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
    ui_set_radius(w, 12);
    pad_apply(w);
}

void pad_then_box(QWidget *w)
{
    pad_apply(w);
    ui_set_box(w, UI_SIZE_CONTENT, UI_SIZE_CONTENT, -1, UI_OPA_COVER, 0x2104, 12, 1);
}

void pad_alone(QWidget *w)
{
    pad_apply(w);
}

// A kind of widget that pages style: a label, a plain box, a Qt button, the project's button.
struct pad_kind_t {
    const char *name;
    QWidget *(*make)(QWidget *parent);
};

QWidget *make_label(QWidget *parent)
{
    return new QLabel("IMPORT FAIL!", parent);
}

QWidget *make_box(QWidget *parent)
{
    return ui_box_create(parent);
}

QWidget *make_push(QWidget *parent)
{
    return new QPushButton("OK", parent);
}

QWidget *make_button(QWidget *parent)
{
    button_t *b = button_create(parent);
    button_set_text(b, "OK");
    return b;
}

const pad_order_t PAD_ORDERS[] = {
    {"pad first", pad_first}, {"pad last", pad_last}, {"pad then box", pad_then_box}, {"pad alone", pad_alone}};
const pad_kind_t PAD_KINDS[] = {
    {"label", make_label}, {"box", make_box}, {"push button", make_push}, {"button", make_button}};
const QMargins PAD_CASES[] = {QMargins(48, 16, 48, 16), QMargins(32, 32, 32, 32), QMargins(0, 0, 0, 40)};

} // namespace

// However the styling calls are ordered, the padding survives the widget's first polish (when
// it is shown) and a later change of parent, and the content size includes it.
TEST(UiPadding, KeptThroughPolishAndReparentInEveryCallOrder)
{
    for (const QMargins &pad : PAD_CASES) {
        for (const pad_kind_t &kind : PAD_KINDS) {
            for (const pad_order_t &order : PAD_ORDERS) {
                SCOPED_TRACE(std::string(kind.name) + ", " + order.name + ", padding " + std::to_string(pad.left()) +
                             " " + std::to_string(pad.top()) + " " + std::to_string(pad.right()) + " " +
                             std::to_string(pad.bottom()));
                pad_wanted = pad;
                ui_box_t top(nullptr);
                ui_set_box(&top, 400, 300, 0, UI_OPA_COVER, 0, 0, 0);
                ui_set_flex(&top, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
                QWidget *w = kind.make(&top);
                order.build(w);
                top.show();
                QCoreApplication::processEvents();
                top.layout()->activate();
                EXPECT_EQ(w->contentsMargins(), pad) << "after the first show";
                EXPECT_EQ(w->contentsRect(), w->rect().marginsRemoved(pad));

                QWidget *other = ui_box_create(&top);
                ui_set_size(other, 300, 200);
                w->setParent(other);
                w->show();
                QCoreApplication::processEvents();
                EXPECT_EQ(w->contentsMargins(), pad) << "after a change of parent";
            }
        }
    }
}

// A label of content size is as large as its text plus the padding.
TEST(UiPadding, ContentSizedLabelHoldsTextAndPadding)
{
    ui_box_t top(nullptr);
    ui_set_box(&top, 600, 300, 0, UI_OPA_COVER, 0, 0, 0);
    ui_set_flex(&top, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    auto *label = new QLabel("IMPORT FAIL!", &top);
    pad_wanted = QMargins(48, 16, 48, 16);
    pad_first(label);
    top.show();
    QCoreApplication::processEvents();
    top.layout()->activate();
    const QSize text = label->fontMetrics().size(0, label->text());
    EXPECT_GE(label->contentsRect().width(), text.width());
    EXPECT_GE(label->contentsRect().height(), text.height());
    EXPECT_EQ(label->width(), label->contentsRect().width() + 48 + 48);
    EXPECT_EQ(label->height(), label->contentsRect().height() + 16 + 16);
}
