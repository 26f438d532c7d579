// Scene export and import: the block-by-block transfer machines with their progress,
// time-out and resend rules, their stop at the mixer's lock, and the scene file's JSON document.
#include "app/pages/system/scene_xfer.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/base/crc16.h"
#include "app/dialogs/lockdlg.h"
#include "app/model/names.h"
#include "app/protocol/reply.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/scnfile.h"

namespace {

constexpr int32_t SCENE_XFER_TOAST_PX = 24;
constexpr int32_t SCENE_XFER_LABEL_SIZE = 64;

// Stamps of one machine: the last progress and the last (re)sent request.
struct scene_xfer_clock_t {
    // Time of the last completed step; scene_xfer_wait gives up when it grows older than the
    // time-out.
    uint32_t progress;
    // Time of the last request. Setting it back by SCENE_XFER_SEND_NOW_MS makes the resend rule
    // fire on the next step, which is how the first request of a state is sent.
    uint32_t send;
};

scene_xfer_clock_t scene_export_clock{};
scene_xfer_clock_t scene_import_clock{};

// What differs between the two directions in the values, texts and name states.
struct scene_xfer_dir_t {
    // The three flags are bits of scene_xfer_done, tested to see whether the request of the
    // current state has been completed.
    uint8_t data_flag;
    uint8_t text_flag;
    uint8_t name_flag;
    void (*data_req)(uint8_t scene, uint16_t start, uint8_t count);
    void (*text_req)(uint8_t scene, uint8_t index);
    void (*name_req)(uint8_t scene);
    // An export is complete after the name, while an import still has to be committed.
    int32_t after_name;
    // Besides being the state entered on a time-out, this value tells scene_xfer_wait which
    // direction it serves.
    int32_t failure;
};

const scene_xfer_dir_t SCENE_XFER_EXPORT = {SCENE_XFER_DONE_DATA_READ, SCENE_XFER_DONE_TEXT_READ,
                                            SCENE_XFER_DONE_NAME_READ, req_xfer_data_read,
                                            req_xfer_text_read,        req_xfer_name_read,
                                            SCENE_EXPORT_SUCCESS,      SCENE_EXPORT_FAILURE};
const scene_xfer_dir_t SCENE_XFER_IMPORT = {SCENE_XFER_DONE_DATA_WRITE, SCENE_XFER_DONE_TEXT_WRITE,
                                            SCENE_XFER_DONE_NAME_WRITE, req_xfer_data_write,
                                            req_xfer_text_write,        req_xfer_name_write,
                                            SCENE_IMPORT_COMMIT,        SCENE_IMPORT_FAILURE};

void scene_xfer_toast(const char *key, uint16_t color, uint32_t ms, bool modal)
{
    toast_show(i18n_get_text(key), color, ms, res_font_get(SCENE_XFER_TOAST_PX, false), modal);
}

// The translated text is used as a printf format, so a translation has to keep the single %d for
// the scene number. Without an overlay nothing shows, but the transfer runs all the same.
void scene_xfer_busy_show(const char *fmt, uint8_t scene)
{
    QLabel *label = busy_get_label();
    if (!label || !busy_overlay)
        return;
    char text[SCENE_XFER_LABEL_SIZE];
    std::snprintf(text, sizeof text, i18n_get_text(fmt), scene);
    ui_set_text_color(label, UI_COLOR_WHITE);
    label->setText(QString::fromUtf8(text));
    busy_overlay->show();
    busy_overlay->raise();
}

// The page owns the timer, so closing the page ends the transfer. The lambda keeps the bare rec
// pointer, so rec has to live as long as the timer.
QTimer *scene_xfer_timer(scene_xfer_t *rec, void (*step)(scene_xfer_t *))
{
    auto *timer = new QTimer(rec->page);
    timer->setInterval(static_cast<int>(SCENE_XFER_STEP_MS));
    QObject::connect(timer, &QTimer::timeout, timer, [rec, step] { step(rec); });
    timer->start();
    return timer;
}

void scene_xfer_finish(QPointer<QTimer> &timer)
{
    // Deleting the timer also nulls the QPointer, and that is what makes scene_xfer_running report
    // false and lets the next transfer start.
    delete timer;
    if (busy_overlay)
        busy_overlay->hide();
}

// A transfer kept from a locked mixer: the user and the console hear of it. The toast shows
// below the lock screen's password field and Unlock button.
void scene_xfer_tell_locked(bool import, uint8_t scene)
{
    toast_show_at(TOAST_PLACE_LOW,
                  i18n_get_text(import ? "IMPORT SCENE STOPPED: MIXER LOCKED!" : "EXPORT SCENE STOPPED: MIXER LOCKED!"),
                  UI_COLOR_RED, SCENE_XFER_TOAST_MS, res_font_get(SCENE_XFER_TOAST_PX, false), false);
    std::printf("%s scene %d stopped: the mixer is locked!\n", import ? "import" : "export", scene);
}

// The lock came over a transfer that would still send: it ends here, before its next request,
// and its busy overlay goes. As after a failure, what an import wrote before stays in the
// mixer's scene uncommitted; what an export read is dropped, and no save dialog opens.
void scene_xfer_stop_locked(QPointer<QTimer> &timer, int32_t &state, bool import, uint8_t scene)
{
    // The one assignment below serves both machines, which holds only while their finish states
    // have the same number.
    static_assert(int32_t{SCENE_EXPORT_FINISH} == int32_t{SCENE_IMPORT_FINISH});
    state = SCENE_EXPORT_FINISH;
    scene_xfer_finish(timer);
    scene_xfer_tell_locked(import, scene);
}

// The request of the current state (values, texts or name) of either direction.
void scene_xfer_send(const scene_xfer_t *rec, const scene_xfer_dir_t &dir, int32_t state)
{
    // Import states are compared with the export names as well, so the values, texts and name
    // states need equal numbers in both directions. The block size goes out as one byte, so a
    // block may not exceed 255 values.
    if (state == SCENE_EXPORT_VALUES)
        dir.data_req(rec->scene, rec->block_start, static_cast<uint8_t>(rec->block_size));
    else if (state == SCENE_EXPORT_TEXTS)
        dir.text_req(rec->scene, rec->text_index);
    else if (state == SCENE_EXPORT_NAME)
        dir.name_req(rec->scene);
}

// Time-out and resend of a state whose completion flag is not set.
void scene_xfer_wait(const scene_xfer_t *rec, const scene_xfer_dir_t &dir, int32_t &state, scene_xfer_clock_t &clk,
                     uint32_t now, uint32_t resend_ms)
{
    // Unsigned subtraction keeps the ages right when the tick counter wraps: with progress at
    // 0xFFFFFFFB and now at 5, the age is 10. The time-out is tested before the resend, so a
    // transfer that has given up sends nothing more.
    if (now - clk.progress > SCENE_XFER_TIMEOUT_MS) {
        clk.progress = now;
        state = dir.failure;
        return;
    }
    if (now - clk.send > resend_ms) {
        clk.send = now;
        // The commit has no entry in the direction table and is sent here. Testing the direction
        // too keeps an export state that might share the number from sending a commit.
        if (state == SCENE_IMPORT_COMMIT && dir.failure == SCENE_IMPORT_FAILURE)
            req_xfer_commit(rec->scene);
        else
            scene_xfer_send(rec, dir, state);
    }
}

// The values, texts and name states shared by both machines; false for any other state.
bool scene_xfer_transfer_step(scene_xfer_t *rec, const scene_xfer_dir_t &dir, int32_t &state, scene_xfer_clock_t &clk,
                              uint32_t now)
{
    switch (state) {
    case SCENE_EXPORT_VALUES:
        // Start and size both 0 mark a transfer that has just been started. Only the size is set
        // here; the first request then comes from scene_xfer_wait, through the send stamp set back
        // by the start routine.
        if (rec->block_size == 0 && rec->block_start == 0) {
            rec->block_size = SCENE_XFER_BLOCK;
            clk.progress = now - SCENE_XFER_SEND_NOW_MS;
        }
        if (scene_xfer_done & dir.data_flag) {
            clk.progress = now;
            // With blocks of 100 and 250 values, the requests would cover 0 to 99, 100 to 199 and,
            // cut by the minimum below, 200 to 249; then next is 250 and the texts begin.
            const uint32_t next = rec->block_start + rec->block_size;
            if (next >= PARAM_COUNT) {
                state = SCENE_EXPORT_TEXTS;
                rec->text_index = 0;
                // No text is requested in this tick; the stamp set back makes the next one send
                // the request for text 0.
                clk.send = now - SCENE_XFER_SEND_NOW_MS;
            } else {
                rec->block_start = static_cast<uint16_t>(next);
                rec->block_size = std::min<uint32_t>(SCENE_XFER_BLOCK, PARAM_COUNT - next);
                scene_xfer_send(rec, dir, state);
                // The request has just gone out directly, so the resend time counts from here.
                clk.send = now;
            }
        } else {
            scene_xfer_wait(rec, dir, state, clk, now, SCENE_XFER_RESEND_MS);
        }
        return true;
    case SCENE_EXPORT_TEXTS:
        if (scene_xfer_done & dir.text_flag) {
            clk.progress = now;
            ++rec->text_index;
            if (rec->text_index >= SCENE_XFER_TEXT_COUNT) {
                state = SCENE_EXPORT_NAME;
                // As with the first text, the name request is left to the next tick.
                clk.send = now - SCENE_XFER_SEND_NOW_MS;
            } else {
                scene_xfer_send(rec, dir, state);
            }
        } else {
            scene_xfer_wait(rec, dir, state, clk, now, SCENE_XFER_RESEND_MS);
        }
        return true;
    case SCENE_EXPORT_NAME:
        if (scene_xfer_done & dir.name_flag) {
            clk.progress = now;
            // Both stamps start afresh for the state that follows. For an import this means that
            // the commit request goes out only after SCENE_XFER_COMMIT_RESEND_MS has passed.
            clk.send = now;
            state = dir.after_name;
        } else {
            scene_xfer_wait(rec, dir, state, clk, now, SCENE_XFER_RESEND_MS);
        }
        return true;
    default:
        // The states after the name differ between the directions, so the calling machine handles
        // them itself.
        return false;
    }
}

// CRC-16/MODBUS of the code text followed by the type text.
uint16_t scene_xfer_id_magic(const std::string &code, const std::string &type)
{
    // The texts are joined without a separator, so "0x0102" and "0x03" are summed as "0x01020x03".
    // Writing and loading share this function and therefore agree on the order.
    const std::string both = code + type;
    return frame_crc16(reinterpret_cast<const uint8_t *>(both.data()), static_cast<int32_t>(both.size()));
}

// Deleting the root frees the whole tree, so pointers to its items and their strings are valid
// only while the owner lives.
struct scene_json_free_t {
    void operator()(cJSON *doc) const { cJSON_Delete(doc); }
};
using scene_json_ptr = std::unique_ptr<cJSON, scene_json_free_t>;

// Null for a missing item or one of another type, so callers need a single test.
const char *scene_xfer_string(const cJSON *item)
{
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : nullptr;
}

// Copies at most 31 bytes of text into a slot, cut after the last whole UTF-8 character.
void scene_xfer_copy_text(char *slot, const char *text)
{
    // n bytes and the terminator have to fit, so a slot needs room for 32 bytes.
    const int32_t n = names_cut(text, static_cast<int32_t>(std::strlen(text)));
    std::memcpy(slot, text, static_cast<size_t>(n));
    slot[n] = '\0';
}

int32_t scene_xfer_hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads four hexadecimal digits; false when one is not a digit.
bool scene_xfer_hex4(const char *p, uint16_t *out)
{
    uint32_t v = 0;
    // Stops at the first character that is not a digit, the terminator included, so a short string
    // is not read past its end. "01A3" builds up as 0, 1, 0x1A, 0x1A3, which is 419. On failure
    // out stays untouched.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t d = scene_xfer_hex_digit(p[i]);
        if (d < 0)
            return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = static_cast<uint16_t>(v);
    return true;
}

} // namespace

