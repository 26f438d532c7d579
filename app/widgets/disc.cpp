// The player's turntable: the record's rotation timer, the arm's swing and the drawing of the
// three turntable pictures.
#include "app/widgets/disc.h"

#include <QPainter>
#include <QTransform>
#include <array>
#include <future>
#include <memory>
#include <optional>

#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

namespace {

// Draws a turntable from three shared pictures and animates it with one timer and one animation
// per widget. disc_play swings the arm in, and disc_arm_in_exec starts the rotation timer when the
// arm reaches DISC_ARM_PLAY; disc_stop halts the timer and swings the arm back. Both paths only
// change the angles and ask for a repaint, and paintEvent does the drawing. The pictures are
// decoded on a worker thread, so code here reaches them through disc_img, which waits for that
// thread first.
constexpr int16_t DISC_SIZE_DEF = 96;

// The values index both disc_img_paths and disc_imgs, so the paths must stay in this order;
// DISC_IMG_COUNT gives the size of both arrays.
enum disc_img_t : uint8_t { DISC_IMG_BODY, DISC_IMG_MASK, DISC_IMG_ARM, DISC_IMG_COUNT };

constexpr std::array<const char *, DISC_IMG_COUNT> disc_img_paths = {
    "res/media/img_disc_body.png",
    "res/media/img_disc_mask.png",
    "res/media/img_disc_tonearm.png",
};

// Read on the first creation and decoded there on a thread of its own (a turntable is built
// with the first pages but drawn only when the player is shown), waited for when a turntable
// is first drawn or measured; kept for the whole run, shared by every turntable.
std::array<std::unique_ptr<res_img_t>, DISC_IMG_COUNT> disc_imgs;
// Declared after disc_imgs and therefore destroyed before it. A future from std::async waits for
// its thread when destroyed, so the array outlives the thread that writes to it.
std::future<void> disc_imgs_decoding;
bool disc_imgs_loaded = false;

void disc_imgs_load()
{
    if (disc_imgs_loaded)
        return;
    // Set before reading, so a missing file is not tried again by the next turntable.
    disc_imgs_loaded = true;
    std::array<std::optional<QByteArray>, DISC_IMG_COUNT> files;
    for (size_t i = 0; i < files.size(); ++i)
        files[i] = res_img_read(res_path(disc_img_paths[i]));
    // The file contents move into the thread, which is then the only one to touch disc_imgs until
    // disc_imgs_wait returns. A file that was not read leaves its slot null.
    disc_imgs_decoding = std::async(std::launch::async, [files = std::move(files)] {
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i])
                disc_imgs[i] = res_img_decode(*files[i]);
    });
}

void disc_imgs_wait()
{
    // get() leaves the future invalid, so only the first wait can block; later calls return at
    // once, as do calls made before loading.
    if (disc_imgs_decoding.valid())
        disc_imgs_decoding.get();
}

const res_img_t *disc_img(disc_img_t img)
{
    disc_imgs_wait();
    return disc_imgs[img].get();
}

// A missing picture counts as 0 x 0, which keeps the area calculations valid; disc_draw_img skips
// it.
QSize disc_img_size(disc_img_t img)
{
    const res_img_t *r = disc_img(img);
    return r ? QSize(r->w, r->h) : QSize(0, 0);
}

// A picture of the size of its image, centred in the widget.
QRect disc_centred_area(const disc_t *disc, disc_img_t img)
{
    const QSize size = disc_img_size(img);
    return {(disc->width() - size.width()) / 2, (disc->height() - size.height()) / 2, size.width(), size.height()};
}

// The picture turned about pivot (relative to its area) by angle (0.1 degree), drawn within clip.
void disc_draw_img(QPainter *p, disc_img_t img, const QRect &area, int32_t angle, QPointF pivot, const QRect &clip)
{
    const res_img_t *r = disc_img(img);
    const QRect visible = clip.intersected(p->clipBoundingRect().toAlignedRect());
    if (!r || visible.isEmpty())
        return;
    p->save();
    // The clip must be set before the painter is moved and turned, or it would turn with the
    // picture.
    p->setClipRect(visible);
    p->translate(QPointF(area.topLeft()) + pivot);
    p->rotate(angle / 10.0);
    // The origin now lies on the pivot, so drawing at -pivot keeps that point of the picture fixed
    // while the rest turns about it. An angle of 450 is 45 degrees.
    p->drawImage(-pivot, r->image);
    p->restore();
}

} // namespace

// The handler is set before start(), because the animation can deliver values as soon as it
// starts. The arm's present angle is not consulted; the swing begins at from.
void disc_t::swing(int32_t from, int32_t to, void (*exec)(disc_t *, int32_t))
{
    arm_anim.stop();
    arm_exec = exec;
    arm_anim.setStartValue(from);
    arm_anim.setEndValue(to);
    arm_anim.start();
}

disc_t::disc_t(QWidget *parent) : QWidget(parent)
{
    rotate_timer.setInterval(DISC_ROTATE_MS);
    connect(&rotate_timer, &QTimer::timeout, this, [this] { disc_rotate_timer_cb(this); });
    arm_anim.setDuration(DISC_ARM_MS);
    arm_anim.setEasingCurve(QEasingCurve::Linear);
    connect(&arm_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (arm_exec)
            arm_exec(this, v.toInt());
    });
}

// Even a turntable that was never drawn waits here for the decoding to finish.
disc_t::~disc_t()
{
    disc_imgs_wait();
}

