// The meter bridge: its columns, the even spreading of the meters with the labels over them,
// the meter-word requests (only with the link up and a mixing page shown, at most every
// 50 ms) and the meters' rise and fall from the stored words.
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/link.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/meter.h"
#include "platform/linux/posix/plat.h"

#include "tests/support/core_reset.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/image_diff.h"

namespace {

// Counts the paint events a widget receives.
class mb_paint_counter_t : public QObject {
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

// The tests' clock: time passes only when a test adds to it. It is shared by the tests and not set
// back, because the bridge's limit on requests depends on the time of its last pass, which
// outlives a test.
uint32_t mb_now = 0;
uint32_t mb_tick()
{
    return mb_now;
}

// home > brief_cont > brief_fader.
void show_fader_bank()
{
    // Opens the strips first so that home and brief_cont are in place; the walk then goes from the
    // current page to its child and changes only the innermost page.
    page_open_layer_view(0);
    QWidget *home = nullptr;
    page_get_current(&home);
    QWidget *brief_cont = nullptr;
    page_root_get_current(home, 0, &brief_cont);
    page_root_show(brief_cont, 0, PAGE_ID_BRIEF_FADER, 0);
}

// Most tests set meter words in the parameter store, run a pass of the bridge with tick(), and
// read the meters' values or the bits in sync_read_bits that mark the words asked for. Clock,
// timer and link state are in the test's hands, so a pass runs only when it is called. The columns
// are reached through the global meterbridge_col; SetUp creates the bridge under host, and
// deleting host takes it away again.
class MeterBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }

    void SetUp() override
    {
        plat_tick_set_source(mb_tick);
        // Well past the bridge's last pass of requests, whichever test made it.
        mb_now += 100000;
        core_reset();
        param_values.fill(0);
        app_link_alive = 1;
        page_registry_init();
        // Stand-ins for the page tree, holding the real containers, so that page_is_mixing can be asked.
        standin_tree_register({
            {PAGE_ID_HOME, {PAGE_ID_BRIEF_CONT, PAGE_ID_EDIT_CONT}},
            {PAGE_ID_BRIEF_CONT, {PAGE_ID_BRIEF_CHANNEL, PAGE_ID_BRIEF_FADER, PAGE_ID_PLAYER, PAGE_ID_SETTING}},
            {PAGE_ID_BRIEF_CHANNEL},
            {PAGE_ID_BRIEF_FADER},
            {PAGE_ID_EDIT_CONT},
            {PAGE_ID_PLAYER},
            {PAGE_ID_SETTING},
        });
        ui_root_create();

        host = std::make_unique<QWidget>();
        ui_style(host.get());
        host->resize(1280, MB_HEIGHT);
        bridge = meterbridge_create(host.get());
        // The tests run the bridge's 100 ms timer themselves (tick()): the real one would also
        // run in any event-loop pass that a slow start makes come after its period.
        QTimer *timer = bridge->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), static_cast<int>(MB_TIMER_MS));
        timer->stop();
        host->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        host.reset();
        ui_root_destroy();
        plat_tick_set_source(nullptr);
        app_link_alive = 0;
    }

    static const meterbridge_col_t &col(int32_t i) { return *meterbridge_col(i); }
    // A stereo column is found only by its lower channel: (1, 16) gives "17/18", while (1, 17)
    // matches no column. Then the failure is recorded and column 0 returned, as a reference has to
    // refer to something.
    static const meterbridge_col_t &col_of(uint8_t type, uint8_t index)
    {
        for (int32_t i = 0; i < MB_COL_COUNT; ++i)
            if (col(i).chan_type == type && col(i).index == index)
                return col(i);
        ADD_FAILURE() << "no column for channel " << int(type) << "/" << int(index);
        return col(0);
    }

    static bool any_meter_requested()
    {
        for (uint16_t id = PARAM_METER_FIRST; id <= PARAM_METER_LAST; ++id)
            if (sync_bit_test(sync_read_bits, id))
                return true;
        return false;
    }

    // One timer pass 100 ms after the previous one.
    static void tick()
    {
        mb_now += MB_TIMER_MS;
        meterbridge_timer_cb();
    }

    std::unique_ptr<QWidget> host;
    QWidget *bridge = nullptr;
};

