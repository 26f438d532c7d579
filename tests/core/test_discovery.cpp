// Discovery: the acceptance rules of identity replies, the broadcast addresses (only where
// lan0 is the sole broadcast adapter, private_lan.h), and the reading of replies from a socket
// on loopback: what is read, when the table is full, and a failed socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/protocol/discovery.h"
#include "app/protocol/msg_type.h"
#include "tests/support/frames.h"
#include "tests/support/private_lan.h"

namespace {

using bytes = frame_bytes_t;

// Checks how identity replies become entries of the device list, first by handing frames straight
// to discovery_accept_reply and then by sending datagrams to a loopback socket that
// discovery_receive reads. This helper builds the frames: the device code goes in high byte first,
// then the type, then the name, and each default can be replaced to make a reply that must be
// refused. The table belongs to the caller and grows across calls, which is why duplicates and the
// size limit can be tested. The count of datagrams read is separate from the number of devices
// listed.
bytes reply(const std::string &name, uint16_t code = MSG_DEVICE_CODE, uint8_t type = MSG_DEVICE_TYPE,
            uint8_t msg = MSG_DEVICE_INFO)
{
    bytes p = {0, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), type, 0};
    for (const uint8_t c : text_bytes(name))
        p.push_back(c);
    return make_frame(msg, p);
}

uint32_t ip(const char *text)
{
    // The result is in network byte order, the form in which the table keeps addresses.
    return inet_addr(text);
}

TEST(DiscoveryAccept, Rules)
{
    std::vector<devlist_entry_t> table;
    struct {
        bytes frame;
        uint32_t from;
        bool accepted;
        const char *name;
    } cases[] = {
        {reply("Desk"), ip("10.0.0.2"), true, "Desk"},
        {reply("Other"), ip("10.0.0.2"), false, nullptr},
        {reply("unnamed"), ip("10.0.0.3"), true, "Vellanto"},
        {reply("unnamed2"), ip("10.0.0.4"), true, "unnamed2"},
        {reply(""), ip("10.0.0.5"), true, ""},
        {reply(std::string(40, 'x')), ip("10.0.0.6"), true, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {reply(std::string(30, 'a') + "\xC3\xA9"), ip("10.0.0.7"), true, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {reply(std::string(29, 'a') + "\xE4\xB8"), ip("10.0.0.13"), true, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {reply("M", 0xE002), ip("10.0.0.8"), false, nullptr},
        {reply("M", MSG_DEVICE_CODE, 0x24), ip("10.0.0.9"), false, nullptr},
        {reply("M", MSG_DEVICE_CODE, MSG_DEVICE_TYPE, MSG_PARAM_READ), ip("10.0.0.10"), false, nullptr},
        {bytes{0x80, 0x10, 0x00}, ip("10.0.0.11"), false, nullptr},
    };
    // A name keeps at most 31 bytes and never ends in a partial UTF-8 character. 40 letters are
    // cut to 31; 30 letters plus a two-byte character make 32, so the whole character goes and 30
    // remain; 29 letters plus two bytes of a three-byte character would fit but are still trimmed
    // to 29. Only the exact name "unnamed" is replaced by the default, not "unnamed2", and an
    // empty name stays empty.
    for (auto &c : cases) {
        const size_t before = table.size();
        EXPECT_EQ(discovery_accept_reply(table, c.from, c.frame.data(), static_cast<int32_t>(c.frame.size())),
                  c.accepted);
        if (c.accepted) {
            ASSERT_EQ(table.size(), before + 1);
            EXPECT_STREQ(table.back().name, c.name);
            EXPECT_EQ(table.back().ip, c.from);
        }
    }
    bytes corrupt = reply("Bad");
    // One flipped bit in the last byte spoils the frame. The address has not been used before, so
    // the refusal can only come from the frame.
    corrupt.back() ^= 1;
    EXPECT_FALSE(discovery_accept_reply(table, ip("10.0.0.12"), corrupt.data(), static_cast<int32_t>(corrupt.size())));
    EXPECT_STREQ(table[0].name, "Desk") << "the first reply of an address wins";

    std::vector<devlist_entry_t> full;
    const bytes r = reply("D");
    for (uint32_t i = 0; i < 257; ++i)
        discovery_accept_reply(full, htonl(0x0A000000u + i), r.data(), static_cast<int32_t>(r.size()));
    EXPECT_EQ(full.size(), 256u) << "the 257th device is not listed";
}

using DiscoveryAddrs = private_lan_t;

TEST_F(DiscoveryAddrs, OnlyBroadcastAdapters)
{
    // The whole list is compared, so an extra entry, such as one for loopback, fails the test too.
    EXPECT_EQ(discovery_broadcast_addrs(), std::vector<uint32_t>{ip("10.77.0.255")});
}

// A socket on loopback in the place of the discovery's, and datagrams sent to it from given
// loopback addresses.
class DiscoveryReceive : public testing::Test {
protected:
    void SetUp() override
    {
        sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_GE(sock, 0);
        // The port stays 0, which lets the system choose a free one; getsockname then reads it
        // back into the address the senders use.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ip("127.0.0.1");
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        socklen_t len = sizeof to;
        ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr *>(&to), &len), 0);
    }
    void TearDown() override { discovery_stop(sock); }

    void send_from(const char *from, const bytes &frame)
    {
        const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_GE(s, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        // Linux accepts any 127.x.x.x address as a local one, so binding the sender to it makes
        // each datagram look as if it came from another device.
        src.sin_addr.s_addr = ip(from);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&src), sizeof src), 0);
        ASSERT_EQ(sendto(s, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
                  static_cast<ssize_t>(frame.size()));
        close(s);
    }

    // Reads as the device list does on each readiness of the socket, until `datagrams` were
    // read or the reading ends (10 s at most); the datagrams read.
    int32_t receive_until(int32_t datagrams, discovery_rx_t *last)
    {
        int32_t total = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        *last = DISCOVERY_RX_WAITING;
        while (total < datagrams && *last == DISCOVERY_RX_WAITING && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{sock, POLLIN, 0};
            // The short wait of 100 ms brings the loop back to its deadline check when a datagram
            // never arrives.
            if (poll(&pfd, 1, 100) <= 0)
                continue;
            int32_t received = -1;
            *last = discovery_receive(sock, table, &received);
            // The count is added even when the call reports a full table or a failure, as
            // datagrams may have been read before that.
            total += received;
        }
        return total;
    }

    int sock = -1;
    sockaddr_in to{};
    std::vector<devlist_entry_t> table;
};

