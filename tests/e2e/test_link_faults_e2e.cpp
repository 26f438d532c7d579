// End-to-end tests of the device link through a faulty link: the program's core as the UDP
// client of the mixer simulator losing, delaying, reordering or duplicating frames on purpose,
// with a seed so the run repeats. Whatever the link loses or reorders, the mixer ends with the
// newest value, a full read ends only with every value, and the store (and so the page) shows
// what the mixer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/model/model_events.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/core_reset.h"

namespace {

// Upper bound for anything the link is expected to finish. Through 30 % loss each way every edit
// that overlapped an older one is read back twice, and a read-back whose four tries are all lost
// waits for the owed sender's growing intervals: the slowest of some hundreds of them may take
// ten seconds and more.
constexpr uint32_t E2E_WAIT_MS = 60000;
// A value no parameter holds at start: a value still equal to it never arrived.
constexpr uint16_t E2E_NOT_READ = 0xDEAD;
constexpr int32_t E2E_NOT_SHOWN = -1;

// The value the page was last told of, per parameter.
std::array<int32_t, PARAM_COUNT> e2e_shown;

void e2e_hook_param_changed(uint16_t id, uint16_t value, uint8_t)
{
    e2e_shown[id] = value;
}

struct link_faults_e2e_test : ::testing::Test {
    e2e_sim_t sim;

    void start(const std::vector<std::string> &faults)
    {
        std::vector<std::string> args = e2e_sim_link_args(LINK_MODE_UDP);
        args.insert(args.end(), faults.begin(), faults.end());
        ASSERT_TRUE(sim.start(args));
        ASSERT_TRUE(e2e_link_attach(LINK_MODE_UDP, sim));
        // The program's link watchdog asks for the keep-alive value once a second: through these
        // faults the link counts as up as in the program, and what is owed is asked for.
        e2e_keep_alive(true);
        const model_events_t events{.param_changed = e2e_hook_param_changed};
        model_events_install(&events);
        e2e_shown.fill(E2E_NOT_SHOWN);
        // The store as the fresh simulator holds it.
        preset_build_defaults(param_values.data(), PARAM_COUNT);
    }

    // The writes made as the user's edits come, a few per main-loop pass, until all are made and
    // the link has gone quiet; false when that takes longer than the wait.
    bool write_paced(const std::vector<e2e_write_t> &writes)
    {
        constexpr int32_t WRITES_PER_PASS = 25;
        size_t next = 0;
        return e2e_run_until(
            [&] {
                for (int32_t i = 0; i < WRITES_PER_PASS && next < writes.size(); ++i, ++next)
                    param_set(writes[next].id, writes[next].value);
                return next == writes.size() && e2e_link_quiet(sim);
            },
            E2E_WAIT_MS);
    }

    std::vector<uint16_t> sim_values()
    {
        std::vector<uint16_t> v = sim.values();
        EXPECT_EQ(v.size(), static_cast<size_t>(PARAM_COUNT));
        v.resize(PARAM_COUNT);
        return v;
    }

