// The settings file: reading DEBUG and LANG from hand-written files (and refusing what is no
// text) and writing LANG (keeping a damaged file's bytes beside it first).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>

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
    std::filesystem::path kept = std::filesystem::path(tmp.path()) / "nativecfg.ini.damaged";
    std::string read(const std::filesystem::path &file) const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string read() const { return read(path); }
    // The line a language choice tells when it keeps a damaged file.
    std::string kept_line(const std::string &damage) const
    {
        return "settings file " + path.string() + " " + damage + ": kept as " + kept.string() + "\n";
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

TEST_F(Settings, FailedWriteIsToldAndLeavesNothingBehind)
{
    const std::string missing = tmp.path() + "/missing/nativecfg.ini";
    ini_set_path(missing.c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ini_write_lang("zh-cn"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "cannot write the settings file " + missing + ": No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// Something other than a regular file at the settings file's name (a FIFO nobody writes, a
// folder, a link to a device, a link to a file that cannot be read) reads as no settings at once,
// and one console line tells so however often it is read. Writing the language replaces what
// holds no settings and is no folder, never through a link; it refuses, and tells, a folder and
// a file it cannot read (its other settings would be lost).
TEST_F(Settings, WhatIsNoReadableFileReadsAsNoSettingsAndIsTold)
{
    enum planted_t : uint8_t { FIFO, FOLDER, LINK_TO_DEVICE, LINK_TO_UNREADABLE };
    struct case_t {
        const char *what;
        planted_t kind;
        const char *read_told;   // the reading's line after "settings file <path> "
        const char *write_told;  // the write's line after "cannot write the settings file <path>: ", or none
    };
    const case_t cases[] = {
        {"FIFO", FIFO, "is not a regular file", nullptr},
        {"folder", FOLDER, "is not a regular file", "it is a folder"},
        {"link to a device", LINK_TO_DEVICE, "is not a regular file", nullptr},
        // Reading this file fails for every user, root included.
        {"link to an unreadable file", LINK_TO_UNREADABLE, "cannot be read",
         "it cannot be read, and its other settings would be lost"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        ini_set_path(path.c_str());  // a new file: its state is told again
        switch (c.kind) {
        case FIFO:
            ASSERT_TRUE(outside_make(OUTSIDE_FIFO, path));
            break;
        case FOLDER:
            ASSERT_TRUE(outside_make(OUTSIDE_FOLDER, path));
            break;
        case LINK_TO_DEVICE:
            std::filesystem::create_symlink("/dev/null", path);
            break;
        case LINK_TO_UNREADABLE:
            std::filesystem::create_symlink("/proc/self/mem", path);
            break;
        }
        const auto type = std::filesystem::symlink_status(path).type();
        struct seen_t {
            bool debug_found;
            std::string debug, lang, again;
            bool written;
        } seen{};
        testing::internal::CaptureStdout();
        const bool returned = outside_returns(
            [&seen] {
                char debug[12] = "x";
                seen.debug_found = ini_read("DEBUG", debug, sizeof debug);
                seen.debug = debug;
                char lang[12];
                ini_read_lang(lang, sizeof lang);
                seen.lang = lang;
                ini_read_lang(lang, sizeof lang);
                seen.again = lang;
                seen.written = ini_write_lang("zh-cn");
            },
            path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(returned) << "the settings file blocked";
        EXPECT_FALSE(seen.debug_found);
        EXPECT_EQ(seen.debug, "");
        EXPECT_EQ(seen.lang, "en");
        EXPECT_EQ(seen.again, "en");
        std::string told = "settings file " + path.string() + " " + c.read_told + ": its settings are ignored\n";
        if (c.write_told)
            told += "cannot write the settings file " + path.string() + ": " + c.write_told + "\n";
        EXPECT_EQ(out, told);
        EXPECT_EQ(seen.written, c.write_told == nullptr);
        if (seen.written) {
            ASSERT_EQ(std::filesystem::symlink_status(path).type(), std::filesystem::file_type::regular);
            EXPECT_EQ(read(), "[app]\nLANG=zh-cn\n");
        } else {
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), type) << "left as it was";
        }
        std::filesystem::remove(path);
    }
}

// The new file is made under a name of its own each time: a FIFO or a link at a name that an
// earlier writer always used beside the file neither holds up the write nor is written through.
TEST_F(Settings, NothingAtAFixedNameBesideTheFileIsUsed)
{
    const std::string fixed = path.string() + ".tmp";
    const std::string aside = tmp.path() + "/aside";
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        std::ofstream(aside) << "precious\n";
        if (fifo)
            ASSERT_TRUE(outside_make(OUTSIDE_FIFO, fixed));
        else
            std::filesystem::create_symlink(aside, fixed);
        const auto type = std::filesystem::symlink_status(fixed).type();
        bool written = false;
        EXPECT_TRUE(outside_returns([&written] { written = ini_write_lang("zh-cn"); }, fixed)) << "the write blocked";
        EXPECT_TRUE(written);
        ASSERT_EQ(std::filesystem::symlink_status(path).type(), std::filesystem::file_type::regular);
        EXPECT_EQ(read(), "[app]\nLANG=zh-cn\n");
        EXPECT_EQ(std::filesystem::symlink_status(fixed).type(), type) << "left as it was";
        std::ifstream in(aside);
        std::stringstream held;
        held << in.rdbuf();
        EXPECT_EQ(held.str(), "precious\n");
        std::filesystem::remove(fixed);
        std::filesystem::remove(path);
    }
}

// A settings file larger than its limit is damage: it reads as no settings (whatever its first
// lines say), one console line tells so however often it is read, and it stays as it is until
// the language is written, which keeps it whole beside it (however large) and leaves the section
// with LANG alone, told in one line.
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

    for (const uint64_t size : {uint64_t{INI_MAX_BYTES + 1}, uint64_t{300} * 1024 * 1024}) {
        SCOPED_TRACE(size);
        ini_set_path(path.c_str());
        ASSERT_TRUE(outside_make(OUTSIDE_OVERSIZED, path, head, size));
        lang();  // told at start
        testing::internal::CaptureStdout();
        EXPECT_TRUE(ini_write_lang("zh-cn"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), kept_line("is larger than 65536 bytes"));
        EXPECT_EQ(read(), "[app]\nLANG=zh-cn\n");
        EXPECT_EQ(lang(), "zh-cn");
        EXPECT_EQ(std::filesystem::file_size(kept), size) << "kept whole";
        std::ifstream in(kept, std::ios::binary);
        std::string kept_head(head.size(), '\0');
        in.read(kept_head.data(), static_cast<std::streamsize>(kept_head.size()));
        EXPECT_EQ(kept_head, head);
        std::filesystem::remove(path);
    }
}

// A settings file that is no text (UTF-16 with or without its byte-order mark, binary bytes
// before a line's '=') reads as no settings, told once; the next language written keeps its bytes
// beside it, tells so in one line, and makes a whole new file instead of adding a line to it.
// Zero bytes that end a file (a crash's tail) are no part of it: the file reads, the next write
// leaves them out, and nothing is kept.
TEST_F(Settings, FileThatIsNoTextIsToldOnceKeptAndReplacedWhole)
{
    using namespace std::string_literals;
    const auto utf16 = [](const std::string &ascii, bool big_endian) {
        std::string out;
        for (const char c : ascii)
            out += big_endian ? "\0"s + c : c + "\0"s;
        return out;
    };
    const std::string hand_written = "[app]\nDEBUG=yes\nLANG=zh-cn\n";
    struct case_t {
        const char *what;
        std::string text;
        const char *why;  // after "settings file <path> ", or none: the file reads
    };
    const case_t cases[] = {
        {"UTF-16, little-endian, with its mark", "\xFF\xFE"s + utf16(hand_written, false),
         "is not text (a UTF-16 byte-order mark)"},
        {"UTF-16, big-endian, with its mark", "\xFE\xFF"s + utf16(hand_written, true),
         "is not text (a UTF-16 byte-order mark)"},
        {"UTF-16, little-endian, without a mark", utf16(hand_written, false), "is not text (a zero byte in line 1)"},
        {"UTF-16, big-endian, without a mark", utf16(hand_written, true), "is not text (a zero byte in line 1)"},
        {"a zero byte in a key", "[app]\nDEBUG=yes\nLA\0NG=zh-cn\n"s, "is not text (a zero byte in line 3)"},
        {"a zero byte in a line without '='", "[app]\nDEBUG=yes\n\0\nLANG=zh-cn\n"s, "is not text (a zero byte in line 3)"},
        {"hand-written", hand_written, nullptr},
        {"hand-written, zero bytes at its end", hand_written + std::string(1000, '\0'), nullptr},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        ini_set_path(path.c_str());  // a new file: its state is told again
        write(c.text);
        testing::internal::CaptureStdout();
        char debug[12];
        const bool debug_found = ini_read("DEBUG", debug, sizeof debug);
        const std::string first = lang();
        const std::string second = lang();
        const std::string read_out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        const bool written = ini_write_lang("en");
        const std::string write_out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(debug_found, c.why == nullptr);
        EXPECT_EQ(first, c.why ? "en" : "zh-cn");
        EXPECT_EQ(second, first);
        EXPECT_EQ(read_out, c.why ? "settings file " + path.string() + " " + c.why + ": its settings are ignored\n" : "");
        EXPECT_TRUE(written);
        EXPECT_EQ(read(), c.why ? "[app]\nLANG=en\n" : "[app]\nDEBUG=yes\nLANG=en\n");
        EXPECT_EQ(lang(), "en");
        EXPECT_EQ(write_out, c.why ? kept_line(c.why) : "");
        EXPECT_EQ(std::filesystem::exists(kept), c.why != nullptr);
        if (c.why) {
            EXPECT_EQ(read(kept), c.text) << "the damaged file's bytes";
        }
        std::filesystem::remove(kept);
    }
}

// A settings file the user made read-only is left as it is, and the language is not saved.
TEST_F(Settings, ReadOnlyFileIsLeftAndTheLanguageIsNotSaved)
{
    write("[app]\nLANG=zh-cn\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ini_write_lang("en"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "cannot write the settings file " + path.string() + ": it is read-only\n");
    EXPECT_EQ(read(), "[app]\nLANG=zh-cn\n");
    EXPECT_EQ(lang(), "zh-cn");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// One kept copy: the newest damaged file's. A file that was kept and is then mended is never
// kept again.
TEST_F(Settings, TheNewestDamagedFileIsKept)
{
    using namespace std::string_literals;
    const std::string first = "\xFF\xFE[\0a\0p\0p\0]\0"s;
    const std::string second = "[app]\nDEBUG=yes\n; mine\nLA\0NG=zh-cn\n"s;
    write(first);
    ASSERT_TRUE(ini_write_lang("zh-cn"));
    EXPECT_EQ(read(kept), first);
    ASSERT_TRUE(ini_write_lang("en"));
    EXPECT_EQ(read(kept), first) << "a sound file is not kept";
    write(second);
    ini_set_path(path.c_str());  // a new start
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ini_write_lang("en"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "settings file " + path.string() + " is not text (a zero byte in line 4): its settings are ignored\n" +
                  kept_line("is not text (a zero byte in line 4)"));
    EXPECT_EQ(read(kept), second);
    EXPECT_EQ(read(), "[app]\nLANG=en\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 2) << "the file and one kept copy";
}

// Where a damaged file cannot be kept (a folder or a read-only file at the kept name: the user
// keeps that one), or cannot be replaced at all (made read-only), nothing is written and nothing
// moves: the language is not saved, and one line tells why.
TEST_F(Settings, ADamagedFileThatCannotBeKeptIsNotReplaced)
{
    using namespace std::string_literals;
    const std::string damaged = "[app]\nDEBUG=yes\n\0\nLANG=zh-cn\n"s;
    enum planted_t : uint8_t { KEPT_FOLDER, KEPT_READ_ONLY, READ_ONLY };
    struct case_t {
        const char *what;
        planted_t planted;
        std::string why;  // after "cannot write the settings file <path>: "
    };
    const case_t cases[] = {
        {"a folder at the kept name", KEPT_FOLDER, "the old one cannot be kept as " + kept.string() + ": it is a folder"},
        {"a read-only file at the kept name", KEPT_READ_ONLY,
         "the old one cannot be kept as " + kept.string() + ": it is read-only"},
        {"a read-only damaged file", READ_ONLY, "it is read-only"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        write(damaged);
        switch (c.planted) {
        case KEPT_FOLDER:
            std::filesystem::create_directory(kept);
            break;
        case KEPT_READ_ONLY:
            std::ofstream(kept) << "kept by hand";
            ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
            break;
        case READ_ONLY:
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            break;
        }
        lang();  // told at start
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ini_write_lang("en"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot write the settings file " + path.string() + ": " + c.why + "\n");
        EXPECT_EQ(read(), damaged);
        switch (c.planted) {
        case KEPT_FOLDER:
            EXPECT_TRUE(std::filesystem::is_directory(kept));
            break;
        case KEPT_READ_ONLY:
            EXPECT_EQ(read(kept), "kept by hand");
            break;
        case READ_ONLY:
            EXPECT_FALSE(std::filesystem::exists(kept));
            break;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), c.planted == READ_ONLY ? 1 : 2)
            << "no new file is left beside the name";
        chmod(path.c_str(), 0644);
        std::filesystem::remove_all(kept);
    }
}
