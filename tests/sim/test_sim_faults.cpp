// Faults of the mixer simulator: losing, duplicating, corrupting and delaying frames in either
// direction, repeatably for a seed, and going silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "app/protocol/frame.h"
#include "app/protocol/util.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// A read of id 0 as raw bytes: length 5, type 6, the id in two bytes and the CRC.
const bytes_t READ_ZERO = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};

using sim_faults = udp_sim_test;

TEST_F(sim_faults, DropAllAnswersNothingInEitherDirection)
{
    for (const char *opt : {"--drop", "--drop-in", "--drop-out"}) {
        SCOPED_TRACE(opt);
        sim_process_t s;
        ASSERT_TRUE(s.start({"--udp", "0", "--bind", "127.0.0.1", opt, "100"}));
        ASSERT_TRUE(client.send_to(READ_ZERO, s.udp_port));
        std::string st = s.command("stats");
        // Even with --drop, which works in both directions, the sum is 1: a request lost on its
        // way in leaves no answer to lose.
        EXPECT_EQ(stat_of(st, "dropped_in") + stat_of(st, "dropped_out"), 1);
        EXPECT_EQ(stat_of(st, "tx_frames"), 0);
        EXPECT_FALSE(client.pending());
    }
}

TEST_F(sim_faults, SilentStopsAnsweringUntilSpokenTo)
{
    start();
    ASSERT_EQ(sim.command("silent on"), "ok");
    ASSERT_TRUE(client.send_to(READ_ZERO, sim.udp_port));
    // A silent simulator still carries out console commands; only its sending stops, so the new
    // value must be there once it speaks again.
    ASSERT_EQ(sim.command("set 5 1"), "ok");
    std::string st = stats();
    EXPECT_EQ(stat_of(st, "rx_frames"), 1);
    EXPECT_EQ(stat_of(st, "tx_frames"), 0);
    EXPECT_FALSE(client.pending());

    ASSERT_EQ(sim.command("silent off"), "ok");
    // ask() takes the first datagram that arrives, so an answer or push kept back during the
    // silence and sent now would spoil this read.
    EXPECT_EQ(read_values({5}), (std::vector<uint16_t>{1}));
}

TEST_F(sim_faults, ConsoleFaultCommandsTakeEffectAndCanBeUndone)
{
    start();
    ASSERT_EQ(sim.command("drop 100 out"), "ok");
    ASSERT_TRUE(client.send_to(READ_ZERO, sim.udp_port));
    EXPECT_EQ(stat_of(stats(), "dropped_out"), 1);
    EXPECT_FALSE(client.pending());
    // Without a direction the command covers both, so it also clears the loss set for "out" above.
    ASSERT_EQ(sim.command("drop 0"), "ok");
    EXPECT_EQ(read_values({0}).size(), 1u);
    EXPECT_EQ(sim.command("drop 101"), "error: bad value '101' (a percentage 0-100)");
    EXPECT_EQ(sim.command("drop 5 sideways"), "error: bad direction 'sideways' (in or out)");
}

TEST_F(sim_faults, DuplicateAndCorruptChangeWhatArrives)
{
    {
        sim_process_t s;
        ASSERT_TRUE(s.start({"--udp", "0", "--bind", "127.0.0.1", "--dup-out", "100"}));
        ASSERT_TRUE(client.send_to(READ_ZERO, s.udp_port));
        auto first = client.recv();
        auto second = client.recv();
        ASSERT_TRUE(first && second);
        // The copy is the same frame byte for byte, CRC included.
        EXPECT_EQ(*first, *second);
        EXPECT_TRUE(frame_check(first->data(), static_cast<int32_t>(first->size())));
    }
    {
        sim_process_t s;
        ASSERT_TRUE(s.start({"--udp", "0", "--bind", "127.0.0.1", "--corrupt-out", "100"}));
        ASSERT_TRUE(client.send_to(READ_ZERO, s.udp_port));
        auto r = client.recv();
        ASSERT_TRUE(r.has_value());
        // Corruption changes the content but not the length: all 9 bytes arrive, and only the
        // check shows the damage.
        EXPECT_EQ(r->size(), 9u);
        EXPECT_FALSE(frame_check(r->data(), static_cast<int32_t>(r->size())));
    }
}

