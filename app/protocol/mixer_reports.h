// What the mixer reports for the screen: its lock state, its name, firmware and scene-key
// lock, the Wi-Fi names it sees and every other key=value answer. Installed once at start by
// the user interface; an empty slot does nothing.
#pragma once

#include <cstdint>

struct mixer_reports_t {
    // The mixer was locked (1: the lock dialog opens in unlock mode) or unlocked (0: it closes).
    void (*lock_state)(uint8_t locked) = nullptr;
    void (*device_name)(const char *name) = nullptr;
    void (*firmware)(const char *version) = nullptr;
    void (*scene_key_lock)(uint8_t on) = nullptr;
    // Wi-Fi names: `count` names separated by 0 bytes within `length` bytes.
    void (*ssid_list)(const char *names, int32_t length, int32_t count) = nullptr;
    // Any other key=value answer of a read.
    void (*setting)(const char *key, const char *value) = nullptr;
};

// Copies the record; empty slots do nothing. nullptr makes every slot do nothing.
void mixer_reports_install(const mixer_reports_t *reports);
// The installed record, every slot callable.
const mixer_reports_t &mixer_reports();
