// Reply handlers: key tables choose what each key=value line or command does; values
// frames are handed pair by pair to the page on top.
#include "app/protocol/reply.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/base/options.h"
#include "app/model/chan_copier.h"
#include "app/model/model_events.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/protocol/kv_reader.h"
#include "app/protocol/link.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/notices.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/request.h"
#include "app/protocol/surface_out.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"

uint16_t device_code = MSG_DEVICE_CODE;
uint8_t device_type = MSG_DEVICE_TYPE;

namespace {

constexpr int32_t REPLY_PAIRS_AT = 3;
constexpr int32_t REPLY_PAIR_SIZE = 4;
constexpr int32_t REPLY_MIN_VALUES_FRAME = 9;

using reply_field_t = std::array<char, REPLY_KV_FIELD_SIZE>;

// What a key=value read reply leaves to do once its whole text has been read.
struct reply_kv_read_ctx_t {
    bool devname_fix = false;
};

using reply_kv_read_fn_t = void (*)(reply_kv_read_ctx_t &ctx, const char *value);
using reply_cmd_fn_t = void (*)(kv_reader_t *reader);

struct reply_kv_read_key_t {
    std::string_view key;
    reply_kv_read_fn_t fn;  // nullptr: the key is known and ignored
};

struct reply_cmd_t {
    std::string_view name;
    reply_cmd_fn_t fn;
};

void reply_set_key_lock(bool on)
{
    mixer_reports().scene_key_lock(on ? 1 : 0);
}

void reply_kv_devname(reply_kv_read_ctx_t &ctx, const char *value)
{
    if (std::strcmp(value, "unnamed") == 0) {
        ctx.devname_fix = true;
        value = REPLY_PRODUCT_NAME;
    }
    mixer_reports().device_name(value);
}

void reply_kv_fw_ver(reply_kv_read_ctx_t &, const char *value)
{
    mixer_reports().firmware(value);
}

void reply_kv_scene_key_lock(reply_kv_read_ctx_t &, const char *value)
{
    reply_set_key_lock(std::strcmp(value, "ON") == 0);
}

constexpr std::array<reply_kv_read_key_t, 5> REPLY_KV_READ_KEYS = {{
    {"DEVNAME", reply_kv_devname},
    {"FW_VER", reply_kv_fw_ver},
    {"FW_BUILD", nullptr},
    {"SCENEKEYLOCK", reply_kv_scene_key_lock},
    {"LAYER", nullptr},
}};

// The value of key in the reply, or the empty string.
reply_field_t reply_find(kv_reader_t *reader, const char *key)
{
    reply_field_t value{};
    kv_find(reader, key, value.data(), static_cast<int32_t>(value.size()));
    return value;
}

bool reply_result_ok(kv_reader_t *reader)
{
    return std::strcmp(reply_find(reader, "RESULT").data(), "OK") == 0;
}

void reply_cmd_chgpwd(kv_reader_t *reader)
{
    app_notices().notice(reply_result_ok(reader) ? APP_NOTICE_PASSWORD_CHANGED : APP_NOTICE_PASSWORD_REFUSED);
}

void reply_cmd_chglock(kv_reader_t *reader)
{
    if (!reply_result_ok(reader))
        app_notices().notice(APP_NOTICE_LOCK_REFUSED);
}

void reply_cmd_reset(kv_reader_t *reader)
{
    if (reply_result_ok(reader))
        app_notices().notice(APP_NOTICE_FACTORY_RESET);
}

void reply_cmd_scene_key_lock(kv_reader_t *reader)
{
    reply_set_key_lock(std::strcmp(reply_find(reader, "SCENEKEYLOCK").data(), "ON") == 0);
}

constexpr std::array<reply_cmd_t, 4> REPLY_CMDS = {{
    {"CHGPWD", reply_cmd_chgpwd},
    {"CHGLOCK", reply_cmd_chglock},
    {"RESET", reply_cmd_reset},
    {"SCENEKEYLOCK", reply_cmd_scene_key_lock},
}};

// One line for the values given up: how many, and the first of them.
void reply_print_given_up(const sync_owed_report_t &owed)
{
    std::printf("%d values given up (no answer received):", static_cast<int>(owed.given_up));
    const int32_t named = std::min<int32_t>(owed.given_up, SYNC_GIVEN_UP_NAMED);
    for (int32_t i = 0; i < named; ++i)
        std::printf(" %u", static_cast<unsigned>(owed.first[static_cast<size_t>(i)]));
    std::printf("%s\n", owed.given_up > named ? " ..." : "");
}

} // namespace

