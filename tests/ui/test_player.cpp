// The player page: source selection and its commands, the transport and recorder controls,
// the folder and file lists filled by a scan, the play list cache written and read back (a
// corrupt one told and ignored, a foreign one ignored, one that cannot be printed told), the disk pulled and plugged back, the play delay, the idle
// return to the playing file, the wheel over the folder and file lists, the elapsed-minute step
// of the time handler, player ownership, the source box's arrow and the busy notice's lines.
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/model/param_store.h"
#include "app/pages/system/player.h"
#include "app/protocol/media.h"
#include "app/protocol/media_scan.h"
#include "app/ui/overlay.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/scroll_list.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"
#include "tests/support/outside_file.h"
#include "tests/ui/ink_probe.h"

namespace {

using bytes = std::vector<uint8_t>;

// The clock the tests run on, in milliseconds. It stands still unless a test moves it, so time
// limits are crossed exactly when a test says so.
uint32_t now = 0;

uint32_t tick()
{
    return now;
}

// Makes a folder node that lives until the program ends. The vector holds pointers, so a node
// keeps its address when later ones make the vector grow.
media_node_t *folder_node(const char *name)
{
    static std::vector<std::unique_ptr<media_node_t>> nodes;
    nodes.push_back(std::make_unique<media_node_t>());
    nodes.back()->name = name;
    return nodes.back().get();
}

// The fixture runs the player page against a recorded output, a clock of its own and an empty
// temporary folder. build() creates the page, after which tests play the mixer's part by calling
// the player_on_ handlers, play the user's part with taps and clicks, and compare labels, lists
// and recorded command frames. Media state, parameters and callbacks are shared by the whole
// program, so SetUp resets them and TearDown detaches what a test installed.
class PlayerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString old_dir;
    QWidget *container = nullptr;
    player_t *rec = nullptr;
    send_recorder_t recorder;

    // Payloads of the media command frames sent (type 114).
    std::vector<bytes> media_payloads() const
    {
        // Frames of other types are left out, so a test can compare the whole list of media
        // commands, order and number included. The size is checked before the type is read.
        std::vector<bytes> out;
        for (const frame_bytes_t &f : recorder.frames())
            if (f.size() > 5 && frame_type(f) == 114)
                out.push_back(frame_payload(f));
        return out;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        old_dir = QDir::currentPath();
        // The play list file has a relative name, so changing the current folder gives each test
        // its own file and keeps the tests from loading each other's lists.
        QDir::setCurrent(dir.path());
        res_fonts_init();
        // Each test starts at the same time, whatever an earlier one added to the clock.
        now = 100000;
        plat_tick_set_source(tick);
        media_init();
        // The loop relies on the parameter ids from holder to in-use being consecutive. Values
        // left by the ownership test would otherwise decide who holds the player here.
        for (uint16_t id = MEDIA_PARAM_HOLDER; id <= MEDIA_PARAM_IN_USE; ++id)
            param_set_quiet(id, 0);
        recorder.clear();
        player_media_callbacks_install();
        // The disk counts as plugged in before the page exists, so build() can load a play list at
        // once.
        player_on_udisk_in();
    }

    void TearDown() override
    {
        // A test may end with a scan running; it is stopped while the page and its callbacks are
        // still there.
        if (media_scan_running())
            media_scan_stop();
        delete container;
        media_set_callbacks(nullptr);
        plat_tick_set_source(nullptr);
        QDir::setCurrent(old_dir);
    }

    // Builds the page (enter, then the message) with the mixer on the given source.
    void build(int32_t source = MEDIA_SOURCE_UDISK, int32_t arg = PLAYER_CODE_PLAYER)
    {
        // The source must be set before the page is entered, because entering with no source makes
        // the page choose one and send a command.
        media_state_get()->source = source;
        page_register(&player_page_desc);
        const int32_t ids[] = {PAGE_ID_PLAYER};
        container = page_container_create(window_screen(), ids, 1);
        container->setGeometry(window_screen()->rect());
        container->show();
        page_container_show(container, PAGE_ID_PLAYER, arg);
        // The record belongs to the page: it is valid while the container lives, and player_rec()
        // gives null after that.
        rec = player_rec();
        ASSERT_NE(rec, nullptr);
        // Entering and the first message may send commands of their own; dropping them lets a test
        // compare just what it causes itself.
        recorder.clear();
    }

    void rebuild()
    {
        // Only the page goes. The current folder and the play list file in it stay, so the second
        // page loads what the first one saved.
        delete container;
        container = nullptr;
        EXPECT_EQ(player_rec(), nullptr);
        build();
    }

    // A scan that finds the songs of two folders.
    void scan_two_folders()
    {
        // The three songs cover the awkward cases: a folder name with quotes that JSON must
        // escape, and an id of 4000000000, which does not fit a signed 32-bit integer. The last
        // field is 1 for the song that opens a folder and 0 for one that continues it.
        media_state_t *m = media_state_get();
        media_node_t *a = folder_node("ROOT");
        media_node_t *b = folder_node("Live \"set\"");
        const struct {
            media_node_t *folder;
            const char *name;
            uint32_t id;
            uint8_t first;
        } items[] = {{a, "intro.mp3", 11, 1}, {a, "song.flac", 12, 0}, {b, "encore.wav", 4000000000u, 1}};
        for (const auto &it : items) {
            ++m->songs;
            player_on_item_found(it.folder, it.name, it.id, 0, it.first);
        }
        // The total of 3 equals the number of items reported, so the scan counts as complete and
        // the list is saved.
        player_on_scan_finished(3, MEDIA_SCAN_DONE);
    }

    void progress(uint16_t songs, uint8_t minutes = 0, uint8_t seconds = 0)
    {
        // The last two arguments are the file format and the repeat mode, as the time handler test
        // shows with other values.
        player_on_progress(songs, 1, minutes, seconds, 1, 0);
    }

