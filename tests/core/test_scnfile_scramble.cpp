// Scene files on disk: the scramble table applied byte by byte, round trips through a real
// file, safe replacement of the target, the text ending at a zero byte, and files that are
// refused on reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/posix/scnfile_scramble.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ScnFile : ::testing::Test {
    // tmp must stay declared before dir, which is initialised from its path. SetUp stops the test
    // if that path is empty.
    temp_dir_t tmp{"vellanto-scnfile"};
    fs::path dir = tmp.path();
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // Returns the bytes as they lie on disk, still scrambled, so tests can check the file without
    // going through the reader.
    std::string raw(const fs::path &p) const
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put_raw(const fs::path &p, const std::string &bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read or resized straight after.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

std::string text_of_length(size_t n)
{
    std::string s;
    // The characters run from '!' to 'z' and never include a zero byte, which would end the text
    // on reading. The period of 90 differs from the table's 128, so the same character does not
    // keep meeting the same key entry.
    for (size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>('!' + i % 90));
    return s;
}

} // namespace

TEST(ScnScramble, KnownVectorFromTheTable)
{
    // Byte i is XORed with key[i mod 128]: byte 128 uses entry 0 again, byte 129 entry 1.
    std::string text = text_of_length(300);
    std::string bytes = text;
    scnfile_scramble(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    struct case_t {
        size_t index;
        uint8_t key;
    };
    // The indexes take both ends of the table and the first entries after it wraps; 256 shows that
    // a second wrap starts at entry 0 as well.
    const case_t cases[] = {{0, 0x4A}, {1, 0xA5}, {127, 0x36}, {128, 0x4A}, {129, 0xA5}, {256, 0x4A}};
    for (const case_t &c : cases)
        EXPECT_EQ(static_cast<uint8_t>(bytes[c.index]), static_cast<uint8_t>(text[c.index]) ^ c.key)
            << "byte " << c.index;
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x6B) << "'!' XOR 0x4A";
    // XOR with the same key undoes itself, so one function serves both writing and reading.
    scnfile_scramble(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    EXPECT_EQ(bytes, text) << "the same operation turns the bytes back";
}

TEST_F(ScnFile, WriteThenReadGivesTheTextBack)
{
    // Holds bytes above 0x7F and escaped quotes, which must come through unchanged.
    const std::string utf8 = "{\"name\":\"\xe5\x9c\xba\xe6\x99\xaf 1\",\"text\":[\"\\\"q\\\"\"]}";
    // 127, 128 and 129 lie around the table's length. The same file is written each time, so the
    // short last text also replaces one of 40000 bytes and must leave none of it behind.
    for (const std::string &text : {std::string(), std::string("{"), text_of_length(127), text_of_length(128),
                                    text_of_length(129), text_of_length(40000), utf8}) {
        const fs::path p = dir / "scene.scn";
        ASSERT_EQ(scnfile_write_file(p.c_str(), text.data(), text.size()), SCNFILE_IO_OK);
        const std::string on_disk = raw(p);
        ASSERT_EQ(on_disk.size(), text.size()) << "no terminator, no header";
        std::string expected = text;
        // The expected bytes come from the function under test itself; KnownVectorFromTheTable is
        // what ties it to fixed key values.
        scnfile_scramble(reinterpret_cast<uint8_t *>(expected.data()), expected.size());
        EXPECT_EQ(on_disk, expected);
        // Very short texts are left out: an empty file, for one, equals its text.
        if (text.size() > 8) {
            EXPECT_NE(on_disk, text) << "the file is not plain text";
        }

        // The old content shows whether the reader replaces the string or merely appends to it.
        std::string back = "stale";
        EXPECT_EQ(scnfile_read_file(p.c_str(), back), SCNFILE_IO_OK);
        EXPECT_EQ(back, text);
        EXPECT_EQ(entries(), 1u) << "no temporary file left beside the target";
    }
}

TEST_F(ScnFile, ReplacingAFileKeepsItsModeAndLength)
{
    const fs::path p = dir / "scene.scn";
    // The old file is far longer than the new text, so bytes left over from it would show in the
    // size.
    put_raw(p, std::string(5000, 'x'));
    ASSERT_EQ(chmod(p.c_str(), 0600), 0);
    ASSERT_EQ(scnfile_write_file(p.c_str(), "{}", 2), SCNFILE_IO_OK);
    EXPECT_EQ(fs::file_size(p), 2u);
    // The struct keyword is needed, since the function stat hides the type of the same name.
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ScnFile, FailedWriteLeavesTheTargetAsItWas)
{
    // A folder at the target is not replaced by a file.
    const fs::path folder = dir / "taken.scn";
    fs::create_directory(folder);
    EXPECT_EQ(scnfile_write_file(folder.c_str(), "{}", 2), SCNFILE_IO_NOT_FILE);
    EXPECT_TRUE(fs::is_directory(folder));
    // The one entry is the folder itself.
    EXPECT_EQ(entries(), 1u) << "no new file is left";

    // The parent folder does not exist, which counts as a failed write; a missing name or text
    // below gives SCNFILE_IO_OPEN_FAILED instead.
    const fs::path nowhere = dir / "missing" / "scene.scn";
    EXPECT_EQ(scnfile_write_file(nowhere.c_str(), "{}", 2), SCNFILE_IO_WRITE_FAILED);
    // Nothing to write is told as every failed write is.
    testing::internal::CaptureStdout();
    EXPECT_EQ(scnfile_write_file("", "{}", 2), SCNFILE_IO_OPEN_FAILED);
    EXPECT_EQ(scnfile_write_file(nullptr, "{}", 2), SCNFILE_IO_OPEN_FAILED);
    const fs::path no_text = dir / "no-text.scn";
    EXPECT_EQ(scnfile_write_file(no_text.c_str(), nullptr, 2), SCNFILE_IO_OPEN_FAILED);
    // An empty name and a null one print the same line, with nothing where the path would stand.
    // This call also ends the capture.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot write the scene file : no file name\n"
                                                      "cannot write the scene file : no file name\n"
                                                      "cannot write the scene file " + no_text.string() + ": no text\n");
    EXPECT_FALSE(fs::exists(no_text));
}

