// Channel strip widgets: the channel strip, the compact strip, the overview strip and the
// channel-select button. Child order and sizes, part codes reported through the user
// callback (after a checkable button has toggled), fader moves, setters that report nothing,
// lazily made children and the strips' colours.
#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/chsel.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/meter.h"
#include "app/widgets/ministrip.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/strip.h"
#include "app/widgets/tile.h"
#include "app/widgets/titlebtn.h"
#include "tests/ui/ink_probe.h"

namespace {

// One report as record_hit received it. The tests compare widget, part and user with what they
// registered. probe_checked is read inside the callback, because a look at the button after the
// click could not tell whether it toggled before or after the report.
struct hit_t {
    QWidget *widget;
    uint8_t part;
    void *user;
    bool probe_checked; // checked state of the probed button when the callback ran
};
// Reports in order of arrival. It stands outside the fixture because strip_set_callback takes
// record_hit, a plain function that has no access to a test's members. SetUp empties it, and tests
// that count per widget clear it again.
std::vector<hit_t> hits;
// The button whose state goes into probe_checked; it is not owned. SetUp resets it, since a
// pointer left from an earlier test would lead record_hit to a deleted button.
QAbstractButton *probe = nullptr;

void record_hit(QWidget *widget, uint8_t part, void *user)
{
    // Without a probe the last field is simply false, so tests that do not care about the toggle
    // can leave it unset.
    hits.push_back({widget, part, user, probe && probe->isChecked()});
}

// Gives each test a fresh top-level box to build its widgets on, and starts it with no reports and
// no probe. googletest makes a new fixture object for every test, so no widget is carried from one
// test to the next.
class StripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hits.clear();
        probe = nullptr;
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 600, 500, 0, UI_OPA_COVER, 0x0000, 0, 0);
        // The box is shown before anything is built on it, because a Qt child becomes visible only
        // when its parent is.
        screen->show();
    }

    // Shows w and runs the pending events, so the layout has placed the children before a test
    // reads sizes or pixels. It returns the same pointer, which lets a test wrap the create call
    // in it.
    template <typename T> T *shown(T *w)
    {
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    // Owns the whole widget tree: a Qt parent deletes its children, so the tests free nothing
    // themselves. Widget pointers kept past the end of a test are dead.
    std::unique_ptr<ui_box_t> screen;
};

// Turns a 16-bit colour code into the value QImage::pixel returns for an opaque pixel. It goes
// through ui_color, so expected colours are converted by the library's own rule and can be
// compared exactly.
QRgb rgb(uint16_t c)
{
    return ui_color(c).rgb();
}

// A pixel near the top of a gradient: within a few steps of its start colour.
bool near_color(QRgb pixel, uint16_t c)
{
    // Building a QColor from a QRgb ignores its alpha, so only red, green and blue are compared.
    const QColor a(pixel);
    const QColor b = ui_color(c);
    // Each channel has its own limit: a difference of 12 still passes and 13 in a single channel
    // fails, even when the other two match.
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

// Drags the fader's knob up by dy pixels.
void drag_knob(fader_t *fader, int dy)
{
    // The centre is read once, before the press, and every later point is measured from it, since
    // the knob itself moves during the drag. y grows downwards, so going up means subtracting:
    // with dy 20 the pointer goes to 10 above the start, then 20, and is released there.
    const QPoint knob = fader_get_geometry(fader).knob.center();
    QTest::mousePress(fader, Qt::LeftButton, {}, knob);
    QTest::mouseMove(fader, knob - QPoint(0, dy / 2));
    QTest::mouseMove(fader, knob - QPoint(0, dy));
    QTest::mouseRelease(fader, Qt::LeftButton, {}, knob - QPoint(0, dy));
}

// Lists the widgets in the layout's item order, which can differ from the order they were created
// in. A spacer would appear as a null entry, so comparing the whole list also shows that there is
// none. w must have a layout.
std::vector<QWidget *> layout_order(QWidget *w)
{
    std::vector<QWidget *> out;
    for (int i = 0; i < w->layout()->count(); ++i)
        out.push_back(w->layout()->itemAt(i)->widget());
    return out;
}

} // namespace

// Checks the sizes straight after creation, with no show and no event run in between, so they must
// be set by the create functions and not by a later layout pass.
TEST_F(StripTest, ClassesHaveTheirDefaultSizes)
{
    struct row_t {
        QWidget *w;
        const widget_class_t *cls;
        QSize size;
    };
    const row_t rows[] = {{strip_create(screen.get()), &strip_class, {84, 420}},
                          {ministrip_create(screen.get()), &ministrip_class, {76, 274}},
                          {ovstrip_create(screen.get()), &ovstrip_class, {140, 272}},
                          {chsel_create(screen.get()), &chsel_class, {120, 60}}};
    for (const row_t &row : rows) {
        EXPECT_EQ(row.w->size(), row.size) << row.cls->name;
        EXPECT_TRUE(widget_is_class(row.w, row.cls)) << row.cls->name;
        // strip_set_callback is used on all four widget types through a plain QWidget pointer;
        // this common base is what they share.
        EXPECT_NE(qobject_cast<strip_base_t *>(row.w), nullptr) << row.cls->name << " takes the user callback";
    }
}

