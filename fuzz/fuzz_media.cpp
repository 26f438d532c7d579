// Fuzz target of the media link: status frames and the folder-list records inside them, with
// folder scans started and stopped in between, as the mixer's media unit and the player page
// drive them. The input is a list of operations, each an operation byte and its fields:
//   device-state frame, status frame of any length, raw list chunk, well-formed list record
//   (cut into list chunks), media step after a short or a long wait, scan start, scan stop,
//   a player command (holds the list), a lower folder-node limit (between scans), the number of files
//   after which the player's handler stops the scan.
// After the input the mixer falls silent and the media step runs on until the scan ends.
// Properties: a file is reported for the folder being listed; a scan reports its end exactly
// once, with its file count and a known finish code, and only a started scan does; the node
// count never passes the limit and is 0 whenever no scan runs; every scan ends, by itself,
// within the retries of a silent mixer, with no node leaked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/protocol/media.h"
#include "app/protocol/media_log.h"
#include "app/protocol/media_scan.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/sync_send.h"
#include "fuzz/fuzz_support.h"
#include "platform/linux/posix/plat.h"

namespace {

constexpr uint32_t FUZZ_MEDIA_LONG_WAIT_MS = MEDIA_SCAN_ANSWER_MS + 1;
// Media steps after the input: enough for every record the ring can hold to be answered and
// for the retries of the last request to run out.
constexpr int32_t FUZZ_MEDIA_DRAIN_STEPS = 1000;
constexpr int32_t FUZZ_MEDIA_NAME_MAX = 40;

enum fuzz_media_op_t : uint8_t {
    FUZZ_MEDIA_DEVICE = 0,
    FUZZ_MEDIA_STATUS,
    FUZZ_MEDIA_CHUNK,
    FUZZ_MEDIA_RECORD,
    FUZZ_MEDIA_STEP,
    FUZZ_MEDIA_WAIT,
    FUZZ_MEDIA_START,
    FUZZ_MEDIA_STOP,
    FUZZ_MEDIA_COMMAND,
    FUZZ_MEDIA_LIMIT,
    FUZZ_MEDIA_STOP_AFTER,
    FUZZ_MEDIA_OPS,
};

uint32_t fuzz_media_now = 0;
bool fuzz_media_scanning = false;  // a started scan has not reported its end yet
int32_t fuzz_media_files = 0;      // files reported by the running scan
int32_t fuzz_media_stop_after = 0; // the player stops the scan after this many files (0: never)

uint32_t fuzz_media_tick()
{
    return fuzz_media_now;
}

void fuzz_media_send(const uint8_t *bytes, int32_t length)
{
    FUZZ_REQUIRE(length >= 5 && bytes[0] == 0x80 && bytes[2] == MSG_MEDIA_CMD);
}

void fuzz_media_item_found(const media_node_t *folder, const char *name, uint32_t, uint16_t, uint8_t)
{
    FUZZ_REQUIRE(fuzz_media_scanning && folder && folder == media_state_get()->cur);
    FUZZ_REQUIRE(strnlen(name, MEDIA_NAME_SIZE) < static_cast<size_t>(MEDIA_NAME_SIZE));
    ++fuzz_media_files;
    if (fuzz_media_files == fuzz_media_stop_after)
        media_scan_stop();
}

void fuzz_media_scan_finished(int32_t songs, int32_t code)
{
    FUZZ_REQUIRE(fuzz_media_scanning);
    FUZZ_REQUIRE(!media_scan_running());
    FUZZ_REQUIRE(songs == fuzz_media_files);
    FUZZ_REQUIRE(code >= MEDIA_SCAN_DONE && code <= MEDIA_SCAN_NO_MEMORY);
    fuzz_media_scanning = false;
}

void fuzz_media_playing_file(const char *name, uint32_t, uint16_t)
{
    FUZZ_REQUIRE(strnlen(name, MEDIA_NAME_SIZE) < static_cast<size_t>(MEDIA_NAME_SIZE));
}

void fuzz_media_status_frame(const uint8_t *payload, int32_t length)
{
    uint8_t frame[MSG_MEDIA_STATUS_LEN + 2] = {0x80, MSG_MEDIA_STATUS_LEN - 2, MSG_MEDIA_STATUS};
    std::memcpy(frame + 3, payload, 12);
    media_on_status(frame, length);
}

// The list bytes in status frames of at most ten bytes each.
void fuzz_media_list_bytes(const std::vector<uint8_t> &list)
{
    for (size_t at = 0; at < list.size(); at += MEDIA_CHUNK_MAX) {
        uint8_t payload[12] = {MEDIA_STATUS_LIST_CHUNK};
        const size_t n = std::min<size_t>(MEDIA_CHUNK_MAX, list.size() - at);
        payload[1] = static_cast<uint8_t>(n);
        std::memcpy(payload + 2, list.data() + at, n);
        fuzz_media_status_frame(payload, MSG_MEDIA_STATUS_LEN);
    }
}

// A list record from its fields; a set bit 0 of the control byte spoils the checksum.
void fuzz_media_record(fuzz_input_t &in)
{
    const uint8_t control = in.byte();
    const uint8_t kind = in.byte();
    const uint16_t index = in.word();
    const uint8_t flags = in.byte();
    uint8_t id[4];
    in.take(id, sizeof id);
    uint8_t name[FUZZ_MEDIA_NAME_MAX];
    const size_t name_len = in.take(name, (control >> 1) % (FUZZ_MEDIA_NAME_MAX + 1));
    const auto l = static_cast<uint16_t>(MEDIA_REC_MIN_LEN - 3 + name_len);
    std::vector<uint8_t> rec = {MEDIA_REC_START, static_cast<uint8_t>(l >> 8), static_cast<uint8_t>(l), kind,
                                static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index), flags, 0,
                                id[0], id[1], id[2], id[3]};
    rec.insert(rec.end(), name, name + name_len);
    uint8_t sum = 0;
    for (uint8_t b : rec)
        sum = static_cast<uint8_t>(sum + b);
    rec.push_back(static_cast<uint8_t>(sum + (control & 1)));
    fuzz_media_list_bytes(rec);
}

