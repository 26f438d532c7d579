// "-mkdef" needs no display: the program writes the preset file into the temporary folder and
// ends with 0 before any window or GUI connection exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "tests/support/program.h"

TEST(ProgramMkdef, WritesThePresetFileAndExitsZeroWithoutADisplay)
{
    program_child_t p({"-mkdef"}, "", [] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
    });
    EXPECT_EQ(p.wait_exit(), 0) << p.output();
    const std::filesystem::path preset = std::filesystem::path(p.dir()) / "preset.bin";
    ASSERT_TRUE(std::filesystem::exists(preset));
    EXPECT_GT(std::filesystem::file_size(preset), 0u);
    EXPECT_EQ(p.output(), "") << "nothing printed: no GUI was started";
}

// A preset file that could not be written is reported with its reason and a non-zero exit code.
TEST(ProgramMkdef, ReportsWhyNothingWasWrittenAndExitsNonZero)
{
    struct case_t {
        const char *what;
        program_setup_t setup;
        const char *reason;
    };
    const case_t cases[] = {
        {"missing temporary folder", [] { setenv("TMPDIR", "missing", 1); }, "no temporary folder"},
        {"temporary folder is a file",
         [] {
             std::ofstream("plain") << "x";
             setenv("TMPDIR", "plain", 1);
         },
         "no temporary folder"},
        // A file-size limit of 4 KiB (ulimit -f 4): the write past it fails and is told, the
        // program is not ended by the limit's signal.
        {"file-size limit",
         [] {
             const rlimit limit{4096, 4096};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         "preset.bin: File too large\n"},
    };
    for (const case_t &c : cases) {
        program_child_t p({"-mkdef"}, "", c.setup);
        EXPECT_EQ(p.wait_exit(), 1) << c.what << ": " << p.output();
        EXPECT_NE(p.output().find("cannot write the preset file"), std::string::npos) << c.what << ": " << p.output();
        EXPECT_NE(p.output().find(c.reason), std::string::npos) << c.what << ": " << p.output();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p.dir()) / "preset.bin")) << c.what;
        for (const auto &entry : std::filesystem::directory_iterator(p.dir()))
            EXPECT_EQ(entry.path().filename().string().rfind("preset.bin.", 0), std::string::npos)
                << c.what << ": a temporary file is left: " << entry.path();
    }
}
