// Reply handlers, seen through recording UI hooks and the frames they send.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/base/options.h"
#include "app/model/chan_copier.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/notices.h"
#include "app/protocol/reply.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/sync_followup.h"
#include "tests/support/core_reset.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// One call of the parameter hook. The defaulted comparison lets a test compare the whole list at
// once, which checks the number and order of calls as well as their content.
struct page_call_t {
    uint16_t id;
    uint16_t value;
    uint8_t pushed;
    bool full_read_marked;  // the last id was already marked for reading when the page heard of it
    bool operator==(const page_call_t &) const = default;
};

// Everything the hooks saw.
struct seen_t {
    std::vector<bytes_t> sent;
    std::vector<page_call_t> page;
    std::vector<app_notice_t> notices;
    std::vector<uint8_t> lock_states;
    std::vector<std::string> device_names;
    std::vector<std::string> firmware;
    std::vector<uint8_t> key_locks;
    std::vector<std::pair<std::string, std::string>> network;
    std::string ssids;
    // -1 and, below, 99 are values the tests do not expect, so a hook that did not run cannot pass
    // for one that reported 0.
    int32_t ssid_count = -1;
    size_t sent_when_firmware_seen = 99;
};

// Global because the hooks are a plain function and lambdas without captures, which have no other
// way to reach the running test's data. SetUp replaces it with a fresh one.
seen_t seen;

// Stands in for the link's send function. The bytes are copied because senders build their frames
// in one shared buffer, and the next frame would overwrite them.
void record_send(const uint8_t *bytes, int32_t length)
{
    seen.sent.emplace_back(bytes, bytes + length);
}

const mixer_reports_t reports_seen{
    .lock_state = [](uint8_t locked) { seen.lock_states.push_back(locked); },
    .device_name = [](const char *name) { seen.device_names.emplace_back(name); },
    .firmware =
        [](const char *version) {
            seen.firmware.emplace_back(version);
            // Notes how many frames had gone out when the firmware line was handled, which lets a
            // test prove that a send came after the whole text was read.
            seen.sent_when_firmware_seen = seen.sent.size();
        },
    .scene_key_lock = [](uint8_t on) { seen.key_locks.push_back(on); },
    .ssid_list =
        [](const char *names, int32_t length, int32_t count) {
            // Taken by length, not as a C string: the names are separated by zero bytes, and a
            // plain assignment would stop after the first.
            seen.ssids.assign(names, static_cast<size_t>(length));
            seen.ssid_count = count;
        },
    .setting = [](const char *key, const char *value) { seen.network.emplace_back(key, value); },
};

void install_hooks()
{
    const model_events_t events{.param_changed = [](uint16_t id, uint16_t value, uint8_t pushed) {
        // The mark is sampled inside the hook, not after the handler returns, since only that
        // shows whether the resync came before the page was told.
        seen.page.push_back({id, value, pushed, sync_bit_test(sync_read_bits, PARAM_ID_LAST)});
    }};
    model_events_install(&events);
    const app_notices_t notices{.notice = [](app_notice_t what) { seen.notices.push_back(what); }};
    app_notices_install(&notices);
    mixer_reports_install(&reports_seen);
}

// The received frame the handlers are given.
std::array<uint8_t, SYNC_FRAME_BUF_SIZE> rx_frame;

// Puts a values frame with the pairs into rx_frame and returns its length.
int32_t values_frame(uint8_t type, const std::vector<std::pair<uint16_t, uint16_t>> &pairs)
{
    // Each pair takes four bytes, high byte first: {2971, 4} becomes 0B 9B 00 04.
    std::array<uint8_t, SYNC_FRAME_BUF_SIZE> payload{};
    uint8_t *p = payload.data();
    for (auto [id, value] : pairs) {
        *p++ = static_cast<uint8_t>(id >> 8);
        *p++ = static_cast<uint8_t>(id);
        *p++ = static_cast<uint8_t>(value >> 8);
        *p++ = static_cast<uint8_t>(value);
    }
    // The length goes into one byte, so a frame holds at most 63 pairs (252 bytes); 64 would wrap
    // to 0.
    return frame_build(rx_frame.data(), SYNC_FRAME_BUF_SIZE, type, payload.data(), static_cast<uint8_t>(4 * pairs.size()));
}

