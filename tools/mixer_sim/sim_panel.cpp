// The simulated front panel's console commands and its record of what the program shows on it.
#include "tools/mixer_sim/sim_panel.h"

#include <cstdio>

#include "app/protocol/util.h"
#include "tools/mixer_sim/sim_cmd.h"
#include "tools/mixer_sim/sim_transport.h"

namespace {

// Turns console words into panel event frames and keeps a record of what the program last set on
// the panel. A command goes through sim_panel_command to its handler, which checks the word count
// and each number before sim_panel_send builds the frame and hands it to the transport. In the
// other direction sim_panel_on_update stores LED words and motor positions from received frames.
// Both directions meet in this one record, and the report prints it without changing it.
sim_panel_t sim_panel;

// The mask doubles as the highest key number, so a number that passes the check has no bit outside
// it.
constexpr unsigned long SIM_PANEL_KEY_MAX = SURFACE_KEY_NUMBER_MASK;
constexpr long SIM_PANEL_STEP_MIN = -32768;
constexpr long SIM_PANEL_STEP_MAX = 32767;

// A signed whole number within min..max.
bool sim_panel_parse_step(const std::string &text, long &out)
{
    const bool negative = !text.empty() && text[0] == '-';
    unsigned long magnitude = 0;
    // The limit is 32768, one above the largest positive step, so that the magnitude of "-32768"
    // gets through. A plain "32768" gets through as well and is turned down by the range check
    // below.
    if (!sim_cmd_parse_uint(text.c_str() + (negative ? 1 : 0), static_cast<unsigned long>(SIM_PANEL_STEP_MAX) + 1,
                            magnitude))
        return false;
    const long v = negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
    if (v < SIM_PANEL_STEP_MIN || v > SIM_PANEL_STEP_MAX)
        return false;
    out = v;
    return true;
}

std::string sim_panel_send(sim_t &sim, uint16_t id, uint16_t value)
{
    sim_transport_panel_event(sim, sim_proto_panel_event(id, value));
    return "ok";
}

std::string sim_panel_key(sim_t &sim, const std::vector<std::string> &w)
{
    unsigned long key = 0;
    // The command word itself counts, so two words are a short press and three a long one.
    if (w.size() != 2 && w.size() != 3)
        return "error: key takes N [long]";
    if (!sim_cmd_parse_uint(w[1].c_str(), SIM_PANEL_KEY_MAX, key))
        return sim_cmd_bad("key", w[1], "keys are 0-" + std::to_string(SIM_PANEL_KEY_MAX));
    const bool long_press = w.size() == 3;
    if (long_press && w[2] != "long")
        return sim_cmd_bad("press", w[2], "long, or nothing for a short press");
    const auto code = static_cast<uint16_t>(key | (long_press ? SURFACE_KEY_LONG : 0));
    return sim_panel_send(sim, SURFACE_ID_KEY, code);
}

std::string sim_panel_fader(sim_t &sim, const std::vector<std::string> &w)
{
    unsigned long fader = 0;
    unsigned long value = 0;
    if (w.size() != 3)
        return "error: fader takes F V";
    if (!sim_cmd_parse_uint(w[1].c_str(), SURFACE_FADER_COUNT - 1, fader))
        return sim_cmd_bad("fader", w[1], "faders count from 0: 0-" + std::to_string(SURFACE_FADER_COUNT - 1));
    if (!sim_cmd_parse_uint(w[2].c_str(), 0xFFFF, value))
        return sim_cmd_bad("value", w[2], "values are 0-65535");
    // A hand move overwrites the recorded position, just as a later motor update overwrites the
    // hand move. The index is in range because the parse above was limited to SURFACE_FADER_COUNT
    // - 1.
    sim_panel.fader_pos[fader] = static_cast<uint16_t>(value);
    return sim_panel_send(sim, static_cast<uint16_t>(SURFACE_ID_FADER_FIRST + fader), static_cast<uint16_t>(value));
}

std::string sim_panel_encoder(sim_t &sim, const std::vector<std::string> &w)
{
    unsigned long encoder = 0;
    long step = 0;
    if (w.size() != 3)
        return "error: encoder takes E STEP";
    if (!sim_cmd_parse_uint(w[1].c_str(), SURFACE_ENCODER_COUNT - 1, encoder))
        return sim_cmd_bad("encoder", w[1], "encoders count from 0: 0-" + std::to_string(SURFACE_ENCODER_COUNT - 1));
    if (!sim_panel_parse_step(w[2], step))
        return sim_cmd_bad("step", w[2], "steps are -32768-32767");
    // The step travels as a 16-bit two's complement value: -1 is sent as 0xFFFF and -32768 as
    // 0x8000.
    return sim_panel_send(sim, static_cast<uint16_t>(SURFACE_ID_ENCODER_FIRST + encoder),
                          static_cast<uint16_t>(static_cast<int16_t>(step)));
}

// "panel leds=W0,...,W5 lit=N,... faders=F0,...,F9 updates=U"
std::string sim_panel_report()
{
    std::string out = "panel leds=";
    char buf[16];
    for (int32_t w = 0; w < SIM_PANEL_LED_WORDS_SHOWN; ++w) {
        std::snprintf(buf, sizeof buf, "%s0x%04X", w ? "," : "", sim_panel.led_words[static_cast<size_t>(w)]);
        out += buf;
    }
    out += " lit=";
    bool first = true;
    // LED n is bit n % 16 of word n / 16, lowest bit first: LED 20 is bit 4 of word 1.
    for (int32_t n = 0; n < SIM_PANEL_LED_WORDS_SHOWN * 16; ++n) {
        if (!((sim_panel.led_words[static_cast<size_t>(n / 16)] >> (n % 16)) & 1u))
            continue;
        out += (first ? "" : ",") + std::to_string(n);
        first = false;
    }
    if (first)
        out += "none";
    out += " faders=";
    for (int32_t f = 0; f < SIM_PANEL_FADERS_SHOWN; ++f)
        out += (f ? "," : "") + std::to_string(sim_panel.fader_pos[static_cast<size_t>(f)]);
    out += " updates=" + std::to_string(sim_panel.updates);
    return out;
}

} // namespace

