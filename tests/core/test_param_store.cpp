// Parameter store: bounds, pending marks of writes, reads and motor faders, and the
// propagation of a write to stereo-linked partners, fixed stereo inputs, linked buses and
// the members of mute and phantom groups, with the page notifications each one gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/base/options.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/group_words.h"
#include "app/model/model_events.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/protocol/sync.h"
#include "tests/support/core_reset.h"

namespace {

// One page notification as the store sent it. The order of these records matters, since the
// propagation tests compare it.
struct notice_t {
    uint16_t id;
    uint16_t value;
};
// Shared by the tests because the event callback is a plain function with no object of its own. It
// has to be emptied before each case, or the notices of the previous one would be counted again.
std::vector<notice_t> notices;

// Installed as the param_changed event. The third argument is ignored, so no test here depends on
// it.
void record_notice(uint16_t id, uint16_t value, uint8_t)
{
    notices.push_back({id, value});
}

uint16_t pid(uint8_t type, uint8_t index, uint8_t code)
{
    return param_id(type, index, code);
}

// Reads the pending write bitmap back as a list. The scan covers SYNC_PARAM_WORDS * 32 bits
// instead of stopping at PARAM_ID_LAST, so a stray mark just above the last identifier would show
// too. The result is in rising order, which is why expected lists are sorted before they are
// compared.
std::vector<uint16_t> marked_writes()
{
    std::vector<uint16_t> ids;
    for (int32_t id = 0; id < SYNC_PARAM_WORDS * 32; ++id)
        if (sync_bit_test(sync_write_bits, id))
            ids.push_back(static_cast<uint16_t>(id));
    return ids;
}

// The same scan over the read bitmap, kept separate because requesting a word and writing it must
// not mark each other.
std::vector<uint16_t> marked_reads()
{
    std::vector<uint16_t> ids;
    for (int32_t id = 0; id < SYNC_PARAM_WORDS * 32; ++id)
        if (sync_bit_test(sync_read_bits, id))
            ids.push_back(static_cast<uint16_t>(id));
    return ids;
}

std::vector<uint16_t> notified_ids()
{
    std::vector<uint16_t> ids;
    for (const notice_t &n : notices)
        ids.push_back(n.id);
    return ids;
}

// Fixture that starts with an empty store, no links, meters allowed and the recorder installed as
// the page listener. Tests write param_values directly to set up a scene, since going through
// param_set would propagate, mark and notify before the call under test.
class ParamStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        param_values.fill(0);
        core_reset();
        app_opt_no_spectrum = 0;
        app_opt_take_over_panel = 0;
        scene_call_num = 0;
        app_ui_is_writer = 0;
        const model_events_t events{.param_changed = record_notice};
        model_events_install(&events);
        notices.clear();
    }
    // Puts the shared options and the scene call counter back, so that a test which forbids meters
    // does not affect those that run after it.
    void TearDown() override
    {
        core_reset();
        app_opt_no_spectrum = 0;
        scene_call_num = 0;
    }
    // Clears marks between the steps of one test. The state bytes must go along with the bits,
    // because marking keeps their top two bits and the tests compare whole bytes. Stored values
    // and motor fader marks are left alone.
    static void clear_marks()
    {
        sync_write_bits.fill(0);
        sync_write_any = 0;
        sync_write_state.fill(0);
        sync_read_bits.fill(0);
        sync_read_any = 0;
        sync_read_state.fill(0);
        notices.clear();
    }
};

// ---- Bounds and marking ------------------------------------------------------------------

