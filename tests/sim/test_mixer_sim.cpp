// The mixer simulator over UDP on loopback: identity, parameter reads, writes and pushes,
// key=value texts, scenes, names and scene transfers, answered as the program expects them.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>

#include "app/base/crc16.h"
#include "app/model/param_desc.h"
#include "app/model/preset.h"
#include "app/protocol/discovery.h"
#include "app/protocol/frame.h"
#include "app/protocol/util.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// The second byte is the frame's length less 2 (6 bytes, so 4), the third is the type, and the
// last two are the CRC.
const bytes_t IDENTITY_REQUEST = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};

// The table is built on the first call and kept for the later ones. The index is not checked, so
// the id must be below PARAM_COUNT.
uint16_t default_of(uint16_t id)
{
    static const auto defaults = [] {
        std::array<uint16_t, PARAM_COUNT> d{};
        preset_build_defaults(d.data(), PARAM_COUNT);
        return d;
    }();
    return defaults[id];
}

// One start of the simulator and the identity reply it must give; name is the text expected after
// any cutting, not always the one passed with --name.
struct identity_case_t {
    std::vector<std::string> args;
    std::string console;  // command given before asking, empty for none
    uint16_t code;
    uint8_t type;
    std::string name;
};

using udp_sim = udp_sim_test;

TEST_F(udp_sim, IdentityCarriesModelCodeTypeAndName)
{
    // The last two cases fix where a long name is cut. 30 letters and a two-byte character make 32
    // bytes, and the whole character goes, leaving 30. 28 letters and a three-byte character make
    // 31, which stay, while the tail is cut. A character is never left in half.
    const std::vector<identity_case_t> cases = {
        {{}, "", 0xE001, 0x23, "unnamed"},
        {{"--name", "Stage Left", "--model", "0xE002:0x24"}, "", 0xE002, 0x24, "Stage Left"},
        {{}, "model 0xE001:0x30", 0xE001, 0x30, "unnamed"},
        {{"--name", std::string(30, 'W') + "\xC3\xA9"}, "", 0xE001, 0x23, std::string(30, 'W')},
        {{"--name", std::string(28, 'W') + "\xE4\xB8\x80" + "tail"}, "", 0xE001, 0x23,
         std::string(28, 'W') + "\xE4\xB8\x80"},
    };
    for (const identity_case_t &c : cases) {
        SCOPED_TRACE(c.name + " " + c.console);
        // The options differ from case to case, so each one starts its own simulator on its own
        // port; of the fixture only the client is used.
        sim_process_t s;
        ASSERT_TRUE(s.start([&] {
            std::vector<std::string> a = {"--udp", "0", "--bind", "127.0.0.1"};
            a.insert(a.end(), c.args.begin(), c.args.end());
            return a;
        }()));
        // The model can also change while the simulator runs; waiting for "ok" makes sure the
        // change is in place before the identity is asked for.
        if (!c.console.empty()) {
            ASSERT_EQ(s.command(c.console), "ok");
        }
        ASSERT_TRUE(client.send_to(IDENTITY_REQUEST, s.udp_port));
        bytes_t r = client.recv().value_or(bytes_t{});
        ASSERT_TRUE(frame_check(r.data(), static_cast<int32_t>(r.size())));
        EXPECT_EQ(frame_type(r), MSG_DEVICE_INFO);
        ASSERT_GE(r.size(), 10u);
        EXPECT_EQ(util_load16_be(&r[MSG_DEVICE_INFO_CODE_AT]), c.code);
        EXPECT_EQ(r[MSG_DEVICE_INFO_TYPE_AT], c.type);
        // The name has no terminator or length of its own: it runs up to the two CRC bytes that
        // end the frame.
        EXPECT_EQ(std::string(r.begin() + MSG_DEVICE_INFO_NAME_AT, r.end() - 2), c.name);
    }
}