void reply_param_values(const uint8_t *frame, int32_t frame_len, uint8_t pushed)
{
    if (frame_len < REPLY_MIN_VALUES_FRAME || frame_len > SYNC_FRAME_BUF_SIZE)
        return;
    const int32_t count = (frame_len - 5) / REPLY_PAIR_SIZE;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t *pair = frame + REPLY_PAIRS_AT + i * REPLY_PAIR_SIZE;
        uint16_t id = util_load16_be(pair);
        uint16_t value = util_load16_be(pair + 2);
        if (id == PARAM_ID_LAST)
            sync_last_id_seen = 1;
        if (id >= PARAM_METER_FIRST && id <= PARAM_METER_LAST)
            continue;
        if (id == REPLY_PARAM_LOCK)
            reply_lock_state(value != 0 ? 1 : 0);
        if (id > PARAM_ID_LAST)
            continue;
        if (pushed && id == REPLY_PARAM_SCENE)
            reply_resync();
        // The stored value: a read reply does not replace a value whose write is still pending.
        model_events().param_changed(id, param_get(id), pushed);
        if (param_kind(id) == VALUE_KIND_FADER)
            app_navbar_feed_param(id);
    }
}

void reply_read_finished()
{
    const sync_owed_report_t owed = sync_owed_report();
    // Values still owed are asked for while the link is up; while it is down they wait for the
    // full re-read after it comes back.
    if (owed.owed > 0)
        return;
    if (owed.given_up > 0) {
        reply_print_given_up(owed);
        sync_given_up_forget();
    }
    // Only the end of a full read counts: other reads (keep-alive, status, a value read back
    // after a write, such as the player claim's at start) run out without any full read under way.
    if (!reply_read_running)
        return;
    if (owed.given_up > 0) {
        // The store keeps what it had for the values never answered; the rest is the mixer's.
        if (!reply_read_missing_told)
            std::printf("read incomplete: %d values missing!\n", static_cast<int>(owed.given_up));
        reply_read_missing_told = 1;
    } else if (!sync_last_id_seen) {
        return;
    } else {
        std::printf("read finished!\n");
    }
    reply_read_running = 0;
    reply_read_done = 1;
    surface_leds_reset();
    surface_faders_send_all();
    req_kv_read("DEVNAME=");
    req_kv_read("CMD=SCENEKEYLOCK\nSCENEKEYLOCK=\n");
    sync_request_chan_names();
}

void reply_writes_drained()
{
    set_copy_writes_drained();
}

void reply_device_info(uint16_t code, uint8_t type)
{
    if (code == device_code && type == device_type)
        return;
    app_opt_no_reconnect = 1;
    app_opt_heartbeat = 0;
    app_opt_no_online_lock = 1;
    link_target_ip.store(0);
    link_mode = LINK_MODE_STOPPED;
    app_notices().notice(APP_NOTICE_OTHER_MODEL);
}

void reply_wifi_list(const char *names, int32_t length, int32_t count)
{
    mixer_reports().ssid_list(names, length, count);
}

void reply_kv_read(const char *text)
{
    if (!text || !*text)
        return;
    reply_kv_read_ctx_t ctx;
    reply_field_t key{};
    reply_field_t value{};
    kv_reader_ptr reader = kv_open(text, static_cast<uint32_t>(std::strlen(text)));
    while (kv_next(reader.get(), key.data(), REPLY_KV_FIELD_SIZE, value.data(), REPLY_KV_FIELD_SIZE)) {
        const reply_kv_read_key_t *known = nullptr;
        for (const auto &entry : REPLY_KV_READ_KEYS)
            if (entry.key == key.data())
                known = &entry;
        if (known) {
            if (known->fn)
                known->fn(ctx, value.data());
        } else {
            mixer_reports().setting(key.data(), value.data());
        }
    }
    kv_close(reader);
    // The correction goes out once every line has been applied.
    if (ctx.devname_fix) {
        std::array<char, REPLY_KV_FIELD_SIZE> line{};
        std::snprintf(line.data(), line.size(), "DEVNAME=%s", REPLY_PRODUCT_NAME);
        req_kv_write(line.data());
    }
}

void reply_kv_write(const char *text)
{
    if (!text || !*text)
        return;
    kv_reader_ptr reader = kv_open(text, static_cast<uint32_t>(std::strlen(text)));
    reply_field_t cmd{};
    if (!kv_find(reader.get(), "CMD", cmd.data(), REPLY_KV_FIELD_SIZE)) {
        if (!std::string_view(text).starts_with("DEVNAME"))
            app_notices().notice(APP_NOTICE_SETTINGS_SAVED);
    } else {
        for (const auto &entry : REPLY_CMDS)
            if (entry.name == cmd.data())
                entry.fn(reader.get());
    }
    kv_close(reader);
}

void reply_scene_acked()
{
    // Nothing more to do: the scene page watches the acknowledgement flags of the sync engine.
}

void reply_lock_state(uint8_t locked)
{
    const uint8_t now_locked = locked ? 1 : 0;
    if (now_locked == reply_locked)
        return;
    reply_locked = now_locked;
    mixer_reports().lock_state(now_locked);
    // The panel shows the lock (LED 50) and gets its whole picture back after an unlock.
    surface_leds_reset();
    surface_faders_send_all();
}

void reply_resync()
{
    sync_cancel_all();
    sync_request_all_values();
    sync_request_scene_names();
}

void reply_reconnected()
{
    reply_read_outdated();
    req_device_info();
    req_kv_read("LAYER=");
    if (!app_opt_no_reconnect)
        sync_request_all();
}
