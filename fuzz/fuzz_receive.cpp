// Fuzz target of the receive path: bytes go through the receive ring, the frame extractor and
// the dispatcher of every message type (with the reply handlers behind it), with the link in
// mode none so that nothing leaves the process. How an input is read: fuzz_link_input.h.
#include <cstddef>
#include <cstdint>

#include "app/app.h"
#include "app/base/wake.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/link.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "fuzz/fuzz_link_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    link_mode = LINK_MODE_NONE;
    app_core_init();
    sync_link_poll = fuzz_link_poll;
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

    fuzz_link_input_set(data, size);
    while (fuzz_link_input_left())
        sync_step();
    return 0;
}