// Takes the contents from the shared scene_xfer_values, scene_xfer_texts and scene_xfer_name, so
// those have to be complete for the scene being exported. An empty result means that printing
// failed.
std::string scene_xfer_doc_build(uint8_t scene)
{
    char code[8];
    char type[8];
    std::snprintf(code, sizeof code, "0x%04X", device_code);
    std::snprintf(type, sizeof type, "0x%02X", device_type);

    // One byte more than the data, because snprintf ends each record with a terminator. The next
    // record overwrites it, and the last one lands in the spare byte.
    std::vector<char> data(SCENE_XFER_DATA_LEN + 1);
    // A record is the index and the value in four hexadecimal digits each: index 5 with value 300
    // becomes "0005012C".
    for (int32_t i = 0; i < PARAM_COUNT; ++i)
        std::snprintf(&data[static_cast<size_t>(i) * SCENE_XFER_RECORD_LEN], SCENE_XFER_RECORD_LEN + 1, "%04X%04X",
                      static_cast<unsigned>(i), scene_xfer_values[static_cast<size_t>(i)]);
    // Summed over the text without its terminator, just as scene_xfer_doc_load sums the string it
    // reads back.
    const uint16_t data_magic = frame_crc16(reinterpret_cast<const uint8_t *>(data.data()), SCENE_XFER_DATA_LEN);

    scene_json_ptr doc(cJSON_CreateObject());
    cJSON_AddStringToObject(doc.get(), "code", code);
    cJSON_AddStringToObject(doc.get(), "type", type);
    cJSON_AddNumberToObject(doc.get(), "magic", scene_xfer_id_magic(code, type));
    cJSON *scenes = cJSON_AddArrayToObject(doc.get(), "scenes");
    cJSON *item = cJSON_CreateObject();
    // The array takes ownership of the item, so it must not be deleted separately; it is still
    // filled through the pointer below.
    cJSON_AddItemToArray(scenes, item);
    cJSON_AddNumberToObject(item, "num", scene);
    // The length is bounded by the slot, so a name that fills it without a terminator is not read
    // beyond its end.
    std::string name(scene_xfer_name.data(), strnlen(scene_xfer_name.data(), scene_xfer_name.size()));
    cJSON_AddStringToObject(item, "name", name.c_str());
    cJSON *texts = cJSON_AddArrayToObject(item, "text");
    for (const auto &slot : scene_xfer_texts) {
        const std::string text(slot.data(), strnlen(slot.data(), slot.size()));
        cJSON_AddItemToArray(texts, cJSON_CreateString(text.c_str()));
    }
    cJSON_AddStringToObject(item, "data", data.data());
    cJSON_AddNumberToObject(item, "magic", data_magic);

    // The printed text comes from cJSON's allocator and therefore goes back through cJSON_free.
    std::unique_ptr<char, void (*)(void *)> printed(cJSON_PrintUnformatted(doc.get()), cJSON_free);
    return printed ? std::string(printed.get()) : std::string();
}

