// The real executable: command-line handling, start-up lines, console lines that reach a pipe
// as they are printed, and a clean exit on SIGTERM or Ctrl-C.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/private_lan.h"
#include "tests/support/program.h"

// An option the program does not know, Qt's own options and "--help" among them, ends it with exit
// code 1, the line naming the option and the usage line, before anything starts: without a
// display (no GUI could start), no preset file written, no wait for a local engine.
TEST(Program, UnknownOptionEndsWithTheUsageBeforeAnythingStarts)
{
    struct case_t {
        std::vector<std::string> args;
        const char *option; // the option named
    };
    const case_t cases[] = {
        {{"-x"}, "-x"},
        {{"--help"}, "--help"},
        {{"-h"}, "-h"},
        {{"-"}, "-"},
        {{"-reverse"}, "-reverse"},
        {{"-style", "fusion"}, "-style"},
        {{"-platform", "offscreen"}, "-platform"},
        {{"-ps", "1", "-x", "-gbar", "1"}, "-x"},
        {{"-mkdef", "-x"}, "-x"},
        {{"-wdc", "-x"}, "-x"},
    };
    for (const case_t &c : cases) {
        std::string what;
        for (const std::string &a : c.args)
            what += a + " ";
        program_child_t p(c.args, "", [] {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
        });
        EXPECT_EQ(p.wait_exit(), 1) << what << p.output();
        EXPECT_EQ(p.output(), std::string("unknow parameter '") + c.option +
                                  "'!\nusage: vellanto [-mkdef] [-wdc] [-ps N] [-pr N] [-gbar N] [-log6951 N]\n")
            << what;
        EXPECT_TRUE(std::filesystem::is_empty(p.dir())) << what << "nothing written";
    }
}

TEST(Program, RunsUntilSigtermAndExitsZero)
{
    // SIGTERM during the start (the splash is cut short) and once the start-up has run.
    for (const char *wait_for : {"", "parse cmdline finished!\n"}) {
        program_child_t p({"-ps", "1", "-pr", "0", "plainword"});
        ASSERT_TRUE(p.wait_for_handler(SIGTERM)) << p.output();
        ASSERT_TRUE(p.wait_for_output(wait_for)) << p.output();
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << p.output();
        EXPECT_NE(p.output().find("parsing cmdline...\nparse cmdline finished!\n"), std::string::npos) << p.output();
    }
}

// The local-engine probe runs while the splash is shown; its line still comes at its place.
TEST(Program, StartUpLinesKeepTheirOrder)
{
    program_child_t p({}, "", program_own_network);
    ASSERT_TRUE(p.wait_for_output("parse cmdline finished!\n")) << p.output();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
    EXPECT_NE(p.output().find("local device: false\r\nparsing cmdline...\nparse cmdline finished!\n"),
              std::string::npos)
        << p.output();
}

TEST(Program, SettingsFileThatIsAFifoDoesNotHoldUpTheStart)
{
    program_child_t p({}, "", [] { mkfifo("nativecfg.ini", 0600); });
    EXPECT_TRUE(p.wait_for_output("parse cmdline finished!\n")) << p.output();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
}

TEST(Program, InterruptEndsTheWaitForTheLocalEngine)
{
    // No engine answers in the program's own network namespace: the wait would last for ever.
    for (int signo : {SIGINT, SIGTERM}) {
        program_child_t p({"-wdc"}, "", program_own_network);
        ASSERT_TRUE(p.wait_for_output("waiting datacenter...")) << p.output();
        p.signal(signo);
        EXPECT_EQ(p.wait_exit(), 0) << strsignal(signo);
        EXPECT_EQ(p.output(), "waiting datacenter...\n") << strsignal(signo) << ": the program ends, no start-up";
    }
}

// The device list's search prints a line per broadcast address from beside the main loop; on a
// pipe it arrives while the program runs, as every console line does, not at its end.
class ProgramOnLan : public private_lan_t {};

TEST_F(ProgramOnLan, DiscoverLineReachesAPipeWhileTheProgramRuns)
{
    program_child_t p({});
    ASSERT_TRUE(p.wait_for_output("discover 10.77.0.255\n")) << p.output();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
}