// The dispatcher stores a values frame's pairs before the handler runs.
void store_pairs(const std::vector<std::pair<uint16_t, uint16_t>> &pairs, bool pushed = false)
{
    for (auto [id, value] : pairs) {
        // Identifiers past the last one have no word in the store, yet they stay in the frame, so
        // the handler still has to cope with them.
        if (id > PARAM_ID_LAST)
            continue;
        // The follow-up decides whether the value may be stored; the event kind tells it whether
        // the mixer pushed the value or answered a read.
        if (sync_followup_event(id, pushed ? SYNC_EVENT_PUSHED : SYNC_EVENT_READ, value, plat_tick_ms()))
            param_store(id, value);
        // Cleared even when the value was not stored, because the read has been answered either
        // way.
        sync_bit_clear(sync_read_bits, id);
    }
}

// Takes the two steps in the dispatcher's order, store first and handler second, so the handler
// finds the new values in place. Type 6 goes with a pushed flag of 0.
void read_reply(const std::vector<std::pair<uint16_t, uint16_t>> &pairs)
{
    store_pairs(pairs);
    reply_param_values(rx_frame.data(), values_frame(6, pairs), 0);
}

// The same path for a change the mixer reports by itself: type 37 and a pushed flag of 1.
void pushed(const std::vector<std::pair<uint16_t, uint16_t>> &pairs)
{
    store_pairs(pairs, true);
    reply_param_values(rx_frame.data(), values_frame(37, pairs), 1);
}

// Strips three bytes in front, the third being the message type, and two at the end. The frame
// must have at least five bytes, so tests assert the number of sent frames before they use it.
std::string kv_text_of(const bytes_t &frame)
{
    return std::string(frame.begin() + 3, frame.end() - 2);
}

// Saves the global link and option state, swaps in the recording hooks, and restores the saved
// state afterwards so that one test's settings do not leak into the next.
class ReplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen = seen_t{};
        saved_send = sync_link_send;
        sync_link_send = record_send;
        saved_mode = link_mode;
        // The order here must match the indices in TearDown: no reconnect, heartbeat, no online
        // lock.
        saved_opts = {app_opt_no_reconnect, app_opt_heartbeat, app_opt_no_online_lock};
        link_mode = LINK_MODE_NONE;
        core_reset();
        sync_last_id_seen = 0;
        install_hooks();
    }
    void TearDown() override
    {
        // Runs while the recorder is still installed, so a frame sent during the reset would end
        // up in the record and not on the real link.
        core_reset();
        sync_link_send = saved_send;
        link_mode = saved_mode;
        link_target_ip.store(0);
        app_opt_no_reconnect = saved_opts[0];
        app_opt_heartbeat = saved_opts[1];
        app_opt_no_online_lock = saved_opts[2];
    }

    void (*saved_send)(const uint8_t *, int32_t) = nullptr;
    link_mode_t saved_mode = LINK_MODE_NONE;
    std::array<uint8_t, 3> saved_opts{};
};

TEST_F(ReplyTest, PushedSceneChangeResyncsBeforeThePageHears)
{
    // A write still waiting when the scene changes belongs to the old scene. It must be dropped,
    // or it would overwrite a value of the new one.
    param_store_pending(100, 7);
    ASSERT_TRUE(sync_write_pending(100));

    pushed({{2971, 4}});

    EXPECT_FALSE(sync_write_pending(100));
    // The first and the last identifier stand for the whole range being marked; 0xFFFF marks
    // sixteen scene names.
    EXPECT_TRUE(sync_bit_test(sync_read_bits, 0));
    EXPECT_TRUE(sync_bit_test(sync_read_bits, PARAM_ID_LAST));
    EXPECT_EQ(names_scene_read_bits[0], 0xFFFFu);
    EXPECT_EQ(seen.page, (std::vector<page_call_t>{{2971, 4, 1, true}}));
}

// The same pair as above, but as an answer to a read. A full read includes 2971 itself, so
// resyncing here would make each full read start another one.
TEST_F(ReplyTest, SceneIdInAReadReplyDoesNotResync)
{
    param_store_pending(100, 7);
    read_reply({{2971, 4}});
    EXPECT_TRUE(sync_write_pending(100));
    EXPECT_EQ(sync_read_any, 0);
    EXPECT_EQ(seen.page, (std::vector<page_call_t>{{2971, 4, 0, false}}));
}

