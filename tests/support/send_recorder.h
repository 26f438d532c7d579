// The frames the sync engine hands to the link, kept for a test: the recorder installs itself as
// the link's send function for its own life and puts the previous one back when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/protocol/sync_send.h"
#include "tests/support/frames.h"

class send_recorder_t {
public:
    send_recorder_t() : saved(sync_link_send)
    {
        sent().clear();
        sync_link_send = record;
    }
    ~send_recorder_t() { sync_link_send = saved; }
    send_recorder_t(const send_recorder_t &) = delete;
    send_recorder_t &operator=(const send_recorder_t &) = delete;

    // Every frame sent since the recorder was made or last cleared, oldest first.
    const std::vector<frame_bytes_t> &frames() const { return sent(); }
    // The (id, value) pairs and the ids of frame i.
    std::vector<frame_pair_t> pairs(size_t i) const { return frame_pairs(sent().at(i)); }
    std::vector<uint16_t> ids(size_t i) const { return frame_ids(sent().at(i)); }
    void clear() { sent().clear(); }

private:
    // The send function is a plain function pointer: the frames go to one list for the run.
    static std::vector<frame_bytes_t> &sent()
    {
        static std::vector<frame_bytes_t> frames;
        return frames;
    }
    static void record(const uint8_t *bytes, int32_t length) { sent().emplace_back(bytes, bytes + length); }

    void (*saved)(const uint8_t *, int32_t);
};
