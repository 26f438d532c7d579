// Remote folder scanner against a simulated media unit: the walk's requests and its pre-order
// reports, nested trees of a few hundred files, a dropped answer retried, the pacing after a
// folder's end (also with a cut-off record left in the ring), the timeout after ten retries,
// stop, restart and the node limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "tests/core/media_test_fixture.h"

using namespace media_test;

namespace {

using strings = std::vector<std::string>;

struct disk_item_t {
    std::string name;
    uint32_t id;
    bool file;
    bool wide;  // name sent as UTF-16LE
};

// A USB disk as the media unit lists it: folders by identifier (0 is the root), each with its
// items in listing order; it answers enter-folder and read-item requests with list records.
struct fake_disk_t {
    std::map<uint32_t, std::vector<disk_item_t>> folders;
    std::map<uint32_t, std::string> folder_names;
    uint32_t listing = 0;  // the folder last entered
    uint32_t next_id = 0x00100001;
    int32_t drop_answer = -1;  // the answer of this number (0-based) is lost
    int32_t stray_after = -1;  // after this answer comes the start of another record, its rest lost
    int32_t answers = 0;

    fake_disk_t() { folder_names[0] = "ROOT"; folders[0]; }

    uint32_t add_folder(uint32_t parent, const std::string &name)
    {
        const uint32_t id = next_id++;
        folders[parent].push_back({name, id, false, false});
        folders[id];
        folder_names[id] = name;
        return id;
    }
    void add_file(uint32_t parent, const std::string &name, bool wide = false)
    {
        folders[parent].push_back({name, next_id++, true, wide});
    }

    bytes record_of(uint16_t index) const
    {
        const std::vector<disk_item_t> &items = folders.at(listing);
        if (index >= items.size())
            return list_record(MEDIA_KIND_END, index, 0, 0, {});
        const disk_item_t &it = items[index];
        uint8_t flags = it.file ? MEDIA_FLAG_FILE : 0;
        if (index + 1u == items.size())
            flags |= MEDIA_FLAG_LAST;
        bytes name = text(it.name);
        if (it.wide) {
            flags |= MEDIA_FLAG_UTF16;
            name = utf16({'S', 0xD83C, 0xDFB5, '-', 0x4E2D});  // "S" U+1F3B5 "-" U+4E2D
        }
        return list_record(1, index, flags, it.id, name);
    }

    // Answers every media command frame sent since the last call.
    void serve(std::vector<bytes> &sent)
    {
        std::vector<bytes> frames;
        frames.swap(sent);
        for (const bytes &f : frames) {
            if (f[2] != MSG_MEDIA_CMD)
                continue;
            const std::vector<media_cmd_unit_t> u = frame_units(f);
            bytes answer;
            if (u.size() == 3 && u[2].tag == MEDIA_TAG_CODE && u[2].value == MEDIA_CODE_ENTER_FOLDER) {
                listing = static_cast<uint32_t>(u[0].value) << 16 | u[1].value;
                answer = folders.at(listing).empty() ? list_record(MEDIA_KIND_END, 0, 0, 0, {}) : record_of(0);
            } else if (u.size() == 2 && u[1].tag == MEDIA_TAG_CODE && u[1].value == MEDIA_CODE_READ_ITEM) {
                answer = record_of(static_cast<uint16_t>(u[0].value + 1));
            } else {
                continue;
            }
            if (answers++ == drop_answer)
                continue;
            for (const bytes &c : chunk_frames(answer))
                media_on_status(c.data(), static_cast<int32_t>(c.size()));
            if (answers - 1 == stray_after) {
                const bytes stray = chunk_frames(list_record(1, 7, MEDIA_FLAG_FILE, 77, text("stray.mp3")))[0];
                media_on_status(stray.data(), static_cast<int32_t>(stray.size()));
            }
        }
    }

