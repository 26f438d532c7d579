// Discovery of the mixers on the local network: the identity request broadcast on every
// network adapter that can broadcast, and the rules by which a reply enters the table of
// devices found. The caller owns the socket's waiting (timers, a read notifier): these calls
// never block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t DISCOVERY_MAX_DEVICES = 256;
constexpr int32_t DISCOVERY_NAME_SIZE = 32;
// Largest datagram read; a longer one is cut to its first DISCOVERY_RX_SIZE bytes. The frame
// check looks only at the frame that the length byte announces, so a longer datagram that begins
// with a valid reply is accepted and its other bytes are ignored.
constexpr int32_t DISCOVERY_RX_SIZE = 256;
// Most datagrams one discovery_receive reads: a peer that floods the socket cannot hold the
// caller; the rest wait in the socket for the next call.
constexpr int32_t DISCOVERY_RX_BATCH = 64;
// A reply whose name is exactly this lists the product name instead.
constexpr const char *DISCOVERY_UNNAMED = "unnamed";

// One device found: the sender's IPv4 address (network byte order) and its name.
struct devlist_entry_t {
    uint32_t ip;
    char name[DISCOVERY_NAME_SIZE];
};

// What discovery_receive left behind.
enum discovery_rx_t : uint8_t {
    DISCOVERY_RX_WAITING = 0,  // every waiting datagram was read: more may come
    DISCOVERY_RX_FULL = 1,     // the table holds DISCOVERY_MAX_DEVICES devices
    DISCOVERY_RX_FAILED = 2,   // the socket failed: nothing more will come
};

// The broadcast addresses (network byte order) the identity request goes to: a.b.c.255 for
// every IPv4 adapter that is up and can broadcast (the loopback adapter is not one), once per
// adapter.
std::vector<uint32_t> discovery_broadcast_addrs();
// Applies the acceptance rules to one received datagram from sender ip and enters the device
// into table; true when it was entered.
bool discovery_accept_reply(std::vector<devlist_entry_t> &table, uint32_t ip, const uint8_t *bytes, int32_t n);
// Opens the unbound UDP socket of one discovery and sends the identity request from it to
// every broadcast address on the link's UDP port, printing "discover a.b.c.255" for each.
// The socket (its replies arrive there), or -1 when none could be made.
int discovery_start();
// Reads the datagrams waiting in sock (at most DISCOVERY_RX_BATCH) without blocking and offers
// each to discovery_accept_reply; *received counts the datagrams read, accepted or not.
discovery_rx_t discovery_receive(int sock, std::vector<devlist_entry_t> &table, int32_t *received);
// Closes a socket of discovery_start (nothing for -1).
void discovery_stop(int sock);
// The dotted-decimal text of an IPv4 address in network byte order.
std::string discovery_ip_text(uint32_t ip);
