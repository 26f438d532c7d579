// Widgets that copy their last painting (labels, send bars, level bars, faders) show exactly
// what drawing them shows: after every change of what they draw or of what lies under them, and
// on every screen of the tour. The window is drawn into a picture (the widgets draw, as into a
// pixmap), rendered twice into an image (the widgets keep their pixels the first time and copy
// them the second) and painted twice into its backing store, where the copies go straight into
// the store's image; a change is painted into the backing store over the pixels kept there.
#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fader.h"
#include "app/widgets/fit_label.h"
#include "app/widgets/label.h"
#include "app/widgets/level_bar.h"
#include "app/widgets/sendbars.h"
#include "platform/linux/window.h"
#include "tools/ui_review/screen_tour.h"

#include "tests/ui/image_diff.h"

namespace {

// A label that counts how often it draws its text.
class counting_label_t : public fit_label_t {
public:
    using fit_label_t::fit_label_t;
    int draws = 0;

protected:
    void draw_text(QPaintEvent *event) override
    {
        ++draws;
        fit_label_t::draw_text(event);
    }
};

QImage render_into_image(QWidget *w)
{
    QImage into(w->size(), QImage::Format_ARGB32_Premultiplied);
    into.fill(Qt::black);
    w->render(&into);
    return into;
}

// The widget's picture drawn, and rendered twice into an image, are the same.
void expect_paints_as_drawn(QWidget *w, const std::string &when)
{
    const QImage drawn = w->grab().toImage();
    for (const char *pass : {"first", "again"})
        EXPECT_EQ(image_diff(render_into_image(w), drawn), "") << when << ", rendered " << pass;
}

// The window painted twice into its backing store (the second time the widgets copy the
// pixels they kept straight into it), as its screen shows it, and the window drawn afresh are
// the same.
void expect_shows_as_drawn(QWidget *window, const std::string &when)
{
    window->repaint();
    window->repaint();
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    EXPECT_EQ(image_diff(shown, window->grab().toImage()), "") << when << ", in the backing store";
}

class PaintMemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backdrop = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(backdrop.get(), 220, 330, 0, UI_OPA_COVER, 0xF81F, 0, 0);
        ui_set_grad(backdrop.get(), 0x07E0);
        backdrop->show();
    }

    void settle()
    {
        if (backdrop->layout())
            backdrop->layout()->activate();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ui_box_t> backdrop;
};

struct memo_change_t {
    const char *name;
    std::function<void()> change;
};

} // namespace

