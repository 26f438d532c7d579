// What the sync engine does when the mixer's answers do not confirm what was sent, so that the
// store (and so the screen) ends with what the mixer holds, a change made on the mixer is never
// written over, and nothing the mixer leaves unanswered stalls the link. Each parameter has one
// follow-up record with a named phase, moved by one event function; the table of phases, events
// and what each pair does is at the head of sync_followup.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "app/model/param_store.h"

// Per edit of an id, the newest value is written again at most this often after a read showed
// that an older value of this program reached the mixer last; beyond that the mixer's value is
// taken and shown.
constexpr uint8_t SYNC_WRITE_FIXES = 3;
// Values a record keeps of the tries of its id (newest first), each with the tick of its last
// try: what a fader drag sends within a late frame's time.
constexpr int32_t SYNC_SENT_KEPT = 16;
// A value that must arrive is asked for by the read table's tries, then by the owed sender at
// growing intervals (two retry times, then doubling, at most the longest retry time), this many
// times; then it is given up and the store keeps what it has.
constexpr uint8_t SYNC_OWED_TRIES = 7;
// How many given-up ids the console line names.
constexpr int32_t SYNC_GIVEN_UP_NAMED = 8;

enum sync_phase_t : uint8_t {
    SYNC_PHASE_IDLE = 0,  // nothing follows the id
    SYNC_PHASE_SENDING,   // a try of a write went out; the write table holds the id's tries
    SYNC_PHASE_LOST,      // the last try went out unanswered: its answer may still come
    SYNC_PHASE_SETTLING,  // the newest value was answered; frames older than the edit may still land
    SYNC_PHASE_CHECKING,  // the id is read back: only a read asked after the answer decides
    SYNC_PHASE_OWED,      // a value that must arrive: asked for until it does or is given up
    SYNC_PHASE_COUNT,
};

enum sync_event_t : uint8_t {
    SYNC_EVENT_SENT = 0,    // a try of a write of the id went out, carrying the value
    SYNC_EVENT_LAST_TRY,    // that try was the write table's last
    SYNC_EVENT_ANSWERED,    // the mixer answered a write of the id with the value
    SYNC_EVENT_READ,        // a read reply brought the value
    SYNC_EVENT_PUSHED,      // the mixer pushed the value: a change made on it, or by another screen
    SYNC_EVENT_WINDOW_END,  // the phase's time ran out (LOST, SETTLING)
    SYNC_EVENT_GIVE_UP,     // asked for its tries and never answered (OWED, CHECKING)
    SYNC_EVENT_FORGET,      // a full read or a cancel of everything starts over
    SYNC_EVENT_READ_BACK,   // the value must arrive: the mixer's value is to be read back
    SYNC_EVENT_COUNT,
};

struct sync_followup_t {
    sync_phase_t phase = SYNC_PHASE_IDLE;
    // Fixes made for the id's newest edit (its newest value written again).
    uint8_t fixes = 0;
    // SETTLING: checks still to make of the mixer's value. Older tries of other values went out
    // within the late bound before the answer, so one of them may land after the newest: the id
    // is read back a retry time after the answer, and again at the end of the late bound.
    uint8_t checks = 0;
    // CHECKING: replies still due to reads asked before the check (they do not decide), until the
    // late bound after the last of those asks.
    uint8_t stale = 0;
    // OWED and CHECKING: asks the owed sender made.
    uint8_t owed_asks = 0;
    // The newest value was answered, at answered_at: pushed values that differ are read back
    // until the late bound after it has passed.
    uint8_t answered = 0;
    uint32_t answered_at = 0;
    // LOST and SETTLING: tick at which the phase ends. OWED and CHECKING: tick of the owed
    // sender's next ask.
    uint32_t tick = 0;
    uint32_t stale_until = 0;
    // The values of the id's last tries, newest first, each with the tick of its last try.
    uint8_t sent_count = 0;
    std::array<uint16_t, SYNC_SENT_KEPT> sent_value{};
    std::array<uint32_t, SYNC_SENT_KEPT> sent_tick{};
};

// One record per parameter.
extern std::array<sync_followup_t, PARAM_COUNT> sync_followups;
// Index bits over the records: ids whose phase ends by time (LOST, SETTLING), and ids whose value
// is owed (OWED, CHECKING). Set exactly while the record is in those phases.
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_timed_bits;
extern std::array<uint32_t, SYNC_PARAM_WORDS> sync_owed_bits;

// The one way a record moves: the event at the tick now, with the value it carries (SENT,
// ANSWERED, READ, PUSHED). Returns whether the store takes the value (READ, PUSHED); while a write
// of the id is pending the store keeps the user's edit and a read is not taken.
bool sync_followup_event(uint16_t id, sync_event_t event, uint16_t value, uint32_t now);

// Whether the mixer is there at the tick now: read replies keep coming, as the link watchdog judges
// it, or anything else of it does (answers of writes, pushes) within the watchdog's limit. Owed
// values are asked for only then.
bool sync_link_up(uint32_t now);

// What the read table's end needs to know of the owed values.
struct sync_owed_report_t {
    int32_t owed;       // values still owed
    int32_t given_up;   // values given up and not answered since, since the last forget
    std::array<uint16_t, SYNC_GIVEN_UP_NAMED> first{};  // the lowest of them
};

// Asks for a value that must arrive: the store and the page then show what the mixer holds.
// Level meters are asked for as by param_request but are not owed (their value moves anyway).
// Reading back an effect return's effect-type select word also reads back the words that
// choosing a type loads on the mixer (the effect type and its parameters 1 and 2).
void sync_read_back(uint16_t id);
sync_owed_report_t sync_owed_report();
// Whether any value is owed.
bool sync_owed_any();
// The given-up values were told: the next report counts from none.
void sync_given_up_forget();
// An ask of the id that the read table no longer holds was not answered in time (at the tick now):
// after the read table's last try, an owed value is asked for again by the owed sender one retry
// time later.
void sync_read_renew(uint16_t id, uint32_t now);
// How long a value that must arrive is asked for before it is given up, at the retry time rto: the
// read table's tries and the owed sender's asks, and the wait for the last one's answer.
uint32_t sync_owed_span_ms(uint32_t rto);
// The owed sender: up to max owed values whose next ask is due at the tick now (while the link is
// up, none in the read table or awaited), counted as asked; returns how many were put in out.
int32_t sync_owed_collect(uint32_t now, uint16_t *out, int32_t max);
// One run of the 20 ms senders at tick now, before reads and writes are sent: phases that end by
// time move on, and values asked for their tries without an answer are given up.
void sync_followup_run(uint32_t now);
// Milliseconds from the tick now until a record has work that no answer brings (a phase ends by
// time, an owed value is due to be asked or given up); UINT32_MAX when none.
uint32_t sync_followup_due_in(uint32_t now);
// Whether any record waits for time to pass (a phase that ends by time, or an owed value).
bool sync_followup_busy();
// Forgets every follow-up (FORGET for every record at once): nothing is owed, awaited or checked,
// and no write counts as on its way.
void sync_followup_clear();
