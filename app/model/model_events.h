// What the model tells the screen: a stored value, a scene name or a channel name changed, and
// the level a fader parameter now shows. The user interface installs its slots once at start;
// every slot left empty does nothing, so the core never checks for them. The parameter store's
// page_notify_param and app_navbar_feed_param report its changes through these slots.
#pragma once

#include <cstdint>

struct model_events_t {
    // A stored value changed (pushed: 1 when the mixer sent it); the page on top shows it.
    void (*param_changed)(uint16_t id, uint16_t value, uint8_t pushed) = nullptr;
    void (*scene_name_changed)(int32_t scene, const char *name) = nullptr;
    void (*chan_name_changed)(int32_t index, const char *name) = nullptr;
    // A fader level (dB) of a channel, for the navigation bar.
    void (*level_changed)(uint8_t chan_type, uint8_t chan_index, float db) = nullptr;
};

// Copies the record; empty slots do nothing. nullptr makes every slot do nothing.
void model_events_install(const model_events_t *events);
// The installed record, every slot callable.
const model_events_t &model_events();