// Every change of a label's text, look or size, and of what lies under it, shows; with none
// since the last painting, the text is not drawn again.
TEST_F(PaintMemoTest, LabelsShowEveryChangeAndDrawOnlyAfterOne)
{
    auto *label = new counting_label_t(QStringLiteral("GAIN -3.0dB"), backdrop.get());
    label->setFont(*res_font_get(16, false));
    ui_set_text_color(label, 0xFFFF);
    label->setGeometry(13, 9, 120, 40);
    label->show();
    settle();
    expect_paints_as_drawn(backdrop.get(), "at first");
    const int draws = label->draws;
    render_into_image(backdrop.get());
    EXPECT_EQ(label->draws, draws) << "nothing changed: the label's pixels are copied";

    const std::vector<memo_change_t> changes = {
        {"text", [&] { label->setText(QStringLiteral("GAIN -4.5dB")); }},
        {"colour", [&] { ui_set_text_color(label, 0xFCC0); }},
        {"font size", [&] { label->setFont(*res_font_get(20, false)); }},
        {"alignment", [&] { label->setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
        {"backdrop under the label", [&] { ui_set_bg(backdrop.get(), 0x001F, UI_OPA_COVER); }},
        {"backdrop's gradient", [&] { ui_set_grad(backdrop.get(), 0xFFE0); }},
        {"size (the text now cut with an ellipsis)", [&] { label->setGeometry(13, 9, 60, 40); }},
        {"place", [&] { label->move(40, 70); }},
        {"padding", [&] { ui_set_pad_sides(label, 9, 0, 3, 0); }},
        {"disabled", [&] { label->setEnabled(false); }},
        {"word wrap", [&] { label->setWordWrap(true); }},
    };
    for (const memo_change_t &c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        settle();
        expect_paints_as_drawn(backdrop.get(), std::string("after a change of the ") + c.name);
        const int before = label->draws;
        render_into_image(backdrop.get());
        EXPECT_EQ(label->draws, before) << "nothing changed since: copied";
    }
}

// A label along the top of a box that clips its children to its rounded corners is painted
// without the corners: it copies its pixels within what is painted of it and leaves the corners
// to what lies beyond the box.
TEST_F(PaintMemoTest, LabelsInRoundedCornersCopyOnlyWhatIsPaintedOfThem)
{
    auto *box = new ui_box_t(backdrop.get());
    ui_set_box(box, 150, 90, 0, UI_OPA_COVER, 0x2945, 0, 0);
    ui_set_radius(box, 12);
    box->move(30, 40);
    ui_style(box)->clip_corner = 1;
    ui_style_refresh(box);
    auto *label = new counting_label_t(QStringLiteral("AUX1"), box);
    label->setFont(*res_font_get(16, false));
    ui_set_text_color(label, 0xFFFF);
    ui_set_bg(label, 0xF800, UI_OPA_COVER);
    label->setGeometry(0, 0, 150, 24);
    box->show();
    label->show();
    settle();
    ASSERT_FALSE(box->mask().isEmpty());

    // The backing store: the label is painted there, then copies its pixels.
    backdrop->repaint();
    const int draws = label->draws;
    backdrop->repaint();
    EXPECT_EQ(label->draws, draws) << "nothing changed: copied";
    expect_shows_as_drawn(backdrop.get(), "copied");
    expect_paints_as_drawn(backdrop.get(), "copied");

    const std::vector<memo_change_t> changes = {
        {"text", [&] { label->setText(QStringLiteral("AUX2")); }},
        {"backdrop beyond the corners", [&] { ui_set_bg(backdrop.get(), 0x07E0, UI_OPA_COVER); }},
        {"label's own background", [&] { ui_set_bg(label, 0x001F, UI_OPA_COVER); }},
    };
    for (const memo_change_t &c : changes) {
        SCOPED_TRACE(c.name);
        backdrop->repaint();
        c.change();
        settle();
        const QImage shown = backdrop->screen()->grabWindow(backdrop->winId()).toImage();
        const int before = label->draws;
        backdrop->repaint();
        EXPECT_EQ(label->draws, before) << "nothing changed since: copied";
        EXPECT_EQ(image_diff(shown, render_into_image(backdrop.get())), "") << "the change is painted as rendered";
        expect_shows_as_drawn(backdrop.get(), std::string("after a change of the ") + c.name);
    }
}

// A hidden label lets its pixels go (its page left: drawn again when shown); a label whose
// text the user can select keeps none (its selection is not in what it compares).
TEST_F(PaintMemoTest, HiddenLabelsLetGoAndSelectableOnesAlwaysDraw)
{
    auto *label = new counting_label_t(QStringLiteral("MIX 1"), backdrop.get());
    label->setGeometry(5, 5, 100, 30);
    auto *selectable = new counting_label_t(QStringLiteral("192.168.0.10"), backdrop.get());
    selectable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    selectable->setGeometry(5, 50, 150, 30);
    label->show();
    selectable->show();
    settle();
    render_into_image(backdrop.get());
    render_into_image(backdrop.get());
    const int kept = label->draws;
    const int always = selectable->draws;
    render_into_image(backdrop.get());
    EXPECT_EQ(label->draws, kept);
    EXPECT_EQ(selectable->draws, always + 1);

    // Rendered at once, before the window's own paint: the pixels under the label are the
    // same as at the last rendering.
    label->hide();
    label->show();
    render_into_image(backdrop.get());
    EXPECT_EQ(label->draws, kept + 1) << "shown again: drawn";
    expect_paints_as_drawn(backdrop.get(), "shown again");
}

// A send bar's value, colours and backdrop; a level bar's value and size; a fader's value, look,
// font and knob.
TEST_F(PaintMemoTest, SendBarsLevelBarsAndFadersShowEveryChange)
{
    auto *bar = new sendbars_bar_t(backdrop.get());
    bar->setGeometry(10, 8, 99, 8);
    bar->set_value(50);
    auto *level = new level_bar_t(backdrop.get(), 0x07FF, 100, 40);
    level->setGeometry(180, 30, 6, 120);
    level->show();
    fader_t *fader = fader_create(backdrop.get());
    fader->setGeometry(10, 30, 130, 290);
    fader_set_value(fader, -10.0f);
    bar->show();
    fader->show();
    settle();
    expect_paints_as_drawn(backdrop.get(), "at first");

    const std::vector<memo_change_t> changes = {
        {"bar value", [&] { bar->set_value(73); }},
        {"bar colours", [&] { bar->set_colors(SENDBARS_PRE_COLOR, SENDBARS_PRE_COLOR); }},
        {"bar width", [&] { bar->setGeometry(10, 8, 80, 8); }},
        {"level bar value", [&] { level->set_value(85); }},
        {"level bar size", [&] { level->setGeometry(180, 30, 8, 90); }},
        {"backdrop", [&] { ui_set_bg(backdrop.get(), 0x39E8, UI_OPA_COVER); }},
        {"fader value", [&] { fader_set_value(fader, 3.6f); }},
        {"fader look", [&] {
             fader_look_t look = fader_get_look(fader);
             look.fill_color = 0xFCC0;
             look.tick_len = 4;
             fader_set_look(fader, look);
         }},
        {"fader font", [&] { ui_set_font_px(fader, 14); }},
        {"fader range (no labels)", [&] { fader_set_range(fader, 0, 60); }},
        {"fader knob", [&] { fader_set_knob_image(fader, res_path("res/common/img_slider_small.png")); }},
        {"fader background", [&] { ui_set_bg(fader, 0x1988, UI_OPA_COVER); }},
    };
    for (const memo_change_t &c : changes) {
        SCOPED_TRACE(c.name);
        // The widgets keep what they painted into the backing store; the change is painted there
        // next (a widget that missed it would copy its old pixels) and must show.
        backdrop->repaint();
        const QImage before = backdrop->screen()->grabWindow(backdrop->winId()).toImage();
        c.change();
        settle();
        const QImage shown = backdrop->screen()->grabWindow(backdrop->winId()).toImage();
        EXPECT_NE(image_diff(shown, before), "") << "the change does not show";
        EXPECT_EQ(image_diff(shown, render_into_image(backdrop.get())), "") << "the change is painted as rendered";
        expect_paints_as_drawn(backdrop.get(), std::string("after a change of the ") + c.name);
    }
}

// Every screen of the tour, reached from the one before (whose pixels the widgets kept),
// rendered into an image and painted into the window's backing store.
TEST(PaintMemo, EveryScreenOfTheTourPaintsAsDrawn)
{
    ASSERT_NE(window_get(), nullptr);
    QWidget *window = window_get();
    screen_tour_begin("en");
    for (const screen_tour_stop_t &stop : screen_tour_stops()) {
        screen_tour_show(stop);
        SCOPED_TRACE(stop.name);
        expect_paints_as_drawn(window, stop.name);
        expect_shows_as_drawn(window, stop.name);
        screen_tour_leave(stop);
    }
    screen_tour_end();
}