// Builds a bare strip, then adds the optional children and checks that they land in their places
// and not simply at the end. The pixel checks rest on a strip of 84 x 420 with 2 pixels of
// padding.
TEST_F(StripTest, StripChildrenStandInOrder)
{
    strip_t *strip = shown(strip_create(screen.get()));
    EXPECT_EQ(strip_get_name_label(strip)->text(), QStringLiteral("CH"));
    EXPECT_EQ(strip_get_enter_btn(strip), nullptr);
    EXPECT_EQ(strip_get_off_btn(strip), nullptr);
    EXPECT_EQ(strip_get_value_label(strip), nullptr);
    // Before any request the layout holds four children only; the three optional ones do not exist
    // yet, not even hidden.
    EXPECT_EQ(layout_order(strip),
              (std::vector<QWidget *>{strip_get_name_label(strip), strip_get_mute_btn(strip), strip_get_solo_btn(strip), strip_get_fader_holder(strip)}));

    strip_add_enter_button(strip);
    strip_add_off_button(strip);
    button_t *enter = strip_get_enter_btn(strip);
    button_t *off = strip_get_off_btn(strip);
    // The second round of calls is deliberate: adding again must keep the first button, which the
    // remembered pointers show.
    strip_add_enter_button(strip);
    strip_add_off_button(strip);
    EXPECT_EQ(strip_get_enter_btn(strip), enter) << "added once";
    EXPECT_EQ(strip_get_off_btn(strip), off);
    // ENTER, OFF, MUTE and SOLO make four. findChildren also finds hidden buttons, so a duplicate
    // could not go unnoticed; the direct-children option keeps deeper buttons out of the count.
    EXPECT_EQ(strip->findChildren<button_t *>(Qt::FindDirectChildrenOnly).size(), 4);
    strip_add_value_label(strip);
    QLabel *value = strip_get_value_label(strip);
    strip_add_value_label(strip);
    EXPECT_EQ(strip_get_value_label(strip), value);
    // New layout items get their geometry when the posted layout request is handled, so the events
    // must run before positions are read.
    QCoreApplication::processEvents();

    // ENTER and OFF were made after MUTE and SOLO but must stand between the name and MUTE, while
    // the value label goes last.
    const std::vector<QWidget *> order = {strip_get_name_label(strip), enter, off, strip_get_mute_btn(strip), strip_get_solo_btn(strip),
                                          strip_get_fader_holder(strip), value};
    EXPECT_EQ(layout_order(strip), order);
    // Starts at 1 because each child is compared with the one before. QRect::bottom() is the last
    // row inside the rectangle, so a child ending at row 31 with the next at y 32 passes, while an
    // overlap of one row fails.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->geometry().bottom(), order[i]->y()) << "child " << i << " stands lower";
    EXPECT_EQ(button_get_text(enter), std::string_view("ENTER"));
    EXPECT_EQ(button_get_text(off), std::string_view("OFF"));
    for (button_t *btn : {enter, off, strip_get_mute_btn(strip), strip_get_solo_btn(strip)}) {
        // 84 wide less 2 on either side leaves a content width of 80, which the buttons fill from
        // x 2.
        EXPECT_EQ(btn->size(), QSize(80, 32)) << button_get_text(btn);
        EXPECT_EQ(btn->x(), 2);
    }
    // 80 * 90 / 100 = 72.
    EXPECT_EQ(value->width(), 72) << "90 % of the content width";
    EXPECT_EQ(strip_get_fader(strip)->size(), strip_get_fader_holder(strip)->size()) << "the fader fills its holder";
    EXPECT_GT(strip_get_fader_holder(strip)->height(), 100) << "the holder takes the free height";
    // The content ends 2 above the strip's lower edge, at 418, and QRect::bottom() names the last
    // row inside, hence 417.
    EXPECT_EQ(value->geometry().bottom(), 420 - 2 - 1) << "the column is filled to the bottom padding";
}

// Compares the look each strip type gives its fader. The strips are created inside the table and
// never shown; the faders stay valid because the box on which the strips were made lives until the
// test ends.
TEST_F(StripTest, StripFaderSetup)
{
    const struct {
        fader_t *fader;
        bool labels;
        int16_t tick_len;
        int16_t tick_gap;
        int16_t x_offset;
    } rows[] = {{strip_get_fader(strip_create(screen.get())), true, 3, 1, 0},
                {ministrip_get_fader(ministrip_create(screen.get())), true, 4, 4, 4},
                {ovstrip_get_fader(ovstrip_create(screen.get())), false, 4, -1, 0}};
    for (const auto &row : rows) {
        const fader_look_t look = fader_get_look(row.fader);
        EXPECT_EQ(look.show_labels, row.labels);
        EXPECT_TRUE(look.centred);
        EXPECT_EQ(look.tick_len, row.tick_len);
        EXPECT_EQ(look.tick_gap_set, row.tick_gap);
        EXPECT_EQ(look.x_offset, row.x_offset);
        EXPECT_EQ(look.knob_radius, 8);
        EXPECT_EQ(row.fader->contentsMargins(), QMargins(0, 2, 0, 2));
        // On failure the message gives the knob's picture path, the first thing to look at when
        // the knob has no width.
        EXPECT_GT(fader_get_geometry(row.fader).knob.width(), 0) << fader_get_knob_src(row.fader).constData();
    }
    // Only the end of the path is compared, so the place the resources are loaded from may differ.
    EXPECT_TRUE(fader_get_knob_src(rows[0].fader).endsWith("res/common/img_slider_small.png"));
    EXPECT_TRUE(fader_get_knob_src(rows[2].fader).endsWith("res/common/img_slider_smallest.png"));
}