// The --help entry of --name gives the name the simulator reports by default and the name the
// program's device list shows for that reply.
TEST_F(udp_sim, HelpTellsTheDefaultNameAndTheNameTheDeviceListShows)
{
    std::string help;
    ASSERT_EQ(run_sim({"--help"}, help), 0);
    const size_t at = help.find("  --name TEXT");
    ASSERT_NE(at, std::string::npos) << help;
    // The entry ends where the next option's line begins. If --name were the last option, find
    // would give npos and substr would take the rest of the text.
    const std::string entry = help.substr(at, help.find("\n  --", at + 1) - at);
    const std::string key = "default \"";
    const size_t from = entry.find(key);
    ASSERT_NE(from, std::string::npos) << entry;
    const size_t begin = from + key.size();
    // The default is what stands between the quote that ends the key and the next quote.
    const std::string told_default = entry.substr(begin, entry.find('"', begin) - begin);

    start();
    const bytes_t r = ask(IDENTITY_REQUEST);
    ASSERT_TRUE(frame_check(r.data(), static_cast<int32_t>(r.size())));
    ASSERT_GE(r.size(), static_cast<size_t>(MSG_DEVICE_INFO_NAME_AT + 2));
    EXPECT_EQ(std::string(r.begin() + MSG_DEVICE_INFO_NAME_AT, r.end() - 2), told_default);
    std::vector<devlist_entry_t> table;
    // The address is passed in network byte order. The table starts empty, so the accepted reply
    // is its entry 0.
    ASSERT_TRUE(discovery_accept_reply(table, htonl(INADDR_LOOPBACK), r.data(), static_cast<int32_t>(r.size())));
    const std::string listed = table[0].name;
    // The listed name is looked for with its quotes, so a longer quoted name that merely contains
    // it does not count.
    EXPECT_NE(entry.find("\"" + listed + "\""), std::string::npos) << "the device list shows " << listed << ":\n" << entry;
}

TEST_F(udp_sim, ReadOfIdZeroIsTheExactReplyFrame)
{
    start();
    const uint16_t v = default_of(0);
    // The frame is put together byte by byte, without make_frame, so that the layout itself is
    // tested: length 7 for 9 bytes in all, type 6, id 0, then the value with its high byte first.
    bytes_t expected = {0x80, 0x07, 0x06, 0x00, 0x00, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)};
    // The CRC covers the 7 bytes before it, the leading 0x80 and the length included, and is sent
    // high byte first.
    uint16_t crc = frame_crc16(expected.data(), 7);
    expected.push_back(static_cast<uint8_t>(crc >> 8));
    expected.push_back(static_cast<uint8_t>(crc & 0xFF));
    EXPECT_EQ(ask({0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5}), expected);
}

TEST_F(udp_sim, ReadAnswersKnownIdsInOrderAndSplitsLongReplies)
{
    start();
    // 0x1234 is 4660, above the last id, so four ids bring three values and the later ones move
    // up. The 0x8080 of id 2 is a meter word with both halves at -128.
    EXPECT_EQ(read_values({2, 0x1234, 2767, PARAM_ID_LAST}), (std::vector<uint16_t>{0x8080, default_of(2767), default_of(PARAM_ID_LAST)}));

    std::vector<uint16_t> ids;
    for (uint16_t id = 100; id < 225; ++id)
        ids.push_back(id);
    // This request brings three datagrams and ask() would return only the first, so it is sent
    // here and the replies are collected in the loop.
    ASSERT_TRUE(client.send_to(make_frame(MSG_PARAM_READ, words(ids)), sim.udp_port));
    std::vector<size_t> pairs;
    for (int i = 0; i < 3; ++i) {
        bytes_t r = client.recv().value_or(bytes_t{});
        ASSERT_TRUE(frame_check(r.data(), static_cast<int32_t>(r.size())));
        // Three bytes before the payload and two of CRC make the 5; a pair takes 4. The 125 ids
        // come back as 62, 62 and 1.
        pairs.push_back((r.size() - 5) / 4);
        // Each reply goes on where the one before it stopped: the first ids are 100, 162 and 224.
        EXPECT_EQ(util_load16_be(&r[3]), 100 + 62 * i);
    }
    EXPECT_EQ(pairs, (std::vector<size_t>{62, 62, 1}));
    // The counter goes by requests, not by reply frames: one for read_values and one for the long
    // read, though four frames were sent back.
    EXPECT_EQ(stat_of(stats(), "reads_answered"), 2);
}

