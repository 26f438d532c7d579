// The simulated media unit: a USB disk with a folder tree (read from a file or generated), a
// player that walks its songs with a running play time, a recorder, a Bluetooth receiver and a
// USB-audio port. It answers media commands (type 114) with a status frame (type 113) and, for
// the folder requests and the songs, with list records cut into status-frame chunks; while
// anything is attached it also reports its status every second on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sim_t;

struct sim_media_item_t {
    std::string name;  // UTF-8
    uint32_t id = 0;
    bool file = false;
    int32_t folder = -1;  // a folder item: its index in sim_media_t::folders
};

struct sim_media_folder_t {
    std::string name;
    uint32_t id = 0;
    std::vector<sim_media_item_t> items;  // in listing order
};

// A song: folder index and item index within it.
struct sim_media_song_t {
    int32_t folder = 0;
    int32_t item = 0;
};

struct sim_media_t {
    std::vector<sim_media_folder_t> folders = {sim_media_folder_t{"ROOT", 0, {}}};  // [0]: the root
    std::vector<sim_media_song_t> songs;  // every file, in the order the player walks them
    uint32_t next_id = 0x00010001;

    bool disk = false;
    bool usbaudio = false;
    bool bt = false;          // a Bluetooth source is connected
    bool bt_playing = false;
    uint8_t source = 0;       // 0 none, 2 disk, 5 recorder, 6 Bluetooth, 9 USB audio, 10 digital
    uint8_t play_state = 1;   // 1 idle, 2 playing, 3 paused, 5 recording; the sub-input for source 10
    bool repeat_one = false;
    int32_t song = -1;        // index in songs, -1: none chosen
    uint32_t play_ms = 0;     // into the current song, or into the recording
    uint32_t last_tick = 0;   // time advanced up to here
    int32_t listing = 0;      // folder of the last enter-folder request, -1: an unknown one
    bool drop_next = false;   // the next folder-list answer is lost
    uint32_t next_report = 0;
};

// The simulated mixer's media unit.
sim_media_t &sim_media();

// Reads a tree: one path per line, folders ending in '/', parents made as needed; empty lines
// and lines starting with '#' are skipped. The disk counts as plugged in.
bool sim_media_load_tree(sim_media_t &m, const std::string &path, std::string &err);
// Generates FOLDERS nested folders (three per folder) and FILES files spread over the root and
// the folders, from "FOLDERS:FILES". The disk counts as plugged in.
bool sim_media_generate(sim_media_t &m, const std::string &shape, std::string &err);

// Answers one media command frame's payload; the answer frames are appended in sending order.
void sim_media_handle(sim_media_t &m, const uint8_t *payload, int32_t n, uint32_t now, std::vector<std::vector<uint8_t>> &out);

// The console's "media ..." commands; returns the answer line and reports a change at once.
std::string sim_media_console(sim_t &sim, const std::vector<std::string> &words, uint32_t now);

// Advances the play time and sends the unit's own reports that are due.
void sim_media_timers(sim_t &sim, uint32_t now);
// Milliseconds until the unit's next own report.
int sim_media_timeout(uint32_t now);
