// The console: change and inspect the simulated mixer while a program talks to it, switch
// faults on and off, and read the counters.
#include "tools/mixer_sim/sim_cmd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/linux/posix/plat.h"
#include "tools/mixer_sim/sim_media.h"
#include "tools/mixer_sim/sim_panel.h"

namespace {

// Turns a line of console text into a change or a reading of the simulator and prints the answer.
// sim_cmd_run splits the line at white space, sim_cmd_exec tries the panel commands, then media,
// then its own names, and the text it returns goes to sim_say. Arguments pass through small
// parsers that return false on bad text, and sim_cmd_bad words the refusal. Everything a command
// changes lives in the sim_t passed along, so a setting lasts until another command or other code
// changes it. Mixer values are stored first and pushed afterwards, because a push is given ids and
// no values.
const char *const SIM_CMD_HELP =
    "commands: set ID VALUE | get ID | push ID... | limit ID MAX | ignore FIRST[-LAST]|off | event ID VALUE | "
    "late FIRST[-LAST] MS|off | "
    "kv KEY=VALUE | pace BYTES[:MS]|off | burst COUNT FIRST[-LAST] | "
    "silent on|off | drop PCT [in|out] | dup PCT [in|out] | corrupt PCT [in|out] | delay MS|MIN-MAX[:PCT] [in|out] | "
    "model CODE:TYPE | key N [long] | fader F V (F from 0) | encoder E STEP (E from 0) | panel | "
    "media [disk in|out | usbaudio on|off | bt on|off | rec on|off | drop-next] | stats | help | "
    "quit (the end of the input, Ctrl-D, ends it too); "
    "panel events go to the first program still there that sent more than identity requests and heartbeats "
    "(to all while none has)";

// The most changes one burst makes, and the bits its values keep.
constexpr unsigned long SIM_BURST_MAX = 100000;
// A burst step wraps within 14 bits: 16383 goes to 0, and a value of 20000 left by `set` becomes
// 20001 - 16384 = 3617.
constexpr uint16_t SIM_BURST_VALUE_MASK = 0x3FFF;

// The longest hold of a late answer, as for a delay.
constexpr unsigned long SIM_CMD_LATE_MAX_MS = 600000;

// Has to stay above SIM_CMD_RANGE_RULE, which is built from it: strings at file level are
// initialised in the order they are defined.
const std::string SIM_CMD_ID_RANGE = "ids are 0-" + std::to_string(PARAM_ID_LAST);
const std::string SIM_CMD_VALUE_RANGE = "values are 0-65535";

// Checks the bound on the wide number before narrowing it, so a too large id is refused instead of
// wrapping to another one. On false, id keeps its old value.
bool sim_cmd_id(const std::string &text, uint16_t &id)
{
    unsigned long v = 0;
    if (!sim_cmd_parse_uint(text.c_str(), PARAM_ID_LAST, v))
        return false;
    id = static_cast<uint16_t>(v);
    return true;
}

// Takes the full 16 bits. The `event` command also parses its id with this, since panel event ids
// are not bound by PARAM_ID_LAST.
bool sim_cmd_value(const std::string &text, uint16_t &value)
{
    unsigned long v = 0;
    if (!sim_cmd_parse_uint(text.c_str(), 0xFFFF, v))
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

// A parameter id and a value; an error line when one is refused, else empty.
std::string sim_cmd_id_value(const std::string &id_text, const std::string &value_text, uint16_t &id, uint16_t &value)
{
    // The id is checked first, so it is the one named when both are bad. It may already be written
    // when the value is refused, so callers must return on a non-empty answer.
    if (!sim_cmd_id(id_text, id))
        return sim_cmd_bad("id", id_text, SIM_CMD_ID_RANGE);
    if (!sim_cmd_value(value_text, value))
        return sim_cmd_bad("value", value_text, SIM_CMD_VALUE_RANGE);
    return "";
}

// "FIRST" or "FIRST-LAST" of parameter ids; false when malformed.
bool sim_cmd_range(const std::string &text, uint16_t &first, uint16_t &last)
{
    const size_t dash = text.find('-');
    // Without a dash the first substr takes the whole text, so "5" gives 5 to 5. "5-" is refused
    // because the part after the dash is empty, and "1-2-3" because "2-3" is not a number.
    return sim_cmd_id(text.substr(0, dash), first) && sim_cmd_id(dash == std::string::npos ? text : text.substr(dash + 1), last) &&
           last >= first;
}

const std::string SIM_CMD_RANGE_RULE = "FIRST or FIRST-LAST, " + SIM_CMD_ID_RANGE + ", FIRST not above LAST";

// The counters, how many units an injected delay still holds back, how many pushes wait for
// their echo, and how many read answers are held back by `late`.
std::string sim_cmd_stats(const sim_counters_t &c, size_t held, size_t pushes_pending, size_t late_held)
{
    std::ostringstream out;
    out << "stats rx_frames=" << c.rx_frames << " tx_frames=" << c.tx_frames << " tx_bytes=" << c.tx_bytes
        << " writes_applied=" << c.writes_applied << " reads_answered=" << c.reads_answered
        << " pushes_sent=" << c.pushes_sent << " echoes_received=" << c.echoes_received
        << " heartbeats_answered=" << c.heartbeats_answered << " dropped_in=" << c.dropped_in
        << " dropped_out=" << c.dropped_out << " duplicated_in=" << c.duplicated_in
        << " duplicated_out=" << c.duplicated_out << " held=" << held << " pushes_pending=" << pushes_pending
        << " late_held=" << late_held;
    return out.str();
}

// The mixer's own change of one value, pushed to the programs in a frame of its own.
void sim_cmd_change(sim_t &sim, uint16_t id, uint16_t value)
{
    sim_state_set(*sim.state, id, value);
    std::vector<sim_frame_t> frames;
    sim_proto_push(*sim.state, {id}, frames);
    sim_transport_push(sim, frames);
}

// The answer line of one command.
std::string sim_cmd_exec(sim_t &sim, const std::vector<std::string> &w)
{
    // Needs at least one word, which sim_cmd_run ensures. The arguments are then w[1] to w[argc].
    const std::string &cmd = w[0];
    const size_t argc = w.size() - 1;
    uint16_t id = 0;
    uint16_t value = 0;
    std::string refused;
    // A name claimed by the panel never reaches the chain below, so a new command here must not
    // reuse one of those names.
    if (sim_panel_is_command(cmd))
        return sim_panel_command(sim, w);
    if (cmd == "media")
        return sim_media_console(sim, w, plat_tick_ms());
    if (cmd == "set") {
        if (argc != 2)
            return "error: set takes ID VALUE";
        // The assignment keeps the error text while testing it; an empty string means both
        // arguments were accepted.
        if (!(refused = sim_cmd_id_value(w[1], w[2], id, value)).empty())
            return refused;
        sim_cmd_change(sim, id, value);
        return "ok";
    }
    if (cmd == "get") {
        if (argc != 1)
            return "error: get takes ID";
        if (!sim_cmd_id(w[1], id))
            return sim_cmd_bad("id", w[1], SIM_CMD_ID_RANGE);
        return "value " + std::to_string(id) + " " + std::to_string(sim_state_get(*sim.state, id));
    }
    if (cmd == "push") {
        if (argc == 0)
            return "error: push takes ID...";
        // The whole list is parsed before any frame is built, so one bad id means nothing is
        // pushed.
        std::vector<uint16_t> ids;
        for (size_t i = 1; i <= argc; ++i) {
            if (!sim_cmd_id(w[i], id))
                return sim_cmd_bad("id", w[i], SIM_CMD_ID_RANGE);
            ids.push_back(id);
        }
        std::vector<sim_frame_t> frames;
        sim_proto_push(*sim.state, ids, frames);
        sim_transport_push(sim, frames);
        return "ok";
    }
    if (cmd == "burst") {
        // COUNT changes made at once, the ids of the range in turn, each one step up (14 bits,
        // wrapping) and pushed in a frame of its own, back to back.
        if (argc != 2)
            return "error: burst takes COUNT FIRST[-LAST]";
        unsigned long count = 0;
        uint16_t last = 0;
        if (!sim_cmd_parse_uint(w[1].c_str(), SIM_BURST_MAX, count) || count == 0)
            return sim_cmd_bad("count", w[1], "1-" + std::to_string(SIM_BURST_MAX));
        if (!sim_cmd_range(w[2], id, last))
            return sim_cmd_bad("range", w[2], SIM_CMD_RANGE_RULE);
        for (unsigned long i = 0; i < count; ++i) {
            // id holds the first id of the range. `burst 5 10-12` changes 10, 11, 12, 10, 11. The
            // divisor is at least 1, because sim_cmd_range refuses a last id below the first.
            const auto at = static_cast<uint16_t>(id + i % (last - id + 1u));
            // The value is read back on every round, so an id met again climbs another step from
            // what the burst itself stored.
            sim_cmd_change(sim, at, static_cast<uint16_t>((sim_state_get(*sim.state, at) + 1) & SIM_BURST_VALUE_MASK));
        }
        return "ok";
    }
    if (cmd == "limit") {
        if (argc != 2)
            return "error: limit takes ID MAX";
        if (!(refused = sim_cmd_id_value(w[1], w[2], id, value)).empty())
            return refused;
        sim.state->limits[id] = value;
        return "ok";
    }
    if (cmd == "ignore") {
        // Reads of a range of ids are left unanswered, as by a model without those channels.
        if (argc != 1)
            return "error: ignore takes FIRST[-LAST] or off";
        if (w[1] == "off") {
            sim.state->unanswered.fill(false);
            return "ok";
        }
        uint16_t last = 0;
        if (!sim_cmd_range(w[1], id, last))
            return sim_cmd_bad("range", w[1], SIM_CMD_RANGE_RULE);
        // The end of a fill is exclusive, hence the + 1. Ranges add up over several commands until
        // `off` clears them all.
        std::fill(sim.state->unanswered.begin() + id, sim.state->unanswered.begin() + last + 1, true);
        return "ok";
    }
    if (cmd == "late") {
        // Reads of a range of ids are answered MS after they arrive, as by a busy mixer.
        if (argc == 1 && w[1] == "off") {
            // Clears the setting only; answers already held in sim.late are not touched here.
            sim.state->late_ms.fill(0);
            return "ok";
        }
        if (argc != 2)
            return "error: late takes FIRST[-LAST] MS or off";
        uint16_t last = 0;
        unsigned long ms = 0;
        if (!sim_cmd_range(w[1], id, last))
            return sim_cmd_bad("range", w[1], SIM_CMD_RANGE_RULE);
        if (!sim_cmd_parse_uint(w[2].c_str(), SIM_CMD_LATE_MAX_MS, ms))
            return sim_cmd_bad("time", w[2], "milliseconds 0-" + std::to_string(SIM_CMD_LATE_MAX_MS) + ", 0 answers at once");
        // The newest command wins where ranges overlap: `late 10-20 500` followed by `late 15 0`
        // leaves 10-14 and 16-20 at 500 ms.
        std::fill(sim.state->late_ms.begin() + id, sim.state->late_ms.begin() + last + 1, static_cast<uint32_t>(ms));
        return "ok";
    }
    if (cmd == "pace") {
        // Stream bytes leave in pieces of BYTES, MS apart, as a slow serial line delivers them.
        if (argc != 1)
            return "error: pace takes BYTES[:MS] or off";
        if (w[1] == "off") {
            sim.pace = {};
            return "ok";
        }
        const size_t colon = w[1].find(':');
        unsigned long bytes = 0;
        unsigned long gap = 0;
        // "64:5" gives 64 bytes and a gap of 5 ms, and "64" alone keeps the gap at 0. "64:" is
        // refused, since a colon must be followed by a number.
        if (!sim_cmd_parse_uint(w[1].substr(0, colon).c_str(), 4096, bytes) || bytes == 0 ||
            (colon != std::string::npos && !sim_cmd_parse_uint(w[1].substr(colon + 1).c_str(), 1000, gap)))
            return sim_cmd_bad("pace", w[1], "BYTES 1-4096, optionally :MS 0-1000, or off");
        sim.pace = {static_cast<uint32_t>(bytes), static_cast<uint32_t>(gap)};
        return "ok";
    }
    if (cmd == "event") {
        if (argc != 2)
            return "error: event takes ID VALUE";
        if (!sim_cmd_value(w[1], id))
            return sim_cmd_bad("id", w[1], "panel event ids are 0-65535");
        if (!sim_cmd_value(w[2], value))
            return sim_cmd_bad("value", w[2], SIM_CMD_VALUE_RANGE);
        sim_transport_panel_event(sim, sim_proto_panel_event(id, value));
        return "ok";
    }
    if (cmd == "kv") {
        if (argc != 1)
            return "error: kv takes KEY=VALUE";
        // Splits at the first equals sign, so "A=B=C" sets A to "B=C". A value cannot contain
        // spaces, because the line was already split at them.
        const size_t eq = w[1].find('=');
        if (eq == std::string::npos)
            return sim_cmd_bad("setting", w[1], "KEY=VALUE");
        if (!sim_setting_set(*sim.state, w[1].substr(0, eq), w[1].substr(eq + 1)))
            return "error: unknown setting " + w[1];
        return "ok";
    }
    if (cmd == "silent") {
        if (argc != 1)
            return "error: silent takes on or off";
        if (w[1] != "on" && w[1] != "off")
            return sim_cmd_bad("value", w[1], "on or off");
        sim.silent = w[1] == "on";
        return "ok";
    }
    if (cmd == "drop" || cmd == "dup" || cmd == "corrupt" || cmd == "delay") {
        const bool delay = cmd == "delay";
        if (argc != 1 && argc != 2)
            return "error: " + cmd + (delay ? " takes MS|MIN-MAX[:PCT] [in|out]" : " takes PCT [in|out]");
        // Both direction bits are set, so a fault given without `in` or `out` applies to both
        // ways.
        uint32_t mask = 3;
        if (argc == 2 && w[2] == "in")
            mask = 1u << SIM_DIR_IN;
        else if (argc == 2 && w[2] == "out")
            mask = 1u << SIM_DIR_OUT;
        else if (argc == 2)
            return sim_cmd_bad("direction", w[2], "in or out");
        if (!sim_fault_set(sim.faults, cmd.c_str(), w[1].c_str(), mask))
            return sim_cmd_bad("value", w[1],
                               delay ? "MS or MIN-MAX, milliseconds 0-600000, optionally :PCT 0-100" : "a percentage 0-100");
        return "ok";
    }
    if (cmd == "model") {
        if (argc != 1)
            return "error: model takes CODE:TYPE";
        // The parser writes its two outputs only when both halves are good, so a refused model
        // leaves the device code and type as they were.
        if (!sim_cmd_parse_model(w[1].c_str(), sim.state->device_code, sim.state->device_type))
            return sim_cmd_bad("model", w[1], "CODE:TYPE, CODE 0-0xFFFF, TYPE 0-0xFF");
        return "ok";
    }
    if (cmd == "stats" || cmd == "help" || cmd == "quit") {
        if (argc != 0)
            return "error: " + cmd + " takes no arguments";
        if (cmd == "stats")
            return sim_cmd_stats(sim.counters, sim.delayed.size(), sim.pushes.size(), sim.late.count);
        if (cmd == "help")
            return SIM_CMD_HELP;
        // Only raises the flag; the "ok" is still returned and printed by sim_cmd_run.
        sim.quit = true;
        return "ok";
    }
    return "error: bad command '" + cmd + "' (try help)";
}

} // namespace

std::string sim_cmd_bad(const std::string &what, const std::string &text, const std::string &why)
{
    return "error: bad " + what + " '" + text + "' (" + why + ")";
}

bool sim_cmd_parse_uint(const char *text, unsigned long max, unsigned long &out)
{
    // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge number, so the
    // text must start with a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    // Base 0 reads C notation: "0x10" is 16 and "010" is 8. "08" is refused, because parsing stops
    // at the 8 and the end check fails.
    unsigned long v = std::strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    // Reached only after every check, so callers keep their old value on a refusal.
    out = v;
    return true;
}

bool sim_cmd_parse_model(const char *text, uint16_t &code, uint8_t &type)
{
    // A null text becomes an empty string and is refused for lack of a colon. "0xE001:0x23" gives
    // code 57345 and type 35.
    const std::string s = text ? text : "";
    const size_t colon = s.find(':');
    unsigned long c = 0;
    unsigned long t = 0;
    if (colon == std::string::npos || !sim_cmd_parse_uint(s.substr(0, colon).c_str(), 0xFFFF, c) ||
        !sim_cmd_parse_uint(s.substr(colon + 1).c_str(), 0xFF, t))
        return false;
    code = static_cast<uint16_t>(c);
    type = static_cast<uint8_t>(t);
    return true;
}

void sim_say(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is normally buffered in blocks, so without the flush a program driving the
    // console could wait for an answer still held here.
    std::fflush(stdout);
}

void sim_cmd_run(sim_t &sim, const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    // A blank line gets no answer at all, so a program that counts answers must not expect one for
    // it.
    if (words.empty())
        return;
    sim_say(sim_cmd_exec(sim, words));
}
