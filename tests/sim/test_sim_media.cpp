// The simulator's media unit over UDP on loopback: the program's own folder scanner walks its
// disk (a generated tree, and a tree file with wide names and a lost answer), the player
// plays, pauses, skips and reports its play time, and console changes of the attached devices
// are reported at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include "app/protocol/link.h"
#include "app/protocol/media.h"
#include "app/protocol/media_scan.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"
#include "platform/linux/posix/plat.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// Runs the program's media code in the test process against a simulator process, exchanging real
// UDP datagrams. Requests leave through the replaced sync_link_send, and wait_status feeds the
// status frames that come back to media_on_status, which fills the media state and the list ring
// the tests read. Waiting for datagrams uses real time, while the media code sees a fake tick that
// only run_scan advances. A test starts the simulator first, then sends units or runs a scan, and
// waits for a whole record before it calls media_list_record.
struct media_sim : udp_sim_test {
    // Static because the hooks and callbacks below are lambdas without captures and reach the
    // fixture only through these members. They outlive a single test, so SetUp resets them.
    static inline media_sim *self = nullptr;
    static inline uint32_t fake_now = 0;
    static inline int32_t requests = 0;
    static inline std::vector<std::string> found;
    static inline std::vector<std::string> finished;
    std::string tree_path;

    static uint32_t tick() { return fake_now; }

    void SetUp() override
    {
        self = this;
        fake_now = 1000;
        requests = 0;
        found.clear();
        finished.clear();
        plat_tick_set_source(tick);
        media_init();
        sync_link_send = [](const uint8_t *b, int32_t n) {
            ++requests;
            self->client.send_to(bytes_t(b, b + n), self->sim.udp_port);
        };
        media_callbacks_t cb{};
        // The name is kept with its direct folder, and " *" marks an entry reported with first
        // set, as in "ROOT/intro.mp3 *".
        cb.item_found = [](const media_node_t *folder, const char *name, uint32_t, uint16_t, uint8_t first) {
            found.push_back(folder->name + "/" + name + (first ? " *" : ""));
        };
        cb.scan_finished = [](int32_t songs, int32_t code) { finished.push_back(std::to_string(songs) + " " + std::to_string(code)); };
        media_set_callbacks(&cb);
    }

    void TearDown() override
    {
        media_set_callbacks(nullptr);
        media_init();
        // The replaced sender works through self, so it must not stay installed once this fixture
        // is gone.
        sync_link_send = link_send;
        plat_tick_set_source(nullptr);
        if (!tree_path.empty())
            unlink(tree_path.c_str());
    }

    void start_with_tree(const std::vector<std::string> &lines, const std::vector<std::string> &extra = {})
    {
        char path[] = "/tmp/media-tree-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        // Set as soon as the file exists, so TearDown removes it even when a later step fails.
        tree_path = path;
        std::ofstream out(tree_path);
        for (const std::string &l : lines)
            out << l << "\n";
        // Closing flushes the lines, so the simulator started below finds the whole tree.
        out.close();
        std::vector<std::string> args = {"--media-tree", tree_path};
        args.insert(args.end(), extra.begin(), extra.end());
        start(args);
    }

    // A unit is three bytes: a 16-bit value, low byte first, then the command code. One frame may
    // carry several units.
    void send_units(const bytes_t &units) { ASSERT_TRUE(client.send_to(make_frame(MSG_MEDIA_CMD, units), sim.udp_port)); }

