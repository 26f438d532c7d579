// Media link: command frames byte for byte, status frames decoded into the callback sequence,
// the 4 s silence rule, the command hold, the list ring with its record parser (chunks,
// checksums, impossible lengths, UTF-16 names), the dispatcher's type-113 path and the
// player-ownership test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/core/media_test_fixture.h"

using namespace media_test;

namespace {

// TEST_F uses the fixture class name as the suite name, so this empty subclass groups the tests
// under MediaTest. googletest builds a new object for each test.
struct MediaTest : media_fixture {};

using strings = std::vector<std::string>;

// Each unit is a 16-bit value, low byte first, then its tag. 0x00120034 splits into 0x0012 under
// tag 0xD1 and 0x0034 under 0xD2, and the code 1 under 0xD0 closes the frame.
TEST_F(MediaTest, PlayItemSendsTheIdentifierInTwoHalvesThenTheCode)
{
    media_play_item(0x00120034);
    const std::vector<bytes> f = media_frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], make_frame(MSG_MEDIA_CMD, {0x12, 0x00, 0xD1, 0x34, 0x00, 0xD2, 0x01, 0x00, 0xD0}));
    EXPECT_EQ(f[0][1], 12);  // L = 9 payload bytes + 3
}

// Most commands send value 0 with their own tag. media_cmd_c3 sends its argument plus one, so
// inputs 0 to 2 become 1 to 3.
TEST_F(MediaTest, EachCommandSendsItsUnitAndHoldsTheList)
{
    const struct {
        std::function<void()> send;
        media_cmd_unit_t unit;
    } cases[] = {
        {media_cmd_a8, {0, 0xA8}},     {media_cmd_c8, {0, 0xC8}},      {media_cmd_c7, {0, 0xC7}},
        {media_cmd_b5, {0, 0xB5}},     {[] { media_cmd_c3(0); }, {1, 0xC3}}, {[] { media_cmd_c3(1); }, {2, 0xC3}},
        {[] { media_cmd_c3(2); }, {3, 0xC3}}, {media_cmd_play, {0, 0xA0}}, {media_cmd_pause, {0, 0xA1}},
        {media_cmd_prev, {0, 0xA4}},   {media_cmd_next, {0, 0xA6}},    {media_cmd_repeat, {0, 0xAA}},
        {media_cmd_bt_play, {0, 0xA2}}, {media_cmd_record, {0, 0xE0}}, {media_cmd_d0_5, {5, 0xD0}},
    };
    for (const auto &c : cases) {
        sent.clear();
        // Clearing the hold and moving the clock on for each case proves that this very command
        // set both fields, since a value left by the case before would fail the checks.
        media_state_get()->cmd_hold = 0;
        now += 7;
        c.send();
        const std::vector<bytes> f = media_frames();
        ASSERT_EQ(f.size(), 1u);
        const std::vector<media_cmd_unit_t> units = frame_units(f[0]);
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].value, c.unit.value);
        EXPECT_EQ(units[0].tag, c.unit.tag);
        EXPECT_EQ(media_state_get()->cmd_hold, 1);
        EXPECT_EQ(media_state_get()->cmd_tick, now);
    }
}

TEST_F(MediaTest, OutOfRangeDigitalInputAndOversizedCommandsSendNothing)
{
    media_cmd_c3(3);
    media_cmd_c3(-1);
    // A refused argument must not start the hold either, or the list would stay unread for a
    // command that was never sent.
    EXPECT_EQ(media_state_get()->cmd_hold, 0);
    std::vector<media_cmd_unit_t> units(84, {0, 0xA0});  // 252 payload bytes do not fit a frame
    media_send(units.data(), 84);
    EXPECT_TRUE(sent.empty());
    // The largest command that fits: 83 units of 3 bytes make 249 payload bytes, and 5 bytes of
    // framing bring the frame to 254. One more unit drops the whole command; nothing is cut short.
    media_send(units.data(), 83);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 254u);  // 249 payload bytes
}