TEST_F(udp_sim, WriteIsAcknowledgedByItsPairsAndReadsBack)
{
    start();
    // Id 4000 lies above the last parameter. Its pair is still in the acknowledgement, but it is
    // not applied, which is why writes_applied is 2 and not 3.
    const bytes_t write = make_frame(MSG_PARAM_WRITE, words({1000, 5, 10, 77, 4000, 1}));
    EXPECT_EQ(ask(write), write);
    EXPECT_EQ(read_values({1000, 10}), (std::vector<uint16_t>{5, 77}));
    EXPECT_EQ(sim.command("get 1000"), "value 1000 5");
    EXPECT_EQ(stat_of(stats(), "writes_applied"), 2);
}

TEST_F(udp_sim, LimitedParameterTakesAndAcknowledgesItsLimit)
{
    start();
    ASSERT_EQ(sim.command("limit 1000 300"), "ok");
    // The acknowledgement carries the value that was stored, not the one sent: 500 comes back as
    // 300, while the pair for id 10 beside it is untouched. A value below the limit, such as 200,
    // passes unchanged.
    EXPECT_EQ(ask(make_frame(MSG_PARAM_WRITE, words({1000, 500, 10, 77}))), make_frame(MSG_PARAM_WRITE, words({1000, 300, 10, 77})));
    EXPECT_EQ(ask(make_frame(MSG_PARAM_WRITE, words({1000, 200}))), make_frame(MSG_PARAM_WRITE, words({1000, 200})));
    EXPECT_EQ(sim.command("get 1000"), "value 1000 200");
    EXPECT_EQ(sim.command("limit 4000 1"), "error: bad id '4000' (ids are 0-3412)");
}

TEST_F(udp_sim, EffectTypeSelectLoadsTheTypesSlot)
{
    // Slot 3 of each return: type 3 (FX2: type 19), parameters 44 and 55 (FX2: 66 and 77).
    start();
    struct row_t {
        uint8_t fx;
        uint16_t slot;
        uint16_t type_loaded;
    };
    // Both rows store the same type number, 3, in the slot. The first return loads it as 3, the
    // second as 19, which is 16 higher.
    for (const row_t &row : {row_t{0, 3090 + 10, 3}, row_t{1, 3251 + 10, 19}}) {
        SCOPED_TRACE(row.fx);
        // Three pairs make a reply of 3 + 12 + 2 = 17 bytes. The casts are needed because adding
        // to a uint16_t gives an int, which a braced list does not narrow by itself.
        ASSERT_EQ(ask(make_frame(MSG_PARAM_WRITE, words({row.slot, 3, uint16_t(row.slot + 1), 44, uint16_t(row.slot + 2), 55}))).size(), 17u);
        const uint16_t select = param_id(CHAN_TYPE_FX, row.fx, 216);
        // The select write is acknowledged with its own pair only; the three words it loads are
        // not told, so they have to be read back.
        ASSERT_EQ(ask(make_frame(MSG_PARAM_WRITE, words({select, 3}))), make_frame(MSG_PARAM_WRITE, words({select, 3})));
        EXPECT_EQ(read_values({param_id(CHAN_TYPE_FX, row.fx, 211), param_id(CHAN_TYPE_FX, row.fx, 212),
                               param_id(CHAN_TYPE_FX, row.fx, 213)}),
                  (std::vector<uint16_t>{row.type_loaded, 44, 55}));
    }
    // A select word outside 1..16 loads nothing.
    const uint16_t type_id = param_id(CHAN_TYPE_FX, 0, 211);
    // 17 is the first value above the range. The write is still acknowledged with its one pair, 9
    // bytes, and the type stays at the 3 loaded in the loop.
    ASSERT_EQ(ask(make_frame(MSG_PARAM_WRITE, words({param_id(CHAN_TYPE_FX, 0, 216), 17}))).size(), 9u);
    EXPECT_EQ(read_values({type_id}), (std::vector<uint16_t>{3}));
}