TEST_F(ParamStore, IdentifiersAboveTheLastAreNeitherReadNorStored)
{
    // A recognisable filler in each word, so a store that wrapped or was cut to a wrong index
    // would be seen wherever it landed.
    param_values.fill(0x1111);
    EXPECT_EQ(param_get(3413), 0);
    EXPECT_EQ(param_get(0xFFFF), 0);
    EXPECT_EQ(param_store(3413, 5), 0);
    param_store_pending(3413, 5);
    param_request(3413);
    param_set(3413, 5);
    for (uint16_t v : param_values)
        ASSERT_EQ(v, 0x1111);
    EXPECT_TRUE(marked_writes().empty());
    EXPECT_TRUE(marked_reads().empty());
    EXPECT_EQ(sync_write_any, 0);
    EXPECT_EQ(sync_read_any, 0);
    EXPECT_FALSE(sync_write_pending(3413));

    // The last identifier itself is valid. param_store returns the value now stored, or 0 if the
    // identifier was refused.
    EXPECT_EQ(param_store(3412, 7), 7);
    EXPECT_EQ(param_get(3412), 7);
    EXPECT_TRUE(marked_writes().empty()) << "param_store does not mark";
}

TEST_F(ParamStore, MarkingSetsFourTriesDueNowAndKeepsTheTopBits)
{
    // A state byte holds a countdown in bits 0 to 2, the tries left in bits 3 to 5 and two further
    // bits on top. 0xC5 is the top bits with countdown 5. Marking puts in four tries and countdown
    // 0: 0xC0 | (4 << 3) = 0xE0.
    sync_write_state[100] = 0xC5;  // top bits set, an old countdown
    param_store_pending(100, 5);
    EXPECT_EQ(param_get(100), 5);
    EXPECT_EQ(sync_write_any, 1);
    EXPECT_TRUE(sync_write_pending(100));
    EXPECT_EQ(sync_write_state[100], 0xE0);
    EXPECT_EQ(sync_state_tries(sync_write_state[100]), SYNC_TRIES);
    EXPECT_EQ(sync_state_countdown(sync_write_state[100]), 0);

    // A pending write half way through its tries starts over and sends the latest value.
    sync_write_state[100] = 0x13;  // tries 2, countdown 3
    param_store_pending(100, 9);
    EXPECT_EQ(sync_write_state[100], 0x20);
    EXPECT_EQ(param_get(100), 9);
    EXPECT_EQ(marked_writes(), std::vector<uint16_t>{100});

    // Clearing drops tries and countdown together but keeps the top bits, just as marking does.
    EXPECT_EQ(sync_state_cleared(0xE5), 0xC0);
}

TEST_F(ParamStore, RequestsMarkReadsAndSkipMetersWhileMetersAreNotAllowed)
{
    // One range request under given conditions, with the number of reads it should leave marked.
    struct request_case_t {
        const char *what;
        uint8_t no_spectrum;
        uint32_t scene_call;
        uint16_t first;
        uint16_t last;
        size_t marked;
    };
    // Of the 61 identifiers from 0 to 60, 52 are meters, so 9 remain when meters are switched off.
    // A scene call in progress blocks meter 10 but not 60. The last row ends at 0xFFFF, which a
    // 16-bit counter could not pass, so the range is cut at 3412 and 3400 to 3412 gives 13. A
    // reversed range marks nothing.
    const request_case_t cases[] = {
        {"reversed range", 0, 0, 3086, 3073, 0},
        {"keep-alive group", 0, 0, 3073, 3086, 14},
        {"meters allowed", 0, 0, 0, 60, 61},
        {"meters switched off", 1, 0, 0, 60, 9},
        {"meter during a scene call", 0, 3, 10, 10, 0},
        {"other id during a scene call", 0, 3, 60, 60, 1},
        {"range past the last id ends there", 0, 0, 3400, 0xFFFF, 13},
    };
    for (const request_case_t &c : cases) {
        SCOPED_TRACE(c.what);
        clear_marks();
        app_opt_no_spectrum = c.no_spectrum;
        scene_call_num = c.scene_call;
        param_request_range(c.first, c.last);
        std::vector<uint16_t> ids = marked_reads();
        EXPECT_EQ(ids.size(), c.marked);
        EXPECT_EQ(sync_read_any, c.marked ? 1 : 0);
        for (uint16_t id : ids) {
            EXPECT_TRUE(id >= c.first && id <= c.last && id <= PARAM_ID_LAST) << id;
            // The count alone would not show which identifiers were dropped, so this confirms that
            // no meter is among those marked.
            EXPECT_FALSE((c.no_spectrum || c.scene_call) && id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST) << id;
            EXPECT_EQ(sync_read_state[id], 0x20) << id;
        }
    }
    EXPECT_TRUE(marked_writes().empty());
}

