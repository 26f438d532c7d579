// The simulated media unit: disk tree, folder listing, player, recorder, Bluetooth and USB
// audio, answered and reported in the media unit's status and list-record frames.
#include "tools/mixer_sim/sim_media.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/protocol/msg_type.h"
#include "tools/mixer_sim/sim.h"
#include "tools/mixer_sim/sim_cmd.h"
#include "tools/mixer_sim/sim_proto.h"

namespace {

using sim_bytes_t = std::vector<uint8_t>;
using sim_frames_t = std::vector<sim_bytes_t>;

constexpr uint32_t SIM_MEDIA_REPORT_MS = 1000;
// The longest payloads built here fill 12 bytes: a play time ends with four bytes at offset 8, and
// a list chunk has two bytes before its ten.
constexpr int32_t SIM_MEDIA_STATUS_PAYLOAD = MSG_MEDIA_STATUS_LEN - 5;
constexpr int32_t SIM_MEDIA_CHUNK = 10;
// An even number, so that a UTF-16 name can fill it exactly with 63 code units.
constexpr int32_t SIM_MEDIA_NAME_MAX = 126;
constexpr uint32_t SIM_MEDIA_MAX_FOLDERS = 10000;
constexpr uint32_t SIM_MEDIA_MAX_FILES = 100000;

constexpr uint8_t STORAGE_NONE = 0;
constexpr uint8_t STORAGE_DISK = 2;
constexpr uint8_t STORAGE_USBAUDIO = 4;
constexpr uint8_t SOURCE_DISK = 2;
constexpr uint8_t SOURCE_RECORDER = 5;
constexpr uint8_t SOURCE_BLUETOOTH = 6;
constexpr uint8_t SOURCE_USBAUDIO = 9;
constexpr uint8_t SOURCE_DIGITAL = 10;
constexpr uint8_t PLAY_IDLE = 1;
constexpr uint8_t PLAY_PLAYING = 2;
constexpr uint8_t PLAY_PAUSED = 3;
constexpr uint8_t PLAY_RECORDING = 5;

// These are the third byte of a three-byte command unit. The ID tags carry the two halves of a
// 32-bit identifier, and TAG_CODE selects one of the CODE values below.
constexpr uint8_t TAG_CODE = 0xD0;
constexpr uint8_t TAG_ID_HIGH = 0xD1;
constexpr uint8_t TAG_ID_LOW = 0xD2;
constexpr uint16_t CODE_PLAY_ITEM = 1;
constexpr uint16_t CODE_ENTER_FOLDER = 2;
constexpr uint16_t CODE_PLAYING_FILE = 5;
constexpr uint16_t CODE_READ_ITEM = 8;

constexpr uint8_t KIND_PLAYING = 0;
constexpr uint8_t KIND_ITEM = 1;
constexpr uint8_t KIND_END = 2;
constexpr uint8_t FLAG_FILE = 0x01;
constexpr uint8_t FLAG_LAST = 0x40;
constexpr uint8_t FLAG_UTF16 = 0x80;

// The one media unit of the simulated mixer.
sim_media_t unit;

// The signed difference keeps the order right across the wrap of the tick, as long as the two are
// less than 2^31 ms apart.
bool sim_due(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) >= 0;
}

// Periodic reports go out only while this holds; sim_media_timers and sim_media_timeout must agree
// on it, or the main loop would wake at the wrong times.
bool attached(const sim_media_t &m)
{
    return m.disk || m.usbaudio || m.bt;
}

// The source has to be tested too, because play_state is not exclusive to the disk: choosing the
// digital source with value 3 stores 2, the same number as PLAY_PLAYING.
bool playing(const sim_media_t &m)
{
    return m.source == SOURCE_DISK && m.play_state == PLAY_PLAYING;
}

bool recording(const sim_media_t &m)
{
    return m.source == SOURCE_RECORDER && m.play_state == PLAY_RECORDING;
}