TEST_F(udp_sim, SetPushesTheChangeToThePeerAndCountsItsEcho)
{
    start();
    ASSERT_FALSE(read_values({0}).empty());  // the client becomes the peer
    udp_client_t stranger;
    ASSERT_TRUE(stranger.send_to(IDENTITY_REQUEST, sim.udp_port));
    ASSERT_TRUE(stranger.recv().has_value());  // an identity request does not take the pushes

    // The change is made at the console, so the client learns of it only through the push.
    ASSERT_EQ(sim.command("set 10 300"), "ok");
    bytes_t push = client.recv().value_or(bytes_t{});
    EXPECT_EQ(push, make_frame(MSG_PARAM_PUSH, words({10, 300})));
    // The push has already reached the client here, so a copy meant for the stranger would have
    // been sent as well.
    EXPECT_FALSE(stranger.pending());
    // The client acknowledges a push by sending the same frame back. The stats command that
    // follows also makes sure the echo has been counted before the counters are compared.
    ASSERT_TRUE(client.send_to(push, sim.udp_port));
    std::string s = stats();
    EXPECT_EQ(stat_of(s, "echoes_received"), 1);
    EXPECT_EQ(stat_of(s, "pushes_sent"), 1);
    EXPECT_EQ(read_values({10}), (std::vector<uint16_t>{300}));
}

TEST_F(udp_sim, PushRateSendsValuesInTurn)
{
    start({"--push-rate", "100"});
    // Pushes need a peer, and this read makes the client one. Without it the loop below would wait
    // for a datagram until the timeout.
    ASSERT_FALSE(read_values({0}).empty());
    std::vector<uint16_t> ids;
    while (ids.size() < 2) {
        auto f = client.recv();
        ASSERT_TRUE(f.has_value());
        ASSERT_EQ(frame_type(*f), MSG_PARAM_PUSH);
        ids.push_back(util_load16_be(&(*f)[3]));
    }
    // Only the step between two pushes is tested, because the id at which the turn starts is not
    // fixed here.
    EXPECT_EQ(ids[1], ids[0] + 1);
}

// Every meter word in one push per period, each level moving within the meters' range.
TEST_F(udp_sim, MeterRatePushesEveryMeterWordMoving)
{
    start({"--meter-rate", "100"});
    ASSERT_FALSE(read_values({0}).empty());
    // The push must hold exactly these 20 ids in this order: 13 from 2 to 14 and 7 from 41 to 47.
    std::vector<uint16_t> expected_ids;
    for (uint16_t id = 2; id <= 14; ++id)
        expected_ids.push_back(id);
    for (uint16_t id = 41; id <= 47; ++id)
        expected_ids.push_back(id);
    std::vector<std::vector<uint16_t>> pushes;
    while (pushes.size() < 2) {
        auto f = client.recv();
        ASSERT_TRUE(f.has_value());
        ASSERT_EQ(frame_type(*f), MSG_PARAM_PUSH);
        const bytes_t p = frame_payload(*f);
        std::vector<uint16_t> ids;
        std::vector<uint16_t> values;
        for (size_t at = 0; at + 4 <= p.size(); at += 4) {
            ids.push_back(util_load16_be(&p[at]));
            values.push_back(util_load16_be(&p[at + 2]));
        }
        ASSERT_EQ(ids, expected_ids);
        for (size_t i = 0; i < values.size(); ++i) {
            // An effect return's meter word carries its level in the low byte only.
            const bool two = ids[i] != 41 && ids[i] != 42;
            for (int32_t half = 0; half < (two ? 2 : 1); ++half) {
                // Half 0 is the low byte and half 1 the high byte. The cast makes the byte signed:
                // 0xD8 is -40 and 0x10 is 16, the two ends of the range.
                const auto level = static_cast<int8_t>(values[i] >> (8 * half));
                EXPECT_GE(level, -40) << "meter word " << ids[i];
                EXPECT_LE(level, 16) << "meter word " << ids[i];
            }
        }
        pushes.push_back(values);
    }
    // Whole words are compared, so for a word with two levels it is enough that one of them moved
    // between the pushes.
    for (size_t i = 0; i < expected_ids.size(); ++i)
        EXPECT_NE(pushes[0][i], pushes[1][i]) << "meter word " << expected_ids[i];
}

// One request and its answer. In a read, a key with nothing after its "=" asks for the value.
struct kv_step_t {
    uint8_t type;
    std::string text;
    std::string reply;  // the reply text, of the same type
};