// Makes its checks before it writes anything, so a rejected file leaves the shared values, texts
// and name as they were. Null text counts as not being JSON.
scene_doc_result_t scene_xfer_doc_load(const char *text)
{
    scene_json_ptr doc(text ? cJSON_Parse(text) : nullptr);
    if (!doc)
        return SCENE_DOC_NOT_JSON;
    const cJSON *code = cJSON_GetObjectItem(doc.get(), "code");
    const cJSON *type = cJSON_GetObjectItem(doc.get(), "type");
    const cJSON *magic = cJSON_GetObjectItem(doc.get(), "magic");
    const cJSON *scenes = cJSON_GetObjectItem(doc.get(), "scenes");
    if (!code || !type || !magic || !scenes)
        return SCENE_DOC_BAD;

    const char *code_text = scene_xfer_string(code);
    const char *type_text = scene_xfer_string(type);
    // The values stay 0 if the text is missing or unreadable, and the comparison with this device
    // then decides.
    unsigned short code_value = 0;
    unsigned char type_value = 0;
    if (code_text && code_text[0])
        std::sscanf(code_text, "%hx", &code_value);
    if (type_text && type_text[0])
        std::sscanf(type_text, "%hhx", &type_value);
    // Compared before the checksums, so a file from another device gets its own message instead of
    // a general failure.
    if (code_value != device_code || type_value != device_type)
        return SCENE_DOC_WRONG_DEVICE;
    const std::string code_s = code_text ? code_text : "";
    const std::string type_s = type_text ? type_text : "";
    if (code_s.size() + type_s.size() > static_cast<size_t>(SCENE_XFER_ID_TEXT_MAX))
        return SCENE_DOC_BAD;
    // The sum covers the texts exactly as they stand in the file, not the parsed numbers.
    // Comparing valuedouble also rejects a fraction such as 1234.5, which valueint would cut to
    // 1234.
    if (!cJSON_IsNumber(magic) || magic->valuedouble != scene_xfer_id_magic(code_s, type_s))
        return SCENE_DOC_BAD;
    if (!cJSON_IsArray(scenes) || cJSON_GetArraySize(scenes) == 0)
        return SCENE_DOC_BAD;

    // Only the first entry is loaded; further scenes in the file are ignored.
    const cJSON *scene = cJSON_GetArrayItem(scenes, 0);
    const cJSON *name = cJSON_GetObjectItem(scene, "name");
    const cJSON *texts = cJSON_GetObjectItem(scene, "text");
    const cJSON *data = cJSON_GetObjectItem(scene, "data");
    const cJSON *data_magic = cJSON_GetObjectItem(scene, "magic");
    if (!name || !texts || !data || !data_magic)
        return SCENE_DOC_BAD;
    const char *data_text = scene_xfer_string(data);
    if (!data_text)
        return SCENE_DOC_BAD;
    const int32_t data_len = static_cast<int32_t>(std::strlen(data_text));
    const uint16_t crc = frame_crc16(reinterpret_cast<const uint8_t *>(data_text), data_len);
    if (!cJSON_IsNumber(data_magic) || data_magic->valuedouble != crc)
        return SCENE_DOC_BAD;

    // Cleared first, so a text or value missing from the file ends up empty or 0 and not as a
    // leftover from an earlier transfer.
    scene_xfer_name.fill(0);
    for (auto &slot : scene_xfer_texts)
        slot.fill(0);
    scene_xfer_values.fill(0);
    // A name of another type than string is no error here; the scene just gets an empty one.
    if (const char *n = scene_xfer_string(name))
        scene_xfer_copy_text(scene_xfer_name.data(), n);
    if (cJSON_IsArray(texts)) {
        // Surplus texts are dropped, and missing ones stay empty.
        const int32_t count = std::min(cJSON_GetArraySize(texts), SCENE_XFER_TEXT_COUNT);
        for (int32_t i = 0; i < count; ++i)
            if (const char *t = scene_xfer_string(cJSON_GetArrayItem(texts, i)))
                scene_xfer_copy_text(scene_xfer_texts[static_cast<size_t>(i)].data(), t);
    }
    // A tail shorter than a record is left out: 20 characters give records at 0 and 8, and the
    // last 4 are ignored.
    for (int32_t at = 0; at + SCENE_XFER_RECORD_LEN <= data_len; at += SCENE_XFER_RECORD_LEN) {
        uint16_t id = 0;
        uint16_t value = 0;
        // A record with a bad digit is skipped on its own and the rest still loads. Indexes from
        // PARAM_COUNT upwards are dropped, and of two records with the same index the later one
        // wins.
        if (!scene_xfer_hex4(data_text + at, &id) || !scene_xfer_hex4(data_text + at + 4, &value))
            continue;
        if (id < PARAM_COUNT)
            scene_xfer_values[id] = value;
    }
    return SCENE_DOC_OK;
}