// Length of a song: one to four minutes, fixed per song.
uint32_t song_ms(int32_t song)
{
    // Song 0 lasts 60 s and song 5 lasts 60 + 185 % 180 = 65 s; the longest is 239 s. The length
    // is never zero, which the loop in advance needs in order to end.
    return (60 + static_cast<uint32_t>(song * 37) % 180) * 1000;
}

// The song must be a valid index into songs; callers rule out -1 first. The reference points into
// the tree, so it must not be kept while folders or files are added.
const sim_media_item_t &song_item(const sim_media_t &m, int32_t song)
{
    const sim_media_song_t &s = m.songs[static_cast<size_t>(song)];
    return m.folders[static_cast<size_t>(s.folder)].items[static_cast<size_t>(s.item)];
}

// ---- the tree ----

int32_t add_folder(sim_media_t &m, int32_t parent, const std::string &name)
{
    // The new folder's position is its index for good, since folders are only appended. The parent
    // must already exist.
    const int32_t index = static_cast<int32_t>(m.folders.size());
    m.folders.push_back({name, m.next_id++, {}});
    // The parent is looked up by index only after the push above, which may have moved the
    // folders. The entry repeats the folder's own id, so an id read from a listing can be used to
    // enter it.
    m.folders[static_cast<size_t>(parent)].items.push_back({name, m.folders.back().id, false, index});
    return index;
}

void add_file(sim_media_t &m, int32_t parent, const std::string &name)
{
    // Files draw from the same id counter as folders, so an id names one or the other; -1 marks
    // that there is no folder behind the entry.
    m.folders[static_cast<size_t>(parent)].items.push_back({name, m.next_id++, true, -1});
}

// Songs in the order the player and the remote scanner walk them: a folder's files, then its
// subfolders one by one.
void collect_songs(sim_media_t &m, int32_t folder)
{
    // This reference stays valid through the recursion because only songs grows there, not
    // folders. With a.mp3, Sub/ holding b.mp3, and c.mp3 in the root, the songs come out as a, c,
    // b. The stored item is the position among all entries, so c has item 2.
    const std::vector<sim_media_item_t> &items = m.folders[static_cast<size_t>(folder)].items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].file)
            m.songs.push_back({folder, static_cast<int32_t>(i)});
    for (const sim_media_item_t &it : items)
        if (!it.file)
            collect_songs(m, it.folder);
}

// Must run after the last addition to the tree. The song list is rebuilt from nothing, so adding
// to a tree that was finished before leaves no duplicates.
void finish_tree(sim_media_t &m)
{
    m.songs.clear();
    collect_songs(m, 0);
    m.disk = true;
}

// The child folder of `parent` with this name, made when missing.
int32_t child_folder(sim_media_t &m, int32_t parent, const std::string &name)
{
    // A file of the same name does not count, so a file and a folder may share a name within one
    // parent.
    for (const sim_media_item_t &it : m.folders[static_cast<size_t>(parent)].items)
        if (!it.file && it.name == name)
            return it.folder;
    return add_folder(m, parent, name);
}

// ---- names ----

bool is_ascii(const std::string &s)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass as
    // ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// UTF-8 to UTF-16 code units; malformed bytes become U+FFFD.
std::vector<uint16_t> to_utf16(const std::string &s)
{
    std::vector<uint16_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence.
        int32_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        uint32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1Fu : extra == 2 ? b & 0x0Fu : b & 0x07u;
        // A sequence cut off by the end of the string fails here, before its missing bytes are
        // read. The sign is tested first so that -1 never reaches the cast.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int32_t k = 1; ok && k <= extra; ++k) {
            const uint8_t c = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            ok = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3Fu);
        }
        // Only one byte is skipped, so good text after a broken sequence survives: C3 41 gives
        // U+FFFD and then "A".
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        // Code points above the 16-bit range need a surrogate pair. U+1F600 leaves 0xF600, whose
        // upper bits give 0xD83D and whose lower ten give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<uint16_t>(cp));
        }
    }
    return out;
}

