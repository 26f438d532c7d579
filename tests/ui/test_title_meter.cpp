// Title button (title, level bars spread across the row) and level meter (zone pictures per
// size, lit part from the bottom, range and value rules).
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "app/ui/ui_util.h"
#include "app/widgets/meter.h"
#include "app/widgets/titlebtn.h"

#include "tests/ui/image_diff.h"
namespace {

// Builds meters and title buttons on a fresh black screen, changes them through their setter
// functions and checks the outcome in their records, their geometry or grabbed pixels. Layout,
// pictures and repaints follow from events, so tests that look at them run processEvents between
// the change and the check. Expected colours pass through the same conversion as the widgets'
// 16-bit colours, which allows exact pixel comparison. The screen is the parent of what a test
// creates and takes those widgets with it when the fixture ends.
class TitleMeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 400, 300, 0, UI_OPA_COVER, 0x0000, 0, 0);
        screen->show();
    }

    std::unique_ptr<ui_box_t> screen;
};

// Counts the paint events a widget receives.
class paint_counter_t : public QObject {
public:
    int paints = 0;
    // Returning false lets the event go on to the widget, so counting does not stop it from
    // painting.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// QColor::rgb() gives an opaque value, so it can be compared directly with QImage::pixel() on an
// opaque picture.
QRgb rgb(uint16_t c)
{
    return ui_color(c).rgb();
}

constexpr uint16_t RED = 0xD0A2;
constexpr uint16_t AMBER = 0xBD20;
constexpr uint16_t GREEN = 0x0406;

// The events run before the meter is returned, so that its pictures exist when a test reads the
// record straight away.
meter_widget_t *shown_meter(QWidget *parent)
{
    meter_widget_t *meter = meter_create(parent);
    meter->show();
    QCoreApplication::processEvents();
    return meter;
}

} // namespace

TEST_F(TitleMeterTest, MeterDefaults)
{
    meter_widget_t *meter = meter_create(screen.get());
    EXPECT_EQ(meter->size(), QSize(8, 100));
    const meter_t *rec = meter_get_record(meter);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->min, 0);
    EXPECT_EQ(rec->max, 120);
    EXPECT_EQ(rec->value, 0);
    EXPECT_EQ(rec->zone1, 70);
    EXPECT_EQ(rec->zone2, 110);
    // A null meter is accepted throughout: the getters return null or 0 and the setters return
    // without doing anything.
    EXPECT_EQ(meter_get_record(nullptr), nullptr);
    EXPECT_EQ(meter_get_value(nullptr), 0) << "no meter";
    meter_set_value(nullptr, 10);
    meter_set_range(nullptr, 0, 60);
}

TEST_F(TitleMeterTest, MeterLitPictureHasZonesAndTransitions)
{
    const meter_t *rec = meter_get_record(shown_meter(screen.get()));
    ASSERT_TRUE(rec->lit_img && rec->unlit_img);
    const QImage &lit = rec->lit_img->image;
    ASSERT_EQ(lit.size(), QSize(8, 100));
    // Zones: A (red) rows 0-8, B (amber) 9-41, C (green) 42-99; transitions A-B rows 5-14
    // and B-C rows 30-53.
    struct row_t {
        int y;
        uint16_t color;
    };
    // The zone limits come from the default range. Zone2 at 110 leaves 10 of 120 above it, about
    // 8.3 of 100 rows, and zone1 at 70 leaves 50, about 41.7 rows. The probes sit on the first and
    // last row of each transition, which still show the pure colour, and on their neighbours
    // outside it.
    for (const row_t &row : {row_t{0, RED}, row_t{4, RED}, row_t{5, RED}, row_t{14, AMBER}, row_t{15, AMBER},
                             row_t{29, AMBER}, row_t{30, AMBER}, row_t{53, GREEN}, row_t{54, GREEN},
                             row_t{99, GREEN}}) {
        // The first and last columns of the 8 pixel width, to show that a row has one colour from
        // edge to edge.
        for (int x : {0, 7})
            EXPECT_EQ(lit.pixel(x, row.y), rgb(row.color)) << "row " << row.y;
    }
    // Inside a transition the colour lies between its two zones.
    for (int y : {9, 10}) {
        const QColor c(lit.pixel(3, y));
        EXPECT_NE(c.rgb(), rgb(RED)) << y;
        EXPECT_NE(c.rgb(), rgb(AMBER)) << y;
        EXPECT_GT(c.green(), ui_color(RED).green()) << y;
    }
    // Row 42 lies inside the B-C transition, so it matches neither pure colour although zone C
    // begins there.
    EXPECT_NE(lit.pixel(3, 42), rgb(AMBER));
    EXPECT_NE(lit.pixel(3, 42), rgb(GREEN));
    const QImage &unlit = rec->unlit_img->image;
    for (int y : {0, 10, 42, 99})
        EXPECT_EQ(unlit.pixel(4, y), rgb(0x0000)) << y;
}