// Covers both directions because they share the block and text counters in rec, so two transfers
// at once would disturb each other.
bool scene_xfer_running(const scene_xfer_t *rec)
{
    return rec && (rec->export_timer || rec->import_timer);
}

bool set_scene_export_start(scene_xfer_t *rec)
{
    if (scene_xfer_running(rec) || scnfile_busy())
        return false;
    if (is_ui_locked()) {
        scene_xfer_tell_locked(false, rec->scene);
        return false;
    }
    const uint32_t now = plat_tick_ms();
    rec->export_state = SCENE_EXPORT_VALUES;
    // Both zeros are needed: together they tell the first step to set up the opening block.
    rec->block_start = 0;
    rec->block_size = 0;
    rec->text_index = 0;
    // A flag left from an earlier transfer would count as an answer and skip a block never
    // requested. Only this direction's bits are cleared.
    scene_xfer_done &= static_cast<uint8_t>(~(SCENE_XFER_DONE_DATA_READ | SCENE_XFER_DONE_TEXT_READ |
                                              SCENE_XFER_DONE_NAME_READ));
    scene_export_clock = {now, now - SCENE_XFER_SEND_NOW_MS};
    rec->export_timer = scene_xfer_timer(rec, set_scene_export_step);
    scene_xfer_busy_show("EXPORT FROM SCENE %d...", rec->scene);
    return true;
}