    // Takes datagrams, handing every status frame to the media link, until one satisfies pred.
    std::optional<bytes_t> wait_status(const std::function<bool(const bytes_t &)> &pred, int timeout_ms = WAIT_MS)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return std::nullopt;
            std::optional<bytes_t> f = client.recv(left);
            // A timeout also lands here, and the next pass ends the loop at the deadline. Frames
            // that are skipped or fail pred are used up, so a later wait cannot see them.
            if (!f || frame_type(*f) != MSG_MEDIA_STATUS)
                continue;
            // Comes before pred because a predicate may look at what the frame changed, as
            // wait_record does with the ring.
            media_on_status(f->data(), static_cast<int32_t>(f->size()));
            if (pred(*f))
                return f;
        }
    }

    // Whether the list ring holds a whole record.
    static bool record_waiting()
    {
        const ringbuf_t *ring = media_state_get()->list_ring.get();
        uint8_t head[3] = {};
        for (int i = 0; i < 3; ++i)
            if (!ringbuf_peek(ring, &head[i], i))
                return false;
        // The head is one byte and a big-endian length that does not count the head itself: with 0
        // and 20 in the length bytes, 23 bytes must be there. Peeking leaves the record in place
        // for media_list_record.
        return ringbuf_count(ring) >= (head[1] << 8 | head[2]) + 3;
    }

    // Takes status frames until a whole list record is in the ring.
    bool wait_record()
    {
        // The ring is checked first because an earlier wait may already have put the record there,
        // and then no further frame need come.
        return record_waiting() || wait_status([](const bytes_t &) { return record_waiting(); }).has_value();
    }

    // The program's scanner against the simulator: main-loop passes 20 ms apart; after each
    // request the answer is awaited, except for the requests numbered in `lost`.
    void run_scan(const std::set<int32_t> &lost = {})
    {
        media_scan_start();
        bool awaiting = true;
        // The pass limit, 2000 s of fake time, ends a scan that never finishes, so the test fails
        // on its results instead of hanging.
        for (int pass = 0; pass < 100000 && media_scan_running(); ++pass) {
            // The fake tick stands still during this wait, so a slow machine cannot make the
            // scanner time out. For a lost answer there is no wait: the passes go on 20 ms at a
            // time until the scanner asks again under the next request number.
            if (awaiting && !lost.count(requests)) {
                ASSERT_TRUE(wait_record()) << "no answer to request " << requests;
            }
            const int32_t before = requests;
            fake_now += 20;
            media_poll();
            awaiting = requests > before;
        }
    }
};

TEST_F(media_sim, ScannerWalksAGeneratedDisk)
{
    start({"--media-gen", "20:300"});
    run_scan();
    ASSERT_EQ(finished, (std::vector<std::string>{"300 0"}));
    ASSERT_EQ(found.size(), 300u);
    std::set<std::string> names;
    // Fifteen characters are exactly "Track 00001.mp3", which cuts off the " *" mark. The numbers
    // are zero-padded, so the set's text order is also their numeric order, and 300 distinct names
    // show that no song came twice.
    for (const std::string &f : found)
        names.insert(f.substr(f.find('/') + 1, 15));
    EXPECT_EQ(names.size(), 300u);
    EXPECT_EQ(*names.begin(), "Track 00001.mp3");
    EXPECT_EQ(*names.rbegin(), "Track 00300.mp3");
    EXPECT_EQ(media_scan_node_count(), 0);
}

TEST_F(media_sim, ScannerWalksATreeFileWithWideNamesAndALostAnswer)
{
    // Folders may have a line of their own, ending in a slash, or appear only within a file's
    // path, like Albums/One.
    start_with_tree({
        "# a small disk",
        "intro.mp3",
        "Caf\xC3\xA9/",
        "Caf\xC3\xA9/\xF0\x9F\x8E\xB5 Tune.mp3",
        "Caf\xC3\xA9/Deep/Deeper/last.wav",
        "Empty/",
        "Albums/One/a.mp3",
        "Albums/One/b.mp3",
        "Albums/Two/c.mp3",
        "outro.mp3",
    });
    // Must come before run_scan, whose first request goes out as soon as the scan starts.
    ASSERT_EQ(sim.command("media drop-next"), "ok");
    run_scan({1});  // the answer to the first request (enter ROOT) is lost and asked again
    // A folder's own files are reported together, so outro.mp3 follows intro.mp3 although it is
    // the last line of the tree. The mark starts afresh in each folder, and Empty yields no entry.
    EXPECT_EQ(found, (std::vector<std::string>{
                         "ROOT/intro.mp3 *",
                         "ROOT/outro.mp3",
                         "Caf\xC3\xA9/\xF0\x9F\x8E\xB5 Tune.mp3 *",
                         "Deeper/last.wav *",
                         "One/a.mp3 *",
                         "One/b.mp3",
                         "Two/c.mp3 *",
                     }));
    EXPECT_EQ(finished, (std::vector<std::string>{"7 0"}));  // not 2: the lost answer came on the retry
    EXPECT_GT(requests, 10);
}

