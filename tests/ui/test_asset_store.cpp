// Tests of the compiled-in asset tree and the file calls over it: case-insensitive lookups, the
// open modes, whole-item reads, seeking, the in-memory write copies and the search by extension.
#include "platform/linux/asset_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The folder tree as stored, names in the case they are stored with.
const char *const STORED_PICTURES[] = {
    "RES/png_icon_back.png", "RES/png_pc_conn.png",
    "RES/ASSETS/ARROW/img_arrow_down.png", "RES/ASSETS/ARROW/img_arrow_up.png",
    "RES/COMMON/IMG_BACK.PNG", "RES/COMMON/img_fullscreen.png", "RES/COMMON/img_offline.png",
    "RES/COMMON/img_online.png", "RES/COMMON/img_slider_normal.png", "RES/COMMON/img_slider_small.png",
    "RES/COMMON/IMG_EDIT.PNG", "RES/COMMON/img_switch.png", "RES/COMMON/img_slider_smallest.png",
    "RES/COMMON/img_phase_negative.png", "RES/COMMON/img_phase_positive.png", "RES/COMMON/img_prev_page.png",
    "RES/COMMON/img_close.png", "RES/COMMON/img_next_page.png", "RES/COMMON/img_arrow_right.png",
    "RES/COMMON/img_arrow_right_disable.png",
    "RES/MEDIA/img_disc_body.png", "RES/MEDIA/img_disc_mask.png", "RES/MEDIA/img_disc_tonearm.png",
    "RES/MEDIA/img_usb_music.png", "RES/MEDIA/img_usb_music_small.png", "RES/MEDIA/png_icon_leave_folder.png",
    "RES/MEDIA/png_icon_next_song.png", "RES/MEDIA/png_icon_pagedown.png", "RES/MEDIA/png_icon_pageup.png",
    "RES/MEDIA/png_icon_pause.png", "RES/MEDIA/png_icon_play.png", "RES/MEDIA/png_icon_prev_song.png",
    "RES/MEDIA/png_icon_refresh.png", "RES/MEDIA/png_icon_repeat_all.png", "RES/MEDIA/png_icon_repeat_one.png",
    "RES/MEDIA/img_bluetooth.png", "RES/MEDIA/img_record_small.png", "RES/MEDIA/img_coaxial.png",
    "RES/MEDIA/img_optical.png",
    "RES/SETTING/png_icon_copy.png", "RES/SETTING/png_icon_group.png", "RES/SETTING/png_icon_lang.png",
    "RES/SETTING/png_icon_mode.png", "RES/SETTING/png_icon_ok.png", "RES/SETTING/png_icon_record.png",
    "RES/SETTING/png_icon_setting.png", "RES/SETTING/png_icon_monitor.png", "RES/SETTING/png_icon_network.png",
    "RES/SETTING/png_icon_wifi_conn.png", "RES/SETTING/png_icon_wifi_disconn.png",
    "RES/SETTING/png_icon_lock_scene_key.png", "RES/SETTING/png_icon_paste.png",
};

// Takes the size from the position that a seek to the end returns, then rewinds and reads. With an
// item size of 1 the returned count is in bytes, so a short read shrinks the result to what was
// really read.
std::vector<char> read_all(ffile_t *f)
{
    std::vector<char> bytes(size_t(ffile_seek(f, 0, 2)));
    ffile_seek(f, 0, 0);
    bytes.resize(ffile_read(bytes.data(), 1, bytes.size(), f));
    return bytes;
}

