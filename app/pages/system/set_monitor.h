// set_monitor: the headphone level with "-" and "+" buttons. The buttons step the level
// through the encoder slot of the page on top, so a tap is one encoder step.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>

#include "app/ui/page.h"
#include "app/widgets/button.h"

constexpr uint16_t SET_MONITOR_ID = 2767;
constexpr int32_t SET_MONITOR_REPEAT_MS = 20;

struct set_monitor_t {
    QWidget *obj;
    QLabel *caption; // "VOL:"
    QLabel *value;
    button_t *plus;
    button_t *minus;
    int16_t target;
};

extern const page_desc_t set_monitor_page_desc;

void set_monitor_create(QWidget *page, int32_t id);
int32_t set_monitor_enter(QWidget *page);
void set_monitor_encoder(QWidget *page, uint16_t encoder, int16_t delta);
void set_monitor_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);

// A short click on "-" or "+" (one step), and a repeat while one is held.
void set_monitor_minus_cb(set_monitor_t *rec, QWidget *btn);
void set_monitor_plus_cb(set_monitor_t *rec, QWidget *btn);