TEST_F(TitleMeterTest, MeterDrawsLitPartFromTheBottom)
{
    meter_widget_t *meter = shown_meter(screen.get());
    struct row_t {
        int32_t value;
        int black_rows; // rows from the top that stay black
    };
    // The lit height is value * 100 / 120 rounded down: 60 lights 50 rows, and 119 gives 99.2, so
    // 99 rows are lit and one stays black.
    for (const row_t &row : {row_t{0, 100}, row_t{120, 0}, row_t{60, 50}, row_t{119, 1}}) {
        meter_set_value(meter, row.value);
        const QImage shot = meter->grab().toImage();
        // The two guards keep the probes inside the picture: row -1 does not exist at full level,
        // nor row 100 at zero.
        if (row.black_rows > 0) {
            EXPECT_EQ(shot.pixel(4, row.black_rows - 1), rgb(0x0000)) << row.value;
        }
        if (row.black_rows < 100) {
            EXPECT_NE(shot.pixel(4, row.black_rows), rgb(0x0000)) << row.value;
        }
        EXPECT_EQ(shot.pixel(4, 0), rgb(row.black_rows > 0 ? 0x0000 : RED)) << row.value;
        EXPECT_EQ(shot.pixel(4, 99), rgb(row.black_rows < 100 ? GREEN : 0x0000)) << row.value;
    }
    meter_set_value(meter, 120);
    // Row 20 is in the pure amber part, so a full meter does not turn red all the way down.
    EXPECT_EQ(meter->grab().toImage().pixel(4, 20), rgb(AMBER)) << "a row shows its own zone's colour";
}