// The name as a record carries it: plain bytes for ASCII, else UTF-16LE (flag set); at most
// 126 bytes, a surrogate pair never split.
sim_bytes_t record_name(const std::string &name, uint8_t &flags)
{
    if (is_ascii(name))
        return sim_bytes_t(name.begin(), name.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(name.size()), SIM_MEDIA_NAME_MAX));
    flags |= FLAG_UTF16;
    std::vector<uint16_t> units = to_utf16(name);
    size_t n = std::min<size_t>(units.size(), SIM_MEDIA_NAME_MAX / 2);
    // When the cut falls right after a high surrogate, that unit is dropped as well. Of 70 units
    // with a high surrogate as the 63rd, 62 are kept, making 124 bytes. A name that was not cut
    // keeps all its units.
    if (n > 0 && n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] < 0xDC00)
        --n;
    sim_bytes_t out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<uint8_t>(units[i] & 0xFF));
        out.push_back(static_cast<uint8_t>(units[i] >> 8));
    }
    return out;
}

// ---- frames ----

void add_status(sim_frames_t &out, const sim_bytes_t &payload)
{
    // Works on a copy, padded with zeros to the fixed length. Receivers therefore cannot tell the
    // used bytes from the frame length, which is why list chunks carry their own count.
    sim_bytes_t p = payload;
    p.resize(SIM_MEDIA_STATUS_PAYLOAD, 0);
    sim_frame_add(out, MSG_MEDIA_STATUS, p.data(), static_cast<int32_t>(p.size()));
}

