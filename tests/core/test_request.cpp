// Request builders: the exact frames they send, their length limits and the scene-transfer
// bookkeeping they leave for the dispatcher.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/base/crc16.h"
#include "app/model/param_store.h"
#include "app/protocol/frame.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "tests/support/send_recorder.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// The frame head (start byte, length, type, payload) followed by its checksum.
bytes_t with_crc(bytes_t head)
{
    // The head goes in before the checksum bytes are appended, so the checksum covers the start
    // byte, length, type and payload but not itself. It then follows high byte first.
    uint16_t crc = frame_crc16(head.data(), static_cast<int32_t>(head.size()));
    head.push_back(static_cast<uint8_t>(crc >> 8));
    head.push_back(static_cast<uint8_t>(crc));
    return head;
}

// The length byte counts what follows it: the type, the text and two checksum bytes, hence size +
// 3. For "LAYER=" that is 6 + 3 = 9, and the whole frame is two bytes longer, 11.
bytes_t kv_frame(uint8_t type, const std::string &text)
{
    bytes_t head = {0x80, static_cast<uint8_t>(text.size() + 3), type};
    head.insert(head.end(), text.begin(), text.end());
    return with_crc(head);
}

class RequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sync state and the transfer fields are globals that outlive a test, so they are
        // cleared here; otherwise a write left pending by one test could show up in the next.
        sync_cancel_all();
        scene_xfer_num = 0;
        scene_xfer_read_start = 0;
        scene_xfer_write_start = 0;
        scene_xfer_text_read_index = 0;
        scene_xfer_text_write_index = 0;
        scene_xfer_done = 0;
        scene_xfer_values.fill(0);
        for (auto &slot : scene_xfer_texts)
            slot.fill(0);
        scene_xfer_name.fill(0);
    }

    send_recorder_t recorder;
    // A reference to the recorder's own list, so it follows clear() and each new frame. It must
    // stay declared after recorder, because members are initialised in declaration order.
    const std::vector<frame_bytes_t> &sent = recorder.frames();
};

struct fixed_case_t {
    const char *name;
    std::function<void()> request;
    bytes_t frame;
};

TEST_F(RequestTest, EachRequestSendsItsExactFrame)
{
    // The first two frames have their checksum written out, which checks it independently of
    // with_crc. Numbers wider than a byte go high byte first: parameter 1000 is 03 E8. A data read
    // carries the key, a one-byte count and a two-byte start, so (3, 60, 60) becomes 03 3C 00 3C.
    const std::vector<fixed_case_t> cases = {
        {"device info", [] { req_device_info(); }, {0x80, 0x04, 0x00, 0x00, 0x25, 0x68}},
        {"wifi scan", [] { req_wifi_scan(); }, {0x80, 0x03, 0x38, 0x0A, 0x71}},
        {"write param", [] { req_write_param(1000, 5); }, with_crc({0x80, 0x07, 0x03, 0x03, 0xE8, 0x00, 0x05})},
        {"factory reset", [] { req_factory_reset(); }, with_crc({0x80, 0x07, 0x03, 0x00, 0x38, 0x5A, 0xA5})},
        {"data read", [] { req_xfer_data_read(3, 60, 60); }, with_crc({0x80, 0x07, 0x5A, 0x03, 0x3C, 0x00, 0x3C})},
        {"text read", [] { req_xfer_text_read(2, 59); }, with_crc({0x80, 0x05, 0x5D, 0x02, 0x3B})},
        {"name read", [] { req_xfer_name_read(7); }, with_crc({0x80, 0x04, 0x6A, 0x07})},
        {"commit", [] { req_xfer_commit(16); }, with_crc({0x80, 0x04, 0x5C, 0x10})},
        {"kv read", [] { req_kv_read("LAYER="); }, with_crc({0x80, 0x09, 0x39, 'L', 'A', 'Y', 'E', 'R', '='})},
        {"kv write", [] { req_kv_write("DEVNAME=Desk"); }, kv_frame(0x3A, "DEVNAME=Desk")},
    };
    for (const auto &c : cases) {
        recorder.clear();
        c.request();
        // This has to be an ASSERT, since sent[0] below would be out of range if nothing was sent.
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0], c.frame) << c.name;
    }
}