// Clicks every reporting button of the four widgets and checks who reported, with which part code,
// and that a checkable button already had its new state by then.
TEST_F(StripTest, TapsReportPartCodesAfterTheToggle)
{
    strip_t *strip = strip_create(screen.get());
    strip_add_enter_button(strip);
    strip_add_off_button(strip);
    ministrip_t *mini = ministrip_create(screen.get());
    // The widgets stand side by side without overlapping: with widths of 84, 76, 140 and 120 they
    // end at x 84, 176, 340 and 480.
    mini->move(100, 0);
    ovstrip_t *ov = ovstrip_create(screen.get());
    ov->move(200, 0);
    chsel_t *chsel = chsel_create(screen.get());
    chsel->move(360, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{strip, mini, ov, chsel})
        w->show();
    QCoreApplication::processEvents();
    // Only the address matters: it must come back unchanged in every report. The value is never
    // read.
    int user = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{strip, mini, ov, chsel})
        strip_set_callback(w, record_hit, &user);

    // toggles tells whether the button is checkable, and so also the checked state that record_hit
    // should see on the first tap.
    struct row_t {
        QWidget *widget;
        QAbstractButton *child;
        uint8_t part;
        bool toggles;
    };
    const row_t rows[] = {
        {strip, strip_get_enter_btn(strip), STRIP_PART_ENTER, false},
        {strip, strip_get_off_btn(strip), STRIP_PART_OFF, true},
        {strip, strip_get_mute_btn(strip), STRIP_PART_MUTE, true},
        {strip, strip_get_solo_btn(strip), STRIP_PART_SOLO, true},
        {mini, ministrip_get_name_btn(mini), MINISTRIP_PART_NAME, false},
        {mini, ministrip_get_mute_btn(mini), MINISTRIP_PART_MUTE, true},
        {mini, ministrip_get_solo_btn(mini), MINISTRIP_PART_SOLO, true},
        {ov, ovstrip_get_name_btn(ov), OVSTRIP_PART_NAME, false},
        {ov, ovstrip_get_mute_btn(ov), OVSTRIP_PART_MUTE, true},
        {ov, ovstrip_get_solo_btn(ov), OVSTRIP_PART_SOLO, true},
        {ov, ovstrip_get_phantom_btn(ov), OVSTRIP_PART_PHANTOM, true},
        {chsel, chsel_get_holder(chsel, CHSEL_PART_LEFT), CHSEL_PART_LEFT, false},
        {chsel, chsel_get_holder(chsel, CHSEL_PART_RIGHT), CHSEL_PART_RIGHT, false},
    };
    for (const row_t &row : rows) {
        hits.clear();
        // Must be set before the click, since record_hit reads the probe while the click is being
        // handled.
        probe = row.child;
        // Starting unchecked is what makes the probe_checked test meaningful: true can then only
        // come from this click.
        ASSERT_FALSE(row.child->isChecked());
        QTest::mouseClick(row.child, Qt::LeftButton);
        // Stops the test here if nothing was reported, because hits[0] is read next.
        ASSERT_EQ(hits.size(), 1u) << "part " << int(row.part);
        EXPECT_EQ(hits[0].widget, row.widget);
        EXPECT_EQ(hits[0].part, row.part);
        EXPECT_EQ(hits[0].user, &user);
        // A checkable button is seen checked, so the toggle came first; a plain one such as ENTER
        // stays unchecked.
        EXPECT_EQ(hits[0].probe_checked, row.toggles) << "part " << int(row.part) << ": new state seen";
        QTest::mouseClick(row.child, Qt::LeftButton);
        EXPECT_FALSE(row.child->isChecked()) << "a second tap toggles back";
        // hits is not cleared between the two taps, so the total of 2 means that switching off is
        // reported just like switching on.
        EXPECT_EQ(hits.size(), 2u);
    }
}

// Taps the labels, the lamp, the graph, the pan and the meter and expects silence, then taps a
// button the same way to show that such taps do arrive.
TEST_F(StripTest, OtherChildrenReportNothing)
{
    strip_t *strip = shown(strip_create(screen.get()));
    ovstrip_t *ov = ovstrip_create(screen.get());
    ov->move(100, 0);
    chsel_t *chsel = chsel_create(screen.get());
    chsel->move(300, 0);
    ov->show();
    chsel->show();
    QCoreApplication::processEvents();
    for (QWidget *w : std::initializer_list<QWidget *>{strip, ov, chsel})
        strip_set_callback(w, record_hit, nullptr);

    // Taps go through the window, which hands them to the widget under the pointer.
    const auto tap_at = [](QWidget *child) {
        // The click goes to the native window, so Qt itself finds the receiver. A click sent
        // straight to the child would skip that search and with it the effect of children that let
        // the mouse through. windowHandle() needs the window to have been shown, which SetUp has
        // done.
        QWidget *top = child->window();
        // mapTo turns the child's centre into window coordinates, however deep the child is
        // nested.
        const QPoint p = child->mapTo(top, child->rect().center());
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, p);
    };
    for (QWidget *child : std::initializer_list<QWidget *>{
             strip_get_name_label(strip), chsel_get_label(chsel), ovstrip_get_gain_label(ov), ovstrip_get_g_lamp(ov),
             ovstrip_get_eq_graph(ov), ovstrip_get_pan(ov), ovstrip_get_level_label(ov), ovstrip_get_left_meter(ov)})
        tap_at(child);
    EXPECT_TRUE(hits.empty());

    // The counterpart to the empty list above: if clicks through the window went nowhere, that
    // list would be empty too, and this check would fail.
    tap_at(strip_get_mute_btn(strip));
    EXPECT_EQ(hits.size(), 1u) << "taps through the window reach the buttons";

    strip_set_callback(strip, nullptr, nullptr);
    QTest::mouseClick(strip_get_solo_btn(strip), Qt::LeftButton);
    // Still the one report from MUTE: with the callback removed, the SOLO click adds nothing.
    EXPECT_EQ(hits.size(), 1u) << "without a callback nothing is reported";
    EXPECT_TRUE(strip_get_solo_btn(strip)->isChecked()) << "the button still toggles";
}

