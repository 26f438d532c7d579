// Widget classes: taps, long presses, part codes of strip-like widgets, and the button,
// toggle and tile with their texts, bars, colour schemes and highlight.
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"
#include "app/widgets/button.h"
#include "app/widgets/tile.h"
#include "app/widgets/toggle.h"

namespace {

// Gives each test its own shown 400 by 300 top-level box. The widgets a test makes are children of
// it, so Qt deletes them when the unique_ptr releases the box; tests hold plain pointers and must
// not delete what they make.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 400, 300, 0, UI_OPA_COVER, 0x0000, 0, 0);
        // The box is visible before it has children, and Qt keeps a child added to a visible
        // parent hidden until its own show(). That is why tests that click or grab a widget show
        // it first.
        screen->show();
    }

    std::unique_ptr<ui_box_t> screen;
};

struct strip_hit_t {
    QWidget *widget;
    uint8_t part;
    void *user;
};
// The strip callback is a plain function without captures, so its results go to this file-wide
// list. Nothing empties it between tests: a test that counts hits clears it first.
std::vector<strip_hit_t> strip_hits;

void strip_record(QWidget *widget, uint8_t part, void *user)
{
    strip_hits.push_back({widget, part, user});
}

// A strip-like widget with two tappable parts, as the strip classes build them.
class test_strip_t : public strip_base_t {
public:
    // The base constructor gets the address of class_rec before this object's own members exist,
    // which works because the record is static. Both buttons are children of the strip and are
    // deleted with it.
    explicit test_strip_t(QWidget *parent) : strip_base_t(parent, &class_rec)
    {
        mute = button_create(this);
        mute->move(0, 0);
        solo = button_create(this);
        // A button is 80 by 40 by default, so the first covers rows 0 to 39 and this one rows 50
        // to 89; a click in the centre of one cannot reach the other.
        solo->move(0, 50);
        report_taps(mute, STRIP_PART_MUTE);
        report_taps(solo, STRIP_PART_SOLO);
    }
    static constexpr widget_class_t class_rec = {"test_strip", 84, 120};
    button_t *mute;
    button_t *solo;
};

} // namespace

TEST_F(WidgetTest, ClassesHaveTheirDefaultSizes)
{
    struct row_t {
        QWidget *w;
        const widget_class_t *cls;
        QSize size;
    };
    const row_t rows[] = {{button_create(screen.get()), &button_class, {80, 40}},
                          {toggle_create(screen.get()), &toggle_class, {80, 40}},
                          {tile_create(screen.get()), &tile_class, {100, 60}}};
    for (const row_t &row : rows) {
        EXPECT_EQ(row.w->size(), row.size) << row.cls->name;
        EXPECT_TRUE(widget_is_class(row.w, row.cls)) << row.cls->name;
    }
    // A toggle_t * is accepted where a button_t * is expected, as the static_asserts below show,
    // yet this check goes by the class record and tells the two apart.
    EXPECT_FALSE(widget_is_class(rows[1].w, &button_class)) << "a toggle is not made as a button";
    EXPECT_FALSE(widget_is_class(screen.get(), &button_class));
}

TEST_F(WidgetTest, ShortClickAndLongPress)
{
    button_t *btn = button_create(screen.get());
    btn->show();
    // A spy counts from its construction on, so all three are attached before the first click. The
    // counts below accumulate over the whole test and are not reset between steps.
    QSignalSpy shorts(btn, &widget_base_t::short_clicked);
    QSignalSpy longs(btn, &widget_base_t::long_pressed);
    QSignalSpy clicks(btn, &QAbstractButton::clicked);

    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_EQ(shorts.count(), 1);
    EXPECT_EQ(longs.count(), 0);

    QTest::mousePress(btn, Qt::LeftButton);
    // wait() runs the event loop until the signal comes, at most 2000 ms; the hold time of a long
    // press must stay below that. The ASSERT stops the test here, as the later counts assume the
    // long press happened.
    ASSERT_TRUE(longs.wait(2000)) << "a held press becomes a long press";
    QTest::mouseRelease(btn, Qt::LeftButton);
    EXPECT_EQ(longs.count(), 1);
    EXPECT_EQ(shorts.count(), 1) << "no short click after a long press";
    EXPECT_EQ(clicks.count(), 2) << "the click itself is still reported";

    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_EQ(shorts.count(), 2) << "the next tap is short again";

    QTest::mousePress(btn, Qt::LeftButton);
    // The position is in the button's own coordinates, far outside its 80 by 40 pixels.
    QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(shorts.count(), 2) << "a release outside is no tap";
}