TEST_F(media_sim, PlayerPlaysPausesSkipsAndReportsItsTime)
{
    start({"--media-gen", "2:5"});
    auto state_is = [](uint8_t source, uint8_t play, uint16_t song) {
        // Byte 3 is the storage, 4 the source, 5 the play state, and 10 and 11 the song number,
        // low byte first: 2 and 1 there mean song 258. The captures are copies because the
        // parameters are gone when the predicate runs.
        return [=](const bytes_t &f) { return f[3] == 2 && f[4] == source && f[5] == play && (f[10] | f[11] << 8) == song; };
    };
    send_units({0, 0, 0xA8});
    ASSERT_TRUE(wait_status(state_is(2, 1, 0)));
    EXPECT_EQ(media_source(), 2);

    send_units({0, 0, 0xA0});
    ASSERT_TRUE(wait_status(state_is(2, 2, 1)));
    ASSERT_TRUE(wait_record());
    ASSERT_TRUE(media_list_record());
    EXPECT_EQ(media_state_get()->kind, MEDIA_KIND_PLAYING);
    EXPECT_STREQ(media_state_get()->name.data(), "Track 00001.mp3");
    const uint32_t first_id = media_state_get()->id;

    send_units({0, 0, 0xA6});
    ASSERT_TRUE(wait_status(state_is(2, 2, 2)));
    ASSERT_TRUE(wait_record());
    ASSERT_TRUE(media_list_record());
    // Song 2 is not Track 00002: file numbers run across the folders, while skipping stays within
    // the root.
    EXPECT_STREQ(media_state_get()->name.data(), "Track 00004.mp3");  // the root's second file

    send_units({0, 0, 0xA4});
    ASSERT_TRUE(wait_status(state_is(2, 2, 1)));
    send_units({0, 0, 0xA1});
    ASSERT_TRUE(wait_status(state_is(2, 3, 1)));
    // The command that started song 1 also resumes it from pause: the state goes from 3 back to 2
    // and the song stays the same.
    send_units({0, 0, 0xA0});
    ASSERT_TRUE(wait_status(state_is(2, 2, 1)));

    // The unit reports the play time on its own every second while playing.
    const std::optional<bytes_t> time = wait_status([](const bytes_t &f) { return f[3] == 0x80 && f[4] >= 1; }, 3 * WAIT_MS);
    ASSERT_TRUE(time);
    // The time report carries the id high half first, each half big-endian, unlike the song number
    // in a state frame.
    EXPECT_EQ(util_load16_be(&(*time)[7]) << 16 | util_load16_be(&(*time)[9]), first_id);
    EXPECT_GE((*time)[5] * 60 + (*time)[6], 60);  // a song lasts a minute or more

    send_units({0, 0, 0xAA});  // repeat one
    // Time reports keep coming while the song plays; the test on byte 3 keeps them from being read
    // as state frames.
    ASSERT_TRUE(wait_status([](const bytes_t &f) { return f[3] < 0x80 && (f[14] & 0x0F) == 8; }));
}

TEST_F(media_sim, PlayItemAndPlayingFileAnswerWithTheSong)
{
    start({"--media-gen", "0:3"});
    send_units({0, 0, 0xD1, 0, 0, 0xD2, 2, 0, 0xD0});  // enter ROOT
    ASSERT_TRUE(wait_record());
    // Takes the root's record out of the ring; otherwise the next call would return it in place of
    // the song's.
    ASSERT_TRUE(media_list_record());
    send_units({1, 0, 0xD1, 8, 0, 0xD0});  // the item after index 1: the third song
    ASSERT_TRUE(wait_record());
    ASSERT_TRUE(media_list_record());
    EXPECT_STREQ(media_state_get()->name.data(), "Track 00003.mp3");
    EXPECT_EQ(media_state_get()->index, 2);
    EXPECT_EQ(media_state_get()->last_item, 1);
    // Copied now because the next record overwrites the state.
    const uint32_t id = media_state_get()->id;

    // The high half of the id goes with 0xD1, the low half with 0xD2, and 0xD0 comes last with the
    // operation. Id 0x00030042 gives 03 00 D1, 42 00 D2, 01 00 D0.
    const bytes_t play = {static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24), 0xD1,
                          static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0xD2, 1, 0, 0xD0};
    send_units(play);
    // Song numbers count from 1, so the item with index 2 plays as song 3.
    ASSERT_TRUE(wait_status([](const bytes_t &f) { return f[3] < 0x80 && f[4] == 2 && f[5] == 2 && f[10] == 3; }));
    ASSERT_TRUE(wait_record());
    ASSERT_TRUE(media_list_record());
    EXPECT_EQ(media_state_get()->kind, MEDIA_KIND_PLAYING);
    EXPECT_EQ(media_state_get()->id, id);

    send_units({5, 0, 0xD0});
    ASSERT_TRUE(wait_record());
    ASSERT_TRUE(media_list_record());
    EXPECT_EQ(media_state_get()->kind, MEDIA_KIND_PLAYING);
    EXPECT_STREQ(media_state_get()->name.data(), "Track 00003.mp3");
}