TEST_F(ReplyTest, LockStateOpensTheDialogOnceAndClosesItOnUnlock)
{
    // The lock word 3085 reaches the page like any other parameter and, in addition, goes to the
    // lock hook.
    read_reply({{60, 5}, {3085, 1}});
    EXPECT_EQ(seen.page, (std::vector<page_call_t>{{60, 5, 0, false}, {3085, 1, 0, false}}));
    EXPECT_EQ(seen.lock_states, std::vector<uint8_t>{1});
    EXPECT_EQ(reply_state().locked, 1);

    // A repeated state must not call the hook again: the recorded list stays at one entry here,
    // and at two after the second unlock below.
    read_reply({{3085, 1}});
    EXPECT_EQ(seen.lock_states, std::vector<uint8_t>{1});

    read_reply({{3085, 0}});
    EXPECT_EQ(seen.lock_states, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(reply_state().locked, 0);
    read_reply({{3085, 0}});
    EXPECT_EQ(seen.lock_states, (std::vector<uint8_t>{1, 0}));
}

TEST_F(ReplyTest, MetersAndUnknownIdsDoNotReachThePage)
{
    // 2, 20 and 53 are the two ends and the inside of the meter range, and 3500 lies past the last
    // identifier. 54 and 1 sit just outside the meters and must get through, in frame order.
    read_reply({{2, 1}, {20, 100}, {53, 9}, {3500, 1}, {54, 2}, {1, 3}});
    EXPECT_EQ(seen.page, (std::vector<page_call_t>{{54, 2, 0, false}, {1, 3, 0, false}}));
}

TEST_F(ReplyTest, FrameWithoutPairsDoesNothing)
{
    int32_t len = values_frame(6, {});
    reply_param_values(rx_frame.data(), len, 0);
    // One byte short of a single pair: three bytes in front, four for the pair and two at the end
    // make nine. The handler must not read a partial pair.
    reply_param_values(rx_frame.data(), 8, 0);
    EXPECT_TRUE(seen.page.empty());
}

TEST_F(ReplyTest, LastIdIsNotedAndTheLockFollowedWithoutAPage)
{
    // With no page listening, the handler still has to do its own bookkeeping; the lock report
    // travels through a separate set of hooks.
    model_events_install(nullptr);
    read_reply({{3085, 1}, {PARAM_ID_LAST, 0}});
    EXPECT_EQ(sync_last_id_seen, 1);
    EXPECT_EQ(seen.lock_states, std::vector<uint8_t>{1});
}

TEST_F(ReplyTest, ReadFinishedRunsOncePerCompletedFullRead)
{
    reply_read_done_reset();  // a full read is under way
    // Seeing the last identifier is what allows the read to count as finished; the two calls below
    // then find it complete.
    read_reply({{3411, 0}, {PARAM_ID_LAST, 0}});
    EXPECT_EQ(seen.page.size(), 2u);

    testing::internal::CaptureStdout();
    reply_read_finished();
    // The second call must neither print the line nor send the two closing reads again.
    reply_read_finished();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "read finished!\n");
    ASSERT_EQ(seen.sent.size(), 2u);
    EXPECT_EQ(seen.sent[0][2], 57);
    EXPECT_EQ(kv_text_of(seen.sent[0]), "DEVNAME=");
    EXPECT_EQ(kv_text_of(seen.sent[1]), "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=\n");
    EXPECT_EQ(names_chan_read_any, 1);
    // 32 bits in the first word and 28 in the second mark 60 channel names for reading.
    EXPECT_EQ(names_chan_read_bits[0], 0xFFFFFFFFu);
    EXPECT_EQ(names_chan_read_bits[1], 0x0FFFFFFFu);
}