TEST_F(DiscoveryReceive, ReadsEveryWaitingDatagramAcceptedOrNot)
{
    int32_t received = -1;
    // The socket was not made non-blocking by the fixture, so the reading itself must not wait.
    // The -1 set before shows that the count is written even when it is 0.
    EXPECT_EQ(discovery_receive(sock, table, &received), DISCOVERY_RX_WAITING);
    EXPECT_EQ(received, 0) << "nothing waits: the call returns at once";

    send_from("127.0.0.2", reply("Desk"));
    send_from("127.0.0.3", reply("Alien", 0xE002));
    send_from("127.0.0.2", reply("Again"));
    send_from("127.0.0.4", bytes{0x80, 0x10});
    send_from("127.0.0.5", reply("unnamed"));
    discovery_rx_t last{};
    // All five are counted, but only two are listed: the others have a wrong device code, an
    // address already listed, and a frame that is too short.
    EXPECT_EQ(receive_until(5, &last), 5);
    EXPECT_EQ(last, DISCOVERY_RX_WAITING);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].ip, ip("127.0.0.2"));
    EXPECT_STREQ(table[0].name, "Desk");
    EXPECT_EQ(discovery_ip_text(table[1].ip), "127.0.0.5");
    EXPECT_STREQ(table[1].name, "Vellanto");
}

// A datagram longer than the read is cut to DISCOVERY_RX_SIZE bytes: one that begins with a
// valid reply is listed by that reply, whatever follows it.
TEST_F(DiscoveryReceive, ALongDatagramBeginningWithAReplyIsListed)
{
    bytes long_one = reply("Long");
    // The reply stays at the front and the filler bytes follow it in the same datagram.
    long_one.resize(920, 0xA5);
    send_from("127.0.0.2", long_one);
    discovery_rx_t last{};
    EXPECT_EQ(receive_until(1, &last), 1);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_STREQ(table[0].name, "Long");
}

// A flood of datagrams is read a batch at a time: the caller gets control back between the
// batches, and the next call goes on with the rest.
TEST_F(DiscoveryReceive, AFloodIsReadABatchAtATime)
{
    const int32_t sent = DISCOVERY_RX_BATCH + 10;
    // A single byte is no frame, so these fill the queue without touching the table. The valid
    // reply is sent last and lies behind all of them.
    for (int32_t i = 0; i < sent; ++i)
        send_from("127.0.0.2", bytes{0x55});
    send_from("127.0.0.3", reply("Desk"));
    pollfd pfd{sock, POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 10000), 1);
    int32_t received = -1;
    EXPECT_EQ(discovery_receive(sock, table, &received), DISCOVERY_RX_WAITING);
    // The batch limit counts datagrams read, not devices accepted; otherwise a flood of refused
    // ones would hold the caller in one call.
    EXPECT_EQ(received, DISCOVERY_RX_BATCH);
    EXPECT_TRUE(table.empty());
    discovery_rx_t last{};
    // What remains is the 10 beyond the batch plus the reply, which is 11.
    EXPECT_EQ(receive_until(11, &last), 11);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_STREQ(table[0].name, "Desk");
}

TEST_F(DiscoveryReceive, StopsReadingWhenTheTableIsFull)
{
    const bytes r = reply("D");
    // One place is left free, so the first datagram fills the table and the second meets it full.
    for (uint32_t i = 0; i < DISCOVERY_MAX_DEVICES - 1; ++i)
        discovery_accept_reply(table, htonl(0x0A000000u + i), r.data(), static_cast<int32_t>(r.size()));
    send_from("127.0.0.2", reply("Last"));
    send_from("127.0.0.3", reply("Late"));
    discovery_rx_t last{};
    // Two are asked for but one is read: the full table ends the loop, not the deadline.
    EXPECT_EQ(receive_until(2, &last), 1);
    EXPECT_EQ(last, DISCOVERY_RX_FULL);
    EXPECT_EQ(table.size(), static_cast<size_t>(DISCOVERY_MAX_DEVICES));
    uint8_t rest[DISCOVERY_RX_SIZE];
    pollfd pfd{sock, POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 10000), 1);
    // Reading the socket directly shows that the second datagram is still queued and was not taken
    // and thrown away.
    EXPECT_GT(recv(sock, rest, sizeof rest, MSG_DONTWAIT), 0) << "the late reply was left unread";
}

TEST(DiscoveryReceiveFailure, AFailedSocketEndsTheReading)
{
    std::vector<devlist_entry_t> table;
    int32_t received = -1;
    // An invalid descriptor must give the failed result and not the waiting one, which would keep
    // a caller such as receive_until polling. The count is still set, to 0.
    EXPECT_EQ(discovery_receive(-1, table, &received), DISCOVERY_RX_FAILED);
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(table.empty());
}

} // namespace
