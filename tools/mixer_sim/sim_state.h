// What the simulated mixer holds: its parameter values, the 16 scenes with their texts and
// names, the 60 channel names, the key=value settings, the scene being transferred and the
// identity it claims.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/model/param_desc.h"
#include "app/protocol/msg_type.h"

// Parameters the mixer itself keeps in step with its state.
constexpr uint16_t SIM_PARAM_CURRENT_SCENE = 2971;
constexpr uint16_t SIM_PARAM_LOCK = 3085;

using sim_values_t = std::array<uint16_t, PARAM_COUNT>;
using sim_texts_t = std::array<std::string, MSG_CHAN_NAME_COUNT>;

struct sim_scene_t {
    sim_values_t values{};
    sim_texts_t texts;  // the channel names stored with the scene
    std::string name;
};

struct sim_setting_t {
    std::string key;
    std::string value;
};

// A scene written block by block; it replaces scene `scene` on commit (0: nothing staged).
struct sim_xfer_t {
    int32_t scene = 0;
    sim_scene_t data;
};

struct sim_state_t {
    sim_values_t values{};
    sim_values_t defaults{};
    sim_values_t limits{};  // the largest value each parameter takes; a larger one is cut to it
    std::array<bool, PARAM_COUNT> unanswered{};  // reads of these are left unanswered
    std::array<uint32_t, PARAM_COUNT> late_ms{};  // reads of these are answered this much later (0: at once)
    std::array<sim_scene_t, MSG_SCENE_COUNT> scenes;
    sim_texts_t chan_names;
    std::vector<sim_setting_t> settings;
    std::vector<sim_setting_t> initial_settings;  // what a factory reset returns to
    sim_xfer_t xfer;
    uint16_t device_code = MSG_DEVICE_CODE;
    uint8_t device_type = MSG_DEVICE_TYPE;
};

using sim_state_ptr = std::unique_ptr<sim_state_t>;

// A mixer fresh from the factory, answering to the given device name.
sim_state_ptr sim_state_create(const std::string &device_name);
// Values, scenes, names and settings back to what sim_state_create made; the identity stays.
void sim_state_factory_reset(sim_state_t &st);

// Value of a parameter; 0 above PARAM_ID_LAST.
uint16_t sim_state_get(const sim_state_t &st, uint16_t id);
// Stores a value; false (nothing stored) above PARAM_ID_LAST.
bool sim_state_set(sim_state_t &st, uint16_t id, uint16_t value);
// A value as the mixer takes it from a write: cut to the parameter's limit.
uint16_t sim_state_limited(const sim_state_t &st, uint16_t id, uint16_t value);
// Sets every meter word to the levels of the given step: each channel's level (signed dB in
// its byte of the word) climbs from SIM_METER_LOW_DB to SIM_METER_HIGH_DB a few dB per step
// and starts again, every channel out of step with the others. ids gets the meter words' ids.
void sim_state_step_meters(sim_state_t &st, uint32_t step, std::vector<uint16_t> &ids);
constexpr int32_t SIM_METER_LOW_DB = -40;
constexpr int32_t SIM_METER_HIGH_DB = 16;

// Key=value settings; an unknown key reads as empty and is not stored.
std::string sim_setting_get(const sim_state_t &st, const std::string &key);
bool sim_setting_known(const sim_state_t &st, const std::string &key);
bool sim_setting_set(sim_state_t &st, const std::string &key, const std::string &value);

// Scene 1..16; false for any other number.
bool sim_scene_valid(int32_t scene);
void sim_scene_save(sim_state_t &st, int32_t scene);
void sim_scene_call(sim_state_t &st, int32_t scene);
// The staged copy of scene 1..16 being written; staging starts from the scene's stored content.
sim_scene_t &sim_xfer_stage(sim_state_t &st, int32_t scene);
void sim_xfer_commit(sim_state_t &st, int32_t scene);

// A name or text as received: at most MSG_NAME_MAX bytes, ended early by a 0 byte.
std::string sim_name_from(const uint8_t *bytes, int32_t length);
