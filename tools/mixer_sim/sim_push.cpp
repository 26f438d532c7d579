// Bookkeeping of the pushes waiting for their echo: replaced per id by newer ones, cleared one by
// one by echoes, trimmed to the values the mixer still holds before each new try.
#include "tools/mixer_sim/sim_push.h"

#include <algorithm>

#include "app/protocol/msg_type.h"
#include "app/protocol/util.h"

namespace {

// Rebuilds a push frame with the pairs `keep` accepts (untouched when it accepts them all);
// false when none is left.
template <typename keep_t>
bool sim_push_keep(sim_frame_t &frame, keep_t keep)
{
    auto kept = [&](size_t at) { return keep(util_load16_be(&frame[at]), util_load16_be(&frame[at + 2])); };
    bool all = true;
    for (size_t at = 3; all && at + 4 <= frame.size() - 2; at += 4)
        all = kept(at);
    if (all)
        return true;
    std::vector<uint8_t> payload;
    for (size_t at = 3; at + 4 <= frame.size() - 2; at += 4)
        if (kept(at))
            payload.insert(payload.end(), frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(at + 4));
    if (payload.empty())
        return false;
    std::vector<sim_frame_t> out;
    sim_frame_add(out, MSG_PARAM_PUSH, payload.data(), static_cast<int32_t>(payload.size()));
    frame = std::move(out.front());
    return true;
}

} // namespace

bool sim_push_same_program(size_t link_a, const sockaddr_in &a, size_t link_b, const sockaddr_in &b)
{
    return link_a == link_b && a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

void sim_push_wait(sim_pushes_t &pushes, size_t link, const sockaddr_in &addr, const sim_frame_t &frame, uint32_t now)
{
    sim_push_supersede(pushes, link, addr, sim_proto_pair_ids(frame));
    pushes.push_back({link, addr, frame, now + SIM_PUSH_GAP_MS, SIM_PUSH_TRIES - 1});
}

void sim_push_supersede(sim_pushes_t &pushes, size_t link, const sockaddr_in &addr, const std::vector<uint16_t> &ids)
{
    auto other_id = [&](uint16_t id, uint16_t) { return std::find(ids.begin(), ids.end(), id) == ids.end(); };
    for (sim_push_pending_t &p : pushes)
        if (sim_push_same_program(p.link, p.addr, link, addr) && !sim_push_keep(p.frame, other_id))
            p.frame.clear();
    std::erase_if(pushes, [](const sim_push_pending_t &p) { return p.frame.empty(); });
}

void sim_push_echoed(sim_pushes_t &pushes, size_t link, const sockaddr_in &addr, const uint8_t *frame, int32_t length)
{
    auto oldest = std::find_if(pushes.begin(), pushes.end(), [&](const sim_push_pending_t &p) {
        return sim_push_same_program(p.link, p.addr, link, addr) && std::equal(p.frame.begin(), p.frame.end(), frame, frame + length);
    });
    if (oldest != pushes.end())
        pushes.erase(oldest);
}

bool sim_push_refresh(sim_push_pending_t &push, const sim_state_t &st)
{
    return sim_push_keep(push.frame, [&](uint16_t id, uint16_t value) { return sim_state_get(st, id) == value; });
}