TEST_F(udp_sim, KeyValueReadsWritesAndCommands)
{
    start();
    // The steps share one simulator and their order matters. The password starts empty, so CHGPWD
    // with PWD=wrong fails and with an empty PWD sets 1234; after that CHGLOCK is refused with the
    // empty password and accepted with 1234. A plain write is answered with its own text even when
    // nothing is stored: FW_VER=9.9 is echoed, yet the next read still gives 1.0.0. An unknown key
    // reads as empty, and PWD reads as empty although one is set.
    const std::vector<kv_step_t> steps = {
        {MSG_KV_READ, "DEVNAME=", "DEVNAME=unnamed\n"},
        {MSG_KV_READ, "DEVNAME=\nFW_VER=\nFW_BUILD=", "DEVNAME=unnamed\nFW_VER=1.0.0\nFW_BUILD=sim\n"},
        {MSG_KV_READ, "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=\n", "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=OFF\nRESULT=OK\n"},
        {MSG_KV_WRITE, "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=ON", "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=ON\nRESULT=OK\n"},
        {MSG_KV_WRITE, "CMD=CHGPWD\nPWD=wrong\nNEWPWD=1234", "CMD=CHGPWD\nRESULT=ERR\n"},
        {MSG_KV_WRITE, "CMD=CHGPWD\nPWD=\nNEWPWD=1234", "CMD=CHGPWD\nRESULT=OK\n"},
        {MSG_KV_WRITE, "CMD=CHGLOCK\nPWD=\nLOCK=ON", "CMD=CHGLOCK\nRESULT=ERR\n"},
        {MSG_KV_WRITE, "CMD=CHGLOCK\nPWD=1234\nLOCK=ON", "CMD=CHGLOCK\nRESULT=OK\n"},
        {MSG_KV_READ, "LOCK=\nPWD=", "LOCK=ON\nPWD=\n"},
        {MSG_KV_WRITE, "ETH_DHCP=off\nETH_IP=10.0.0.5\n", "ETH_DHCP=off\nETH_IP=10.0.0.5\n"},
        {MSG_KV_READ, "ETH_DHCP=\nETH_IP=\nNO_SUCH_KEY=\n", "ETH_DHCP=off\nETH_IP=10.0.0.5\nNO_SUCH_KEY=\n"},
        {MSG_KV_WRITE, "FW_VER=9.9", "FW_VER=9.9"},
        {MSG_KV_READ, "FW_VER=", "FW_VER=1.0.0\n"},
        {MSG_KV_WRITE, "CMD=BOGUS", "CMD=BOGUS\nRESULT=ERR\n"},
    };
    for (const kv_step_t &s : steps) {
        SCOPED_TRACE(s.text);
        bytes_t r = ask(make_frame(s.type, text_bytes(s.text)));
        EXPECT_EQ(frame_type(r), s.type);
        EXPECT_EQ(frame_text(r), s.reply);
    }
    EXPECT_EQ(read_values({3085}), (std::vector<uint16_t>{1}));
}

TEST_F(udp_sim, DeviceNameWrittenByKeyValueIsTheIdentityName)
{
    start();
    // A plain write is echoed as it came, so the reply has no line end here, unlike the reply to a
    // read.
    ASSERT_EQ(frame_text(ask(make_frame(MSG_KV_WRITE, text_bytes("DEVNAME=Vellanto")))), "DEVNAME=Vellanto");
    bytes_t r = ask(IDENTITY_REQUEST);
    ASSERT_GT(r.size(), 10u);
    EXPECT_EQ(std::string(r.begin() + MSG_DEVICE_INFO_NAME_AT, r.end() - 2), "Vellanto");
}

TEST_F(udp_sim, FactoryResetCodeRestoresDefaultsAndReportsReset)
{
    start();
    // ask() waits for the acknowledgement, so both changes are in place before the reset; the
    // replies themselves are not looked at.
    ask(make_frame(MSG_PARAM_WRITE, words({100, 9})));
    ask(make_frame(MSG_KV_WRITE, text_bytes("DEVNAME=Changed")));
    const bytes_t reset = make_frame(MSG_PARAM_WRITE, words({REQ_FACTORY_RESET_PARAM, REQ_FACTORY_RESET_CODE}));
    EXPECT_EQ(ask(reset), reset);
    // The reset brings two datagrams: first the echo of the write, which ask() took, then this
    // notice that the client did not ask for.
    bytes_t notice = client.recv().value_or(bytes_t{});
    EXPECT_EQ(frame_type(notice), MSG_KV_WRITE);
    EXPECT_EQ(frame_text(notice), "CMD=RESET\nRESULT=OK\n");
    // The parameter that took the reset code is back at its default too, so the code does not stay
    // behind as a value.
    EXPECT_EQ(read_values({100, REQ_FACTORY_RESET_PARAM}),
              (std::vector<uint16_t>{default_of(100), default_of(REQ_FACTORY_RESET_PARAM)}));
    EXPECT_EQ(frame_text(ask(make_frame(MSG_KV_READ, text_bytes("DEVNAME=")))), "DEVNAME=unnamed\n");
}