// Separates the two ways a fader can move: a drag by the user is reported, while a value set by
// the program is not.
TEST_F(StripTest, FaderMovesAreReported)
{
    strip_t *strip = strip_create(screen.get());
    ministrip_t *mini = ministrip_create(screen.get());
    mini->move(100, 0);
    ovstrip_t *ov = ovstrip_create(screen.get());
    ov->move(200, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{strip, mini, ov}) {
        w->show();
        // Each widget is its own user pointer, so a report delivered with another strip's pointer
        // would be noticed.
        strip_set_callback(w, record_hit, w);
    }
    QCoreApplication::processEvents();
    const struct {
        QWidget *widget;
        fader_t *fader;
        uint8_t part;
    } rows[] = {{strip, strip_get_fader(strip), STRIP_PART_FADER},
                {mini, ministrip_get_fader(mini), MINISTRIP_PART_FADER},
                {ov, ovstrip_get_fader(ov), OVSTRIP_PART_FADER}};
    for (const auto &row : rows) {
        hits.clear();
        // Starts well below 0 dB, so the knob has room to travel upwards.
        fader_set_value(row.fader, -30.0f);
        ASSERT_TRUE(hits.empty()) << "setting the value reports nothing";
        drag_knob(row.fader, 20);
        // At least one report is required and their number is left open, as a drag consists of
        // several moves; the loop below checks every one of them.
        ASSERT_FALSE(hits.empty()) << row.widget->metaObject()->className();
        for (const hit_t &hit : hits) {
            EXPECT_EQ(hit.widget, row.widget);
            EXPECT_EQ(hit.part, row.part);
            EXPECT_EQ(hit.user, row.widget);
        }
        EXPECT_GT(fader_get_value(row.fader), -30.0f);
    }
    // The drags have filled the list, so it is emptied before the strips' own setters are tried.
    hits.clear();
    strip_set_value(strip, 0.0f);
    ministrip_set_value(mini, 0.0f);
    ovstrip_set_level(ov, 0.0f);
    EXPECT_TRUE(hits.empty());
}

// Runs the setters with the callback in place, so a setter that reported would leave an entry in
// hits. The rest covers the two rules for empty names and a strip without an OFF button.
TEST_F(StripTest, StripSetters)
{
    strip_t *strip = shown(strip_create(screen.get()));
    // Needed first: strip_set_off does nothing on a strip that has no OFF button, as the end of
    // this test shows.
    strip_add_off_button(strip);
    strip_set_callback(strip, record_hit, nullptr);

    strip_set_mute(strip, true);
    strip_set_solo(strip, true);
    strip_set_off(strip, true);
    EXPECT_TRUE(strip_get_mute_btn(strip)->isChecked());
    EXPECT_TRUE(strip_get_solo_btn(strip)->isChecked());
    EXPECT_TRUE(strip_get_off_btn(strip)->isChecked());
    strip_set_mute(strip, false);
    strip_set_off(strip, false);
    EXPECT_FALSE(strip_get_mute_btn(strip)->isChecked());
    EXPECT_FALSE(strip_get_off_btn(strip)->isChecked());
    EXPECT_TRUE(hits.empty()) << "setters report nothing";

    // An empty name hides the label, and the next name that is not empty must bring it back.
    // isHidden() is asked because it tells the label's own state, whether or not its parents are
    // visible.
    strip_set_name(strip, "");
    EXPECT_TRUE(strip_get_name_label(strip)->isHidden());
    strip_set_name(strip, "Vox");
    EXPECT_FALSE(strip_get_name_label(strip)->isHidden());
    EXPECT_EQ(strip_get_name_label(strip)->text(), QStringLiteral("Vox"));
    strip_set_name_fmt(strip, "DCA%d", 3);
    EXPECT_EQ(strip_get_name_label(strip)->text(), QStringLiteral("DCA3"));
    // Unlike strip_set_name, the formatting version ignores an empty result: the old name stays
    // and the label remains shown.
    strip_set_name_fmt(strip, "%s", "");
    EXPECT_EQ(strip_get_name_label(strip)->text(), QStringLiteral("DCA3")) << "an empty result changes nothing";
    EXPECT_FALSE(strip_get_name_label(strip)->isHidden());

    strip_t *bare = strip_create(screen.get());
    // The call must neither fail on the missing button nor create one.
    strip_set_off(bare, true);
    EXPECT_EQ(strip_get_off_btn(bare), nullptr) << "no OFF button: nothing happens";
}

// The value label is optional: without it only the fader follows strip_set_value, and once added
// it follows as well.
TEST_F(StripTest, StripValueAndItsLevelText)
{
    strip_t *strip = shown(strip_create(screen.get()));
    // Set before the label exists, so that the label's first text can only come from the fader.
    strip_set_value(strip, -10.0f);
    EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(strip)), -10.0f);
    EXPECT_EQ(strip_get_value_label(strip), nullptr) << "the dB text is made only on request";

    strip_add_value_label(strip);
    ASSERT_NE(strip_get_value_label(strip), nullptr);
    EXPECT_EQ(strip_get_value_label(strip)->text(), QStringLiteral("-10.0dB")) << "the fader's value at that moment";
    struct row_t {
        float db;
        const char *text;
    };
    // Positive values carry no plus sign, and -120 is written as minus infinity although the fader
    // itself keeps -120.
    for (const row_t &row : {row_t{0.0f, "0.0dB"}, row_t{5.5f, "5.5dB"}, row_t{-120.0f, "-∞"}}) {
        strip_set_value(strip, row.db);
        EXPECT_EQ(strip_get_value_label(strip)->text(), QString::fromUtf8(row.text)) << row.db;
        EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(strip)), row.db);
    }
}

