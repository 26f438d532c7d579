// Fuzz target of the receive path: bytes go through the receive ring, the frame extractor and
// the dispatcher of every message type (with the reply handlers behind it), with the link in
// mode none so that nothing leaves the process. The first input byte chooses how the rest is
// read: bit 0 set makes it a list of (type, length, payload) records that are framed with a
// good checksum first, so the fuzzer reaches the handlers without guessing checksums; the
// other bits choose the chunk size in which the transport hands the bytes over.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/app.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/sync.h"

namespace {

// The bytes still to be handed over, and the size of each hand-over.
const uint8_t *fuzz_next = nullptr;
size_t fuzz_left = 0;
size_t fuzz_chunk = 1;
std::vector<uint8_t> fuzz_stream;

// The transport's poll: one chunk per pass into the ring, lost when it does not fit, as
// the FIFO drain of the serial and UDP transports does.
int32_t fuzz_poll(ringbuf_t *ring)
{
    const size_t n = fuzz_left < fuzz_chunk ? fuzz_left : fuzz_chunk;
    if (n == 0)
        return 0;
    ringbuf_write(ring, fuzz_next, static_cast<int32_t>(n));
    fuzz_next += n;
    fuzz_left -= n;
    return static_cast<int32_t>(n);
}

// (type, length, payload) records turned into well-formed frames; a short last record
// takes what is left.
void fuzz_build_frames(const uint8_t *data, size_t size)
{
    fuzz_stream.clear();
    uint8_t frame[FRAME_MAX_LEN];
    while (size >= 2) {
        const uint8_t type = data[0];
        size_t n = data[1] % (FRAME_MAX_PAYLOAD + 1);
        data += 2;
        size -= 2;
        if (n > size)
            n = size;
        const int32_t len = frame_build(frame, FRAME_MAX_LEN, type, data, static_cast<uint8_t>(n));
        fuzz_stream.insert(fuzz_stream.end(), frame, frame + len);
        data += n;
        size -= n;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    link_mode = LINK_MODE_NONE;
    app_core_init();
    sync_link_poll = fuzz_poll;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // An identity reply of another model stops the link; every input starts from mode none.
    link_mode = LINK_MODE_NONE;
    sync_cancel_all();
    ringbuf_clear(sync_rx_ring.get());
    while (plat_sem_wait(app_wake_sem, 0) != 0) {
    }

    const uint8_t mode = data[0];
    fuzz_chunk = 1 + (mode >> 1) % LINK_DRAIN_CHUNK;
    if (mode & 1) {
        fuzz_build_frames(data + 1, size - 1);
        fuzz_next = fuzz_stream.data();
        fuzz_left = fuzz_stream.size();
    } else {
        fuzz_next = data + 1;
        fuzz_left = size - 1;
    }
    while (fuzz_left > 0)
        sync_step();
    return 0;
}
