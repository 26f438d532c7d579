// Ending the program while it is connected to a mixer that streams its meters 30 times a second:
// SIGTERM, Ctrl-C or closing the window ends it with exit code 0, and every thread it started
// has ended before it tears anything down (built with the sanitizers: not one report). Over UDP
// and TCP, as the program was built; a serial build and one without a transport skip it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/base/options.h"
#include "app/protocol/link.h"
#include "tests/support/program.h"
#include "tests/support/sim_harness.h"

namespace {

struct exit_way_t {
    const char *what;
    const char *name;  // of the test case
    int signo;         // sent to the program; SIGUSR1 asks its user to close the window
};

std::string exit_way_name(const ::testing::TestParamInfo<exit_way_t> &way)
{
    return way.param.name;
}

// The way as test listings show it, instead of the record's bytes.
void PrintTo(const exit_way_t &way, std::ostream *os)
{
    *os << way.what;
}

class ProgramExit : public ::testing::TestWithParam<exit_way_t> {
protected:
    void SetUp() override
    {
        // The program's link is the one this build was made with (the core linked here is the
        // same build's).
        if (link_mode == LINK_MODE_SERIAL)
            GTEST_SKIP() << "a serial build talks on " << app_opt_com_name
                         << ", which only its start-up dialog can change: the test cannot give it the simulator";
        if (link_mode != LINK_MODE_UDP && link_mode != LINK_MODE_TCP)
            GTEST_SKIP() << "a build without a link transport receives no meters";
        if (!program_private_lan()) {
            const char *suite_lan = std::getenv("VELLANTO_TEST_LAN");
            if (suite_lan && *suite_lan)
                FAIL() << "no network namespace with the test adapter could be made";
            GTEST_SKIP() << "needs a network namespace of its own (run inside scripts/test.sh or netjail)";
        }
    }
};

// Received bytes traced: well more than the full read's replies, so the stream is on.
constexpr int STREAMING_TRACES = 300;

} // namespace

TEST_P(ProgramExit, EndsCleanlyWhileMetersStream)
{
    const exit_way_t &way = GetParam();
    // The mixer on the test adapter, where the device list finds it by broadcast; a TCP build
    // talks to it on 127.0.0.1:8087 besides. Besides the meters it pushes a value every
    // millisecond, so that frames keep arriving while the program ends: a receive thread left
    // running meets them.
    std::vector<std::string> sim_args = {"--udp", std::to_string(LINK_UDP_PORT), "--meter-rate", "30", "--push-rate", "1000"};
    if (link_mode == LINK_MODE_TCP)
        sim_args.insert(sim_args.end(), {"--tcp", std::to_string(LINK_TCP_PORT)});
    simtest::sim_process_t sim;
    ASSERT_TRUE(sim.start(sim_args));
    program_child_t p({"-pr", "1"}, "", program_user);
    ASSERT_TRUE(p.wait_for_output("program user: tapped Connect\n")) << p.output();
    ASSERT_TRUE(p.wait_for_output("R: ", PROGRAM_START_LIMIT_MS, STREAMING_TRACES)) << p.output();
    ASSERT_TRUE(p.wait_for_handler(way.signo));
    p.signal(way.signo);
    EXPECT_EQ(p.wait_exit(), 0) << way.what;
    const std::string &out = p.output();
    if (way.signo == SIGUSR1) {
        EXPECT_NE(out.find("program user: closing the window\n"), std::string::npos);
    }
    const size_t report = out.find("Sanitizer");
    EXPECT_EQ(report, std::string::npos) << way.what << ":\n" << out.substr(report > 200 ? report - 200 : 0, 4000);
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << way.what;
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramExit,
                         ::testing::Values(exit_way_t{"SIGTERM", "Sigterm", SIGTERM},
                                           exit_way_t{"Ctrl-C", "Sigint", SIGINT},
                                           exit_way_t{"window closed", "WindowClosed", SIGUSR1}),
                         exit_way_name);

// Closing the window while the scene-file dialog is open ends the program as it does otherwise:
// on an X server the window manager's close request reaches the window (a dialog modal to it
// would keep it away), the dialog closes with it, and every thread has ended (exit code 0).
TEST(ProgramExitWithDialog, WindowClosedWhileTheSceneFileDialogIsOpenOnX11)
{
    if (!program_on_x11())
        GTEST_SKIP() << "needs an X server (run under Xvfb by the program_tests_on_x11 test)";
    program_child_t p({}, "", program_user_opening_scene_file);
    ASSERT_TRUE(p.wait_for_output("program user: the scene-file dialog is open\n")) << p.output();
    ASSERT_TRUE(p.wait_for_handler(SIGUSR1));
    p.signal(SIGUSR1);
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
    const std::string &out = p.output();
    EXPECT_NE(out.find("program user: closing the window as the window manager does\n"), std::string::npos) << out;
    const size_t report = out.find("Sanitizer");
    EXPECT_EQ(report, std::string::npos) << out.substr(report > 200 ? report - 200 : 0, 4000);
    EXPECT_EQ(out.find("runtime error"), std::string::npos);
}
