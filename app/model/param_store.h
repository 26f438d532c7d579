// The local copy of the mixer's parameters and the pending tables that tell the sync engine
// what to send and what to ask for. A write is stored at once, marked for sending, mirrored
// to the words that stereo links and mute and phantom groups tie to it, and reported to the
// page on top (page_notify_param, through the model's events); the frames themselves go out
// later from the sync engine.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_desc.h"
#include "app/model/sync_state.h"

constexpr int32_t SYNC_PARAM_WORDS = (PARAM_COUNT + 31) / 32;  // 107
constexpr int32_t SYNC_FADER_COUNT = 32;
constexpr uint16_t SYNC_FADER_POS_MASK = 0x3FFF;

// Level meters: requested only while meters are allowed, never passed to pages as changes.
constexpr param_id_t PARAM_METER_FIRST = 2;
constexpr param_id_t PARAM_METER_LAST = 53;

extern std::array<uint16_t, PARAM_COUNT> param_values;

// Writes: the value sent is the one in param_values at send time.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_bits;
extern uint8_t sync_write_any;
extern std::array<sync_state_t, PARAM_COUNT> sync_write_state;

extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_read_bits;
extern uint8_t sync_read_any;
extern std::array<sync_state_t, PARAM_COUNT> sync_read_state;

// Motor faders 0-31 of the front panel and the 14-bit position each is to take.
extern uint32_t sync_fader_bits;
extern uint8_t sync_fader_any;
extern std::array<sync_state_t, SYNC_FADER_COUNT> sync_fader_state;
extern std::array<uint16_t, SYNC_FADER_COUNT> sync_fader_pos;

// What the store tells the front panel, installed by the sync engine; empty slots do nothing
// (no fader, no scene call pending), nullptr empties them all.
struct param_store_watch_t {
    // A value was stored: the panel's LEDs and displays follow it (surface_param_changed).
    void (*stored)(uint16_t id, uint16_t value) = nullptr;
    // The panel's motor fader that shows the identifier, -1 for none (surface_fader_of_param).
    int32_t (*motor_fader_of)(uint16_t id) = nullptr;
    // A scene call is waiting for its answer: meters are not requested meanwhile.
    bool (*scene_call_pending)() = nullptr;
};
void param_store_watch(const param_store_watch_t *watch);

// The stored value; 0 for identifiers above PARAM_ID_LAST.
uint16_t param_get(uint16_t id);
// The stored value as its kind's display number.
double param_get_float(param_id_t id);
// Slider index of the stored value: nearest(number * scale); the decay factor's index.
int32_t param_get_index(param_id_t id);
// Stores without sending; returns the value, or 0 (nothing stored) for an identifier above PARAM_ID_LAST.
uint16_t param_store(uint16_t id, uint16_t value);
// Stores and marks the identifier for writing; identifiers above PARAM_ID_LAST are ignored.
void param_store_pending(uint16_t id, uint16_t value);

// The usual write of a page or the panel: stored, marked, mirrored and shown on the top page.
void param_set(uint16_t id, uint16_t value);
// The same write for a page that already shows the value: no page and no navigation bar is told.
void param_set_quiet(uint16_t id, uint16_t value);
void param_set_propagate(uint16_t id, uint16_t value, uint8_t notify);

// Set while the page that writes a value already shows it: page_notify_param stays silent.
extern uint8_t app_ui_is_writer;
// Tells the page shown at the top that a parameter changed (silent while app_ui_is_writer is set).
void page_notify_param(uint16_t id);
// Feeds a fader-level parameter to the navigation bar, when there is one.
void app_navbar_feed_param(uint16_t id);

// True while level meters may be requested: not switched off by option and no scene call pending.
bool param_meters_allowed();
// Marks an identifier for reading (again from the first try when it is pending).
void param_request(uint16_t id);
// param_request for first..last inclusive; nothing when last < first.
void param_request_range(uint16_t first, uint16_t last);

// True while a write of the identifier is waiting for its acknowledgement.
bool sync_write_pending(uint16_t id);

// Queues a motor-fader position (low 14 bits); faders outside 0-31 are ignored.
void sync_fader_mark(int32_t fader, uint16_t position);
// Drops a queued position: the panel's own fader moved.
void sync_fader_unmark(int32_t fader);
