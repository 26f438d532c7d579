// A mixer played by the core tests over the sync fixture's recording transport: it takes the
// frames the core sent, applies writes as they land (some held on their way), and answers writes
// and reads a latency later (later for ids it is busy with, never for ids it ignores, not at all
// for frames the line loses), handing
// its bytes to the core whole, a few at a time, or at a line's rate. It can change a value on its
// own and push the change, late or never.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "app/base/app_timer.h"
#include "tests/core/sync_test_fixture.h"

namespace sync_test {

struct scripted_mixer_t {
    struct out_t {
        uint32_t due;
        bytes frame;
    };
    std::array<uint16_t, PARAM_COUNT> values{};
    std::set<uint16_t> ignored;            // reads of these ids are never answered
    std::map<uint16_t, uint32_t> late;     // reads of these ids are answered this much later
    uint32_t latency_ms = 0;               // answers leave this long after the request was taken
    int32_t piece = 0;                     // bytes handed to the core per pass; 0: whole frames
    double bytes_per_ms = 0;               // the line's rate towards the core; 0: no limit
    int32_t loss_pct = 0;                  // answers the line loses, in percent (seeded)
    std::mt19937 rng{7};
    // Extra delay of the answer to one write pair (answers that overtake each other).
    std::function<uint32_t(uint16_t id, uint16_t value)> answer_delay;
    // How long one write pair is held on its way to the mixer: it lands (and is answered) that
    // much later, after writes sent after it.
    std::function<uint32_t(uint16_t id, uint16_t value)> land_delay;
    // Replies to reads of these ids that the line loses, per id.
    std::map<uint16_t, int32_t> lose_reads;
    int64_t writes_of[PARAM_COUNT]{};      // write pairs taken, per id
    int32_t asks_of[PARAM_COUNT]{};        // read asks taken, per id
    long long read_frames = 0;             // read frames taken
    std::deque<out_t> out;
    struct landing_t {
        uint32_t due;
        pair_t pair;
    };
    std::deque<landing_t> landing;         // writes held on their way to the mixer
    bytes stream;                          // bytes on their way to the core
    double allowance = 0;                  // bytes the line may still deliver now
    size_t taken = 0;                      // frames of `sent` already taken

    bool lost() { return loss_pct > 0 && static_cast<int32_t>(rng() % 100) < loss_pct; }

    // Takes what the core sent since the last call.
    void take(uint32_t now)
    {
        for (; taken < sync_fixture::sent.size(); ++taken) {
            const bytes &f = sync_fixture::sent[taken];
            if (f.size() < 5)
                continue;
            if (f[2] == MSG_PARAM_WRITE) {
                std::vector<pair_t> pairs = frame_pairs(f);
                for (const pair_t &p : pairs) {
                    const uint32_t held = land_delay ? land_delay(p.id, p.value) : 0;
                    if (held > 0)
                        landing.push_back({now + held, p});
                    else
                        land(p, now);
                }
            } else if (f[2] == MSG_PARAM_READ) {
                ++read_frames;
                std::vector<pair_t> reply;
                for (uint16_t id : frame_ids(f)) {
                    if (id > PARAM_ID_LAST)
                        continue;
                    ++asks_of[id];
                    if (ignored.count(id))
                        continue;
                    if (auto l = lose_reads.find(id); l != lose_reads.end() && l->second > 0) {
                        --l->second;
                        continue;
                    }
                    if (auto l = late.find(id); l != late.end())
                        out.push_back({now + latency_ms + l->second, pairs_frame(MSG_PARAM_READ, {{id, values[id]}})});
                    else
                        reply.push_back({id, values[id]});
                }
                if (!reply.empty() && !lost())
                    out.push_back({now + latency_ms, pairs_frame(MSG_PARAM_READ, reply)});
            }
        }
    }
    // A write pair lands on the mixer at the tick now and is answered.
    void land(const pair_t &p, uint32_t now)
    {
        values[p.id] = p.value;
        ++writes_of[p.id];
        const uint32_t extra = answer_delay ? answer_delay(p.id, p.value) : 0;
        if (!lost())
            out.push_back({now + latency_ms + extra, pairs_frame(MSG_PARAM_WRITE, {p})});
    }
    // The mixer's own change; its push reaches the core after delay_ms, or never.
    void change(uint16_t id, uint16_t value, uint32_t now, bool push_lost, uint32_t delay_ms = 0)
    {
        values[id] = value;
        if (!push_lost)
            out.push_back({now + delay_ms, pairs_frame(MSG_PARAM_PUSH, {{id, value}})});
    }
    // Hands what is due to the core, ms milliseconds after the previous hand-over.
    void deliver(uint32_t now, uint32_t ms)
    {
        std::stable_sort(landing.begin(), landing.end(), [](const landing_t &a, const landing_t &b) { return a.due < b.due; });
        while (!landing.empty() && static_cast<int32_t>(now - landing.front().due) >= 0) {
            land(landing.front().pair, now);
            landing.pop_front();
        }
        std::stable_sort(out.begin(), out.end(), [](const out_t &a, const out_t &b) { return a.due < b.due; });
        while (!out.empty() && static_cast<int32_t>(now - out.front().due) >= 0) {
            stream.insert(stream.end(), out.front().frame.begin(), out.front().frame.end());
            out.pop_front();
        }
        size_t n = stream.size();
        if (piece > 0)
            n = std::min(n, static_cast<size_t>(piece));
        if (bytes_per_ms > 0) {
            allowance = stream.empty() ? 0 : std::min(allowance + bytes_per_ms * ms, bytes_per_ms * 1000);
            n = std::min(n, static_cast<size_t>(allowance));
            allowance -= static_cast<double>(n);
        }
        sync_fixture::incoming.insert(sync_fixture::incoming.end(), stream.begin(), stream.begin() + static_cast<long>(n));
        stream.erase(stream.begin(), stream.begin() + static_cast<long>(n));
    }
    // One main-loop pass ms after the previous one: the mixer's bytes, the core, then the mixer
    // takes what was sent.
    void pass(uint32_t ms)
    {
        sync_fixture::now += ms;
        deliver(sync_fixture::now, ms);
        sync_step();
        app_timers_run(sync_fixture::now);
        take(sync_fixture::now);
    }
    // Ids asked for more than once.
    int32_t asked_again() const
    {
        int32_t n = 0;
        for (int32_t id = 0; id < PARAM_COUNT; ++id)
            n += asks_of[id] > 1;
        return n;
    }
};

} // namespace sync_test
