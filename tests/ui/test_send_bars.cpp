// Send-level panel: building the boxes, binding to a channel, picking out the bound
// channel's send levels (and its stereo partner's), the tap colours, and the deferred
// layout that spaces the bars of every box alike.
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/sendbars.h"

namespace {

// Each test gets a fresh fixture: a shown screen with one settled panel on it. Changes to size,
// bar counts or channel stay within a test, but loops inside a test reuse the same panel, so a row
// starts from what the row before left unless it builds again.
class SendBarsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test like SetUp.
    static void SetUpTestSuite() { param_desc_init(); }

    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 400, 500, 0, UI_OPA_COVER, 0x0000, 0, 0);
        // The program's window stays the active one.
        screen->setAttribute(Qt::WA_ShowWithoutActivating);
        screen->show();
        p = sendbars_create(screen.get());
        p->move(10, 10);
        // The screen is already visible here, and Qt keeps a child added to a visible parent
        // hidden until it is shown itself.
        p->show();
        settle();
    }

    // Runs the deferred layout and the layouts of the boxes.
    static void settle()
    {
        // Handling one round of layout can post events for the next, from the panel to its boxes
        // and on to their rows, so a single pass may not reach the final geometry.
        for (int32_t i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // Neither index is checked. A successful sendbars_build replaces the bars, so fetch the
    // pointer again after each build instead of keeping it.
    const sendbars_bar_t *bar(int32_t group, int32_t entry) const
    {
        return sendbars_get_groups(p)[static_cast<size_t>(group)].entries[static_cast<size_t>(entry)].bar;
    }

    // Every bar's value and colour: 50 and post-fader orange unless listed in moved.
    void expect_untouched_but(int32_t moved_group, int32_t moved_entry, const char *what) const
    {
        for (int32_t g = 0; g < SENDBARS_GROUP_COUNT; ++g) {
            for (int32_t e = 0; e < sendbars_get_groups(p)[static_cast<size_t>(g)].count; ++e) {
                // A moved_group of -1 matches no group, so then every bar is checked.
                if (g == moved_group && e == moved_entry)
                    continue;
                EXPECT_EQ(bar(g, e)->value(), 50) << what << ": group " << g << " bar " << e;
                EXPECT_EQ(bar(g, e)->ind_color(), SENDBARS_POST_COLOR) << what << ": group " << g << " bar " << e;
            }
        }
    }

    // Stores the value and feeds it to the panel, as its page does.
    void feed(param_id_t id, uint16_t value)
    {
        param_store(id, value);
        sendbars_update(p, id, value);
    }

    std::unique_ptr<ui_box_t> screen;
    // Lives in the widget tree under screen, which deletes it; the fixture must not delete it
    // itself.
    sendbars_t *p = nullptr;
};

// A send level whose slider position is neither 50 nor 0.
constexpr uint16_t SEND_LEVEL = LEVEL_WORD_0DB;

} // namespace

