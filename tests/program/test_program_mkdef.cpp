// "-mkdef" needs no display: the program writes the preset file into the temporary folder and
// ends with 0 before any window or GUI connection exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProgramMkdef, WritesThePresetFileAndExitsZeroWithoutADisplay)
{
    char dir_template[] = "/tmp/vellanto-mkdef-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string cmd = "cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TMPDIR=" + dir +
                            " " + VELLANTO_EXE + " -mkdef > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::filesystem::path preset = std::filesystem::path(dir) / "preset.bin";
    ASSERT_TRUE(std::filesystem::exists(preset));
    EXPECT_GT(std::filesystem::file_size(preset), 0u);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir) / "out.txt"), 0u)
        << "nothing printed: no GUI was started";
    std::filesystem::remove_all(dir);
}

} // namespace