disc_t *disc_create(QWidget *parent)
{
    disc_imgs_load();
    auto *disc = new disc_t(parent);
    ui_set_size(disc, DISC_SIZE_DEF, DISC_SIZE_DEF);
    ui_set_bg(disc, UI_COLOR_BLACK, UI_OPA_TRANSP);
    ui_set_border(disc, 0, UI_COLOR_BLACK, UI_OPA_TRANSP);
    return disc;
}

void disc_play(disc_t *disc)
{
    if (!disc)
        return;
    // The rotation timer is not started here but by the handler, while playing is true from the
    // moment of the request.
    disc->swing(DISC_ARM_REST, DISC_ARM_PLAY, disc_arm_in_exec);
    disc->playing = true;
}

void disc_stop(disc_t *disc)
{
    if (!disc)
        return;
    // The record stops before the arm lifts. disc_angle is kept, so the next play goes on from the
    // same position.
    disc->rotate_timer.stop();
    disc->swing(DISC_ARM_PLAY, DISC_ARM_REST, disc_arm_out_exec);
    disc->playing = false;
}

void disc_rotate_timer_cb(disc_t *disc)
{
    disc->disc_angle = (disc->disc_angle + DISC_ROTATE_STEP) % DISC_FULL_TURN;
    // A step that completes the turn exactly is stored as 1, so the timer does not leave an angle
    // of 0; disc_set_angle still can.
    if (disc->disc_angle == 0)
        disc->disc_angle = 1;
    disc->update();
}

void disc_arm_in_exec(disc_t *disc, int32_t value)
{
    disc->arm_angle = value;
    if (value >= DISC_ARM_PLAY)
        disc->rotate_timer.start();
    disc->update();
}

void disc_arm_out_exec(disc_t *disc, int32_t value)
{
    disc->arm_angle = value;
    disc->update();
}

disc_state_t disc_get_state(const disc_t *disc)
{
    if (!disc)
        return {};
    // playing and the timer's activity are given separately because they can differ, for instance
    // while the arm is still swinging in.
    return {disc->disc_angle,
            disc->arm_angle,
            disc->playing,
            disc->rotate_timer.isActive(),
            disc->rotate_timer.interval(),
            !disc->rotate_timer.isSingleShot(),
            disc->arm_anim.state() == QAbstractAnimation::Running};
}

void disc_set_angle(disc_t *disc, int32_t angle)
{
    if (!disc)
        return;
    // The remainder of a negative number is negative in C++, hence the added turn and second
    // remainder. With a full turn of 3600, -100 becomes 3500 and 3700 becomes 100.
    disc->disc_angle = (angle % DISC_FULL_TURN + DISC_FULL_TURN) % DISC_FULL_TURN;
    disc->update();
}

void disc_set_swing_time(disc_t *disc, int32_t ms)
{
    // Jumps within the current swing, with the time held to its duration. The resulting value goes
    // through the swing's handler, so jumping to the end of a swing in also starts the record.
    if (disc)
        disc->arm_anim.setCurrentTime(ms);
}

QRect disc_body_area(const disc_t *disc)
{
    return disc_centred_area(disc, DISC_IMG_BODY);
}

// Placed from the horizontal middle and the top edge of the record, so the arm follows when the
// widget's size changes.
QRect disc_arm_area(const disc_t *disc)
{
    const QRect body = disc_body_area(disc);
    const QSize size = disc_img_size(DISC_IMG_ARM);
    return {body.left() + body.width() / 2 + DISC_ARM_OFS_X, body.top() + DISC_ARM_OFS_Y, size.width(),
            size.height()};
}

QRect disc_arm_clip(const disc_t *disc)
{
    const QRect area = disc_arm_area(disc);
    if (disc->arm_angle % DISC_FULL_TURN == 0)
        return area;
    // The bounding box of the turned arm, rounded outwards to whole pixels. The transform steps
    // apply last to first: pivot to the origin, turn, then back. Clipping to the unturned area
    // would cut off the parts that swing outside it.
    const QPointF pivot = QPointF(area.topLeft()) + QPointF(DISC_ARM_PIVOT_X, DISC_ARM_PIVOT_Y);
    QTransform turn;
    turn.translate(pivot.x(), pivot.y());
    turn.rotate(disc->arm_angle / 10.0);
    turn.translate(-pivot.x(), -pivot.y());
    return turn.mapRect(QRectF(area)).toAlignedRect();
}

void disc_t::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // disc_draw_img intersects with the painter's clip, and clipBoundingRect() is empty when none
    // is set, so nothing would be drawn without this line.
    p.setClipRect(rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect body = disc_body_area(this);
    const QPointF body_pivot(body.width() / 2, body.height() / 2);
    // The record turns inside its unturned area, which cuts off corners that would swing beyond
    // it. The mask is then drawn unturned over it and the arm last, on top of both.
    disc_draw_img(&p, DISC_IMG_BODY, body, disc_angle, body_pivot, body);
    const QRect mask = disc_centred_area(this, DISC_IMG_MASK);
    disc_draw_img(&p, DISC_IMG_MASK, mask, 0, QPointF(mask.width() / 2, mask.height() / 2), mask);
    disc_draw_img(&p, DISC_IMG_ARM, disc_arm_area(this), arm_angle, QPointF(DISC_ARM_PIVOT_X, DISC_ARM_PIVOT_Y),
                  disc_arm_clip(this));
}