TEST_F(SendBarsTest, CreatedWithEightAuxTwoFxAndMainBarsAtFifty)
{
    EXPECT_TRUE(widget_is_class(p, &sendbars_class));
    EXPECT_EQ(p->size(), QSize(128, 258));
    const int32_t counts[] = {8, 2, 2};
    const char *const names[][8] = {{"1", "2", "3", "4", "5", "6", "7", "8"}, {"1", "2"}, {"L", "R"}};
    int32_t label_w = -1;
    // The group index also picks the row in counts and names, so both tables must keep the panel's
    // order of aux, FX and main.
    for (int32_t g = 0; g < SENDBARS_GROUP_COUNT; ++g) {
        const sendbars_group_t &group = sendbars_get_groups(p)[static_cast<size_t>(g)];
        ASSERT_EQ(group.count, counts[g]);
        // An assertion that ends the test, because the loop below indexes entries up to count and
        // would run past the end of a shorter vector.
        ASSERT_EQ(static_cast<int32_t>(group.entries.size()), counts[g]);
        EXPECT_FALSE(group.box->isHidden());
        for (int32_t e = 0; e < group.count; ++e) {
            const sendbars_entry_t &entry = group.entries[static_cast<size_t>(e)];
            EXPECT_EQ(entry.label->text(), QString::fromLatin1(names[g][e]));
            EXPECT_EQ(entry.bar->value(), 50);
            EXPECT_EQ(entry.bar->height(), 8);
            EXPECT_EQ(entry.label->height(), 14);
            // The first label visited sets the width that the other eleven must match; -1 marks
            // that none has been seen yet.
            if (label_w < 0)
                label_w = entry.label->width();
            EXPECT_EQ(entry.label->width(), label_w) << "all number labels share the widest width";
            // Geometry is relative to the bar's own row, so this compares the offset within the
            // row, which shared label widths keep equal across boxes.
            EXPECT_EQ(entry.bar->geometry().left(), bar(0, 0)->geometry().left()) << "bars line up";
            EXPECT_EQ(entry.bar->width(), bar(0, 0)->width());
        }
    }
    EXPECT_GT(bar(0, 0)->width(), 60) << "the bar takes the row's free width";
}

// Counts that are refused must leave the panel as it was, while accepted ones replace all its
// bars.
TEST_F(SendBarsTest, BuildNeedsAtLeastOneBarPerGroup)
{
    QWidget *const old_box = sendbars_get_groups(p)[0].box;
    // Only the first element names the pair type, and the list deduces its element type from it.
    // The pair of -1 and 4 has a positive sum, so it shows that each count is tested by itself.
    for (const auto &[n_aux, n_fx] : {std::pair{8, 0}, {0, 2}, {-1, 4}, {0, 0}}) {
        sendbars_build(p, n_aux, n_fx);
        // An unchanged box pointer shows that the call returned before tearing anything down,
        // which equal counts alone would not show.
        EXPECT_EQ(sendbars_get_groups(p)[0].box, old_box) << n_aux << "/" << n_fx;
        EXPECT_EQ(sendbars_get_groups(p)[0].count, 8);
        EXPECT_EQ(sendbars_get_groups(p)[1].count, 2);
    }
    sendbars_build(p, 4, 3);
    settle();
    EXPECT_EQ(sendbars_get_groups(p)[0].count, 4);
    EXPECT_EQ(sendbars_get_groups(p)[1].count, 3);
    EXPECT_EQ(sendbars_get_groups(p)[2].count, 2);
    EXPECT_EQ(sendbars_get_groups(p)[1].entries[2].label->text(), "3");
    // The search covers the whole tree below the panel, so an old bar still attached would push
    // the number above 4 + 3 + 2 = 9.
    EXPECT_EQ(p->findChildren<sendbars_bar_t *>().size(), 9) << "the old bars are gone";
}

// The panel is bound again without a rebuild, so the order of the rows matters: the bus row hides
// all three boxes and the next row must bring them back.
TEST_F(SendBarsTest, BindingShowsTheBoxesOfTheChannelType)
{
    struct row_t {
        int32_t type;
        bool aux;
        bool fx;
        bool main;
    };
    const row_t cases[] = {
        {CHAN_TYPE_INPUT, true, true, true},
        {CHAN_TYPE_FX, true, false, true},
        {CHAN_TYPE_BUS, false, false, false},
        {CHAN_TYPE_NONE, true, true, true},
        {CHAN_TYPE_DCA, true, true, true},
    };
    for (const row_t &c : cases) {
        sendbars_set_channel(p, c.type, 0);
        // isHidden reads the box's own flag, so the result does not depend on whether its parents
        // are on the screen.
        EXPECT_EQ(!sendbars_get_groups(p)[SENDBARS_GROUP_AUX].box->isHidden(), c.aux) << "type " << c.type;
        EXPECT_EQ(!sendbars_get_groups(p)[SENDBARS_GROUP_FX].box->isHidden(), c.fx) << "type " << c.type;
        EXPECT_EQ(!sendbars_get_groups(p)[SENDBARS_GROUP_MAIN].box->isHidden(), c.main) << "type " << c.type;
    }
}