    // The reports a complete walk gives, in pre-order: a folder's files, then its subfolders.
    void expect_walk(uint32_t folder, strings &out, int32_t &songs) const
    {
        uint8_t first = 1;
        for (const disk_item_t &it : folders.at(folder)) {
            if (!it.file)
                continue;
            const std::string name = it.wide ? "S\xF0\x9F\x8E\xB5-\xE4\xB8\xAD" : it.name;
            out.push_back("item " + folder_names.at(folder) + "/" + name + " " + std::to_string(it.id) + " " +
                          std::to_string(&it - folders.at(folder).data()) + " " + std::to_string(first));
            first = 0;
            ++songs;
        }
        for (const disk_item_t &it : folders.at(folder))
            if (!it.file)
                expect_walk(it.id, out, songs);
    }
    strings expected() const
    {
        strings out;
        int32_t songs = 0;
        expect_walk(0, out, songs);
        out.push_back("finished " + std::to_string(songs) + " 0");
        return out;
    }
};

struct MediaScanTest : media_fixture {
    fake_disk_t disk;
    int32_t peak_nodes = 0;

    // Main-loop passes 20 ms apart, the disk answering after each, until the scan ends.
    int run_scan(int max_passes = 100000)
    {
        int passes = 0;
        disk.serve(sent);
        while (media_scan_running() && passes < max_passes) {
            poll();
            disk.serve(sent);
            peak_nodes = std::max(peak_nodes, media_scan_node_count());
            ++passes;
        }
        return passes;
    }
};

TEST_F(MediaScanTest, RootWithFilesOnly)
{
    disk.add_file(0, "a.mp3");
    disk.add_file(0, "b.mp3");
    disk.add_file(0, "c.mp3");
    media_scan_start();
    ASSERT_EQ(media_frames().size(), 1u);
    EXPECT_EQ(media_frames()[0], make_frame(MSG_MEDIA_CMD, {0, 0, 0xD1, 0, 0, 0xD2, 2, 0, 0xD0}));
    run_scan();
    EXPECT_EQ(events, disk.expected());
    EXPECT_EQ(disk.answers, 3);  // the enter and one read per following file
    EXPECT_EQ(media_scan_node_count(), 0);
}

TEST_F(MediaScanTest, ReadItemRequestCarriesTheIndex)
{
    disk.add_file(0, "a.mp3");
    disk.add_file(0, "b.mp3");
    media_scan_start();
    disk.serve(sent);
    poll();
    const std::vector<bytes> f = media_frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(frame_payload(f[0]), (bytes{0, 0, 0xD1, 8, 0, 0xD0}));
}

TEST_F(MediaScanTest, EmptyRootFinishesAfterThePacing)
{
    media_scan_start();
    disk.serve(sent);
    poll();  // the end record: the folder is done
    EXPECT_EQ(media_state_get()->scan_state, MEDIA_SCAN_FOLDER_END);
    for (uint32_t waited = 20; waited <= MEDIA_SCAN_PACE_MS; waited += 20) {
        poll();
        EXPECT_TRUE(events.empty());
    }
    poll();  // more than 100 ms after the folder's end
    EXPECT_EQ(events, (strings{"finished 0 0"}));
}

TEST_F(MediaScanTest, FolderWithAFileThenAnEmptyFolder)
{
    disk.add_file(0, "root.mp3");
    const uint32_t a = disk.add_folder(0, "A");
    disk.add_folder(0, "B");
    disk.add_file(a, "a1.mp3");
    media_scan_start();
    run_scan();
    EXPECT_EQ(events, (strings{"item ROOT/root.mp3 " + std::to_string(0x00100001) + " 0 1",
                               "item A/a1.mp3 " + std::to_string(0x00100004) + " 0 1", "finished 2 0"}));
}

TEST_F(MediaScanTest, NestedTreeOfHundredsOfFilesWithOneDroppedAnswer)
{
    // Four levels of folders with varying file counts, an empty folder, a folder holding only
    // folders, files before and after folders, and a UTF-16 name with a surrogate pair.
    int n = 0;
    std::function<void(uint32_t, int)> fill = [&](uint32_t parent, int depth) {
        const int files = (depth * 7 + n) % 9 + 5;
        for (int i = 0; i < files / 2; ++i, ++n)
            disk.add_file(parent, "track " + std::to_string(n) + ".mp3", n % 37 == 0);
        if (depth < 4)
            for (int k = 0; k < 3; ++k)
                fill(disk.add_folder(parent, "dir" + std::to_string(depth) + "-" + std::to_string(k)), depth + 1);
        for (int i = files / 2; i < files; ++i)
            disk.add_file(parent, "track " + std::to_string(n++) + ".mp3");
    };
    fill(0, 1);
    disk.add_folder(0, "empty");
    fill(disk.add_folder(disk.add_folder(0, "only folders"), "inner"), 4);
    ASSERT_GT(n, 300);
    disk.drop_answer = 57;

    media_scan_start();
    run_scan();
    EXPECT_EQ(events, disk.expected());
    EXPECT_EQ(media_scan_node_count(), 0);
    EXPECT_LT(peak_nodes, 20);  // the path and the queued siblings, never the whole tree of 42 folders
}

TEST_F(MediaScanTest, DroppedAnswerIsRequestedAgainAfterTwoSeconds)
{
    disk.add_file(0, "a.mp3");
    disk.add_file(0, "b.mp3");
    disk.drop_answer = 1;  // the answer to the first read
    media_set_log_level(MEDIA_LOG_INFO);
    testing::internal::CaptureStdout();
    media_scan_start();
    disk.serve(sent);
    poll();
    disk.serve(sent);
    for (uint32_t waited = 20; waited <= MEDIA_SCAN_ANSWER_MS; waited += 20) {
        poll();
        EXPECT_TRUE(sent.empty());
    }
    poll();  // more than 2000 ms after the read
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(media_frames().size(), 1u);
    EXPECT_EQ(frame_payload(media_frames()[0]), (bytes{0, 0, 0xD1, 8, 0, 0xD0}));
    EXPECT_NE(log.find("[INFO] #### retry read item ####\n[INFO] query item: 0\n"), std::string::npos);
    EXPECT_EQ(media_state_get()->retries, 1);
    run_scan();
    EXPECT_EQ(events, disk.expected());
}

TEST_F(MediaScanTest, NoAnswersTimeOutAfterTenRetries)
{
    media_scan_start();
    std::vector<uint32_t> send_ticks = {now};
    sent.clear();
    while (media_scan_running() && now < 200000) {
        poll();
        if (!sent.empty()) {
            EXPECT_EQ(frame_payload(sent.back()), (bytes{0, 0, 0xD1, 0, 0, 0xD2, 2, 0, 0xD0}));
            send_ticks.push_back(now);
            sent.clear();
        }
    }
    ASSERT_EQ(send_ticks.size(), 11u);  // the request and ten retries
    for (size_t i = 1; i < send_ticks.size(); ++i)
        EXPECT_GT(send_ticks[i] - send_ticks[i - 1], MEDIA_SCAN_ANSWER_MS);
    EXPECT_EQ(now - send_ticks.back(), 20u);  // given up on the next pass
    EXPECT_EQ(events.back(), "finished 0 2");
}

TEST_F(MediaScanTest, RecordsDuringThePacingAreConsumedWithoutEffect)
{
    disk.add_file(0, "only.mp3");
    media_scan_start();
    disk.serve(sent);
    poll();  // the last item: the folder is done
    ASSERT_EQ(media_state_get()->scan_state, MEDIA_SCAN_FOLDER_END);
    status_all(chunk_frames(list_record(1, 5, MEDIA_FLAG_FILE, 99, text("stray.mp3"))));
    poll();
    EXPECT_EQ(media_state_get()->countdown, 0);
    EXPECT_EQ(ringbuf_count(media_state_get()->list_ring.get()), 0);
    EXPECT_EQ(events, (strings{"item ROOT/only.mp3 " + std::to_string(0x00100001) + " 0 1"}));
    run_scan();
    EXPECT_EQ(events.back(), "finished 1 0");
}

TEST_F(MediaScanTest, CutOffRecordAfterAFoldersEndDoesNotHoldUpTheWalk)
{
    // After a folder's last item, the start of another record whose rest is lost stays in the
    // list ring: nothing is asked while the folder's end is paced, so it never completes. The
    // walk goes on all the same, and the folders after it are read as before.
    struct case_t {
        const char *what;
        int32_t stray_after;  // the answer that ends a folder
    };
    const case_t cases[] = {{"after the end of A", 3}, {"after the end of the empty B", 4}, {"after the end of C", 6}};
    for (const case_t &c : cases) {
        disk = fake_disk_t{};
        events.clear();
        const uint32_t a = disk.add_folder(0, "A");
        disk.add_folder(0, "B");
        const uint32_t c_id = disk.add_folder(0, "C");
        disk.add_file(a, "a1.mp3");
        disk.add_file(c_id, "c1.mp3");
        disk.add_file(c_id, "c2.mp3");
        disk.stray_after = c.stray_after;
        media_scan_start();
        EXPECT_LT(run_scan(1000), 1000) << c.what;
        EXPECT_EQ(events, disk.expected()) << c.what;
        EXPECT_EQ(media_scan_node_count(), 0) << c.what;
        media_scan_stop();
    }
}

TEST_F(MediaScanTest, StartTwiceOnlyWarnsAndStopWhileIdleCallsNothing)
{
    media_scan_stop();
    EXPECT_TRUE(events.empty());
    media_scan_start();
    sent.clear();
    testing::internal::CaptureStdout();
    media_scan_start();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[WARNING] scanner is working!\n");
    EXPECT_TRUE(sent.empty());
    media_scan_stop();
    EXPECT_EQ(events, (strings{"finished 0 1"}));
    EXPECT_FALSE(media_scan_running());
    EXPECT_EQ(media_scan_node_count(), 0);
}

TEST_F(MediaScanTest, StartClearsTheHoldAndRestartsTheSilenceClock)
{
    media_cmd_play();
    now += 3000;
    media_scan_start();
    EXPECT_EQ(media_state_get()->cmd_hold, 0);
    EXPECT_EQ(media_state_get()->status_tick, now);
}

TEST_F(MediaScanTest, FinishLogsTheLiveNodeCountAndSongs)
{
    disk.add_file(0, "a.mp3");
    const uint32_t a = disk.add_folder(0, "A");
    disk.add_folder(a, "AA");
    disk.add_file(a, "b.mp3");
    media_set_log_level(MEDIA_LOG_INFO);
    testing::internal::CaptureStdout();
    media_scan_start();
    run_scan();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[INFO] enter folder: ROOT\n[INFO] got first file: a.mp3\n[INFO] query item: 0\n[INFO] got next folder: A\n"),
              std::string::npos);
    EXPECT_NE(log.find("[INFO] exit folder: AA\n[INFO] exit folder: A\n[INFO] finished!\n[INFO] memory leak count: 0\n"
                       "[INFO] song count: 2\n"),
              std::string::npos);
}

TEST_F(MediaScanTest, NodeLimitFinishesWithNoMemory)
{
    for (int i = 0; i < 5; ++i)
        disk.add_folder(0, "F" + std::to_string(i));
    disk.add_file(0, "a.mp3");
    media_scan_node_limit = 3;  // the root and two folders
    testing::internal::CaptureStdout();
    media_scan_start();
    run_scan();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] alloc node fail!\n");
    EXPECT_EQ(events, (strings{"finished 0 3"}));
    EXPECT_EQ(media_scan_node_count(), 0);
}

TEST_F(MediaScanTest, PlayerMayStopTheScanFromItsItemHandler)
{
    media_callbacks_t cb = recorder();
    cb.item_found = [](const media_node_t *, const char *name, uint32_t, uint16_t, uint8_t) {
        add(std::string("item ") + name);
        media_scan_stop();
    };
    media_set_callbacks(&cb);
    disk.add_file(0, "a.mp3");
    disk.add_file(0, "b.mp3");
    media_scan_start();
    run_scan();
    EXPECT_EQ(events, (strings{"item a.mp3", "finished 1 1"}));
    EXPECT_TRUE(media_frames().empty());
}

} // namespace