TEST_F(RequestTest, WriteParamMarksNothing)
{
    // The builder called directly sends its frame without registering the parameter as a pending
    // write. The 9 bytes are three of head, two of id, two of value and two of checksum.
    req_write_param(1000, 5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 9u);
    EXPECT_FALSE(sync_write_pending(1000));
    EXPECT_EQ(sync_write_any, 0);
}

TEST_F(RequestTest, KeyValueTextLimits)
{
    struct limit_case_t {
        const char *name;
        void (*request)(const char *);
        size_t text_len;
        size_t frame_len;  // 0: nothing sent
    };
    // A frame is the text plus 5 bytes, so 251 characters make 256 bytes with a length byte of
    // 254. The write limit lies two characters lower, at 249. Text over the limit is dropped
    // whole, not shortened, while an empty read still sends a bare 5-byte frame.
    const limit_case_t cases[] = {
        {"read 251", req_kv_read, 251, 256},
        {"read 252", req_kv_read, 252, 0},
        {"write 249", req_kv_write, 249, 254},
        {"write 250", req_kv_write, 250, 0},
        {"read empty", req_kv_read, 0, 5},
    };
    for (const auto &c : cases) {
        recorder.clear();
        std::string text(c.text_len, 'A');
        c.request(text.c_str());
        if (c.frame_len == 0) {
            EXPECT_TRUE(sent.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].size(), c.frame_len) << c.name;
        EXPECT_TRUE(frame_check(sent[0].data(), static_cast<int32_t>(sent[0].size()))) << c.name;
        EXPECT_EQ(std::string(sent[0].begin() + 3, sent[0].end() - 2), text) << c.name;
    }
}

TEST_F(RequestTest, KeyValueTextMayLieInTheFrameBuffer)
{
    // A reply handler may pass text that sits in frame_buf itself.
    const char text[] = "DEVNAME=";
    // sizeof includes the terminator, which the request needs to find the end of the text inside
    // the buffer.
    std::memcpy(frame_buf + 20, text, sizeof text);
    req_kv_read(reinterpret_cast<const char *>(frame_buf + 20));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], kv_frame(0x39, "DEVNAME="));
}

TEST_F(RequestTest, NetworkReadSendsTheThreeTextsInOrder)
{
    req_network_read();
    const std::string texts[] = {
        "ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n",
        "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n",
        "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n",
    };
    // The lengths guard the literals above against a typing slip, and all three lie below the 251
    // characters a read accepts.
    const size_t lengths[] = {53, 50, 81};
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].size(), lengths[i]);
        EXPECT_EQ(sent[i], kv_frame(0x39, texts[i])) << i;
    }
}

TEST_F(RequestTest, DataWriteSendsZerosBeyondTheLastId)
{
    // The filled values are nonzero, so a real value cannot be mistaken for the zeros sent past
    // the last id.
    for (int32_t id = 3400; id <= PARAM_ID_LAST; ++id)
        scene_xfer_values[static_cast<size_t>(id)] = static_cast<uint16_t>(0x1000 + id);
    scene_xfer_done = 0xFF;
    req_xfer_data_write(9, 3400, 20);

    ASSERT_EQ(sent.size(), 1u);
    const bytes_t &f = sent[0];
    // Seven bytes come before the values (start byte, length, type, key, count, two-byte start)
    // and two of checksum after them: 9 + 40 = 49, so the length byte is 47. The start 3400 is 0D
    // 48.
    ASSERT_EQ(f.size(), 9u + 2 * 20);
    EXPECT_TRUE(frame_check(f.data(), static_cast<int32_t>(f.size())));
    EXPECT_EQ((bytes_t{f.begin(), f.begin() + 7}), (bytes_t{0x80, 47, 0x5B, 9, 20, 0x0D, 0x48}));
    for (int32_t i = 0; i < 20; ++i) {
        uint16_t v = static_cast<uint16_t>(f[7 + 2 * i] << 8 | f[8 + 2 * i]);
        // Ids 3400 to 3412 give the first 13 values; the remaining seven lie past the last id and
        // must be zero.
        uint16_t expected = i < 13 ? static_cast<uint16_t>(0x1000 + 3400 + i) : 0;
        EXPECT_EQ(v, expected) << "value " << i;
    }
    EXPECT_EQ(scene_xfer_num, 9);
    EXPECT_EQ(scene_xfer_write_start, 3400);
    EXPECT_EQ(scene_xfer_done, 0xFF & ~SCENE_XFER_DONE_DATA_WRITE);
}

