// Defaults and the preset file: the default table and its overrides at chosen identifiers,
// the count bound, the factory copy, and the preset file's layout and safe replacement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/base/crc16.h"
#include "app/model/param_desc.h"
#include "app/model/preset.h"
#include "app/protocol/frame.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The index counts from zero, so AUX8 is bus index 7 and LEFT is bus index 8. The result is used
// directly as a subscript into the array from build_all.
uint16_t pid(uint8_t type, uint8_t index, uint8_t code)
{
    return param_id(type, index, code);
}

// Zero-filled before the builder runs, so a word the builder skipped would look the same here as
// one it set to 0. The count test below tells the two apart by filling its buffer with another
// pattern first.
std::array<uint16_t, PARAM_COUNT> build_all()
{
    std::array<uint16_t, PARAM_COUNT> v{};
    preset_build_defaults(v.data(), PARAM_COUNT);
    return v;
}

constexpr uint8_t IN = CHAN_TYPE_INPUT;
constexpr uint8_t FX = CHAN_TYPE_FX;
constexpr uint8_t BUS = CHAN_TYPE_BUS;

TEST(PresetDefaults, ChannelPatternsAndOverridesAtChosenIdentifiers)
{
    const auto v = build_all();
    // The text is printed only on a mismatch, together with the identifier, because a bare number
    // would not say which control is wrong.
    struct default_case_t {
        const char *what;
        uint16_t id;
        uint16_t value;
    };
    // The identifiers are written out by hand so that a shifted table shows up. EQ bands take four
    // words each: input band 1 frequency is code 43, so band 5 is 43 + 4 * 4 = 59, and bus band 22
    // is 84 + 21 * 4 = 168. Effect slots take five: block A starts at 3090, so slot 3 parameter 1
    // is 3090 + 2 * 5 + 1 = 3101. Block B starts at 3251, which puts slot 16 type at 3251 + 75 =
    // 3326. Stereo halves keep only their own side's send, while input 20 checks that the
    // neighbouring inputs are not treated as a pair.
    const default_case_t cases[] = {
        {"input fader level", pid(IN, 0, PARAM_CODE_LEVEL), 0},
        {"input gate on", pid(IN, 3, 2), 1},
        {"input gate threshold", pid(IN, 3, 3), 80},
        {"input word without control", pid(IN, 3, 4), 128},
        {"input pan centre", pid(IN, 3, 11), 100},
        {"input AUX send", pid(IN, 3, 13), 0},
        {"input main left send", pid(IN, 3, 21), 1200},
        {"input main right send", pid(IN, 3, 22), 1200},
        {"input solo word", pid(IN, 3, 23), 0},
        {"input FX send", pid(IN, 3, 26), 0},
        {"input compressor attack", pid(IN, 3, 31), 100},
        {"input low-cut frequency", pid(IN, 3, 39), 0x80C4},
        {"input high-cut frequency", pid(IN, 25, 41), 20600},
        {"input EQ band 1 shape", pid(IN, 0, 42), 7},
        {"input EQ band 1 frequency", pid(IN, 0, 43), 33568},
        {"input EQ band 1 gain", pid(IN, 0, 44), 500},
        {"input EQ band 1 Q", pid(IN, 0, 45), 100},
        {"input EQ band 5 frequency", pid(IN, 0, 59), 20000},
        {"stereo left half's right send", pid(IN, 16, 22), 0},
        {"stereo right half's left send", pid(IN, 17, 21), 0},
        {"stereo right half's right send", pid(IN, 17, 22), 1200},
        {"digital stereo left half's right send", pid(IN, 24, 22), 0},
        {"digital stereo right half's left send", pid(IN, 25, 21), 0},
        {"inputs 20-23 are no stereo pair", pid(IN, 20, 22), 1200},
        {"AUX level", pid(BUS, 0, PARAM_CODE_LEVEL), 0},
        {"AUX8 level", pid(BUS, 7, PARAM_CODE_LEVEL), 0},
        {"LEFT level", pid(BUS, 8, PARAM_CODE_LEVEL), 1200},
        {"RIGHT level", pid(BUS, 9, PARAM_CODE_LEVEL), 1200},
        {"bus compressor attack", pid(BUS, 0, 70), 100},
        {"bus monitor left", pid(BUS, 0, 74), 0},
        {"bus monitor right", pid(BUS, 0, 75), 0},
        {"bus low-cut frequency", pid(BUS, 0, 80), 0x80C4},
        {"bus EQ band 1 frequency", pid(BUS, 0, 84), 33398},
        {"bus EQ band 22 frequency", pid(BUS, 9, 168), 12000},
        {"bus EQ band 22 Q", pid(BUS, 9, 170), 100},
        {"LEFT monitor left", pid(BUS, 8, 74), 1200},
        {"LEFT monitor right", pid(BUS, 8, 75), 0},
        {"RIGHT monitor left", pid(BUS, 9, 74), 0},
        {"RIGHT monitor right", pid(BUS, 9, 75), 1200},
        {"FX return level", pid(FX, 0, PARAM_CODE_LEVEL), 0},
        {"FX return on", pid(FX, 1, 172), 1},
        {"FX AUX send", pid(FX, 0, 173), 0},
        {"FX main send", pid(FX, 0, 181), 1200},
        {"FX solo word", pid(FX, 0, 183), 0},
        {"FX low-cut frequency", pid(FX, 1, 188), 0x80C4},
        {"FX EQ band 5 frequency", pid(FX, 1, 208), 20000},
        {"FX1 effect type", pid(FX, 0, 211), 1},
        {"FX2 effect type", pid(FX, 1, 211), 17},
        {"FX effect parameter 1", pid(FX, 1, 212), 30},
        {"FX effect parameter 2", pid(FX, 1, 213), 78},
        {"FX1 effect-type select", 3061, 1},
        {"FX2 effect-type select", 3062, 1},
        {"DCA level", pid(CHAN_TYPE_DCA, 3, PARAM_CODE_LEVEL), 0},
        {"first meter", 2, 0x8080},
        {"last meter", 53, 0x8080},
        {"after the meters", 54, 0},
        {"global 2766", 2766, 100},
        {"headphone level", 2767, 900},
        {"signal frequency", 2771, 1000},
        {"signal volume", 2772, 800},
        {"signal output", 2782, 1200},
        {"recorder IN 1", 2783, 1},
        {"recorder IN 16", 2798, 16},
        {"recorder OUT 16", 2814, 16},
        {"recorder live share", 2815, 50},
        {"recorder source", 2862, 1},
        {"unused word after the returns", 2971, 0},
        {"effect lead word 1", 3089, 0},
        {"effect block A slot 1 type", 3090, 1},
        {"effect block A slot 1 parameter 2", 3092, 78},
        {"effect block A slot 3 parameter 1", 3101, 8},
        {"effect block A slot 10 parameter 1", 3136, 30},
        {"effect block A spare slot type", 3170, 1},
        {"effect block A spare slot parameter 2", 3247, 78},
        {"effect lead word 2", 3250, 0},
        {"effect block B slot 10 parameter 1", 3297, 70},
        {"effect block B slot 12 parameter 1", 3307, 25},
        {"effect block B slot 16 type", 3326, 16},
        {"effect block B last spare type", 3406, 1},
        {"effect block B last spare parameter 2", 3408, 78},
        {"last identifier", 3412, 0},
    };
    // EXPECT rather than ASSERT, so one run lists each wrong word. The subscript is not
    // range-checked: an identifier added to the table must stay below PARAM_COUNT.
    for (const default_case_t &c : cases)
        EXPECT_EQ(v[c.id], c.value) << c.what << " (id " << c.id << ")";
}

