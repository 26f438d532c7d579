// The simulator child process with its console, and the core attached to it as a client:
// link set-up and teardown between tests, and the bounded main-loop runner.
#include "tests/e2e/e2e_harness.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "app/app.h"
#include "app/app_timer.h"
#include "app/options.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/param_store.h"
#include "app/protocol/sync.h"
#include "app/watchdog.h"

namespace {

using e2e_clock_t = std::chrono::steady_clock;

// Upper bound for one console answer.
constexpr int E2E_CONSOLE_WAIT_MS = 5000;
// Upper bound for a TCP connect on loopback.
constexpr uint32_t E2E_TCP_CONNECT_MS = 5000;
// Console commands written before their answers are read, so the pipes never fill up.
constexpr int32_t E2E_GET_BATCH = 256;

} // namespace

std::vector<uint16_t> e2e_sim_t::values()
{
    std::vector<uint16_t> v(PARAM_COUNT, 0);
    for (int32_t first = 0; first < PARAM_COUNT; first += E2E_GET_BATCH) {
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
    const std::string line = command("stats");
    const std::string key = " " + name + "=";
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size());
}

std::vector<std::string> e2e_sim_link_args(link_mode_t mode)
{
    switch (mode) {
    case LINK_MODE_SERIAL:
        return {"--pty"};
    case LINK_MODE_TCP:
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
    link_mode = LINK_MODE_NONE;
    app_core_init();
}

bool e2e_link_attach(link_mode_t mode, const e2e_sim_t &sim)
{
    e2e_core_init();
    e2e_link_detach();
    app_timers_clear();
    sync_cancel_all();
    ringbuf_clear(sync_rx_ring.get());
    sync_prev_read_any = 0;
    sync_prev_write_any = 0;
    app_link_alive = 0;
    app_link_was_alive = 0;
    app_reconnect_countdown = APP_RECONNECT_RUNS;
    app_synced_once = 0;
    while (plat_sem_wait(app_wake_sem, 0) != 0) {
    }

    link_mode = mode;
    link_target_ip.store(mode == LINK_MODE_UDP ? htonl(INADDR_LOOPBACK) : 0);
    link_udp_port = sim.udp_port;
    link_tcp_port = sim.tcp_port;
    std::snprintf(app_opt_com_name, sizeof app_opt_com_name, "%s", sim.pty_path.c_str());
    link_open();
    if (mode != LINK_MODE_TCP)
        return true;
    return e2e_run_until([] { return link_tcp_state() == LINK_TCP_CONNECTED; }, E2E_TCP_CONNECT_MS);
}

void e2e_link_detach()
{
    link_close();
    link_mode = LINK_MODE_NONE;
    link_target_ip.store(0);
}

bool e2e_run_until(const std::function<bool()> &done, uint32_t timeout_ms)
{
    const auto deadline = e2e_clock_t::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (e2e_clock_t::now() >= deadline)
            return done();
        app_tick();
    }
    return true;
}

std::vector<uint16_t> e2e_writable_ids()
{
    std::vector<uint16_t> ids;
    for (int32_t id = 0; id <= PARAM_ID_LAST; ++id) {
        const uint8_t type = param_chan_type(static_cast<param_id_t>(id));
        const bool meter = id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST;
        if (!meter && type >= CHAN_TYPE_INPUT && type <= CHAN_TYPE_DCA)
            ids.push_back(static_cast<uint16_t>(id));
    }
    return ids;
}

std::vector<e2e_write_t> e2e_random_writes(uint32_t seed, int32_t count)
{
    const std::vector<uint16_t> ids = e2e_writable_ids();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
    std::uniform_int_distribution<uint32_t> value(0, 0x3FFF);
    std::vector<e2e_write_t> writes;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t id = ids[pick(rng)];
        writes.push_back({id, static_cast<uint16_t>(value(rng))});
    }
    return writes;
}