TEST_F(ReplyTest, ReadLinesOnlyForAFullReadAndEachOnce)
{
    testing::internal::CaptureStdout();
    // No full read under way: reads that run out (keep-alive, status, a value read back after a
    // write, such as the player claim's at start) say nothing, whatever was seen.
    sync_read_back(3084);
    // Set by hand so that the absence of a full read is the only thing left to keep the function
    // silent.
    sync_last_id_seen = 1;
    reply_read_finished();
    store_pairs({{3084, 1}});
    reply_read_finished();
    reply_read_finished();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(seen.sent.empty());

    // A full read: while values are owed, it has not ended and says nothing.
    testing::internal::CaptureStdout();
    sync_request_all_values();
    EXPECT_EQ(reply_state().read_running, 1);
    EXPECT_EQ(reply_state().read_done, 0);
    EXPECT_EQ(sync_last_id_seen, 0);
    reply_read_finished();
    std::vector<std::pair<uint16_t, uint16_t>> all;
    // Stops one short of the last identifier, so exactly one value is still owed when the end of
    // the read is checked.
    for (uint16_t id = 0; id < PARAM_ID_LAST; ++id)
        all.emplace_back(id, 0);
    // Stored directly, without a handler call, because this many pairs would not fit into one
    // frame.
    store_pairs(all);
    reply_read_finished();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The last value arrives: finished once; later ends say nothing.
    testing::internal::CaptureStdout();
    // Goes through the handler, which notes that the last identifier was seen; storing the value
    // alone would not do that.
    read_reply({{PARAM_ID_LAST, 1}});
    reply_read_finished();
    reply_read_finished();
    sync_read_back(3084);
    reply_read_finished();
    store_pairs({{3084, 2}});
    reply_read_finished();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");
    EXPECT_EQ(seen.sent.size(), 2u);  // the end-of-read reads, once
    EXPECT_EQ(reply_state().read_running, 0);
    EXPECT_EQ(reply_state().read_done, 1);

    // The link went down: the finished read no longer counts, and still nothing is said.
    reply_read_outdated();
    EXPECT_EQ(reply_state().read_done, 0);
    testing::internal::CaptureStdout();
    reply_read_finished();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ReplyTest, NewConnectionReadsIdentityLayerAndEverythingAgain)
{
    for (uint8_t no_reconnect : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(no_reconnect));
        // Both rounds need the same starting point, otherwise marks left by the first would make
        // the second look like a full read.
        core_reset();
        seen = seen_t{};
        app_opt_no_reconnect = no_reconnect;
        // A full read had finished over the previous connection.
        reply_read_done_reset();
        reply_read_finished();
        sync_last_id_seen = 1;
        store_pairs({{PARAM_ID_LAST, 1}});
        reply_read_finished();
        // Without a finished read to begin with, the check for 0 after the reconnect would prove
        // nothing.
        ASSERT_EQ(reply_state().read_done, 1);
        // Drops the closing reads of the simulated full read, so the two frames counted below come
        // from the reconnect alone.
        seen.sent.clear();

        reply_reconnected();
        EXPECT_EQ(reply_state().read_done, 0);
        ASSERT_EQ(seen.sent.size(), 2u);
        EXPECT_EQ(seen.sent[0][2], MSG_DEVICE_INFO);
        EXPECT_EQ(kv_text_of(seen.sent[1]), "LAYER=");
        // The option holds back only the full read of values, scene names and channel names;
        // identity and layer are asked for in both rounds.
        const bool full_read = sync_bit_test(sync_read_bits, PARAM_ID_LAST) && names_scene_read_any && names_chan_read_any;
        EXPECT_EQ(full_read, no_reconnect == 0);
        EXPECT_EQ(reply_state().read_running, no_reconnect == 0 ? 1 : 0);
    }
}

TEST_F(ReplyTest, DeviceIdentity)
{
    // Each setting starts opposite to what a refused device should leave behind, so every change
    // below is visible.
    link_mode = LINK_MODE_UDP;
    link_target_ip.store(0x0A00000Au);
    app_opt_no_reconnect = 0;
    app_opt_heartbeat = 1;
    app_opt_no_online_lock = 0;

    reply_device_info(0xE001, 0x23);
    EXPECT_EQ(link_mode, LINK_MODE_UDP);
    EXPECT_EQ(link_target_ip.load(), 0x0A00000Au);
    EXPECT_EQ(app_opt_heartbeat, 1);
    EXPECT_TRUE(seen.notices.empty());

    // Only the second number differs, by one. That is enough to stop the link, clear the target,
    // switch off reconnecting and the heartbeat, and show one notice.
    reply_device_info(0xE001, 0x24);
    EXPECT_EQ(link_mode, LINK_MODE_STOPPED);
    EXPECT_EQ(link_target_ip.load(), 0u);
    EXPECT_EQ(app_opt_no_reconnect, 1);
    EXPECT_EQ(app_opt_heartbeat, 0);
    EXPECT_EQ(app_opt_no_online_lock, 1);
    EXPECT_EQ(seen.notices, std::vector<app_notice_t>{APP_NOTICE_OTHER_MODEL});
}

