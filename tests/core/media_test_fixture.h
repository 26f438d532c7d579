// Shared fixture of the media-link and folder-scanner tests: the sync fixture's injected tick
// and recording transport, a callback table that writes every media callback into an event
// list, and builders for status frames and list records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/protocol/media.h"
#include "app/protocol/media_log.h"
#include "app/protocol/media_scan.h"
#include "tests/core/sync_test_fixture.h"

namespace media_test {

using sync_test::bytes;

// A 17-byte status frame with the 12 payload bytes b3..b14.
inline bytes status_frame(const bytes &payload)
{
    bytes p = payload;
    p.resize(12, 0);
    return make_frame(MSG_MEDIA_STATUS, p);
}

// A device-state frame: storage, source, play state and the bytes b6..b14 that follow.
inline bytes device_frame(uint8_t storage, uint8_t source, uint8_t play, const bytes &rest = {})
{
    bytes p = {storage, source, play};
    p.insert(p.end(), rest.begin(), rest.end());
    return status_frame(p);
}

// A list record; checksum_delta spoils the checksum.
inline bytes list_record(uint8_t kind, uint16_t index, uint8_t flags, uint32_t id, const bytes &name, uint8_t checksum_delta = 0)
{
    const size_t total = 13 + name.size();
    const uint16_t l = static_cast<uint16_t>(total - 3);
    bytes r = {MEDIA_REC_START, static_cast<uint8_t>(l >> 8), static_cast<uint8_t>(l), kind, static_cast<uint8_t>(index >> 8),
               static_cast<uint8_t>(index), flags, 0, static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16),
               static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    r.insert(r.end(), name.begin(), name.end());
    uint8_t sum = 0;
    for (uint8_t b : r)
        sum = static_cast<uint8_t>(sum + b);
    r.push_back(static_cast<uint8_t>(sum + checksum_delta));
    return r;
}

inline bytes text(const std::string &s)
{
    return bytes(s.begin(), s.end());
}

// UTF-16LE code units.
inline bytes utf16(const std::vector<uint16_t> &units)
{
    bytes out;
    for (uint16_t u : units) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

// The list bytes cut into status frames of at most 10 bytes each.
inline std::vector<bytes> chunk_frames(const bytes &list)
{
    std::vector<bytes> out;
    for (size_t at = 0; at < list.size(); at += MEDIA_CHUNK_MAX) {
        const size_t n = std::min<size_t>(MEDIA_CHUNK_MAX, list.size() - at);
        bytes p = {MEDIA_STATUS_LIST_CHUNK, static_cast<uint8_t>(n)};
        p.insert(p.end(), list.begin() + static_cast<std::ptrdiff_t>(at), list.begin() + static_cast<std::ptrdiff_t>(at + n));
        out.push_back(status_frame(p));
    }
    return out;
}

// The command units of a sent type-114 frame.
inline std::vector<media_cmd_unit_t> frame_units(const bytes &f)
{
    std::vector<media_cmd_unit_t> out;
    const bytes p = frame_payload(f);
    for (size_t at = 0; at + 3 <= p.size(); at += 3)
        out.push_back({static_cast<uint16_t>(p[at] | p[at + 1] << 8), p[at + 2]});
    return out;
}

struct media_fixture : sync_test::sync_fixture {
    static inline std::vector<std::string> events;

    static void add(const std::string &e) { events.push_back(e); }

    static media_callbacks_t recorder()
    {
        media_callbacks_t cb{};
        cb.udisk_plugged = [] { add("udisk_plugged"); };
        cb.udisk_pulled = [] { add("udisk_pulled"); };
        cb.usbaudio_plugged = [] { add("usbaudio_plugged"); };
        cb.usbaudio_pulled = [] { add("usbaudio_pulled"); };
        cb.source_changed = [](int32_t s) { add("source " + std::to_string(s)); };
        cb.play_state_changed = [](int32_t s) { add("play " + std::to_string(s)); };
        cb.bt_state = [](uint8_t c, uint8_t p) { add("bt " + std::to_string(c) + " " + std::to_string(p)); };
        cb.play_info = [](uint16_t songs, uint16_t cur, uint8_t m, uint8_t s, uint8_t format, uint8_t repeat_one) {
            add("info " + std::to_string(songs) + " " + std::to_string(cur) + " " + std::to_string(m) + ":" + std::to_string(s) + " " +
                std::to_string(format) + " " + std::to_string(repeat_one));
        };
        cb.play_time = [](uint8_t a, uint8_t b, uint8_t c, uint32_t d, uint32_t e) {
            add("time " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + " " +
                std::to_string(e));
        };
        cb.status = [](const uint8_t *p) { add("status " + std::to_string(p[0])); };
        cb.item_found = [](const media_node_t *folder, const char *name, uint32_t id, uint16_t index, uint8_t first) {
            add("item " + folder->name + "/" + name + " " + std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(first));
        };
        cb.scan_finished = [](int32_t songs, int32_t code) { add("finished " + std::to_string(songs) + " " + std::to_string(code)); };
        cb.playing_file = [](const char *name, uint32_t id, uint16_t index) {
            add("playing " + std::string(name) + " " + std::to_string(id) + " " + std::to_string(index));
        };
        return cb;
    }

    void SetUp() override
    {
        sync_fixture::SetUp();
        const media_callbacks_t cb = recorder();
        media_set_callbacks(&cb);
        // The unit has reported itself idle just now; the test starts from there.
        media_on_status(device_frame(0, 0, MEDIA_PLAY_IDLE).data(), MSG_MEDIA_STATUS_LEN);
        events.clear();
    }

    void TearDown() override
    {
        media_set_callbacks(nullptr);
        media_init();
        media_scan_node_limit = MEDIA_SCAN_NODE_LIMIT;
        media_set_log_level(MEDIA_LOG_DEFAULT_LEVEL);
        sync_fixture::TearDown();
    }

    static void status(const bytes &f) { media_on_status(f.data(), static_cast<int32_t>(f.size())); }
    static void status_all(const std::vector<bytes> &frames)
    {
        for (const bytes &f : frames)
            status(f);
    }
    // One media step `ms` after the previous one.
    static void poll(uint32_t ms = 20)
    {
        now += ms;
        media_poll();
    }
    static std::vector<bytes> media_frames() { return sent_of_type(MSG_MEDIA_CMD); }
};

} // namespace media_test