TEST_F(WidgetTest, CheckedStateTogglesOnlyWithTheCheckableFlag)
{
    button_t *btn = button_create(screen.get());
    btn->show();
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_FALSE(btn->isChecked());
    // A plain QAbstractButton ignores setChecked() unless it is checkable. Here the state must
    // change without the flag, and the tap that follows must leave it on: the flag governs taps
    // only.
    btn->setChecked(true);
    EXPECT_TRUE(btn->isChecked()) << "the program may check any widget";
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_TRUE(btn->isChecked());

    btn->set_click_toggles(true);
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_FALSE(btn->isChecked());
}

TEST_F(WidgetTest, StripReportsPartCodes)
{
    auto *strip = new test_strip_t(screen.get());
    strip->show();
    int user = 0;
    strip_hits.clear();
    QTest::mouseClick(strip->mute, Qt::LeftButton);
    EXPECT_TRUE(strip_hits.empty()) << "no callback, no report";

    strip_set_callback(strip, strip_record, &user);
    // Tapped in the reverse of the order in which the strip made its buttons, so the recorded
    // codes must come from the button tapped and not from a running index.
    QTest::mouseClick(strip->solo, Qt::LeftButton);
    QTest::mouseClick(strip->mute, Qt::LeftButton);
    ASSERT_EQ(strip_hits.size(), 2u);
    EXPECT_EQ(strip_hits[0].widget, strip);
    EXPECT_EQ(strip_hits[0].part, STRIP_PART_SOLO);
    EXPECT_EQ(strip_hits[0].user, &user);
    EXPECT_EQ(strip_hits[1].part, STRIP_PART_MUTE);

    QTest::mousePress(strip->mute, Qt::LeftButton);
    // Attached after the press but before wait() runs the event loop, in time to see the long
    // press.
    QSignalSpy longs(strip->mute, &widget_base_t::long_pressed);
    ASSERT_TRUE(longs.wait(2000));
    QTest::mouseRelease(strip->mute, Qt::LeftButton);
    EXPECT_EQ(strip_hits.size(), 2u) << "a long press is no tap";

    button_t *plain = button_create(screen.get());
    // The call compiles for any widget, but only strips act on it: the click below must add no
    // third hit.
    strip_set_callback(plain, strip_record, &user);
    plain->show();
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(strip_hits.size(), 2u) << "other widgets take no strip callback";
}

// The button's functions take a button (or a toggle); another widget does not compile.
static_assert(std::is_invocable_v<decltype(&button_set_text), toggle_t *, const char *>);
// QWidget * does not convert implicitly to a derived pointer, so these hold while the parameters
// keep their button types. Widening one to QWidget * stops the build here instead of failing at
// run time.
static_assert(!std::is_invocable_v<decltype(&button_set_text), QWidget *, const char *>);
static_assert(!std::is_invocable_v<decltype(&button_set_bar), QWidget *, int32_t>);
static_assert(!std::is_invocable_v<decltype(&button_get_text), const QWidget *>);

TEST_F(WidgetTest, ButtonTextHidesAndShowsTheLabel)
{
    button_t *btn = button_create(screen.get());
    EXPECT_EQ(button_get_label(btn), nullptr);
    button_set_text(btn, "");
    EXPECT_EQ(button_get_label(btn), nullptr) << "an empty text makes no label";

    button_set_text(btn, "ON");
    ASSERT_NE(button_get_label(btn), nullptr);
    EXPECT_STREQ(button_get_text(btn), "ON");
    // isHidden() reads the label's own state, while isVisible() would also depend on whether the
    // button and its parents are shown.
    EXPECT_FALSE(button_get_label(btn)->isHidden());
    EXPECT_EQ(button_get_label(btn)->palette().color(QPalette::WindowText), ui_color(0xFFFF));

    button_set_text(btn, "");
    EXPECT_TRUE(button_get_label(btn)->isHidden());
    button_set_text(btn, "OFF");
    EXPECT_FALSE(button_get_label(btn)->isHidden());
    EXPECT_EQ(button_get_label(btn)->text(), QStringLiteral("OFF"));

    button_set_text_fmt(btn, "%d dB", -3);
    EXPECT_STREQ(button_get_text(btn), "-3 dB");
    // Differs from button_set_text(), where an empty text hides the label: an empty formatted
    // result leaves the old text in place.
    button_set_text_fmt(btn, "%s", "");
    EXPECT_STREQ(button_get_text(btn), "-3 dB") << "an empty result changes nothing";

    toggle_t *tog = toggle_create(screen.get());
    button_set_text(tog, "通道");
    EXPECT_EQ(button_get_label(tog)->text(), QString::fromUtf8("通道")) << "toggles take button texts";
}