// A status frame is exactly 17 bytes: 12 of payload and 5 of framing. One byte less or more is
// ignored before any field is used, and the silence clock is not restarted.
TEST_F(MediaTest, StatusFramesOfAnotherLengthChangeNothing)
{
    const bytes f = device_frame(2, 2, 2);
    media_on_status(f.data(), 16);
    bytes longer = f;
    longer.push_back(0);
    media_on_status(longer.data(), 18);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(media_state_get()->status_tick, 100000u);  // as set by the fixture's first frame
    EXPECT_EQ(media_storage_state(), 0);
}

// Plug callbacks follow changes of the storage state, while the status callback comes with each of
// these frames. Going straight from 2 to 4 reports the old device pulled before the new one
// plugged, and 7 counts as neither device.
TEST_F(MediaTest, StorageChangesCallPluggedAndPulledOnceInOrder)
{
    status(device_frame(2, 0, 1));
    status(device_frame(2, 0, 1));
    status(device_frame(4, 0, 1));
    status(device_frame(7, 0, 1));
    EXPECT_EQ(events, (strings{"udisk_plugged", "status 2", "status 2", "udisk_pulled", "usbaudio_plugged", "status 4", "usbaudio_pulled",
                               "status 7"}));
    EXPECT_EQ(media_storage_state(), 7);
}

TEST_F(MediaTest, DeviceStateCallbacksComeInTheirOrder)
{
    // Source 2 playing: source, play state, play info (songs 0x0102 and song 3 read low byte
    // first, 4:05, format 6, repeat one), status last.
    status(device_frame(2, 2, 2, {0, 0, 0x02, 0x01, 0x03, 0x00, 4, 5, 0x68}));
    EXPECT_EQ(events, (strings{"udisk_plugged", "source 2", "play 2", "info 258 3 4:5 6 1", "status 2"}));
    events.clear();
    // The last byte packs two fields. The high nibble is the format, 6 in both frames; the low
    // nibble 8 is reported as repeat one and 7 is not. The storage state stays 2, so no plug
    // callback comes again.
    status(device_frame(2, 5, 5, {0, 0, 0, 0, 0, 0, 0, 9, 0x67}));
    EXPECT_EQ(events, (strings{"source 5", "play 5", "info 0 0 0:9 6 0", "status 2"}));
    events.clear();
    status(device_frame(2, 9, 1));
    EXPECT_EQ(events, (strings{"source 9", "play 1", "status 2"}));  // no play info for other sources
}