TEST_F(udp_sim, SceneSaveThenCallRestoresValuesAndChannelNames)
{
    start();
    ask(make_frame(MSG_PARAM_WRITE, words({100, 5})));
    ask(make_frame(MSG_CHAN_NAME_WRITE, {0, 'K', 'i', 'c', 'k'}));
    // Scene 3 now holds the value 5 and the name Kick. The 9 and Snare written next are only there
    // to be undone by the call.
    EXPECT_EQ(ask(make_frame(MSG_SCENE_SAVE, {3})), make_frame(MSG_SCENE_SAVE, {3}));
    ask(make_frame(MSG_PARAM_WRITE, words({100, 9})));
    ask(make_frame(MSG_CHAN_NAME_WRITE, {0, 'S', 'n', 'a', 'r', 'e'}));
    EXPECT_EQ(ask(make_frame(MSG_SCENE_CALL, {3})), make_frame(MSG_SCENE_CALL, {3}));
    // Id 2971 holds the number of the scene called last, here 3.
    EXPECT_EQ(read_values({100, 2971}), (std::vector<uint16_t>{5, 3}));
    EXPECT_EQ(ask(make_frame(MSG_CHAN_NAME_READ, {0})), make_frame(MSG_CHAN_NAME_READ, {0, 'K', 'i', 'c', 'k'}));
}

TEST_F(udp_sim, NamesAreStoredCutAndOutOfRangeIsNotAnswered)
{
    start();
    const std::string long_name(40, 'n');
    // The first payload byte is the scene number and the name follows. The acknowledgement repeats
    // only the number, so the cut shows only when the name is read back: one byte of number and
    // MSG_NAME_MAX of name.
    bytes_t write = {5};
    write.insert(write.end(), long_name.begin(), long_name.end());
    EXPECT_EQ(ask(make_frame(MSG_SCENE_NAME_WRITE, write)), make_frame(MSG_SCENE_NAME_WRITE, {5}));
    EXPECT_EQ(frame_payload(ask(make_frame(MSG_SCENE_NAME_READ, {5}))).size(), 1u + MSG_NAME_MAX);
    EXPECT_EQ(frame_text(ask(make_frame(MSG_SCENE_NAME_READ, {1}))), std::string("\x01") + "Scene1");
    EXPECT_EQ(ask(make_frame(MSG_CHAN_NAME_WRITE, {59, 'V', 'o', 'x'})), make_frame(MSG_CHAN_NAME_WRITE, {59}));
    EXPECT_EQ(ask(make_frame(MSG_CHAN_NAME_READ, {59})), make_frame(MSG_CHAN_NAME_READ, {59, 'V', 'o', 'x'}));

    // Each of these is just outside its range: scenes 17 and 0, and 60, where 59 was accepted
    // above.
    for (const bytes_t &f : {make_frame(MSG_SCENE_NAME_READ, {17}), make_frame(MSG_SCENE_CALL, {0}),
                             make_frame(MSG_CHAN_NAME_READ, {60}), make_frame(MSG_XFER_TEXT_READ, {1, 60})})
        ASSERT_TRUE(client.send_to(f, sim.udp_port));
    std::string s = stats();
    // Each of the five requests above got one frame, so 9 came in and 5 went out. Counting this
    // way needs no wait for four timeouts.
    EXPECT_EQ(stat_of(s, "rx_frames"), stat_of(s, "tx_frames") + 4);
    EXPECT_FALSE(client.pending());
}

