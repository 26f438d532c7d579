// Media link: the commands sent to the mixer's media unit (USB-disk player and recorder,
// Bluetooth, USB audio, digital inputs), the status frames it answers with, the folder-list
// records that arrive inside them, and the test of whether this client may use the player.
// The media state is learned only from status frames and handed to the player through a
// table of callbacks; the remote folder scanner (media_scan.h) shares this state, and
// media_poll drives a running walk through the driver the scanner installs.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "app/protocol/ringbuf.h"

// Tags of a command unit.
constexpr uint8_t MEDIA_TAG_CODE = 0xD0;     // a command code
constexpr uint8_t MEDIA_TAG_ID_HIGH = 0xD1;  // high 16 bits of an item identifier, or an item index
constexpr uint8_t MEDIA_TAG_ID_LOW = 0xD2;   // low 16 bits of an item identifier

// Command codes carried with MEDIA_TAG_CODE.
constexpr uint16_t MEDIA_CODE_PLAY_ITEM = 1;
constexpr uint16_t MEDIA_CODE_ENTER_FOLDER = 2;
constexpr uint16_t MEDIA_CODE_PLAYING_FILE = 5;
constexpr uint16_t MEDIA_CODE_READ_ITEM = 8;

// Payload byte b3 of a status frame at or above this value selects a list chunk or the play time.
constexpr uint8_t MEDIA_STATUS_PLAY_TIME = 0x80;
constexpr uint8_t MEDIA_STATUS_LIST_CHUNK = 0x82;
constexpr int32_t MEDIA_CHUNK_MAX = 10;  // list bytes one status frame carries

// Storage states (b3), sources (b4) and play states (b5) of a device-state frame.
constexpr int32_t MEDIA_STORAGE_UDISK = 2;
constexpr int32_t MEDIA_STORAGE_USBAUDIO = 4;
constexpr int32_t MEDIA_SOURCE_NONE = 0;
constexpr int32_t MEDIA_SOURCE_UDISK = 2;
constexpr int32_t MEDIA_SOURCE_RECORDER = 5;
constexpr int32_t MEDIA_SOURCE_BLUETOOTH = 6;
constexpr int32_t MEDIA_SOURCE_USBAUDIO = 9;
constexpr int32_t MEDIA_SOURCE_DIGITAL = 10;
constexpr int32_t MEDIA_PLAY_IDLE = 1;
constexpr int32_t MEDIA_PLAY_PLAYING = 2;
constexpr int32_t MEDIA_PLAY_RECORDING = 5;

// List record: 0xAA, length L (16-bit big-endian), kind, index (16-bit big-endian), flags,
// a spare byte, item identifier (32-bit big-endian), name, 8-bit sum of all bytes before it.
constexpr uint8_t MEDIA_REC_START = 0xAA;
constexpr int32_t MEDIA_REC_NAME_AT = 12;
constexpr int32_t MEDIA_REC_MIN_LEN = MEDIA_REC_NAME_AT + 1;  // no name, checksum only
constexpr int32_t MEDIA_REC_MAX_LEN = 256;
constexpr int32_t MEDIA_REC_NAME_MAX = 126;  // name bytes taken from a record
constexpr uint8_t MEDIA_KIND_PLAYING = 0;    // the file being played
constexpr uint8_t MEDIA_KIND_END = 2;        // end of a folder's listing
constexpr uint8_t MEDIA_FLAG_FILE = 0x01;
constexpr uint8_t MEDIA_FLAG_LAST = 0x40;
constexpr uint8_t MEDIA_FLAG_UTF16 = 0x80;
constexpr int32_t MEDIA_NAME_SIZE = 130;  // name buffer, terminator included

constexpr int32_t MEDIA_LIST_RING_SIZE = 512;
constexpr uint32_t MEDIA_SILENCE_MS = 4000;   // no status for longer: the unit counts as idle
constexpr uint32_t MEDIA_CMD_HOLD_MS = 2000;  // the list is not read this long after a command
constexpr uint32_t MEDIA_SCAN_PACE_MS = 100;  // a scan waits this long after a folder's end

