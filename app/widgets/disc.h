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

class disc_t : public QWidget {
    Q_OBJECT
public:
    explicit disc_t(QWidget *parent);

    int32_t disc_angle = 0;  // 0.1 degree
    int32_t arm_angle = DISC_ARM_REST;
    QTimer rotate_timer;
    uint8_t playing = 0;
    // The arm's swing and the step it calls with every new angle.
    QVariantAnimation arm_anim;
    void (*arm_exec)(disc_t *disc, int32_t value) = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

disc_t *disc_create(QWidget *parent);
// Swings the arm onto the record; the record starts turning once the arm has arrived.
void disc_play(QWidget *disc);
// Stops the record at once and swings the arm back to rest.
void disc_stop(QWidget *disc);

// One step of the record's rotation timer.
void disc_rotate_timer_cb(disc_t *disc);
// Steps of the arm's swing onto the record and back.
void disc_arm_in_exec(disc_t *disc, int32_t value);
void disc_arm_out_exec(disc_t *disc, int32_t value);

// Geometry relative to the widget: the record body's area (centred), the arm picture's
// unturned area, and the clip the arm is drawn with at its current angle. An area is empty
// when its picture cannot be read; the widget then draws nothing for that picture.
QRect disc_body_area(const disc_t *disc);
QRect disc_arm_area(const disc_t *disc);
QRect disc_arm_clip(const disc_t *disc);
