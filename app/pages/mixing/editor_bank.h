// editor_bank: what the channel editors' fader banks share. Each editor builds and fills its
// own strips with the channels it shows; a bank strip shows the level, on and solo words of its
// channel, and touching it writes them through the model. While a bank fader writes, the echo
// of its own level does not move it back.
#pragma once

#include <QWidget>

#include <cstdint>

struct editor_bank_t {
    uint8_t dragging; // a bank fader is writing drag_id
    uint16_t drag_id; // PARAM_ID_NONE when none
};

void editor_bank_init(editor_bank_t *bank);
// A changed word of the channel a bank strip shows: its on, level or solo word reaches the strip.
void editor_bank_show(const editor_bank_t *bank, QWidget *strip, uint16_t id, uint16_t value, uint8_t code);
// A bank strip of the channel (type, index) was touched: MUTE flips its on word, SOLO sets its
// solo as the strip now shows, the fader writes its level.
void editor_bank_strip(editor_bank_t *bank, QWidget *strip, uint8_t part, uint8_t type, uint8_t index);
