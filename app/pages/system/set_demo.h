// set_demo: two buttons that start and stop the mixer's demonstration mode with fixed link
// frames, sent as they stand without acknowledgement or retry.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/ui/page.h"

constexpr int32_t SET_DEMO_FRAME_LEN = 9;
using set_demo_frame_t = std::array<uint8_t, SET_DEMO_FRAME_LEN>;
extern const set_demo_frame_t SET_DEMO_START_FRAME;
extern const set_demo_frame_t SET_DEMO_STOP_FRAME;

struct set_demo_t {
    QWidget *obj;
    QWidget *start_btn;
    QLabel *start_label;
    QWidget *stop_btn;
    QLabel *stop_label;
};

extern const page_desc_t set_demo_page_desc;

void set_demo_create(QWidget *page, int32_t id);
void set_demo_button_cb(set_demo_t *rec, QWidget *btn);