TEST_F(ScnFile, TextEndsAtTheFirstZeroByte)
{
    // A byte equal to its key entry unscrambles to a zero byte; the text ends there.
    const std::string doc = "{\"code\":\"0xE001\"}";
    struct case_t {
        std::string plain;  // written scrambled
        std::string text;   // read back
    };
    // A zero byte ends the text at whatever position it stands: after 5 characters, at the very
    // start, where the result is empty but still SCNFILE_IO_OK, or at index 150, where the table
    // has already wrapped to entry 22.
    const case_t cases[] = {
        {doc + std::string(300, '\0'), doc},  // zero padding after the document
        {doc.substr(0, 5) + '\0' + doc.substr(5), doc.substr(0, 5)},
        {std::string(1, '\0') + doc, ""},
        {text_of_length(150) + '\0' + text_of_length(40), text_of_length(150)},
    };
    const fs::path p = dir / "zero.scn";
    for (const case_t &c : cases) {
        std::string bytes = c.plain;
        // The test scrambles the bytes itself, so a plain zero at index 0 lies on disk as the key
        // byte 0x4A.
        scnfile_scramble(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
        put_raw(p, bytes);
        std::string text = "stale";
        EXPECT_EQ(scnfile_read_file(p.c_str(), text), SCNFILE_IO_OK);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(ScnFile, BadFilesAreRefusedOnReading)
{
    const fs::path big = dir / "big.scn";
    put_raw(big, "");
    // Grows the file to one byte over the limit without having to write that much data.
    fs::resize_file(big, SCNFILE_MAX_BYTES + 1);
    const fs::path just_fits = dir / "fits.scn";
    const std::string longest = text_of_length(SCNFILE_MAX_BYTES);
    ASSERT_EQ(scnfile_write_file(just_fits.c_str(), longest.data(), longest.size()), SCNFILE_IO_OK);

    const fs::path fifo = dir / "pipe.scn";
    // Nobody opens the pipe for writing, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.scn");
    put_raw(dir / "empty.scn", "");

    struct case_t {
        fs::path path;
        scnfile_io_t expected;
    };
    const case_t cases[] = {
        {dir / "missing.scn", SCNFILE_IO_OPEN_FAILED},
        {dir / "folder.scn", SCNFILE_IO_NOT_FILE},
        {fifo, SCNFILE_IO_NOT_FILE},  // refused at once, never waits for a writer
        {big, SCNFILE_IO_TOO_LARGE},
        {dir / "empty.scn", SCNFILE_IO_OK},
    };
    for (const case_t &c : cases) {
        std::string text = "stale";
        EXPECT_EQ(scnfile_read_file(c.path.c_str(), text), c.expected) << c.path;
        // The string must come back empty for refused files too, so a caller never sees the text
        // of an earlier read.
        EXPECT_EQ(text, "") << c.path;
    }
    std::string text = "stale";
    EXPECT_EQ(scnfile_read_file(nullptr, text), SCNFILE_IO_OPEN_FAILED);
    EXPECT_EQ(text, "");
    EXPECT_EQ(scnfile_read_file(just_fits.c_str(), text), SCNFILE_IO_OK);
    EXPECT_EQ(text, longest) << "a file of exactly the largest size is read";
}
