// Frame handling of the simulated mixer. Every request is answered at once from the state;
// writes are acknowledged by sending the received pairs back, transfers by their scene and
// start or index.
#include "tools/mixer_sim/sim_proto.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/protocol/frame.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/plat.h"
#include "tools/mixer_sim/sim_kv.h"
#include "tools/mixer_sim/sim_media.h"
#include "tools/mixer_sim/sim_panel.h"

namespace {

// Networks listed by a Wi-Fi scan.
const std::array<const char *, 3> SIM_WIFI_NETWORKS = {"Studio", "Stage-5G", "Guest"};

// Sent after the write acknowledgement when a write triggers the factory reset. The length comes
// from the view, so no terminating zero goes out.
constexpr std::string_view SIM_RESET_REPLY = "CMD=RESET\nRESULT=OK\n";

using sim_payload_t = std::vector<uint8_t>;

// High byte first, the order util_load16_be reads: 0x1234 is appended as 0x12, 0x34.
void sim_put16(sim_payload_t &p, uint16_t v)
{
    p.push_back(static_cast<uint8_t>(v >> 8));
    p.push_back(static_cast<uint8_t>(v & 0xFF));
}

void sim_put_text(sim_payload_t &p, const std::string &text)
{
    p.insert(p.end(), text.begin(), text.end());
}

void sim_add(std::vector<sim_frame_t> &out, uint8_t type, const sim_payload_t &p)
{
    sim_frame_add(out, type, p.data(), static_cast<int32_t>(p.size()));
}

// (id, value) frames of `type` for the given ids, SIM_PAIRS_PER_FRAME pairs at most each.
void sim_values_frames(const sim_state_t &st, uint8_t type, const std::vector<uint16_t> &ids, std::vector<sim_frame_t> &out)
{
    sim_payload_t p;
    for (uint16_t id : ids) {
        // Ids past the last parameter are dropped without a placeholder, so an answer can hold
        // fewer pairs than were asked for.
        if (id > PARAM_ID_LAST)
            continue;
        sim_put16(p, id);
        sim_put16(p, sim_state_get(st, id));
        // A pair takes four bytes. A full frame is sent at once and the buffer emptied, so an
        // exact multiple leaves nothing over and no empty frame follows.
        if (static_cast<int32_t>(p.size()) == SIM_PAIRS_PER_FRAME * 4) {
            sim_add(out, type, p);
            p.clear();
        }
    }
    if (!p.empty())
        sim_add(out, type, p);
}

// The payload is a zero byte, the device code in two bytes, the device type, another zero byte and
// then the name, which runs to the end of the payload without a terminator.
void sim_on_identity(const sim_state_t &st, std::vector<sim_frame_t> &out)
{
    sim_payload_t p = {0};
    sim_put16(p, st.device_code);
    p.push_back(st.device_type);
    p.push_back(0);
    sim_put_text(p, sim_setting_get(st, "DEVNAME"));
    sim_add(out, MSG_DEVICE_INFO, p);
}

// Ids left unanswered are left out; late ids are held back by their time, the others answered now.
void sim_on_read(const sim_state_t &st, sim_counters_t &counters, const uint8_t *p, int32_t n, std::vector<sim_frame_t> &out,
                 std::vector<sim_late_ids_t> &late)
{
    std::vector<uint16_t> ids;
    // Two bytes per id; an odd byte at the end is ignored, so five bytes yield the ids at 0 and 2.
    for (int32_t i = 0; i + 1 < n; i += 2) {
        const uint16_t id = util_load16_be(p + i);
        if (id <= PARAM_ID_LAST && st.unanswered[id])
            continue;
        // An id past the last parameter must not index late_ms. It counts as not held and is
        // dropped later, when the value frames are made.
        const uint32_t hold = id <= PARAM_ID_LAST ? st.late_ms[id] : 0;
        if (hold == 0) {
            ids.push_back(id);
            continue;
        }
        // Ids with the same hold time share a group: holds of 50, 200 and 50 ms give two groups,
        // the first with two ids.
        auto group = std::find_if(late.begin(), late.end(), [hold](const sim_late_ids_t &g) { return g.hold_ms == hold; });
        if (group == late.end())
            group = late.insert(late.end(), {hold, {}});
        group->ids.push_back(id);
    }
    sim_proto_read_answer(st, counters, ids, out);
}

// Effect slots: per return, five words per effect type (type 1 first), of which the first three
// (effect type, parameter 1, parameter 2) are loaded when the type is chosen.
constexpr std::array<uint16_t, 2> SIM_FX_SLOT_BASE = {3090, 3251};
// The stride between slots, larger than the three words loaded: type 3 on the first return starts
// at 3090 + 5 * 2 = 3100, and 3100 to 3102 are copied.
constexpr int32_t SIM_FX_SLOT_WORDS = 5;
constexpr int32_t SIM_FX_TYPES = 16;
constexpr uint16_t SIM_FX2_TYPE_OFFSET = 16;
constexpr std::array<uint8_t, 3> SIM_FX_LOADED_CODES = {FX_CODE_TYPE, FX_CODE_PARAM1, FX_CODE_PARAM2};

// A return's effect-type select word chose type n: the return loads that type's slot.
void sim_fx_select(sim_state_t &st, uint16_t id, uint16_t n)
{
    for (uint8_t fx = 0; fx < SIM_FX_SLOT_BASE.size(); ++fx) {
        // Called for each applied write, so most ids match neither return and fall through. Types
        // count from 1; a select value of 0 or above 16 loads nothing.
        if (id != param_id(CHAN_TYPE_FX, fx, FX_CODE_SELECT) || n < 1 || n > SIM_FX_TYPES)
            continue;
        const auto slot = static_cast<uint16_t>(SIM_FX_SLOT_BASE[fx] + SIM_FX_SLOT_WORDS * (n - 1));
        for (size_t w = 0; w < SIM_FX_LOADED_CODES.size(); ++w) {
            uint16_t value = sim_state_get(st, static_cast<uint16_t>(slot + w));
            // Only the type word of the second return is shifted; its two parameters are copied as
            // stored.
            if (w == 0 && fx == 1)
                value = static_cast<uint16_t>(value + SIM_FX2_TYPE_OFFSET);
            // Set directly in the state, so the loaded values are neither counted as applied
            // writes nor added to the acknowledgement.
            sim_state_set(st, param_id(CHAN_TYPE_FX, fx, SIM_FX_LOADED_CODES[w]), value);
        }
    }
}

// Writes are acknowledged with the pairs as applied: a value cut to its limit comes back cut.
void sim_on_write(sim_state_t &st, sim_counters_t &counters, const uint8_t *frame, int32_t length, std::vector<sim_frame_t> &out)
{
    bool reset = false;
    // Starts as a copy of the received pairs, without the three leading and two closing bytes;
    // only applied values are then overwritten in place. A pair the state refuses goes back as it
    // came.
    sim_payload_t ack(frame + 3, frame + length - 2);
    for (size_t i = 0; i + 4 <= ack.size(); i += 4) {
        const uint16_t id = util_load16_be(&ack[i]);
        const uint16_t value = sim_state_limited(st, id, util_load16_be(&ack[i + 2]));
        if (!sim_state_set(st, id, value))
            continue;
        util_store16_be(&ack[i + 2], value);
        // Runs after the select word is stored and before the next pair, so a later pair in the
        // same frame can still override a parameter just loaded.
        sim_fx_select(st, id, value);
        ++counters.writes_applied;
        // Only noted here. Resetting inside the loop would let the remaining pairs write over the
        // fresh state.
        reset = reset || (id == REQ_FACTORY_RESET_PARAM && value == REQ_FACTORY_RESET_CODE);
    }
    sim_add(out, MSG_PARAM_WRITE, ack);
    if (reset) {
        sim_state_factory_reset(st);
        sim_frame_add(out, MSG_KV_WRITE, reinterpret_cast<const uint8_t *>(SIM_RESET_REPLY.data()),
                      static_cast<int32_t>(SIM_RESET_REPLY.size()));
    }
}

// Scenes count from 1 and each answer opens with the scene number. Reads take the scene from
// st.scenes, while writes go to the copy sim_xfer_stage returns and are handed over by the commit.
// A request that is too short or out of range gets no answer.
void sim_on_xfer(sim_state_t &st, uint8_t type, const uint8_t *p, int32_t n, std::vector<sim_frame_t> &out)
{
    if (n < 1 || !sim_scene_valid(p[0]))
        return;
    const int32_t scene = p[0];
    const sim_scene_t &stored = st.scenes[static_cast<size_t>(scene - 1)];
    sim_payload_t a = {p[0]};
    switch (type) {
    case MSG_XFER_DATA_READ: {
        if (n < 4)
            return;
        const int32_t start = util_load16_be(p + 2);
        // A start past the last parameter gives 0 rather than a negative count, so the answer is
        // just scene, count 0 and start.
        const int32_t avail = std::max(0, PARAM_COUNT - start);
        const int32_t count = std::min({static_cast<int32_t>(p[1]), MSG_XFER_DATA_MAX, avail});
        a.push_back(static_cast<uint8_t>(count));
        sim_put16(a, static_cast<uint16_t>(start));
        for (int32_t i = 0; i < count; ++i)
            sim_put16(a, stored.values[static_cast<size_t>(start + i)]);
        break;
    }
    case MSG_XFER_DATA_WRITE: {
        if (n < 4)
            return;
        const int32_t start = util_load16_be(p + 2);
        // Trusts the count byte only as far as the payload reaches: with n = 10 there is room for
        // three words, so a count of 5 stores three.
        const int32_t count = std::min(static_cast<int32_t>(p[1]), (n - 4) / 2);
        sim_scene_t &staged = sim_xfer_stage(st, scene);
        for (int32_t i = 0; i < count && start + i < PARAM_COUNT; ++i)
            staged.values[static_cast<size_t>(start + i)] = util_load16_be(p + 4 + 2 * i);
        // Returns count and start exactly as received, even when fewer words were stored.
        a.insert(a.end(), p + 1, p + 4);
        break;
    }
    case MSG_XFER_COMMIT:
        sim_xfer_commit(st, scene);
        break;
    case MSG_XFER_TEXT_READ:
        if (n < 2 || p[1] >= MSG_CHAN_NAME_COUNT)
            return;
        a.push_back(p[1]);
        sim_put_text(a, stored.texts[p[1]]);
        break;
    case MSG_XFER_TEXT_WRITE:
        // The length check also keeps n - 2 from going negative; a request with no text passes
        // length 0.
        if (n < 2 || p[1] >= MSG_CHAN_NAME_COUNT)
            return;
        sim_xfer_stage(st, scene).texts[p[1]] = sim_name_from(p + 2, n - 2);
        a.push_back(p[1]);
        break;
    case MSG_XFER_NAME_READ:
        sim_put_text(a, stored.name);
        break;
    case MSG_XFER_NAME_WRITE:
        sim_xfer_stage(st, scene).name = sim_name_from(p + 1, n - 1);
        break;
    default:
        return;
    }
    sim_add(out, type, a);
}

// Unlike the transfer writes, a name write here changes the stored scene at once, with no commit.
// Call and save are acknowledged with the scene number alone.
void sim_on_scene(sim_state_t &st, uint8_t type, const uint8_t *p, int32_t n, std::vector<sim_frame_t> &out)
{
    if (n < 1 || !sim_scene_valid(p[0]))
        return;
    sim_scene_t &scene = st.scenes[static_cast<size_t>(p[0] - 1)];
    sim_payload_t a = {p[0]};
    switch (type) {
    case MSG_SCENE_CALL:
        sim_scene_call(st, p[0]);
        break;
    case MSG_SCENE_SAVE:
        sim_scene_save(st, p[0]);
        break;
    case MSG_SCENE_NAME_READ:
        sim_put_text(a, scene.name);
        break;
    case MSG_SCENE_NAME_WRITE:
        scene.name = sim_name_from(p + 1, n - 1);
        break;
    default:
        return;
    }
    sim_add(out, type, a);
}

void sim_on_chan_name(sim_state_t &st, uint8_t type, const uint8_t *p, int32_t n, std::vector<sim_frame_t> &out)
{
    // Channel indexes count from 0, unlike scene numbers, so 0 is valid and MSG_CHAN_NAME_COUNT is
    // the first one refused.
    if (n < 1 || p[0] >= MSG_CHAN_NAME_COUNT)
        return;
    sim_payload_t a = {p[0]};
    if (type == MSG_CHAN_NAME_READ)
        sim_put_text(a, st.chan_names[p[0]]);
    else
        st.chan_names[p[0]] = sim_name_from(p + 1, n - 1);
    sim_add(out, type, a);
}

void sim_on_wifi_scan(std::vector<sim_frame_t> &out)
{
    // A count byte, then each name closed by a zero byte; the three names make 1 + 7 + 9 + 6 = 23
    // bytes.
    sim_payload_t a = {static_cast<uint8_t>(SIM_WIFI_NETWORKS.size())};
    for (const char *name : SIM_WIFI_NETWORKS) {
        sim_put_text(a, name);
        a.push_back(0);
    }
    sim_add(out, MSG_WIFI_SCAN, a);
}

} // namespace