// The store tells the panel through the installed watch: every stored value, the motor fader
// of a pending write, and no meter requests while a scene call is pending. Without a watch it
// tells nobody, marks no fader and requests meters.
TEST_F(ParamStore, TheWatchHearsStoresMovesFadersAndHoldsMeters)
{
    struct watch_seen_t {
        std::vector<std::pair<uint16_t, uint16_t>> stored;
        bool scene_call = false;
    };
    // Static, so that the lambdas can use it without a capture. A lambda that captures does not
    // convert to a plain function pointer. Being static it outlives the test, hence the reset on
    // the next line.
    static watch_seen_t seen;
    seen = {};
    const param_store_watch_t watch{
        .stored = [](uint16_t id, uint16_t value) { seen.stored.emplace_back(id, value); },
        .motor_fader_of = [](uint16_t id) { return id == 100 ? 5 : -1; },
        .scene_call_pending = [] { return seen.scene_call; },
    };
    param_store_watch(&watch);
    // Motor faders are marked here with the panel taken over, so the option goes on before the
    // first pending write.
    app_opt_take_over_panel = 1;
    // A plain store reaches the watch but moves no fader. The pending write of 100 does both,
    // since motor_fader_of answers 5 for it and -1, meaning no fader, for other identifiers.
    param_store(60, 3);
    param_store_pending(100, 7);
    EXPECT_EQ(seen.stored, (std::vector<std::pair<uint16_t, uint16_t>>{{60, 3}, {100, 7}}));
    EXPECT_EQ(sync_fader_bits, 1u << 5);
    EXPECT_EQ(sync_fader_pos[5], 7);
    EXPECT_TRUE(param_meters_allowed());
    seen.scene_call = true;
    EXPECT_FALSE(param_meters_allowed());

    param_store_watch(nullptr);
    // The earlier mark is cleared by hand, so that a fader bit found below could only come from
    // the write made without a watch.
    sync_fader_bits = 0;
    param_store_pending(100, 8);
    EXPECT_EQ(seen.stored.size(), 2u);
    EXPECT_EQ(sync_fader_bits, 0u);
    EXPECT_TRUE(param_meters_allowed());

    // Later tests rely on the regular watch, for example when a scene call has to hold back meter
    // requests. With no watch installed the last check would give true, so it also proves that the
    // watch is in place.
    param_store_watch(&sync_store_watch);
    app_opt_take_over_panel = 0;
    scene_call_num = 1;
    EXPECT_FALSE(param_meters_allowed()) << "the sync engine's watch is back";
}

TEST_F(ParamStore, RequestOfAPendingReadStartsItsTriesOver)
{
    // 0x4A splits into top bit 0x40, tries 1 and countdown 2. A new request gives 0x40 | 0x20 =
    // 0x60, the full four tries, due at once.
    sync_read_state[60] = 0x4A;  // a top bit, tries 1, countdown 2
    param_request(60);
    EXPECT_EQ(sync_read_state[60], 0x60);
    EXPECT_EQ(marked_reads(), std::vector<uint16_t>{60});
}

