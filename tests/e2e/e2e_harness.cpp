// The simulator child process with its console, and the core attached to it as a client:
// link set-up and teardown between tests, and the bounded main-loop runner.
#include "tests/e2e/e2e_harness.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include "app/app.h"
#include "app/base/app_timer.h"
#include "app/base/options.h"
#include "app/base/wake.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/util.h"
#include "app/watchdog.h"
#include "tests/support/core_reset.h"

namespace {

using e2e_clock_t = std::chrono::steady_clock;

// Upper bound for one console answer.
constexpr int E2E_CONSOLE_WAIT_MS = 5000;
// Upper bound for a TCP connect on loopback.
constexpr uint32_t E2E_TCP_CONNECT_MS = 5000;
// Console commands written before their answers are read, so the pipes never fill up.
constexpr int32_t E2E_GET_BATCH = 256;

} // namespace

// Zeroed by each e2e_link_attach. A forked second program counts in its own copy of it, which is
// why that program publishes its totals through the shared block.
e2e_traffic_t e2e_traffic;

void e2e_link_send(const uint8_t *bytes, int32_t length)
{
    // Counted before link_send is called, so a frame enters the balance of e2e_sim_drained
    // whatever the transport then does with it.
    ++e2e_traffic.frames_sent;
    if (length > 2)
        ++e2e_traffic.frames_sent_of_type[bytes[2]];
    // The ids start at byte 3 as big-endian words and the last two bytes of the frame are not
    // payload. In a 9-byte frame the loop reads ids at 3 and 5 and stops at 7, since 7 + 2 is more
    // than 9 - 2.
    if (length > 5 && bytes[2] == MSG_PARAM_READ)
        for (int32_t at = 3; at + 2 <= length - 2; at += 2)
            if (const uint16_t id = util_load16_be(bytes + at); id < PARAM_COUNT)
                ++e2e_traffic.reads_of[id];
    link_send(bytes, length);
}

int32_t e2e_traffic_t::asked_again() const
{
    // Counts ids, not repeats: an id asked for three times adds one.
    return static_cast<int32_t>(std::count_if(reads_of.begin(), reads_of.end(), [](int32_t n) { return n > 1; }));
}

int32_t e2e_link_poll(ringbuf_t *ring)
{
    const int32_t n = link_poll(ring);
    e2e_traffic.bytes_received += n;
    return n;
}

std::vector<uint16_t> e2e_sim_t::values()
{
    std::vector<uint16_t> v(PARAM_COUNT, 0);
    for (int32_t first = 0; first < PARAM_COUNT; first += E2E_GET_BATCH) {
        // The last batch is cut at PARAM_COUNT, so no id outside the store is asked for.
        const int32_t end = std::min<int32_t>(first + E2E_GET_BATCH, PARAM_COUNT);
        std::string batch;
        for (int32_t id = first; id < end; ++id)
            batch += "get " + std::to_string(id) + "\n";
        if (!send(batch))
            return {};
        for (int32_t id = first; id < end; ++id) {
            std::optional<std::string> line = answer_line(E2E_CONSOLE_WAIT_MS);
            unsigned got_id = 0;
            unsigned value = 0;
            // Answers are matched to questions by order, so a line carrying another id means the
            // two have slipped. The whole read is then given up with an empty vector, which
            // e2e_unlike reports as {0xFFFF}.
            if (!line || std::sscanf(line->c_str(), "value %u %u", &got_id, &value) != 2 ||
                got_id != static_cast<unsigned>(id))
                return {};
            v[static_cast<size_t>(id)] = static_cast<uint16_t>(value);
        }
    }
    return v;
}

long long e2e_sim_t::stat(const std::string &name)
{
    return stats({name})[0];
}

std::vector<long long> e2e_sim_t::stats(const std::vector<std::string> &names)
{
    // One command serves all the names, so the counters come from the same line and can be
    // compared with each other.
    const std::string line = command("stats");
    std::vector<long long> values;
    for (const std::string &name : names) {
        // The leading space and the "=" make the match cover a whole name: "frames" does not hit
        // "rx_frames=".
        const std::string key = " " + name + "=";
        const size_t at = line.find(key);
        values.push_back(at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size()));
    }
    return values;
}