bool sim_frame_add(std::vector<sim_frame_t> &out, uint8_t type, const uint8_t *payload, int32_t n)
{
    // Checked before the length is narrowed to a byte below, where 300 would turn into 44. On
    // failure the list is left as it was.
    if (n < 0 || n > FRAME_MAX_PAYLOAD)
        return false;
    std::array<uint8_t, FRAME_MAX_LEN> buf{};
    int32_t len = frame_build(buf.data(), FRAME_MAX_LEN, type, payload, static_cast<uint8_t>(n));
    if (len <= 0)
        return false;
    out.emplace_back(buf.begin(), buf.begin() + len);
    return true;
}

void sim_proto_handle(sim_state_t &st, sim_counters_t &counters, const uint8_t *frame, int32_t length,
                      std::vector<sim_frame_t> &answers, std::vector<sim_late_ids_t> &late)
{
    // Must come first: it protects the read of the type byte and keeps n from going negative.
    if (length < FRAME_MIN_LEN)
        return;
    const uint8_t type = frame[2];
    const uint8_t *p = frame + 3;
    const int32_t n = length - FRAME_MIN_LEN;
    switch (type) {
    case MSG_DEVICE_INFO:
        sim_on_identity(st, answers);
        break;
    case MSG_PARAM_READ:
        sim_on_read(st, counters, p, n, answers, late);
        break;
    case MSG_PARAM_WRITE:
        sim_on_write(st, counters, frame, length, answers);
        break;
    // These types are only counted; no answer is sent.
    case MSG_PARAM_PUSH:
    case MSG_SURFACE_EVENT:
        ++counters.echoes_received;
        break;
    case MSG_SURFACE_UPDATE:
        sim_panel_on_update(frame, length);
        // The whole frame goes back unchanged as the acknowledgement.
        answers.emplace_back(frame, frame + length);
        break;
    case MSG_SCENE_CALL:
    case MSG_SCENE_SAVE:
    case MSG_SCENE_NAME_READ:
    case MSG_SCENE_NAME_WRITE:
        sim_on_scene(st, type, p, n, answers);
        break;
    case MSG_CHAN_NAME_READ:
    case MSG_CHAN_NAME_WRITE:
        sim_on_chan_name(st, type, p, n, answers);
        break;
    case MSG_WIFI_SCAN:
        sim_on_wifi_scan(answers);
        break;
    case MSG_KV_READ:
    case MSG_KV_WRITE: {
        std::string reply = sim_kv_answer(st, reinterpret_cast<const char *>(p), n, type);
        // An empty reply means no frame at all, not a frame with an empty payload.
        if (!reply.empty())
            sim_frame_add(answers, type, reinterpret_cast<const uint8_t *>(reply.data()), static_cast<int32_t>(reply.size()));
        break;
    }
    case MSG_XFER_DATA_READ:
    case MSG_XFER_DATA_WRITE:
    case MSG_XFER_COMMIT:
    case MSG_XFER_TEXT_READ:
    case MSG_XFER_TEXT_WRITE:
    case MSG_XFER_NAME_READ:
    case MSG_XFER_NAME_WRITE:
        sim_on_xfer(st, type, p, n, answers);
        break;
    case MSG_MEDIA_CMD:
        sim_media_handle(sim_media(), p, n, plat_tick_ms(), answers);
        break;
    default:
        break;
    }
}

