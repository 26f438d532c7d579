// The files the program reads at start (the settings file, the play list cache, the preset file
// in the temporary folder): a FIFO nobody writes, a folder or a file larger than the reader takes
// at their names never holds up the start, and SIGTERM ends the program with exit code 0. What
// keeps one from use is told in one console line and the start goes on (in English). A write past
// the file-size limit is told and the program goes on; what killed writers left goes at start,
// told, and nothing else does.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/outside_file.h"
#include "tests/support/program.h"

namespace {

struct start_file_t {
    const char *name;  // in the working directory, which is also the temporary folder
    uint64_t oversized;
};

// What the child makes before the program starts (a setup takes no arguments).
struct outside_plan_t {
    const char *name;
    outside_kind_t kind;
    uint64_t size;
};
outside_plan_t outside_plan;

void outside_setup()
{
    program_own_network();
    outside_make(outside_plan.kind, outside_plan.name, "", outside_plan.size);
}

class ProgramStartFiles : public ::testing::TestWithParam<start_file_t> {};

std::string start_file_name(const ::testing::TestParamInfo<start_file_t> &file)
{
    std::string name;
    for (const char *c = file.param.name; *c; ++c)
        if (*c != '.')
            name += *c;
    return name;
}

// The file as test listings show it, instead of the record's bytes.
void PrintTo(const start_file_t &file, std::ostream *os)
{
    *os << file.name;
}

} // namespace

TEST_P(ProgramStartFiles, DoNotHoldUpTheStart)
{
    const start_file_t &file = GetParam();
    for (const outside_case_t &c : OUTSIDE_CASES) {
        outside_plan = {file.name, c.kind, file.oversized};
        program_child_t p({}, "", outside_setup);
        EXPECT_TRUE(p.wait_for_output("parse cmdline finished!\n")) << file.name << ", " << c.what << p.output();
        ASSERT_TRUE(p.wait_for_handler(SIGTERM));
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << file.name << ", " << c.what << ": " << p.output();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramStartFiles,
                         ::testing::Values(start_file_t{"nativecfg.ini", 300ull * 1024 * 1024},
                                           start_file_t{"playlist.json", 32ull * 1024 * 1024 + 1},
                                           start_file_t{"preset.bin", 196608 + 1}),
                         start_file_name);

// What keeps a file from use at start is told in one console line, and the file is left as it is:
// a settings file that large is damage, one that is no regular file holds no settings, and a
// folder at the preset file's name cannot be replaced.
TEST(ProgramStart, FilesThatCannotBeUsedAreToldOnceAndLeftAsTheyAre)
{
    struct case_t {
        outside_plan_t plan;
        const char *line;  // "<dir>" stands for the working directory (also the temporary folder)
    };
    const case_t cases[] = {
        {{"nativecfg.ini", OUTSIDE_OVERSIZED, 300ull * 1024 * 1024},
         "settings file ./nativecfg.ini is larger than 65536 bytes: its settings are ignored\n"},
        {{"nativecfg.ini", OUTSIDE_FIFO, 0},
         "settings file ./nativecfg.ini is not a regular file: its settings are ignored\n"},
        {{"nativecfg.ini", OUTSIDE_FOLDER, 0},
         "settings file ./nativecfg.ini is not a regular file: its settings are ignored\n"},
        {{"preset.bin", OUTSIDE_FOLDER, 0}, "cannot write the preset file <dir>/preset.bin: it is a folder\n"},
    };
    for (const case_t &c : cases) {
        outside_plan = c.plan;
        program_child_t p({}, "", outside_setup);
        ASSERT_TRUE(p.wait_for_output("parse cmdline finished!\n")) << p.output();
        ASSERT_TRUE(p.wait_for_handler(SIGTERM));
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait_exit(), 0) << p.output();
        std::string line = c.line;
        if (const size_t dir = line.find("<dir>"); dir != std::string::npos)
            line.replace(dir, 5, p.dir());
        const size_t at = p.output().find(line);
        EXPECT_NE(at, std::string::npos) << line << "in: " << p.output();
        EXPECT_EQ(p.output().find(line, at + 1), std::string::npos) << "one line: " << p.output();
        const std::filesystem::path file = p.dir() + "/" + c.plan.name;
        const auto type = std::filesystem::symlink_status(file).type();
        switch (c.plan.kind) {
        case OUTSIDE_OVERSIZED:
            EXPECT_EQ(std::filesystem::file_size(file), c.plan.size);
            break;
        case OUTSIDE_FIFO:
            EXPECT_EQ(type, std::filesystem::file_type::fifo);
            break;
        case OUTSIDE_FOLDER:
            EXPECT_EQ(type, std::filesystem::file_type::directory);
            break;
        }
    }
}