// Reads single pixels from grabbed images. Every grab is a copy, so a new one is taken after each
// change of state.
TEST_F(StripTest, StripColours)
{
    strip_t *strip = shown(strip_create(screen.get()));
    const QPoint inside(40, strip_get_mute_btn(strip)->y() - 4); // in the gap above MUTE
    EXPECT_EQ(strip->grab().toImage().pixel(inside), rgb(0x1988));
    strip->setChecked(true);
    QImage shot = strip->grab().toImage();
    EXPECT_EQ(shot.pixel(inside), rgb(0x2ACF)) << "checked";
    // Row 0 is the strip's top edge, so this pixel belongs to the border and not to the
    // background.
    EXPECT_EQ(shot.pixel(40, 0), rgb(0x4D3A)) << "checked border";

    strip->setChecked(false);
    strip_get_mute_btn(strip)->setChecked(true);
    shot = strip->grab().toImage();
    // 10 in from the left keeps clear of the corner, and 2 down is still close to the start colour
    // of the button's gradient, hence near_color and not an exact match.
    const QPoint mute_top = strip_get_mute_btn(strip)->geometry().topLeft() + QPoint(10, 2);
    EXPECT_TRUE(near_color(shot.pixel(mute_top), 0xE002)) << "MUTE is red when checked";
    strip_get_solo_btn(strip)->setChecked(true);
    const QPoint solo_top = strip_get_solo_btn(strip)->geometry().topLeft() + QPoint(10, 2);
    EXPECT_TRUE(near_color(strip->grab().toImage().pixel(solo_top), 0xF4C0)) << "SOLO is orange when checked";
}

// Checks the compact strip's start texts, its proportions, its setters and the colour of a checked
// S.
TEST_F(StripTest, CompactStrip)
{
    ministrip_t *mini = shown(ministrip_create(screen.get()));
    EXPECT_STREQ(button_get_text(ministrip_get_name_btn(mini)), "CHx");
    EXPECT_STREQ(button_get_text(ministrip_get_mute_btn(mini)), "M");
    EXPECT_STREQ(button_get_text(ministrip_get_solo_btn(mini)), "S");
    // Content 68 x 266: name 13 %, row 12 %, both M and S share the row's width.
    EXPECT_EQ(ministrip_get_name_btn(mini)->size(), QSize(68, 34));
    // 266 * 12 / 100 = 31.92, cut to 31; the name's 34 comes from 34.58 in the same way.
    EXPECT_EQ(ministrip_get_mute_btn(mini)->height(), 31);
    EXPECT_EQ(ministrip_get_mute_btn(mini)->width(), ministrip_get_solo_btn(mini)->width());
    // The 2 is the gap between the buttons: with equal widths, 33 + 33 + 2 = 68.
    EXPECT_EQ(ministrip_get_mute_btn(mini)->width() + ministrip_get_solo_btn(mini)->width() + 2, 68);
    EXPECT_EQ(mini->font().pixelSize(), 16);
    EXPECT_EQ(ministrip_get_mute_btn(mini)->font().pixelSize(), 12);

    ministrip_set_name(mini, "AUX1");
    EXPECT_STREQ(button_get_text(ministrip_get_name_btn(mini)), "AUX1");
    ministrip_set_mute(mini, true);
    ministrip_set_solo(mini, true);
    EXPECT_TRUE(ministrip_get_mute_btn(mini)->isChecked());
    EXPECT_TRUE(ministrip_get_solo_btn(mini)->isChecked());
    ministrip_set_solo(mini, false);
    EXPECT_FALSE(ministrip_get_solo_btn(mini)->isChecked());
    ministrip_set_value(mini, -20.0f);
    EXPECT_FLOAT_EQ(fader_get_value(ministrip_get_fader(mini)), -20.0f);

    // S sits in a row inside the strip, so its own geometry is relative to that row; mapTo gives
    // the point in the coordinates of the grabbed image.
    const QPoint solo_top = ministrip_get_solo_btn(mini)->mapTo(mini, QPoint(10, 2));
    ministrip_get_solo_btn(mini)->setChecked(true);
    EXPECT_TRUE(near_color(mini->grab().toImage().pixel(solo_top), 0x156C)) << "S is green when checked";
}