TEST_F(RequestTest, DataWriteCountIsLimitedTo123Values)
{
    // 123 values make 9 + 246 = 255 bytes; 124 would make 257, with a length byte of 255.
    req_xfer_data_write(1, 0, 123);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 255u);
    EXPECT_TRUE(frame_check(sent[0].data(), 255));

    recorder.clear();
    req_xfer_data_write(1, 0, 124);
    EXPECT_TRUE(sent.empty());
    // With 255 values the length would be 517, which cut to one byte is 5, so a limit tested on
    // the narrowed length would miss it.
    req_xfer_data_write(1, 0, 255);
    EXPECT_TRUE(sent.empty());
}

TEST_F(RequestTest, TextAndNameWritesCarryTheTextWithoutTerminator)
{
    std::strcpy(scene_xfer_texts[5].data(), "Kick");
    // Fills the slot but for its last byte, which SetUp left at zero as the terminator. The frame
    // then carries 31 characters after the key and slot index.
    std::memset(scene_xfer_texts[59].data(), 'x', SCENE_XFER_TEXT_SIZE - 1);
    std::strcpy(scene_xfer_name.data(), "Live Set");

    req_xfer_text_write(4, 5);
    req_xfer_text_write(4, 59);
    req_xfer_name_write(4);

    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], with_crc({0x80, 9, 0x5E, 4, 5, 'K', 'i', 'c', 'k'}));
    EXPECT_EQ(sent[1].size(), 7u + 31);
    EXPECT_EQ(sent[1][4], 59);
    // The key byte travels in front of the name, so it is passed to kv_frame as the first
    // character of the text.
    EXPECT_EQ(sent[2], kv_frame(0x6B, std::string("\x04") + "Live Set"));
}

TEST_F(RequestTest, TextWriteBeyondTheLastSlotOnlyKeepsTheBookkeeping)
{
    scene_xfer_done = SCENE_XFER_DONE_TEXT_WRITE;
    // Slot 60 is one past the last. The key, index and cleared flag are recorded although no frame
    // goes out.
    req_xfer_text_write(2, 60);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(scene_xfer_done & SCENE_XFER_DONE_TEXT_WRITE, 0);
    EXPECT_EQ(scene_xfer_num, 2);
    EXPECT_EQ(scene_xfer_text_write_index, 60);
}

TEST_F(RequestTest, TransferRequestsRecordTheKeyAndClearOnlyTheirFlag)
{
    struct xfer_case_t {
        const char *name;
        std::function<void()> request;
        uint8_t flag;
    };
    // The starts and indexes all differ (120, 33, 240, 34), so a request that stored its position
    // in another's field would fail the checks after the loop.
    const std::vector<xfer_case_t> cases = {
        {"data read", [] { req_xfer_data_read(11, 120, 60); }, SCENE_XFER_DONE_DATA_READ},
        {"text read", [] { req_xfer_text_read(11, 33); }, SCENE_XFER_DONE_TEXT_READ},
        {"name read", [] { req_xfer_name_read(11); }, SCENE_XFER_DONE_NAME_READ},
        {"data write", [] { req_xfer_data_write(11, 240, 60); }, SCENE_XFER_DONE_DATA_WRITE},
        {"text write", [] { req_xfer_text_write(11, 34); }, SCENE_XFER_DONE_TEXT_WRITE},
        {"name write", [] { req_xfer_name_write(11); }, SCENE_XFER_DONE_NAME_WRITE},
        {"commit", [] { req_xfer_commit(11); }, SCENE_XFER_DONE_COMMIT},
    };
    for (const auto &c : cases) {
        // Reset for each case, because all use key 11 and a value left by the case before would
        // hide a request that records nothing.
        scene_xfer_num = 0;
        scene_xfer_done = 0x7F;
        c.request();
        EXPECT_EQ(scene_xfer_num, 11) << c.name;
        EXPECT_EQ(scene_xfer_done, 0x7F & ~c.flag) << c.name;
    }
    EXPECT_EQ(scene_xfer_read_start, 120);
    EXPECT_EQ(scene_xfer_text_read_index, 33);
    EXPECT_EQ(scene_xfer_write_start, 240);
    EXPECT_EQ(scene_xfer_text_write_index, 34);
}

} // namespace
