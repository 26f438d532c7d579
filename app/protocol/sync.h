// The sync engine: keeps the local model and the mixer in step without ever blocking. Every
// change or request is only marked (param_store.h, names.h); the senders here visit the
// marks, pack what is due into frames (sent through sync_send.h) and retry each item a fixed
// number of times until the mixer's answer clears its mark (dispatch.h). Also holds the
// pending scene call and save.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_store.h"
#include "app/protocol/ringbuf.h"
#include "app/protocol/sync_send.h"

constexpr int32_t SYNC_RX_RING_SIZE = 1024;

// The lock-state id, read before every other id.
constexpr uint16_t SYNC_LOCK_STATE_ID = 3085;
// The link watchdog's keep-alive read and status reads (the lock state among them): they go out
// whenever they are due, whatever else waits for the window.
constexpr uint16_t SYNC_KEEPALIVE_ID = 1;
constexpr uint16_t SYNC_STATUS_FIRST = 3073;
constexpr uint16_t SYNC_STATUS_LAST = 3086;
// Parameter ids of the motor-fader positions in a panel update frame: 66 + fader.
constexpr uint16_t SYNC_FADER_ID_FIRST = 66;

// Scene call and save: sent at most 3 times, 101 runs apart (runs 1, 102, 203); none once the
// mixer is known to be locked (the pending one is then dropped and told).
constexpr uint8_t SCENE_CMD_TRIES = 3;
constexpr uint8_t SCENE_CMD_COUNTDOWN = 100;

// Received bytes waiting to be parsed: 1024 bytes, no overwrite.
extern ringbuf_ptr sync_rx_ring;

// Tick of the last run of the 20 ms senders, and the microseconds within that millisecond at
// which it ran: the next run comes a whole period later, never a fraction of a tick early.
extern uint32_t sync_last_send_tick;
extern uint32_t sync_last_send_sub_us;

// Pending scene call (0: none) with its tries and countdown, and the mixer's acknowledgement.
extern uint32_t scene_call_num;
extern uint8_t scene_call_tries;
extern uint8_t scene_call_countdown;
extern uint8_t scene_call_ok;
extern uint32_t scene_save_num;
extern uint8_t scene_save_tries;
extern uint8_t scene_save_countdown;
extern uint8_t scene_save_ok;

// What the store tells the front panel: its LEDs, its motor faders, no meters during a scene
// call. Installed in the store before main.
extern const param_store_watch_t sync_store_watch;

// Start-up: the defaults into the store, "Scene%d" names, the receive ring, the media link.
// Marks nothing.
void sync_init();

// Full re-read of the values: pending writes and their follow-ups are dropped, every id is
// marked for reading as a value that must arrive (meters only while allowed); clears
// sync_last_id_seen and starts a new full read for the end-of-read actions.
void sync_request_all_values();
void sync_request_scene_names();
void sync_request_chan_names();
// The three above, in that order.
void sync_request_all();
// Drops every pending parameter read and write, their follow-ups and every name read and
// write. Motor-fader marks and a pending scene call or save stay.
void sync_cancel_all();

// The senders, called by sync_step: reads on every pass, the others every 20 ms in this order.
// Reads: an ask whose answer is overdue by the line's retry time is no longer awaited and is
// asked again while it has tries; the due reads go out, the lock state first, as long as the
// reply bytes awaited stay within the line's window (the keep-alive and status reads always);
// then the owed values due again. Writes: a try goes out a retry time after the previous one.
void sync_send_reads();
// A read reply of a pass was handled and others may wait in the ring: the reads the window now
// takes a whole frame of go at once, so that the mixer answers them while the rest is handled
// (nothing is judged overdue while received frames wait).
void sync_send_reads_answered();
// Whether a read of the read table would go out on the next pass: it has tries left, no answer of
// it is awaited, and the window has room for it (the keep-alive and status reads need none).
bool sync_reads_ready();
void sync_send_writes();
void sync_send_faders();
void sync_send_scene_call();
void sync_send_scene_save();
void sync_send_scene_name_reads();
void sync_send_scene_name_writes();
void sync_send_chan_name_reads();
void sync_send_chan_name_writes();

// Calls scene 1..16 (replacing a call still pending).
void scene_call(uint32_t scene);
// Saves into scene 1..16; ignored while a save is pending.
void scene_save(uint32_t scene);
// The pending call or save, 0 when none.
uint32_t scene_call_pending();
uint32_t scene_save_pending();