    std::string text(slist_widget_t *list, int32_t i)
    {
        slist_item_t *item = slist_get_item(list, i);
        // Returns the row as its name and suffix together, such as "ROOT" and "(2)". A row that
        // does not exist gives an empty string, so comparing with "" also checks that there is
        // none.
        return item ? std::string(item->text.data()) + item->suffix.data() : "";
    }

    void tap_row(slist_widget_t *list, int32_t i)
    {
        // The row is selected first and its callback called after, with no mouse event, so the row
        // need not be in view.
        slist_select(list, i);
        slist_get(list)->item_cb(list, i, slist_get_item(list, i));
    }

    static std::string read_file(const char *name)
    {
        QFile f(QString::fromUtf8(name));
        // A missing file reads as empty, which makes a comparison fail instead of stopping the
        // test.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "";
    }
    static void write_file(const char *name, const std::string &s)
    {
        QFile f(QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(s.data(), static_cast<qint64>(s.size()));
    }
};

// Follows a scan from its start to the saved file: the first report starts it, a stopped scan
// leaves nothing, and a finished one fills both lists and writes the file.
TEST_F(PlayerTest, ScanFillsTheListsAndWritesThePlayList)
{
    build();
    media_state_get()->play_state = MEDIA_PLAY_PLAYING;
    progress(3);
    ASSERT_TRUE(media_scan_running()) << "no cache: the first report with songs starts a scan";
    EXPECT_TRUE(player_scan_blocked());
    EXPECT_TRUE(rec->counters->isVisibleTo(rec->page));
    media_scan_finish(MEDIA_SCAN_STOPPED);
    EXPECT_EQ(rec->cached_songs, 0) << "a stopped scan with nothing found";
    scan_two_folders();
    EXPECT_EQ(text(rec->folder_list, 0), "ROOT(2)");
    EXPECT_EQ(text(rec->folder_list, 1), "Live \"set\"(1)");
    EXPECT_EQ(rec->cached_songs, 3);
    EXPECT_FALSE(rec->counters->isVisibleTo(rec->page));
    // The file is compared byte for byte. Ids are written as decimal strings, so 4000000000 keeps
    // all its digits, and the quotes in the folder's name are escaped.
    EXPECT_EQ(read_file(PLAYER_LIST_FILE),
              "{\"folders\":[{\"c\":\"0\",\"n\":\"ROOT\",\"files\":[{\"c\":\"11\",\"n\":\"intro.mp3\"},"
              "{\"c\":\"12\",\"n\":\"song.flac\"}]},{\"c\":\"0\",\"n\":\"Live \\\"set\\\"\",\"files\":"
              "[{\"c\":\"4000000000\",\"n\":\"encore.wav\"}]}]}");

    tap_row(rec->folder_list, 0);
    EXPECT_TRUE(rec->file_list->isVisibleTo(rec->page));
    EXPECT_EQ(rec->path_label->text(), QString("ROOT"));
    // File rows are numbered from 1, so the row at index 1 begins with "2.".
    EXPECT_EQ(text(rec->file_list, 1), "2.song.flac");
}

// A play list that could not be saved (a folder at its name) is told in one console line and
// never reported as saved; once the name is free the next scan's list is saved and says so.
TEST_F(PlayerTest, UnsavedPlayListIsToldAndNotReportedSaved)
{
    build();
    // A folder at the file's name stops the write even when the tests run as root, where file
    // permissions would not.
    ASSERT_TRUE(QDir().mkdir(QString::fromUtf8(PLAYER_LIST_FILE)));
    testing::internal::CaptureStdout();
    scan_two_folders();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("saving play list...\ncannot write the play list file playlist.json: it is a folder\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("save play list finish!"), std::string::npos) << out;

    ASSERT_TRUE(QDir().rmdir(QString::fromUtf8(PLAYER_LIST_FILE)));
    testing::internal::CaptureStdout();
    // The songs found before are still held by the page, so finishing again saves the same list
    // without a new scan.
    player_on_scan_finished(3, MEDIA_SCAN_DONE);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("saving play list...\nsave play list finish!\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("cannot write"), std::string::npos) << out;
    EXPECT_NE(read_file(PLAYER_LIST_FILE).find("encore.wav"), std::string::npos);
}

TEST_F(PlayerTest, CachedListIsShownWithoutScanningWhenTheTotalMatches)
{
    build();
    scan_two_folders();
    rebuild();
    // The loaded list waits in the standby list, and the folder list stays empty, until the mixer
    // reports a total that can be compared with it.
    EXPECT_EQ(rec->cached_songs, 3);
    EXPECT_EQ(text(rec->standby_list, 1), "Live \"set\"(1)");
    EXPECT_EQ(slist_get_count(rec->folder_list), 0);
    // A total of 3 equals the three cached songs, so the waiting rows move to the folder list and
    // no scan starts.
    progress(3);
    EXPECT_FALSE(media_scan_running());
    EXPECT_EQ(slist_get_count(rec->folder_list), 2);
    EXPECT_FALSE(rec->standby_list->isVisibleTo(rec->page));
    EXPECT_EQ(media_payloads(), std::vector<bytes>{bytes({0x05, 0x00, 0xD0})}) << "asks for the playing file";
    // The arguments are second 5, a total time of 3:20 and the id of the playing file. That id
    // belongs to encore.wav, the first file of the second folder, hence row 1 in the folders and
    // row 0 in the files.
    player_on_time(5, 3, 20, 4000000000u, 0);
    EXPECT_EQ(slist_get_selected(rec->folder_list), 1) << "located the playing file";
    EXPECT_EQ(slist_get_selected(rec->file_list), 0);
    EXPECT_EQ(rec->path_label->text(), QString("Live \"set\""));
}

TEST_F(PlayerTest, OtherTotalDropsTheCacheAndScans)
{
    build();
    scan_two_folders();
    rebuild();
    // Four songs against three in the cache means the disk has changed, so the loaded rows are
    // dropped instead of shown.
    progress(4);
    EXPECT_TRUE(media_scan_running());
    EXPECT_EQ(slist_get_count(rec->standby_list), 0);
    EXPECT_EQ(rec->cached_songs, 0);
}

// A play list file that cannot be loaded (cut short, garbage, UTF-16, nested deeper than the
// parser goes, larger than its limit, no regular file) is told in one line that says why; one
// that is JSON but no play list (foreign) loads nothing without a word. Either way the first
// report with songs starts a scan.
TEST_F(PlayerTest, CorruptOrForeignPlayListIsIgnored)
{
    using namespace std::string_literals;
    // The limit is 1000 levels: 1001 brackets are refused as too deep, while exactly 1000 parse
    // and merely hold no play list.
    const std::string too_deep = std::string(1001, '[') + std::string(1001, ']');
    const std::string deepest = std::string(1000, '[') + std::string(1000, ']');
    // Brackets inside a string are not levels. In the case with 1001 of them between quotes the
    // parser gets past the string and stops at the x: one bracket, one quote, 1001 brackets, a
    // quote and a comma put it at offset 1005. The case before it has an escaped quote in its
    // string, which must not end the string early, and real nesting after it. An empty file is no
    // error and is not told.
    const struct {
        std::string content;
        int32_t loaded;
        const char *first_row;
        const char *why;  // after "play list file playlist.json ", or none
    } cases[] = {
        {"", 0, "", nullptr},
        {"not json at all", 0, "", "is not valid JSON at offset 0"},
        {"{\"folders\":[{\"c\":\"0\",\"n\":\"A\",\"files\":[", 0, "", "is cut short (its JSON does not end)"},
        {"\xFF\xFE{\0}\0"s, 0, "", "is not text (a UTF-16 byte-order mark)"},
        {"{\0\"\0f\0"s, 0, "", "is not valid JSON at offset 1"},
        {too_deep, 0, "", "nests deeper than 1000 levels"},
        {"[\"[[[[\\\"\"," + too_deep, 0, "", "nests deeper than 1000 levels"},
        {"[\"" + std::string(1001, '[') + "\",x]", 0, "", "is not valid JSON at offset 1005"},
        {deepest, 0, "", nullptr},
        {"[1,2,3]", 0, "", nullptr},
        {"{}", 0, "", nullptr},
        {"{\"folders\":[]}", 0, "", nullptr},
        {"{\"folders\":{\"c\":\"0\"}}", 0, "", nullptr},
        {"{\"folders\":[1,\"x\",{\"c\":0,\"n\":\"B\",\"files\":[]},{\"c\":\"0\",\"n\":\"C\"},"
         "{\"C\":\"0\",\"N\":\"D\",\"FILES\":[{\"c\":\"7\",\"n\":\"d.mp3\"},{\"c\":\"x9\",\"n\":\"e\"},"
         "{\"c\":8,\"n\":\"f\"},{\"n\":\"g\"}]}]}",
         2, "D(2)", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        write_file(PLAYER_LIST_FILE, c.content);
        testing::internal::CaptureStdout();
        // The file is read while the page is built, so the capture has to surround build().
        build();
        const std::string out = testing::internal::GetCapturedStdout();
        // In the last case folder D alone loads. The entries 1 and "x" are no objects, B has a
        // number for its id and C has no files. D counts although its keys are in capitals, and of
        // its four files those with a string id stay, "7" and "x9", which gives 2 songs and the
        // row "D(2)".
        EXPECT_EQ(rec->cached_songs, c.loaded);
        EXPECT_EQ(slist_get_count(rec->standby_list), c.loaded ? 1 : 0);
        EXPECT_EQ(text(rec->standby_list, 0), c.first_row);
        const std::string told = std::string("play list file playlist.json ") + (c.why ? c.why : "");
        if (c.why) {
            EXPECT_NE(out.find(told + ": nothing is loaded from it\n"), std::string::npos) << out;
            EXPECT_EQ(out.find("parse play list file finished!"), std::string::npos) << out;
        } else {
            // A foreign file must cause no message at all, so even the common beginning of the
            // line has to be absent.
            EXPECT_EQ(out.find("play list file playlist.json"), std::string::npos) << out;
        }
        progress(5);
        EXPECT_TRUE(media_scan_running());
        // The scan is stopped and the page deleted before the next case, and the disk is reported
        // again as SetUp did, so each case meets a first load and a first report.
        media_scan_stop();
        delete container;
        container = nullptr;
        player_on_udisk_in();
    }

    for (const outside_case_t &c : OUTSIDE_CASES) {
        SCOPED_TRACE(c.what);
        // The name must be free before the next obstacle is put there, and the first round still
        // finds the file of the last case above.
        QFile::remove(QString::fromUtf8(PLAYER_LIST_FILE));
        // The oversized case is one byte over the limit of 33554432 bytes, which is 32 MiB.
        ASSERT_TRUE(outside_make(c.kind, PLAYER_LIST_FILE, "{}", PLAYER_LIST_FILE_MAX + 1));
        testing::internal::CaptureStdout();
        build();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rec->cached_songs, 0);
        const std::string why = c.kind == OUTSIDE_OVERSIZED ? "is larger than 33554432 bytes" : "is not a regular file";
        // Position 0 means the message is the first thing the page prints, not just somewhere in
        // the output.
        EXPECT_EQ(out.find("play list file playlist.json " + why + ": nothing is loaded from it\n"), 0u) << out;
        delete container;
        container = nullptr;
        player_on_udisk_in();
        // What stands at the name differs from case to case, and remove_all takes away a folder as
        // well as a file.
        std::filesystem::remove_all(PLAYER_LIST_FILE);
    }
}

// A play list that cannot be printed as JSON (no memory) is told and not reported saved; the
// file holds the list saved before.
TEST_F(PlayerTest, PlayListThatCannotBePrintedIsTold)
{
    build();
    scan_two_folders();
    const std::string saved = read_file(PLAYER_LIST_FILE);
    ASSERT_NE(saved.find("encore.wav"), std::string::npos);
    // The nodes are small; the printed text's first buffer (256 bytes) is not.
    cJSON_Hooks no_large_blocks{[](size_t size) { return size >= 256 ? nullptr : std::malloc(size); }, std::free};
    // The hooks apply to cJSON in the whole program, so they are in place just around the save.
    // The list's nodes still get their memory and only the printing fails.
    cJSON_InitHooks(&no_large_blocks);
    testing::internal::CaptureStdout();
    player_on_scan_finished(3, MEDIA_SCAN_DONE);
    const std::string out = testing::internal::GetCapturedStdout();
    // A null argument puts malloc and free back, before anything else uses cJSON.
    cJSON_InitHooks(nullptr);
    EXPECT_NE(out.find("saving play list...\ncannot write the play list file playlist.json: no memory to print it as JSON\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("save play list finish!"), std::string::npos) << out;
    // The text is made before the file is touched, so a failed print leaves the earlier list
    // whole.
    EXPECT_EQ(read_file(PLAYER_LIST_FILE), saved);
}

TEST_F(PlayerTest, LoadedNamesAndIdentifiers)
{
    const std::string long_name(150, 'n');
    // Three ids at the edges: 4294967295 is the largest 32-bit value and is kept, "12ab" is read
    // up to its first letter and gives 12, and the negative "-3" gives 0. The file stays in the
    // list in each case.
    write_file(PLAYER_LIST_FILE, "{\"folders\":[{\"c\":\"0\",\"n\":\"F\",\"files\":[{\"c\":\"4294967295\",\"n\":\"a\"},"
                                 "{\"c\":\"12ab\",\"n\":\"" + long_name + "\"},{\"c\":\"-3\",\"n\":\"z\"}]}]}");
    build();
    ASSERT_EQ(rec->standby_folders.size(), 1u);
    const auto &files = rec->standby_folders[0]->files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].id, 4294967295u);
    EXPECT_EQ(files[1].id, 12u);
    // A name of 150 characters is cut to 99, with the terminator after them.
    EXPECT_EQ(std::strlen(files[1].name.data()), 99u);
    EXPECT_EQ(files[2].id, 0u);
}

TEST_F(PlayerTest, PulledDiskIsKeptAndShownAgainWhenPluggedBack)
{
    build();
    // SetUp has already reported the disk, so this is a second report with no pull in between.
    player_on_udisk_in();
    scan_two_folders();
    // Pulling the disk moves the rows to the standby list and blocks scans, but forgets nothing,
    // so the same disk can be shown again without a scan.
    player_on_udisk_out();
    EXPECT_TRUE(player_scan_blocked());
    EXPECT_EQ(slist_get_count(rec->folder_list), 0);
    EXPECT_EQ(slist_get_count(rec->standby_list), 2);
    EXPECT_EQ(rec->pos_label->text(), QString("0"));
    progress(3);
    EXPECT_EQ(slist_get_count(rec->folder_list), 0) << "nothing while the disk is out";
    player_on_udisk_in();
    recorder.clear();
    // The total still matches the three songs kept, so the rows return and the page asks for the
    // playing file, just as it does after loading a cache.
    progress(3);
    EXPECT_FALSE(media_scan_running());
    EXPECT_EQ(text(rec->folder_list, 0), "ROOT(2)");
    EXPECT_EQ(media_payloads(), std::vector<bytes>{bytes({0x05, 0x00, 0xD0})});
}

TEST_F(PlayerTest, ScanThatCannotReachTheTotalIsNotRepeated)
{
    build();
    progress(7);
    ASSERT_TRUE(media_scan_running());
    // The scan ends with fewer songs than the 7 reported. Without a memory of this, each later
    // report of 7 would start another scan that falls short again.
    media_scan_finish(MEDIA_SCAN_TIMEOUT);
    progress(7);
    EXPECT_FALSE(media_scan_running()) << "same disk, same total: no endless rescans";
    // The refresh button clears that memory, so the same total of 7 starts a scan once more.
    QTest::mouseClick(rec->refresh_btn, Qt::LeftButton);
    progress(7);
    EXPECT_TRUE(media_scan_running()) << "the refresh button asks for a new scan";
}

TEST_F(PlayerTest, ControlsSendTheirCommands)
{
    build();
    // The play icon has two rows because its command depends on the playing flag: it ends in A0
    // when stopped and in A1 when playing. The flag is set directly, so no report from the mixer
    // is needed.
    const struct {
        QWidget *control;
        uint8_t playing;
        bytes payload;
    } cases[] = {
        {rec->repeat_icon, 0, {0x00, 0x00, 0xAA}}, {rec->rec_btn, 0, {0x00, 0x00, 0xE0}},
        {rec->prev_icon, 0, {0x00, 0x00, 0xA4}},   {rec->next_icon, 0, {0x00, 0x00, 0xA6}},
        {rec->play_icon, 0, {0x00, 0x00, 0xA0}},   {rec->play_icon, 1, {0x00, 0x00, 0xA1}},
        {rec->bt_icons[0], 0, {0x00, 0x00, 0xA4}}, {rec->bt_icons[1], 0, {0x00, 0x00, 0xA2}},
        {rec->bt_icons[2], 0, {0x00, 0x00, 0xA6}},
    };
    int row = 0;
    for (const auto &c : cases) {
        recorder.clear();
        rec->playing = c.playing;
        player_button_cb(c.control);
        EXPECT_EQ(media_payloads(), std::vector<bytes>{c.payload}) << "case " << row++;
    }
    recorder.clear();
    // The calls above go straight to the callback. One real click checks that the icon is
    // connected to it, and connected once, as a second connection would send two frames.
    QTest::mouseClick(rec->play_icon, Qt::LeftButton);
    EXPECT_EQ(media_payloads().size(), 1u) << "a real tap on the play icon";
}

TEST_F(PlayerTest, SourceSelectionSendsAndShows)
{
    // The shown source is not always the one asked for: USB audio sends its own command but
    // appears under Bluetooth. Optical and coax share the command C3 and differ in the first byte,
    // 3 and 1.
    const struct {
        int32_t arg;
        bytes payload;
        int32_t shown;
    } cases[] = {
        {PLAYER_CODE_PLAYER, {0x00, 0x00, 0xA8}, PLAYER_CODE_PLAYER},
        {PLAYER_CODE_RECORDER, {0x00, 0x00, 0xC8}, PLAYER_CODE_RECORDER},
        {PLAYER_CODE_BLUETOOTH, {0x00, 0x00, 0xC7}, PLAYER_CODE_BLUETOOTH},
        {PLAYER_CODE_USBAUDIO, {0x00, 0x00, 0xB5}, PLAYER_CODE_BLUETOOTH},
        {PLAYER_CODE_OPTICAL, {0x03, 0x00, 0xC3}, PLAYER_CODE_OPTICAL},
        {PLAYER_CODE_COAX, {0x01, 0x00, 0xC3}, PLAYER_CODE_COAX},
    };
    build();
    // The page opens on the player, so it is moved to the recorder first to make the first row a
    // real change of source.
    player_message(rec->page, PLAYER_CODE_RECORDER);
    for (const auto &c : cases) {
        recorder.clear();
        player_message(rec->page, c.arg);
        EXPECT_EQ(media_payloads(), std::vector<bytes>{c.payload}) << c.arg;
        EXPECT_EQ(player_get_source(), c.shown) << c.arg;
    }
    recorder.clear();
    // An argument of -1 chooses no source and must send nothing.
    player_message(rec->page, -1);
    EXPECT_TRUE(recorder.frames().empty());

    recorder.clear();
    rec->source_dd->setCurrentIndex(2);
    // Setting the index from code does not emit activated in Qt, which is reserved for the user's
    // choice, so the signal is sent by hand.
    emit rec->source_dd->activated(2);
    EXPECT_EQ(media_payloads(), std::vector<bytes>{bytes({0x00, 0x00, 0xC7})});
    EXPECT_EQ(player_get_source(), PLAYER_CODE_BLUETOOTH);
}

// The source dropdown opens its list in the window with the list's own look: options in the
// 24-pixel font, each shown whole, padding 12, a 1-pixel border, no radius, a background at
// opacity 229 and a shadow of 20 pixels offset by 4 and 4. A tap on an option chooses that
// source and closes the list; a tap beside the list only closes it.
TEST_F(PlayerTest, SourceListOpensInTheWindowWithItsOwnLook)
{
    build();
    // Opens the list and lets pending events run, so that it is laid out before its size and texts
    // are measured. The list is looked up by name in the window, where it is placed.
    const auto open_list = [this] {
        rec->source_dd->showPopup();
        QCoreApplication::processEvents();
        return window_screen()->findChild<QWidget *>(PLAYER_SOURCE_LIST_NAME);
    };
    const auto closed = [] {
        // A widget removed with deleteLater() goes away when its DeferredDelete event is handled,
        // so those events are delivered here before the list is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window_screen()->findChild<QWidget *>(PLAYER_SOURCE_LIST_NAME) == nullptr;
    };
    QWidget *list = open_list();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(shown_whole(list, window_screen()));
    EXPECT_EQ(list->contentsMargins(), QMargins(12, 12, 12, 12));
    const ui_style_t *look = ui_style_find(list);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->border_w, 1);
    EXPECT_EQ(look->radius, 0);
    EXPECT_EQ(look->main.bg_opa, 229);
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(list->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 20);
    EXPECT_EQ(shadow->offset(), QPointF(4, 4));
    const QList<QLabel *> options = list->findChildren<QLabel *>();
    // The number of labels must equal the number of sources before options[2] is used below.
    ASSERT_EQ(options.size(), PLAYER_SOURCE_ROWS);
    for (QLabel *option : options) {
        EXPECT_EQ(option->font().pixelSize(), 24);
        EXPECT_TRUE(shown_whole(option, list));
        EXPECT_TRUE(text_shown_whole(option));
    }

    recorder.clear();
    // The third option is Bluetooth, the same row that index 2 of the box stands for.
    QTest::mouseClick(options[2], Qt::LeftButton);
    EXPECT_TRUE(closed());
    EXPECT_EQ(player_get_source(), PLAYER_CODE_BLUETOOTH);
    EXPECT_EQ(media_payloads(), std::vector<bytes>{bytes({0x00, 0x00, 0xC7})});

    list = open_list();
    ASSERT_NE(list, nullptr);
    recorder.clear();
    // The click goes to the list's parent, 40 pixels to the right of and below the list's corner,
    // so it falls beside the list.
    QTest::mouseClick(list->parentWidget(), Qt::LeftButton, {}, list->geometry().bottomRight() + QPoint(40, 40));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(recorder.frames().empty());
    EXPECT_EQ(player_get_source(), PLAYER_CODE_BLUETOOTH);
}

// The closed source box shows a down arrow as large as its 32-pixel text.
TEST_F(PlayerTest, SourceBoxShowsAnArrowAsLargeAsItsText)
{
    const program_fonts_t fonts;
    build();
    // QFontInfo gives the size of the font really used, where the font itself would only repeat
    // the size asked for.
    const int px = QFontInfo(rec->source_dd->font()).pixelSize();
    ASSERT_EQ(px, 32);
    const QRect arrow = dropdown_arrow_ink(rec->source_dd);
    // For text of 32 pixels the arrow's ink must be at least 16 wide and 8 high, as a down arrow
    // is about twice as wide as it is high.
    EXPECT_GE(arrow.width(), px / 2) << "arrow " << arrow.width() << "x" << arrow.height();
    EXPECT_GE(arrow.height(), px / 4) << "arrow " << arrow.width() << "x" << arrow.height();
}

TEST_F(PlayerTest, EnterWithoutSourcePicksOneAndTheTabFollowsTheMixerAfterTheGuard)
{
    media_state_get()->storage = MEDIA_STORAGE_UDISK;
    recorder.clear();
    // The page is put together here without build(), which would set a source and drop the very
    // commands this test is about.
    media_state_get()->source = MEDIA_SOURCE_NONE;
    page_register(&player_page_desc);
    const int32_t ids[] = {PAGE_ID_PLAYER};
    container = page_container_create(window_screen(), ids, 1);
    page_container_show(container, PAGE_ID_PLAYER, PLAYER_CODE_BLUETOOTH);
    rec = player_rec();
    // Two equal commands are expected: one from entering with no source, and one from the message,
    // whose Bluetooth argument gives way to the player.
    const std::vector<bytes> expect = {{0x00, 0x00, 0xA8}, {0x00, 0x00, 0xA8}};
    EXPECT_EQ(media_payloads(), expect) << "enter picks the disk, the message becomes the player";

    media_state_t *m = media_state_get();
    m->source = MEDIA_SOURCE_DIGITAL;
    m->play_state = 0;
    // The clock has not moved since the source was chosen, so the mixer's different source does
    // not change the tab yet. This keeps a late report from undoing a fresh choice.
    player_on_play_state(nullptr);
    EXPECT_EQ(player_get_source(), PLAYER_CODE_PLAYER) << "guarded for 3 s";
    // Moving the clock by exactly the guard time is enough to end it, so the limit itself is no
    // longer guarded.
    now += PLAYER_GUARD_MS;
    player_on_play_state(nullptr);
    EXPECT_EQ(player_get_source(), PLAYER_CODE_COAX);
    m->play_state = 2;
    player_on_play_state(nullptr);
    EXPECT_EQ(player_get_source(), PLAYER_CODE_COAX) << "digital with another state: unchanged";
    // USB audio reported by the mixer shows the player tab, while the same source chosen on the
    // page shows Bluetooth.
    for (int32_t source : {MEDIA_SOURCE_RECORDER, MEDIA_SOURCE_USBAUDIO}) {
        m->source = source;
        player_on_play_state(nullptr);
        EXPECT_EQ(player_get_source(), source == MEDIA_SOURCE_RECORDER ? PLAYER_CODE_RECORDER : PLAYER_CODE_PLAYER);
    }
}

TEST_F(PlayerTest, PlayStateTurnsTheDiscAndSwapsTheIcon)
{
    build();
    media_state_get()->play_state = MEDIA_PLAY_PLAYING;
    // The handler is given no data; it takes the new state from the shared media state, which
    // therefore has to be set first.
    player_on_play_state(nullptr);
    EXPECT_EQ(rec->playing, 1);
    EXPECT_STREQ(rec->play_icon->path(), PLAYER_IMG_PAUSE);
    EXPECT_TRUE(disc_get_state(rec->disc).playing);
    media_state_get()->play_state = MEDIA_PLAY_IDLE;
    player_on_play_state(nullptr);
    EXPECT_STREQ(rec->play_icon->path(), PLAYER_IMG_PLAY);
    EXPECT_FALSE(disc_get_state(rec->disc).playing);
}

TEST_F(PlayerTest, OnlyTheLastFileChosenWithinASecondPlays)
{
    build();
    scan_two_folders();
    tap_row(rec->folder_list, 0);
    // Three files are chosen in turn, the last one in another folder. Each choice replaces the one
    // before, and nothing is sent while the timer runs.
    tap_row(rec->file_list, 0);
    tap_row(rec->file_list, 1);
    rec->standby_list->hide();
    tap_row(rec->folder_list, 1);
    tap_row(rec->file_list, 0);
    EXPECT_TRUE(rec->play_timer->isActive());
    EXPECT_TRUE(media_payloads().empty());
    player_play_timer_cb();
    // The id 4000000000 is EE6B2800 in hexadecimal and goes out in halves, each with its low byte
    // first: 6B EE with D1 for the upper half, 00 28 with D2 for the lower. The group ending in D0
    // comes last, when both halves are known, and starts the file.
    EXPECT_EQ(media_payloads(), std::vector<bytes>{bytes({0x6B, 0xEE, 0xD1, 0x00, 0x28, 0xD2, 0x01, 0x00, 0xD0})});
}

TEST_F(PlayerTest, IdleListsReturnToThePlayingFile)
{
    build();
    scan_two_folders();
    // Id 12 is song.flac, the second file of the first folder, so the page now knows where to
    // return to.
    player_on_time(0, 3, 0, 12, 0);
    EXPECT_EQ(slist_get_selected(rec->file_list), 1);
    QTest::mouseClick(rec->up_btn, Qt::LeftButton);
    EXPECT_TRUE(rec->folder_list->isVisibleTo(rec->page));
    EXPECT_TRUE(rec->idle);
    EXPECT_TRUE(rec->idle_timer->isActive());
    EXPECT_EQ(rec->idle_timer->interval(), static_cast<int>(PLAYER_IDLE_MS));
    // The callback is called directly instead of waiting for the idle time. It opens the playing
    // file's folder again and selects its row.
    player_idle_timer_cb();
    EXPECT_FALSE(rec->idle);
    EXPECT_TRUE(rec->file_list->isVisibleTo(rec->page));
    EXPECT_EQ(slist_get_selected(rec->file_list), 1);
}

std::vector<uint32_t> player_encoder_keys;

// The window takes a plain function as its encoder callback, so the keys are collected in a
// variable outside the test.
void player_record_encoder(uint32_t key)
{
    player_encoder_keys.push_back(key);
}

// The wheel over the folder list and over a folder's file list, each with more rows than it
// shows, brings every row into view as the device list's does, turns no encoder (not even at
// the lists' ends) and counts as a touch of the list for the idle return to the playing file.
TEST_F(PlayerTest, TheWheelScrollsTheFolderAndFileLists)
{
    build();
    media_state_t *m = media_state_get();
    constexpr int32_t ROWS = 30;
    std::vector<std::string> names;
    for (int32_t i = 0; i < ROWS; ++i)
        names.push_back("folder " + std::to_string(i));
    // All names exist before the first is used, so the pointers from c_str() stay valid while
    // folders are added. Each of the 30 folders gets one song.
    for (int32_t i = 0; i < ROWS; ++i) {
        ++m->songs;
        player_on_item_found(folder_node(names[static_cast<size_t>(i)].c_str()), "song.mp3",
                             static_cast<uint32_t>(100 + i), 0, 1);
    }
    // With no folder given, a song joins the folder opened last. The last folder thus ends up with
    // 1 + 29 = 30 files, and the total is 59, the number passed to the finish below.
    for (int32_t i = 1; i < ROWS; ++i) {
        ++m->songs;
        player_on_item_found(nullptr, "more.mp3", static_cast<uint32_t>(200 + i), 0, 0);
    }
    player_on_scan_finished(2 * ROWS - 1, MEDIA_SCAN_DONE);
    QCoreApplication::processEvents();
    ASSERT_EQ(slist_get_count(rec->folder_list), ROWS);

    player_encoder_keys.clear();
    window_set_encoder_cb(player_record_encoder);
    // Sends one wheel event to the middle of the widget. An angle of 120 is one notch in Qt,
    // negative for down, and sendEvent returns after the event has been handled.
    const auto wheel = [](QWidget *w, int angle) {
        const QPointF pos(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    // Gives the scroll value at which the last row is in view. It is negative when the rows do not
    // fit: 30 rows of 50 in a view of 300 give 300 - 1500 = -1200, and scroll runs from 0 down to
    // that.
    const auto end_of = [](slist_widget_t *list) {
        const slist_t *s = slist_get(list);
        return s->view_height - s->count * s->item_height;
    };
    // Each case opens its list and names it by a pointer to member, so the loop reads the list
    // from the record after it has been shown.
    struct case_t {
        const char *name;
        std::function<void()> show;
        slist_widget_t *player_t::*list;
    };
    const case_t cases[] = {
        {"the folder list", [this] { player_show_folder_list(rec); }, &player_t::folder_list},
        {"a folder's file list", [this] { tap_row(rec->folder_list, ROWS - 1); }, &player_t::file_list},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        QCoreApplication::processEvents();
        slist_widget_t *list = rec->*c.list;
        ASSERT_TRUE(list->isVisibleTo(rec->page));
        ASSERT_GE(slist_get_count(list), ROWS);
        ASSERT_LT(end_of(list), 0) << "more rows than the list shows";
        // The list starts at its top row whatever was selected, and the idle flag and timer are
        // cleared, so that finding them set later can only come from the wheel.
        slist_get(list)->scroll = 0;
        rec->idle_timer->stop();
        rec->idle = 0;
        int notches = 0;
        // The limit of 1000 notches ends the loop when the wheel does not move the list, and the
        // comparison after it then fails.
        while (slist_get(list)->scroll > end_of(list) && notches < 1000) {
            wheel(list, -120);
            ++notches;
        }
        EXPECT_EQ(slist_get(list)->scroll, end_of(list)) << notches << " notches reach the last row";
        // More than one notch must be needed, so a wheel that jumps straight to the end does not
        // pass.
        EXPECT_GT(notches, 1);
        wheel(list, -120);
        EXPECT_EQ(slist_get(list)->scroll, end_of(list)) << "the end is a stop";
        wheel(list, 120);
        EXPECT_GT(slist_get(list)->scroll, end_of(list)) << "and back up";
        EXPECT_TRUE(player_encoder_keys.empty()) << "the wheel over the list turns no encoder";
        EXPECT_TRUE(rec->idle) << "the wheel is a touch of the list";
        EXPECT_TRUE(rec->idle_timer->isActive());
    }
    // The window keeps the callback after the test, so it is taken out again.
    window_set_encoder_cb(nullptr);
}

TEST_F(PlayerTest, TimeHandlerStepsTheMinuteOnceAndFillsTheBar)
{
    build();
    media_state_get()->play_state = MEDIA_PLAY_PLAYING;
    // The report says 1:58, format 2, which is shown as WAV, and repeat mode 1, which is shown by
    // the repeat-one icon.
    player_on_progress(0, 1, 1, 58, 2, 1);
    EXPECT_EQ(rec->format_label->text(), QString("WAV"));
    EXPECT_STREQ(rec->repeat_icon->path(), PLAYER_IMG_REPEAT_ONE);
    player_on_time(59, 4, 0, 0, 0);
    // The time handler gets seconds without minutes. Going from 59 to 0 means a minute has passed,
    // so 1:59 becomes 2:00, and 2:00 of 4:00 fills half the bar.
    player_on_time(0, 4, 0, 0, 0);
    EXPECT_EQ(rec->elapsed_label->text(), QString("02:00"));
    EXPECT_EQ(rec->progress->value(), 50);
    EXPECT_EQ(rec->total_time_label->text(), QString("04:00"));
    player_on_progress(0, 1, 2, 59, 9, 0);
    player_on_time(59, 4, 0, 0, 0);
    // Here the report of 3:00 arrives between second 59 and second 0. The minute is already 3, and
    // stepping it again at the 0 would show 04:00.
    player_on_progress(0, 1, 3, 0, 9, 0);
    player_on_time(0, 4, 0, 0, 0);
    EXPECT_EQ(rec->elapsed_label->text(), QString("03:00")) << "the report already stepped the minute";
    // Format 9 has no name, so the label is emptied rather than left at WAV.
    EXPECT_EQ(rec->format_label->text(), QString());
    // The bar stands at 75 from 3:00 of 4:00, that is 180 of 240 seconds. With a total of 0 there
    // is nothing to divide by, so it keeps that value.
    player_on_time(10, 0, 0, 0, 0);
    EXPECT_EQ(rec->progress->value(), 75) << "a total of 0:00 leaves the bar";
}

TEST_F(PlayerTest, RecorderAndBluetoothStates)
{
    build();
    player_on_recorder_state(MEDIA_PLAY_RECORDING);
    EXPECT_TRUE(player_is_recording());
    EXPECT_STREQ(button_get_text(rec->rec_btn), "stop");
    // The source decides where the reported time goes; with the recorder as source it appears as
    // the recording time.
    media_state_get()->source = MEDIA_SOURCE_RECORDER;
    player_on_progress(0, 0, 12, 5, 0, 0);
    EXPECT_EQ(rec->rec_time->text(), QString("12:05"));
    player_on_recorder_state(MEDIA_PLAY_IDLE);
    EXPECT_FALSE(player_is_recording());
    EXPECT_STREQ(button_get_text(rec->rec_btn), "start");
    // When the recorder stops, its time goes back to zero and does not keep the last 12:05.
    EXPECT_EQ(rec->rec_time->text(), QString("00:00"));

    // The first argument is the connection and the second whether it plays, which picks the icon
    // of the middle Bluetooth button.
    player_on_connection(1, 1);
    EXPECT_EQ(rec->bt_status->text(), QString("Connected"));
    EXPECT_STREQ(rec->bt_icons[1]->path(), PLAYER_IMG_PAUSE);
    player_on_connection(0, 0);
    EXPECT_EQ(rec->bt_status->text(), QString("Disconnected"));
    EXPECT_STREQ(rec->bt_icons[1]->path(), PLAYER_IMG_PLAY);
}

TEST_F(PlayerTest, AnotherClientTakesThePlayer)
{
    build();
    EXPECT_TRUE(player_is_ours());
    ASSERT_NE(player_claim_timer(), nullptr);
    EXPECT_EQ(param_get(MEDIA_PARAM_IN_USE), 1) << "claimed at enter";
    // The holder and this client's own number differ, so the player belongs to someone else. Both
    // are stored first, because the handler called next compares the stored values.
    param_set_quiet(MEDIA_PARAM_HOLDER, 0x8001);
    param_set_quiet(MEDIA_PARAM_CLIENT, 0x0002);
    player_param_changed(rec->page, MEDIA_PARAM_IN_USE, 1, 1);
    EXPECT_FALSE(player_is_ours());
    EXPECT_TRUE(rec->busy->isVisibleTo(rec->page));
    // The claim is no longer renewed once the player is lost.
    EXPECT_EQ(player_claim_timer(), nullptr);
    recorder.clear();
    // The notice lies over the buttons, so the callback is called directly to show that it refuses
    // by itself; the click then checks that the notice sends nothing either.
    player_button_cb(rec->play_icon);
    QTest::mouseClick(rec->busy, Qt::LeftButton);
    EXPECT_TRUE(recorder.frames().empty()) << "inert while another client holds the player";
    // A report of songs would normally start a scan, as in the first scan test, but not while
    // another client holds the player.
    progress(3);
    EXPECT_FALSE(media_scan_running());
}

// The notice spans the page: in both languages its text stands on one line, centred, and
// breaks only where the page is too narrow for it.
TEST_F(PlayerTest, BusyNoticeBreaksOnlyWhereThePageIsTooNarrow)
{
    const program_fonts_t fonts;
    build();
    rec->busy->show();
    rec->busy->raise();
    // Layout changes are posted as events and can post further ones, so several passes are run
    // before anything is measured.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    QLabel *label = rec->busy_label;
    const QFontMetrics fm(label->font());
    for (const char *text : {"The multimedia player is currently being used by another client.",
                             "多媒体播放器正在被其他客户端使用."}) {
        SCOPED_TRACE(text);
        label->setText(QString::fromUtf8(text));
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        // A label narrower than the notice would break its text although the page still has room.
        EXPECT_GE(label->width(), rec->busy->contentsRect().width()) << "the label spans the notice";
        EXPECT_TRUE(shown_whole(label, rec->page));
        EXPECT_TRUE(text_shown_whole(label)) << "one line, whole";
        // The ink of one line stays below about one and a half lines, while a second line would
        // add a full line spacing to it.
        EXPECT_LT(shown_ink(label).height(), fm.lineSpacing() + fm.height() / 2) << "one line";
    }
    // A page narrower than the text: the notice breaks it into lines, all shown.
    container->setGeometry(0, 0, 400, WINDOW_HEIGHT);
    // The container is now 400 pixels wide, and the new width has to reach the label through the
    // layouts before its height is read.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(shown_whole(label, rec->page));
    // The label must be at least as high as its text needs at the width it has now, or the lower
    // lines would be cut off.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GT(shown_ink(label).height(), fm.height() * 3 / 2) << "more than one line";
}

} // namespace