// Sends what scene_xfer_doc_load left in the shared values, texts and name, so a successful load
// has to come first. It does not test for a running transfer; set_scene_import_poll does that
// beforehand.
bool set_scene_import_start(scene_xfer_t *rec)
{
    if (is_ui_locked()) {
        scene_xfer_tell_locked(true, rec->scene);
        return false;
    }
    const uint32_t now = plat_tick_ms();
    rec->import_state = SCENE_IMPORT_VALUES;
    rec->block_start = 0;
    rec->block_size = 0;
    rec->text_index = 0;
    // The commit bit is cleared as well, or an old commit would pass for this one.
    scene_xfer_done &= static_cast<uint8_t>(~(SCENE_XFER_DONE_DATA_WRITE | SCENE_XFER_DONE_TEXT_WRITE |
                                              SCENE_XFER_DONE_NAME_WRITE | SCENE_XFER_DONE_COMMIT));
    scene_import_clock = {now, now - SCENE_XFER_SEND_NOW_MS};
    rec->import_timer = scene_xfer_timer(rec, set_scene_import_step);
    scene_xfer_busy_show("IMPORT TO SCENE %d...", rec->scene);
    return true;
}

void set_scene_export_step(scene_xfer_t *rec)
{
    // The range includes the success state, so a lock that comes before the document is handed
    // over still prevents the save. Failure and finish pass through to show their toast and clean
    // up.
    if (is_ui_locked() && rec->export_state >= SCENE_EXPORT_VALUES && rec->export_state <= SCENE_EXPORT_SUCCESS) {
        scene_xfer_stop_locked(rec->export_timer, rec->export_state, false, rec->scene);
        return;
    }
    const uint32_t now = plat_tick_ms();
    if (scene_xfer_transfer_step(rec, SCENE_XFER_EXPORT, rec->export_state, scene_export_clock, now))
        return;
    if (rec->export_state == SCENE_EXPORT_SUCCESS) {
        // Set before the document is built, so the export is handed over once whatever the result,
        // and the next tick removes the timer and the overlay.
        rec->export_state = SCENE_EXPORT_FINISH;
        const std::string doc = scene_xfer_doc_build(rec->scene);
        // A successful start shows no toast, because the file is not written yet;
        // scene_xfer_file_outcome reports the result.
        if (doc.empty() || !scnfile_export_start(doc.c_str()))
            scene_xfer_toast("EXPORT SCENE FAIL!", UI_COLOR_RED, SCENE_XFER_TOAST_MS, false);
    } else if (rec->export_state == SCENE_EXPORT_FAILURE) {
        rec->export_state = SCENE_EXPORT_FINISH;
        scene_xfer_toast("EXPORT SCENE FAIL!", UI_COLOR_RED, SCENE_XFER_TOAST_MS, false);
    } else {
        scene_xfer_finish(rec->export_timer);
    }
}