TEST_F(udp_sim, SceneTransferStagesUntilCommit)
{
    start();
    std::vector<uint16_t> values;
    for (uint16_t i = 0; i < 20; ++i)
        values.push_back(static_cast<uint16_t>(500 + i));
    // The payload is the scene, the number of values, the first id and then the values. 20 values
    // from 3400 run past the last id, 3412, but the acknowledgement still says 20.
    bytes_t data_write = {2, 20};
    bytes_t start_word = words({3400});
    data_write.insert(data_write.end(), start_word.begin(), start_word.end());
    bytes_t vals = words(values);
    data_write.insert(data_write.end(), vals.begin(), vals.end());
    EXPECT_EQ(ask(make_frame(MSG_XFER_DATA_WRITE, data_write)), make_frame(MSG_XFER_DATA_WRITE, {2, 20, 0x0D, 0x48}));
    EXPECT_EQ(ask(make_frame(MSG_XFER_TEXT_WRITE, {2, 7, 'B', 'a', 's', 's'})), make_frame(MSG_XFER_TEXT_WRITE, {2, 7}));
    EXPECT_EQ(ask(make_frame(MSG_XFER_NAME_WRITE, {2, 'L', 'i', 'v', 'e'})), make_frame(MSG_XFER_NAME_WRITE, {2}));

    // 0x0D48 is 3400. 60 values are asked for, but only 3412 - 3400 + 1 = 13 exist, and the count
    // byte of the reply says so.
    const bytes_t data_read = make_frame(MSG_XFER_DATA_READ, {2, 60, 0x0D, 0x48});
    bytes_t before = frame_payload(ask(data_read));
    ASSERT_EQ(before.size(), 4u + 2 * 13);
    EXPECT_EQ(before[1], 13);
    // The new values have been acknowledged but not committed, so the scene still reads as its
    // default.
    EXPECT_EQ(util_load16_be(&before[4]), default_of(3400));

    EXPECT_EQ(ask(make_frame(MSG_XFER_COMMIT, {2})), make_frame(MSG_XFER_COMMIT, {2}));
    bytes_t after = frame_payload(ask(data_read));
    ASSERT_EQ(after.size(), 4u + 2 * 13);
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(util_load16_be(&after[4 + 2 * i]), values[i]);
    EXPECT_EQ(ask(make_frame(MSG_XFER_TEXT_READ, {2, 7})), make_frame(MSG_XFER_TEXT_READ, {2, 7, 'B', 'a', 's', 's'}));
    EXPECT_EQ(ask(make_frame(MSG_XFER_NAME_READ, {2})), make_frame(MSG_XFER_NAME_READ, {2, 'L', 'i', 'v', 'e'}));
    // The committed transfer name is also the scene's ordinary name.
    EXPECT_EQ(ask(make_frame(MSG_SCENE_NAME_READ, {2})), make_frame(MSG_SCENE_NAME_READ, {2, 'L', 'i', 'v', 'e'}));

    // The commit changed the stored scene; only the call brings it into the live parameters. The
    // last id gets the 13th value, 500 + 12 = 512.
    ask(make_frame(MSG_SCENE_CALL, {2}));
    EXPECT_EQ(read_values({3400, 3412}), (std::vector<uint16_t>{500, 512}));
}

TEST_F(udp_sim, PanelUpdatesAreEchoedAndMediaCommandsGetAStatus)
{
    start();
    const bytes_t leds = make_frame(MSG_SURFACE_UPDATE, words({66, 1000, 98, 1}));
    EXPECT_EQ(ask(leds), leds);
    bytes_t status = ask(make_frame(MSG_MEDIA_CMD, {0x01, 0x00, 0xD0}));
    EXPECT_EQ(frame_type(status), MSG_MEDIA_STATUS);
    EXPECT_EQ(status.size(), static_cast<size_t>(MSG_MEDIA_STATUS_LEN));
    bytes_t wifi = ask(make_frame(MSG_WIFI_SCAN, {}));
    // The names are separated by zero bytes, so the length must be given or the string would end
    // after Studio: 1 + 7 + 9 + 6 = 23. The first byte is the number of names.
    EXPECT_EQ(frame_text(wifi), std::string("\x03Studio\0Stage-5G\0Guest\0", 23));
}

} // namespace
} // namespace simtest