namespace {

// A preset file that is not current, so that the start writes it.
void stale_preset_under_a_file_size_limit()
{
    program_own_network();
    std::ofstream("preset.bin") << "stale";
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

// Under a file-size limit (ulimit -f 4, a service's limit) the start's write of the preset file
// past it fails with EFBIG instead of ending the program: one line tells it, the program goes on
// and ends as asked, the old file is left as it was and nothing is left beside it.
TEST(ProgramStart, WriteBeyondTheFileSizeLimitIsToldAndTheProgramGoesOn)
{
    program_child_t p({}, "", stale_preset_under_a_file_size_limit);
    ASSERT_TRUE(p.wait_for_output("parse cmdline finished!\n")) << p.output();
    ASSERT_TRUE(p.wait_for_handler(SIGTERM));
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
    const std::string line = "cannot write the preset file " + p.dir() + "/preset.bin: File too large\n";
    const size_t at = p.output().find(line);
    EXPECT_NE(at, std::string::npos) << p.output();
    EXPECT_EQ(p.output().find(line, at + 1), std::string::npos) << "one line: " << p.output();
    std::ifstream in(p.dir() + "/preset.bin");
    std::string held;
    std::getline(in, held);
    EXPECT_EQ(held, "stale");
    for (const auto &entry : std::filesystem::directory_iterator(p.dir()))
        EXPECT_TRUE(entry.path().filename() == "preset.bin" ||
                    entry.path().filename().string().find("preset.bin") == std::string::npos)
            << "a new file is left: " << entry.path();
}

namespace {

// Beside each file the program writes (the working directory is also the temporary folder): the
// new file of a run killed while writing it (the file-size limit ended it before its rename),
// aged; the new file another copy of the program is writing right now; a folder of a leftover's
// name; and the user's own copies, as old (cp -p keeps the time), named as the writer once named
// its new files ("<name>.XXXXXX").
constexpr const char *WRITTEN_FILES[] = {"nativecfg.ini", "playlist.json", "preset.bin"};
constexpr const char *MARK = ".vellanto-tmp.";
constexpr const char *BEING_WRITTEN = "Xy34Zw";
constexpr const char *FOLDER = "F0lder";
constexpr const char *USER_COPIES[] = {".backup", ".orig01", ".201231", ".studio", ".Ab12Cd"};

void plant_leftovers()
{
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const char *file : WRITTEN_FILES) {
        const std::string name = file;
        const std::string marked = "." + name + MARK;
        if (!outside_killed_write(name, 4096))
            return;  // no leftover: the test finds none told
        for (const auto &entry : std::filesystem::directory_iterator("."))
            if (entry.path().filename().string().rfind(marked, 0) == 0)
                utimensat(AT_FDCWD, entry.path().c_str(), long_ago, 0);
        std::ofstream(marked + BEING_WRITTEN) << "half";
        std::filesystem::create_directory(marked + FOLDER);
        utimensat(AT_FDCWD, (marked + FOLDER).c_str(), long_ago, 0);
        for (const char *copy : USER_COPIES) {
            std::ofstream(name + copy) << "mine";
            utimensat(AT_FDCWD, (name + copy).c_str(), long_ago, 0);
        }
    }
}

} // namespace

// What runs killed halfway through a write left beside the files the program writes is gone
// after the next start (with -mkdef, which ends the start early, too), one line for each;
// another copy's new file being written right now, a folder and the user's own copies of the
// files stay.
TEST(ProgramStart, LeftoversOfKilledWritersAreRemovedAtStartAndTold)
{
    program_child_t p({"-mkdef"}, "", plant_leftovers);
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
    // The files as the program names them: the settings file and the play list in the working
    // directory, the preset file in the temporary folder.
    const std::string shown[] = {"./.nativecfg.ini", ".playlist.json", p.dir() + "/.preset.bin"};
    const char *whats[] = {"settings file", "play list file", "preset file"};
    std::istringstream out(p.output());
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    EXPECT_EQ(lines.size(), std::size(WRITTEN_FILES)) << "one line each: " << p.output();
    for (size_t i = 0; i < std::min(lines.size(), std::size(WRITTEN_FILES)); ++i) {
        const std::string head = "removed the leftover " + shown[i] + MARK;
        const std::string tail = " of the " + std::string(whats[i]) + " (a write that did not finish)";
        EXPECT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].size(), head.size() + 6 + tail.size()) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(tail)) << lines[i];
    }
    for (const char *file : WRITTEN_FILES) {
        const std::string name = file;
        const std::string marked = "." + name + MARK;
        std::vector<std::string> stayed;
        for (const auto &entry : std::filesystem::directory_iterator(p.dir()))
            if (entry.path().filename().string().rfind(marked, 0) == 0)
                stayed.push_back(entry.path().filename().string().substr(marked.size()));
        std::sort(stayed.begin(), stayed.end());
        EXPECT_EQ(stayed, (std::vector<std::string>{FOLDER, BEING_WRITTEN})) << name;
        EXPECT_TRUE(std::filesystem::is_directory(p.dir() + "/" + marked + FOLDER)) << name;
        for (const char *copy : USER_COPIES) {
            std::ifstream in(p.dir() + "/" + name + copy);
            std::string held;
            std::getline(in, held);
            EXPECT_EQ(held, "mine") << name + copy;
        }
    }
}