// Player ownership words: the holder (bit 15: held) and this client's identity, and "in use".
constexpr uint16_t MEDIA_PARAM_HOLDER = 3076;
constexpr uint16_t MEDIA_PARAM_CLIENT = 3080;
constexpr uint16_t MEDIA_PARAM_IN_USE = 3084;
constexpr int32_t MEDIA_ID_WORDS = 4;

// Finish codes of a folder scan.
enum media_scan_code_t : int32_t {
    MEDIA_SCAN_DONE = 0,       // the whole tree was walked
    MEDIA_SCAN_STOPPED = 1,    // media_scan_stop
    MEDIA_SCAN_TIMEOUT = 2,    // no answer after ten retries
    MEDIA_SCAN_NO_MEMORY = 3,  // a folder node could not be made
};

// Scanner states: which answer is awaited.
enum media_scan_state_t : uint8_t {
    MEDIA_SCAN_ENTERING = 0,   // enter folder sent: its first item (or an end record) comes next
    MEDIA_SCAN_READING = 1,    // read item sent: the item after the given index comes next
    MEDIA_SCAN_FOLDER_END = 2, // the folder's listing is over: paced before moving on
};

// One folder known to the scanner. A node owns its queued subfolders; the front child is the
// one being walked. Live nodes are counted (media_scan_node_count) so that a leak shows.
struct media_node_t {
    media_node_t *parent = nullptr;
    std::list<std::unique_ptr<media_node_t>> children;
    uint32_t id = 0;  // item identifier
    uint16_t index = 0;
    std::string name;

    media_node_t();
    ~media_node_t();
    media_node_t(const media_node_t &) = delete;
    media_node_t &operator=(const media_node_t &) = delete;
};

// One command unit: a 16-bit value (sent low byte first) and a tag.
struct media_cmd_unit_t {
    uint16_t value;
    uint8_t tag;
};

struct media_state_t {
    int32_t storage = 0;     // last b3 below 0x80
    int32_t source = 0;      // b4
    int32_t play_state = 0;  // b5
    uint8_t bt_connected = 0;
    uint8_t bt_playing = 0;
    uint8_t udisk_present = 0;
    uint8_t usbaudio_present = 0;
    uint32_t status_tick = 0;  // of the last status frame, or of a scan's start

    // Scanner pacing and state.
    uint32_t done_tick = 0;
    uint8_t countdown = 0;
    uint8_t scan_state = MEDIA_SCAN_ENTERING;
    uint8_t first = 0;  // the next file found is the first of its folder

    ringbuf_ptr list_ring;  // list bytes from status frames, 512 bytes, no overwrite
    std::array<uint8_t, MEDIA_REC_MAX_LEN> rec{};

    // Scanner tree: cur is the folder being listed; a scan runs while it is set.
    std::unique_ptr<media_node_t> root;
    media_node_t *cur = nullptr;

    // The last parsed list record.
    uint8_t kind = 0;
    uint8_t is_file = 0;
    uint8_t last_item = 0;
    uint8_t utf16 = 0;
    uint16_t index = 0;
    uint32_t id = 0;
    std::array<char, MEDIA_NAME_SIZE> name{};

    int32_t songs = 0;    // files reported by the running scan
    int32_t retries = 0;  // requests repeated since the last answer
    uint32_t request_tick = 0;

    uint8_t cmd_hold = 0;  // set by every command, cleared by the next status frame or after 2 s
    uint32_t cmd_tick = 0;
};

// The player's handlers; an empty slot is not called.
struct media_callbacks_t {
    void (*udisk_plugged)();
    void (*udisk_pulled)();
    void (*usbaudio_plugged)();
    void (*usbaudio_pulled)();
    void (*source_changed)(int32_t source);
    void (*play_state_changed)(int32_t state);
    void (*bt_state)(uint8_t connected, uint8_t playing);
    // Songs on the disk, current song, elapsed minutes and seconds, format index, repeat-one flag.
    void (*play_info)(uint16_t songs, uint16_t current, uint8_t minutes, uint8_t seconds, uint8_t format, uint8_t repeat_one);
    // Bytes b4, b5, b6 and the 32-bit words b7-b10 and b11-b14 of a play-time frame.
    void (*play_time)(uint8_t b4, uint8_t b5, uint8_t b6, uint32_t b7, uint32_t b11);
    // The 12 payload bytes of a device-state frame (b3 first).
    void (*status)(const uint8_t *payload);
    void (*item_found)(const media_node_t *folder, const char *name, uint32_t id, uint16_t index, uint8_t first);
    void (*scan_finished)(int32_t songs, int32_t code);
    void (*playing_file)(const char *name, uint32_t id, uint16_t index);
};

