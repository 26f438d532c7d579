// The review tool's command line: what it does not know is refused with its usage line and exit
// code 2, never taken for the name of a picture; --help prints the usage and exits 0. Either way
// nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

struct review_refusal_t {
    const char *what;
    std::vector<std::string> args;
};

bool review_wrote_nothing(const program_child_t &p)
{
    return std::filesystem::is_empty(p.dir());
}

} // namespace

TEST(UiReview, RefusesWhatItDoesNotKnowWithTheUsageAndExitCode2)
{
    const review_refusal_t cases[] = {
        {"an unknown long option", {"--bogus"}},
        {"an unknown short option", {"-x"}},
        {"an unknown option before a folder", {"--every", "out"}},
        {"--all without a folder", {"--all"}},
        {"two pictures", {"a.png", "b.png"}},
        {"no argument", {}},
    };
    for (const review_refusal_t &c : cases) {
        program_child_t p(c.args, "", nullptr, program_ui_review_exe());
        EXPECT_EQ(p.wait_exit(), 2) << c.what << ": " << p.output();
        EXPECT_EQ(p.output().rfind("usage: ", 0), 0u) << c.what << ": " << p.output();
        EXPECT_TRUE(review_wrote_nothing(p)) << c.what;
    }
}

TEST(UiReview, HelpPrintsTheUsageAndWritesNoPicture)
{
    program_child_t p({"--help"}, "", nullptr, program_ui_review_exe());
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
    EXPECT_EQ(p.output().rfind("usage: ", 0), 0u) << p.output();
    EXPECT_NE(p.output().find("--all OUTDIR"), std::string::npos) << p.output();
    EXPECT_TRUE(review_wrote_nothing(p));
}