std::vector<std::string> e2e_sim_link_args(link_mode_t mode)
{
    switch (mode) {
    case LINK_MODE_SERIAL:
        return {"--pty"};
    case LINK_MODE_TCP:
        // Port 0 lets the system pick a free one; e2e_link_attach takes the actual number from the
        // simulator object.
        return {"--tcp", "0", "--bind", "127.0.0.1"};
    default:
        return {"--udp", "0", "--bind", "127.0.0.1"};
    }
}

void e2e_core_init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Must come before app_core_init so that the start-up finds no transport to open.
    link_mode = LINK_MODE_NONE;
    app_core_init();
    sync_link_send = e2e_link_send;
    sync_link_poll = e2e_link_poll;
}

namespace {

// Whether e2e_run_until sends keep-alive asks, and when the last one was made or the switch last
// set.
bool e2e_keep_alive_on = false;
e2e_clock_t::time_point e2e_keep_alive_at{};

} // namespace

bool e2e_link_attach(link_mode_t mode, const e2e_sim_t &sim)
{
    e2e_core_init();
    // The old link is closed before the core, the ring and the counters are cleared, so nothing it
    // still delivers can land in the fresh state.
    e2e_link_detach();
    app_timers_clear();
    core_reset();
    ringbuf_clear(sync_rx_ring.get());
    app_link_alive = 0;
    // Takes the wake-ups left over from the previous link without waiting; otherwise they would
    // cut short the first waits of the new main loop.
    while (plat_sem_wait(app_wake_sem, 0) != 0) {
    }
    e2e_traffic = e2e_traffic_t{};
    e2e_keep_alive(false);

    link_mode = mode;
    // The address is in network byte order. Just UDP needs a target here; the other modes get 0.
    link_target_ip.store(mode == LINK_MODE_UDP ? htonl(INADDR_LOOPBACK) : 0);
    link_udp_port = sim.udp_port;
    link_tcp_port = sim.tcp_port;
    std::snprintf(app_opt_com_name, sizeof app_opt_com_name, "%s", sim.pty_path.c_str());
    link_open();
    if (mode != LINK_MODE_TCP)
        return true;
    // The connection is completed by main-loop steps, so the core has to run while waiting. For
    // the other modes the true above says only that link_open was called.
    return e2e_run_until([] { return link_tcp_state() == LINK_TCP_CONNECTED; }, E2E_TCP_CONNECT_MS);
}

void e2e_link_detach()
{
    link_close();
    link_mode = LINK_MODE_NONE;
    link_target_ip.store(0);
}

void e2e_keep_alive(bool on)
{
    e2e_keep_alive_on = on;
    // Restarting the period here puts the first ask one full period after switching on, not at the
    // next step.
    e2e_keep_alive_at = e2e_clock_t::now();
}

bool e2e_run_until(const std::function<bool()> &done, uint32_t timeout_ms)
{
    const auto deadline = e2e_clock_t::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        const auto now = e2e_clock_t::now();
        // The condition is tested before the first step and once more at the deadline, so a
        // timeout of 0 just reports done() without running the core.
        if (now >= deadline)
            return done();
        if (e2e_keep_alive_on && now - e2e_keep_alive_at >= std::chrono::milliseconds(APP_LINK_WATCHDOG_PERIOD_MS)) {
            // Set to now rather than moved on by one period, so a long step is followed by one ask
            // and not by a burst to catch up.
            e2e_keep_alive_at = now;
            param_request(APP_LINK_KEEPALIVE_ID);
        }
        app_tick();
    }
    return true;
}

bool e2e_core_idle()
{
    // The pending flags can already be clear while the sync step has yet to notice the change, so
    // the previous-step flags must have dropped too.
    const sync_edges_t edges = sync_step_edges();
    return !sync_write_any && !sync_read_any && !sync_followup_busy() && !edges.prev_read_any && !edges.prev_write_any;
}