void fuzz_media_start()
{
    const bool was_running = media_scan_running();
    media_scan_start();
    if (!was_running && media_scan_running()) {
        fuzz_media_scanning = true;
        fuzz_media_files = 0;
    }
}

void fuzz_media_command(uint8_t which)
{
    switch (which % 3) {
    case 0:
        media_cmd_play();
        break;
    case 1:
        media_cmd_d0_5();
        break;
    default:
        media_play_item(static_cast<uint32_t>(which) << 20 | which);
        break;
    }
}

void fuzz_media_check()
{
    FUZZ_REQUIRE(media_scan_running() == fuzz_media_scanning);
    FUZZ_REQUIRE(media_scan_node_count() <= media_scan_node_limit);
    if (!media_scan_running())
        FUZZ_REQUIRE(media_scan_node_count() == 0);
    else
        FUZZ_REQUIRE(media_scan_node_count() >= 1);
}

void fuzz_media_op(fuzz_input_t &in)
{
    uint8_t payload[12] = {};
    switch (in.byte() % FUZZ_MEDIA_OPS) {
    case FUZZ_MEDIA_DEVICE:
        in.take(payload, sizeof payload);
        payload[0] &= 0x7F;
        fuzz_media_status_frame(payload, MSG_MEDIA_STATUS_LEN);
        break;
    case FUZZ_MEDIA_STATUS: {
        const int32_t length = MSG_MEDIA_STATUS_LEN - 2 + in.byte() % 5;
        in.take(payload, sizeof payload);
        fuzz_media_status_frame(payload, length);
        break;
    }
    case FUZZ_MEDIA_CHUNK:
        payload[0] = MEDIA_STATUS_LIST_CHUNK;
        in.take(payload + 1, sizeof payload - 1);
        fuzz_media_status_frame(payload, MSG_MEDIA_STATUS_LEN);
        break;
    case FUZZ_MEDIA_RECORD:
        fuzz_media_record(in);
        break;
    case FUZZ_MEDIA_STEP:
        fuzz_media_now += in.byte();
        media_poll();
        break;
    case FUZZ_MEDIA_WAIT:
        fuzz_media_now += FUZZ_MEDIA_LONG_WAIT_MS + 16u * in.byte();
        media_poll();
        break;
    case FUZZ_MEDIA_START:
        fuzz_media_start();
        break;
    case FUZZ_MEDIA_STOP:
        media_scan_stop();
        break;
    case FUZZ_MEDIA_COMMAND:
        fuzz_media_command(in.byte());
        break;
    case FUZZ_MEDIA_LIMIT: {
        // Fixed while a scan holds nodes, as in the program.
        const uint8_t limit = in.byte();
        if (!media_scan_running())
            media_scan_node_limit = 1 + limit % 8;
        break;
    }
    default:
        fuzz_media_stop_after = in.byte();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The log lines are formatted (every level on) but not kept.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    media_set_log_level(MEDIA_LOG_INFO);
    plat_tick_set_source(fuzz_media_tick);
    sync_link_send = fuzz_media_send;
    media_callbacks_t cb{};
    cb.item_found = fuzz_media_item_found;
    cb.scan_finished = fuzz_media_scan_finished;
    cb.playing_file = fuzz_media_playing_file;
    media_set_callbacks(&cb);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    media_init();
    media_scan_node_limit = MEDIA_SCAN_NODE_LIMIT;
    fuzz_media_now = 1000000;
    fuzz_media_scanning = false;
    fuzz_media_files = 0;
    fuzz_media_stop_after = 0;
    fuzz_media_check();

    fuzz_input_t in{data, size};
    while (in.left > 0) {
        fuzz_media_op(in);
        fuzz_media_check();
    }
    // The mixer falls silent: the scan must end by itself.
    for (int32_t i = 0; i < FUZZ_MEDIA_DRAIN_STEPS && media_scan_running(); ++i) {
        fuzz_media_now += FUZZ_MEDIA_LONG_WAIT_MS;
        media_poll();
        fuzz_media_check();
    }
    FUZZ_REQUIRE(!media_scan_running() && !fuzz_media_scanning);
    FUZZ_REQUIRE(media_scan_node_count() == 0);
    return 0;
}