void sim_proto_read_answer(const sim_state_t &st, sim_counters_t &counters, const std::vector<uint16_t> &ids,
                           std::vector<sim_frame_t> &out)
{
    const size_t before = out.size();
    sim_values_frames(st, MSG_PARAM_READ, ids, out);
    // Counts answered requests, not frames: a read split over three frames adds one, and one whose
    // ids were all dropped adds none.
    if (out.size() > before)
        ++counters.reads_answered;
}

void sim_proto_push(const sim_state_t &st, const std::vector<uint16_t> &ids, std::vector<sim_frame_t> &out)
{
    sim_values_frames(st, MSG_PARAM_PUSH, ids, out);
}

// Takes any frame made of pairs, such as those from sim_proto_push. The frame must have at least
// two bytes, because the size is unsigned and the subtraction would wrap.
std::vector<uint16_t> sim_proto_pair_ids(const sim_frame_t &frame)
{
    std::vector<uint16_t> ids;
    for (size_t at = 3; at + 4 <= frame.size() - 2; at += 4)
        ids.push_back(util_load16_be(&frame[at]));
    return ids;
}

sim_frame_t sim_proto_panel_event(uint16_t id, uint16_t value)
{
    std::vector<sim_frame_t> out;
    std::array<uint8_t, 4> p{};
    util_store16_be(p.data(), id);
    util_store16_be(p.data() + 2, value);
    sim_frame_add(out, MSG_SURFACE_EVENT, p.data(), 4);
    return out.front();
}
