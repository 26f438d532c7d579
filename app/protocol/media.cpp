// Media link: command frames, status decoding into the player's callbacks, the list ring with
// its record parser, the media step of the main loop and the player-ownership test.
#include "app/protocol/media.h"

#include <algorithm>

#include "app/model/param_store.h"
#include "app/protocol/frame.h"
#include "app/protocol/media_log.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/plat.h"

// Turns player commands into three-byte units on the link, and status frames into one shared state
// record plus callbacks. media_on_status refreshes that record at once, but only stores list
// chunks in the ring; media_poll later takes at most one record per pass from it and hands it to
// the playing-file callback or the scan driver. media_poll also clears the state once the unit
// falls silent, and holds reading back after a command; media_due_in mirrors its conditions for
// the main loop. Until media_init has made the ring, list chunks are dropped. command indexes this
// table by media_cmd_t, so its rows must keep that enum's order.
const std::array<media_cmd_unit_t, MEDIA_CMD_COUNT> media_cmd_table = {{
    {0, 0xA8},
    {0, 0xC8},
    {0, 0xC7},
    {0, 0xB5},
    {1, 0xC3},
    {2, 0xC3},
    {3, 0xC3},
    {0, 0xA0},
    {0, 0xA1},
    {0, 0xA3},
    {0, 0xA4},
    {0, 0xA6},
    {0, 0xAA},
    {0, 0xA2},
    {0, 0xE0},
    {MEDIA_CODE_PLAYING_FILE, MEDIA_TAG_CODE},
}};

