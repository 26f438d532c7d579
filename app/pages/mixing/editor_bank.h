// editor_bank: what the channel editors' fader banks share. Each editor builds and fills its
// own strips with the channels it shows and marks each strip with its channel; a bank strip
// shows the name and the level, on and solo words of its channel, and touching it writes them
// through the model. While a bank fader writes, the echo of its own level does not move it back.
#pragma once

#include <QWidget>

#include <cstdint>

class strip_t;

struct editor_bank_t {
    uint8_t dragging; // a bank fader is writing drag_id
    uint16_t drag_id; // PARAM_ID_NONE when none
};

void editor_bank_init(editor_bank_t *bank);
// Marks a bank strip with the channel it shows, or with none (type 0).
void editor_bank_set_chan(QWidget *strip, uint8_t type, uint8_t index);
// The channel a bank strip shows; false when it shows none.
bool editor_bank_chan(const QWidget *strip, uint8_t *type, uint8_t *index);
// A channel was renamed: a strip of that channel shows the name, or the built-in name when the
// name is empty.
void editor_bank_name_changed(strip_t *strip, uint8_t slot, const char *name);
// A shown strip of a channel takes the channel's name as the model holds it.
void editor_bank_show_name(strip_t *strip);
// A changed word of the channel a bank strip shows: its on, level or solo word reaches the strip.
void editor_bank_show(const editor_bank_t *bank, strip_t *strip, uint16_t id, uint16_t value, uint8_t code);
// A bank strip was touched: MUTE flips its channel's on word, SOLO sets its solo as the strip
// now shows, the fader writes its level. A strip of no channel writes nothing.
void editor_bank_strip(editor_bank_t *bank, QWidget *strip, uint8_t part);
