// The settings file: reading DEBUG and LANG from hand-written files and writing LANG.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/posix/ini.h"
#include "tests/support/outside_file.h"
#include "tests/support/temp_dir.h"

namespace {

struct Settings : ::testing::Test {
    temp_dir_t tmp{"vellanto-ini"};
    std::filesystem::path path = std::filesystem::path(tmp.path()) / "nativecfg.ini";
    void SetUp() override
    {
        ASSERT_FALSE(tmp.path().empty());
        ini_set_path(path.c_str());
    }
    void TearDown() override { ini_set_path(nullptr); }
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

// Something other than a regular file at the settings file's name (a FIFO nobody writes, a
// folder) reads as no settings at once, and the language write refuses to replace it.
TEST_F(Settings, OnlyARegularFileIsReadAndNothingElseIsReplaced)
{
    struct seen_t {
        bool debug_found;
        std::string debug, lang;
        bool written;
    };
    for (const outside_case_t &c : OUTSIDE_CASES) {
        if (c.kind == OUTSIDE_OVERSIZED)
            continue;  // damage, below
        ASSERT_TRUE(outside_make(c.kind, path)) << c.what;
        const auto type = std::filesystem::symlink_status(path).type();
        seen_t seen{};
        const bool returned = outside_returns(
            [&seen] {
                char debug[12] = "x";
                seen.debug_found = ini_read("DEBUG", debug, sizeof debug);
                seen.debug = debug;
                char lang[12];
                ini_read_lang(lang, sizeof lang);
                seen.lang = lang;
                seen.written = ini_write_lang("zh-cn");
            },
            path);
        EXPECT_TRUE(returned) << c.what << ": the settings file blocked";
        EXPECT_FALSE(seen.debug_found) << c.what;
        EXPECT_EQ(seen.debug, "") << c.what;
        EXPECT_EQ(seen.lang, "en") << c.what;
        EXPECT_FALSE(seen.written) << c.what;
        EXPECT_EQ(std::filesystem::status(path).type(), type) << c.what << " is left as it was";
        std::filesystem::remove(path);
    }
}

// A settings file larger than its limit is damage: it reads as no settings (whatever its first
// lines say), one console line tells so however often it is read, and it stays as it is until
// the language is written, which leaves the section with LANG alone.
TEST_F(Settings, FileLargerThanItsLimitIsDamage)
{
    const std::string head = "[app]\nDEBUG=yes\nLANG=zh-cn\n";
    struct case_t {
        uint64_t size;
        bool damaged;
    };
    const case_t cases[] = {
        {INI_MAX_BYTES, false},
        {INI_MAX_BYTES + 1, true},
        {300ull * 1024 * 1024, true},  // the size once met: half a minute and more than a gigabyte to read whole
    };
    for (const case_t &c : cases) {
        ini_set_path(path.c_str());  // a new file: its damage is told again
        ASSERT_TRUE(outside_make(OUTSIDE_OVERSIZED, path, head, c.size)) << c.size;
        testing::internal::CaptureStdout();
        char debug[12];
        const bool debug_found = ini_read("DEBUG", debug, sizeof debug);
        const std::string first = lang();
        const std::string second = lang();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(debug_found, !c.damaged) << c.size;
        EXPECT_EQ(first, c.damaged ? "en" : "zh-cn") << c.size;
        EXPECT_EQ(second, first) << c.size;
        const std::string told = "settings file " + path.string() + " is larger than 65536 bytes: its settings are ignored\n";
        EXPECT_EQ(out, c.damaged ? told : "") << c.size;
        EXPECT_EQ(std::filesystem::file_size(path), c.size) << "reading leaves the file as it is";
        std::filesystem::remove(path);
    }

    ASSERT_TRUE(outside_make(OUTSIDE_OVERSIZED, path, head, INI_MAX_BYTES + 1));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ini_write_lang("zh-cn"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read(), "[app]\nLANG=zh-cn\n");
    EXPECT_EQ(lang(), "zh-cn");
}