TEST_F(ParamStore, MotorFaderMarksKeepFourteenBitsAndIgnoreOtherFaders)
{
    sync_fader_state[3] = 0x80;
    // Only the low 14 bits are a position, so flag bits of a level word are dropped: 0xFFFF
    // becomes 0x3FFF. The state byte follows the same rule as for parameters, 0x80 | 0x20 = 0xA0.
    sync_fader_mark(3, 0xFFFF);
    EXPECT_EQ(sync_fader_pos[3], 0x3FFF);
    EXPECT_EQ(sync_fader_bits, 1u << 3);
    EXPECT_EQ(sync_fader_any, 1);
    EXPECT_EQ(sync_fader_state[3], 0xA0);

    // Fader 31 is the last bit of the 32-bit mask. Numbers 32 and -1 must be refused before any
    // shift, because shifting a 32-bit value by such an amount is undefined in C++.
    sync_fader_mark(31, 0x8123);
    EXPECT_EQ(sync_fader_pos[31], 0x0123);
    sync_fader_mark(32, 100);
    sync_fader_mark(-1, 100);
    EXPECT_EQ(sync_fader_bits, (1u << 3) | (1u << 31));

    sync_fader_unmark(3);
    sync_fader_unmark(32);
    sync_fader_unmark(-1);
    EXPECT_EQ(sync_fader_bits, 1u << 31);
}

// ---- Propagation -------------------------------------------------------------------------

struct write_t {
    uint16_t id;
    uint16_t value;
};

// One write and its full effect. setup prepares links or routes after the store has been emptied.
// writes may be in any order, because the check sorts them, but notified must follow the order in
// which the pages are told.
struct propagation_case_t {
    std::string what;
    std::function<void()> setup;
    uint16_t id;
    uint16_t value;
    std::vector<write_t> writes;    // every id marked for writing, with its stored value
    std::vector<uint16_t> notified; // in order
};

constexpr uint8_t IN = CHAN_TYPE_INPUT;
constexpr uint8_t BUS = CHAN_TYPE_BUS;

// Bit n of the link word joins inputs 2n and 2n + 1, so link_inputs(2) joins 4 and 5. The bit is
// added to those already set.
void link_inputs(uint8_t pair)
{
    param_values[CHAN_INPUT_LINK_ID] |= static_cast<uint16_t>(1u << pair);
}
// The same bit layout for buses: link_buses(1) joins buses 2 and 3.
void link_buses(uint8_t pair)
{
    param_values[CHAN_BUS_LINK_ID] |= static_cast<uint16_t>(1u << pair);
}
// Route of destination 0 of the pair 16/17 (bits 0-1 of its first routing word).
void route_16(uint16_t route)
{
    param_values[CHAN_ST_ROUTE_ID] = route;
}

