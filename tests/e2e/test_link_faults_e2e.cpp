// End-to-end tests of the device link through a faulty link: the program's core as the UDP
// client of the mixer simulator losing or delaying frames on purpose, with a seed so the run
// repeats. Whatever the link loses, a full read ends only with every value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/model/preset.h"
#include "app/protocol/param_store.h"
#include "app/protocol/reply.h"
#include "app/protocol/sync.h"
#include "app/ui_hooks.h"
#include "tests/e2e/e2e_harness.h"

namespace {

// Upper bound for anything the link is expected to finish.
constexpr uint32_t E2E_WAIT_MS = 30000;
// A value no parameter holds at start: a value still equal to it never arrived.
constexpr uint16_t E2E_NOT_READ = 0xDEAD;

struct link_faults_e2e_test : ::testing::Test {
    e2e_sim_t sim;

    void start(const std::vector<std::string> &faults)
    {
        std::vector<std::string> args = e2e_sim_link_args(LINK_MODE_UDP);
        args.insert(args.end(), faults.begin(), faults.end());
        ASSERT_TRUE(sim.start(args));
        ASSERT_TRUE(e2e_link_attach(LINK_MODE_UDP, sim));
        app_ui = app_ui_hooks_t{};
        // The store as the fresh simulator holds it.
        preset_build_defaults(param_values.data(), PARAM_COUNT);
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
        app_ui = app_ui_hooks_t{};
    }
};

TEST_F(link_faults_e2e_test, full_read_through_lossy_link_finishes_only_with_every_value)
{
    start({"--drop-in", "20", "--drop-out", "20", "--seed", "7"});
    param_values.fill(E2E_NOT_READ);
    sync_request_all_values();
    int32_t missing_at_finish = -1;
    ASSERT_TRUE(e2e_run_until(
        [&] {
            if (reply_read_done != 1)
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

} // namespace