TEST_F(ReplyTest, OtherModelCodeAlsoStopsTheLink)
{
    link_mode = LINK_MODE_UDP;
    // Here the first number differs and the second is the accepted one, so both have to match.
    reply_device_info(0xE002, 0x23);
    EXPECT_EQ(link_mode, LINK_MODE_STOPPED);
    EXPECT_EQ(seen.notices, std::vector<app_notice_t>{APP_NOTICE_OTHER_MODEL});
}

TEST_F(ReplyTest, UnnamedDeviceIsRenamedAfterTheWholeTextWasRead)
{
    // The last line has no line break, and its value must still be read.
    reply_kv_read("DEVNAME=unnamed\nFW_VER=1.2");

    EXPECT_EQ(seen.device_names, std::vector<std::string>{"Vellanto"});
    EXPECT_EQ(seen.firmware, std::vector<std::string>{"1.2"});
    // No frame had been sent when the firmware line was handled, so the rename waits until the
    // text is finished, although DEVNAME comes first.
    EXPECT_EQ(seen.sent_when_firmware_seen, 0u);
    ASSERT_EQ(seen.sent.size(), 1u);
    // Type 58 writes settings, where 57 reads them. The hook already received the new name, not
    // the one in the reply.
    EXPECT_EQ(seen.sent[0][2], 58);
    EXPECT_EQ(kv_text_of(seen.sent[0]), "DEVNAME=Vellanto");
}

TEST_F(ReplyTest, NamedDeviceIsShownAsItIs)
{
    reply_kv_read("DEVNAME=Stage Left\n");
    EXPECT_EQ(seen.device_names, std::vector<std::string>{"Stage Left"});
    EXPECT_TRUE(seen.sent.empty());
}