// An input's codes 13 to 20 are its aux sends, 21 and 22 main left and right, 25 and 26 the FX
// sends; an effect return uses 173 to 180 and 181 to 182. The bar is the distance from the first
// code: 20 - 13 = 7 is the eighth aux bar. Codes 23, 24 and 183 lie just outside these ranges and
// must move nothing.
TEST_F(SendBarsTest, SendLevelsMoveTheirBars)
{
    struct row_t {
        int32_t bound_type;
        int32_t bound_index;
        uint8_t type;
        uint8_t index;
        uint8_t code;
        int32_t group;  // -1: no bar moves
        int32_t entry;
    };
    const row_t cases[] = {
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, 13, SENDBARS_GROUP_AUX, 0},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, 20, SENDBARS_GROUP_AUX, 7},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, 21, SENDBARS_GROUP_MAIN, 0},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, 22, SENDBARS_GROUP_MAIN, 1},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, 25, SENDBARS_GROUP_FX, 0},
        {CHAN_TYPE_INPUT, 5, CHAN_TYPE_INPUT, 5, 26, SENDBARS_GROUP_FX, 1},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, 23, -1, 0},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, 24, -1, 0},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 0, PARAM_CODE_LEVEL, -1, 0},
        {CHAN_TYPE_INPUT, 0, CHAN_TYPE_INPUT, 1, 13, -1, 0},
        {CHAN_TYPE_INPUT, 1, CHAN_TYPE_INPUT, 0, 13, -1, 0},
        {CHAN_TYPE_FX, 1, CHAN_TYPE_FX, 1, 173, SENDBARS_GROUP_AUX, 0},
        {CHAN_TYPE_FX, 1, CHAN_TYPE_FX, 1, 180, SENDBARS_GROUP_AUX, 7},
        {CHAN_TYPE_FX, 1, CHAN_TYPE_FX, 1, 181, SENDBARS_GROUP_MAIN, 0},
        {CHAN_TYPE_FX, 1, CHAN_TYPE_FX, 1, 182, SENDBARS_GROUP_MAIN, 1},
        {CHAN_TYPE_FX, 1, CHAN_TYPE_FX, 1, 183, -1, 0},
        {CHAN_TYPE_FX, 0, CHAN_TYPE_FX, 1, 173, -1, 0},
        {CHAN_TYPE_FX, 0, CHAN_TYPE_INPUT, 0, 13, -1, 0},
        {CHAN_TYPE_BUS, 0, CHAN_TYPE_BUS, 0, 74, -1, 0},
        // Stereo pairs: the right input's sends move the left input's bars.
        {CHAN_TYPE_INPUT, 16, CHAN_TYPE_INPUT, 17, 14, SENDBARS_GROUP_AUX, 1},
        {CHAN_TYPE_INPUT, 18, CHAN_TYPE_INPUT, 19, 22, SENDBARS_GROUP_MAIN, 1},
        {CHAN_TYPE_INPUT, 16, CHAN_TYPE_INPUT, 16, 26, SENDBARS_GROUP_FX, 1},
        {CHAN_TYPE_INPUT, 15, CHAN_TYPE_INPUT, 16, 14, -1, 0},
        {CHAN_TYPE_INPUT, 17, CHAN_TYPE_INPUT, 18, 14, -1, 0},
    };
    for (const row_t &c : cases) {
        // Fresh bars stand at 50, so the bar moved by the row before cannot disturb this one. The
        // second row also expects the first aux bar at 50 although the first row stored a level
        // for it, so building and binding must not load stored values.
        sendbars_build(p, 8, 2);
        sendbars_set_channel(p, c.bound_type, c.bound_index);
        const param_id_t id = param_id(c.type, c.index, c.code);
        ASSERT_NE(id, PARAM_ID_INVALID);
        feed(id, SEND_LEVEL);
        const std::string what = "bound " + std::to_string(c.bound_type) + "/" + std::to_string(c.bound_index) +
                                 ", parameter " + std::to_string(c.type) + "/" + std::to_string(c.index) + "/" +
                                 std::to_string(c.code);
        if (c.group >= 0) {
            ASSERT_EQ(param_kind(id), VALUE_KIND_SEND) << what;
            EXPECT_EQ(bar(c.group, c.entry)->value(), value_position(VALUE_KIND_SEND, SEND_LEVEL)) << what;
            // Guards the test itself: if the level's position were 50, a bar that never moved
            // would pass the check above.
            EXPECT_NE(bar(c.group, c.entry)->value(), 50) << what;
        }
        expect_untouched_but(c.group, c.entry, what.c_str());
    }
}

