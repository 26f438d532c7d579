// set_copy: the settings page that copies one input channel onto several input channels or
// one AUX bus onto several AUX buses with the model's channel copiers; while the writes of a
// copy wait for their acknowledgement (copy_busy), the page refuses further copies.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/ui/page.h"
#include "app/widgets/toggle.h"

constexpr int32_t SET_COPY_INPUT_TARGETS = 16;
constexpr int32_t SET_COPY_OUTPUT_TARGETS = 8;
constexpr int32_t SET_COPY_WAIT_MS = 1000;
constexpr int32_t SET_COPY_CLEAR_MS = 1000;
constexpr int32_t SET_COPY_SQUARE_MS = 50;
constexpr uint16_t SET_COPY_REQUEST_ID = 2971;
// Object names of the sources' open lists.
constexpr const char *SET_COPY_IN_LIST_NAME = "in_src_list";
constexpr const char *SET_COPY_OUT_LIST_NAME = "out_src_list";

// The page record.
struct set_copy_t {
    QWidget *obj;
    QWidget *in_section;
    QLabel *in_title;
    QLabel *in_src_caption;
    QComboBox *in_src;
    QLabel *in_tgt_caption;
    std::array<toggle_t *, SET_COPY_INPUT_TARGETS> in_targets;
    QLabel *in_status;
    toggle_t *in_copy;
    QWidget *out_section;
    QLabel *out_title;
    QLabel *out_src_caption;
    QComboBox *out_src;
    QLabel *out_tgt_caption;
    std::array<toggle_t *, SET_COPY_OUTPUT_TARGETS> out_targets;
    QLabel *out_status;
    toggle_t *out_copy;
    QTimer *wait_timer;   // 1000 ms, while a copy's writes are pending
    QTimer *square_timer; // 50 ms, one-shot
};

extern const page_desc_t set_copy_page_desc;

void set_copy_create(QWidget *page, int32_t id);
int32_t set_copy_enter(QWidget *page);

// Handlers: a tap on a COPY button or a target, a target's resize, and the timers.
void set_copy_button_cb(set_copy_t *rec, QWidget *btn);
void set_copy_resize_cb(set_copy_t *rec);
void set_copy_square_timer_cb(set_copy_t *rec);
void set_copy_wait_timer_cb(set_copy_t *rec, QLabel *label);
void set_copy_clear_timer_cb(void *user_a, void *user_b);