// Checks the texts a new overview strip starts with, then what each setter changes, all with a
// callback in place that must stay unused.
TEST_F(StripTest, OverviewStripSetters)
{
    ovstrip_t *ov = shown(ovstrip_create(screen.get()));
    strip_set_callback(ov, record_hit, nullptr);
    EXPECT_EQ(ovstrip_get_gain_label(ov)->text(), QStringLiteral("GAIN\n-119.9dB"));
    EXPECT_EQ(ovstrip_get_level_label(ov)->text(), QStringLiteral("0dB"));
    EXPECT_STREQ(button_get_text(ovstrip_get_name_btn(ov)), "CHx");

    struct gain_t {
        float db;
        const char *text;
    };
    // 12.25 is exact in binary and lies halfway between two one-decimal texts; it goes to the even
    // digit, 12.2, and not to 12.3.
    for (const gain_t &row : {gain_t{-3.0f, "GAIN\n-3.0dB"}, gain_t{12.25f, "GAIN\n12.2dB"}, gain_t{0.0f, "GAIN\n0.0dB"}}) {
        ovstrip_set_gain(ov, row.db);
        EXPECT_EQ(ovstrip_get_gain_label(ov)->text(), QString::fromUtf8(row.text));
    }

    ovstrip_set_name(ov, "Kick");
    EXPECT_STREQ(button_get_text(ovstrip_get_name_btn(ov)), "Kick");
    ovstrip_set_level(ov, -6.0f);
    EXPECT_FLOAT_EQ(fader_get_value(ovstrip_get_fader(ov)), -6.0f);
    EXPECT_EQ(ovstrip_get_level_label(ov)->text(), QStringLiteral("-6.0dB"));

    ovstrip_set_phantom(ov, true);
    ovstrip_set_mute(ov, true);
    ovstrip_set_solo(ov, true);
    ovstrip_set_gate_lamp(ov, true);
    ovstrip_set_comp_lamp(ov, false);
    EXPECT_TRUE(ovstrip_get_phantom_btn(ov)->isChecked());
    EXPECT_TRUE(ovstrip_get_mute_btn(ov)->isChecked());
    EXPECT_TRUE(ovstrip_get_solo_btn(ov)->isChecked());
    EXPECT_TRUE(ui_is_checked(ovstrip_get_g_lamp(ov)));
    EXPECT_FALSE(ui_is_checked(ovstrip_get_c_lamp(ov)));

    // Pan is held to -100..100: 250 becomes 100 and -250 becomes -100, while 35 passes unchanged.
    for (const auto &[in, out] : {std::pair{250, 100}, std::pair{-250, -100}, std::pair{35, 35}}) {
        ovstrip_set_pan(ov, in);
        EXPECT_EQ(pan_get_state(ovstrip_get_pan(ov)).value, out);
    }
    EXPECT_TRUE(hits.empty()) << "setters report nothing";

    EXPECT_FALSE(ovstrip_get_right_meter(ov)->isHidden());
    // Mono hides the right meter, and going back to stereo must show it again.
    ovstrip_set_stereo(ov, false);
    EXPECT_TRUE(ovstrip_get_right_meter(ov)->isHidden());
    ovstrip_set_stereo(ov, true);
    EXPECT_FALSE(ovstrip_get_right_meter(ov)->isHidden());
    EXPECT_EQ(meter_get_value(ovstrip_get_left_meter(ov)), 100);
    EXPECT_EQ(meter_get_value(ovstrip_get_right_meter(ov)), 100);
}

// The expected sizes come from the strip's 140 x 272 less 6 on every side. Percentages are cut to
// whole pixels, as integer division does here.
TEST_F(StripTest, OverviewStripLayoutAndLamps)
{
    ovstrip_t *ov = shown(ovstrip_create(screen.get()));
    // Body 128 x 260; the right column is 71 % of it.
    EXPECT_EQ(ovstrip_get_body(ov)->geometry(), QRect(6, 6, 128, 260));
    EXPECT_EQ(ovstrip_get_name_btn(ov)->width(), 128 * 71 / 100);
    EXPECT_EQ(ovstrip_get_name_btn(ov)->height(), 260 * 15 / 100);
    EXPECT_EQ(ovstrip_get_left_meter(ov)->size(), QSize(8, 260 * 40 / 100));
    // One meter's width of 8 plus the gap of 6 puts the second 14 to the right of the first.
    EXPECT_EQ(ovstrip_get_right_meter(ov)->x() - ovstrip_get_left_meter(ov)->x(), 8 + 6);
    EXPECT_EQ(ovstrip_get_g_lamp(ov)->size(), QSize(14, 10));
    EXPECT_EQ(ovstrip_get_lamp_box(ov)->width(), 32);
    EXPECT_GT(ovstrip_get_eq_graph(ov)->height(), 20) << "the EQ box takes the free height";
    EXPECT_EQ(ovstrip_get_eq_graph(ov)->size(), ovstrip_get_eq_graph(ov)->parentWidget()->size());

    ovstrip_set_gate_lamp(ov, true);
    ovstrip_set_comp_lamp(ov, true);
    QImage shot = ov->grab().toImage();
    // The lamps are nested inside the strip, so their centres are mapped to the strip before a
    // pixel is looked up.
    const auto centre = [ov](QWidget *w) { return w->mapTo(ov, w->rect().center()); };
    EXPECT_EQ(shot.pixel(centre(ovstrip_get_g_lamp(ov))), rgb(0x1FA0));
    EXPECT_EQ(shot.pixel(centre(ovstrip_get_c_lamp(ov))), rgb(0xD040));
    ovstrip_set_gate_lamp(ov, false);
    shot = ov->grab().toImage();
    EXPECT_EQ(shot.pixel(centre(ovstrip_get_g_lamp(ov))), rgb(0x0000)) << "an unlit lamp is black";
    // x 3 lies in the 6 wide padding left of the body, where only the strip itself paints.
    EXPECT_EQ(shot.pixel(3, 100), rgb(0x1988)) << "strip background";
}

