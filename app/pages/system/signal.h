// signal: the settings page of the mixer's signal generator (on/off, white noise, pink noise
// or sine wave, frequency and volume on one fader, and the outputs it feeds: AUX1-AUX8, LEFT,
// RIGHT). Everything it shows comes from the generator's parameters.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/ui/choice_group.h"
#include "app/ui/page.h"
#include "app/widgets/toggle.h"

class fader_t;

constexpr uint16_t SIGNAL_ID_ON = 2769;
constexpr uint16_t SIGNAL_ID_TYPE = 2770;
constexpr uint16_t SIGNAL_ID_FREQ = 2771;
constexpr uint16_t SIGNAL_ID_VOLUME = 2772;
constexpr uint16_t SIGNAL_ID_OUT_FIRST = 2773; // AUX1..AUX8, then LEFT, RIGHT
constexpr uint16_t SIGNAL_ID_LAST = 2782;
constexpr int32_t SIGNAL_TYPE_COUNT = 3;
constexpr int32_t SIGNAL_OUT_COUNT = 10;
constexpr int16_t SIGNAL_TARGET_NONE = -1;
constexpr uint16_t SIGNAL_OUT_ON = 1200;
constexpr int32_t SIGNAL_REFRESH_MS = 50;

struct signal_t {
    QWidget *obj;
    toggle_t *onoff;
    std::array<QWidget *, SIGNAL_TYPE_COUNT> types; // white, pink, sine
    toggle_t *freq;
    toggle_t *volume;
    choice_group_ptr_t type_group;
    choice_group_ptr_t target_group;
    std::array<QWidget *, SIGNAL_OUT_COUNT> outs;
    fader_t *fader;
    int16_t target;    // SIGNAL_ID_FREQ, SIGNAL_ID_VOLUME or SIGNAL_TARGET_NONE
    uint8_t writing;   // set while the page writes the target from the fader
    QTimer *refresh_timer;
};

extern const page_desc_t signal_page_desc;

void signal_create(QWidget *page, int32_t id);
int32_t signal_enter(QWidget *page);
void signal_encoder(QWidget *page, uint16_t encoder, int16_t delta);
void signal_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);

// Handlers and the refresher.
void signal_onoff_cb(signal_t *rec, QWidget *btn);
void signal_type_cb(choice_group_t *group, QWidget *obj);
void signal_target_cb(choice_group_t *group, QWidget *obj);
void signal_slider_cb(signal_t *rec);
void signal_refresh_timer_cb(signal_t *rec);
void signal_refresh(signal_t *rec);