// The table used for both loud and quiet writes, so the two cannot drift apart in what they
// mirror. A linked pair notifies both members, the even one first, whichever was written. A fixed
// stereo input is addressed through its left half and gives one notice, for the half that carries
// the value. If the pair is linked as well, the link rule wins.
std::vector<propagation_case_t> propagation_cases()
{
    const uint16_t v = 900;
    // Inputs 16 and 17 are the two halves of one fixed stereo input in these cases.
    auto send16 = [](uint8_t code) { return pid(IN, 16, code); };
    auto send17 = [](uint8_t code) { return pid(IN, 17, code); };
    // For fixed stereo, codes 21 and 23 belong to the left half, 22 and 24 to the right, and the
    // other half is set to 0. The 1200 preset in the main send case shows that an old value is
    // really overwritten. Code 13 follows its route: 2 puts 900 on input 17 and 0 on 16, while 3
    // or no route puts it on both. Linked buses cross their monitor codes, so 74 of bus 2 pairs
    // with 75 of bus 3.
    return {
        {"unlinked input writes alone", [] {}, pid(IN, 4, 12), v, {{pid(IN, 4, 12), v}}, {pid(IN, 4, 12)}},
        {"linked inputs: level of both, even first", [] { link_inputs(2); }, pid(IN, 4, 12), v,
         {{pid(IN, 4, 12), v}, {pid(IN, 5, 12), v}}, {pid(IN, 4, 12), pid(IN, 5, 12)}},
        {"linked inputs: write on the odd input still goes even first", [] { link_inputs(2); }, pid(IN, 5, 8), 30,
         {{pid(IN, 4, 8), 30}, {pid(IN, 5, 8), 30}}, {pid(IN, 4, 8), pid(IN, 5, 8)}},
        {"linked inputs: pan stays on its own", [] { link_inputs(2); }, pid(IN, 4, 11), 40,
         {{pid(IN, 4, 11), 40}}, {pid(IN, 4, 11)}},
        {"a link of another pair does not matter", [] { link_inputs(3); }, pid(IN, 4, 12), v,
         {{pid(IN, 4, 12), v}}, {pid(IN, 4, 12)}},
        {"fixed stereo: right main send goes to the right half", [] { param_values[pid(IN, 16, 22)] = 1200; },
         send16(22), v, {{send16(22), 0}, {send17(22), v}}, {send17(22)}},
        {"fixed stereo: left main send", [] {}, send16(21), v, {{send16(21), v}, {send17(21), 0}}, {send16(21)}},
        {"fixed stereo: left solo word", [] {}, send16(23), v, {{send16(23), v}, {send17(23), 0}}, {send16(23)}},
        {"fixed stereo: right solo word", [] {}, send16(24), v, {{send16(24), 0}, {send17(24), v}}, {send17(24)}},
        {"fixed stereo: send routed to the right half", [] { route_16(2); }, send16(13), v,
         {{send16(13), 0}, {send17(13), v}}, {send17(13)}},
        {"fixed stereo: send routed to the left half", [] { route_16(1); }, send16(13), v,
         {{send16(13), v}, {send17(13), 0}}, {send16(13)}},
        {"fixed stereo: send fed by both halves", [] { route_16(3); }, send16(13), v,
         {{send16(13), v}, {send17(13), v}}, {send16(13)}},
        {"fixed stereo: send without a route", [] { route_16(0); }, send16(13), v,
         {{send16(13), v}, {send17(13), v}}, {send16(13)}},
        {"fixed stereo: route of another destination does not matter", [] { route_16(2); }, send16(14), v,
         {{send16(14), v}, {send17(14), v}}, {send16(14)}},
        {"fixed stereo: fader level of both halves", [] {}, pid(IN, 24, 12), v,
         {{pid(IN, 24, 12), v}, {pid(IN, 25, 12), v}}, {pid(IN, 24, 12)}},
        {"fixed stereo: FX send of both halves", [] {}, pid(IN, 18, 25), v,
         {{pid(IN, 18, 25), v}, {pid(IN, 19, 25), v}}, {pid(IN, 18, 25)}},
        {"fixed stereo pair that is also linked follows the link", [] { link_inputs(8); }, send16(22), v,
         {{send16(22), v}, {send17(22), v}}, {send16(22), send17(22)}},
        {"right half of a fixed stereo input writes alone", [] {}, send17(22), v, {{send17(22), v}}, {send17(22)}},
        {"unlinked bus writes alone", [] {}, pid(BUS, 2, 74), v, {{pid(BUS, 2, 74), v}}, {pid(BUS, 2, 74)}},
        {"linked buses: left bus monitor-left", [] { link_buses(1); }, pid(BUS, 2, 74), v,
         {{pid(BUS, 2, 74), v}, {pid(BUS, 3, 75), v}}, {pid(BUS, 2, 74), pid(BUS, 3, 75)}},
        {"linked buses: right bus monitor-right", [] { link_buses(1); }, pid(BUS, 3, 75), v,
         {{pid(BUS, 2, 74), v}, {pid(BUS, 3, 75), v}}, {pid(BUS, 2, 74), pid(BUS, 3, 75)}},
        {"linked buses: right bus monitor-left is mirrored silently", [] { link_buses(1); }, pid(BUS, 3, 74), v,
         {{pid(BUS, 3, 74), v}, {pid(BUS, 2, 75), v}}, {}},
        {"linked buses: left bus monitor-right is mirrored silently", [] { link_buses(1); }, pid(BUS, 2, 75), v,
         {{pid(BUS, 2, 75), v}, {pid(BUS, 3, 74), v}}, {}},
        {"linked buses: other codes on both, left first", [] { link_buses(1); }, pid(BUS, 3, 62), v,
         {{pid(BUS, 2, 62), v}, {pid(BUS, 3, 62), v}}, {pid(BUS, 2, 62), pid(BUS, 3, 62)}},
        {"FX return writes alone", [] { link_inputs(0); }, pid(CHAN_TYPE_FX, 1, 171), v,
         {{pid(CHAN_TYPE_FX, 1, 171), v}}, {pid(CHAN_TYPE_FX, 1, 171)}},
        {"DCA writes alone", [] {}, pid(CHAN_TYPE_DCA, 0, 218), v, {{pid(CHAN_TYPE_DCA, 0, 218), v}},
         {pid(CHAN_TYPE_DCA, 0, 218)}},
        {"global id writes alone", [] {}, 2767, v, {{2767, v}}, {2767}},
    };
}

