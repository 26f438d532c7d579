// The settings file: reading DEBUG and LANG from hand-written files and writing LANG.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/posix/ini.h"

namespace {

struct Settings : ::testing::Test {
    std::filesystem::path path;
    void SetUp() override
    {
        path = std::filesystem::temp_directory_path() /
               ("nativecfg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
        std::filesystem::remove(path);
        ini_set_path(path.c_str());
    }
    void TearDown() override
    {
        ini_set_path(nullptr);
        std::filesystem::remove(path);
    }
    void write(const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string lang() const
    {
        char buf[12];
        ini_read_lang(buf, sizeof buf);
        return buf;
    }
};

} // namespace

TEST_F(Settings, NoFileMeansNoDebugAndEnglish)
{
    char buf[12] = "junk";
    EXPECT_FALSE(ini_read("DEBUG", buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(lang(), "en");
}

TEST_F(Settings, HandWrittenFilesReadBack)
{
    struct row {
        const char *text;
        const char *debug;
        const char *lang;
    };
    const row rows[] = {
        {"[app]\nDEBUG=yes\nLANG=zh-cn\n", "yes", "zh-cn"},
        {"[APP]\r\n  debug = Yes \r\n lang=  zh-cn\r\n", "Yes", "zh-cn"},
        {"; comment\n[other]\nLANG=zh-cn\n[app]\nLANG=\n", "", "en"},
        {"LANG=zh-cn\nDEBUG=yes\n", "", "en"},
        {"[app]\nLANG=\"zh-cn\"\n", "", "zh-cn"},
        {"[app]\nLANG=a-very-long-language\n", "", "a-very-long"},
    };
    for (const auto &r : rows) {
        write(r.text);
        char buf[12];
        ini_read("DEBUG", buf, sizeof buf);
        EXPECT_STREQ(buf, r.debug) << r.text;
        EXPECT_EQ(lang(), r.lang) << r.text;
    }
}

TEST_F(Settings, ValueEndsAtItsFirstZeroByte)
{
    // A value is text: a zero byte in the file ends it, so a value that starts with one is
    // empty and not reported as read.
    using namespace std::string_literals;
    struct row {
        std::string text;
        bool debug_read;
        const char *debug;
        const char *lang;
    };
    const row rows[] = {
        {"[app]\nDEBUG=\0yes\nLANG=\0zh-cn\n"s, false, "", "en"},
        {"[app]\nDEBUG= \0\0\0J\"\"\r\nLANG= \0zh-cn\n"s, false, "", "en"},
        {"[app]\nDEBUG=yes \0junk\nLANG=zh-cn\0\n"s, true, "yes", "zh-cn"},
    };
    for (const row &r : rows) {
        write(r.text);
        char buf[12] = "junk";
        EXPECT_EQ(ini_read("DEBUG", buf, sizeof buf), r.debug_read);
        EXPECT_STREQ(buf, r.debug);
        EXPECT_EQ(lang(), r.lang);
    }
}

TEST_F(Settings, WriteLangCreatesReplacesAndKeepsTheRest)
{
    ASSERT_TRUE(ini_write_lang("zh-cn"));
    EXPECT_EQ(read(), "[app]\nLANG=zh-cn\n");
    EXPECT_EQ(lang(), "zh-cn");

    write("; mine\n[app]\nDEBUG=yes\nLANG=en\n\n[net]\nLANG=keep\n");
    ASSERT_TRUE(ini_write_lang("zh-cn"));
    EXPECT_EQ(read(), "; mine\n[app]\nDEBUG=yes\nLANG=zh-cn\n\n[net]\nLANG=keep\n");

    write("[app]\nDEBUG=yes\n\n[net]\nX=1\n");
    ASSERT_TRUE(ini_write_lang("en"));
    EXPECT_EQ(read(), "[app]\nDEBUG=yes\nLANG=en\n\n[net]\nX=1\n");
    char buf[12];
    ASSERT_TRUE(ini_read("DEBUG", buf, sizeof buf));
    EXPECT_STREQ(buf, "yes");
}

TEST_F(Settings, FailedWriteIsReportedAndLeavesNothingBehind)
{
    ini_set_path("/nonexistent-dir/nativecfg.ini");
    EXPECT_FALSE(ini_write_lang("zh-cn"));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir/nativecfg.ini.tmp"));
}
