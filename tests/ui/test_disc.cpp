// Turntable: the arm's swing on play and stop, the record turning only once the arm has
// arrived, the rotation step, the geometry of the three pictures and what they draw.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "app/ui/ui_util.h"
#include "app/widgets/disc.h"

namespace {

// The record body picture is 260 x 260, the arm 102 x 190.
constexpr int32_t BODY = 260;
constexpr int32_t ARM_W = 102;
constexpr int32_t ARM_H = 190;

class DiscTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 400, 320, 0, UI_OPA_COVER, 0x0000, 0, 0);
        // The program's window stays the active one.
        screen->setAttribute(Qt::WA_ShowWithoutActivating);
        screen->show();
        disc = disc_create(screen.get());
        disc->move(20, 10);
        disc->show();
    }

    // The size the player page gives the turntable.
    void page_size() { ui_set_size(disc, BODY + 48, BODY + 16); }

    // Runs the arm's swing to its end.
    void finish_swing() { disc_set_swing_time(disc, DISC_ARM_MS); }

    disc_state_t state() const { return disc_get_state(disc); }

    // The turntable as the screen shows it.
    QImage grab() { return screen->grab(disc->geometry()).toImage(); }

    std::unique_ptr<ui_box_t> screen;
    disc_t *disc = nullptr;
};

