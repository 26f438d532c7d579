// Console commands of the simulator, one per line on standard input, each answered with one
// line on standard output ("ok", a value, the counters, or "error: ...").
#pragma once

#include <cstdint>
#include <string>

#include "tools/mixer_sim/sim.h"

void sim_cmd_run(sim_t &sim, const std::string &line);

// "CODE:TYPE", each a number in C notation (0xE001:0x23); false when malformed.
bool sim_cmd_parse_model(const char *text, uint16_t &code, uint8_t &type);
// A whole number in C notation no larger than max.
bool sim_cmd_parse_uint(const char *text, unsigned long max, unsigned long &out);
// The answer line to an argument refused: "error: bad WHAT 'TEXT' (WHY)".
std::string sim_cmd_bad(const std::string &what, const std::string &text, const std::string &why);
// Prints one line on standard output at once.
void sim_say(const std::string &line);