TEST_F(MeterBridgeTest, ColumnsLabelAndMeterEveryChannelInScreenOrder)
{
    struct case_t {
        int32_t col;
        const char *label;
        uint8_t type;
        uint8_t index;
    };
    const case_t cases[] = {
        {0, "1", 1, 0},      {15, "16", 1, 15}, {16, "17/18", 1, 16}, {17, "19/20", 1, 18}, {18, "DIGI", 1, 24},
        {19, "FX1", 2, 0},   {20, "FX2", 2, 1}, {21, "A1", 3, 0},     {28, "A8", 3, 7},     {29, "L", 3, 8},
        {30, "R", 3, 9},
    };
    for (const case_t &c : cases) {
        // The qualified name is needed: the new variable already hides the fixture's col() inside
        // its own initialiser.
        const meterbridge_col_t &col = MeterBridgeTest::col(c.col);
        SCOPED_TRACE(c.label);
        EXPECT_STREQ(col.label, c.label);
        EXPECT_EQ(col.chan_type, c.type);
        EXPECT_EQ(col.index, c.index);
        ASSERT_NE(col.label_obj, nullptr);
        EXPECT_EQ(col.label_obj->text().toStdString(), c.label);
        ASSERT_NE(col.meter, nullptr);
        EXPECT_EQ(meter_get_value(col.meter), 0);
        EXPECT_EQ(meter_get_record(col.meter)->max, MB_METER_MAX);
    }
    EXPECT_EQ(meterbridge_get(), bridge);
    EXPECT_EQ(meterbridge_height(), 180);
    EXPECT_EQ(bridge->height(), 180);
    EXPECT_EQ(bridge->width(), 1280);
}

TEST_F(MeterBridgeTest, MetersAreSpreadEvenlyWithHalfAGapAtEachEndAndLabelsCentred)
{
    QWidget *row = col(0).meter->parentWidget();
    ASSERT_EQ(row->width(), 1280);
    const QMargins pad = row->contentsMargins();
    // N columns have N - 1 whole gaps between them and half a gap at each end, N in all, so the
    // free width is divided by MB_COL_COUNT. The comparisons allow one pixel, as widgets sit on
    // whole pixels.
    const double gap = (1280.0 - pad.left() - pad.right() - MB_COL_COUNT * MB_METER_W) / MB_COL_COUNT;
    const QWidget *first = col(0).meter;
    const QWidget *last = col(MB_COL_COUNT - 1).meter;
    EXPECT_NEAR(first->x(), pad.left() + gap / 2, 1.0);
    EXPECT_NEAR(row->width() - pad.right() - (last->x() + last->width()), gap / 2, 1.0);
    for (int32_t i = 1; i < MB_COL_COUNT; ++i) {
        const QWidget *a = col(i - 1).meter;
        const QWidget *b = col(i).meter;
        EXPECT_NEAR(b->x() - (a->x() + a->width()), gap, 1.0);
        EXPECT_EQ(b->width(), MB_METER_W);
        EXPECT_EQ(b->height(), row->height() - pad.top() - pad.bottom());
    }

    QApplication::processEvents();
    for (int32_t i = 0; i < MB_COL_COUNT; ++i) {
        const meterbridge_col_t &c = col(i);
        SCOPED_TRACE(c.label);
        const int32_t text_w = QFontMetrics(c.label_obj->font()).horizontalAdvance(QString::fromUtf8(c.label));
        const double label_centre = c.label_obj->x() + text_w / 2.0;
        const double meter_centre = c.meter->x() + c.meter->width() / 2.0;
        EXPECT_NEAR(label_centre, meter_centre, 1.0);
    }

    // A narrower bridge spreads the meters again.
    host->resize(900, MB_HEIGHT);
    QApplication::processEvents();
    ASSERT_EQ(row->width(), 900);
    EXPECT_LT(last->x() + last->width(), 900 - pad.right());
    EXPECT_GT(last->x() + last->width(), 900 - pad.right() - 20);
}