TEST_F(SendBarsTest, TapFlagColoursTheBar)
{
    sendbars_set_channel(p, CHAN_TYPE_INPUT, 3);
    // Code 15 is the third aux send, 15 - 13 = 2, hence the entry 2 used throughout this test.
    const param_id_t id = param_id(CHAN_TYPE_INPUT, 3, 15);
    // Mapped to the screen because the picture is taken of the whole screen. It is measured once,
    // which holds as long as nothing in the loop resizes or rebuilds the panel.
    const QRect rect(bar(0, 2)->mapTo(screen.get(), QPoint(0, 0)), bar(0, 2)->size());
    const auto indicator_pixel = [&] {
        // The point is a quarter of the way along the bar and halfway down its 8 pixels. It falls
        // on the indicator only while the bar is filled past a quarter, so a new row needs a level
        // high enough for that.
        return screen->grab().toImage().pixelColor(rect.left() + rect.width() / 4, rect.top() + 4);
    };
    struct row_t {
        uint16_t value;
        uint16_t color;
    };
    // The tap flag alone decides the colour: the rows with the send switched off have the same
    // colours as those with it on.
    const row_t cases[] = {
        {static_cast<uint16_t>(SEND_LEVEL | LEVEL_WORD_TAP), SENDBARS_PRE_COLOR},
        {SEND_LEVEL, SENDBARS_POST_COLOR},
        {static_cast<uint16_t>(LEVEL_WORD_TAP | LEVEL_WORD_SEND_OFF | 900), SENDBARS_PRE_COLOR},
        {static_cast<uint16_t>(LEVEL_WORD_SEND_OFF | 900), SENDBARS_POST_COLOR},
    };
    for (const row_t &c : cases) {
        feed(id, c.value);
        EXPECT_EQ(bar(0, 2)->ind_color(), c.color) << std::hex << c.value;
        EXPECT_EQ(bar(0, 2)->main_color(), c.color) << std::hex << c.value;
        EXPECT_EQ(indicator_pixel(), ui_color(c.color)) << std::hex << c.value;
    }
    feed(id, 0);
    EXPECT_EQ(bar(0, 2)->value(), 0) << "minus infinity empties the bar";
}

