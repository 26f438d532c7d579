// Shared by the fuzz targets that feed the receive path: an input handed to the sync engine as
// the transport would hand it over. Its first byte chooses how the rest is read: bit 0 set
// makes it a list of (type, length, payload) records that are framed with a good checksum
// first, so the fuzzer reaches the handlers without guessing checksums; the other bits choose
// the chunk size in which the transport hands the bytes over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/ringbuf.h"

// The bytes still to be handed over, and the size of each hand-over.
struct fuzz_link_input_t {
    const uint8_t *next = nullptr;
    size_t left = 0;
    size_t chunk = 1;
    std::vector<uint8_t> stream;
};

inline fuzz_link_input_t fuzz_link_input;

// (type, length, payload) records turned into well-formed frames; a short last record takes
// what is left.
inline void fuzz_link_build_frames(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> &stream = fuzz_link_input.stream;
    stream.clear();
    uint8_t frame[FRAME_MAX_LEN];
    while (size >= 2) {
        const uint8_t type = data[0];
        size_t n = data[1] % (FRAME_MAX_PAYLOAD + 1);
        data += 2;
        size -= 2;
        if (n > size)
            n = size;
        const int32_t len = frame_build(frame, FRAME_MAX_LEN, type, data, static_cast<uint8_t>(n));
        stream.insert(stream.end(), frame, frame + len);
        data += n;
        size -= n;
    }
}

// Takes a whole input (size > 0) as what the transport hands over next.
inline void fuzz_link_input_set(const uint8_t *data, size_t size)
{
    fuzz_link_input_t &in = fuzz_link_input;
    const uint8_t mode = data[0];
    in.chunk = 1 + (mode >> 1) % LINK_DRAIN_CHUNK;
    if (mode & 1) {
        fuzz_link_build_frames(data + 1, size - 1);
        in.next = in.stream.data();
        in.left = in.stream.size();
    } else {
        in.next = data + 1;
        in.left = size - 1;
    }
}

// Bytes of the input are still to be handed over.
inline bool fuzz_link_input_left()
{
    return fuzz_link_input.left > 0;
}

// The transport's poll: one chunk per pass into the ring, no more than it has room for (the
// rest waits for the next pass), as the FIFO drain of the serial and UDP transports does.
inline int32_t fuzz_link_poll(ringbuf_t *ring)
{
    fuzz_link_input_t &in = fuzz_link_input;
    const size_t room = static_cast<size_t>(ring->size - ringbuf_count(ring));
    size_t n = in.left < in.chunk ? in.left : in.chunk;
    n = n < room ? n : room;
    if (n == 0)
        return 0;
    ringbuf_write(ring, in.next, static_cast<int32_t>(n));
    in.next += n;
    in.left -= n;
    return static_cast<int32_t>(n);
}