TEST_F(ReplyTest, ReadReplyKeysReachTheirPages)
{
    // The long value must not spoil what follows it: the SCENEKEYLOCK line behind it is still
    // expected to arrive.
    std::string long_value(64, 'v');
    const std::string text =
        "ETH_IP=192.168.1.20\nFW_BUILD=77\nLAYER=2\nSCENEKEYLOCK=ON\nWIFI_STATE=1\nSTA_KEY=" + long_value + "\nSCENEKEYLOCK=on\n";
    reply_kv_read(text.c_str());
    EXPECT_EQ(seen.network, (std::vector<std::pair<std::string, std::string>>{{"ETH_IP", "192.168.1.20"},
                                                                               {"WIFI_STATE", "1"}}));
    // Only the exact text ON counts as locked; the lower-case on at the end is reported as 0.
    EXPECT_EQ(seen.key_locks, (std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(seen.device_names.empty());
    EXPECT_TRUE(seen.firmware.empty());
    EXPECT_TRUE(seen.sent.empty());

    reply_kv_read("");
    EXPECT_EQ(seen.network.size(), 2u);
}

TEST_F(ReplyTest, AHookThatSendsDoesNotSpoilTheRestOfTheText)
{
    mixer_reports_t sending = reports_seen;
    sending.setting = [](const char *key, const char *value) {
        seen.network.emplace_back(key, value);
        // Sends from inside the handler, so a handler still reading its text from the shared send
        // buffer would lose the remaining lines.
        req_kv_read("WIFI_STATE=\nWIFI_IP=\n");
    };
    mixer_reports_install(&sending);
    // As the mixer sends it: every sender builds its frame in frame_buf while the handler reads.
    const std::string text = "ETH_IP=10.0.0.9\nETH_DNS=10.0.0.1\nFW_VER=2.0\n";
    const int32_t len = frame_build(rx_frame.data(), SYNC_FRAME_BUF_SIZE, 57, reinterpret_cast<const uint8_t *>(text.data()),
                                    static_cast<uint8_t>(text.size()));
    // Goes through the dispatcher, not straight to the handler, so the path of a received frame is
    // covered too.
    sync_dispatch_frame(rx_frame.data(), len, 0);
    EXPECT_EQ(seen.network, (std::vector<std::pair<std::string, std::string>>{{"ETH_IP", "10.0.0.9"},
                                                                               {"ETH_DNS", "10.0.0.1"}}));
    EXPECT_EQ(seen.firmware, std::vector<std::string>{"2.0"});
    // One send for each of the two settings; the firmware line goes to another hook and triggers
    // none.
    EXPECT_EQ(seen.sent.size(), 2u);
}

TEST_F(ReplyTest, WriteRepliesAndCommands)
{
    struct write_case_t {
        const char *text;
        std::vector<app_notice_t> notices;
        std::vector<uint8_t> key_locks;
    };
    // Results are compared exactly, so a lower-case ok counts as a refusal. Some outcomes stay
    // silent on purpose: an accepted lock change, a reset answered with BUSY and a confirmed
    // device name. Network keys without a CMD line are reported as saved settings.
    const std::vector<write_case_t> cases = {
        {"CMD=CHGPWD\nRESULT=OK\n", {APP_NOTICE_PASSWORD_CHANGED}, {}},
        {"CMD=CHGPWD\nRESULT=ERR\n", {APP_NOTICE_PASSWORD_REFUSED}, {}},
        {"CMD=CHGPWD\nRESULT=ok\n", {APP_NOTICE_PASSWORD_REFUSED}, {}},
        {"CMD=CHGLOCK\nRESULT=ERR", {APP_NOTICE_LOCK_REFUSED}, {}},
        {"CMD=CHGLOCK\nRESULT=OK", {}, {}},
        {"CMD=RESET\nRESULT=OK\n", {APP_NOTICE_FACTORY_RESET}, {}},
        {"CMD=RESET\nRESULT=BUSY\n", {}, {}},
        {"CMD=SCENEKEYLOCK\nSCENEKEYLOCK=ON\n", {}, {1}},
        {"CMD=SCENEKEYLOCK\nSCENEKEYLOCK=OFF\n", {}, {0}},
        {"CMD=FORCELOCK\nRESULT=OK\n", {}, {}},
        {"ETH_DHCP=1\nETH_IP=10.0.0.2\n", {APP_NOTICE_SETTINGS_SAVED}, {}},
        {"DEVNAME=Desk\n", {}, {}},
        {"", {}, {}},
    };
    for (const auto &c : cases) {
        // Cleared for each case, because notices from an earlier text would otherwise add up.
        seen = seen_t{};
        reply_kv_write(c.text);
        EXPECT_EQ(seen.notices, c.notices) << c.text;
        EXPECT_EQ(seen.key_locks, c.key_locks) << c.text;
        EXPECT_TRUE(seen.sent.empty()) << c.text;
    }
}

TEST_F(ReplyTest, WifiListAndDrainedWritesArePassedOn)
{
    const char names[] = "Home\0Studio";
    // sizeof counts the closing zero byte too: 4 + 1 + 6 + 1 = 12 bytes for two names, and the
    // hook must receive all of them.
    reply_wifi_list(names, sizeof names, 2);
    EXPECT_EQ(seen.ssids, std::string(names, sizeof names));
    EXPECT_EQ(seen.ssid_count, 2);

    // Set by hand as if a channel copy were waiting for its writes; once they have drained, the
    // flag must be released.
    copy_busy = true;
    reply_writes_drained();
    EXPECT_FALSE(copy_busy);
}

TEST_F(ReplyTest, EmptyHooksAreSkipped)
{
    // With all three sets of hooks removed, each handler must still run and keep its own state, as
    // the lock and link checks at the end show.
    app_notices_install(nullptr);
    mixer_reports_install(nullptr);
    model_events_install(nullptr);
    read_reply({{3085, 1}, {10, 1}});
    pushed({{2971, 1}});
    reply_kv_read("DEVNAME=unnamed\nETH_IP=1.2.3.4\n");
    reply_kv_write("CMD=CHGPWD\nRESULT=OK\n");
    reply_device_info(1, 2);
    reply_writes_drained();
    reply_wifi_list("a", 2, 1);
    EXPECT_EQ(reply_state().locked, 1);
    EXPECT_EQ(link_mode, LINK_MODE_STOPPED);
    // The rename does not depend on a hook, so it still goes out. It is the only frame: the pushed
    // scene change marks values for reading but sends nothing itself.
    ASSERT_EQ(seen.sent.size(), 1u);
    EXPECT_EQ(kv_text_of(seen.sent[0]), "DEVNAME=Vellanto");
}

} // namespace
