// What the sync engine does when the mixer's answers do not confirm what was sent, so that the
// store (and so the screen) ends with what the mixer holds: values that must arrive are asked
// for until they do or the link goes down; a write lost after its last try, or answered with
// another value, is read back; a late answer of an older value sends the newest again; and an
// edit that overlapped an earlier write of another value still on its way is checked once the
// mixer answered it, and written again when an older frame undid it.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_store.h"
#include "app/protocol/sync_send.h"

// Per edit of an id, the newest value is sent again at most this often after an older one
// undid it on the mixer (a frame that arrived late); beyond that the mixer's value is read back.
constexpr uint8_t SYNC_WRITE_FIXES = 3;

// Writes whose last try went out unanswered, and edits to be checked: each waits one more gap
// (runs of the write sender left in sync_write_wait), so an answer or an older frame still on
// its way can arrive first; then the id is read back.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_wait_bits;
extern uint8_t sync_write_wait_any;
extern std::array<uint8_t, PARAM_COUNT> sync_write_wait;
// Ids whose retried write the mixer answered with the stored value: another value answered
// later comes from an older frame that reached the mixer late.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_acked_bits;
// How long a frame sent may still be on its way (or a copy of it, where the network doubles
// frames): one retry gap of the write sender.
constexpr uint32_t SYNC_WRITE_LATE_MS = (SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS;
// Ids with a write that the mixer has not answered with the stored value; the value and the
// tick of the id's last try; and the ids whose value changed while an earlier write of another
// value was unanswered or sent less than SYNC_WRITE_LATE_MS before (that earlier frame may
// still reach the mixer after the newer one).
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_out_bits;
extern std::array<uint16_t, PARAM_COUNT> sync_write_sent_value;
extern std::array<uint32_t, PARAM_COUNT> sync_write_sent_tick;
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_overlap_bits;
// Overlapped edits the mixer answered: after their wait they are read back, and a different
// value is written again instead of being taken.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_write_check_bits;
// Values that must still arrive.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_read_owed_bits;

// Asks for a value that must arrive: the store and the page then show what the mixer holds.
// Level meters are asked for as by param_request but are not owed (their value moves anyway).
// Reading back an effect return's effect-type select word also reads back the words that
// choosing a type loads on the mixer (the effect type and its parameters 1 and 2).
void sync_read_back(uint16_t id);
// How many values are owed and not yet arrived.
int32_t sync_reads_owed();
// A read that just used its last try: an owed value is asked for again, one gap later as any
// retry, while the link is up. While the link is down it stays owed (the full re-read after
// the link comes back covers it).
void sync_read_renew(uint16_t id);
// A value of the id came from the mixer (read reply or pushed change); stored is false when the
// store kept its own value.
void sync_value_arrived(uint16_t id, bool stored);
// A read reply of the id carries value: true when the store keeps its own value and the
// newest edit is written again, because an older frame undid the edit on the mixer.
bool sync_read_keeps_edit(uint16_t id, uint16_t value);
// A try of the id carrying value went out in a write frame at the tick now.
void sync_write_sent(uint16_t id, uint16_t value, uint32_t now);
// The last try of the id's write went out: its answer is awaited one more gap.
void sync_write_last_sent(uint16_t id);
// One run of the write sender over the waiting ids (before the writes are sent).
void sync_visit_write_waits();
// The mixer answered a write of the id with this value (an acknowledgement pair).
void sync_write_answered(uint16_t id, uint16_t value);
// Forgets every follow-up: nothing is owed, awaited or checked, and no write counts as on its
// way.
void sync_followup_clear();