// Checks values and marks together. Comparing the full list of marks also catches a write that was
// not expected. The state must be exactly 0x20, which holds only if the marks were cleared
// beforehand, since older top bits would survive.
void expect_writes(const std::vector<write_t> &writes)
{
    std::vector<uint16_t> expected;
    for (const write_t &w : writes) {
        expected.push_back(w.id);
        EXPECT_EQ(param_get(w.id), w.value) << "id " << w.id;
        EXPECT_EQ(sync_write_state[w.id], 0x20) << "id " << w.id;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked_writes(), expected);
    EXPECT_EQ(sync_write_any, writes.empty() ? 0 : 1);
}

TEST_F(ParamStore, WritesMirrorToLinkedAndStereoPartners)
{
    for (const propagation_case_t &c : propagation_cases()) {
        SCOPED_TRACE(c.what);
        // The order matters. The fill also wipes link and route words, so setup has to come after
        // it and before the write.
        param_values.fill(0);
        clear_marks();
        c.setup();
        param_set(c.id, c.value);
        expect_writes(c.writes);
        EXPECT_EQ(notified_ids(), c.notified);
        // Pages must be told what the store holds, so a notice carrying the value from before the
        // write would fail here.
        for (const notice_t &n : notices)
            EXPECT_EQ(n.value, param_get(n.id));
        // The writer flag must be back at 0 once the write and its mirrored writes are finished.
        EXPECT_EQ(app_ui_is_writer, 0);
    }
}

TEST_F(ParamStore, QuietWritesMirrorTheSameAndTellNoPage)
{
    // The same cases, run through the quiet call: store and marks must come out identical, and
    // only the notices are missing.
    for (const propagation_case_t &c : propagation_cases()) {
        SCOPED_TRACE(c.what);
        param_values.fill(0);
        clear_marks();
        c.setup();
        param_set_quiet(c.id, c.value);
        expect_writes(c.writes);
        EXPECT_TRUE(notices.empty());
        EXPECT_EQ(app_ui_is_writer, 0);
    }
}

// ---- Mute and phantom groups -------------------------------------------------------------

class ParamStoreGroups : public ParamStore {
protected:
    static constexpr uint8_t MUTE = CHAN_TYPE_MUTE_GROUP;
    static constexpr uint8_t PHANTOM = CHAN_TYPE_PHANTOM_GROUP;

    // Slot 50 of a mute group goes to word 227 + 50 / 16 = 230, bit 50 % 16 = 2. The bit is set
    // straight in the store, so a member joins without a write mark and without being switched.
    static void add_member(uint8_t type, uint8_t group, uint8_t first_code, int32_t slot)
    {
        param_values[pid(type, group, static_cast<uint8_t>(first_code + slot / 16))] |=
            static_cast<uint16_t>(1u << (slot % 16));
    }
    // The on word is 1 for an audible channel and 0 for a muted one, so muting a group writes 0 to
    // its members.
    static uint16_t on_word(uint8_t type, uint8_t index) { return pid(type, index, PARAM_CODE_ON); }
    static uint16_t phantom_word(uint8_t input) { return pid(IN, input, 1); }
};

