// What the link tells the screen: the link went up or down, and whether the device list is
// open (the watchdog then leaves the status reads out). The user interface installs its slots
// once at start; an empty slot does nothing (or answers false), so the core never checks.
#pragma once

#include <cstdint>

struct link_events_t {
    // Every up (1) and down (0) edge of the link.
    void (*state_changed)(uint8_t online) = nullptr;
    // The device list is open: no status reads meanwhile.
    bool (*discovery_open)() = nullptr;
};

// Copies the record; empty slots do nothing. nullptr makes every slot do nothing.
void link_events_install(const link_events_t *events);
// The installed record, every slot callable.
const link_events_t &link_events();