// Low byte first, so 0x1234 is stored as 34 12. Identifiers and elapsed seconds go through
// put32_be with the high byte first, so the two are not interchangeable. The caller must have
// sized p.
void put16_le(sim_bytes_t &p, size_t at, uint32_t v)
{
    p[at] = static_cast<uint8_t>(v & 0xFF);
    p[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void put32_be(sim_bytes_t &p, size_t at, uint32_t v)
{
    for (size_t k = 0; k < 4; ++k)
        p[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// Device state: storage, source, play state, then song count and number (low byte first),
// minutes and seconds, and for Bluetooth the connected and playing bytes (0 = yes).
void add_device_state(const sim_media_t &m, sim_frames_t &out)
{
    sim_bytes_t p(SIM_MEDIA_STATUS_PAYLOAD, 0);
    // A disk hides USB audio when both are attached.
    p[0] = m.disk ? STORAGE_DISK : m.usbaudio ? STORAGE_USBAUDIO : STORAGE_NONE;
    p[1] = m.source;
    p[2] = m.play_state;
    const uint32_t seconds = m.play_ms / 1000;
    if (m.source == SOURCE_DISK || m.source == SOURCE_RECORDER) {
        put16_le(p, 5, m.disk ? static_cast<uint32_t>(m.songs.size()) : 0);
        // Songs are counted from 0 inside and from 1 in the frame, so -1 for no song becomes 0.
        put16_le(p, 7, m.source == SOURCE_DISK && m.disk ? static_cast<uint32_t>(m.song + 1) : 0);
        // A recording has no end of its own, so the minutes stop at 255 instead of starting again
        // from 0.
        p[9] = static_cast<uint8_t>(std::min<uint32_t>(seconds / 60, 255));
        p[10] = static_cast<uint8_t>(seconds % 60);
        p[11] = m.repeat_one ? 0x08 : 0x00;
    } else if (m.source == SOURCE_BLUETOOTH) {
        p[10] = m.bt ? 0 : 1;
        p[11] = m.bt && m.bt_playing ? 0 : 1;
    }
    add_status(out, p);
}

// Play time: elapsed seconds of the minute, the song's length in minutes and seconds, the
// file's identifier and the elapsed seconds in all.
void add_play_time(const sim_media_t &m, sim_frames_t &out)
{
    // Without a song there is no length or identifier to look up, and song_item would be given -1.
    if (m.song < 0)
        return;
    sim_bytes_t p(SIM_MEDIA_STATUS_PAYLOAD, 0);
    const uint32_t seconds = m.play_ms / 1000;
    // For song 5 (65 s) after 62 s, the bytes after 0x80 are 2, 1 and 5, then the identifier, then
    // 62 as the total.
    const uint32_t length = song_ms(m.song) / 1000;
    p[0] = 0x80;
    p[1] = static_cast<uint8_t>(seconds % 60);
    p[2] = static_cast<uint8_t>(length / 60);
    p[3] = static_cast<uint8_t>(length % 60);
    put32_be(p, 4, song_item(m, m.song).id);
    put32_be(p, 8, seconds);
    add_status(out, p);
}

// A list record cut into status frames of ten list bytes each.
void add_record(sim_frames_t &out, uint8_t kind, uint16_t index, uint8_t flags, uint32_t id, const std::string &name)
{
    // Comes before the header is built because it may set the UTF-16 bit in flags, which the
    // header then copies.
    const sim_bytes_t name_bytes = record_name(name, flags);
    // Twelve header bytes and one checksum surround the name, and the length field leaves out the
    // first three bytes. The name "a.mp3" gives 18 bytes in all, a length field of 15, and two
    // frames with 10 and 8 list bytes.
    const size_t total = 13 + name_bytes.size();
    const uint16_t l = static_cast<uint16_t>(total - 3);
    sim_bytes_t r = {0xAA, static_cast<uint8_t>(l >> 8), static_cast<uint8_t>(l & 0xFF), kind, static_cast<uint8_t>(index >> 8),
                     static_cast<uint8_t>(index & 0xFF), flags, 0, 0, 0, 0, 0};
    put32_be(r, 8, id);
    r.insert(r.end(), name_bytes.begin(), name_bytes.end());
    // The sum covers everything from the leading 0xAA to the end of the name, modulo 256, so it
    // has to be taken after the identifier and name are in place.
    uint8_t sum = 0;
    for (uint8_t b : r)
        sum = static_cast<uint8_t>(sum + b);
    r.push_back(sum);
    for (size_t at = 0; at < r.size(); at += SIM_MEDIA_CHUNK) {
        const size_t n = std::min<size_t>(SIM_MEDIA_CHUNK, r.size() - at);
        // The count byte tells how many of the list bytes are real, as the last frame is padded
        // with zeros.
        sim_bytes_t p = {0x82, static_cast<uint8_t>(n)};
        p.insert(p.end(), r.begin() + static_cast<std::ptrdiff_t>(at), r.begin() + static_cast<std::ptrdiff_t>(at + n));
        add_status(out, p);
    }
}

void add_playing_file(const sim_media_t &m, sim_frames_t &out)
{
    if (m.song < 0)
        return;
    // The index sent is the file's position in its folder, not its number in the play order.
    const sim_media_song_t &s = m.songs[static_cast<size_t>(m.song)];
    const sim_media_item_t &it = song_item(m, m.song);
    add_record(out, KIND_PLAYING, static_cast<uint16_t>(s.item), FLAG_FILE, it.id, it.name);
}

// The answer to enter folder (item -1 asks for the first item) or read item: the item after
// `after` in the folder being listed, or an end record.
void add_listing(sim_media_t &m, int32_t after, sim_frames_t &out)
{
    // Set by the console's "media drop-next". It swallows a single listing answer and clears
    // itself; the status frame of that command still goes out.
    if (m.drop_next) {
        m.drop_next = false;
        return;
    }
    static const std::vector<sim_media_item_t> none;
    // A listing of -1 means the folder asked for was not found. It is treated as an empty folder,
    // so the answer is an end record instead of silence.
    const std::vector<sim_media_item_t> &items = m.listing < 0 ? none : m.folders[static_cast<size_t>(m.listing)].items;
    const int32_t index = after + 1;
    if (!m.disk || index < 0 || index >= static_cast<int32_t>(items.size())) {
        add_record(out, KIND_END, static_cast<uint16_t>(std::max(index, 0)), 0, 0, "");
        return;
    }
    const sim_media_item_t &it = items[static_cast<size_t>(index)];
    uint8_t flags = it.file ? FLAG_FILE : 0;
    if (index + 1 == static_cast<int32_t>(items.size()))
        flags |= FLAG_LAST;
    add_record(out, KIND_ITEM, static_cast<uint16_t>(index), flags, it.id, it.name);
}

// ---- the player ----

void advance(sim_media_t &m, uint32_t now, sim_frames_t &out)
{
    // Unsigned subtraction gives the right span across the tick's wrap. The last tick is updated
    // even when nothing plays, or idle time would be added to the next song.
    const uint32_t passed = now - m.last_tick;
    m.last_tick = now;
    if (recording(m)) {
        m.play_ms += passed;
        return;
    }
    if (!playing(m) || m.song < 0)
        return;
    m.play_ms += passed;
    // A long gap can span several songs, so this loops and carries the rest over: song 0 at 59.5 s
    // with 1 s passed leaves song 1 at 0.5 s. Each turn reports the file, also when the same song
    // repeats.
    while (m.play_ms >= song_ms(m.song)) {
        m.play_ms -= song_ms(m.song);
        if (!m.repeat_one)
            m.song = (m.song + 1) % static_cast<int32_t>(m.songs.size());
        add_playing_file(m, out);
    }
}

void start_song(sim_media_t &m, int32_t song, sim_frames_t &out)
{
    m.song = song;
    m.play_ms = 0;
    m.play_state = PLAY_PLAYING;
    add_playing_file(m, out);
}

// Besides checking the source, this keeps step_song from taking a remainder by zero on a disk
// without songs.
bool can_play(const sim_media_t &m)
{
    return m.source == SOURCE_DISK && m.disk && !m.songs.empty();
}

void step_song(sim_media_t &m, int32_t delta, sim_frames_t &out)
{
    if (!can_play(m))
        return;
    const int32_t count = static_cast<int32_t>(m.songs.size());
    // The remainder of a negative number is negative in C++, hence the added count: from song 0 of
    // 5, a step of -1 gives 4. With no song chosen yet, either direction starts at song 0.
    start_song(m, m.song < 0 ? 0 : ((m.song + delta) % count + count) % count, out);
}

// The chosen song is kept, so returning to the disk and pressing play starts that song again from
// its beginning.
void select_source(sim_media_t &m, uint8_t source, uint8_t play_state)
{
    m.source = source;
    m.play_state = play_state;
    m.play_ms = 0;
    m.bt_playing = false;
}

void play_item(sim_media_t &m, uint32_t id, sim_frames_t &out)
{
    if (!m.disk)
        return;
    // Only files are in songs, so a folder's id, like an unknown one, changes nothing. A match
    // switches to the disk whatever source was active.
    for (size_t s = 0; s < m.songs.size(); ++s) {
        if (song_item(m, static_cast<int32_t>(s)).id == id) {
            m.source = SOURCE_DISK;
            start_song(m, static_cast<int32_t>(s), out);
            return;
        }
    }
}

void enter_folder(sim_media_t &m, uint32_t id, sim_frames_t &out)
{
    // The folder is remembered in listing, because later read-item commands carry only an index
    // and refer to this folder.
    const auto f = std::find_if(m.folders.begin(), m.folders.end(), [&](const sim_media_folder_t &d) { return d.id == id; });
    m.listing = f == m.folders.end() ? -1 : static_cast<int32_t>(f - m.folders.begin());
    add_listing(m, -1, out);
}

// One command: its units, the command code or tag of the last unit deciding what it is. The
// list and song records follow the status.
void run_command(sim_media_t &m, const uint8_t *payload, int32_t units, sim_frames_t &records)
{
    // Units are three bytes: a value, low byte first, then a tag. There must be at least one,
    // which sim_media_handle ensures.
    const uint8_t *last = payload + 3 * (units - 1);
    const uint16_t value = static_cast<uint16_t>(last[0] | last[1] << 8);
    // The identifier may be spread over earlier units: 01 00 D1, 05 00 D2, 01 00 D0 plays the item
    // with id 0x00010005. A half that is not sent counts as 0.
    uint32_t high = 0;
    uint32_t low = 0;
    for (int32_t u = 0; u < units; ++u) {
        const uint8_t *p = payload + 3 * u;
        const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
        if (p[2] == TAG_ID_HIGH)
            high = v;
        else if (p[2] == TAG_ID_LOW)
            low = v;
    }
    switch (last[2]) {
    case 0xA8:
        select_source(m, SOURCE_DISK, PLAY_IDLE);
        break;
    case 0xC8:
        select_source(m, SOURCE_RECORDER, PLAY_IDLE);
        break;
    case 0xC7:
        select_source(m, SOURCE_BLUETOOTH, PLAY_IDLE);
        break;
    case 0xB5:
        select_source(m, SOURCE_USBAUDIO, PLAY_IDLE);
        break;
    case 0xC3:
        // Values 1 to 3 become play states 0 to 2; others are ignored.
        if (value >= 1 && value <= 3)
            select_source(m, SOURCE_DIGITAL, static_cast<uint8_t>(value - 1));
        break;
    case 0xA0:
        // A paused song goes on from where it stopped. From any other state but playing, the
        // current song starts at zero, or the first one if none was chosen.
        if (can_play(m) && m.song >= 0 && m.play_state == PLAY_PAUSED)
            m.play_state = PLAY_PLAYING;
        else if (can_play(m) && m.play_state != PLAY_PLAYING)
            start_song(m, std::max(m.song, 0), records);
        break;
    case 0xA1:
        if (playing(m))
            m.play_state = PLAY_PAUSED;
        break;
    case 0xA4:
        step_song(m, -1, records);
        break;
    case 0xA6:
        step_song(m, 1, records);
        break;
    case 0xAA:
        m.repeat_one = !m.repeat_one;
        break;
    case 0xA2:
        if (m.source == SOURCE_BLUETOOTH && m.bt)
            m.bt_playing = !m.bt_playing;
        break;
    case 0xE0:
        // One command both starts and stops a recording, and either way the time returns to zero.
        if (m.source == SOURCE_RECORDER && m.disk) {
            m.play_state = m.play_state == PLAY_RECORDING ? PLAY_IDLE : PLAY_RECORDING;
            m.play_ms = 0;
        }
        break;
    // Reading an item takes its index from the high half alone; the answer is the entry after that
    // index.
    case TAG_CODE:
        if (value == CODE_PLAY_ITEM)
            play_item(m, high << 16 | low, records);
        else if (value == CODE_ENTER_FOLDER)
            enter_folder(m, high << 16 | low, records);
        else if (value == CODE_PLAYING_FILE)
            add_playing_file(m, records);
        else if (value == CODE_READ_ITEM)
            add_listing(m, static_cast<int32_t>(high), records);
        break;
    default:
        break;
    }
}

std::string describe(const sim_media_t &m)
{
    std::ostringstream out;
    // The folder count leaves out the root, which is folder 0 of the tree.
    out << "media storage=" << (m.disk ? 2 : m.usbaudio ? 4 : 0) << " source=" << int{m.source} << " play=" << int{m.play_state}
        << " song=" << (m.song + 1) << "/" << m.songs.size() << " elapsed=" << m.play_ms / 1000 << " repeat=" << m.repeat_one
        << " bt=" << m.bt << "/" << m.bt_playing << " folders=" << m.folders.size() - 1;
    return out.str();
}

// Accepts both word pairs for every device, so the caller still has to check that the pair suits
// the device. The value is left alone when the word is unknown.
bool on_off(const std::string &word, bool &value)
{
    if (word == "on" || word == "in")
        value = true;
    else if (word == "off" || word == "out")
        value = false;
    else
        return false;
    return true;
}

} // namespace

sim_media_t &sim_media()
{
    return unit;
}

bool sim_media_load_tree(sim_media_t &m, const std::string &path, std::string &err)
{
    std::ifstream in(path);
    if (!in) {
        err = "cannot read " + path;
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        // Removes the carriage return of files with CRLF line ends, which would otherwise become
        // part of the name and hide a closing slash.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Has to be noted before the split, which drops the slash and the empty parts.
        const bool is_folder = line.back() == '/';
        std::vector<std::string> parts;
        std::istringstream split(line);
        for (std::string part; std::getline(split, part, '/');)
            if (!part.empty())
                parts.push_back(part);
        // Every path starts at the root. "Rock/Live/a.mp3" finds or makes Rock, then Live inside
        // it, and adds a.mp3 there; repeating the line adds nothing.
        int32_t folder = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i + 1 < parts.size() || is_folder) {
                folder = child_folder(m, folder, parts[i]);
                continue;
            }
            const auto &items = m.folders[static_cast<size_t>(folder)].items;
            if (std::none_of(items.begin(), items.end(), [&](const sim_media_item_t &it) { return it.file && it.name == parts[i]; }))
                add_file(m, folder, parts[i]);
        }
    }
    finish_tree(m);
    return true;
}

bool sim_media_generate(sim_media_t &m, const std::string &shape, std::string &err)
{
    const size_t colon = shape.find(':');
    unsigned long folders = 0;
    unsigned long files = 0;
    // The missing colon is tested first, since the pieces are cut at its position.
    if (colon == std::string::npos || !sim_cmd_parse_uint(shape.substr(0, colon).c_str(), SIM_MEDIA_MAX_FOLDERS, folders) ||
        !sim_cmd_parse_uint(shape.substr(colon + 1).c_str(), SIM_MEDIA_MAX_FILES, files)) {
        err = "media tree is FOLDERS:FILES (at most " + std::to_string(SIM_MEDIA_MAX_FOLDERS) + ":" + std::to_string(SIM_MEDIA_MAX_FILES) + ")";
        return false;
    }
    // Folder k (1-based) lives in folder (k - 1) / 3, the root being folder 0.
    for (unsigned long k = 1; k <= folders; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "Folder %03lu", k);
        // Folders 1 to 3 go into the root and folder 4 into folder 1. The parent's number is
        // always below k, so it has been made already.
        add_folder(m, static_cast<int32_t>((k - 1) / 3), name);
    }
    for (unsigned long f = 0; f < files; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "Track %05lu.mp3", f + 1);
        // Files are dealt out in turn, the root included: with 2 folders, files 1 to 4 go to the
        // root, folder 1, folder 2 and the root again. Counting the root also keeps the divisor
        // above zero when no folders are asked for.
        add_file(m, static_cast<int32_t>(f % (folders + 1)), name);
    }
    finish_tree(m);
    return true;
}

