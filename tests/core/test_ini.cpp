// The settings file: reading DEBUG and LANG from hand-written files and writing LANG.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/posix/ini.h"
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
    struct case_t {
        const char *what;
        bool (*make)(const std::filesystem::path &);
        std::filesystem::file_type type;
    };
    const case_t cases[] = {
        {"FIFO", [](const std::filesystem::path &p) { return mkfifo(p.c_str(), 0600) == 0; },
         std::filesystem::file_type::fifo},
        {"folder", [](const std::filesystem::path &p) { return std::filesystem::create_directory(p); },
         std::filesystem::file_type::directory},
    };
    struct seen_t {
        bool debug_found;
        std::string debug, lang;
        bool written;
    };
    for (const case_t &c : cases) {
        ASSERT_TRUE(c.make(path)) << c.what;
        auto use = std::async(std::launch::async, [] {
            seen_t seen{};
            char debug[12] = "x";
            seen.debug_found = ini_read("DEBUG", debug, sizeof debug);
            seen.debug = debug;
            char lang[12];
            ini_read_lang(lang, sizeof lang);
            seen.lang = lang;
            seen.written = ini_write_lang("zh-cn");
            return seen;
        });
        if (use.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Release each open stuck on the FIFO: a writer that comes and goes lets it return.
            ADD_FAILURE() << c.what << ": the settings file blocked";
            do
                close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
            while (use.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
        }
        const seen_t seen = use.get();
        EXPECT_FALSE(seen.debug_found) << c.what;
        EXPECT_EQ(seen.debug, "") << c.what;
        EXPECT_EQ(seen.lang, "en") << c.what;
        EXPECT_FALSE(seen.written) << c.what;
        EXPECT_EQ(std::filesystem::status(path).type(), c.type) << c.what << " is left as it was";
        std::filesystem::remove(path);
    }
}
