// End-to-end tests of the front panel: the simulator plays the panel over UDP on loopback, and
// the program's core answers with parameter writes, LED words and motor-fader positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/base/options.h"
#include "app/model/group.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/support/core_reset.h"

namespace {

constexpr uint32_t PANEL_WAIT_MS = 10000;
constexpr uint16_t PANEL_FIRST_READ = 60;

struct panel_e2e_test : ::testing::Test {
    e2e_sim_t sim;

    void SetUp() override
    {
        core_reset();
        app_opt_take_over_panel = 1;
        surface_state_reset();
        ASSERT_TRUE(sim.start(e2e_sim_link_args(LINK_MODE_UDP)));
        ASSERT_TRUE(e2e_link_attach(LINK_MODE_UDP, sim));
        // The mixer talks to the client it last heard from: the core speaks first.
        param_request(PANEL_FIRST_READ);
        ASSERT_TRUE(e2e_run_until([] { return !sync_read_any; }, PANEL_WAIT_MS));
    }

    void TearDown() override
    {
        e2e_link_detach();
        app_opt_take_over_panel = 0;
        surface_state_reset();
    }

    // The simulator's value of a parameter, -1 when it does not answer.
    long sim_value(uint16_t id)
    {
        unsigned got = 0, value = 0;
        std::string line = sim.command("get " + std::to_string(id));
        return std::sscanf(line.c_str(), "value %u %u", &got, &value) == 2 && got == id ? static_cast<long>(value) : -1;
    }

    // Runs the core until the simulator holds the value (one console question per pass).
    bool sim_reaches(uint16_t id, uint16_t value)
    {
        return e2e_run_until([&] { return sim_value(id) == value; }, PANEL_WAIT_MS);
    }

    std::string panel() { return sim.command("panel"); }
};

} // namespace

TEST_F(panel_e2e_test, FaderMovesTheChannelLevelOnTheMixer)
{
    const uint16_t id = surface_fader_param(0);
    ASSERT_LT(id, PARAM_COUNT);
    const uint16_t flags = static_cast<uint16_t>(param_get(id) & LEVEL_WORD_FLAGS);
    ASSERT_EQ(sim.command("fader 0 1000"), "ok");
    ASSERT_TRUE(sim_reaches(id, static_cast<uint16_t>(flags | 1000)));
    EXPECT_EQ(param_get(id), flags | 1000);
    // A fader value with flag bits set keeps the stored flags.
    ASSERT_EQ(sim.command("fader 0 " + std::to_string(0xC000 | 900)), "ok");
    ASSERT_TRUE(sim_reaches(id, static_cast<uint16_t>(flags | 900)));
}

TEST_F(panel_e2e_test, OnKeySwitchesTheChannelAndItsLedFollows)
{
    const uint16_t on_id = param_id(CHAN_TYPE_INPUT, 0, PARAM_CODE_ON);
    const uint16_t before = param_get(on_id);
    surface_leds_reset();
    ASSERT_TRUE(e2e_run_until([&] { return panel().find("updates=0") == std::string::npos; }, PANEL_WAIT_MS));
    const std::string leds_before = panel();

    ASSERT_EQ(sim.command("key " + std::to_string(SURFACE_KEY_ON_FIRST)), "ok");
    const uint16_t after = before ? 0 : 1;
    ASSERT_TRUE(sim_reaches(on_id, after));
    EXPECT_EQ(param_get(on_id), after);
    auto leds_of = [](const std::string &p) { return p.substr(0, p.find(" faders=")); };
    EXPECT_TRUE(e2e_run_until([&] { return leds_of(panel()) != leds_of(leds_before); }, PANEL_WAIT_MS))
        << leds_before;
}

TEST_F(panel_e2e_test, MotorFaderFollowsAChangePushedByTheMixer)
{
    const uint16_t id = surface_fader_param(0);
    const uint16_t level = 700;
    ASSERT_EQ(sim.command("set " + std::to_string(id) + " " + std::to_string(level)), "ok");
    // The panel command lists the motor-fader positions after "faders=", fader 0 first.
    ASSERT_TRUE(e2e_run_until([&] { return panel().find("faders=" + std::to_string(level)) != std::string::npos; },
                              PANEL_WAIT_MS))
        << panel();
}