TEST_F(WidgetTest, BarsAreMadeOnFirstUseAndClamp)
{
    button_t *btn = button_create(screen.get());
    EXPECT_EQ(button_get_bar(btn), nullptr);
    struct row_t {
        int32_t in;
        int32_t shown;
    };
    // One bar serves all three rows; values are limited to 0 to 100, so 150 shows as 100 and -5 as
    // 0.
    for (const row_t &row : {row_t{150, 100}, row_t{-5, 0}, row_t{42, 42}}) {
        button_set_bar(btn, row.in);
        ASSERT_NE(button_get_bar(btn), nullptr);
        EXPECT_EQ(button_get_bar(btn)->value(), row.shown) << row.in;
    }
    EXPECT_EQ(button_get_bar(btn)->height(), 4);
    // QRect::bottom() is the last row inside the rectangle. With a height of 40 that is 40 - 1 - 2
    // = 37, so the 4 pixel bar covers rows 34 to 37 and leaves 2 rows free below it.
    EXPECT_EQ(button_get_bar(btn)->geometry().bottom(), btn->height() - 1 - 2) << "bottom of the content area";
    EXPECT_EQ(button_get_bar(btn)->main_color(), 0x156C);
    // Both parts of a button's bar have the same colour, so only this opacity, 51 of 255 or 20%,
    // sets the main part apart from the indicator. A toggle's bar uses two opaque colours instead.
    EXPECT_EQ(button_get_bar(btn)->main_opa(), 51) << "the main part keeps the theme's muted opacity";
    EXPECT_EQ(button_get_bar(btn)->ind_color(), 0x156C);

    toggle_t *tog = toggle_create(screen.get());
    toggle_set_bar(tog, 70);
    EXPECT_EQ(button_get_bar(tog)->height(), 8);
    EXPECT_EQ(button_get_bar(tog)->width(), tog->width()) << "a toggle has no padding";
    EXPECT_EQ(button_get_bar(tog)->main_color(), 0x39E8);
    EXPECT_EQ(button_get_bar(tog)->main_opa(), 255);
    EXPECT_EQ(button_get_bar(tog)->ind_color(), 0x07E0);
}

TEST_F(WidgetTest, ButtonSchemes)
{
    button_t *btn = button_create(screen.get());
    // Fetched once and read after every scheme change, so the setters must alter this style in
    // place rather than replace it.
    const ui_style_t *s = ui_style(btn);
    EXPECT_EQ(s->main.bg_color, 0x5AEB);
    EXPECT_EQ(s->main.grad_color, 0x3186);
    EXPECT_EQ(s->main.border_opa, 102);
    struct row_t {
        uint32_t kind;
        uint16_t bg, grad;
    };
    // Kind 9 stands for an unknown kind and must give the same colours as kind 0. Kind 0 comes
    // after 4, so its colours have to be set anew and cannot be left over from the start.
    const row_t rows[] = {{1, 0xE002, 0x7800}, {2, 0xF4C0, 0x6A40}, {3, 0x156C, 0x0286},
                          {4, 0x2567, 0x0300}, {0, 0x34DF, 0x020F}, {9, 0x34DF, 0x020F}};
    for (const row_t &row : rows) {
        button_set_scheme(btn, row.kind);
        EXPECT_EQ(s->active.bg_color, row.bg) << row.kind;
        EXPECT_EQ(s->active.grad_color, row.grad) << row.kind;
    }
}

TEST_F(WidgetTest, ToggleSchemesKeepOrReplaceTheBorder)
{
    toggle_t *tog = toggle_create(screen.get());
    const ui_style_t *s = ui_style(tog);
    EXPECT_EQ(s->active.border_color, 0x061E);
    struct row_t {
        uint32_t kind;
        uint16_t bg, border;
    };
    // In this order: kinds 1 to 4 keep the border set before.
    const row_t rows[] = {{6, 0x8050, 0xC8D9}, {1, 0xE002, 0xC8D9}, {4, 0x2567, 0xC8D9}, {5, 0x12E3, 0x1E26},
                          {2, 0xF4C0, 0x1E26}, {7, 0xE505, 0xFEE5}, {3, 0x156C, 0xFEE5}, {8, 0x34DF, 0x061E}};
    // All rows share one toggle, because the expected border depends on the rows before: 6 sets
    // 0xC8D9, which 1 and 4 keep; 5 sets 0x1E26, which 2 keeps; 7 sets 0xFEE5, which 3 keeps; 8
    // brings back the initial 0x061E. Reordering the rows changes the expected values.
    for (const row_t &row : rows) {
        toggle_set_scheme(tog, row.kind);
        EXPECT_EQ(s->active.bg_color, row.bg) << row.kind;
        EXPECT_EQ(s->active.border_color, row.border) << row.kind;
        EXPECT_EQ(s->active.border_opa, UI_OPA_COVER) << row.kind;
    }
}

