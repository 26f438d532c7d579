// The settings file's DEBUG switch at start: anything but "yes" starts the program normally
// (splash, then the start-up); "yes" shows the debug dialog first, and a quit request while it
// is shown ends the program like Cancel, with exit code 0 and before any start-up step.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/program.h"

TEST(ProgramDebugSwitch, OnlyYesShowsTheDebugDialog)
{
    struct case_t {
        const char *ini;
        bool starts;  // the start-up runs (no dialog in the way)
    };
    const case_t cases[] = {
        {"", true},
        {"[app]\nDEBUG=no\n", true},
        {"[app]\nDEBUG=Yes\n", true},  // exactly "yes" only
        {"[app]\nLANG=en\n", true},
        {"[app]\nDEBUG=yes\n", false},
    };
    for (const case_t &c : cases) {
        program_child_t p({}, c.ini);
        ASSERT_TRUE(p.wait_for_handler(SIGTERM)) << c.ini << p.output();
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << c.ini << p.output();
        const bool started = p.output().find("parsing cmdline...\nparse cmdline finished!\n") != std::string::npos;
        EXPECT_EQ(started, c.starts) << "settings: " << c.ini << "\noutput: " << p.output();
    }
}
