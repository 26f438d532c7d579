// Fuzz target of the discovery replies: datagrams from the network offered to the acceptance
// rules of the device list's table, one discovery per input. The input is a list of records:
// a flags byte, the sender (16 bits, so senders repeat and the table can fill), a length and
// that many bytes. Flag bit 0 frames the bytes as an identity reply with a good checksum (bit 1
// also puts the supported model's code and type in place), so the fuzzer reaches the name
// rules without guessing checksums; bit 2 offers the datagram again from as many following
// senders as the next byte says, so that the table's limit is reached.
// Properties: the table never holds more than 256 devices and never one address twice; a
// datagram enters at most one device, at the end, with its sender's address; every name is
// terminated within its 32 bytes and is the product name for "unnamed", else a whole-character
// prefix of the text the reply carries from its name field on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/model/names.h"
#include "app/protocol/discovery.h"
#include "app/protocol/frame.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/reply.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint8_t FUZZ_DISCOVERY_FRAME = 1;
constexpr uint8_t FUZZ_DISCOVERY_MODEL = 2;
constexpr uint8_t FUZZ_DISCOVERY_REPEAT = 4;
constexpr uint32_t FUZZ_DISCOVERY_NET = 0x0A4D0000;  // 10.77.0.0, senders below it

// The datagram of one record: the bytes as they are, or framed as an identity reply.
std::vector<uint8_t> fuzz_discovery_datagram(uint8_t flags, const uint8_t *bytes, size_t n)
{
    if (!(flags & FUZZ_DISCOVERY_FRAME))
        return {bytes, bytes + n};
    std::vector<uint8_t> payload(bytes, bytes + std::min<size_t>(n, FRAME_MAX_PAYLOAD));
    if ((flags & FUZZ_DISCOVERY_MODEL) && payload.size() >= 4) {
        // Payload byte k is frame byte k + 3.
        payload[MSG_DEVICE_INFO_CODE_AT - 3] = static_cast<uint8_t>(MSG_DEVICE_CODE >> 8);
        payload[MSG_DEVICE_INFO_CODE_AT - 2] = static_cast<uint8_t>(MSG_DEVICE_CODE & 0xFF);
        payload[MSG_DEVICE_INFO_TYPE_AT - 3] = MSG_DEVICE_TYPE;
    }
    std::vector<uint8_t> frame(FRAME_MAX_LEN);
    const int32_t len = frame_build(frame.data(), FRAME_MAX_LEN, MSG_DEVICE_INFO, payload.data(),
                                    static_cast<uint8_t>(payload.size()));
    frame.resize(static_cast<size_t>(len > 0 ? len : 0));
    return frame;
}

// The name an accepted reply carries: from the name field up to its first zero byte or the
// frame's checksum (at the offset its length byte gives; bytes after the frame are not its own).
std::string fuzz_discovery_name(const std::vector<uint8_t> &d)
{
    const size_t end = d[1];
    std::string name;
    for (size_t i = MSG_DEVICE_INFO_NAME_AT; i < end && d[i] != 0; ++i)
        name.push_back(static_cast<char>(d[i]));
    return name;
}

void fuzz_discovery_offer(std::vector<devlist_entry_t> &table, uint32_t ip, const std::vector<uint8_t> &d)
{
    const size_t before = table.size();
    const bool known = std::any_of(table.begin(), table.end(), [ip](const devlist_entry_t &e) { return e.ip == ip; });
    const bool entered = discovery_accept_reply(table, ip, d.data(), static_cast<int32_t>(d.size()));
    FUZZ_REQUIRE(table.size() == before + (entered ? 1 : 0));
    FUZZ_REQUIRE(table.size() <= static_cast<size_t>(DISCOVERY_MAX_DEVICES));
    if (!entered)
        return;
    FUZZ_REQUIRE(!known);
    FUZZ_REQUIRE(frame_check(d.data(), static_cast<int32_t>(d.size())));
    const devlist_entry_t &e = table.back();
    FUZZ_REQUIRE(e.ip == ip);
    const size_t len = strnlen(e.name, sizeof e.name);
    FUZZ_REQUIRE(len < sizeof e.name);
    const std::string carried = fuzz_discovery_name(d);
    if (carried == DISCOVERY_UNNAMED) {
        FUZZ_REQUIRE(std::strcmp(e.name, REPLY_PRODUCT_NAME) == 0);
    } else {
        FUZZ_REQUIRE(carried.compare(0, len, e.name, len) == 0);
        FUZZ_REQUIRE(static_cast<int32_t>(len) == names_cut(carried.data(), static_cast<int32_t>(carried.size())));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_input_t in{data, size};
    std::vector<devlist_entry_t> table;
    while (in.left >= 4) {
        const uint8_t flags = in.byte();
        const uint32_t sender = in.word();
        std::vector<uint8_t> bytes(in.byte());
        bytes.resize(in.take(bytes.data(), bytes.size()));
        const std::vector<uint8_t> d = fuzz_discovery_datagram(flags, bytes.data(), bytes.size());
        const int32_t times = (flags & FUZZ_DISCOVERY_REPEAT) ? 1 + in.byte() : 1;
        for (int32_t i = 0; i < times; ++i)
            fuzz_discovery_offer(table, FUZZ_DISCOVERY_NET + ((sender + static_cast<uint32_t>(i)) & 0xFFFF), d);
    }
    std::set<uint32_t> addrs;
    for (const devlist_entry_t &e : table)
        FUZZ_REQUIRE(addrs.insert(e.ip).second);
    return 0;
}
