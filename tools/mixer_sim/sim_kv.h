// The simulated mixer's key=value text service: reads of settings, writes of settings, and
// the commands (a first line "CMD=NAME") that are answered with a RESULT line.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mixer_sim/sim_state.h"

// Result values of a command's "RESULT" line.
constexpr const char *SIM_KV_RESULT_OK = "OK";
constexpr const char *SIM_KV_RESULT_ERR = "ERR";

// The answer to a key=value text received with message type `type` (MSG_KV_READ or
// MSG_KV_WRITE); it goes back with the same type. Empty when there is nothing to answer.
std::string sim_kv_answer(sim_state_t &st, const char *text, int32_t length, uint8_t type);