TEST_F(ParamStoreGroups, MutingSwitchesMembersOffAndReleaseRespectsOtherGroups)
{
    // Input 3 and bus 2 are real members. The DCA bit, the empty slot 21 and slot 50 must all be
    // passed over without a write or a notice.
    const uint16_t in3 = on_word(IN, 3);
    const uint16_t bus2 = on_word(BUS, 2);
    const uint16_t dca0 = on_word(CHAN_TYPE_DCA, 0);
    add_member(MUTE, 0, 227, 3);                                  // input 3
    add_member(MUTE, 0, 227, chan_slot_of(BUS, 2));               // bus 2
    add_member(MUTE, 0, 227, chan_slot_of(CHAN_TYPE_DCA, 0));     // DCAs are not muted by groups
    add_member(MUTE, 0, 227, 21);                                 // an empty slot
    add_member(MUTE, 0, 227, 50);                                 // beyond the last slot
    add_member(MUTE, 1, 227, 3);
    param_values[in3] = 1;
    param_values[bus2] = 1;
    param_values[dca0] = 1;

    param_set(pid(MUTE, 0, 226), 1);
    EXPECT_EQ(param_get(in3), 0);
    EXPECT_EQ(param_get(bus2), 0);
    EXPECT_EQ(param_get(dca0), 1);
    // The master word is announced before its members, and the members follow in slot order.
    EXPECT_EQ(notified_ids(), (std::vector<uint16_t>{pid(MUTE, 0, 226), in3, bus2}));
    std::vector<uint16_t> muted = {in3, bus2, pid(MUTE, 0, 226)};
    std::sort(muted.begin(), muted.end());
    EXPECT_EQ(marked_writes(), muted);

    // Group 1 mutes input 3 too; releasing group 0 leaves input 3 to group 1.
    param_values[pid(MUTE, 1, 226)] = 1;
    clear_marks();
    param_set(pid(MUTE, 0, 226), 0);
    EXPECT_EQ(param_get(in3), 0);
    EXPECT_EQ(param_get(bus2), 1);
    EXPECT_EQ(notified_ids(), (std::vector<uint16_t>{pid(MUTE, 0, 226), bus2}));
    // A member left to another group is not even rewritten with its old value.
    EXPECT_FALSE(sync_write_pending(in3));

    // Once group 1 is released, input 3 comes back on.
    clear_marks();
    param_set(pid(MUTE, 1, 226), 0);
    EXPECT_EQ(param_get(in3), 1);
    EXPECT_EQ(notified_ids(), (std::vector<uint16_t>{pid(MUTE, 1, 226), in3}));
}

// A member stays off only while another muted group holds it and its on word is still 0.
TEST_F(ParamStoreGroups, ReleaseSwitchesOnMembersNoOtherGroupStillMutes)
{
    // Two ways for a member to come back although a second group holds it: group 3 is not muted,
    // so it has no claim on FX return 1, and bus 9 already has its on word at 1 in spite of muted
    // group 0.
    const uint16_t fx1 = on_word(CHAN_TYPE_FX, 1);
    const uint16_t bus9 = on_word(BUS, 9);
    add_member(MUTE, 2, 227, chan_slot_of(CHAN_TYPE_FX, 1));
    add_member(MUTE, 3, 227, chan_slot_of(CHAN_TYPE_FX, 1));  // holds it, but is not muted
    add_member(MUTE, 2, 227, chan_slot_of(BUS, 9));
    add_member(MUTE, 0, 227, chan_slot_of(BUS, 9));           // muted, but RIGHT was switched on by hand
    param_values[pid(MUTE, 2, 226)] = 1;
    param_values[pid(MUTE, 0, 226)] = 1;
    param_values[bus9] = 1;

    param_set(pid(MUTE, 2, 226), 0);
    EXPECT_EQ(param_get(fx1), 1);
    EXPECT_EQ(param_get(bus9), 1);
    EXPECT_TRUE(sync_write_pending(fx1));
    // Bus 9 was already 1, yet the release writes and announces it again. A release skips only
    // members that another group keeps off, not those whose value is unchanged.
    EXPECT_TRUE(sync_write_pending(bus9));
    EXPECT_EQ(notified_ids(), (std::vector<uint16_t>{pid(MUTE, 2, 226), fx1, bus9}));
}

