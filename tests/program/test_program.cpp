// The real executable: command-line handling, start-up lines, console lines that reach a pipe
// as they are printed, and a clean exit on SIGTERM or Ctrl-C.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/private_lan.h"
#include "tests/support/program.h"

namespace {

// Setups of a program that cannot start a GUI: no display. Each leaves one of the two console
// streams in the pipe and the other discarded.
void program_no_display()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

void program_stderr_alone()
{
    program_no_display();
    dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);
}

void program_stdout_alone()
{
    program_no_display();
    dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), STDERR_FILENO);
}

} // namespace

// An option the program does not know, Qt's own options and "--help" among them, or a value
// option whose value is missing or is not a whole number in its range, ends it with exit code 1,
// the line telling why and the usage line, both on the standard error output, before anything
// starts: without a display (no GUI could start), no preset file written, no wait for a local
// engine.
TEST(Program, UnknownOptionOrBadValueEndsWithTheUsageOnStderrBeforeAnythingStarts)
{
    struct case_t {
        std::vector<std::string> args;
        const char *told; // the reason told
    };
    const case_t cases[] = {
        {{"-x"}, "unknow parameter '-x'!"},
        {{"--help"}, "unknow parameter '--help'!"},
        {{"-h"}, "unknow parameter '-h'!"},
        {{"-"}, "unknow parameter '-'!"},
        {{"-reverse"}, "unknow parameter '-reverse'!"},
        {{"-style", "fusion"}, "unknow parameter '-style'!"},
        {{"-platform", "offscreen"}, "unknow parameter '-platform'!"},
        {{"-ps", "1", "-x", "-gbar", "1"}, "unknow parameter '-x'!"},
        {{"-mkdef", "-x"}, "unknow parameter '-x'!"},
        {{"-wdc", "-x"}, "unknow parameter '-x'!"},
        {{"-ps", "abc"}, "bad value 'abc' for parameter '-ps' (a whole number, 0 or more)!"},
        {{"-gbar", "-1"}, "bad value '-1' for parameter '-gbar' (a whole number, 0 or more)!"},
        {{"-gbar", "-mkdef"}, "bad value '-mkdef' for parameter '-gbar' (a whole number, 0 or more)!"},
        {{"-wdc", "-log6951", "9"}, "bad value '9' for parameter '-log6951' (0 to 3)!"},
        {{"-mkdef", "-pr"}, "parameter '-pr' needs a value!"},
    };
    for (const case_t &c : cases) {
        std::string what;
        for (const std::string &a : c.args)
            what += a + " ";
        program_child_t err(c.args, "", program_stderr_alone);
        EXPECT_EQ(err.wait_exit(), 1) << what << err.output();
        EXPECT_EQ(err.output(), std::string(c.told) +
                                    "\nusage: vellanto [-mkdef] [-wdc] [-ps N] [-pr N] [-gbar N] [-log6951 N]\n")
            << what;
        EXPECT_TRUE(std::filesystem::is_empty(err.dir())) << what << "nothing written";
        program_child_t out(c.args, "", program_stdout_alone);
        EXPECT_EQ(out.wait_exit(), 1) << what << out.output();
        EXPECT_EQ(out.output(), "") << what << "nothing on the standard output";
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