void sim_panel_on_update(const uint8_t *frame, int32_t length)
{
    ++sim_panel.updates;
    // Pairs start after three leading bytes and stop before the two closing ones. A 13-byte frame
    // has pairs at 3 and 7; an incomplete last pair is ignored, and ids in neither range below are
    // skipped.
    for (int32_t i = 3; i + 4 <= length - 2; i += 4) {
        const uint16_t id = util_load16_be(frame + i);
        const uint16_t value = util_load16_be(frame + i + 2);
        if (id >= SURFACE_ID_MOTOR_FIRST && id < SURFACE_ID_MOTOR_FIRST + SURFACE_FADER_COUNT)
            sim_panel.fader_pos[static_cast<size_t>(id - SURFACE_ID_MOTOR_FIRST)] = value;
        else if (id >= SURFACE_ID_LED_WORD_FIRST && id < SURFACE_ID_LED_WORD_FIRST + SURFACE_LED_WORD_COUNT)
            sim_panel.led_words[static_cast<size_t>(id - SURFACE_ID_LED_WORD_FIRST)] = value;
    }
}

bool sim_panel_is_command(const std::string &cmd)
{
    return cmd == "key" || cmd == "fader" || cmd == "encoder" || cmd == "panel";
}

// Needs at least one word, since w[0] is read unchecked. Whatever is not key, fader or encoder is
// handled as "panel", so callers ask sim_panel_is_command first.
std::string sim_panel_command(sim_t &sim, const std::vector<std::string> &w)
{
    if (w[0] == "key")
        return sim_panel_key(sim, w);
    if (w[0] == "fader")
        return sim_panel_fader(sim, w);
    if (w[0] == "encoder")
        return sim_panel_encoder(sim, w);
    if (w.size() != 1)
        return "error: panel takes no arguments";
    return sim_panel_report();
}