TEST_F(media_sim, ConsoleDeviceChangesAreReportedAtOnce)
{
    start();
    send_units({0, 0, 0xC7});  // Bluetooth source; also makes this client the peer
    // Bytes 13 and 14 are inverted for the Bluetooth source: 0 means connected and playing, 1
    // means not.
    ASSERT_TRUE(wait_status([](const bytes_t &f) { return f[3] == 0 && f[4] == 6 && f[13] == 1; }));

    // The order matters, since each step builds on the devices left by the one before: taking the
    // disk out gives storage 4 only because USB audio is still on.
    const struct {
        std::string command;
        std::function<bool(const bytes_t &)> status;
    } steps[] = {
        {"media bt on", [](const bytes_t &f) { return f[4] == 6 && f[13] == 0 && f[14] == 1; }},
        {"media disk in", [](const bytes_t &f) { return f[3] == 2; }},
        {"media usbaudio on", [](const bytes_t &f) { return f[3] == 2; }},  // the disk is named first
        {"media disk out", [](const bytes_t &f) { return f[3] == 4; }},
        {"media usbaudio off", [](const bytes_t &f) { return f[3] == 0; }},
    };
    for (const auto &s : steps) {
        ASSERT_EQ(sim.command(s.command), "ok") << s.command;
        EXPECT_TRUE(wait_status(s.status)) << s.command;
    }
    send_units({0, 0, 0xA2});  // Bluetooth play
    EXPECT_TRUE(wait_status([](const bytes_t &f) { return f[4] == 6 && f[13] == 0 && f[14] == 0; }));
    EXPECT_EQ(media_bt_connected(), 1);
    EXPECT_EQ(media_bt_playing(), 1);

    // The last steps took the disk out, so recording is refused until it is back in.
    EXPECT_EQ(sim.command("media rec on"), "error: no disk to record on");
    ASSERT_EQ(sim.command("media disk in"), "ok");
    ASSERT_EQ(sim.command("media rec on"), "ok");
    EXPECT_TRUE(wait_status([](const bytes_t &f) { return f[3] == 2 && f[4] == 5 && f[5] == 5; }));
    EXPECT_EQ(media_play_state(), 5);
    ASSERT_EQ(sim.command("media rec off"), "ok");
    EXPECT_TRUE(wait_status([](const bytes_t &f) { return f[4] == 5 && f[5] == 1; }));
    // Recording moved the source from 6 to 5 and it stays there after the stop; Bluetooth is still
    // connected but no longer playing, hence bt=1/0.
    EXPECT_EQ(sim.command("media"), "media storage=2 source=5 play=1 song=0/0 elapsed=0 repeat=0 bt=1/0 folders=0");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // answer begins with "error:".
    EXPECT_EQ(sim.command("media disk sideways").rfind("error:", 0), 0u);
}

TEST_F(media_sim, BadTreeOptionsAreRefused)
{
    std::string out;
    // The value lacks the second number after a colon that the other tests give, as in "20:300".
    EXPECT_EQ(run_sim({"--udp", "0", "--media-gen", "3"}, out), 1);
    EXPECT_EQ(run_sim({"--udp", "0", "--media-tree", "/nonexistent/tree.txt"}, out), 1);
}

} // namespace
} // namespace simtest
