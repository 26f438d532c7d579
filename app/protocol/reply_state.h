// What the reply handlers keep between replies: the progress of a full read (started by the
// sync engine's full re-read, ended by reply_read_finished), the lock state last seen, and the
// two parameters the handlers and the front panel watch.
#pragma once

#include <cstdint>

#include "app/model/param_desc.h"

// Parameters the handlers treat specially.
constexpr param_id_t REPLY_PARAM_LOCK = 3085;   // the mixer's lock state
constexpr param_id_t REPLY_PARAM_SCENE = 2971;  // the mixer's current scene

// A value of the last parameter id arrived since the last full request.
extern uint8_t sync_last_id_seen;
// A full read was asked for and has not finished.
extern uint8_t reply_read_running;
// The end-of-full-read actions already ran for this full read, and the link has not been down
// since.
extern uint8_t reply_read_done;
// A full read was asked for since the link was last down (the one a new connection or the
// device list's Connect starts): the link's coming up needs no other.
extern uint8_t reply_read_asked;
// The values a full read could not get were reported on the console.
extern uint8_t reply_read_missing_told;
// The lock state last seen in the lock parameter.
extern uint8_t reply_locked;

// The five above at one time.
struct reply_state_t {
    uint8_t read_running;
    uint8_t read_done;
    uint8_t read_missing_told;
    uint8_t locked;
    uint8_t read_asked;
};

// A new full read starts: the end-of-read actions may run again.
void reply_read_done_reset();
// The link went down: a finished or asked full read no longer shows what the mixer holds.
void reply_read_outdated();
reply_state_t reply_state();
// Back to the state before the first reply, for a core started afresh.
void reply_reset();
