// What the sync engine does when the mixer's answers do not confirm what was sent, so that the
// store (and so the screen) ends with what the mixer holds and nothing the mixer leaves
// unanswered stalls the link. Each parameter has one follow-up record with a named phase; the
// table of phases, the events that move them and how each ends is at the head of
// sync_followup.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_store.h"
#include "app/protocol/sync_send.h"

// Per edit of an id, the newest value is sent again at most this often after an older one of
// this program undid it on the mixer (a frame that arrived late); beyond that the mixer's value
// is read back and shown.
constexpr uint8_t SYNC_WRITE_FIXES = 3;
// How long a frame sent may still be on its way (or a copy of it, where the network doubles
// frames): one retry gap of the write sender.
constexpr uint32_t SYNC_WRITE_LATE_MS = (SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS;
// Values a record keeps of the tries of its id (newest first): more than a late window holds.
constexpr int32_t SYNC_SENT_KEPT = 8;
// A value that must arrive is asked for again at most this often once its read's tries ran out,
// in one frame of at most SYNC_OWED_SHARE ids per period, so that those re-asks never hold back
// the reads of the read table (fresh reads, the link watchdog's status reads).
constexpr uint32_t SYNC_OWED_PERIOD_MS = (SYNC_GAP + 1) * SYNC_SEND_PERIOD_MS;
constexpr int32_t SYNC_OWED_SHARE = 60;
// A value the mixer has not answered for this long while the link was up is given up: the store
// keeps what it has.
constexpr uint32_t SYNC_OWED_GIVE_UP_MS = 10000;
// How many given-up ids the console line names.
constexpr int32_t SYNC_GIVEN_UP_NAMED = 8;

enum sync_phase_t : uint8_t {
    SYNC_PHASE_IDLE = 0,  // nothing follows the id
    SYNC_PHASE_SENDING,   // a try of a write went out; the write table holds the id's tries
    SYNC_PHASE_LOST,      // the last try went out unanswered: its answer may still come
    SYNC_PHASE_SETTLING,  // the newest value was answered while older tries may still land
    SYNC_PHASE_CHECKING,  // a settled edit is read back: did an older try undo it, or the mixer change it?
    SYNC_PHASE_OWED,      // a value that must arrive: asked for until it does or is given up
};

struct sync_followup_t {
    sync_phase_t phase = SYNC_PHASE_IDLE;
    // Newest value sent again since the id's last edit, and whether the write marked now is such
    // a fix (not a new edit).
    uint8_t fixes = 0;
    uint8_t fixing = 0;
    // SETTLING: the edit is read back once the late window is over (older tries of other values
    // went out within it, or the mixer showed another value meanwhile).
    uint8_t to_check = 0;
    // LOST and SETTLING: tick at which the phase ends. OWED and CHECKING: tick of the last ask.
    uint32_t tick = 0;
    // SETTLING and CHECKING: tick of the mixer's answer of the newest value.
    uint32_t answered_at = 0;
    // OWED and CHECKING: the link-up clock (milliseconds the link was up, counted on the 20 ms
    // senders' runs) when the value became owed.
    uint32_t owed_at = 0;
    // The values of the id's last tries, newest first, each with the tick of its last try.
    uint8_t sent_count = 0;
    std::array<uint16_t, SYNC_SENT_KEPT> sent_value{};
    std::array<uint32_t, SYNC_SENT_KEPT> sent_tick{};
};

// One record per parameter.
extern std::array<sync_followup_t, PARAM_COUNT> sync_followups;
// Index bits over the records: ids whose phase ends by time (LOST, SETTLING), and ids whose
// value is owed (OWED, CHECKING). Set exactly while the record is in those phases.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_timed_bits;
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_owed_bits;

// What the read table's end needs to know of the owed values.
struct sync_owed_report_t {
    int32_t owed;       // values still owed
    int32_t given_up;   // values given up since the last sync_followup_clear
    std::array<uint16_t, SYNC_GIVEN_UP_NAMED> first{};  // the first of them
};

// Asks for a value that must arrive: the store and the page then show what the mixer holds.
// Level meters are asked for as by param_request but are not owed (their value moves anyway).
// Reading back an effect return's effect-type select word also reads back the words that
// choosing a type loads on the mixer (the effect type and its parameters 1 and 2).
void sync_read_back(uint16_t id);
sync_owed_report_t sync_owed_report();
// The given-up values were told: the next report counts from none.
void sync_given_up_forget();
// The read table used the last try of the id at tick now: an owed value is asked for again by
// the owed sender.
void sync_read_renew(uint16_t id, uint32_t now);
// A value of the id came from the mixer: pushed (type 37) or read (type 6). Returns whether the
// store takes it: not while a write of the id is pending, nor when it is an older value this
// program sent that undid the newest edit on the mixer (the newest is then written again).
bool sync_value_arrived(uint16_t id, uint16_t value, bool pushed);
// A try of the id carrying value went out in a write frame at the tick now.
void sync_write_sent(uint16_t id, uint16_t value, uint32_t now);
// The last try of the id's write went out at the tick now: its answer is awaited a late window.
void sync_write_last_sent(uint16_t id, uint32_t now);
// The mixer answered a write of the id with this value (an acknowledgement pair) at tick now.
void sync_write_answered(uint16_t id, uint16_t value, uint32_t now);
// One run of the 20 ms senders at tick now, before reads and writes are sent: phases that end by time
// move on, the link-up clock advances while the link is up, values owed too long are given up,
// and one frame of owed re-asks goes out when they are due.
void sync_followup_run(uint32_t now);
// Whether any record waits for time to pass (a phase that ends by time, or an owed value).
bool sync_followup_busy();
// Whether the next run of the 20 ms senders has follow-ups to move at tick now: a phase that ends
// by time, or an owed value while the link is up. Owed values wait while the link is down (the
// frame that brings it back wakes the main loop), so they keep no pass going then.
bool sync_followup_due(uint32_t now);
// Forgets every follow-up: nothing is owed, awaited or checked, and no write counts as on its
// way.
void sync_followup_clear();
