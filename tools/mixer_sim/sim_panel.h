// The simulated front panel: keys, faders and encoders sent to the program as panel event
// frames from console commands, and the LED words and motor-fader positions the program
// sends back in update frames, recorded so that the console can show them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/protocol/surface.h"
#include "tools/mixer_sim/sim.h"

// LED words 0-5 hold LEDs 0-86; faders 0-9 are the eight strips and the two mains.
constexpr int32_t SIM_PANEL_LED_WORDS_SHOWN = 6;
constexpr int32_t SIM_PANEL_FADERS_SHOWN = 10;

struct sim_panel_t {
    std::array<uint16_t, SURFACE_LED_WORD_COUNT> led_words{};
    std::array<uint16_t, SURFACE_FADER_COUNT> fader_pos{};  // motor target or last hand position
    uint64_t updates = 0;                                   // update frames received
};

// Records the pairs of an update frame (type 99) the program sent.
void sim_panel_on_update(const uint8_t *frame, int32_t length);

// True for the console commands of the panel: key, fader, encoder and panel.
bool sim_panel_is_command(const std::string &cmd);
// Runs one of them and returns its answer line.
std::string sim_panel_command(sim_t &sim, const std::vector<std::string> &words);
