// The turntable of the player page: a record that turns while a song plays and a tone arm
// that swings onto the record when playback starts and off it when playback stops. The
// widget draws three pictures itself (record body, the sheen mask over it, the arm); a timer
// turns the record and an animation swings the arm.
#pragma once

#include <QRect>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <cstdint>

// Angles in 0.1 degree: the arm rests off the record at 340 degrees and plays at 360.
constexpr int32_t DISC_ARM_REST = 3400;
constexpr int32_t DISC_ARM_PLAY = 3600;
constexpr int32_t DISC_FULL_TURN = 3600;
// The record turns 2 degrees every 80 ms (one turn in 14.4 s).
constexpr int32_t DISC_ROTATE_STEP = 20;
constexpr int32_t DISC_ROTATE_MS = 80;
constexpr int32_t DISC_ARM_MS = 500;
// The arm turns about this point of its picture.
constexpr int32_t DISC_ARM_PIVOT_X = 89;
constexpr int32_t DISC_ARM_PIVOT_Y = 12;
// The arm's bearing: right of the record's centre and below the record's top.
constexpr int32_t DISC_ARM_OFS_X = 42;
constexpr int32_t DISC_ARM_OFS_Y = 2;

// What the turntable shows and does now.
struct disc_state_t {
    int32_t disc_angle;  // 0.1 degree
    int32_t arm_angle;   // 0.1 degree
    bool playing;
    bool turning;        // the rotation timer runs
    int32_t turn_ms;     // its period
    bool turn_repeats;
    bool swinging;       // the arm's swing runs
};

class disc_t : public QWidget {
    Q_OBJECT
public:
    explicit disc_t(QWidget *parent);
    // Waits for the pictures' decoding, which must not outlive the application's turntables.
    ~disc_t() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend void disc_play(disc_t *disc);
    friend void disc_stop(disc_t *disc);
    friend void disc_rotate_timer_cb(disc_t *disc);
    friend void disc_arm_in_exec(disc_t *disc, int32_t value);
    friend void disc_arm_out_exec(disc_t *disc, int32_t value);
    friend QRect disc_arm_clip(const disc_t *disc);
    friend disc_state_t disc_get_state(const disc_t *disc);
    friend void disc_set_angle(disc_t *disc, int32_t angle);
    friend void disc_set_swing_time(disc_t *disc, int32_t ms);

    // Starts the arm's swing from one angle to the other; a swing still running is ended
    // first, so that only one of them moves the arm.
    void swing(int32_t from, int32_t to, void (*exec)(disc_t *, int32_t));

    int32_t disc_angle = 0;  // 0.1 degree
    int32_t arm_angle = DISC_ARM_REST;
    QTimer rotate_timer;
    bool playing = false;
    // The arm's swing and the step it calls with every new angle.
    QVariantAnimation arm_anim;
    void (*arm_exec)(disc_t *disc, int32_t value) = nullptr;
};

disc_t *disc_create(QWidget *parent);
// Swings the arm onto the record; the record starts turning once the arm has arrived.
void disc_play(disc_t *disc);
// Stops the record at once and swings the arm back to rest.
void disc_stop(disc_t *disc);

// One step of the record's rotation timer.
void disc_rotate_timer_cb(disc_t *disc);
// Steps of the arm's swing onto the record and back.
void disc_arm_in_exec(disc_t *disc, int32_t value);
void disc_arm_out_exec(disc_t *disc, int32_t value);

disc_state_t disc_get_state(const disc_t *disc);
// Turns the record to angle (0.1 degree, taken modulo a full turn) and repaints.
void disc_set_angle(disc_t *disc, int32_t angle);
// Moves the arm's last swing to ms after its start (its end or beyond finishes it), as the
// passing time would.
void disc_set_swing_time(disc_t *disc, int32_t ms);

// Geometry relative to the widget: the record body's area (centred), the arm picture's
// unturned area, and the clip the arm is drawn with at its current angle. An area is empty
// when its picture cannot be read; the widget then draws nothing for that picture.
QRect disc_body_area(const disc_t *disc);
QRect disc_arm_area(const disc_t *disc);
QRect disc_arm_clip(const disc_t *disc);
