// The simulator's front panel: console commands send key, fader and encoder events as panel
// event frames, the program's update frames are echoed and recorded, and the console shows
// the recorded LED words and motor-fader positions.
#include <gtest/gtest.h>

#include "app/protocol/frame.h"
#include "app/protocol/surface.h"
#include "app/protocol/util.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

struct sim_panel_test : udp_sim_test {
    // Starts the simulator and lets it learn this client's address with one request.
    void start_with_peer()
    {
        start();
        ASSERT_FALSE(read_values({0}).empty());
    }

    // The pairs of the next panel event frame the simulator sends.
    std::vector<uint16_t> next_event()
    {
        const bytes_t f = client.recv().value_or(bytes_t{});
        EXPECT_TRUE(frame_check(f.data(), static_cast<int32_t>(f.size())));
        EXPECT_EQ(frame_type(f), MSG_SURFACE_EVENT);
        std::vector<uint16_t> w;
        const bytes_t p = frame_payload(f);
        for (size_t i = 0; i + 2 <= p.size(); i += 2)
            w.push_back(util_load16_be(&p[i]));
        return w;
    }
};

struct panel_cmd_case_t {
    std::string command;
    std::vector<uint16_t> pair;
};

TEST_F(sim_panel_test, CommandsSendOneEventPairEach)
{
    start_with_peer();
    const std::vector<panel_cmd_case_t> cases = {
        {"key 3", {SURFACE_ID_KEY, 3}},
        {"key 45 long", {SURFACE_ID_KEY, SURFACE_KEY_LONG | 45}},
        {"key 53", {SURFACE_ID_KEY, 53}},
        {"fader 0 1200", {SURFACE_ID_FADER_FIRST, 1200}},
        {"fader 31 0xC4B0", {SURFACE_ID_FADER_FIRST + 31, 0xC4B0}},
        {"encoder 1 -5", {SURFACE_ID_ENCODER_FIRST + 1, 0xFFFB}},
        {"encoder 31 2", {SURFACE_ID_ENCODER_FIRST + 31, 2}},
    };
    for (const panel_cmd_case_t &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(sim.command(c.command), "ok");
        EXPECT_EQ(next_event(), c.pair);
    }
}

TEST_F(sim_panel_test, MalformedCommandsAreRefusedAndSendNothing)
{
    start_with_peer();
    for (const char *cmd : {"key", "key 32768", "key 3 short", "key -1", "fader 32 100", "fader 0 65536", "fader 1",
                            "encoder 32 1", "encoder 0 32768", "encoder 0 -32769", "encoder 0 x", "panel 1"}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(sim.command(cmd).rfind("error: ", 0), 0u);
    }
    EXPECT_FALSE(client.pending());
}

TEST_F(sim_panel_test, UpdatesAreEchoedAndRecordedForThePanelCommand)
{
    start_with_peer();
    EXPECT_EQ(sim.command("panel"), "panel leds=0x0000,0x0000,0x0000,0x0000,0x0000,0x0000 lit=none "
                                    "faders=0,0,0,0,0,0,0,0,0,0 updates=0");
    const bytes_t leds = make_frame(MSG_SURFACE_UPDATE, words({SURFACE_ID_LED_WORD_FIRST, 0x0180,
                                                              SURFACE_ID_LED_WORD_FIRST + 2, 0x0880,
                                                              SURFACE_ID_LED_WORD_FIRST + 5, 0x0040}));
    EXPECT_EQ(ask(leds), leds);
    const bytes_t motors = make_frame(MSG_SURFACE_UPDATE, words({SURFACE_ID_MOTOR_FIRST, 1200,
                                                                SURFACE_ID_MOTOR_FIRST + 9, 900,
                                                                SURFACE_ID_MOTOR_FIRST + 31, 5}));
    EXPECT_EQ(ask(motors), motors);
    // A fader moved by hand stays where the hand left it until the program moves it.
    ASSERT_EQ(sim.command("fader 8 1000"), "ok");
    EXPECT_EQ(sim.command("panel"), "panel leds=0x0180,0x0000,0x0880,0x0000,0x0000,0x0040 lit=7,8,39,43,86 "
                                    "faders=1200,0,0,0,0,0,0,0,1000,900 updates=2");

    // The program's echo of an event frame is counted as the panel's acknowledgement.
    const long long echoes = stat_of(stats(), "echoes_received");
    ASSERT_EQ(sim.command("key 7"), "ok");
    const bytes_t event = client.recv().value_or(bytes_t{});
    ASSERT_TRUE(client.send_to(event, sim.udp_port));
    EXPECT_EQ(stat_of(stats(), "echoes_received"), echoes + 1);
}

} // namespace
} // namespace simtest