// The count is an upper bound on what may be written, whatever its sign, and each word below it
// must be filled in.
TEST(PresetDefaults, NothingIsWrittenAtOrBeyondTheCount)
{
    const auto all = build_all();
    // 0 and -5 must leave the whole buffer untouched. 3100 cuts the table in the middle of effect
    // block A, so the bound has to hold inside a repeating block as well as between sections.
    for (int32_t count : {0, -5, 1, 100, 3100, PARAM_COUNT}) {
        SCOPED_TRACE(count);
        // Eight words beyond the full table catch an overrun even when count equals PARAM_COUNT. A
        // word below the count that was skipped still holds 0xAAAA and fails against the expected
        // default, including where that default is 0.
        std::vector<uint16_t> out(PARAM_COUNT + 8, 0xAAAA);
        preset_build_defaults(out.data(), count);
        // Signed on purpose: with an unsigned index, the comparison with a count of -5 would turn
        // it into a huge number and expect the whole buffer to be written.
        for (int32_t id = 0; id < static_cast<int32_t>(out.size()); ++id) {
            if (id < count)
                ASSERT_EQ(out[id], all[id]) << id;
            else
                ASSERT_EQ(out[id], 0xAAAA) << id;
        }
    }
}

// Initialisation has to come first, since both the array comparison and the lookups read the
// stored copy. 3413 is one past the last identifier, 3412, and 0xFFFF is the largest possible
// argument; both must give 0 instead of reading past the array.
TEST(PresetDefaults, FactoryCopyMatchesTheDefaults)
{
    preset_factory_init();
    const auto all = build_all();
    EXPECT_EQ(param_factory_defaults, all);
    EXPECT_EQ(preset_factory_get(pid(BUS, 8, PARAM_CODE_LEVEL)), 1200);
    EXPECT_EQ(preset_factory_get(2767), 900);
    EXPECT_EQ(preset_factory_get(3413), 0);
    EXPECT_EQ(preset_factory_get(0xFFFF), 0);
}