TEST_F(MeterBridgeTest, RequestsOnlyWithTheLinkUpAndAMixingPageShown)
{
    struct case_t {
        const char *name;
        void (*show)();
        uint8_t alive;
        bool requested;
    };
    const case_t cases[] = {
        {"strips, link up", [] { page_open_layer_view(0); }, 1, true},
        {"fader bank, link up", [] { show_fader_bank(); }, 1, true},
        {"editor, link up", [] { page_open_chan_editor(1, 3); }, 1, true},
        {"strips, link down", [] { page_open_layer_view(0); }, 0, false},
        {"setting, link up", [] { page_open_setting(); }, 1, false},
        {"player, link up", [] { page_open_player(0); }, 1, false},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        app_link_alive = c.alive;
        // Cleared after the page is opened, so that requests made by opening it do not count as
        // the tick's.
        sync_read_bits.fill(0);
        tick();
        EXPECT_EQ(any_meter_requested(), c.requested);
        if (c.requested) {
            for (int32_t i = 0; i < MB_COL_COUNT; ++i) {
                uint8_t half = 0;
                EXPECT_TRUE(sync_bit_test(sync_read_bits, chan_meter_ref(static_cast<uint8_t>(col(i).chan_type),
                                                                         col(i).index, &half)));
            }
        }
    }
}

TEST_F(MeterBridgeTest, RequestsAtMostOncePerFiftyMilliseconds)
{
    page_open_layer_view(0);
    tick();
    ASSERT_TRUE(any_meter_requested());
    sync_read_bits.fill(0);
    // The wait runs from the last pass that made requests. The call at 49 ms asks for nothing and
    // does not restart the wait, so one more millisecond, exactly 50 in all, brings the next
    // request.
    mb_now += 49;
    meterbridge_timer_cb();
    EXPECT_FALSE(any_meter_requested());
    mb_now += 1;
    meterbridge_timer_cb();
    EXPECT_TRUE(any_meter_requested());
}

TEST_F(MeterBridgeTest, MetersFollowStoredWordsOffMixingPagesAndFreezeWithTheLinkDown)
{
    page_open_setting();
    uint8_t half = 0;
    const uint16_t id = chan_meter_ref(1, 4, &half);
    ASSERT_EQ(half, 0);
    // The word's low byte belongs to this channel, as half is 0. Going through uint8_t keeps a
    // negative level from spilling its sign into the other half: -128 is stored as 0x0080, not
    // 0xFF80.
    param_store(id, static_cast<uint8_t>(int8_t{0}));
    tick();
    meter_widget_t *meter = col_of(1, 4).meter;
    const int32_t full = chan_meter_segments(0) * 10;
    ASSERT_GT(full, 0);
    // A rise takes a single tick, at 10 units per lit segment; only the fall is gradual. Zero is
    // the loud end of the byte's range.
    EXPECT_EQ(meter_get_value(meter), full);
    EXPECT_FALSE(any_meter_requested());

    // The signal stops: the meter falls by 10 per tick, and stands still while the link is down.
    param_store(id, static_cast<uint8_t>(int8_t{-128}));
    tick();
    EXPECT_EQ(meter_get_value(meter), full - 10);
    app_link_alive = 0;
    tick();
    tick();
    EXPECT_EQ(meter_get_value(meter), full - 10);
    app_link_alive = 1;
    // At most 110 is left here, so eleven ticks are enough and the twelfth shows that the meter
    // stops at 0.
    for (int i = 0; i < 12; ++i)
        tick();
    EXPECT_EQ(meter_get_value(meter), 0);
}

