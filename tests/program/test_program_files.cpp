// The files the program reads at start (the settings file, the play list cache, the preset file
// in the temporary folder): a FIFO nobody writes, a folder or a file larger than the reader takes
// at their names never holds up the start, and SIGTERM ends the program with exit code 0. What
// keeps one from use is told in one console line and the start goes on (in English).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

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