TEST_F(WidgetTest, CheckedToggleShowsItsActiveColours)
{
    toggle_t *tog = toggle_create(screen.get());
    toggle_set_scheme(tog, 1);
    tog->move(10, 10);
    tog->show();
    // In the screen's coordinates: the toggle is 80 by 40 at (10, 10), so its centre is (10 + 40,
    // 10 + 20).
    const QPoint centre(50, 30);
    EXPECT_EQ(screen->grab().toImage().pixelColor(centre), ui_color(0x5AEB));
    tog->setChecked(true);
    EXPECT_EQ(screen->grab().toImage().pixelColor(centre), ui_color(0xE002));
}

TEST_F(WidgetTest, TileFollowsItsHighlight)
{
    tile_t *tile = tile_create(screen.get());
    // Without this flag a tap leaves the checked state alone, and the click and release below
    // could not flip it.
    tile->set_click_toggles(true);
    tile->show();
    tile_set_title(tile, "GAIN");
    tile_set_value(tile, "12.0");

    tile->setChecked(true);
    EXPECT_EQ(tile_get_title(tile)->palette().color(QPalette::WindowText), ui_color(0x0000));
    EXPECT_TRUE(ui_is_checked(tile_get_value_box(tile)));

    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_FALSE(tile->isChecked());
    EXPECT_EQ(tile_get_title(tile)->palette().color(QPalette::WindowText), ui_color(0xFFFF));
    EXPECT_FALSE(ui_is_checked(tile_get_value_box(tile)));

    // The tile is unchecked at this point, so the highlight comes from the press alone. The
    // release then completes a click, which checks the tile.
    QTest::mousePress(tile, Qt::LeftButton);
    EXPECT_TRUE(ui_is_checked(tile_get_value_box(tile))) << "a pressed tile is highlighted too";
    QTest::mouseRelease(tile, Qt::LeftButton);
    EXPECT_TRUE(tile->isChecked());
}

TEST_F(WidgetTest, TileLayout)
{
    tile_t *tile = tile_create(screen.get());
    tile_set_title(tile, "DELAY");
    tile_set_value(tile, "1 ms");
    tile->show();
    // Applies the layout at once, so the geometry can be read without running the event loop.
    tile->layout()->activate();
    EXPECT_EQ(tile_get_header(tile)->geometry().top(), 0);
    EXPECT_EQ(tile_get_header(tile)->width(), tile->width());
    // The header starts at row 0, so equality here means the value box follows it without a gap.
    EXPECT_EQ(tile_get_value_box(tile)->geometry().top(), tile_get_header(tile)->height());
    EXPECT_EQ(tile_get_value_box(tile)->geometry().bottom(), tile->height() - 1) << "the value box takes the rest";

    tile_set_value(tile, "");
    EXPECT_TRUE(tile_get_value_label(tile)->isHidden());
}

TEST_F(WidgetTest, TileBadgeAndCaptionAreMadeOnFirstUse)
{
    tile_t *tile = tile_create(screen.get());
    tile->show();
    EXPECT_EQ(tile_get_badge(tile), nullptr);
    EXPECT_EQ(tile_get_caption(tile), nullptr);

    // Even a null text makes the caption, only hidden, whereas an empty text on a new button makes
    // no label.
    tile_set_caption(tile, nullptr);
    ASSERT_NE(tile_get_caption(tile), nullptr);
    EXPECT_TRUE(tile_get_caption(tile)->isHidden());
    tile_set_caption(tile, "PRE");
    EXPECT_FALSE(tile_get_caption(tile)->isHidden());
    EXPECT_EQ(tile_get_caption(tile)->height(), 14);
    // One pixel above its parent's top edge: with a height of 14 the caption covers rows -1 to 12.
    EXPECT_EQ(tile_get_caption(tile)->y(), -1);
    tile_set_caption(tile, "");
    EXPECT_TRUE(tile_get_caption(tile)->isHidden());

    tile_set_badge_hidden(tile, false);
    ASSERT_NE(tile_get_badge(tile), nullptr);
    EXPECT_EQ(tile_get_badge(tile)->text(), QStringLiteral("P"));
    EXPECT_EQ(tile_get_badge(tile)->size(), QSize(16, 16));
    // Outer layout first: it gives the header its size, and the header's own layout then places
    // the badge within that size. The other way round, the badge could be placed by an outdated
    // header size.
    tile->layout()->activate();
    tile_get_header(tile)->layout()->activate();
    // bottomRight() is the last pixel inside the rectangle, hence the - 1 on both sides: the badge
    // sits flush in the header's corner.
    EXPECT_EQ(tile_get_badge(tile)->geometry().bottomRight(),
              QPoint(tile_get_header(tile)->width() - 1, tile_get_header(tile)->height() - 1));
    tile_set_badge_hidden(tile, true);
    EXPECT_TRUE(tile_get_badge(tile)->isHidden());
}