TEST_F(sim_faults, DelayHoldsAnswersBack)
{
    start({"--delay-out", "150"});
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(read_values({0}).size(), 1u);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // The bound is 10 ms below the delay to leave room for coarse timers. There is no upper bound,
    // since a busy machine may take longer.
    EXPECT_GE(ms, 140);
}

TEST_F(sim_faults, DelayRangeReordersEachCopyAndDuplicatesAreCounted)
{
    // Every answer duplicated, each copy held back 0..80 ms on its own.
    constexpr uint16_t READS = 40;
    start({"--delay-out", "0-80", "--dup-out", "100", "--seed", "5"});
    for (uint16_t id = 0; id < READS; ++id)
        ASSERT_TRUE(client.send_to(make_frame(0x06, words({id})), sim.udp_port));
    std::vector<uint16_t> order;
    // 40 reads, each answered twice, make 80 datagrams; a missing one ends the loop at the
    // timeout.
    while (order.size() < 2u * READS) {
        const std::optional<bytes_t> r = client.recv();
        ASSERT_TRUE(r.has_value()) << order.size() << " answers came";
        order.push_back(util_load16_be(&(*r)[3]));
    }
    std::vector<uint16_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint16_t> each_twice;
    for (uint16_t id = 0; id < READS; ++id)
        each_twice.insert(each_twice.end(), {id, id});
    // Sorting takes the order out of the comparison, so this shows that each id came exactly
    // twice. The reads went out in rising order, so an order that differs from the sorted one
    // shows the reordering.
    EXPECT_EQ(sorted, each_twice);
    EXPECT_NE(order, sorted) << "the answers arrived in order";
    const std::string st = stats();
    // Only the extra copies are counted: 40, not 80.
    EXPECT_EQ(stat_of(st, "duplicated_out"), READS);
    EXPECT_EQ(stat_of(st, "duplicated_in"), 0);
    EXPECT_EQ(stat_of(st, "held"), 0);

    // The range may carry a percentage and a direction. A range that runs backwards or has no end
    // is refused.
    EXPECT_EQ(sim.command("delay 10-80:50 in"), "ok");
    for (const char *bad : {"80-10", "10-"})
        EXPECT_EQ(sim.command(std::string("delay ") + bad),
                  std::string("error: bad value '") + bad + "' (MS or MIN-MAX, milliseconds 0-600000, optionally :PCT 0-100)");
}

// Which of 40 reads of the ids 0..39 are answered with half of the answers dropped.
std::set<uint16_t> answered_reads(udp_client_t &client, const std::string &seed)
{
    sim_process_t s;
    EXPECT_TRUE(s.start({"--udp", "0", "--bind", "127.0.0.1", "--drop-out", "50", "--seed", seed}));
    for (uint16_t id = 0; id < 40; ++id)
        EXPECT_TRUE(client.send_to(make_frame(0x06, words({id})), s.udp_port));
    // The reply to this command comes after all 40 reads were handled, so the loop below can stop
    // as soon as nothing is pending. It also empties the shared client, so that no answer is left
    // over for the next run.
    s.command("stats");
    std::set<uint16_t> ids;
    while (client.pending()) {
        bytes_t r = client.recv().value_or(bytes_t{});
        if (r.size() == 9)
            ids.insert(util_load16_be(&r[3]));
    }
    return ids;
}

TEST_F(sim_faults, ASeedRepeatsTheSameLosses)
{
    // A new simulator is started for each run and gets the same reads in the same order, so only
    // the seed can make a difference. The two bounds rule out runs that match because all or none
    // of the answers were lost.
    std::set<uint16_t> first = answered_reads(client, "7");
    EXPECT_GT(first.size(), 0u);
    EXPECT_LT(first.size(), 40u);
    EXPECT_EQ(answered_reads(client, "7"), first);
    EXPECT_NE(answered_reads(client, "8"), first);
}

} // namespace
} // namespace simtest
