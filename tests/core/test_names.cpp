// Scene-name and channel-name stores: ranges, the 31-byte limit cut at a whole UTF-8
// character, names received from the mixer, and the read and write marks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/model/names.h"

namespace {

class Names : public ::testing::Test {
protected:
    // The stores and their marks are globals, so each test starts them afresh.
    void SetUp() override { names_init(); }
};

TEST_F(Names, StartWithNumberedScenesAndEmptyChannelNames)
{
    EXPECT_STREQ(names_scene_get(1), "Scene1");
    EXPECT_STREQ(names_scene_get(16), "Scene16");
    EXPECT_STREQ(names_chan_get(0), "");
    EXPECT_STREQ(names_chan_get(59), "");
    // The flags are joined with OR, so a single raised one makes the result differ from 0.
    EXPECT_EQ(names_scene_read_any | names_scene_write_any | names_chan_read_any | names_chan_write_any, 0);
}

TEST_F(Names, NumbersOutsideTheStoresReadEmptyAndChangeNothing)
{
    // Scenes count from 1 to 16. The values 0 and 17 lie just outside, and 17 and 32 would still
    // land on bits 16 and 31 of the same 32-bit word if the range were not checked.
    for (int32_t scene : {0, 17, -1, 32}) {
        EXPECT_STREQ(names_scene_get(scene), "") << scene;
        names_scene_set(scene, "X");
        names_scene_store(scene, "X", 1);
        names_scene_request(scene);
    }
    // Channels count from 0 to 59. Both 60 and 63 would fall on bits 28 and 31 of the second mark
    // word, so a missing check would leave a stray mark there.
    for (int32_t index : {-1, 60, 63}) {
        EXPECT_STREQ(names_chan_get(index), "") << index;
        names_chan_set(index, "X");
        names_chan_store(index, "X", 1);
        names_chan_request(index);
    }
    // The bit words are checked apart from the summary flags below, as a stray bit could be set
    // without its flag.
    EXPECT_EQ(names_scene_read_bits[0] | names_scene_write_bits[0], 0u);
    EXPECT_EQ(names_chan_read_bits[0] | names_chan_read_bits[1] | names_chan_write_bits[0] | names_chan_write_bits[1],
              0u);
    EXPECT_EQ(names_scene_read_any | names_scene_write_any | names_chan_read_any | names_chan_write_any, 0);
    // The last valid entries are read back to show that the refused writes just past them did not
    // spill over.
    EXPECT_STREQ(names_scene_get(16), "Scene16");
    EXPECT_STREQ(names_chan_get(59), "");
}

TEST_F(Names, SetStoresAndMarksForWriting)
{
    names_scene_set(2, "Band");
    EXPECT_STREQ(names_scene_get(2), "Band");
    EXPECT_STREQ(names_scene_get(3), "Scene3");
    // Scene numbers start at 1 and bits at 0, so scene 2 owns bit 1, and its state byte is entry
    // 1.
    EXPECT_EQ(names_scene_write_bits[0], 1u << 1);
    EXPECT_EQ(names_scene_write_any, 1);
    EXPECT_EQ(names_scene_write_state[1], 0x20);
    EXPECT_EQ(names_scene_read_bits[0], 0u) << "a write marks no read";

    // Channel 59 is 32 + 27, which gives word 1, bit 27. Channel 31 takes the top bit of word 0,
    // so the two cover both words and the edge between them.
    names_chan_set(59, "Kick");
    names_chan_set(31, "");
    EXPECT_STREQ(names_chan_get(59), "Kick");
    EXPECT_EQ(names_chan_write_bits[1], 1u << 27);
    EXPECT_EQ(names_chan_write_bits[0], 1u << 31) << "an empty name is sent too";
    EXPECT_EQ(names_chan_write_any, 1);

    // Clearing removes the bit and the state but not the name, which is read once more at the end.
    names_scene_write_clear(2);
    names_chan_write_clear(59);
    EXPECT_EQ(names_scene_write_bits[0], 0u);
    EXPECT_EQ(names_scene_write_state[1], 0);
    EXPECT_EQ(names_chan_write_bits[1], 0u);
    EXPECT_STREQ(names_chan_get(59), "Kick");
}

TEST_F(Names, ReadMarksStartOverAndKeepTheTopBits)
{
    names_chan_read_state[40] = 0x8B;  // a top bit, tries 1, countdown 3
    names_chan_request(40);
    // From 0x8B the request keeps 0x80, sets 0x20 and zeroes the low five bits, which held the old
    // tries and countdown: 0x80 + 0x20 = 0xA0.
    EXPECT_EQ(names_chan_read_state[40], 0xA0);
    // Channel 40 is 32 + 8, so its mark is bit 8 of the second word.
    EXPECT_EQ(names_chan_read_bits[1], 1u << 8);
    EXPECT_EQ(names_chan_read_any, 1);
    names_scene_request(16);
    EXPECT_EQ(names_scene_read_bits[0], 1u << 15);

    names_chan_read_clear(40);
    names_scene_read_clear(16);
    EXPECT_EQ(names_chan_read_bits[1], 0u);
    // The clear takes away 0x20 alone, and the top bit that was there before the request survives.
    EXPECT_EQ(names_chan_read_state[40], 0x80);
    EXPECT_EQ(names_scene_read_bits[0], 0u);
}

// A name longer than 31 bytes keeps the whole UTF-8 characters that fit; a name that ends
// inside a character (as a mixer's reply cut at a byte count does) leaves that character out.
TEST_F(Names, LongNamesAreCutAtTheLastWholeCharacter)
{
    const std::string ascii40(40, 'a');
    const std::string yi = "\xE4\xB8\x80";  // one 3-byte character
    struct cut_case_t {
        const char *what;
        std::string text;
        std::string stored;
    };
    // The limit counts bytes: 29 letters and a 2-byte character make 31 and fit, while 30 letters
    // and the same character make 32, so the character goes and 30 bytes stay. In the last row the
    // four lead bytes at the end go one after another, leaving 5 of 9 bytes. The "d" stands in a
    // literal of its own because it is a hex digit and would otherwise join the escape before it.
    const cut_case_t cases[] = {
        {"31 ASCII bytes fit", std::string(31, 'b'), std::string(31, 'b')},
        {"40 ASCII bytes keep 31", ascii40, std::string(31, 'a')},
        {"ten 3-byte characters fit in 30 bytes", [&] { std::string s; for (int i = 0; i < 11; ++i) s += yi; return s; }(),
         [&] { std::string s; for (int i = 0; i < 10; ++i) s += yi; return s; }()},
        {"a 2-byte character across the limit is dropped", std::string(30, 'c') + "\xC3\xA9" + "d",
         std::string(30, 'c')},
        {"a 2-byte character ending at the limit stays", std::string(29, 'c') + "\xC3\xA9" + "d",
         std::string(29, 'c') + "\xC3\xA9"},
        {"a 4-byte character across the limit is dropped", std::string(29, 'e') + "\xF0\x9F\x8E\xB5",
         std::string(29, 'e')},
        {"31 bytes ending inside a 3-byte character drop it", std::string(29, 'f') + "\xE4\xB8",
         std::string(29, 'f')},
        {"a short text ending inside a 4-byte character drops it", "ab\xF0\x9F\x8E", "ab"},
        {"stray continuation bytes are no character to drop", std::string(28, 'g') + "\x80\x80\x80",
         std::string(28, 'g') + "\x80\x80\x80"},
        {"lead bytes that start no whole character all go", "x\xA4\xDD\x8E\xA3\xDD\xDD\xD3\xD4",
         "x\xA4\xDD\x8E\xA3"},
    };
    for (const cut_case_t &c : cases) {
        SCOPED_TRACE(c.what);
        // A text once cut is cut no further.
        EXPECT_EQ(names_cut(c.stored.c_str(), static_cast<int32_t>(c.stored.size())), static_cast<int32_t>(c.stored.size()));
        // All cases reuse the same scene and channel, so a short name such as "ab" must fully
        // replace the longer one stored before it.
        names_scene_set(2, c.text.c_str());
        EXPECT_EQ(std::string(names_scene_get(2)), c.stored);
        names_chan_set(7, c.text.c_str());
        EXPECT_EQ(std::string(names_chan_get(7)), c.stored);
        EXPECT_LE(std::strlen(names_chan_get(7)), 31u);
    }
    EXPECT_STREQ(names_scene_get(3), "Scene3");
}

TEST_F(Names, ReceivedNamesAreStoredByLengthWithoutAWriteMark)
{
    // The text has 39 bytes, more than a name can hold, so it serves both a short length and an
    // overlong one.
    const char bytes[] = "Front of house mix for the evening show";
    // The length decides where the name ends: byte 5 of the text is a blank, not a terminator.
    names_scene_store(5, bytes, 5);
    EXPECT_STREQ(names_scene_get(5), "Front");
    names_chan_store(3, bytes, static_cast<int32_t>(sizeof bytes - 1));
    EXPECT_EQ(std::string(names_chan_get(3)), std::string(bytes, 31));
    // A length of 0 leaves an empty name, and so does a null pointer, even with a length of 8
    // beside it.
    names_chan_store(4, bytes, 0);
    EXPECT_STREQ(names_chan_get(4), "");
    names_chan_store(6, nullptr, 8);
    EXPECT_STREQ(names_chan_get(6), "");
    // A name that came from the mixer must not be marked for sending back to it.
    EXPECT_EQ(names_scene_write_any | names_chan_write_any, 0);
    EXPECT_EQ(names_chan_write_bits[0], 0u);
}

} // namespace