TEST_F(MeterBridgeTest, FullMeterFallsToZeroInTwelveTicks)
{
    uint8_t half = 0;
    const uint16_t id = chan_meter_ref(2, 0, &half);
    // The store was filled with zeros, and a meter byte of 0 reads as a strong signal, not as
    // silence; without -128 here the meter would be held up.
    param_store(id, static_cast<uint8_t>(int8_t{-128}));
    meter_widget_t *meter = col_of(2, 0).meter;
    meter_set_value(meter, MB_METER_MAX);
    for (int i = 1; i <= 12; ++i) {
        tick();
        EXPECT_EQ(meter_get_value(meter), MB_METER_MAX - 10 * i);
    }
}

TEST_F(MeterBridgeTest, StereoColumnShowsTheLouderHalf)
{
    struct case_t {
        uint8_t index;
        int8_t low;
        int8_t high;
    };
    const case_t cases[] = {{16, -40, -6}, {16, -3, -50}, {18, -20, -20}, {24, -60, -12}};
    for (const case_t &c : cases) {
        uint8_t half = 0;
        const uint16_t id = chan_meter_ref(1, c.index, &half);
        // The lower channel takes the low byte: -40 and -6 are 0xD8 and 0xFA, packed as 0xFAD8,
        // and the column shows -6. The casts to uint8_t drop the sign bits before the halves are
        // joined.
        param_store(id, static_cast<uint16_t>(static_cast<uint8_t>(c.low) | (static_cast<uint8_t>(c.high) << 8)));
        meter_widget_t *meter = col_of(1, c.index).meter;
        // A meter falls only 10 per tick, so without this the level of an earlier case on the same
        // column could still show after the tick.
        meter_set_value(meter, 0);
        tick();
        EXPECT_EQ(meter_get_value(meter), chan_meter_segments(std::max(c.low, c.high)) * 10) << int(c.index);
    }
}

TEST_F(MeterBridgeTest, BusMetersAddTheBusFaderLevel)
{
    struct case_t {
        uint8_t bus;
        uint16_t level; // the bus's level word
        int8_t meter;   // the bus's meter byte
        int32_t expect; // meter value after one tick
    };
    // Taking 100 off the level word lowers the reading by 10: a meter byte of -20 then counts as
    // -30, and -6 as -16. A level word of 0 shows nothing, although a meter byte of 0 is loud.
    const case_t cases[] = {
        {2, LEVEL_WORD_0DB, -20, chan_meter_segments(-20) * 10},
        {3, LEVEL_WORD_0DB - 100, -20, chan_meter_segments(-30) * 10},
        {0, 0, 0, 0},
        {8, LEVEL_WORD_0DB - 100, -6, chan_meter_segments(-16) * 10},
    };
    // The last case, bus 8, expects only its fader's 10 to be taken off, and the zeroed store
    // would leave the trims at 0.
    param_store(CHAN_MAIN_TRIM_ID, 0x6464); // both main trims at 100 %
    for (const case_t &c : cases) {
        SCOPED_TRACE(int(c.bus));
        uint8_t half = 0;
        const uint16_t id = chan_meter_ref(3, c.bus, &half);
        const uint16_t word = param_get(id);
        const uint16_t byte = static_cast<uint8_t>(c.meter);
        // Only this bus's half is replaced, since the other byte can belong to another bus. With
        // 0x00EC stored, writing -20 (0xEC) to the upper half gives 0xECEC.
        param_store(id, half ? static_cast<uint16_t>((word & 0x00FF) | (byte << 8))
                             : static_cast<uint16_t>((word & 0xFF00) | byte));
        param_store(param_id(3, c.bus, PARAM_CODE_LEVEL), c.level);
        meter_widget_t *meter = col_of(3, c.bus).meter;
        meter_set_value(meter, 0);
        tick();
        EXPECT_EQ(meter_get_value(meter), c.expect);
    }
    // If both levels lit equally many segments, the second case above could not show that the
    // fader counts.
    EXPECT_NE(chan_meter_segments(-20), chan_meter_segments(-30));
}