// Checks how the overview strip sets up its small EQ graph. The strip is not shown, so these
// settings must be in place after creation alone.
TEST_F(StripTest, OverviewStripEqThumbnail)
{
    ovstrip_t *ov = ovstrip_create(screen.get());
    const eqgraph_t *eq = eqgraph_get(ovstrip_get_eq_graph(ov));
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->compact, 1);
    EXPECT_EQ(eq->line, 0);
    EXPECT_EQ(eq->fill_opa, 204);
    EXPECT_EQ(eq->curve_color, 0x24BE);
    EXPECT_EQ(eqgraph_get_band_count(ovstrip_get_eq_graph(ov)), 4);
    const eqgraph_section_t *hpf = eqgraph_get_hpf(ovstrip_get_eq_graph(ov));
    const eqgraph_section_t *lpf = eqgraph_get_lpf(ovstrip_get_eq_graph(ov));
    // Both sections are read through their pointers below, so the test stops here if one is null.
    ASSERT_TRUE(hpf && lpf);
    EXPECT_DOUBLE_EQ(eqgraph_section_get_freq(hpf), 23.0);
    EXPECT_EQ(eqgraph_section_get_type(hpf), 8);
    EXPECT_DOUBLE_EQ(eqgraph_section_get_freq(lpf), 16000.0);
    EXPECT_EQ(eqgraph_section_get_type(lpf), 9);
    // With this attribute Qt passes mouse events to whatever lies under the graph, so the
    // thumbnail never takes a tap.
    EXPECT_TRUE(ovstrip_get_eq_graph(ov)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The send panel is made on first use, even when that first call asks for it to be hidden, and is
// then kept and only shown or hidden.
TEST_F(StripTest, OverviewStripSendPanel)
{
    ovstrip_t *ov = shown(ovstrip_create(screen.get()));
    EXPECT_EQ(ovstrip_get_send_panel(ov), nullptr);
    ovstrip_show_sends(ov, false);
    ASSERT_NE(ovstrip_get_send_panel(ov), nullptr) << "made by the first call";
    EXPECT_TRUE(ovstrip_get_send_panel(ov)->isHidden());
    EXPECT_EQ(ov->layout()->indexOf(ovstrip_get_send_panel(ov)), ov->layout()->count() - 1) << "the strip's last child";
    sendbars_t *panel = ovstrip_get_send_panel(ov);

    // Wide enough for two columns: 280 less 6 on either side is 268, less the gap of 4 is 264, so
    // body and panel get 132 each.
    ui_set_size(ov, 280, 272);
    ovstrip_show_sends(ov, true);
    EXPECT_EQ(ovstrip_get_send_panel(ov), panel) << "made once";
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isHidden());
    // Content 268 wide, gap 4: body and panel grow alike.
    EXPECT_EQ(ovstrip_get_body(ov)->width(), 132);
    EXPECT_EQ(panel->width(), 132);
    EXPECT_EQ(panel->height(), 260);
    // QRect::right() is the last column inside, so 1 is added to reach the body's edge, then the
    // gap: 137 + 1 + 4 = 142.
    EXPECT_EQ(panel->x(), ovstrip_get_body(ov)->geometry().right() + 1 + 4);

    ovstrip_show_sends(ov, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isHidden());
    // A hidden widget takes no room in a Qt layout and its gap goes too, so the body gets all 268.
    EXPECT_EQ(ovstrip_get_body(ov)->width(), 268) << "the body takes the whole width again";
}

// Goes through all 16 ordered pairs of the four layouts, each layout after itself included. What
// one layout hides or moves, the next must put back, so a setting left over from the layout before
// shows up in some pair.
TEST_F(StripTest, OverviewStripLayoutsFollowEachOther)
{
    struct layout_case_t {
        ovstrip_layout_t layout;
        bool info_shown;
        bool gain_and_g_shown;
        bool phantom_shown;
        bool pan_shown;
        bool ms_in_info_box; // M and S on the lamp line, else after 48v in the button row
        const char *c_text;
    };
    const layout_case_t cases[] = {
        {OVSTRIP_LAYOUT_MONO, true, true, true, true, false, "C"},
        {OVSTRIP_LAYOUT_STEREO, true, false, false, true, true, "C"},
        {OVSTRIP_LAYOUT_RETURN, false, false, false, false, false, "C"},
        {OVSTRIP_LAYOUT_BUS, true, false, false, false, false, "COMP"},
    };
    ovstrip_t *ov = shown(ovstrip_create(screen.get()));
    // Every layout after every other one, the strip reused as the page reuses it.
    for (const layout_case_t &before : cases) {
        for (const layout_case_t &c : cases) {
            ovstrip_set_layout(ov, before.layout);
            ovstrip_set_layout(ov, c.layout);
            QCoreApplication::processEvents();
            // Names the pair by its layout numbers, since a failure usually depends on the layout
            // that came before.
            const std::string what = std::to_string(before.layout) + " then " + std::to_string(c.layout);
            EXPECT_EQ(!ovstrip_get_info_box(ov)->isHidden(), c.info_shown) << what;
            EXPECT_EQ(!ovstrip_get_gain_label(ov)->isHidden(), c.gain_and_g_shown) << what;
            EXPECT_EQ(!ovstrip_get_g_lamp(ov)->isHidden(), c.gain_and_g_shown) << what;
            // True even for the RETURN layout, whose info box is hidden: isHidden() tells only
            // whether the lamp itself was hidden, not whether a parent is.
            EXPECT_FALSE(ovstrip_get_c_lamp(ov)->isHidden()) << what;
            EXPECT_EQ(!ovstrip_get_phantom_btn(ov)->isHidden(), c.phantom_shown) << what;
            EXPECT_EQ(!ovstrip_get_pan_row(ov)->isHidden(), c.pan_shown) << what;
            // The button row is shown exactly when M and S stand in it.
            EXPECT_EQ(!ovstrip_get_button_row(ov)->isHidden(), !c.ms_in_info_box) << what;
            EXPECT_EQ(ovstrip_get_c_label(ov)->text().toStdString(), c.c_text) << what;
            QWidget *row = c.ms_in_info_box ? ovstrip_get_info_box(ov) : ovstrip_get_button_row(ov);
            // M and S change parents between layouts. The test stops if one is in the wrong row,
            // as the index checks below would then look in a layout that does not hold it.
            ASSERT_EQ(ovstrip_get_mute_btn(ov)->parentWidget(), row) << what;
            ASSERT_EQ(ovstrip_get_solo_btn(ov)->parentWidget(), row) << what;
            // Qt hides a widget when setParent moves it, so M has to be shown again after each
            // move.
            EXPECT_FALSE(ovstrip_get_mute_btn(ov)->isHidden()) << what;
            const int mute_at = row->layout()->indexOf(ovstrip_get_mute_btn(ov));
            EXPECT_EQ(row->layout()->indexOf(ovstrip_get_solo_btn(ov)), mute_at + 1) << what << ": S follows M";
            if (!c.ms_in_info_box) {
                EXPECT_EQ(mute_at, 1) << what << ": M follows 48v";
            }
            if (c.layout == OVSTRIP_LAYOUT_BUS) {
                EXPECT_EQ(ovstrip_get_lamp_box(ov)->width(), ovstrip_get_info_box(ov)->contentsRect().width())
                    << what << ": the lamp line takes the whole width";
            } else if (c.info_shown) {
                EXPECT_EQ(ovstrip_get_lamp_box(ov)->width(), 32) << what;
            }
        }
    }
}

