// The reply handlers' state between replies.
#include "app/protocol/reply_state.h"

// Plain flags that record how far a full read has got and the lock state last seen; neither the
// resets nor the snapshot here touch sync_last_id_seen.
uint8_t sync_last_id_seen = 0;
uint8_t reply_read_running = 0;
uint8_t reply_read_done = 0;
uint8_t reply_read_asked = 0;
uint8_t reply_read_missing_told = 0;
uint8_t reply_locked = 0;

void reply_read_done_reset()
{
    reply_read_running = 1;
    reply_read_done = 0;
    reply_read_asked = 1;
    reply_read_missing_told = 0;
}

void reply_read_outdated()
{
    reply_read_done = 0;
    reply_read_asked = 0;
}

reply_state_t reply_state()
{
    // Filled by position, so the order must follow reply_state_t, where read_asked comes last.
    return {reply_read_running, reply_read_done, reply_read_missing_told, reply_locked, reply_read_asked};
}

void reply_reset()
{
    reply_read_running = 0;
    reply_read_done = 0;
    reply_read_asked = 0;
    reply_read_missing_told = 0;
    reply_locked = 0;
}