TEST_F(ParamStoreGroups, MembershipWordsAreWrittenWithoutTouchingMembers)
{
    param_values[on_word(IN, 0)] = 1;
    // Bit 0 of code 227 is slot 0. Changing membership acts on nobody at that moment. In the tests
    // above, members change when the master word is written.
    param_set(pid(MUTE, 0, 227), 1);  // input 0 joins group 0
    EXPECT_EQ(param_get(on_word(IN, 0)), 1);
    EXPECT_EQ(marked_writes(), std::vector<uint16_t>{pid(MUTE, 0, 227)});
    EXPECT_EQ(notified_ids(), std::vector<uint16_t>{pid(MUTE, 0, 227)});
}

TEST_F(ParamStoreGroups, PhantomGroupPowersInputMembersOnly)
{
    // Slots 2 and 7 are inputs. The FX return and the bus have membership bits too, but only
    // inputs have a phantom word, so those bits are ignored.
    add_member(PHANTOM, 0, 232, 2);
    add_member(PHANTOM, 0, 232, 7);
    add_member(PHANTOM, 0, 232, chan_slot_of(CHAN_TYPE_FX, 0));
    add_member(PHANTOM, 0, 232, chan_slot_of(BUS, 1));
    add_member(PHANTOM, 2, 232, 7);

    param_set(pid(PHANTOM, 0, 231), 1);
    EXPECT_EQ(param_get(phantom_word(2)), 1);
    EXPECT_EQ(param_get(phantom_word(7)), 1);
    std::vector<uint16_t> expected = {pid(PHANTOM, 0, 231), phantom_word(2), phantom_word(7)};
    EXPECT_EQ(notified_ids(), expected);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked_writes(), expected) << "no word of the FX return or the bus is written";

    // Group 2 is on and holds inputs 7 and 9; input 9 was switched off by hand meanwhile.
    // Releasing group 0 powers down input 2, leaves input 7 to group 2 and writes input 9's 0.
    add_member(PHANTOM, 0, 232, 9);
    add_member(PHANTOM, 2, 232, 9);
    param_values[pid(PHANTOM, 2, 231)] = 1;
    clear_marks();
    param_set(pid(PHANTOM, 0, 231), 0);
    EXPECT_EQ(param_get(phantom_word(2)), 0);
    EXPECT_EQ(param_get(phantom_word(7)), 1);
    // The rule mirrors that of mute groups with 1 as the held state. Input 7 is still 1 under
    // group 2 and is skipped. Input 9 reads 0, so group 2 is not keeping it on, and the release
    // writes its 0.
    EXPECT_EQ(notified_ids(), (std::vector<uint16_t>{pid(PHANTOM, 0, 231), phantom_word(2), phantom_word(9)}));
    EXPECT_FALSE(sync_write_pending(phantom_word(7)));
    EXPECT_TRUE(sync_write_pending(phantom_word(9)));
}

TEST_F(ParamStoreGroups, QuietGroupWritesChangeMembersSilently)
{
    add_member(MUTE, 0, 227, 5);
    param_values[on_word(IN, 5)] = 1;
    // The quiet call must stay quiet for the members as well: input 5 is switched off and marked
    // for the console, but neither it nor the group word reaches a page.
    param_set_quiet(pid(MUTE, 0, 226), 1);
    EXPECT_EQ(param_get(on_word(IN, 5)), 0);
    EXPECT_TRUE(sync_write_pending(on_word(IN, 5)));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(app_ui_is_writer, 0);
}

} // namespace