void set_scene_import_step(scene_xfer_t *rec)
{
    // Unlike an export, the range ends at the commit: once the mixer has confirmed that, a lock
    // has nothing left to hold back and the success is still reported.
    if (is_ui_locked() && rec->import_state >= SCENE_IMPORT_VALUES && rec->import_state <= SCENE_IMPORT_COMMIT) {
        scene_xfer_stop_locked(rec->import_timer, rec->import_state, true, rec->scene);
        return;
    }
    const uint32_t now = plat_tick_ms();
    if (scene_xfer_transfer_step(rec, SCENE_XFER_IMPORT, rec->import_state, scene_import_clock, now))
        return;
    scene_xfer_clock_t &clk = scene_import_clock;
    switch (rec->import_state) {
    case SCENE_IMPORT_COMMIT:
        if (scene_xfer_done & SCENE_XFER_DONE_COMMIT) {
            clk = {now, now};
            rec->import_state = SCENE_IMPORT_SUCCESS;
        } else {
            // The commit has its own resend time but shares the general time-out.
            scene_xfer_wait(rec, SCENE_XFER_IMPORT, rec->import_state, clk, now, SCENE_XFER_COMMIT_RESEND_MS);
        }
        break;
    case SCENE_IMPORT_SUCCESS:
        scene_xfer_toast("IMPORT SCENE SUCCESS!", UI_COLOR_GREEN, SCENE_XFER_TOAST_MS, false);
        rec->import_state = SCENE_IMPORT_FINISH;
        // The import may have renamed the scene, so the names are requested again.
        sync_request_scene_names();
        break;
    case SCENE_IMPORT_FAILURE:
        scene_xfer_toast("IMPORT SCENE FAIL!", UI_COLOR_RED, SCENE_XFER_TOAST_MS, false);
        rec->import_state = SCENE_IMPORT_FINISH;
        break;
    default:
        // Reached one tick after the result was shown, when the state is finish.
        scene_xfer_finish(rec->import_timer);
        break;
    }
}