// A failed ASSERT leaves only this helper, but it counts as a fatal failure of SetUp, and gtest
// then skips the test body. The file is flushed and closed when f goes out of scope.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A small tree on the host, mounted in place of the compiled-in one for the test's duration.
class AssetStoreHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir root(dir.path());
        // Sub stays empty: the search in it must find nothing.
        ASSERT_TRUE(root.mkpath("Data/Sub"));
        // A folder whose name ends in the extension searched for, so a search by name alone would
        // return it.
        ASSERT_TRUE(root.mkpath("font/folder.ttf"));
        write_file(dir.filePath("Data/Ten.bin"), "0123456789");
        write_file(dir.filePath("font/noext"), "x");
        write_file(dir.filePath("font/a.ttf.bak"), "x");
        write_file(dir.filePath("font/Main.ttf"), "x");
        write_file(dir.filePath("font/z.ttf"), "x");
        ASSERT_TRUE(asset_store_mount(dir.path().toUtf8().constData()));
    }
    // gtest calls this even after a fatal failure in SetUp, so the next test gets the compiled-in
    // tree back in any case.
    void TearDown() override { asset_store_mount(ASSET_STORE_ROOT); }

    // Destroyed with the fixture, after TearDown, so the host folder is removed only once the
    // compiled-in tree is mounted again.
    QTemporaryDir dir;
};

class AssetStore : public ::testing::Test {
protected:
    // Mounting again also drops the in-memory copies a test has written, so no test sees another's
    // changes.
    void TearDown() override { asset_store_mount(ASSET_STORE_ROOT); }
};

}  // namespace

TEST_F(AssetStore, EveryStoredPictureOpensInAnyCaseAndIsAPng)
{
    for (const char *name : STORED_PICTURES) {
        const std::string lower = "0:" + QString::fromLatin1(name).toLower().toStdString();
        const std::string upper = QString::fromLatin1(name).toUpper().toStdString();
        // Three spellings of one path: as stored and in lower case, both with the "0:" prefix, and
        // in upper case without it.
        for (const std::string &path : {std::string("0:") + name, lower, upper}) {
            ffile_t *f = ffile_open(path.c_str(), "rb");
            ASSERT_NE(f, nullptr) << path;
            const std::vector<char> bytes = read_all(f);
            EXPECT_EQ(ffile_close(f), FFILE_OK);
            const QImage img = QImage::fromData(reinterpret_cast<const uchar *>(bytes.data()), int(bytes.size()), "PNG");
            EXPECT_FALSE(img.isNull()) << path;
            EXPECT_TRUE(img.hasAlphaChannel()) << path;
        }
    }
}

TEST_F(AssetStore, FontFolderHoldsOneTrueTypeFontFoundByExtension)
{
    char out[288];
    const size_t n = ffile_find_by_ext("0:font", ".ttf", out, sizeof out);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(out), "0:font/wqy-microhei.ttf");
    // The result is the length of the path without its terminating zero.
    EXPECT_EQ(n, std::string(out).size());

    ffile_t *f = ffile_open(out, "rb");
    ASSERT_NE(f, nullptr);
    char tag[4] = {};
    ASSERT_EQ(ffile_read(tag, 4, 1, f), 1u);
    // The length 4 is given on both sides because the tag contains zero bytes; built without it,
    // the expected string would end at the first one and be empty. A font collection would start
    // with "ttcf" instead.
    EXPECT_EQ(std::string(tag, 4), std::string("\0\1\0\0", 4)) << "a single TrueType face, not a collection";
    EXPECT_GT(ffile_seek(f, 0, 2), 1000000);
    ffile_close(f);
}

