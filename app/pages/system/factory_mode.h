// factory_mode: the service page that opens or closes every level and send of the mixer at
// once, for testing the audio path; and set_demo, the page that starts and stops the mixer's
// demonstration mode.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/ui/page.h"
#include "app/widgets/button.h"

constexpr uint16_t FACTORY_MODE_OPEN_VALUE = 1200; // 0.0 dB, flags clear
constexpr uint16_t FACTORY_MODE_CLOSE_VALUE = 0;   // minus infinity, flags clear

struct factory_mode_t {
    QWidget *obj;
    button_t *open_btn;
    button_t *close_btn;
};

extern const page_desc_t factory_mode_page_desc;

void factory_mode_create(QWidget *page, int32_t id);
void factory_mode_button_cb(factory_mode_t *rec, QWidget *btn);
// Writes value (quietly) to every level and send word the page controls, in its fixed order.
void factory_mode_write_all(uint16_t value);