void set_scene_import_poll(scene_xfer_t *rec)
{
    // Tested before the text is taken, so a file that arrives during a transfer waits in its slot
    // for a later poll.
    if (scene_xfer_running(rec))
        return;
    // Taking the text makes this function its owner. It is freed on return, which is fine because
    // the loader copies what the transfer needs.
    const std::unique_ptr<char[]> text = scnfile_take_import_text();
    if (!text)
        return;
    switch (scene_xfer_doc_load(text.get())) {
    case SCENE_DOC_OK:
        // The result can be ignored: a start refused by the lock has already told the user.
        set_scene_import_start(rec);
        break;
    case SCENE_DOC_NOT_JSON:
        scene_xfer_toast("WRONG SCENE FILE!", UI_COLOR_RED, SCENE_XFER_WRONG_FILE_MS, true);
        break;
    case SCENE_DOC_WRONG_DEVICE:
        scene_xfer_toast("WRONG DEVICE CODE!", UI_COLOR_RED, SCENE_XFER_TOAST_MS, true);
        break;
    case SCENE_DOC_BAD:
        scene_xfer_toast("IMPORT FAIL!", UI_COLOR_RED, SCENE_XFER_TOAST_MS, true);
        break;
    }
}

// Export results come here after set_scene_export_step has handed over the document. For an import
// this concerns reading the file only; the transfer to the mixer reports its own result.
void scene_xfer_file_outcome(scnfile_outcome_t outcome)
{
    switch (outcome) {
    case SCNFILE_EXPORTED:
        scene_xfer_toast("EXPORT SCENE SUCCESS!", UI_COLOR_GREEN, SCENE_XFER_TOAST_MS, false);
        break;
    case SCNFILE_EXPORT_FAILED:
        scene_xfer_toast("EXPORT SCENE FAIL!", UI_COLOR_RED, SCENE_XFER_TOAST_MS, false);
        break;
    case SCNFILE_IMPORTED:
        break;  // the import poll takes the text from the slot
    case SCNFILE_IMPORT_FAILED:
        scene_xfer_toast("IMPORT SCENE FAIL!", UI_COLOR_RED, SCENE_XFER_TOAST_MS, false);
        break;
    case SCNFILE_WRONG_FILE:
        scene_xfer_toast("WRONG SCENE FILE!", UI_COLOR_RED, SCENE_XFER_WRONG_FILE_MS, true);
        break;
    }
}
