// Link benchmark: the core against the mixer simulator over real transports. Measures a full
// read of every value against the wire limit of its frames (read frames x the round trip of a
// single read on the same run), how many of 1000 random writes reach a mixer through a lossy
// UDP link and whether the store then shows the mixer's values (also with frames lost both
// ways, reordered on the way to the mixer and duplicated, over few enough ids that edits of
// one id overlap), how many values a full read through a lossy link leaves unread, how often a
// value written twice ends at the older value when frames to the mixer arrive late, whether
// changes made on the mixer itself while the program edits (their pushes lost and late) are
// ever written over or left unlike in the store, and how a full read fares against a mixer that
// leaves a range of ids unanswered, and the largest burst of pushes each transport takes without
// loss with the time to drain it.
// Usage: bench_link [mixer|unanswered|burst] (one phase only); run it inside the network jail.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "app/base/app_timer.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_pace.h"
#include "app/protocol/util.h"
#include "app/watchdog.h"
#include "bench/bench_check.h"
#include "platform/linux/posix/plat.h"
#include "tests/e2e/e2e_harness.h"

namespace {

using bench_clock_t = std::chrono::steady_clock;

constexpr int32_t BENCH_RTT_SAMPLES = 200;
constexpr uint16_t BENCH_RTT_ID = 1000;
constexpr int32_t BENCH_FULL_READS = 5;
constexpr int32_t BENCH_WRITES = 1000;
constexpr int32_t BENCH_WRITES_PER_PASS = 25;
constexpr uint32_t BENCH_WRITE_SEED = 1000;
constexpr uint32_t BENCH_WAIT_MS = 60000;
constexpr std::array<const char *, 4> BENCH_FAULT_SEEDS = {"3", "7", "8", "9"};
constexpr std::array<const char *, 8> BENCH_MIXED_SEEDS = {"3", "7", "8", "9", "11", "12", "13", "14"};
constexpr int32_t BENCH_LATE_CASES = 200;
constexpr uint16_t BENCH_LATE_FIRST = 111;
constexpr uint16_t BENCH_LATE_SECOND = 222;
constexpr uint16_t BENCH_NOT_READ = 0xDEAD;  // no parameter holds it at start
// The mixed faults: 30 % lost each way, half the frames to the mixer 0-80 ms late (so they
// overtake each other), 10 % duplicated each way; the writes go to this many ids.
const std::vector<std::string> BENCH_MIXED_FAULTS = {"--drop-in", "30", "--drop-out", "30", "--delay-in", "0-80:50",
                                                     "--dup-in", "10", "--dup-out", "10"};
constexpr int32_t BENCH_MIXED_IDS = 320;
// The mixer's own changes: this many of the edited ids, each changed 0-100 ms after the
// program's last write of it was answered, through 30 % loss each way with half the frames to
// the program 0-80 ms late and 10 % duplicated.
constexpr int32_t BENCH_MIXER_CHANGES = 100;
constexpr uint32_t BENCH_MIXER_CHANGE_AFTER_MS = 100;
const std::vector<std::string> BENCH_MIXER_FAULTS = {"--drop-in", "30", "--drop-out", "30", "--delay-out", "0-80:50",
                                                     "--dup-in", "10", "--dup-out", "10"};
// The ids a mixer leaves unanswered.
constexpr uint16_t BENCH_UNANSWERED_FIRST = 100;
constexpr uint16_t BENCH_UNANSWERED_LAST = 179;

// What the core sent: frames by message type, and per parameter the write sends since the
// value it carries last changed.
struct bench_sent_t {
    std::array<long long, 256> frames{};
    std::map<uint16_t, int32_t> write_sends;
    std::map<uint16_t, uint16_t> write_value;
};
bench_sent_t bench_sent;

void bench_count_send(const uint8_t *bytes, int32_t length)
{
    if (length >= 5) {
        const uint8_t type = bytes[2];
        ++bench_sent.frames[type];
        if (type == MSG_PARAM_WRITE) {
            for (int32_t at = 3; at + 4 <= length - 2; at += 4) {
                const uint16_t id = util_load16_be(bytes + at);
                const uint16_t value = util_load16_be(bytes + at + 2);
                auto known = bench_sent.write_value.find(id);
                if (known == bench_sent.write_value.end() || known->second != value)
                    bench_sent.write_sends[id] = 0;
                bench_sent.write_value[id] = value;
                ++bench_sent.write_sends[id];
            }
        }
    }
    e2e_link_send(bytes, length);
}

// The read frames that ask for n values at least.
int32_t bench_frames_for(int32_t n)
{
    return (n + SYNC_BATCH - 1) / SYNC_BATCH;
}

// The frames and values a phase counted are of work it did, and it ended with nothing in flight
// (else its final figures are not final).
void bench_check_settled(const std::string &what, bool ended, long long frames, const char *frame_kind)
{
    bench_check(ended, "%s: did not settle within %u ms: its final figures are not final", what.c_str(), BENCH_WAIT_MS);
    bench_check(frames > 0, "%s: no %s frame sent", what.c_str(), frame_kind);
}

double bench_ms_since(bench_clock_t::time_point t0)
{
    return std::chrono::duration<double, std::milli>(bench_clock_t::now() - t0).count();
}

const char *bench_mode_name(link_mode_t mode)
{
    return mode == LINK_MODE_TCP ? "tcp" : mode == LINK_MODE_SERIAL ? "serial (pty)" : "udp";
}

// Median round trip of a single one-id read, from the send to the reply being stored.
double bench_single_read_ms()
{
    std::vector<double> samples;
    for (int32_t i = 0; i < BENCH_RTT_SAMPLES; ++i) {
        const auto t0 = bench_clock_t::now();
        param_request(BENCH_RTT_ID);
        sync_step();
        if (!e2e_run_until([] { return !sync_bit_test(sync_read_bits, BENCH_RTT_ID); }, 1000))
            return -1.0;
        samples.push_back(bench_ms_since(t0));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void bench_full_read(link_mode_t mode)
{
    e2e_sim_t sim;
    if (!sim.start(e2e_sim_link_args(mode)) || !e2e_link_attach(mode, sim)) {
        bench_fail("%s: the simulator or the link did not start", bench_mode_name(mode));
        return;
    }
    const double rtt = bench_single_read_ms();
    std::printf("%s: single read round trip (median of %d): %.3f ms\n", bench_mode_name(mode), BENCH_RTT_SAMPLES, rtt);
    if (rtt < 0) {
        bench_fail("%s: a single read was not answered", bench_mode_name(mode));
        return;
    }
    if (!bench_check_time(rtt, 0.0, "a single read's round trip"))
        return;
    for (int32_t run = 0; run < BENCH_FULL_READS; ++run) {
        bench_sent = bench_sent_t{};
        const long long answered = sim.stat("reads_answered");
        const auto t0 = bench_clock_t::now();
        // As in the main loop: the pass that asks for everything also sends the first batch.
        sync_request_all_values();
        sync_step();
        const bool done = e2e_run_until([] { return reply_state().read_done == 1; }, BENCH_WAIT_MS);
        const double wall = bench_ms_since(t0);
        const long long sent = bench_sent.frames[MSG_PARAM_READ];
        const long long got = sim.stat("reads_answered") - answered;
        const double limit = static_cast<double>(sent) * rtt;
        std::printf("  full read %d: %s in %.1f ms, read frames sent %lld, answered %lld; wire limit %.1f ms, ratio %.2f\n",
                    run + 1, done ? "finished" : "NOT finished", wall, sent, got, limit, wall / limit);
        // A full read that ended asked for every value, and the simulator answers only what it got.
        if (bench_check(done, "a full read did not end within %u ms: its time is no figure", BENCH_WAIT_MS)) {
            bench_check_time(wall, 0.0, "a full read");
            bench_check(sent >= bench_frames_for(PARAM_COUNT) && got > 0 && got <= sent,
                        "a full read sent %lld read frames (at least %d ask for every value) and %lld were answered", sent,
                        bench_frames_for(PARAM_COUNT), got);
        }
        // Let the follow-ups of the read's end (names, device name) pass before the next run.
        e2e_run_until([] { return !names_chan_read_any; }, BENCH_WAIT_MS);
    }
    e2e_link_detach();
}

// Writes random values to the ids (every writable id when empty) through the faults, then
// waits until nothing is in flight; what reached the simulator and what the store holds.
void bench_lossy_writes(const std::string &label, const std::vector<std::string> &faults, const std::string &seed,
                        const std::vector<uint16_t> &ids = {})
{
    e2e_sim_t sim;
    std::vector<std::string> args = e2e_sim_link_args(LINK_MODE_UDP);
    args.insert(args.end(), faults.begin(), faults.end());
    args.push_back("--seed");
    args.push_back(seed);
    if (!sim.start(args) || !e2e_link_attach(LINK_MODE_UDP, sim)) {
        bench_fail("%s: the simulator or the link did not start", label.c_str());
        return;
    }
    preset_build_defaults(param_values.data(), PARAM_COUNT);
    bench_sent = bench_sent_t{};
    const std::vector<e2e_write_t> writes = ids.empty() ? e2e_random_writes(BENCH_WRITE_SEED, BENCH_WRITES)
                                                        : e2e_random_writes(BENCH_WRITE_SEED, BENCH_WRITES, ids);

    size_t next = 0;
    const auto t0 = bench_clock_t::now();
    const bool drained = e2e_run_until(
        [&] {
            for (int32_t i = 0; i < BENCH_WRITES_PER_PASS && next < writes.size(); ++i, ++next) {
                param_set(writes[next].id, writes[next].value);
                bench_sent.write_value.erase(writes[next].id);  // a new write starts its tries again
            }
            return next == writes.size() && !sync_write_any;
        },
        BENCH_WAIT_MS);
    const double wall = bench_ms_since(t0);

    // Writes that ran out of tries are followed up by reads: wait until nothing is in flight.
    const bool settled = e2e_run_until([&] { return e2e_link_quiet(sim); }, BENCH_WAIT_MS);
    const std::vector<uint16_t> sim_values = sim.values();
    if (sim_values.size() != static_cast<size_t>(PARAM_COUNT)) {
        bench_fail("%s: the simulator's values could not be read", label.c_str());
        return;
    }
    int32_t words = 0;
    int32_t landed = 0;
    int32_t missed_at_limit = 0;
    for (const auto &[id, sends] : bench_sent.write_sends) {
        ++words;
        if (sim_values[id] == bench_sent.write_value[id])
            ++landed;
        else if (sends >= SYNC_TRIES)
            ++missed_at_limit;
    }
    int32_t store_wrong = 0;
    for (int32_t id = 0; id < PARAM_COUNT; ++id)
        store_wrong += param_values[static_cast<size_t>(id)] != sim_values[static_cast<size_t>(id)];
    std::printf("%s, seed %s: %d writes -> %d distinct words sent, %d reached the simulator, %d missed "
                "(%d of them after all %d tries); final differences (stored unlike the simulator's): %d (goal 0); "
                "write frames %lld, read frames %lld, %s in %.0f ms, %s; dropped in %lld, out %lld\n",
                label.c_str(), seed.c_str(), BENCH_WRITES, words, landed, words - landed, missed_at_limit, SYNC_TRIES,
                store_wrong, bench_sent.frames[MSG_PARAM_WRITE], bench_sent.frames[MSG_PARAM_READ],
                drained ? "drained" : "NOT drained", wall, settled ? "settled" : "NOT settled", sim.stat("dropped_in"),
                sim.stat("dropped_out"));
    const std::string what = label + ", seed " + seed;
    bench_check_settled(what, drained && settled, bench_sent.frames[MSG_PARAM_WRITE], "write");
    bench_check(words > 0, "%s: no write reached the line", what.c_str());
    e2e_link_detach();
}

void bench_lossy_full_read(const std::string &loss_pct, const std::string &seed)
{
    e2e_sim_t sim;
    std::vector<std::string> args = e2e_sim_link_args(LINK_MODE_UDP);
    for (const char *opt : {"--drop-in", "--drop-out"}) {
        args.push_back(opt);
        args.push_back(loss_pct);
    }
    args.push_back("--seed");
    args.push_back(seed);
    if (!sim.start(args) || !e2e_link_attach(LINK_MODE_UDP, sim)) {
        bench_fail("full read, loss %s %%: the simulator or the link did not start", loss_pct.c_str());
        return;
    }
    param_values.fill(BENCH_NOT_READ);
    bench_sent = bench_sent_t{};
    const auto t0 = bench_clock_t::now();
    sync_request_all_values();
    // The read is over when it finished, or when its reads ran out and nothing is in flight.
    const bool ended =
        e2e_run_until([&] { return reply_state().read_done == 1 || e2e_link_quiet(sim); }, BENCH_WAIT_MS);
    const double wall = bench_ms_since(t0);
    const bool finished = reply_state().read_done == 1;
    e2e_run_until([&] { return e2e_link_quiet(sim); }, BENCH_WAIT_MS);
    const std::vector<uint16_t> sim_values = sim.values();
    int32_t requested = 0;
    int32_t missing = 0;
    int32_t wrong = 0;
    for (int32_t id = 0; id < PARAM_COUNT; ++id) {
        const bool meter = id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
        if (meter)
            continue;  // live levels: their value moves on its own
        ++requested;
        missing += param_values[static_cast<size_t>(id)] == BENCH_NOT_READ;
        wrong += sim_values.size() == static_cast<size_t>(PARAM_COUNT) &&
                 param_values[static_cast<size_t>(id)] != sim_values[static_cast<size_t>(id)];
    }
    std::printf("full read, loss %s %% each way, seed %s: %s, %s in %.0f ms; of %d values %d never answered, %d unlike "
                "the simulator's; read frames %lld\n",
                loss_pct.c_str(), seed.c_str(), ended ? "ended" : "NOT ended",
                finished ? "\"read finished!\"" : "no \"read finished!\"", wall, requested, missing, wrong,
                bench_sent.frames[MSG_PARAM_READ]);
    bench_check_settled("full read, loss " + loss_pct + " %, seed " + seed, ended, bench_sent.frames[MSG_PARAM_READ],
                        "read");
    bench_check(bench_sent.frames[MSG_PARAM_READ] >= bench_frames_for(requested),
                "full read, loss %s %%, seed %s: %lld read frames ask for fewer than the %d values", loss_pct.c_str(),
                seed.c_str(), bench_sent.frames[MSG_PARAM_READ], requested);
    if (sim_values.size() != static_cast<size_t>(PARAM_COUNT))
        bench_fail("full read, loss %s %%, seed %s: the simulator's values could not be read", loss_pct.c_str(),
                   seed.c_str());
    e2e_run_until([] { return !names_chan_read_any; }, BENCH_WAIT_MS);
    e2e_link_detach();
}

// Each of the cases writes one id twice at once while half the frames to the mixer are held
// back 30 ms; counts the ids the mixer ends at the older value and the ids whose stored value
// is not the mixer's.
void bench_late_frames(const std::string &seed)
{
    e2e_sim_t sim;
    std::vector<std::string> args = e2e_sim_link_args(LINK_MODE_UDP);
    for (const char *a : {"--delay-in", "30:50", "--seed"})
        args.push_back(a);
    args.push_back(seed);
    if (!sim.start(args) || !e2e_link_attach(LINK_MODE_UDP, sim)) {
        bench_fail("late frames: the simulator or the link did not start");
        return;
    }
    preset_build_defaults(param_values.data(), PARAM_COUNT);
    const std::vector<uint16_t> ids = e2e_spread_ids(BENCH_LATE_CASES);
    bench_sent = bench_sent_t{};
    const bool sent = e2e_write_each_twice(ids, BENCH_LATE_FIRST, BENCH_LATE_SECOND, BENCH_WAIT_MS);
    const bool settled = e2e_run_until([&] { return e2e_link_quiet(sim); }, BENCH_WAIT_MS);
    const std::vector<uint16_t> sim_values = sim.values();
    if (sim_values.size() != static_cast<size_t>(PARAM_COUNT)) {
        bench_fail("late frames: the simulator's values could not be read");
        return;
    }
    int32_t older = 0;
    int32_t store_wrong = 0;
    for (uint16_t id : ids) {
        older += sim_values[id] != BENCH_LATE_SECOND;
        store_wrong += param_values[id] != sim_values[id];
    }
    std::printf("late frames (half the frames to the mixer 30 ms late), seed %s: %d ids written %u then %u: %d end at "
                "another value on the mixer, %d stored unlike the mixer; write frames %lld; %s, %s\n",
                seed.c_str(), BENCH_LATE_CASES, BENCH_LATE_FIRST, BENCH_LATE_SECOND, older, store_wrong,
                bench_sent.frames[MSG_PARAM_WRITE], sent ? "sent" : "NOT sent", settled ? "settled" : "NOT settled");
    bench_check_settled("late frames, seed " + seed, sent && settled, bench_sent.frames[MSG_PARAM_WRITE], "write");
    e2e_link_detach();
}

// Edits through a lossy link while the mixer changes some of the edited ids itself, once the
// program's last write of each was answered: the mixer's changes must stand (the program makes
// no later edit of those ids) and the store must end equal to the mixer.
void bench_mixer_changes(const std::string &seed, const std::vector<uint16_t> &ids)
{
    e2e_sim_t sim;
    std::vector<std::string> args = e2e_sim_link_args(LINK_MODE_UDP);
    args.insert(args.end(), BENCH_MIXER_FAULTS.begin(), BENCH_MIXER_FAULTS.end());
    args.push_back("--seed");
    args.push_back(seed);
    if (!sim.start(args) || !e2e_link_attach(LINK_MODE_UDP, sim)) {
        bench_fail("mixer changes: the simulator or the link did not start");
        return;
    }
    preset_build_defaults(param_values.data(), PARAM_COUNT);
    const std::vector<e2e_write_t> writes = e2e_random_writes(BENCH_WRITE_SEED, BENCH_WRITES, ids);
    // Each id's last write, and the mixer's change planned for it: ids spread over the edited ones,
    // with a value none of the program's writes of the id carries.
    std::map<uint16_t, size_t> last_write;
    for (size_t i = 0; i < writes.size(); ++i)
        last_write[writes[i].id] = i;
    struct change_t {
        uint16_t value;
        uint32_t due = 0;  // 0: not yet planned
        bool made = false;
    };
    std::map<uint16_t, change_t> changes;
    std::mt19937 rng(static_cast<uint32_t>(std::stoul(seed)));
    for (int32_t k = 0; k < BENCH_MIXER_CHANGES && k < static_cast<int32_t>(last_write.size()); ++k) {
        auto it = std::next(last_write.begin(), static_cast<long>(static_cast<size_t>(k) * last_write.size() / BENCH_MIXER_CHANGES));
        uint16_t value = static_cast<uint16_t>(0x3FFF - k);
        for (const e2e_write_t &w : writes)
            value = w.id == it->first && w.value == value ? static_cast<uint16_t>(value - 0x100) : value;
        changes[it->first] = {value};
    }
    size_t next = 0;
    int32_t made = 0;
    auto step = [&] {
        for (int32_t i = 0; i < BENCH_WRITES_PER_PASS && next < writes.size(); ++i, ++next)
            param_set(writes[next].id, writes[next].value);
        const uint32_t now = plat_tick_ms();
        for (auto &[id, change] : changes) {
            if (change.made || last_write[id] >= next || sync_write_pending(id) ||
                sync_followups[id].phase == SYNC_PHASE_SENDING)
                continue;
            if (change.due == 0)
                change.due = now + rng() % (BENCH_MIXER_CHANGE_AFTER_MS + 1);
            if (static_cast<int32_t>(now - change.due) < 0)
                continue;
            sim.command("set " + std::to_string(id) + " " + std::to_string(change.value));
            change.made = true;
            ++made;
        }
        return next == writes.size() && made == static_cast<int32_t>(changes.size()) && e2e_link_quiet(sim);
    };
    const bool settled = e2e_run_until(step, BENCH_WAIT_MS);
    const std::vector<uint16_t> sim_values = sim.values();
    if (sim_values.size() != static_cast<size_t>(PARAM_COUNT)) {
        bench_fail("mixer changes: the simulator's values could not be read");
        return;
    }
    int32_t written_over = 0;
    for (const auto &[id, change] : changes)
        written_over += sim_values[id] != change.value;
    int32_t unlike = 0;
    std::string unlike_ids;
    for (int32_t id = 0; id < PARAM_COUNT; ++id) {
        if (param_values[static_cast<size_t>(id)] == sim_values[static_cast<size_t>(id)])
            continue;
        if (++unlike <= 4)
            unlike_ids += " " + std::to_string(id) + " (stored " + std::to_string(param_values[static_cast<size_t>(id)]) +
                          ", mixer " + std::to_string(sim_values[static_cast<size_t>(id)]) + ")";
    }
    std::printf("mixer changes during edits (loss 30 %% each way, half the frames to the program 0-80 ms late, 10 %% "
                "duplicated), seed %s: %d writes over %zu ids, %d changes made on the mixer; mixer changes written "
                "over: %d (goal 0); stored unlike the mixer at the end: %d (goal 0)%s; %s\n",
                seed.c_str(), BENCH_WRITES, ids.size(), made, written_over, unlike, unlike_ids.c_str(),
                settled ? "settled" : "NOT settled");
    bench_check_settled("mixer changes, seed " + seed, settled, bench_sent.frames[MSG_PARAM_WRITE], "write");
    // "Written over" counts of the changes planned: each must have been made on the mixer.
    bench_check(made > 0 && made == static_cast<int32_t>(changes.size()),
                "mixer changes, seed %s: %d of %zu changes made on the mixer", seed.c_str(), made, changes.size());
    e2e_link_detach();
}

// A full read against a mixer that leaves a range of ids unanswered, the link watchdog running:
// how long until the read ends, the slowest read of any other value, and the read frames a second.
std::array<uint32_t, PARAM_COUNT> bench_arrived;
uint32_t bench_read_start = 0;

void bench_note_arrival(uint16_t id, uint16_t, uint8_t)
{
    if (id < PARAM_COUNT && bench_arrived[id] == 0)
        bench_arrived[id] = plat_tick_ms() - bench_read_start + 1;
}

void bench_unanswered()
{
    e2e_sim_t sim;
    if (!sim.start(e2e_sim_link_args(LINK_MODE_UDP)) || !e2e_link_attach(LINK_MODE_UDP, sim) ||
        sim.command("ignore " + std::to_string(BENCH_UNANSWERED_FIRST) + "-" + std::to_string(BENCH_UNANSWERED_LAST)) !=
            "ok") {
        bench_fail("unanswered ids: the simulator or the link did not start");
        return;
    }
    param_request(APP_LINK_KEEPALIVE_ID);
    e2e_run_until([] { return app_link_alive != 0; }, BENCH_WAIT_MS);
    app_link_watchdog_start();
    // The watchdog's own full read a second after the link came up goes first.
    e2e_run_until([] { return false; }, APP_LINK_WATCHDOG_PERIOD_MS + APP_SYNC_AFTER_CONNECT_MS + 100);
    const model_events_t events{.param_changed = bench_note_arrival};
    model_events_install(&events);
    bench_arrived.fill(0);
    bench_sent = bench_sent_t{};
    bench_read_start = plat_tick_ms();
    sync_request_all();
    const bool ended = e2e_run_until([] { return reply_state().read_done == 1; }, BENCH_WAIT_MS);
    const uint32_t took = plat_tick_ms() - bench_read_start;
    uint32_t slowest = 0;
    int32_t never = 0;
    for (int32_t id = 0; id < PARAM_COUNT; ++id) {
        const bool meter = id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
        const bool ignored = id >= BENCH_UNANSWERED_FIRST && id <= BENCH_UNANSWERED_LAST;
        if (meter || ignored)
            continue;
        if (bench_arrived[static_cast<size_t>(id)] == 0)
            ++never;
        slowest = std::max(slowest, bench_arrived[static_cast<size_t>(id)]);
    }
    std::printf("ids %u-%u never answered: the full read %s in %u ms (values given up after %u asks, %u ms at the "
                "line's retry time); slowest read of any other value %u ms, %d never read; read frames %lld, %.1f a second\n",
                BENCH_UNANSWERED_FIRST, BENCH_UNANSWERED_LAST, ended ? "ended" : "did NOT end", took,
                SYNC_TRIES + SYNC_OWED_TRIES, sync_owed_span_ms(sync_pace_rto()), slowest, never, bench_sent.frames[MSG_PARAM_READ],
                bench_sent.frames[MSG_PARAM_READ] * 1000.0 / took);
    bench_check_settled("unanswered ids", ended, bench_sent.frames[MSG_PARAM_READ], "read");
    // Every other value was read, so the slowest of them took a time.
    bench_check(slowest > 0 && took > 0, "unanswered ids: the read took %u ms, the slowest other value %u ms", took,
                slowest);
    model_events_install(nullptr);
    app_timers_clear();
    e2e_link_detach();
}

// Bursts of pushes sent back to back, a frame each, over every transport, doubling in size: for
// each, the time until the store holds every value, what the mixer put on the line that the
// program never took in, and the pushes the mixer had to send again. The largest burst taken
// without loss and the time it took to drain.
constexpr std::array<int32_t, 6> BENCH_BURSTS = {250, 500, 1000, 2000, 4000, 8000};
constexpr uint16_t BENCH_BURST_FIRST = 100;  // ids 100-2099 in turn: channel words only
constexpr uint16_t BENCH_BURST_LAST = 2099;
constexpr uint32_t BENCH_BURST_WAIT_MS = 10000;

// One burst of count pushes on a fresh simulator; false (and told) when nothing could be measured.
bool bench_burst_once(link_mode_t mode, int32_t count, bool &lossless, double &drain_ms)
{
    e2e_sim_t sim;
    std::vector<std::string> args = e2e_sim_link_args(mode);
    if (mode == LINK_MODE_SERIAL)
        args.insert(args.end(), {"--heartbeat", "0"});
    if (!sim.start(args) || !e2e_link_attach(mode, sim)) {
        bench_fail("%s, burst of %d pushes: the simulator or the link did not start", bench_mode_name(mode), count);
        return false;
    }
    // The store starts as the fresh simulator's values: read by a new TCP connection, the defaults
    // on the other links.
    if (mode == LINK_MODE_TCP)
        e2e_run_until([] { return reply_state().read_done == 1; }, BENCH_WAIT_MS);
    else
        preset_build_defaults(param_values.data(), PARAM_COUNT);
    param_request(APP_LINK_KEEPALIVE_ID);  // a program is served once it has spoken
    e2e_run_until([&] { return !sync_read_any && !names_chan_read_any && e2e_link_quiet(sim); }, BENCH_WAIT_MS);
    std::vector<uint16_t> expected = sim.values();
    if (expected.size() != static_cast<size_t>(PARAM_COUNT)) {
        bench_fail("%s, burst of %d pushes: the simulator's values could not be read", bench_mode_name(mode), count);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint16_t &v = expected[BENCH_BURST_FIRST + static_cast<size_t>(i) % (BENCH_BURST_LAST - BENCH_BURST_FIRST + 1)];
        v = static_cast<uint16_t>((v + 1) & 0x3FFF);
    }
    const std::vector<long long> before = sim.stats({"tx_bytes", "tx_frames", "pushes_sent"});
    const long long received_before = e2e_traffic.bytes_received;
    const long long panel_before = e2e_traffic.frames_sent_of_type[MSG_SURFACE_UPDATE];
    const auto t0 = bench_clock_t::now();
    sim.command("burst " + std::to_string(count) + " " + std::to_string(BENCH_BURST_FIRST) + "-" +
                std::to_string(BENCH_BURST_LAST));
    auto stored = [&] {
        for (uint16_t id = BENCH_BURST_FIRST; id <= BENCH_BURST_LAST; ++id)
            if (param_values[id] != expected[id])
                return false;
        return true;
    };
    const bool drained = e2e_run_until(stored, BENCH_BURST_WAIT_MS);
    drain_ms = bench_ms_since(t0);
    if (drained)
        bench_check_time(drain_ms, 0, "a burst's drain");
    // Then until every push was echoed (the mixer sends one again at most ten times, 120 ms apart).
    e2e_run_until([&] { return sim.stat("pushes_pending") == 0; }, BENCH_BURST_WAIT_MS);
    e2e_run_until([&] { return e2e_link_quiet(sim); }, 500);
    const std::vector<long long> after = sim.stats({"tx_bytes", "tx_frames", "pushes_sent", "pushes_pending"});
    const long long lost_bytes = (after[0] - before[0]) - (e2e_traffic.bytes_received - received_before);
    // Besides the pushes, the mixer only answers the panel frames that pushed fader levels bring.
    const long long again = (after[1] - before[1]) - (after[2] - before[2]) -
                            (e2e_traffic.frames_sent_of_type[MSG_SURFACE_UPDATE] - panel_before);
    const bool unlike = !e2e_unlike(sim.values(), param_values.data()).empty();
    lossless = drained && lost_bytes == 0 && after[3] == 0 && !unlike;
    std::printf("  %s, burst of %d pushes: %s in %.1f ms; bytes the program never took in %lld (%.0f frames); "
                "pushes the mixer sent again %lld; store %s the mixer\n",
                bench_mode_name(mode), count, drained ? "stored" : "NOT stored", drain_ms, lost_bytes,
                static_cast<double>(lost_bytes) / 9.0, again, unlike ? "unlike" : "equal to");
    e2e_link_detach();
    return true;
}

void bench_burst()
{
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::printf("UDP receive buffer: asked for %d bytes, the kernel granted %d (it doubles what is asked, for its "
                "bookkeeping)\n",
                LINK_UDP_RCVBUF, sock >= 0 ? link_rcvbuf_request(sock, LINK_UDP_RCVBUF) : -1);
    if (sock >= 0)
        close(sock);
    for (link_mode_t mode : {LINK_MODE_UDP, LINK_MODE_TCP, LINK_MODE_SERIAL}) {
        int32_t largest = 0;
        double largest_ms = 0;
        bool lost_before = false;
        for (int32_t count : BENCH_BURSTS) {
            bool lossless = false;
            double ms = 0;
            if (!bench_burst_once(mode, count, lossless, ms))
                break;
            lost_before = lost_before || !lossless;
            if (!lost_before) {
                largest = count;
                largest_ms = ms;
            }
        }
        std::printf("%s: largest burst taken without loss %d pushes%s, drained in %.1f ms\n", bench_mode_name(mode),
                    largest, largest == BENCH_BURSTS.back() ? " (the largest tried)" : "", largest_ms);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::string only = argc == 2 ? argv[1] : "";
    if (argc > 2 || (argc == 2 && only != "mixer" && only != "unanswered" && only != "burst")) {
        std::fprintf(stderr, "usage: bench_link [mixer|unanswered|burst]\n");
        return 2;
    }
    bench_print_load();
    e2e_core_init();
    sync_link_send = bench_count_send;
    const std::vector<uint16_t> mixed_ids = e2e_spread_ids(BENCH_MIXED_IDS);
    if (only == "burst") {
        bench_burst();
        return bench_check_exit(0);
    }
    if (only == "mixer" || only == "unanswered") {
        if (only == "mixer")
            for (const char *seed : BENCH_FAULT_SEEDS)
                bench_mixer_changes(seed, mixed_ids);
        else
            bench_unanswered();
        return bench_check_exit(0);
    }
    for (link_mode_t mode : {LINK_MODE_UDP, LINK_MODE_TCP, LINK_MODE_SERIAL})
        bench_full_read(mode);
    for (const char *loss : {"5", "30"})
        for (const char *seed : BENCH_FAULT_SEEDS)
            bench_lossy_writes(std::string("loss ") + loss + " % each way", {"--drop-in", loss, "--drop-out", loss}, seed);
    for (const char *seed : BENCH_MIXED_SEEDS)
        bench_lossy_writes("loss 30 % each way, half the frames to the mixer 0-80 ms late, 10 % duplicated",
                           BENCH_MIXED_FAULTS, seed, mixed_ids);
    for (const char *seed : BENCH_FAULT_SEEDS)
        bench_lossy_full_read("30", seed);
    for (const char *seed : BENCH_FAULT_SEEDS)
        bench_late_frames(seed);
    for (const char *seed : BENCH_FAULT_SEEDS)
        bench_mixer_changes(seed, mixed_ids);
    bench_unanswered();
    bench_burst();
    return bench_check_exit(0);
}
