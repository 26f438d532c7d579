// Discovery of the mixers: broadcast addresses from the adapter list, the identity request,
// and the acceptance of replies read from the discovery's socket.
#include "app/protocol/discovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "app/model/names.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply.h"

namespace {

// Sends the identity request to every broadcast address from the unbound socket.
void discovery_send_requests(int sock)
{
    // Room for the smallest frame plus the single payload byte. The frame is built once and the
    // same bytes go to every address.
    uint8_t req[FRAME_MIN_LEN + 1];
    const uint8_t payload = 0;
    const int32_t n = frame_build(req, sizeof req, MSG_DEVICE_INFO, &payload, 1);
    for (uint32_t addr : discovery_broadcast_addrs()) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(link_udp_port);
        to.sin_addr.s_addr = addr;
        // The result is not looked at: an adapter that refuses the send does not stop the others,
        // and its line is printed all the same.
        sendto(sock, req, static_cast<size_t>(n), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        std::printf("discover %s\n", discovery_ip_text(addr).c_str());
    }
}

} // namespace

std::string discovery_ip_text(uint32_t ip)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = ip;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::vector<uint32_t> discovery_broadcast_addrs()
{
    std::vector<uint32_t> out;
    ifaddrs *list = nullptr;
    // Without an adapter list no request goes out, yet discovery_start still returns its socket.
    if (getifaddrs(&list) != 0)
        return out;
    std::set<std::string> seen;
    for (ifaddrs *it = list; it; it = it->ifa_next) {
        // The list has an entry per address, not per adapter, and an entry without an address
        // carries a null pointer.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_BROADCAST) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        // Placed after the filters, so that an adapter's IPv6 entry does not use up its name
        // before the IPv4 entry comes.
        if (!seen.insert(it->ifa_name).second)
            continue;
        const uint32_t ip = reinterpret_cast<const sockaddr_in *>(it->ifa_addr)->sin_addr.s_addr;
        if (ip == 0)
            continue;
        out.push_back(htonl((ntohl(ip) & 0xFFFFFF00u) | 0xFFu));
    }
    freeifaddrs(list);
    return out;
}

bool discovery_accept_reply(std::vector<devlist_entry_t> &table, uint32_t ip, const uint8_t *bytes, int32_t n)
{
    if (n < 1 || !frame_check(bytes, n))
        return false;
    // Byte 1 is the index of the checksum, so the payload ends just before it; a frame too short
    // to hold the type byte is refused.
    const int32_t crc_at = bytes[1];
    if (crc_at <= MSG_DEVICE_INFO_TYPE_AT || bytes[2] != MSG_DEVICE_INFO)
        return false;
    const uint16_t code = static_cast<uint16_t>(bytes[MSG_DEVICE_INFO_CODE_AT] << 8 | bytes[MSG_DEVICE_INFO_CODE_AT + 1]);
    if (code != device_code || bytes[MSG_DEVICE_INFO_TYPE_AT] != device_type)
        return false;
    // Devices are told apart by address alone. A second reply from one address is dropped, and the
    // name from the first stays.
    if (std::any_of(table.begin(), table.end(), [ip](const devlist_entry_t &e) { return e.ip == ip; }))
        return false;
    if (static_cast<int32_t>(table.size()) >= DISCOVERY_MAX_DEVICES)
        return false;

    devlist_entry_t entry{};
    entry.ip = ip;
    const char *name = reinterpret_cast<const char *>(bytes) + MSG_DEVICE_INFO_NAME_AT;
    // Zero or negative when the frame ends before the name; the length is then 0 and the device is
    // listed with an empty name. The bound also keeps checksum bytes out of a name that has no
    // terminator.
    const int32_t room = crc_at - MSG_DEVICE_INFO_NAME_AT;
    const int32_t len = room > 0 ? static_cast<int32_t>(strnlen(name, static_cast<size_t>(room))) : 0;
    // Lengths are compared first, so only the exact 7 bytes match: "unnamed2" has 8 and keeps its
    // own name.
    if (len == static_cast<int32_t>(std::strlen(DISCOVERY_UNNAMED)) &&
        std::memcmp(name, DISCOVERY_UNNAMED, static_cast<size_t>(len)) == 0) {
        std::snprintf(entry.name, sizeof entry.name, "%s", REPLY_PRODUCT_NAME);
    } else {
        // The copy adds no terminator: it relies on the zeroed entry and on names_cut keeping at
        // most 31 of the 32 bytes.
        const int32_t keep = names_cut(name, len);
        std::memcpy(entry.name, name, static_cast<size_t>(keep));
    }
    table.push_back(entry);
    return true;
}

int discovery_start()
{
    const int sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock < 0)
        return -1;
    const int on = 1;
    // Linux refuses a send to a broadcast address unless this option is set, so it comes before
    // the requests.
    setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    discovery_send_requests(sock);
    return sock;
}

discovery_rx_t discovery_receive(int sock, std::vector<devlist_entry_t> &table, int32_t *received)
{
    int32_t count = 0;
    // Also the result when the batch limit ends the loop; a count of DISCOVERY_RX_BATCH means that
    // more may already be waiting.
    discovery_rx_t result = DISCOVERY_RX_WAITING;
    uint8_t rx[DISCOVERY_RX_SIZE];
    while (count < DISCOVERY_RX_BATCH) {
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t n = recvfrom(sock, rx, sizeof rx, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &from_len);
        if (n < 0) {
            // An empty socket or an interrupting signal only ends this round. An empty datagram
            // gives n = 0, so it is counted and then refused.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                result = DISCOVERY_RX_FAILED;
            break;
        }
        ++count;
        discovery_accept_reply(table, from.sin_addr.s_addr, rx, static_cast<int32_t>(n));
        // Tested after each datagram, so a table that is already full on entry is reported only
        // once one has been read.
        if (static_cast<int32_t>(table.size()) >= DISCOVERY_MAX_DEVICES) {
            result = DISCOVERY_RX_FULL;
            break;
        }
    }
    if (received)
        *received = count;
    return result;
}

void discovery_stop(int sock)
{
    if (sock >= 0)
        close(sock);
}