// Recomputes the expected geometry by hand. For 8 and 2 bars at 400 pixels, room is 400 - 66 - 16
// = 318, rows are 14 high, and the space m is (318 - 168) / 9 = 16. MAIN and FX are then 66 high
// each, and AUX gets 400 - 16 - 132 = 252.
TEST_F(SendBarsTest, DeferredLayoutSpacesTheBarsOfEveryBoxAlike)
{
    struct row_t {
        int32_t n_aux;
        int32_t n_fx;
        int16_t height;
        bool moves;  // the MAIN box changes height from the panel's height before
    };
    // From 250 pixels down the rows of 14 do not fit: they are packed closer, without space.
    const row_t cases[] = {
        {8, 2, 400, true}, {8, 2, 258, true}, {6, 4, 520, true}, {1, 1, 200, true},
        {8, 2, 225, true}, {8, 2, 150, true},
    };
    for (const row_t &c : cases) {
        sendbars_build(p, c.n_aux, c.n_fx);
        // Settles at the previous height first, so that main_before below holds a finished layout
        // and not one still pending from the build.
        settle();
        ui_set_size(p, 128, c.height);
        // Must be read between the resize and settle: it still has to be the old height, for
        // instance 50 from a panel of 258 when the new height of 400 calls for 66.
        const int32_t main_before = ui_style_find(sendbars_get_groups(p)[SENDBARS_GROUP_MAIN].box)->h;
        settle();
        // Box: padding 4 above and below (the border lies within it), the 12-pixel title and
        // the gap of 2 under it; the boxes are 8 apart.
        const int32_t fixed = 4 + 4 + 12;
        const int32_t n_rows = c.n_aux + c.n_fx + 2;
        const int32_t room = c.height - 3 * (fixed + 2) - 16;
        // Rows shrink below 14 when room is short: at 225 pixels room is 143, and 143 / 12 gives
        // rows of 11.
        const int32_t row_h = std::min(room / n_rows, 14);
        // A box with n rows has n - 1 spaces, so three boxes have three fewer spaces than rows.
        // Each group has at least one bar and MAIN has two, so the divisor is at least 1.
        const int32_t m = std::max((room - row_h * n_rows) / (n_rows - 3), 0);
        const int32_t main_h = m + fixed + 2 * row_h + 2;
        const int32_t fx_h = (c.n_fx - 1) * m + fixed + row_h * c.n_fx + 2;
        EXPECT_EQ(sendbars_get_groups(p)[SENDBARS_GROUP_MAIN].box->height(), main_h) << c.height;
        EXPECT_EQ(sendbars_get_groups(p)[SENDBARS_GROUP_FX].box->height(), fx_h) << c.height;
        if (c.moves) {
            EXPECT_NE(main_before, main_h) << "the layout waits until the resize is handled";
        }
        // AUX takes what is left, including the pixels lost to rounding: 6 of them in the
        // 400-pixel case, where nine spaces of 16 use 144 of 150.
        EXPECT_EQ(sendbars_get_groups(p)[SENDBARS_GROUP_AUX].box->height(), c.height - 16 - main_h - fx_h);
        EXPECT_EQ(sendbars_get_groups(p)[SENDBARS_GROUP_MAIN].box->geometry().bottom(), c.height - 1);
        for (const sendbars_group_t &g : sendbars_get_groups(p)) {
            for (int32_t e = 1; e < g.count; ++e) {
                // The row is the bar's parent, and rows are measured against each other because
                // the bar's own y is relative to its row.
                const int32_t step = g.entries[static_cast<size_t>(e)].bar->parentWidget()->y() -
                                     g.entries[static_cast<size_t>(e - 1)].bar->parentWidget()->y();
                // One pixel of tolerance, since AUX has to spread the rounding remainder over its
                // rows.
                EXPECT_NEAR(step, row_h + m, 1) << c.height << ": row " << e;
            }
        }
    }
}