namespace {

// Every frame sent (by this core and, beside it, frames_other) was taken or dropped by the
// simulator, every byte it sent was taken (bytes_other by the other program), and nothing waits in
// it. The core does not step while the simulator is asked, so its counts stand still meanwhile.
bool e2e_sim_drained(e2e_sim_t &sim, long long frames_other, long long bytes_other)
{
    const std::vector<long long> s =
        sim.stats({"rx_frames", "dropped_in", "duplicated_in", "tx_bytes", "held", "pushes_pending"});
    // A frame duplicated on the way in is counted twice by the simulator, so the duplicates are
    // added to the sent side: 100 sent and 3 duplicated balance with 98 taken and 5 dropped. A
    // missing counter reads -1, so an unanswered "stats" fails the checks for 0.
    return e2e_traffic.frames_sent + frames_other + s[2] == s[0] + s[1] &&
           e2e_traffic.bytes_received + bytes_other == s[3] && s[4] == 0 && s[5] == 0;
}

// The second program: attaches, speaks first, makes its writes, and runs its loop until told to end.
[[noreturn]] void e2e_second_run(const e2e_sim_t &sim, e2e_second_shared_t *shared, const std::vector<e2e_write_t> &writes)
{
    int status = 1;
    if (e2e_link_attach(LINK_MODE_UDP, sim)) {
        // The fork copied the starter's parameter store; defaults replace it, so what store()
        // later shows does not stem from the starter.
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        param_request(APP_LINK_KEEPALIVE_ID);
        size_t next = 0;
        while (!shared->done.load()) {
            for (int32_t i = 0; i < 10 && next < writes.size(); ++i, ++next)
                param_set(writes[next].id, writes[next].value);
            app_tick();
            std::copy(param_values.begin(), param_values.end(), shared->values);
            shared->frames_sent.store(e2e_traffic.frames_sent);
            shared->write_frames.store(e2e_traffic.frames_sent_of_type[MSG_PARAM_WRITE]);
            shared->bytes_received.store(e2e_traffic.bytes_received);
            // Stored last in the pass: a starter that sees idle set also sees counts at least as
            // new as that pass.
            shared->idle.store(next == writes.size() && e2e_core_idle() ? 1 : 0);
        }
        status = 0;
    }
    e2e_link_detach();
    // Leaves without running the exit handlers or flushing the stdio buffers inherited from the
    // starter.
    _exit(status);
}

} // namespace

bool e2e_link_quiet(e2e_sim_t &sim)
{
    // The simulator is asked only once the core is idle, which spares a console round trip on the
    // other passes.
    return e2e_core_idle() && e2e_sim_drained(sim, 0, 0);
}

e2e_second_program_t::~e2e_second_program_t()
{
    // Must precede the unmapping, because stop() sets the done flag inside the shared block.
    if (pid > 0)
        stop();
    if (shared) {
        // The block was built by placement new in mapped memory, so it is destroyed by hand and
        // unmapped, not deleted.
        shared->~e2e_second_shared_t();
        munmap(shared, sizeof(e2e_second_shared_t));
    }
}