// ---- Preset file -------------------------------------------------------------------------

std::vector<uint8_t> read_bytes(const fs::path &p)
{
    // A file that cannot be opened yields an empty vector, not an error, so callers check the size
    // before they index into the result.
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Truncation drops any longer previous content, and an empty vector still leaves an empty file
// behind. Opening by name follows a symbolic link, so this must not be used on a name that is
// already a link.
void write_bytes(const fs::path &p, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The offset is in bytes, so callers pass twice the identifier. Bytes B0 04 give 0x04B0, which is
// 1200. Both offset and offset + 1 must lie inside the vector.
uint16_t word_le(const std::vector<uint8_t> &b, size_t offset)
{
    return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}

// Points TMPDIR at a folder of its own for each test, so the code under test creates its file
// there, and puts the variable back afterwards. The order of the members matters: dir is
// initialised from tmp, so tmp must be declared first.
class PresetFile : public ::testing::Test {
protected:
    temp_dir_t tmp{"preset-test"};
    fs::path dir = tmp.path();
    fs::path file;
    // Empty means TMPDIR was not set at all, which is different from being set to an empty text;
    // TearDown needs to know which.
    std::optional<std::string> saved_tmpdir;

    void SetUp() override
    {
        // Copied into a string before anything else: the pointer from getenv may not survive the
        // setenv below, and TearDown runs even when the assertion that follows ends SetUp early.
        if (const char *t = std::getenv("TMPDIR"))
            saved_tmpdir = t;
        ASSERT_FALSE(dir.empty());
        file = dir / PRESET_FILE_NAME;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (saved_tmpdir)
            setenv("TMPDIR", saved_tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // The folder holds the preset file and nothing else (no temporary file left behind).
    void expect_only_the_file(size_t extra = 0)
    {
        // The parameter extra is the number of files the test itself put beside the preset file,
        // such as the target of a link.
        size_t n = 0;
        for (const auto &entry : fs::directory_iterator(dir)) {
            (void)entry;
            ++n;
        }
        EXPECT_EQ(n, 1 + extra);
    }
    // Passes only if the name is a file of its own holding identical copies of the freshly built
    // record. The assertions return from this helper alone; the calling test carries on.
    void expect_current()
    {
        // Checked before reading, because read_bytes would follow a link and find valid content
        // behind it.
        ASSERT_FALSE(fs::is_symlink(file));
        const std::vector<uint8_t> b = read_bytes(file);
        // Must precede the comparison, which would run past the end of a short file.
        ASSERT_EQ(b.size(), static_cast<size_t>(PRESET_FILE_SIZE));
        preset_record_t record{};
        preset_record_build(record);
        for (int32_t r = 0; r < PRESET_RECORD_COUNT; ++r)
            ASSERT_TRUE(std::equal(record.begin(), record.end(), b.begin() + r * PRESET_RECORD_SIZE)) << r;
    }
};

TEST_F(PresetFile, PathFollowsTheTemporaryFolder)
{
    EXPECT_EQ(fs::path(preset_file_path(PRESET_FILE_NAME)), file);
    // A folder that does not exist gives an empty path, and the write must report failure without
    // creating the folder. TearDown undoes this change of the variable.
    setenv("TMPDIR", (dir / "missing").c_str(), 1);
    EXPECT_EQ(preset_file_path(PRESET_FILE_NAME), "");
    EXPECT_NE(preset_file_write(PRESET_FILE_NAME), 0) << "no folder: nothing written, and that is reported";
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(PresetFile, MissingFileIsCreatedWithSixteenRecordsOfTheDefaults)
{
    EXPECT_EQ(preset_file_write(PRESET_FILE_NAME), 0);
    const std::vector<uint8_t> b = read_bytes(file);
    // 16 records of 0x3000 bytes: 16 * 12288 = 196608. Fatal, because the code below indexes up to
    // the last byte.
    ASSERT_EQ(b.size(), 196608u);
    const auto defaults = build_all();
    for (int32_t r = 0; r < PRESET_RECORD_COUNT; ++r) {
        SCOPED_TRACE(r);
        const size_t base = static_cast<size_t>(r) * 0x3000;
        // With each record equal to the first, the single-word checks further down need to look at
        // record 0 only.
        ASSERT_TRUE(std::equal(b.begin(), b.begin() + 0x3000, b.begin() + base));
        // The checksum covers the first 12286 (0x2FFE) bytes and fills the last two of the record,
        // low byte first.
        const uint16_t crc = frame_crc16(b.data() + base, 12286);
        EXPECT_EQ(b[base + 0x2FFE], crc & 0xFF);
        EXPECT_EQ(b[base + 0x2FFF], crc >> 8);
    }
    // The word for an identifier sits at twice its number: LEFT level, 2548, starts at byte 5096.
    EXPECT_EQ(word_le(b, 2 * 2), 0x8080);        // a meter word
    EXPECT_EQ(word_le(b, 2 * 2548), 1200);       // LEFT level
    EXPECT_EQ(b[2 * 2548], 0xB0);                // low byte first
    EXPECT_EQ(word_le(b, 2 * 76), 0);            // input 1 level
    EXPECT_EQ(word_le(b, 2 * 2767), 900);        // headphone level
    EXPECT_EQ(word_le(b, 2 * 3412), defaults[3412]);
    // The table ends after 2 * 3413 = 6826 bytes; the space from there to the checksum must be
    // zero.
    for (size_t i = 6826; i < 12286; ++i)
        ASSERT_EQ(b[i], 0) << i;
    expect_only_the_file();
}

TEST_F(PresetFile, WrongOrStaleFilesAreReplacedWhole)
{
    preset_record_t record{};
    preset_record_build(record);
    std::vector<uint8_t> good;
    for (int32_t r = 0; r < PRESET_RECORD_COUNT; ++r)
        good.insert(good.end(), record.begin(), record.end());

    struct stale_case_t {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> corrupt = good;
    // Flips one bit while the size and record 0 stay right, so a check of the length or of the
    // first record alone would miss it.
    corrupt[7 * PRESET_RECORD_SIZE + 100] ^= 0x01;
    std::vector<uint8_t> long_file = good;
    long_file.push_back(0);
    // The wrong lengths are off by a single byte, which leaves no room for a tolerant size check.
    const stale_case_t cases[] = {
        {"empty", {}},
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"long", long_file},
        {"one byte changed in record 7", corrupt},
    };
    for (const stale_case_t &c : cases) {
        SCOPED_TRACE(c.what);
        // Also overwrites the good file left by the previous round, so each case starts from its
        // own bad content.
        write_bytes(file, c.bytes);
        EXPECT_EQ(preset_file_write(PRESET_FILE_NAME), 0);
        expect_current();
        expect_only_the_file();
    }
}

TEST_F(PresetFile, SymbolicLinkAtTheNameIsReplacedAndItsTargetUntouched)
{
    const fs::path target = dir / "precious.txt";
    write_bytes(target, {'k', 'e', 'e', 'p'});
    fs::create_symlink(target, file);
    preset_file_write(PRESET_FILE_NAME);
    expect_current();
    // Writing through the link would have changed these four bytes, so this shows that the link
    // itself was replaced.
    EXPECT_EQ(read_bytes(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    expect_only_the_file(1);

    // A link to a current file is replaced too: the name must be a file of its own.
    fs::remove(file);
    // Produces a genuine current file, which is then moved aside and linked to. Its content reads
    // as correct through the link, so only the link itself can be the reason for replacing it.
    preset_file_write(PRESET_FILE_NAME);
    const fs::path copy = dir / "copy.bin";
    fs::rename(file, copy);
    fs::create_symlink(copy, file);
    preset_file_write(PRESET_FILE_NAME);
    EXPECT_FALSE(fs::is_symlink(file));
    expect_current();
}

TEST_F(PresetFile, CurrentFileIsLeftAlone)
{
    preset_file_write(PRESET_FILE_NAME);
    // Age the file so that any rewrite would show in its modification time.
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    EXPECT_EQ(preset_file_write(PRESET_FILE_NAME), 0) << "a current file needs no write";
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // The two checks cover different kinds of rewrite: a new file renamed into place would have
    // another inode, and writing into the existing file would move the modification time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
    expect_only_the_file();
}

} // namespace