TEST_F(MeterBridgeTest, DeletingTheBridgeForgetsIt)
{
    // The bridge goes with the host as its child. The column table itself stays, so col() can
    // still be called and shows its pointers cleared.
    host.reset();
    EXPECT_EQ(meterbridge_get(), nullptr);
    for (int32_t i = 0; i < MB_COL_COUNT; ++i) {
        EXPECT_EQ(col(i).meter, nullptr);
        EXPECT_EQ(col(i).label_obj, nullptr);
    }
    EXPECT_EQ(meterbridge_col(-1), nullptr);
    EXPECT_EQ(meterbridge_col(MB_COL_COUNT), nullptr);
    meterbridge_timer_cb();
}

} // namespace

// A bridge meter covers its rectangle: its rounded-off corners show the bridge's background
// and its dark rim lies over its picture, exactly as drawing them over the bridge does, so a
// new level repaints the meter alone.
TEST_F(MeterBridgeTest, MeterStepRepaintsTheMeterAloneWithItsCornersAndRim)
{
    app_link_alive = 0; // the bridge's own timer leaves the meters alone
    meter_widget_t *meter = col(0).meter;
    QWidget *row = meter->parentWidget();
    mb_paint_counter_t on_bridge;
    mb_paint_counter_t on_row;
    mb_paint_counter_t on_meter;
    bridge->installEventFilter(&on_bridge);
    row->installEventFilter(&on_row);
    meter->installEventFilter(&on_meter);
    const meter_t *rec = meter_get_record(meter);
    ASSERT_TRUE(rec->lit_img);
    const int w = meter->width();
    const int h = meter->height();

    for (int32_t value : {60, 120, 10, 0}) {
        SCOPED_TRACE(value);
        // Reset for each level because the grab at the end of the loop paints the widgets too; for
        // the same reason the counts are checked before it.
        on_bridge.paints = on_row.paints = on_meter.paints = 0;
        meter_set_value(meter, value);
        QApplication::processEvents();
        EXPECT_EQ(on_meter.paints, 1);
        EXPECT_EQ(on_row.paints, 0);
        EXPECT_EQ(on_bridge.paints, 0);

        QImage expected(w, h, QImage::Format_RGB32);
        expected.fill(ui_color(0x1988));
        QPainter p(&expected);
        QPainterPath corners;
        corners.addRoundedRect(QRectF(0, 0, w, h), w / 2, w / 2);
        // A clip by region has hard edges, so the corners outside it keep the plain background. It
        // is set before the pictures are drawn, as those are rectangles.
        p.setClipRegion(QRegion(corners.toFillPolygon().toPolygon()));
        // The lit part grows from the bottom: for a height of 150, value 60 puts the boundary at
        // 150 - 75 = 75, value 120 at 0 with all of it lit, and value 0 at 150 with nothing lit.
        const int boundary = h - value * h / 120;
        p.drawImage(QRect(0, 0, w, boundary), rec->unlit_img->image, QRect(0, 0, w, boundary));
        p.drawImage(QRect(0, boundary, w, h - boundary), rec->lit_img->image, QRect(0, boundary, w, h - boundary));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ui_color(0x0000, 178), 1));
        // A pen one pixel wide is centred on its path; moved in by half a pixel, its straight
        // sides cover exactly the outermost pixels.
        const QRectF rim = QRectF(0, 0, w, h).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(rim, rim.width() / 2, rim.width() / 2);
        p.end();
        const QImage shot = host->grab(QRect(meter->mapTo(host.get(), QPoint(0, 0)), meter->size())).toImage();
        EXPECT_EQ(image_diff(shot, expected), "");
    }
}