    void TearDown() override
    {
        e2e_link_detach();
        core_reset();
    }
};

TEST_F(link_faults_e2e_test, late_frame_to_the_mixer_never_undoes_a_newer_write)
{
    constexpr int32_t CASES = 100;
    constexpr uint16_t FIRST = 111;
    constexpr uint16_t SECOND = 222;
    start({"--delay-in", "30:50", "--seed", "7"});
    const std::vector<uint16_t> ids = e2e_spread_ids(CASES);
    ASSERT_TRUE(e2e_write_each_twice(ids, FIRST, SECOND, E2E_WAIT_MS));
    ASSERT_TRUE(e2e_run_until([&] { return e2e_link_quiet(sim); }, E2E_WAIT_MS));

    const std::vector<uint16_t> mixer = sim_values();
    int32_t older = 0;
    for (uint16_t id : ids) {
        older += mixer[id] != SECOND;
        EXPECT_EQ(mixer[id], SECOND) << "parameter " << id << " on the mixer";
        EXPECT_EQ(param_get(id), mixer[id]) << "parameter " << id << " stored";
        EXPECT_EQ(e2e_shown[id], mixer[id]) << "parameter " << id << " shown";
    }
    RecordProperty("ids_ending_at_the_older_value", older);
}

TEST_F(link_faults_e2e_test, full_read_through_lossy_link_finishes_only_with_every_value)
{
    start({"--drop-in", "20", "--drop-out", "20", "--seed", "7"});
    param_values.fill(E2E_NOT_READ);
    sync_request_all_values();
    int32_t missing_at_finish = -1;
    ASSERT_TRUE(e2e_run_until(
        [&] {
            if (reply_state().read_done != 1)
                return false;
            missing_at_finish = 0;
            for (int32_t id = 0; id < PARAM_COUNT; ++id)
                missing_at_finish += param_values[static_cast<size_t>(id)] == E2E_NOT_READ;
            return true;
        },
        E2E_WAIT_MS))
        << "no \"read finished!\"; values never answered: "
        << std::count(param_values.begin(), param_values.end(), E2E_NOT_READ);
    EXPECT_EQ(missing_at_finish, 0);

    const std::vector<uint16_t> mixer = sim_values();
    const auto differ = std::mismatch(param_values.begin(), param_values.end(), mixer.begin());
    EXPECT_TRUE(differ.first == param_values.end())
        << "parameter " << differ.first - param_values.begin() << ": stored " << *differ.first << ", mixer "
        << *differ.second;
}

TEST_F(link_faults_e2e_test, write_lost_after_all_tries_is_read_back_and_shown_as_the_mixer_holds_it)
{
    constexpr int32_t WRITES = 1000;
    start({"--drop-in", "30", "--drop-out", "30", "--seed", "3"});
    const std::vector<e2e_write_t> writes = e2e_random_writes(1000, WRITES, e2e_plain_ids());
    ASSERT_TRUE(write_paced(writes));

    const std::vector<uint16_t> mixer = sim_values();
    int32_t lost = 0;
    for (const e2e_write_t &w : writes) {
        lost += mixer[w.id] != param_get(w.id);
        EXPECT_EQ(param_get(w.id), mixer[w.id]) << "parameter " << w.id << " stored";
        EXPECT_EQ(e2e_shown[w.id], mixer[w.id]) << "parameter " << w.id << " shown";
    }
    RecordProperty("stored_unlike_the_mixer", lost);
}

TEST_F(link_faults_e2e_test, mixer_that_cuts_a_value_is_written_four_times_then_its_value_is_shown)
{
    constexpr uint16_t LIMIT = 100;
    start({});
    const uint16_t id = e2e_plain_ids().front();
    ASSERT_EQ(sim.command("limit " + std::to_string(id) + " " + std::to_string(LIMIT)), "ok");
    param_set(id, 2 * LIMIT);
    ASSERT_TRUE(e2e_run_until([&] { return e2e_link_quiet(sim); }, E2E_WAIT_MS));
    EXPECT_EQ(sim_values()[id], LIMIT);
    EXPECT_EQ(param_get(id), LIMIT);
    EXPECT_EQ(e2e_shown[id], LIMIT);
    // The four tries of the write, then a read of the mixer's value.
    EXPECT_EQ(e2e_traffic.frames_sent_of_type[MSG_PARAM_WRITE], SYNC_TRIES);
    EXPECT_GE(e2e_traffic.frames_sent_of_type[MSG_PARAM_READ], 1);
}

// Read frames that carried the effect-type select word of the first return, counted on the way
// to the link.
constexpr uint16_t E2E_FX_SELECT = 3061;
int32_t e2e_select_reads = 0;

void e2e_count_select_reads(const uint8_t *bytes, int32_t length)
{
    if (length >= 5 && bytes[2] == MSG_PARAM_READ)
        for (int32_t at = 3; at + 2 <= length - 2; at += 2)
            e2e_select_reads += util_load16_be(bytes + at) == E2E_FX_SELECT;
    e2e_link_send(bytes, length);
}

TEST_F(link_faults_e2e_test, effect_type_chosen_during_an_outage_longer_than_the_tries_ends_as_the_mixer_holds_it)
{
    // Nothing reaches the mixer until the select word's read-back went out more often than one
    // round of tries: the write and the first reads of the word are all lost.
    constexpr int32_t OUTAGE_READS = SYNC_TRIES + 1;
    constexpr uint16_t CHOSEN = 3;
    constexpr uint16_t SLOT_FIRST = 3090;  // the first return's slots, five words per type
    start({"--seed", "5"});
    ASSERT_EQ(param_id(CHAN_TYPE_FX, 0, FX_CODE_SELECT), E2E_FX_SELECT);
    // The link is up: a read reply came.
    param_request(1);
    ASSERT_TRUE(e2e_run_until([] { return app_link_alive != 0 && !sync_read_any; }, E2E_WAIT_MS));
    ASSERT_EQ(sim.command("drop 100 in"), "ok");
    e2e_select_reads = 0;
    sync_link_send = e2e_count_select_reads;

    // The effect editor's choice of type 3: the select word is written, and the type's slot is
    // stored into the type and parameter words, as the mixer loads them.
    param_set(E2E_FX_SELECT, CHOSEN);
    const auto slot = static_cast<uint16_t>(SLOT_FIRST + 5 * (CHOSEN - 1));
    const std::array<uint8_t, 3> loaded_codes = {FX_CODE_TYPE, FX_CODE_PARAM1, FX_CODE_PARAM2};
    for (size_t w = 0; w < loaded_codes.size(); ++w)
        param_store(param_id(CHAN_TYPE_FX, 0, loaded_codes[w]), param_get(static_cast<uint16_t>(slot + w)));

    const bool outage_ran = e2e_run_until([] { return e2e_select_reads >= OUTAGE_READS; }, E2E_WAIT_MS);
    ASSERT_EQ(sim.command("drop 0 in"), "ok");
    EXPECT_TRUE(outage_ran) << "the select word was asked for " << e2e_select_reads << " times";
    ASSERT_TRUE(e2e_run_until([&] { return e2e_link_quiet(sim); }, E2E_WAIT_MS));
    sync_link_send = e2e_link_send;

    const std::vector<uint16_t> mixer = sim_values();
    EXPECT_EQ(e2e_unlike(mixer, param_values.data()), std::vector<uint16_t>{});
    EXPECT_NE(mixer[E2E_FX_SELECT], CHOSEN) << "the choice reached the mixer: no outage";
    EXPECT_EQ(e2e_shown[E2E_FX_SELECT], mixer[E2E_FX_SELECT]);
    for (uint8_t code : loaded_codes) {
        const uint16_t id = param_id(CHAN_TYPE_FX, 0, code);
        EXPECT_EQ(e2e_shown[id], mixer[id]) << "parameter " << id << " shown";
    }
}

TEST_F(link_faults_e2e_test, edits_through_lost_late_and_duplicated_frames_end_as_the_mixer_holds_them)
{
    // Random edits of few enough ids that edits of one id overlap, through 30 % loss each way,
    // half the frames to the mixer 0-80 ms late (overtaking each other) and 10 % duplicates.
    constexpr int32_t IDS = 320;
    constexpr int32_t WRITES = 1000;
    start({"--drop-in", "30", "--drop-out", "30", "--delay-in", "0-80:50", "--dup-in", "10", "--dup-out", "10",
           "--seed", "8"});
    const std::vector<e2e_write_t> writes = e2e_random_writes(1000, WRITES, e2e_spread_ids(IDS));
    ASSERT_TRUE(write_paced(writes));

    const std::vector<uint16_t> mixer = sim_values();
    EXPECT_EQ(e2e_unlike(mixer, param_values.data()), std::vector<uint16_t>{});
    for (const e2e_write_t &w : writes)
        EXPECT_EQ(e2e_shown[w.id], mixer[w.id]) << "parameter " << w.id << " shown";
}

} // namespace