// Two colours alike but for the rounding of a smoothly turned picture.
bool alike(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

TEST_F(DiscTest, CreatedStoppedWithTheArmAtRest)
{
    EXPECT_EQ(disc->size(), QSize(96, 96));
    const disc_state_t st = state();
    EXPECT_EQ(st.arm_angle, DISC_ARM_REST);
    EXPECT_EQ(st.disc_angle, 0);
    EXPECT_FALSE(st.playing);
    EXPECT_FALSE(st.turning);
    EXPECT_EQ(st.turn_ms, 80);
    EXPECT_TRUE(st.turn_repeats);
    EXPECT_FALSE(st.swinging);
}

TEST_F(DiscTest, PlaySwingsTheArmInAndThenTurnsTheRecord)
{
    disc_play(disc);
    EXPECT_TRUE(state().playing);
    EXPECT_TRUE(state().swinging);
    struct row_t {
        int32_t ms;
        int32_t arm;
        bool turning;
    };
    const row_t steps[] = {{0, 3400, false}, {100, 3440, false}, {250, 3500, false},
                           {499, 3599, false}, {500, 3600, true}};
    for (const row_t &s : steps) {
        disc_set_swing_time(disc, s.ms);
        EXPECT_NEAR(state().arm_angle, s.arm, 1) << s.ms << " ms";
        EXPECT_EQ(state().turning, s.turning) << s.ms << " ms";
        EXPECT_EQ(state().disc_angle, 0) << "the record has not moved at " << s.ms << " ms";
    }
    EXPECT_FALSE(state().swinging);

    // The running timer turns the record.
    ASSERT_TRUE(QTest::qWaitFor([this] { return state().disc_angle > 0; }, 1000));
    EXPECT_EQ(state().disc_angle % 20, 0);
}

TEST_F(DiscTest, StopHaltsTheRecordAtOnceAndSwingsTheArmOut)
{
    disc_play(disc);
    finish_swing();
    ASSERT_TRUE(state().turning);
    disc_rotate_timer_cb(disc);
    disc_stop(disc);
    EXPECT_FALSE(state().playing);
    EXPECT_FALSE(state().turning);
    EXPECT_EQ(state().disc_angle, 20) << "the record stays where it stopped";
    disc_set_swing_time(disc, 250);
    EXPECT_NEAR(state().arm_angle, 3500, 1);
    finish_swing();
    EXPECT_EQ(state().arm_angle, DISC_ARM_REST);
    EXPECT_FALSE(state().turning);
}

TEST_F(DiscTest, StopDuringTheSwingInKeepsTheRecordStill)
{
    disc_play(disc);
    disc_set_swing_time(disc, 200);
    disc_stop(disc);
    finish_swing();
    EXPECT_EQ(state().arm_angle, DISC_ARM_REST);
    EXPECT_FALSE(state().turning) << "the abandoned swing-in does not start the record";
    EXPECT_FALSE(state().swinging);

    disc_play(disc);
    finish_swing();
    EXPECT_EQ(state().arm_angle, DISC_ARM_PLAY);
    EXPECT_TRUE(state().turning);
}

TEST_F(DiscTest, RotationStepsTwoDegreesAndNeverStoresZero)
{
    struct row_t {
        int32_t from;
        int32_t to;
    };
    const row_t cases[] = {{0, 20}, {1, 21}, {3560, 3580}, {3580, 1}, {3590, 10}, {1781, 1801}};
    for (const row_t &c : cases) {
        disc_set_angle(disc, c.from);
        disc_rotate_timer_cb(disc);
        EXPECT_EQ(state().disc_angle, c.to) << c.from;
    }
}

TEST_F(DiscTest, PicturesArePlacedAroundTheCentredRecord)
{
    page_size();
    EXPECT_EQ(disc_body_area(disc), QRect(24, 8, BODY, BODY));
    const QRect arm(24 + BODY / 2 + 42, 8 + 2, ARM_W, ARM_H);
    EXPECT_EQ(disc_arm_area(disc), arm);

    // Unturned arm: the clip is the area itself.
    for (const int32_t angle : {3600, 0, 7200}) {
        disc_arm_out_exec(disc, angle);
        EXPECT_EQ(disc_arm_clip(disc), arm) << angle;
    }
    // Turned arm: the bounding box of the turned area.
    struct row_t {
        int32_t angle;
    };
    for (const row_t c : {row_t{3400}, row_t{3500}, row_t{100}}) {
        disc_arm_out_exec(disc, c.angle);
        const double rad = c.angle / 10.0 * std::numbers::pi / 180;
        const double w = ARM_W * std::fabs(std::cos(rad)) + ARM_H * std::fabs(std::sin(rad));
        const double h = ARM_W * std::fabs(std::sin(rad)) + ARM_H * std::fabs(std::cos(rad));
        const QRect clip = disc_arm_clip(disc);
        EXPECT_NEAR(clip.width(), w, 2) << c.angle;
        EXPECT_NEAR(clip.height(), h, 2) << c.angle;
        EXPECT_TRUE(clip.contains(arm.topLeft() + QPoint(89, 12))) << "the pivot stays put";
    }
}

TEST_F(DiscTest, DrawsTheTurningRecordAndTheSwingingArm)
{
    page_size();
    const QImage rest = grab();
    EXPECT_EQ(rest.pixelColor(2, 2), ui_color(0x0000)) << "the corners show what is behind";
    const QPoint centre(24 + BODY / 2, 8 + BODY / 2);
    EXPECT_NE(rest.pixelColor(centre.x() - 20, centre.y()), ui_color(0x0000)) << "the record's label";

    // Half a turn moves the label's marker from above the centre to below it.
    const QPoint marker_top(centre.x(), centre.y() - 36);
    const QPoint marker_bottom(centre.x(), centre.y() + 36);
    disc_set_angle(disc, 1800);
    const QImage turned = grab();
    EXPECT_FALSE(alike(rest.pixelColor(marker_top), turned.pixelColor(marker_top)));
    EXPECT_TRUE(alike(rest.pixelColor(marker_top), turned.pixelColor(marker_bottom)));
    disc_set_angle(disc, 0);

    // The arm's head lies over the record when playing and away from it at rest.
    const QPoint head = disc_arm_area(disc).topLeft() + QPoint(31, 167);
    disc_play(disc);
    finish_swing();
    const QImage playing = grab();
    disc_stop(disc);
    finish_swing();
    const QImage stopped = grab();
    EXPECT_FALSE(alike(playing.pixelColor(head), stopped.pixelColor(head)));
    EXPECT_EQ(stopped.pixelColor(head), rest.pixelColor(head));
}

// At the size the player page gives it, nothing of the turntable reaches its border: the arm's
// picture stays whole inside the widget at rest, while it swings and while playing (a
// picture cut by the widget's edge leaves ink on the outermost row or column).
TEST_F(DiscTest, ArmStaysInsideTheWidgetAtRestAndWhilePlaying)
{
    page_size();
    for (const int32_t angle : {DISC_ARM_REST, 3450, 3500, 3550, DISC_ARM_PLAY}) {
        disc_arm_out_exec(disc, angle);
        QImage img(disc->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        disc->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        int32_t on_border = 0;
        for (int32_t y = 0; y < img.height(); ++y)
            for (int32_t x = 0; x < img.width(); ++x)
                if ((x == 0 || y == 0 || x == img.width() - 1 || y == img.height() - 1) &&
                    qAlpha(img.pixel(x, y)) > 40)
                    ++on_border;
        EXPECT_EQ(on_border, 0) << "arm at " << angle;
    }
}