TEST_F(TitleMeterTest, MeterValueIsClampedAndRepaintsOnlyOnChange)
{
    meter_widget_t *meter = shown_meter(screen.get());
    paint_counter_t counter;
    meter->installEventFilter(&counter);
    // Paints still pending from showing the meter are handled first, then the count restarts, so
    // what follows counts the setter's repaints alone.
    QCoreApplication::processEvents();
    counter.paints = 0;

    meter_set_value(meter, -5);
    EXPECT_EQ(meter_get_value(meter), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "-5 is clamped to the current value 0";

    // 500 is clamped to 120, which differs from the current 0, so exactly one repaint follows.
    meter_set_value(meter, 500);
    EXPECT_EQ(meter_get_value(meter), 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);

    meter_set_value(meter, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1) << "the same value does not repaint";
}

// A meter covers its rectangle: a new level repaints the meter alone, not the box behind it,
// and every row shows its own picture's row exactly.
TEST_F(TitleMeterTest, MeterStepRepaintsTheMeterAloneFromItsPictures)
{
    QWidget *strip = ui_box_create(screen.get());
    ui_set_box(strip, 60, 160, 6, UI_OPA_COVER, 0x1988, 4, 1);
    strip->show();
    meter_widget_t *meter = shown_meter(strip);
    ui_set_size(meter, 8, 120);
    QCoreApplication::processEvents();
    paint_counter_t behind;
    paint_counter_t own;
    strip->installEventFilter(&behind);
    meter->installEventFilter(&own);

    const meter_t *rec = meter_get_record(meter);
    ASSERT_TRUE(rec->lit_img);
    // Each value differs from the one before it, starting from the default 0, so every step must
    // cause one repaint.
    for (int32_t value : {1, 60, 119, 120, 0}) {
        SCOPED_TRACE(value);
        behind.paints = 0;
        own.paints = 0;
        meter_set_value(meter, value);
        QCoreApplication::processEvents();
        EXPECT_EQ(own.paints, 1);
        EXPECT_EQ(behind.paints, 0);
        // The first lit row: value times height over the maximum, counted from the bottom. Value 1
        // gives 119, so just the last row is lit; 120 gives 0.
        const int boundary = 120 - value * 120 / 120;
        // The new image has undefined pixels. The two parts drawn below meet at the boundary and
        // together cover all 120 rows, so it needs no fill.
        QImage expected(8, 120, QImage::Format_RGB32);
        QPainter p(&expected);
        p.drawImage(QRect(0, 0, 8, boundary), rec->unlit_img->image, QRect(0, 0, 8, boundary));
        p.drawImage(QRect(0, boundary, 8, 120 - boundary), rec->lit_img->image, QRect(0, boundary, 8, 120 - boundary));
        p.end();
        // The grab comes after the counts are checked because it paints the meter itself and would
        // raise them; the next pass sets them back to 0.
        EXPECT_EQ(image_diff(meter->grab().toImage(), expected), "");
    }
}

TEST_F(TitleMeterTest, MeterRange)
{
    meter_widget_t *meter = meter_create(screen.get());
    meter_set_value(meter, 100);
    // Equal limits would leave a span of zero to divide by, so such a range is ignored like an
    // inverted one.
    meter_set_range(meter, 10, 10);
    const meter_t *rec = meter_get_record(meter);
    EXPECT_EQ(rec->min, 0);
    EXPECT_EQ(rec->max, 120);
    meter_set_range(meter, 20, 5);
    EXPECT_EQ(rec->max, 120) << "an inverted range changes nothing";

    // Zones keep their share of the span: 60 * 70 / 120 = 35 and 60 * 110 / 120 = 55. The value
    // set earlier, 100, falls to the new maximum.
    meter_set_range(meter, 0, 60);
    EXPECT_EQ(rec->value, 60) << "the value is clamped into the new range";
    EXPECT_EQ(rec->zone1, 35);
    EXPECT_EQ(rec->zone2, 55);
    // The span is 12, so the zones lie 7 and 11 above the minimum: -13 and -9. The value 60 is
    // clamped to -8. The record pointer fetched earlier keeps showing the current state.
    meter_set_range(meter, -20, -8);
    EXPECT_EQ(rec->value, -8);
    EXPECT_EQ(rec->zone1, -13);
    EXPECT_EQ(rec->zone2, -9);
}

TEST_F(TitleMeterTest, MeterZonesFollowARangeThatDoesNotStartAtZero)
{
    const meter_t *plain = meter_get_record(shown_meter(screen.get()));
    meter_widget_t *shifted = meter_create(screen.get());
    // The span is still 120, so both zones move up by 10 and the pictures must be identical. Zones
    // measured from zero instead of the minimum would shift the colours.
    meter_set_range(shifted, 10, 130);
    shifted->show();
    QCoreApplication::processEvents();
    const meter_t *rec = meter_get_record(shifted);
    ASSERT_TRUE(rec->lit_img);
    EXPECT_EQ(rec->lit_img->image, plain->lit_img->image) << "the same share of the bar in each zone";
}

TEST_F(TitleMeterTest, MeterPicturesFollowTheSize)
{
    meter_widget_t *meter = shown_meter(screen.get());
    ui_set_size(meter, 12, 240);
    QCoreApplication::processEvents();
    const meter_t *rec = meter_get_record(meter);
    ASSERT_TRUE(rec->lit_img);
    EXPECT_EQ(rec->lit_img->image.size(), QSize(12, 240));
    EXPECT_EQ(rec->unlit_img->image.size(), QSize(12, 240));

    // A blue background makes the last check meaningful: on the black screen an undrawn meter
    // would look like an unlit one.
    ui_set_bg(screen.get(), 0x001F, UI_OPA_COVER);
    ui_set_size(meter, 8, 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rec->lit_img) << "too small for three zones: no pictures";
    EXPECT_FALSE(rec->unlit_img);
    // At full level every row would be lit, so the background colour in the meter's second row
    // shows that drawing is skipped without pictures.
    meter_set_value(meter, 120);
    EXPECT_EQ(screen->grab().toImage().pixel(meter->x() + 4, meter->y() + 1), rgb(0x001F))
        << "nothing drawn: the screen shows through";
}

// The title button's functions take the title button itself; another widget does not compile.
static_assert(!std::is_invocable_v<decltype(&titlebtn_set_title), QWidget *, const char *>);
// A QWidget pointer does not convert implicitly to a pointer to a derived class, so this is
// settled when the test is compiled.
static_assert(!std::is_invocable_v<decltype(&titlebtn_set_bar), QWidget *, int32_t, int32_t>);

TEST_F(TitleMeterTest, TitleButtonDefaults)
{
    titlebtn_t *btn = titlebtn_create(screen.get());
    EXPECT_EQ(btn->size(), QSize(120, 60));
    EXPECT_TRUE(widget_is_class(btn, &titlebtn_class));
    EXPECT_EQ(titlebtn_get_title_label(btn)->text(), QStringLiteral("TITLE"));
    EXPECT_EQ(titlebtn_get_bar_count(btn), 0);
    EXPECT_EQ(titlebtn_get_bar(btn, 0), nullptr);
    titlebtn_set_title(btn, "INPUT 1-8");
    EXPECT_EQ(titlebtn_get_title_label(btn)->text(), QStringLiteral("INPUT 1-8"));
}

TEST_F(TitleMeterTest, TitleButtonSpreadsItsBars)
{
    struct row_t {
        int16_t width;
        int32_t bars;
        std::vector<int> x; // relative to the row's content area
    };
    // The content area is the button's width less 8, and each bar takes 4. At 112 that leaves 104
    // - 16 = 88, a gap of 88 / 4 = 22. The first bar sits half a gap in, at 11, and the next ones
    // follow every 22 + 4 pixels.
    const row_t rows[] = {
        {112, 4, {11, 37, 63, 89}}, // free 88, gap 22
        {120, 1, {54}},             // free 108, half a gap either side
        {114, 2, {24, 77}},         // free 98, gap 49: 24.5 and 77.5 truncated
    };
    for (const row_t &row : rows) {
        titlebtn_t *btn = titlebtn_create(screen.get());
        ui_set_size(btn, row.width, 60);
        btn->show();
        titlebtn_set_bar_count(btn, row.bars);
        QCoreApplication::processEvents();
        ASSERT_EQ(titlebtn_get_bar_count(btn), row.bars);
        // Checked before the loop because the expected positions are indexed by bar number.
        ASSERT_EQ(static_cast<size_t>(row.bars), row.x.size());
        for (int32_t i = 0; i < row.bars; ++i) {
            const level_bar_t *bar = titlebtn_get_bar(btn, i);
            ASSERT_NE(bar, nullptr);
            // The bar's x counts from the row's edge; taking off the 4 pixel inset gives the
            // position in the content area. The same inset above and below explains y = 4 and the
            // height less 8.
            EXPECT_EQ(bar->x() - 4, row.x[static_cast<size_t>(i)]) << row.width << " bar " << i;
            EXPECT_EQ(bar->y(), 4);
            EXPECT_EQ(bar->width(), 4);
            EXPECT_EQ(bar->height(), titlebtn_get_bar_row(btn)->height() - 8);
            EXPECT_EQ(bar->value(), 50);
        }
        EXPECT_EQ(titlebtn_get_bar(btn, row.bars), nullptr);
    }
}

TEST_F(TitleMeterTest, TitleButtonBarsFollowASizeChange)
{
    titlebtn_t *btn = titlebtn_create(screen.get());
    titlebtn_set_bar_count(btn, 4);
    btn->show();
    ui_set_size(btn, 112, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(titlebtn_get_bar(btn, 3)->x() - 4, 89);
    // Existing bars are moved, not just new ones: the pitch becomes 48 + 4 = 52, so the last bar
    // is at 24 + 3 * 52 = 180.
    ui_set_size(btn, 216, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(titlebtn_get_bar(btn, 0)->x() - 4, 24) << "free 192, gap 48";
    EXPECT_EQ(titlebtn_get_bar(btn, 3)->x() - 4, 180);
}

TEST_F(TitleMeterTest, TitleButtonBarCountAndValues)
{
    titlebtn_t *btn = titlebtn_create(screen.get());
    titlebtn_set_bar_count(btn, 4);
    titlebtn_set_bar(btn, 5, 80);
    titlebtn_set_bar(btn, -1, 80);
    // With 4 bars, 4 is the first index past the end. These calls come before any valid one, so a
    // stray write would show up as a value other than 50.
    titlebtn_set_bar(btn, 4, 80);
    for (int32_t i = 0; i < titlebtn_get_bar_count(btn); ++i)
        EXPECT_EQ(titlebtn_get_bar(btn, i)->value(), 50) << "an index outside the bars does nothing";
    titlebtn_set_bar(btn, 3, 80);
    EXPECT_EQ(titlebtn_get_bar(btn, 3)->value(), 80);
    // Values are clamped to 0 to 100, unlike indexes, which are ignored when out of range.
    titlebtn_set_bar(btn, 0, 150);
    EXPECT_EQ(titlebtn_get_bar(btn, 0)->value(), 100);
    titlebtn_set_bar(btn, 1, -7);
    EXPECT_EQ(titlebtn_get_bar(btn, 1)->value(), 0);

    // A new count rebuilds the row: bar 0 had been set to 100 and reads 50 again. Bar pointers
    // taken before such a call must not be used afterwards. No events run before the children are
    // counted, so the old bars are removed at once.
    titlebtn_set_bar_count(btn, 2);
    EXPECT_EQ(titlebtn_get_bar_count(btn), 2);
    EXPECT_EQ(titlebtn_get_bar_row(btn)->findChildren<level_bar_t *>().size(), 2) << "the old bars are gone";
    EXPECT_EQ(titlebtn_get_bar(btn, 0)->value(), 50);
    // Index 3 was valid a moment ago and now lies past the end, so it has to be checked against
    // the current count.
    titlebtn_set_bar(btn, 3, 80);
    // Zero and a negative count both empty the row, and setting a bar afterwards must still do
    // nothing.
    for (int32_t n : {0, -3}) {
        titlebtn_set_bar_count(btn, n);
        EXPECT_EQ(titlebtn_get_bar_count(btn), 0);
        EXPECT_EQ(titlebtn_get_bar(btn, 0), nullptr);
        EXPECT_TRUE(titlebtn_get_bar_row(btn)->findChildren<level_bar_t *>().isEmpty());
        titlebtn_set_bar(btn, 0, 80);
    }
}

TEST_F(TitleMeterTest, TitleButtonDeletedBeforeItsLayoutRuns)
{
    titlebtn_t *gone = titlebtn_create(screen.get());
    titlebtn_t *kept = titlebtn_create(screen.get());
    for (titlebtn_t *btn : {gone, kept}) {
        titlebtn_set_bar_count(btn, 4);
        btn->show();
        ui_set_size(btn, 112, 60);
    }
    // Deleted before events have run since the resize, so a layout still waiting for this button
    // must not touch it, nor hold up the one for the other.
    delete gone;
    QCoreApplication::processEvents();
    EXPECT_EQ(titlebtn_get_bar(kept, 3)->x() - 4, 89) << "the other button's layout still runs";
}

TEST_F(TitleMeterTest, TitleButtonDrawing)
{
    titlebtn_t *btn = titlebtn_create(screen.get());
    titlebtn_set_bar_count(btn, 2);
    titlebtn_set_bar(btn, 0, 100);
    titlebtn_set_bar(btn, 1, 0);
    btn->show();
    QCoreApplication::processEvents();
    const level_bar_t *full = titlebtn_get_bar(btn, 0);
    const level_bar_t *empty = titlebtn_get_bar(btn, 1);
    // Bar positions are relative to the row and the row's to the button, so both are added to find
    // a pixel in the button's picture.
    const QPoint row = titlebtn_get_bar_row(btn)->pos();
    const int y_mid = row.y() + full->y() + full->height() / 2;
    QImage shot = btn->grab().toImage();
    // Two pixels in is the middle of a 4 pixel bar, and half its height keeps clear of its ends.
    EXPECT_EQ(shot.pixel(row.x() + full->x() + 2, y_mid), rgb(0x0780)) << "a full bar is lit";
    const QColor muted(shot.pixel(row.x() + empty->x() + 2, y_mid));
    EXPECT_LT(muted.green(), ui_color(0x0780).green()) << "an empty bar shows only its muted track";
    // Ten pixels in is past the bar's right edge, on the button's background. The muted track must
    // lie between that and the lit colour.
    EXPECT_GT(muted.green(), QColor(shot.pixel(row.x() + empty->x() + 10, y_mid)).green());
    // Taken before the button is checked, because the picture is replaced below. It proves that
    // the same pixel really changes.
    const QColor idle(shot.pixel(10, 3));

    btn->setChecked(true);
    shot = btn->grab().toImage();
    EXPECT_EQ(shot.pixel(10, 3), rgb(0x0377)) << "checked: flat 0x0377";
    EXPECT_NE(idle.rgb(), rgb(0x0377));
}