// Covers the text, the two arrow holders at the ends, and the colours for resting, pressed and
// checked.
TEST_F(StripTest, ChannelSelectButton)
{
    chsel_t *chsel = shown(chsel_create(screen.get()));
    const QLabel *label = chsel_get_label(chsel);
    chsel_holder_t *left = chsel_get_holder(chsel, CHSEL_PART_LEFT);
    chsel_holder_t *right = chsel_get_holder(chsel, CHSEL_PART_RIGHT);
    EXPECT_EQ(chsel_get_holder(chsel, 2), nullptr) << "two parts only";
    EXPECT_EQ(label->text(), QStringLiteral("CH1"));
    chsel_set_text(chsel, "AUX 3");
    EXPECT_EQ(label->text(), QStringLiteral("AUX 3"));
    QCoreApplication::processEvents();

    // The holders: the 16 x 16 arrow with padding 8, full height, at either end.
    EXPECT_EQ(left->geometry(), QRect(0, 0, 32, 60));
    EXPECT_EQ(right->size(), QSize(32, 60));
    // The exact place would be 120 - 32 = 88; one pixel less is accepted.
    EXPECT_GE(right->x(), 87) << "at the right end (space-between rounds down)";
    const QPoint label_centre = label->geometry().center();
    EXPECT_NEAR(label_centre.x(), 60, 1);

    chsel_t *second = chsel_create(screen.get());
    EXPECT_EQ(chsel_get_holder(second, CHSEL_PART_LEFT)->sizeHint(), left->sizeHint()) << "the arrows are shared";

    const QImage shot = chsel->grab().toImage();
    int white = 0;
    // The arrow's own square: 8 of padding from the left, and (60 - 16) / 2 = 22 from the top, so
    // rows 22 to 37 and columns 8 to 23.
    for (int y = 22; y < 38; ++y) {
        for (int x = 8; x < 24; ++x)
            white += QColor(shot.pixel(x, y)).lightness() > 200;
    }
    // The arrow is a thin shape, so 12 light pixels out of the 256 looked at are enough.
    EXPECT_GE(white, 12) << "the left arrow is drawn in white";
    // The corner pixel lies outside the arrow, so it shows the holder's background alone.
    const QColor holder_bg(shot.pixel(2, 2));
    const QColor body_bg(shot.pixel(label->x() - 2, 2));
    EXPECT_GT(holder_bg.lightness(), body_bg.lightness()) << "the holder is a faint white veil";

    QTest::mousePress(right, Qt::LeftButton);
    // Grabbed between press and release, because the pressed colour lasts only while the button is
    // down.
    EXPECT_EQ(chsel->grab().toImage().pixel(right->x() + 2, 2), rgb(0x0377)) << "pressed holder";
    QTest::mouseRelease(right, Qt::LeftButton);

    chsel->setChecked(true);
    // Checked uses the same colour as a pressed holder, but here on the body, just left of the
    // label.
    EXPECT_EQ(chsel->grab().toImage().pixel(label->x() - 2, 2), rgb(0x0377)) << "checked";
}


// A long channel name where the widgets show names (the overview strip's name button, the
// channel strip's name, a tile's title, a title button's title) shows its beginning instead
// of being centred and cut on both sides.
TEST_F(StripTest, LongNamesShowTheirBeginning)
{
    res_fonts_init();
    // Set before the widgets are made, so that they take over this font from their parent and the
    // name is too long for all four.
    screen->setFont(*res_font_get(20, false));
    // The %d must appear as it stands: a name is plain text, and a setter that used it as a format
    // would show something else.
    const char *name = "Kick%d drum";
    ovstrip_t *ov = shown(ovstrip_create(screen.get()));
    ui_set_size(ov, 266, 268);
    // Opening the send panel narrows the body and with it the name button, which leaves even less
    // room for the name.
    ovstrip_show_sends(ov, true);
    ovstrip_set_name(ov, name);
    strip_t *st = shown(strip_create(screen.get()));
    ui_set_size(st, 84, 420);
    strip_set_name(st, name);
    tile_t *tile = shown(tile_create(screen.get()));
    ui_set_size(tile, 80, 56);
    tile_set_title(tile, name);
    titlebtn_t *tb = shown(titlebtn_create(screen.get()));
    ui_set_size(tb, 80, 60);
    titlebtn_set_title(tb, name);
    // Several rounds, because a layout that resizes a child can post a new request for the child's
    // own layout.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    // Pairs each label with the widget it is drawn in, so one loop can put all four kinds through
    // the same two checks.
    const struct {
        QLabel *label;
        QWidget *widget;
        const char *what;
    } cases[] = {{button_get_label(ovstrip_get_name_btn(ov)), ov, "overview strip"},
                 {strip_get_name_label(st), st, "channel strip"},
                 {tile_get_title(tile), tile, "tile"},
                 {titlebtn_get_title_label(tb), tb, "title button"}};
    for (const auto &c : cases) {
        EXPECT_TRUE(shown_whole(c.label, c.widget)) << c.what;
        EXPECT_TRUE(shows_beginning(c.label, QString::fromUtf8(name))) << c.what;
    }
}