namespace {

// Frame offsets of a status frame's fields (b3 is the first payload byte).
constexpr int32_t B3 = 3;
constexpr int32_t B4 = 4;
constexpr int32_t B5 = 5;
constexpr int32_t B6 = 6;
constexpr int32_t B7 = 7;
constexpr int32_t B8 = 8;
constexpr int32_t B10 = 10;
constexpr int32_t B11 = 11;
constexpr int32_t B12 = 12;
constexpr int32_t B13 = 13;
constexpr int32_t B14 = 14;
// Compared with the whole low half of b14, not tested as a bit: 0x28 counts as repeat-one, 0x29
// does not.
constexpr uint8_t REPEAT_ONE_FLAG = 8;

constexpr int32_t UNIT_BYTES = 3;
constexpr int32_t REC_HEAD = 4;  // bytes needed to know a record's length

// The position is the source number, so entries can't be reordered or removed. Numbers past the
// end get "unknown" from media_source_name.
const char *const SOURCE_NAMES[] = {
    "none", "sd card", "u-disk", "fm", "linein", "unknown", "bluetooth", "linein to u-disk", "linein to sd card", "usb audio", "spdif",
};

// No lock guards this record: status frames, commands and media_poll all change it, so they have
// to run on the same thread.
media_state_t state;
media_callbacks_t callbacks{};

// The scanner's part of media_poll until a walk installs its own: no step, never a give-up.
void no_scan_step() {}
// True lets media_poll go on to the list ring; false would end the pass there.
bool no_scan_watchdog(uint32_t)
{
    return true;
}
constexpr media_scan_driver_t NO_SCAN_DRIVER{no_scan_step, no_scan_watchdog};
// Both slots are callable at all times, because media_set_scan_driver fills the missing ones; they
// are called without a check.
media_scan_driver_t scan_driver = NO_SCAN_DRIVER;

uint32_t load32_be(const uint8_t *p)
{
    // The casts come before the shifts because a byte promotes to int, and 0x80 << 24 would not
    // fit a signed 32-bit int.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Low byte first: 34 12 gives 0x1234. Status fields and UTF-16 names use this order, while the
// record header's index and id are big-endian.
uint16_t load16_le(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Starts the hold during which media_poll reads no records and asks no watchdog. A further command
// restarts the hold from its own tick.
void command(media_cmd_t cmd)
{
    state.cmd_hold = 1;
    state.cmd_tick = plat_tick_ms();
    media_send(&media_cmd_table[cmd], 1);
}

void on_storage(int32_t storage)
{
    // Stored before the callbacks run, so one that asks media_storage_state sees the new value.
    state.storage = storage;
    if (!state.udisk_present && storage == MEDIA_STORAGE_UDISK) {
        media_log(MEDIA_LOG_INFO, "u-disk plugged!\n");
        state.udisk_present = 1;
        if (callbacks.udisk_plugged)
            callbacks.udisk_plugged();
    } else if (state.udisk_present && storage != MEDIA_STORAGE_UDISK) {
        media_log(MEDIA_LOG_INFO, "u-disk pulled!\n");
        state.udisk_present = 0;
        if (callbacks.udisk_pulled)
            callbacks.udisk_pulled();
    }
    // Separate from the u-disk test, so one change can raise two events. Going from u-disk to USB
    // audio reports the pull and then the plug; the other way round, the u-disk plug comes before
    // the USB audio pull.
    if (!state.usbaudio_present && storage == MEDIA_STORAGE_USBAUDIO) {
        media_log(MEDIA_LOG_INFO, "usb audio plugged!\n");
        state.usbaudio_present = 1;
        if (callbacks.usbaudio_plugged)
            callbacks.usbaudio_plugged();
    } else if (state.usbaudio_present && storage != MEDIA_STORAGE_USBAUDIO) {
        media_log(MEDIA_LOG_INFO, "usb audio pulled!\n");
        state.usbaudio_present = 0;
        if (callbacks.usbaudio_pulled)
            callbacks.usbaudio_pulled();
    }
}

// Each cached field is updated before its callback, and a callback for a change fires only when
// the value differs from the last frame.
void on_device_state(const uint8_t *frame)
{
    if (frame[B3] != state.storage)
        on_storage(frame[B3]);
    if (frame[B4] != state.source) {
        state.source = frame[B4];
        if (callbacks.source_changed)
            callbacks.source_changed(state.source);
    }
    // For b13 and b14 zero means yes. The source must be tested first, because for the recorder
    // and u-disk sources the same bytes carry play information.
    const uint8_t connected = frame[B4] == MEDIA_SOURCE_BLUETOOTH && frame[B13] == 0 ? 1 : 0;
    const uint8_t playing = connected && frame[B14] == 0 ? 1 : 0;
    if (connected != state.bt_connected || playing != state.bt_playing) {
        state.bt_connected = connected;
        state.bt_playing = playing;
        if (callbacks.bt_state)
            callbacks.bt_state(connected, playing);
    }
    if (frame[B5] != state.play_state) {
        state.play_state = frame[B5];
        if (callbacks.play_state_changed)
            callbacks.play_state_changed(state.play_state);
    }
    // Sent with every such frame, changed or not. b14 holds two values: 0x28 passes 2 from the
    // high half and 1 for repeat-one.
    if ((state.source == MEDIA_SOURCE_RECORDER || state.source == MEDIA_SOURCE_UDISK) && callbacks.play_info)
        callbacks.play_info(load16_le(frame + B8), load16_le(frame + B10), frame[B12], frame[B13], static_cast<uint8_t>(frame[B14] >> 4),
                            (frame[B14] & 0x0F) == REPEAT_ONE_FLAG ? 1 : 0);
    if (callbacks.status)
        callbacks.status(frame + B3);
}

// Appends one code point as UTF-8 when it fits in `room` bytes; returns the bytes written.
int32_t put_utf8(char *out, int32_t room, uint32_t cp)
{
    uint8_t b[4];
    int32_t n;
    if (cp < 0x80) {
        b[0] = static_cast<uint8_t>(cp);
        n = 1;
    } else if (cp < 0x800) {
        b[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
        b[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
        b[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        b[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = static_cast<uint8_t>(0xF0 | cp >> 18);
        b[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        b[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        b[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 4;
    }
    // Nothing is written when the whole sequence does not fit, so a name never ends in half a
    // character. As n is at least 1, a result of 0 can only mean lack of room.
    if (n > room)
        return 0;
    std::copy(b, b + n, out);
    return n;
}

// A UTF-16LE name up to its first zero unit, as UTF-8 cut at a character boundary; a surrogate
// pair becomes one character and a lone surrogate the replacement character.
void name_from_utf16(const uint8_t *bytes, int32_t length, std::array<char, MEDIA_NAME_SIZE> &name)
{
    constexpr uint32_t REPLACEMENT = 0xFFFD;
    // An odd last byte is ignored: 5 bytes make 2 units.
    const int32_t units = length / 2;
    // One byte stays free for the terminating zero.
    const int32_t room = MEDIA_NAME_SIZE - 1;
    int32_t at = 0;
    for (int32_t u = 0; u < units; ++u) {
        uint32_t cp = load16_le(bytes + 2 * u);
        if (cp == 0)
            break;
        if (cp >= 0xD800 && cp < 0xDC00) {
            // A high surrogate in the last unit gets 0 as its partner, which fails the range test,
            // so nothing is read past the name.
            const uint32_t low = u + 1 < units ? load16_le(bytes + 2 * (u + 1)) : 0;
            if (low >= 0xDC00 && low < 0xE000) {
                // Worked through for D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                // extra step of u then skips the low half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++u;
            } else {
                cp = REPLACEMENT;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = REPLACEMENT;
        }
        const int32_t n = put_utf8(name.data() + at, room - at, cp);
        if (n == 0)
            break;
        at += n;
    }
    name[static_cast<size_t>(at)] = '\0';
}

// Expects a record in state.rec whose length and checksum have already passed; total includes the
// start byte and the checksum. The fields stay valid until the next record overwrites them.
void parse_record(int32_t total)
{
    const uint8_t *rec = state.rec.data();
    const uint8_t flags = rec[6];
    state.kind = rec[3];
    state.index = util_load16_be(rec + 4);
    state.is_file = flags & MEDIA_FLAG_FILE ? 1 : 0;
    state.last_item = flags & MEDIA_FLAG_LAST ? 1 : 0;
    state.utf16 = flags & MEDIA_FLAG_UTF16 ? 1 : 0;
    state.id = load32_be(rec + 8);
    // Cannot go negative, since media_list_record refuses totals below MEDIA_REC_MIN_LEN; a record
    // of exactly that length has an empty name.
    const int32_t length = std::min(total - MEDIA_REC_MIN_LEN, MEDIA_REC_NAME_MAX);
    const uint8_t *bytes = rec + MEDIA_REC_NAME_AT;
    if (state.utf16) {
        name_from_utf16(bytes, length, state.name);
        return;
    }
    // Without a zero byte the full length is taken, so the name buffer must have room for
    // MEDIA_REC_NAME_MAX bytes and the terminator.
    const int32_t n = static_cast<int32_t>(std::find(bytes, bytes + length, 0) - bytes);
    std::copy(bytes, bytes + n, state.name.begin());
    state.name[static_cast<size_t>(n)] = '\0';
}

void on_record(uint32_t now)
{
    // Handled before the walk test, so a playing-file answer reaches its callback with or without
    // a walk and never moves the walk on.
    if (state.kind == MEDIA_KIND_PLAYING) {
        media_log(MEDIA_LOG_INFO, "got playing file: %s\n", state.name.data());
        if (callbacks.playing_file)
            callbacks.playing_file(state.name.data(), state.id, state.index);
        return;
    }
    if (!media_scan_running())
        return;
    state.retries = 0;
    // At a folder's end, a record arriving within the pace time only uses up one count. Once
    // either the time or the count has run out, the record steps the scanner.
    if (state.scan_state == MEDIA_SCAN_FOLDER_END && now - state.done_tick <= MEDIA_SCAN_PACE_MS && state.countdown != 0)
        --state.countdown;
    else
        scan_driver.step();
}

// A folder's end is paced: the scanner moves on after MEDIA_SCAN_PACE_MS and one more pass.
// Nothing is asked meanwhile, so bytes still in the ring are the start of a record whose rest
// was lost: they are dropped when the walk moves on, and never hold it up.
void pace_folder_end(uint32_t now)
{
    if (!media_scan_running() || state.scan_state != MEDIA_SCAN_FOLDER_END)
        return;
    // Both conditions must hold here. The count falls on every pass from the start, so a count of
    // 1 reaches 0 on one pass and the next may step, provided the time is over.
    if (now - state.done_tick > MEDIA_SCAN_PACE_MS && state.countdown == 0) {
        ringbuf_clear(state.list_ring.get());
        scan_driver.step();
    }
    if (state.countdown != 0)
        --state.countdown;
}

// Whether the unit's silence would change anything: a state that only its status frames keep.
bool silence_would_clear()
{
    // Must list the same conditions that check_silence clears. A state named here but not cleared
    // there would make media_due_in return 0 on every call and keep the main loop spinning.
    return state.play_state != MEDIA_PLAY_IDLE || state.source != MEDIA_SOURCE_NONE || state.bt_connected ||
           state.bt_playing || ((state.udisk_present || state.usbaudio_present) && state.storage != 0);
}

void check_silence(uint32_t now)
{
    // The unsigned difference stays right when the tick wraps. Later silent passes come through
    // here too, but each block below clears its own condition and so reports once.
    if (now - state.status_tick <= MEDIA_SILENCE_MS)
        return;
    if (state.play_state != MEDIA_PLAY_IDLE) {
        state.play_state = MEDIA_PLAY_IDLE;
        if (callbacks.play_state_changed)
            callbacks.play_state_changed(MEDIA_PLAY_IDLE);
    }
    if (state.source != MEDIA_SOURCE_NONE) {
        state.source = MEDIA_SOURCE_NONE;
        if (callbacks.source_changed)
            callbacks.source_changed(MEDIA_SOURCE_NONE);
    }
    if (state.bt_connected || state.bt_playing) {
        state.bt_connected = state.bt_playing = 0;
        if (callbacks.bt_state)
            callbacks.bt_state(0, 0);
    }
    // Zeroing storage along with the presence flag makes the next frame naming the same device
    // count as a change, so on_storage reports it plugged again.
    if (state.udisk_present && state.storage != 0) {
        state.udisk_present = 0;
        state.storage = 0;
        if (callbacks.udisk_pulled)
            callbacks.udisk_pulled();
    } else if (state.usbaudio_present && state.storage != 0) {
        state.usbaudio_present = 0;
        state.storage = 0;
        if (callbacks.usbaudio_pulled)
            callbacks.usbaudio_pulled();
    }
}

} // namespace

// Replaces the whole state and the ring with it, so unread list bytes are lost. Installed
// callbacks and the scan driver are kept.
void media_init()
{
    state = media_state_t{};
    state.list_ring = ringbuf_create(MEDIA_LIST_RING_SIZE, 0);
}

// The table is copied, so the caller's need not outlive the call. Empty slots stay empty, hence
// the test before each callback.
void media_set_callbacks(const media_callbacks_t *table)
{
    callbacks = table ? *table : media_callbacks_t{};
}

// Missing slots are replaced one by one, so a driver may supply just a step or just a watchdog.
void media_set_scan_driver(const media_scan_driver_t *driver)
{
    const media_scan_driver_t given = driver ? *driver : NO_SCAN_DRIVER;
    scan_driver = {
        .step = given.step ? given.step : NO_SCAN_DRIVER.step,
        .watchdog = given.watchdog ? given.watchdog : NO_SCAN_DRIVER.watchdog,
    };
}

const media_callbacks_t &media_callbacks()
{
    return callbacks;
}

void media_on_status(const uint8_t *frame, int32_t length)
{
    // The fields are read at fixed offsets, so a frame of another length is dropped, and does not
    // count as a sign of life either.
    if (length != MSG_MEDIA_STATUS_LEN)
        return;
    // Set before the kind is looked at: list chunks and play times also keep the silence check
    // from firing.
    state.status_tick = plat_tick_ms();
    const uint8_t b3 = frame[B3];
    if (b3 == MEDIA_STATUS_LIST_CHUNK) {
        const int32_t n = std::min<int32_t>(frame[B4], MEDIA_CHUNK_MAX);
        if (state.list_ring)
            ringbuf_write(state.list_ring.get(), frame + B5, n);
        return;
    }
    if (b3 == MEDIA_STATUS_PLAY_TIME) {
        if (callbacks.play_time)
            callbacks.play_time(frame[B4], frame[B5], frame[B6], load32_be(frame + B7), load32_be(frame + B11));
        return;
    }
    // Below this value b3 is the storage number of a device state; other values from here up are
    // ignored.
    if (b3 >= MEDIA_STATUS_PLAY_TIME)
        return;
    on_device_state(frame);
}

// Finds the next intact record in a stream that may hold damaged bytes, and leaves it parsed in
// state. False means more bytes are needed; a partial record stays in the ring for a later call.
bool media_list_record()
{
    ringbuf_t *ring = state.list_ring.get();
    if (!ring)
        return false;
    for (;;) {
        uint8_t b = 0;
        while (ringbuf_peek(ring, &b, 0) && b != MEDIA_REC_START)
            ringbuf_drop(ring, 1);
        const int32_t held = ringbuf_count(ring);
        if (held < REC_HEAD)
            return false;
        uint8_t len_bytes[2];
        ringbuf_read_at(ring, len_bytes, 2, 1);
        // The length field leaves out the start byte and its own two bytes: 0x0010 means 19 bytes
        // in all.
        const int32_t total = util_load16_be(len_bytes) + 3;
        // An impossible length is a false start: skip it before waiting for bytes that never come.
        if (total < MEDIA_REC_MIN_LEN || total > MEDIA_REC_MAX_LEN) {
            ringbuf_drop(ring, 1);
            continue;
        }
        if (held < total)
            return false;
        // Copied without being removed, because a failed checksum must leave the bytes after the
        // start byte to be searched again.
        ringbuf_read_at(ring, state.rec.data(), total, 0);
        uint8_t sum = 0;
        // The sum covers the start byte too and keeps only its low 8 bits: a total of 0x1F5 needs
        // 0xF5 as the last byte.
        for (int32_t i = 0; i < total - 1; ++i)
            sum = static_cast<uint8_t>(sum + state.rec[static_cast<size_t>(i)]);
        if (sum != state.rec[static_cast<size_t>(total - 1)]) {
            // Dropping only the start byte lets a real record that begins inside the false one
            // still be found.
            ringbuf_drop(ring, 1);
            continue;
        }
        ringbuf_drop(ring, total);
        parse_record(total);
        return true;
    }
}

void media_poll()
{
    const uint32_t now = plat_tick_ms();
    // Runs ahead of the hold, so silence is noticed even while a command holds everything else
    // back.
    check_silence(now);
    if (state.cmd_hold) {
        if (now - state.cmd_tick < MEDIA_CMD_HOLD_MS)
            return;
        // The pass that ends the hold goes straight to the ring; the watchdog is asked again from
        // the next pass.
        state.cmd_hold = 0;
    } else if (media_scan_running() && !scan_driver.watchdog(now)) {
        return;
    }
    if (media_list_record()) {
        on_record(now);
        return;
    }
    // No whole record waits: the ring is empty or holds only part of one.
    if (state.list_ring)
        pace_folder_end(now);
}

// Has to match media_poll: a wait that is too long delays its work, and a 0 without work makes the
// loop spin. UINT32_MAX means nothing is due.
uint32_t media_due_in(uint32_t now)
{
    uint32_t due_in = UINT32_MAX;
    const uint32_t quiet = now - state.status_tick;
    // The extra 1 is there because check_silence acts only past the limit: 100 ms before it, the
    // answer is 101.
    if (silence_would_clear())
        due_in = quiet <= MEDIA_SILENCE_MS ? MEDIA_SILENCE_MS + 1 - quiet : 0;
    // During the hold, a running walk or waiting bytes don't count, since media_poll would return
    // before reaching them.
    if (state.cmd_hold) {
        const uint32_t held = now - state.cmd_tick;
        return std::min(due_in, held < MEDIA_CMD_HOLD_MS ? MEDIA_CMD_HOLD_MS - held : 0u);
    }
    // A walk counts its pauses in passes, and the ring may hold further records after the one just
    // taken, so the next pass follows at once.
    if (media_scan_running() || (state.list_ring && ringbuf_count(state.list_ring.get()) > 0))
        return 0;
    return due_in;
}

// Packs all units into one frame, each as low byte, high byte, tag: value 0x1234 with tag 0xC3
// becomes 34 12 C3. No units, or more than a payload holds, sends nothing.
void media_send(const media_cmd_unit_t *units, int32_t n)
{
    if (n <= 0 || n * UNIT_BYTES > FRAME_MAX_PAYLOAD)
        return;
    std::array<uint8_t, FRAME_MAX_PAYLOAD> payload{};
    for (int32_t i = 0; i < n; ++i) {
        payload[static_cast<size_t>(UNIT_BYTES * i)] = static_cast<uint8_t>(units[i].value & 0xFF);
        payload[static_cast<size_t>(UNIT_BYTES * i + 1)] = static_cast<uint8_t>(units[i].value >> 8);
        payload[static_cast<size_t>(UNIT_BYTES * i + 2)] = units[i].tag;
    }
    std::array<uint8_t, FRAME_MAX_LEN> frame{};
    const int32_t len = frame_build(frame.data(), FRAME_MAX_LEN, MSG_MEDIA_CMD, payload.data(), static_cast<uint8_t>(n * UNIT_BYTES));
    // With no sender installed the frame is dropped silently, though the caller's hold has already
    // begun.
    if (len > 0 && sync_link_send)
        sync_link_send(frame.data(), len);
}

int32_t media_storage_state()
{
    return state.storage;
}

int32_t media_source()
{
    return state.source;
}

int32_t media_play_state()
{
    return state.play_state;
}

uint8_t media_bt_connected()
{
    return state.bt_connected;
}

uint8_t media_bt_playing()
{
    return state.bt_playing;
}

// Gives out the live record, not a copy: changes made through it take effect in media_poll, and
// setting cur starts or ends a walk.
media_state_t *media_state_get()
{
    return &state;
}

bool media_scan_running()
{
    return state.cur != nullptr;
}

void media_cmd_a8()
{
    command(MEDIA_CMD_UDISK);
}

void media_cmd_c8()
{
    command(MEDIA_CMD_RECORDER);
}

void media_cmd_c7()
{
    command(MEDIA_CMD_BLUETOOTH);
}

void media_cmd_b5()
{
    command(MEDIA_CMD_USBAUDIO);
}

// Relies on three consecutive enum values from MEDIA_CMD_DIGITAL_0; an input outside 0 to 2 sends
// nothing and starts no hold.
void media_cmd_c3(int32_t input)
{
    if (input < 0 || input > 2)
        return;
    command(static_cast<media_cmd_t>(MEDIA_CMD_DIGITAL_0 + input));
}

void media_cmd_play()
{
    command(MEDIA_CMD_PLAY);
}

void media_cmd_pause()
{
    command(MEDIA_CMD_PAUSE);
}

void media_cmd_prev()
{
    command(MEDIA_CMD_PREV);
}

void media_cmd_next()
{
    command(MEDIA_CMD_NEXT);
}

void media_cmd_repeat()
{
    command(MEDIA_CMD_REPEAT);
}

void media_cmd_bt_play()
{
    command(MEDIA_CMD_BT_PLAY);
}

void media_cmd_record()
{
    command(MEDIA_CMD_RECORD);
}

void media_cmd_d0_5()
{
    command(MEDIA_CMD_PLAYING_FILE);
}

// Starts the hold itself because command sends just one table unit. The id travels in halves ahead
// of the play code: 0x00012345 goes as 0x0001 and 0x2345.
void media_play_item(uint32_t id)
{
    state.cmd_hold = 1;
    state.cmd_tick = plat_tick_ms();
    const media_cmd_unit_t units[] = {
        {static_cast<uint16_t>(id >> 16), MEDIA_TAG_ID_HIGH},
        {static_cast<uint16_t>(id & 0xFFFF), MEDIA_TAG_ID_LOW},
        {MEDIA_CODE_PLAY_ITEM, MEDIA_TAG_CODE},
    };
    media_send(units, 3);
}

const char *media_source_name(int32_t source)
{
    constexpr int32_t count = static_cast<int32_t>(sizeof SOURCE_NAMES / sizeof SOURCE_NAMES[0]);
    return source >= 0 && source < count ? SOURCE_NAMES[source] : "unknown";
}

// The player also counts as ours when nobody has it: the holder's top bit is clear, or the in-use
// parameter is 0.
bool media_player_is_ours()
{
    const uint16_t holder = param_get(MEDIA_PARAM_HOLDER);
    if (!(holder & 0x8000))
        return true;
    if (param_get(MEDIA_PARAM_IN_USE) == 0)
        return true;
    // Bit 15 marks the holder as set and is no part of the id, so 0x9234 matches client 0x1234.
    // The remaining words are compared whole.
    if ((holder & 0x7FFF) != (param_get(MEDIA_PARAM_CLIENT) & 0x7FFF))
        return false;
    for (uint16_t w = 1; w < MEDIA_ID_WORDS; ++w)
        if (param_get(static_cast<uint16_t>(MEDIA_PARAM_HOLDER + w)) != param_get(static_cast<uint16_t>(MEDIA_PARAM_CLIENT + w)))
            return false;
    return true;
}

// Writes only the in-use mark, leaving the holder words alone. With 0 stored, media_player_is_ours
// answers true whoever the holder is.
void media_player_claim(uint8_t on)
{
    param_set_quiet(MEDIA_PARAM_IN_USE, on);
}