// The panel takes the height its strip gives it: every row, bar and number stays inside its
// box, and each number shows whole (its ink measured on a picture of the panel) and apart
// from the next, with the Part's 12-pixel font as long as the rows leave room for it.
TEST_F(SendBarsTest, EveryNumberShowsWholeAndApartAtTheHeightGiven)
{
    // The panel from SetUp was made before this call, so the rows below check panels built after
    // it.
    res_fonts_init();
    struct row_t {
        int16_t height;
        int32_t chan_type;  // an effect return shows no FX box
        int32_t font_px;    // the numbers' font, 0 for any that fits
    };
    // Without the FX box, two boxes share the height: 180 - 44 - 8 = 128 for 10 rows, 12 pixels
    // each. With all three, 98 pixels for 12 rows leave only 8 each, so that row does not demand
    // the 12-pixel font.
    const row_t cases[] = {
        {258, CHAN_TYPE_INPUT, 12}, {225, CHAN_TYPE_INPUT, 12}, {225, CHAN_TYPE_FX, 12},
        {200, CHAN_TYPE_INPUT, 0},  {180, CHAN_TYPE_INPUT, 0},  {180, CHAN_TYPE_FX, 12},
    };
    for (const row_t &c : cases) {
        const std::string what = std::to_string(c.height) + " px, type " + std::to_string(c.chan_type);
        sendbars_build(p, 8, 2);
        sendbars_set_channel(p, c.chan_type, 0);
        ui_set_size(p, 128, c.height);
        settle();
        const QImage picture = screen->grab().toImage();
        for (const sendbars_group_t &g : sendbars_get_groups(p)) {
            if (g.box->isHidden())
                continue;
            // Everything is moved into the picture's coordinates: the box by the panel's position,
            // then its bar area by the box's corner.
            const QRect box = g.box->geometry().translated(p->pos());
            EXPECT_TRUE(QRect(p->pos(), p->size()).contains(box)) << what;
            const QRect content = box.marginsRemoved(g.box->contentsMargins());
            const QRect bars = g.bars->geometry().translated(box.topLeft());
            EXPECT_TRUE(content.contains(bars)) << what;
            // The numbers' ink: runs of rows with bright pixels in the labels' columns.
            const sendbars_entry_t &first = g.entries.front();
            // The first label's columns serve for the whole box because all number labels have the
            // same left edge and width.
            const int32_t x1 = first.label->mapTo(screen.get(), QPoint()).x();
            const int32_t x2 = x1 + first.label->width() - 1;
            std::vector<std::pair<int32_t, int32_t>> runs;
            for (int32_t y = content.top(); y <= content.bottom(); ++y) {
                bool bright = false;
                for (int32_t x = x1; x <= x2 && !bright; ++x)
                    bright = qGray(picture.pixel(x, y)) > 110;
                // A bright row directly under the last run extends it; after a dark row a new run
                // starts. Bright rows 30 to 38 and 41 to 49 make two runs, while numbers that
                // touch merge into one.
                if (bright && !runs.empty() && runs.back().second == y - 1)
                    runs.back().second = y;
                else if (bright)
                    runs.emplace_back(y, y);
            }
            // Ends the test on a mismatch, because below run i is taken as the ink of entry i.
            ASSERT_EQ(runs.size(), g.entries.size()) << what << ": numbers missing or touching";
            for (size_t i = 0; i < runs.size(); ++i) {
                const sendbars_entry_t &e = g.entries[i];
                const QWidget *row = e.bar->parentWidget();
                const std::string number = what + " number " + e.label->text().toStdString();
                EXPECT_TRUE(QRect(QPoint(), bars.size()).contains(row->geometry())) << number;
                EXPECT_TRUE(QRect(QPoint(), row->size()).contains(e.bar->geometry())) << number;
                EXPECT_GE(e.bar->height(), 5) << number;
                if (c.font_px > 0) {
                    EXPECT_EQ(e.label->font().pixelSize(), c.font_px) << number;
                }
                const int32_t row_top = bars.top() + row->y();
                EXPECT_GE(runs[i].first, row_top) << number << " reaches above its row";
                EXPECT_LE(runs[i].second, row_top + row->height() - 1) << number << " reaches below its row";
                // The font's own ink height for the text is the least the picture must show; a
                // clipped digit gives a shorter run.
                EXPECT_GE(runs[i].second - runs[i].first + 1,
                          QFontMetrics(e.label->font()).tightBoundingRect(e.label->text()).height())
                    << number << " is cut";
            }
        }
    }
}
