// The review tool's command line: what it does not know is refused with the reason, its usage
// line and exit code 2, never taken for the name of a picture; --help prints the usage and
// exits 0. Either way nothing is written. --all tells each picture as it saves it, not only at
// the end of the tour.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

struct review_refusal_t {
    const char *what;
    std::vector<std::string> args;
    const char *told; // the reason told before the usage line, empty for none
};

bool review_wrote_nothing(const program_child_t &p)
{
    return std::filesystem::is_empty(p.dir());
}

} // namespace

TEST(UiReview, RefusesWhatItDoesNotKnowWithTheReasonTheUsageAndExitCode2)
{
    const review_refusal_t cases[] = {
        {"an unknown long option", {"--bogus"}, "ui_review: unknown option '--bogus'\n"},
        {"an unknown short option", {"-x"}, "ui_review: unknown option '-x'\n"},
        {"an unknown option before a folder", {"--every", "out"}, "ui_review: unknown option '--every'\n"},
        {"an unknown option after a picture", {"a.png", "--bogus"}, "ui_review: unknown option '--bogus'\n"},
        {"--all without a folder", {"--all"}, "ui_review: --all needs a folder\n"},
        {"--all with two folders", {"--all", "a", "b"}, "ui_review: one argument too many: 'b'\n"},
        {"two pictures", {"a.png", "b.png"}, "ui_review: one argument too many: 'b.png'\n"},
        {"no argument", {}, ""},
    };
    for (const review_refusal_t &c : cases) {
        program_child_t p(c.args, "", nullptr, program_ui_review_exe());
        EXPECT_EQ(p.wait_exit(), 2) << c.what << ": " << p.output();
        EXPECT_EQ(p.output().rfind(std::string(c.told) + "usage: ", 0), 0u) << c.what << ": " << p.output();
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

// The whole tour takes the better part of a minute: its first picture is told while the tool is
// still at work, and the picture the line names is on disk by then.
TEST(UiReview, AllTellsEachPictureAsItIsSaved)
{
    program_child_t p({"--all", "tour"}, "", nullptr, program_ui_review_exe());
    ASSERT_TRUE(p.wait_for_output(".png\n")) << p.output();
    std::smatch first;
    const std::string out = p.output();
    ASSERT_TRUE(std::regex_search(out, first, std::regex("(^|\n)1/([0-9]+) (tour/[^\n]+[.]en[.]png)\n")))
        << "the first line told is of picture 1 of all, in English:\n" << out;
    const size_t total = std::stoul(first[2].str());
    const std::filesystem::path picture = std::filesystem::path(p.dir()) / first[3].str();
    EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << picture;
    size_t saved = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(p.dir()) / "tour"))
        saved += entry.path().extension() == ".png";
    EXPECT_LT(saved, total) << "told only once the tour was over";
    EXPECT_EQ(total % 2, 0u) << "every screen in both languages";
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), -1) << "the tool had ended before its first picture was told:\n" << p.output();
}