bool e2e_second_program_t::start(const e2e_sim_t &sim, const std::vector<e2e_write_t> &writes)
{
    if (!shared) {
        void *mem = mmap(nullptr, sizeof(e2e_second_shared_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED)
            return false;
        shared = new (mem) e2e_second_shared_t{};
    }
    // What is buffered now would be written twice, once by each process.
    std::fflush(nullptr);
    // The child never returns from e2e_second_run. If fork fails, pid is -1 and both stop() and
    // the destructor leave it alone.
    pid = fork();
    if (pid == 0)
        e2e_second_run(sim, shared, writes);
    return pid > 0;
}

std::vector<uint16_t> e2e_second_program_t::store() const
{
    return shared ? std::vector<uint16_t>(shared->values, shared->values + PARAM_COUNT) : std::vector<uint16_t>{};
}

bool e2e_second_program_t::stop()
{
    if (pid <= 0)
        return false;
    shared->done.store(1);
    int status = -1;
    const bool waited = waitpid(pid, &status, 0) == pid;
    // Forgets the reaped child, so a later stop() or the destructor does not wait for it again.
    pid = -1;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool e2e_link_quiet(e2e_sim_t &sim, const e2e_second_program_t &second)
{
    if (!e2e_core_idle() || !second.shared || !second.shared->idle.load())
        return false;
    const e2e_second_shared_t &other = *second.shared;
    // The second program keeps running while the simulator answers, so its counts are read before
    // and compared after. A frame it sends in between changes frames_sent and makes the result
    // false, and the caller has to ask again.
    const long long their_sent = other.frames_sent.load();
    const long long their_received = other.bytes_received.load();
    const bool drained = e2e_sim_drained(sim, their_sent, their_received);
    const bool stood_still =
        other.idle.load() && other.frames_sent.load() == their_sent && other.bytes_received.load() == their_received;
    return drained && stood_still;
}

std::vector<uint16_t> e2e_unlike(const std::vector<uint16_t> &mixer, const uint16_t *store)
{
    if (mixer.size() != static_cast<size_t>(PARAM_COUNT))
        return {0xFFFF};
    std::vector<uint16_t> ids;
    for (int32_t id = 0; id < PARAM_COUNT; ++id) {
        const bool meter = id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
        if (!meter && store[id] != mixer[static_cast<size_t>(id)])
            ids.push_back(static_cast<uint16_t>(id));
    }
    return ids;
}

std::vector<uint16_t> e2e_writable_ids()
{
    std::vector<uint16_t> ids;
    for (int32_t id = 0; id <= PARAM_ID_LAST; ++id) {
        const uint8_t type = param_chan_type(static_cast<param_id_t>(id));
        const bool meter = id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
        // The range test relies on the channel types from input to DCA being consecutive values.
        if (!meter && type >= CHAN_TYPE_INPUT && type <= CHAN_TYPE_DCA)
            ids.push_back(static_cast<uint16_t>(id));
    }
    return ids;
}

std::vector<uint16_t> e2e_plain_ids()
{
    std::vector<uint16_t> ids;
    for (uint16_t id : e2e_writable_ids()) {
        const uint8_t type = param_chan_type(id);
        const uint8_t index = param_chan_index(id);
        // A pair is found from either half: the index itself has a partner, or the one before it
        // does. The index > 0 guard keeps 0 - 1 from wrapping to 255.
        const bool stereo_half = chan_has_partner(CHAN_TYPE_INPUT, index) ||
                                 (index > 0 && chan_has_partner(CHAN_TYPE_INPUT, static_cast<uint8_t>(index - 1)));
        const bool mirrored = (type == CHAN_TYPE_INPUT && (chan_input_link_get(index) || stereo_half)) ||
                              (type == CHAN_TYPE_BUS && chan_bus_link_get(index));
        if (!mirrored)
            ids.push_back(id);
    }
    return ids;
}

std::vector<uint16_t> e2e_spread_ids(int32_t count)
{
    const std::vector<uint16_t> plain = e2e_plain_ids();
    std::vector<uint16_t> ids;
    // Multiplying before dividing spreads the picks: 4 out of 1000 ids gives positions 0, 250, 500
    // and 750. A count above the number of plain ids repeats some.
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(plain[static_cast<size_t>(i) * plain.size() / static_cast<size_t>(count)]);
    return ids;
}

std::vector<e2e_write_t> e2e_random_writes(uint32_t seed, int32_t count)
{
    return e2e_random_writes(seed, count, e2e_writable_ids());
}

std::vector<e2e_write_t> e2e_random_writes(uint32_t seed, int32_t count, const std::vector<uint16_t> &ids)
{
    std::mt19937 rng(seed);
    // ids must not be empty, or size() - 1 wraps around. Picks and values draw in turn from one
    // generator, so changing the order of the draws changes the list a seed gives. An id may come
    // up more than once.
    std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
    std::uniform_int_distribution<uint32_t> value(0, 0x3FFF);
    std::vector<e2e_write_t> writes;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t id = ids[pick(rng)];
        writes.push_back({id, static_cast<uint16_t>(value(rng))});
    }
    return writes;
}

bool e2e_write_each_twice(const std::vector<uint16_t> &ids, uint16_t first, uint16_t second, uint32_t timeout_ms)
{
    if (ids.empty())
        return true;
    // A write has left once it used up a try (or was answered already).
    auto sent = [](uint16_t id) { return sync_state_tries(sync_write_state[id]) < SYNC_TRIES; };
    size_t next = 0;
    param_set(ids[0], first);
    // The condition also does the writing, one move per main-loop step. For ids A and B: once A's
    // first value has left, A gets its second and B its first; once B's has left, B gets its
    // second; then it waits for that one to leave.
    return e2e_run_until(
        [&] {
            if (next == ids.size())
                return sent(ids.back());
            if (!sent(ids[next]))
                return false;
            param_set(ids[next], second);
            if (next + 1 < ids.size())
                param_set(ids[next + 1], first);
            ++next;
            return false;
        },
        timeout_ms);
}