TEST_F(AssetStore, OpenModes)
{
    struct case_t { const char *path; const char *mode; bool opens; };
    // The prefix and a leading slash are optional, and the case of the path does not matter, but
    // the case of the mode does ("Rb" fails). A folder opens in no mode tried here, and "w"
    // creates a file only in a folder that exists.
    const case_t cases[] = {
        {"0:res/common/img_back.png", "rb", true},
        {"0:res/common/img_back.png", "r", true},
        {"res/common/img_back.png", "r", true},
        {"/RES/COMMON/IMG_BACK.PNG", "r", true},
        {"0:res/common/img_back.png", "x", false},
        {"0:res/common/img_back.png", "", false},
        {"0:res/common/img_back.png", "Rb", false},
        {"0:res/common/missing.png", "rb", false},
        {"0:res/common", "rb", false},
        {"0:", "rb", false},
        {"0:no_such_folder/new.txt", "w", false},
        {"0:res/common", "w", false},
    };
    for (const case_t &c : cases) {
        ffile_t *f = ffile_open(c.path, c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << c.path << " " << c.mode;
        if (f) ffile_close(f);
    }
    EXPECT_EQ(ffile_open(nullptr, "r"), nullptr);
    EXPECT_EQ(ffile_close(nullptr), FFILE_INVALID_OBJECT);
}

TEST_F(AssetStore, WritesChangeOnlyAnInMemoryCopy)
{
    // 'w' truncates; the stored picture is then empty for every later open, until remounted.
    ffile_t *w = ffile_open("0:res/common/img_close.png", "wb");
    ASSERT_NE(w, nullptr);
    char byte = 0;
    EXPECT_EQ(ffile_read(&byte, 1, 1, w), 0u) << "not open for reading";
    // The file was truncated to 0 bytes, so moving to 16 makes it 16 bytes long without a single
    // write. The size check after the next open relies on this number.
    EXPECT_EQ(ffile_seek(w, 16, 0), 16) << "a file open for writing grows";
    ffile_close(w);
    // Another spelling of the same path must reach the written copy, not the stored picture.
    ffile_t *r = ffile_open("0:RES/COMMON/IMG_CLOSE.PNG", "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ffile_seek(r, 0, 2), 16);
    ffile_close(r);

    // 'a' creates a new file in an existing folder, with the position at its end.
    ffile_t *a = ffile_open("0:res/media/notes.txt", "a+");
    ASSERT_NE(a, nullptr);
    // The file is new and empty, so its end is position 0.
    EXPECT_EQ(ffile_tell(a), 0);
    ffile_close(a);
    char out[64];
    // A file that exists only in memory is found by the search as well.
    EXPECT_EQ(ffile_find_by_ext("0:res/media", ".txt", out, sizeof out), std::string("0:res/media/notes.txt").size());

    // 'a' on a stored file starts at its end; "r+" reads from the start.
    ffile_t *append = ffile_open("0:res/common/img_back.png", "ab");
    ASSERT_NE(append, nullptr);
    EXPECT_GT(ffile_tell(append), 0);
    ffile_close(append);
    ffile_t *rw = ffile_open("0:res/common/img_back.png", "rb+");
    ASSERT_NE(rw, nullptr);
    char sig[4] = {};
    EXPECT_EQ(ffile_read(sig, 4, 1, rw), 1u);
    // A PNG file starts with one non-letter byte followed by "PNG", hence the offset of 1. Finding
    // it also shows that the "ab" open before did not truncate the file.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    ffile_close(rw);

    ASSERT_TRUE(asset_store_mount(ASSET_STORE_ROOT));
    r = ffile_open("0:res/common/img_close.png", "rb");
    ASSERT_NE(r, nullptr);
    // Any real PNG is longer than 16 bytes: its 8-byte signature and the header chunk alone exceed
    // that.
    EXPECT_GT(ffile_seek(r, 0, 2), 16) << "remounting forgets the written copy";
    ffile_close(r);
    EXPECT_EQ(ffile_open("0:res/media/notes.txt", "r"), nullptr);
}

TEST_F(AssetStoreHost, ReadCountsWholeItems)
{
    ffile_t *f = ffile_open("0:data/ten.BIN", "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    // Asks for 40 bytes, but the file ends after 10, which fit in buf. The count is 10 / 4 = 2
    // whole items, yet the two bytes left over are copied too and the position moves to 10, as the
    // next two checks show.
    EXPECT_EQ(ffile_read(buf, 4, 10, f), 2u) << "10 bytes hold two whole 4-byte items";
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(ffile_tell(f), 10);
    EXPECT_EQ(ffile_read(buf, 1, 4, f), 0u) << "nothing left";
    EXPECT_EQ(ffile_read(buf, 0, 4, f), 0u);
    ffile_close(f);
}

TEST_F(AssetStoreHost, SeekFromEachOrigin)
{
    ffile_t *f = ffile_open("0:Data/Ten.bin", "r");
    ASSERT_NE(f, nullptr);
    // Origin 2 counts from the end: 10 - 4 = 6. Reading the '6' then moves the position to 7.
    EXPECT_EQ(ffile_seek(f, -4, 2), 6);
    char c = 0;
    ASSERT_EQ(ffile_read(&c, 1, 1, f), 1u);
    EXPECT_EQ(c, '6');
    // Origin 1 counts from the current position: 7 + 2 = 9.
    EXPECT_EQ(ffile_seek(f, 2, 1), 9);
    EXPECT_EQ(ffile_seek(f, 3, 0), 3);
    EXPECT_EQ(ffile_seek(f, 1, 7), 3) << "an unknown origin does not move";
    // Unlike the file open for writing in WritesChangeOnlyAnInMemoryCopy, this one does not grow:
    // 50 is cut to its size, 10.
    EXPECT_EQ(ffile_seek(f, 50, 0), 10) << "a file open for reading stops at its end";
    EXPECT_EQ(ffile_tell(f), 10);
    ffile_close(f);
}

TEST_F(AssetStoreHost, FindByExtensionSkipsFoldersAndOtherNames)
{
    char out[288];
    // "folder.ttf" is a folder, "noext" has no full stop, "a.ttf.bak" ends differently;
    // "Main.ttf" comes first in name order.
    ASSERT_EQ(ffile_find_by_ext("0:FONT", ".TTF", out, sizeof out), std::string("0:FONT/Main.ttf").size());
    // The folder part comes back as the caller spelled it, the file name as it is stored.
    EXPECT_EQ(std::string(out), "0:FONT/Main.ttf");
    ASSERT_GT(ffile_find_by_ext("0:font/", ".ttf", out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), "0:font/Main.ttf") << "no second slash";
    EXPECT_EQ(ffile_find_by_ext("0:font", ".bak", out, sizeof out), std::string("0:font/a.ttf.bak").size());
    EXPECT_EQ(ffile_find_by_ext("0:font", ".otf", out, sizeof out), 0u);
    // The folder exists but is empty; the next call names one that does not exist. Both give 0, so
    // the result does not tell them apart.
    EXPECT_EQ(ffile_find_by_ext("0:data/sub", ".ttf", out, sizeof out), 0u);
    EXPECT_EQ(ffile_find_by_ext("0:nowhere", ".ttf", out, sizeof out), 0u);
    // "0:font/Main.ttf" needs 15 characters and a terminating zero, more than the 8 offered; the
    // call reports 0 instead of a shortened path.
    EXPECT_EQ(ffile_find_by_ext("0:font", ".ttf", out, 8), 0u) << "the result does not fit";
}

// Uses no fixture, so nothing mounts the compiled-in tree again afterwards; the test does it
// itself. The checks are EXPECT, not ASSERT, so that this mount is reached even when an earlier
// one fails.
TEST(AssetStoreMount, RefusesARootThatIsNoFolder)
{
    EXPECT_FALSE(asset_store_mount("/nonexistent/asset/root"));
    // A refused mount does not keep the previous tree: a picture that is normally there can no
    // longer be opened.
    EXPECT_EQ(ffile_open("0:res/common/img_back.png", "rb"), nullptr);
    EXPECT_FALSE(asset_store_read("0:res/common/img_back.png").has_value());
    EXPECT_TRUE(asset_store_mount(ASSET_STORE_ROOT));
    EXPECT_TRUE(asset_store_read("0:res/common/img_back.png").has_value());
}