void sim_media_handle(sim_media_t &m, const uint8_t *payload, int32_t n, uint32_t now, std::vector<std::vector<uint8_t>> &out)
{
    sim_frames_t records;
    // Time up to now is settled under the old state first; otherwise a pause or a change of source
    // would lose or misplace the time already played.
    advance(m, now, records);
    // A payload too short for one unit is still answered with the status, and bytes left over
    // after the last whole unit are ignored.
    if (n >= 3)
        run_command(m, payload, n / 3, records);
    // Built after the command has run, so it shows the new state, yet placed before the records
    // the command produced.
    add_device_state(m, out);
    out.insert(out.end(), records.begin(), records.end());
}

std::string sim_media_console(sim_t &sim, const std::vector<std::string> &w, uint32_t now)
{
    sim_media_t &m = unit;
    sim_frames_t frames;
    advance(m, now, frames);
    // The first word is the command itself, so w must not be empty.
    const size_t argc = w.size() - 1;
    bool flag = false;
    if (argc == 0)
        return describe(m);
    if (argc == 1 && w[1] == "drop-next") {
        m.drop_next = true;
        return "ok";
    }
    const std::string usage = "disk in|out, usbaudio on|off, bt on|off, rec on|off or drop-next";
    if (argc > 2)
        return "error: media takes " + usage + ", or nothing to show its state";
    if (argc == 1 || (w[1] != "disk" && w[1] != "usbaudio" && w[1] != "bt" && w[1] != "rec"))
        return sim_cmd_bad("media argument", w[1], usage);
    if (!on_off(w[2], flag))
        return sim_cmd_bad("media setting", w[2], usage);
    // The word is checked again because on_off takes either pair: "disk on" passes there but is
    // refused by the last branch.
    if (w[1] == "disk" && (w[2] == "in" || w[2] == "out")) {
        m.disk = flag;
        // Removing the disk stops playing and recording, but leaves another source such as
        // Bluetooth running.
        if (!flag && (m.source == SOURCE_DISK || m.source == SOURCE_RECORDER)) {
            m.play_state = PLAY_IDLE;
            m.song = -1;
            m.play_ms = 0;
        }
    } else if (w[1] == "usbaudio" && (w[2] == "on" || w[2] == "off")) {
        m.usbaudio = flag;
    } else if (w[1] == "bt" && (w[2] == "on" || w[2] == "off")) {
        m.bt = flag;
        // Playing cannot outlast the connection, and connecting alone does not start it.
        m.bt_playing = m.bt_playing && flag;
    } else if (w[1] == "rec" && (w[2] == "on" || w[2] == "off")) {
        if (flag && !m.disk)
            return "error: no disk to record on";
        if (flag)
            select_source(m, SOURCE_RECORDER, PLAY_RECORDING);
        else if (recording(m))
            select_source(m, SOURCE_RECORDER, PLAY_IDLE);
    } else {
        return sim_cmd_bad("media setting", w[2], usage);
    }
    add_device_state(m, frames);
    sim_transport_push(sim, frames);
    // The state has just been pushed, so the next periodic report waits a full period.
    m.next_report = now + SIM_MEDIA_REPORT_MS;
    return "ok";
}

void sim_media_timers(sim_t &sim, uint32_t now)
{
    sim_media_t &m = unit;
    sim_frames_t frames;
    advance(m, now, frames);
    if (attached(m) && sim_due(now, m.next_report)) {
        // Counted from now and not from the missed due tick, so a delay is followed by one report
        // and not a burst.
        m.next_report = now + SIM_MEDIA_REPORT_MS;
        add_device_state(m, frames);
        if (playing(m))
            add_play_time(m, frames);
    }
    // Outside the block above because a song change found by advance has to go out even when no
    // report is due.
    if (!frames.empty())
        sim_transport_push(sim, frames);
}

int sim_media_timeout(uint32_t now)
{
    const sim_media_t &m = unit;
    // With nothing attached no report is pending, and next_report may lie far in the past; using
    // it would give a wait of 0 each time and keep the main loop spinning.
    if (!attached(m))
        return static_cast<int>(SIM_MEDIA_REPORT_MS);
    // The subtraction is made only when the report is still ahead, so the result is positive. A
    // report due at 5000 with now at 4200 gives 800 ms.
    return sim_due(now, m.next_report) ? 0 : static_cast<int>(m.next_report - now);
}