// The single-unit commands, in table order.
enum media_cmd_t : uint8_t {
    MEDIA_CMD_UDISK = 0,
    MEDIA_CMD_RECORDER,
    MEDIA_CMD_BLUETOOTH,
    MEDIA_CMD_USBAUDIO,
    MEDIA_CMD_DIGITAL_0,
    MEDIA_CMD_DIGITAL_1,
    MEDIA_CMD_DIGITAL_2,
    MEDIA_CMD_PLAY,
    MEDIA_CMD_PAUSE,
    MEDIA_CMD_A3,  // in the unit's command set; nothing here sends it
    MEDIA_CMD_PREV,
    MEDIA_CMD_NEXT,
    MEDIA_CMD_REPEAT,
    MEDIA_CMD_BT_PLAY,
    MEDIA_CMD_RECORD,
    MEDIA_CMD_PLAYING_FILE,
    MEDIA_CMD_COUNT,
};

extern const std::array<media_cmd_unit_t, MEDIA_CMD_COUNT> media_cmd_table;

// Clears the state and makes the list ring (the sync engine's start-up).
void media_init();
// Copies the table's slots; nullptr empties every slot.
void media_set_callbacks(const media_callbacks_t *table);
const media_callbacks_t &media_callbacks();

// The folder scanner as media_poll drives it while a walk runs: one step of the walk for a list
// record or after a folder's pacing, and the retries of an unanswered request (false when the
// walk gave up). The scanner (media_scan.h) installs it when it starts a walk; an empty slot
// does nothing (a watchdog that never gives up).
struct media_scan_driver_t {
    void (*step)();
    bool (*watchdog)(uint32_t now);
};
void media_set_scan_driver(const media_scan_driver_t *driver);

// A received status frame (type 113) of `length` bytes.
void media_on_status(const uint8_t *frame, int32_t length);
// The media step of every main-loop pass: silence, command hold, scanner retries, one list record.
void media_poll();
// Milliseconds from the tick now until media_poll has work: 0 while a scan runs or list bytes
// wait (work of every pass), else the end of a command's hold, or the end of the status
// silence while it would clear a play, source, Bluetooth or storage state; UINT32_MAX when
// nothing waits.
uint32_t media_due_in(uint32_t now);
// Builds a command frame (type 114) of n units and sends it; nothing when it does not fit.
void media_send(const media_cmd_unit_t *units, int32_t n);

int32_t media_storage_state();
int32_t media_source();
int32_t media_play_state();
uint8_t media_bt_connected();
uint8_t media_bt_playing();
media_state_t *media_state_get();
bool media_scan_running();

// Commands: each holds the list for a while and sends its units.
void media_cmd_a8();  // USB-disk player source
void media_cmd_c8();  // recorder source
void media_cmd_c7();  // Bluetooth source
void media_cmd_b5();  // USB-audio source
void media_cmd_c3(int32_t input);  // digital input 0 (coaxial), 1 or 2 (optical); others send nothing
void media_cmd_play();
void media_cmd_pause();
void media_cmd_prev();
void media_cmd_next();
void media_cmd_repeat();
void media_cmd_bt_play();
void media_cmd_record();
void media_cmd_d0_5();  // asks for the playing file
void media_play_item(uint32_t id);

// Log text of a source number.
const char *media_source_name(int32_t source);

// True when this client may use the player (no other client holds it).
bool media_player_is_ours();
void media_player_claim(uint8_t on);

// The list record parser, shared with the scanner and its tests: takes at most one record
// from the list ring into the state's record fields. Returns true when a record was taken.
bool media_list_record();