// With source 6, a zero b13 gives the first bt flag and a zero b14 the second, but a nonzero b13
// clears both. With source 2 the same two bytes are the seconds and the format byte of the play
// info. The rows share one state, so their order matters: the source is reported only in the rows
// where it changes.
TEST_F(MediaTest, BluetoothStateFollowsSourceAndItsTwoBytes)
{
    const struct {
        uint8_t source, b13, b14;
        strings expected;
    } cases[] = {
        {6, 0, 0, {"source 6", "bt 1 1", "status 0"}},
        {6, 0, 1, {"bt 1 0", "status 0"}},
        {6, 1, 0, {"bt 0 0", "status 0"}},
        {6, 0, 0, {"bt 1 1", "status 0"}},
        {2, 0, 0, {"source 2", "bt 0 0", "info 0 0 0:0 0 0", "status 0"}},
    };
    for (const auto &c : cases) {
        events.clear();
        status(device_frame(0, c.source, 1, {0, 0, 0, 0, 0, 0, 0, c.b13, c.b14}));
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(MediaTest, PlayTimeFramesGoToTheirCallbackOnly)
{
    // Numbers in this frame are high byte first, unlike the song numbers of a device frame: 00 12
    // 00 34 is 0x00120034, and 00 00 01 02 is 258.
    status(status_frame({0x80, 7, 3, 30, 0x00, 0x12, 0x00, 0x34, 0x00, 0x00, 0x01, 0x02}));
    EXPECT_EQ(events, (strings{"time 7 3 30 " + std::to_string(0x00120034) + " 258"}));
    events.clear();
    status(status_frame({0x81, 1, 2, 3}));
    status(status_frame({0xFF}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(media_storage_state(), 0);
}

TEST_F(MediaTest, SilenceResetsTheUnitToIdleOnce)
{
    status(device_frame(2, 6, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0}));
    events.clear();
    // The limit is exclusive: at exactly 4000 ms without a status frame nothing happens, and one
    // millisecond more triggers the reset.
    poll(4000);
    EXPECT_TRUE(events.empty());
    poll(1);
    EXPECT_EQ(events, (strings{"play 1", "source 0", "bt 0 0", "udisk_pulled"}));
    events.clear();
    // The silence goes on, but the state is already idle, so the callbacks must not come again.
    poll(1000);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(media_storage_state(), 0);
    EXPECT_EQ(media_state_get()->udisk_present, 0);
}

// The play state is already 1 and Bluetooth was not active, so the reset reports just the source
// and the storage, which do change.
TEST_F(MediaTest, SilenceWithUsbAudioPullsIt)
{
    status(device_frame(4, 9, 1));
    events.clear();
    poll(4001);
    EXPECT_EQ(events, (strings{"source 0", "usbaudio_pulled"}));
}

TEST_F(MediaTest, PlayingFileRecordIsReportedWithoutAScan)
{
    // The arguments are kind, index, flags, identifier and name. A record of kind 0 goes to the
    // playing callback, which here prints name, identifier and index.
    status_all(chunk_frames(list_record(0, 7, 0x01, 0x00120034, text("song.mp3"))));
    poll();
    EXPECT_EQ(events, (strings{"playing song.mp3 " + std::to_string(0x00120034) + " 7"}));
}

TEST_F(MediaTest, RecordSplitAcrossChunksIsParsedOnceComplete)
{
    const std::vector<bytes> chunks = chunk_frames(list_record(0, 1, 0, 42, text("a rather long file name.wav")));
    ASSERT_EQ(chunks.size(), 4u);
    // Polling after every chunk but the last makes the parser meet the incomplete record three
    // times. It has to leave the bytes in the ring each time, or the final chunk would have
    // nothing to complete.
    for (size_t i = 0; i + 1 < chunks.size(); ++i) {
        status(chunks[i]);
        poll();
    }
    EXPECT_TRUE(events.empty());
    status(chunks.back());
    poll();
    EXPECT_EQ(events, (strings{"playing a rather long file name.wav 42 1"}));
}

TEST_F(MediaTest, OneRecordIsTakenPerPass)
{
    bytes list = list_record(0, 1, 0, 1, text("one"));
    const bytes second = list_record(0, 2, 0, 2, text("two"));
    list.insert(list.end(), second.begin(), second.end());
    status_all(chunk_frames(list));
    // Both records are already in the ring, so the second must survive the first pass untouched.
    poll();
    EXPECT_EQ(events, (strings{"playing one 1 1"}));
    poll();
    EXPECT_EQ(events, (strings{"playing one 1 1", "playing two 2 2"}));
}

TEST_F(MediaTest, BadChecksumIsSkippedByteByByteToTheNextValidRecord)
{
    bytes list = {0x00, 0x13};  // noise before the first start byte
    // The identifier and the name contain 0xAA, the start byte, so the search meets false starts
    // inside the rejected record. Read as a length, AA AA is 43690, which no record can have.
    // Skipping the whole bad record by its own length would trust a field the checksum has just
    // cast doubt on.
    const bytes bad = list_record(0, 1, 0, 0xAAAAAAAA, text("\xAA\xAA bad"), 1);
    const bytes good = list_record(0, 2, 0, 5, text("good"));
    list.insert(list.end(), bad.begin(), bad.end());
    list.insert(list.end(), good.begin(), good.end());
    status_all(chunk_frames(list));
    poll();
    EXPECT_EQ(events, (strings{"playing good 5 2"}));
    EXPECT_EQ(ringbuf_count(media_state_get()->list_ring.get()), 0);
}

TEST_F(MediaTest, ImpossibleLengthsAreRefusedWithoutWaiting)
{
    // A length far beyond a record, and one too short to hold the fixed fields, each followed
    // by a valid record: the valid one is read at once.
    for (const bytes &head : {bytes{0xAA, 0xFF, 0xF0, 0x00}, bytes{0xAA, 0x00, 0x05, 0x00, 0x00, 0x00}}) {
        events.clear();
        bytes list = head;
        const bytes good = list_record(0, 3, 0, 9, text("next"));
        list.insert(list.end(), good.begin(), good.end());
        status_all(chunk_frames(list));
        poll();
        EXPECT_EQ(events, (strings{"playing next 9 3"}));
    }
}

// D83C DFB5 joins to 0x10000 + (0x3C << 10) + 0x3B5 = U+1F3B5, four bytes in UTF-8. A surrogate
// without its partner becomes U+FFFD, bytes EF BF BD, and the text after it is kept.
TEST_F(MediaTest, Utf16NamesBecomeUtf8WithSurrogatePairsJoined)
{
    const struct {
        std::vector<uint16_t> units;
        std::string expected;
    } cases[] = {
        {{'A', 0x00E9, 0x4E2D, 0xD83C, 0xDFB5}, "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5"},
        {{'x', 0xDC00, 'y', 0xD800}, "x\xEF\xBF\xBDy\xEF\xBF\xBD"},  // lone surrogates
        {{'a', 'b', 0, 'c'}, "ab"},                                     // up to the first zero unit
    };
    for (const auto &c : cases) {
        events.clear();
        status_all(chunk_frames(list_record(0, 0, MEDIA_FLAG_UTF16, 1, utf16(c.units))));
        poll();
        EXPECT_EQ(events, (strings{"playing " + c.expected + " 1 0"}));
        EXPECT_EQ(media_state_get()->utf16, 1);
    }
}

TEST_F(MediaTest, LongNamesAreCutAtACharacterBoundary)
{
    // 63 CJK characters are 189 bytes of UTF-8: 43 of them (129 bytes) fit the buffer.
    std::string expected;
    for (int i = 0; i < 43; ++i)
        expected += "\xE4\xB8\xAD";
    // The 63 units take 126 bytes in the record, as many as a byte name may use, so it is the
    // UTF-8 output that is cut here. A 44th character would need 132 bytes, and it is left out
    // whole.
    status_all(chunk_frames(list_record(0, 0, MEDIA_FLAG_UTF16, 1, utf16(std::vector<uint16_t>(63, 0x4E2D)))));
    poll();
    EXPECT_EQ(std::string(media_state_get()->name.data()), expected);

    // A byte name: at most 126 bytes are taken.
    status_all(chunk_frames(list_record(0, 0, 0, 1, bytes(200, 'n'))));
    poll();
    EXPECT_EQ(std::string(media_state_get()->name.data()), std::string(126, 'n'));
}

TEST_F(MediaTest, ChunkThatDoesNotFitTheRingIsDroppedWhole)
{
    // No poll runs in this test, so nothing drains the ring: 51 chunks of 10 bytes leave 2 of its
    // 512 bytes free.
    for (int i = 0; i < 51; ++i)
        status(status_frame({MEDIA_STATUS_LIST_CHUNK, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ringbuf_count(media_state_get()->list_ring.get()), 510);
    status(status_frame({MEDIA_STATUS_LIST_CHUNK, 3, 1, 2, 3}));
    EXPECT_EQ(ringbuf_count(media_state_get()->list_ring.get()), 510);
    status(status_frame({MEDIA_STATUS_LIST_CHUNK, 12, 1, 2}));  // a count above 10 takes the 10 bytes
    EXPECT_EQ(ringbuf_count(media_state_get()->list_ring.get()), 510);
    // A chunk that fits exactly is still taken, so the earlier refusals did not block the ring.
    status(status_frame({MEDIA_STATUS_LIST_CHUNK, 2, 1, 2}));
    EXPECT_EQ(ringbuf_count(media_state_get()->list_ring.get()), 512);
}

// The hold ends at 2000 ms inclusive, whereas the silence rule needs more than its limit. Status
// frames handed over directly, as here, do not end it early.
TEST_F(MediaTest, CommandHoldKeepsTheListUnreadForTwoSeconds)
{
    media_cmd_play();
    status_all(chunk_frames(list_record(0, 4, 0, 77, text("held"))));
    poll(1000);
    poll(999);
    EXPECT_TRUE(events.empty());
    poll(1);  // 2000 ms after the command
    EXPECT_EQ(events, (strings{"playing held 77 4"}));
    EXPECT_EQ(media_state_get()->cmd_hold, 0);
}

// Frames that arrive through the dispatcher clear the hold, so the record is read in this run
// without the two-second wait.
TEST_F(MediaTest, StatusThroughTheDispatcherReleasesTheHold)
{
    media_cmd_next();
    for (const bytes &f : chunk_frames(list_record(0, 4, 0, 77, text("next one"))))
        incoming.insert(incoming.end(), f.begin(), f.end());
    run();
    EXPECT_EQ(media_state_get()->cmd_hold, 0);
    EXPECT_EQ(events, (strings{"playing next one 77 4"}));
    events.clear();
    receive(device_frame(2, 2, 2));
    EXPECT_EQ(events, (strings{"udisk_plugged", "source 2", "play 2", "info 0 0 0:0 0 0", "status 2"}));
}

TEST_F(MediaTest, PlayerOwnership)
{
    // The holder word carries a flag, 0x8000, above the client number: 0x8005 means held by client
    // 5. The three words after it must equal the three after the client word for the player to be
    // ours.
    auto owner = [](uint16_t holder, uint16_t in_use, uint16_t client, uint16_t w2_client) {
        param_store(MEDIA_PARAM_HOLDER, holder);
        param_store(3077, 11);
        param_store(3078, 22);
        param_store(3079, 33);
        param_store(MEDIA_PARAM_CLIENT, client);
        param_store(3081, 11);
        param_store(3082, w2_client);
        param_store(3083, 33);
        param_store(MEDIA_PARAM_IN_USE, in_use);
        return media_player_is_ours();
    };
    EXPECT_TRUE(owner(0x8005, 1, 0x0005, 22));
    // One differing word is enough to refuse, even with the right client number.
    EXPECT_FALSE(owner(0x8005, 1, 0x0005, 23));
    EXPECT_FALSE(owner(0x8005, 1, 0x0006, 22));
    EXPECT_TRUE(owner(0x0005, 1, 0x0006, 23));  // nobody holds the player
    EXPECT_TRUE(owner(0x8005, 0, 0x0006, 23));  // not in use

    // The last owner call left the in-use word at 0, so the value read back comes from the claim,
    // which also queues the word for a sync write.
    media_player_claim(1);
    EXPECT_EQ(param_get(MEDIA_PARAM_IN_USE), 1);
    EXPECT_TRUE(sync_write_pending(MEDIA_PARAM_IN_USE));
}

// Both ends of the table are probed: 10 is the last named source, and the numbers just outside, 11
// and -1, give a fixed name.
TEST_F(MediaTest, SourceNames)
{
    EXPECT_STREQ(media_source_name(0), "none");
    EXPECT_STREQ(media_source_name(2), "u-disk");
    EXPECT_STREQ(media_source_name(6), "bluetooth");
    EXPECT_STREQ(media_source_name(10), "spdif");
    EXPECT_STREQ(media_source_name(11), "unknown");
    EXPECT_STREQ(media_source_name(-1), "unknown");
}

TEST_F(MediaTest, InfoLinesFollowTheLogLevel)
{
    media_set_log_level(MEDIA_LOG_INFO);
    testing::internal::CaptureStdout();
    status(device_frame(2, 0, 1));
    status(device_frame(4, 0, 1));
    media_set_log_level(MEDIA_LOG_WARNING);
    // This frame pulls the USB audio device, but its line is missing from the expected output
    // because the level is now above info.
    status(device_frame(0, 0, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[INFO] u-disk plugged!\n[INFO] u-disk pulled!\n[INFO] usb audio plugged!\n");
}

} // namespace
