// Request builders: every frame is built in the shared frame buffer, payload in place
// at offset 3, and handed to the transport at once.
#include "app/protocol/request.h"

#include <cstring>
#include <string_view>

#include "app/protocol/msg_type.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"

// Turns each request into payload bytes and passes them to sync_send_frame before returning, so no
// state of a plain request is left behind. The scene transfer requests also store the scene and,
// where there is one, the start or text index, and clear their bit in scene_xfer_done before
// sending. scene_xfer_num is shared by all of them, so only one scene can be in transfer at a
// time, and a second request of the same kind replaces the key of the first.
uint8_t scene_xfer_num = 0;
uint16_t scene_xfer_read_start = 0;
uint16_t scene_xfer_write_start = 0;
uint8_t scene_xfer_text_read_index = 0;
uint8_t scene_xfer_text_write_index = 0;
uint8_t scene_xfer_done = 0;
std::array<uint16_t, PARAM_COUNT> scene_xfer_values{};
std::array<std::array<char, SCENE_XFER_TEXT_SIZE>, SCENE_XFER_TEXT_COUNT> scene_xfer_texts{};
std::array<char, SCENE_XFER_NAME_SIZE> scene_xfer_name{};

namespace {

constexpr int32_t REQ_PAYLOAD_AT = 3;

// Sent without the length check of req_kv_send, so an entry that grows must be kept within
// MSG_KV_READ_MAX by hand; the longest is now 81 bytes. The lengths come from the string_view, so
// no terminator goes out.
constexpr std::array<std::string_view, 3> REQ_NETWORK_READS = {
    "ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n",
    "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n",
    "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n",
};

uint8_t *req_payload()
{
    return frame_buf + REQ_PAYLOAD_AT;
}

// A key=value text as the payload of type; nothing when it is longer than max_len.
void req_kv_send(uint8_t type, const char *text, int32_t max_len)
{
    if (!text)
        return;
    size_t len = std::strlen(text);
    if (len > static_cast<size_t>(max_len))
        return;
    // memmove, because a caller's text may itself lie in the shared frame buffer and overlap the
    // payload.
    std::memmove(req_payload(), text, len);
    sync_send_frame(type, static_cast<int32_t>(len));
}

// The head_len payload bytes already in place, then up to max_len bytes of a terminated
// text without its terminator.
void req_send_with_text(uint8_t type, int32_t head_len, const char *text, size_t max_len)
{
    // Bounding the length by max_len keeps the read inside a slot that has no terminator; the
    // callers pass the slot size less one, so a text sends at most 31 bytes and a name at most 49.
    size_t len = strnlen(text, max_len);
    std::memcpy(req_payload() + head_len, text, len);
    sync_send_frame(type, head_len + static_cast<int32_t>(len));
}

} // namespace

void req_write_param(uint16_t id, uint16_t value)
{
    uint8_t *p = req_payload();
    // Both numbers go out high byte first: id 3085 (0x0C0D) with value 1 becomes 0C 0D 00 01.
    util_store16_be(p, id);
    util_store16_be(p + 2, value);
    sync_send_frame(MSG_PARAM_WRITE, 4);
}

void req_factory_reset()
{
    req_write_param(REQ_FACTORY_RESET_PARAM, REQ_FACTORY_RESET_CODE);
}

void req_kv_read(const char *text)
{
    req_kv_send(MSG_KV_READ, text, MSG_KV_READ_MAX);
}

void req_kv_write(const char *text)
{
    req_kv_send(MSG_KV_WRITE, text, MSG_KV_WRITE_MAX);
}

void req_network_read()
{
    for (std::string_view text : REQ_NETWORK_READS) {
        std::memcpy(req_payload(), text.data(), text.size());
        sync_send_frame(MSG_KV_READ, static_cast<int32_t>(text.size()));
    }
}

void req_device_info()
{
    req_payload()[0] = 0;
    sync_send_frame(MSG_DEVICE_INFO, 1);
}

void req_wifi_scan()
{
    sync_send_frame(MSG_WIFI_SCAN, 0);
}

void req_xfer_data_read(uint8_t scene, uint16_t start, uint8_t count)
{
    scene_xfer_num = scene;
    scene_xfer_read_start = start;
    // Cleared before the frame leaves, so a bit seen set later belongs to a reply to this request
    // and not to an earlier one.
    scene_xfer_done &= ~SCENE_XFER_DONE_DATA_READ;
    uint8_t *p = req_payload();
    p[0] = scene;
    p[1] = count;
    util_store16_be(p + 2, start);
    sync_send_frame(MSG_XFER_DATA_READ, 4);
}

void req_xfer_text_read(uint8_t scene, uint8_t index)
{
    scene_xfer_num = scene;
    scene_xfer_text_read_index = index;
    scene_xfer_done &= ~SCENE_XFER_DONE_TEXT_READ;
    uint8_t *p = req_payload();
    p[0] = scene;
    p[1] = index;
    sync_send_frame(MSG_XFER_TEXT_READ, 2);
}

void req_xfer_name_read(uint8_t scene)
{
    scene_xfer_num = scene;
    scene_xfer_done &= ~SCENE_XFER_DONE_NAME_READ;
    req_payload()[0] = scene;
    sync_send_frame(MSG_XFER_NAME_READ, 1);
}

void req_xfer_data_write(uint8_t scene, uint16_t start, uint8_t count)
{
    scene_xfer_num = scene;
    scene_xfer_write_start = start;
    scene_xfer_done &= ~SCENE_XFER_DONE_DATA_WRITE;
    // Tested after the bookkeeping, so a count that is too large still moves the keys and clears
    // the flag, but no frame goes out.
    if (count > MSG_XFER_DATA_MAX)
        return;
    uint8_t *p = req_payload();
    p[0] = scene;
    p[1] = count;
    util_store16_be(p + 2, start);
    // Value i sits at payload offset 4 + 2 * i, after scene, count and start: 3 values from start
    // 10 take ids 10 to 12 and make a payload of 10 bytes. The id is held in 32 bits, so it cannot
    // wrap past 65535 back to low ids.
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = start + i;
        uint16_t value = index <= PARAM_ID_LAST ? scene_xfer_values[static_cast<size_t>(index)] : 0;
        util_store16_be(p + 4 + 2 * i, value);
    }
    sync_send_frame(MSG_XFER_DATA_WRITE, 4 + 2 * count);
}

void req_xfer_text_write(uint8_t scene, uint8_t index)
{
    scene_xfer_num = scene;
    scene_xfer_text_write_index = index;
    scene_xfer_done &= ~SCENE_XFER_DONE_TEXT_WRITE;
    if (index >= SCENE_XFER_TEXT_COUNT)
        return;
    uint8_t *p = req_payload();
    p[0] = scene;
    p[1] = index;
    req_send_with_text(MSG_XFER_TEXT_WRITE, 2, scene_xfer_texts[index].data(), SCENE_XFER_TEXT_SIZE - 1);
}

void req_xfer_name_write(uint8_t scene)
{
    scene_xfer_num = scene;
    scene_xfer_done &= ~SCENE_XFER_DONE_NAME_WRITE;
    req_payload()[0] = scene;
    req_send_with_text(MSG_XFER_NAME_WRITE, 1, scene_xfer_name.data(), SCENE_XFER_NAME_SIZE - 1);
}

void req_xfer_commit(uint8_t scene)
{
    scene_xfer_num = scene;
    scene_xfer_done &= ~SCENE_XFER_DONE_COMMIT;
    req_payload()[0] = scene;
    sync_send_frame(MSG_XFER_COMMIT, 1);
}
