// The one reader of outside files: only regular files within the limit are read, whole; a
// FIFO, a folder, a device or a larger file is refused at once without reading it. The one
// writer of the program's files: a new file renamed over the name, whatever is at the name but a
// folder replaced unopened, every failure told and no new file left behind. (Each file the
// program writes against links, FIFOs, folders and unwritable places: test_outside_files.)
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/linux/posix/plat_file.h"
#include "tests/support/outside_file.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t LIMIT = 64;

struct PlatFile : ::testing::Test {
    temp_dir_t tmp{"vellanto-plat-file"};
    std::string path(const char *name) const { return tmp.path() + "/" + name; }
    void SetUp() override { ASSERT_FALSE(tmp.path().empty()); }
};

} // namespace

TEST_F(PlatFile, ReadsRegularFilesUpToTheLimitWhole)
{
    struct case_t {
        const char *what;
        std::string text;
        plat_file_status_t status;
    };
    const case_t cases[] = {
        {"empty", "", PLAT_FILE_OK},
        {"small", "[app]\nLANG=zh-cn\n", PLAT_FILE_OK},
        {"exactly the limit", std::string(LIMIT, 'x'), PLAT_FILE_OK},
        {"one byte more", std::string(LIMIT + 1, 'x'), PLAT_FILE_TOO_LARGE},
        {"zero bytes inside", std::string("a\0b", 3), PLAT_FILE_OK},
    };
    for (const case_t &c : cases) {
        const std::string p = path("file");
        std::ofstream(p, std::ios::binary | std::ios::trunc) << c.text;
        std::string out = "junk";
        EXPECT_EQ(plat_file_read(p.c_str(), LIMIT, out), c.status) << c.what;
        EXPECT_EQ(out, c.status == PLAT_FILE_OK ? c.text : "") << c.what;
    }
    std::string out = "junk";
    EXPECT_EQ(plat_file_read(path("missing").c_str(), LIMIT, out), PLAT_FILE_ABSENT);
    EXPECT_EQ(plat_file_read(path("missing/below").c_str(), LIMIT, out), PLAT_FILE_ABSENT);
    EXPECT_EQ(plat_file_read("", LIMIT, out), PLAT_FILE_ABSENT);
    EXPECT_EQ(plat_file_read(nullptr, LIMIT, out), PLAT_FILE_ABSENT);
    EXPECT_EQ(out, "");
}

// A FIFO nobody writes, a folder, a huge sparse file, a device: each is refused at once.
TEST_F(PlatFile, RefusesAtOnceWhatIsNotASmallRegularFile)
{
    for (const outside_case_t &c : OUTSIDE_CASES) {
        const std::string p = path("thing");
        ASSERT_TRUE(outside_make(c.kind, p, "[app]\n", 300ull * 1024 * 1024)) << c.what;
        plat_file_status_t status = PLAT_FILE_OK;
        std::string out = "junk";
        EXPECT_TRUE(outside_returns([&] { status = plat_file_read(p.c_str(), LIMIT, out); }, p)) << c.what;
        EXPECT_EQ(status, c.kind == OUTSIDE_OVERSIZED ? PLAT_FILE_TOO_LARGE : PLAT_FILE_NOT_FILE) << c.what;
        EXPECT_EQ(out, "") << c.what;
        std::filesystem::remove(p);
    }
    std::string out;
    EXPECT_EQ(plat_file_read("/dev/zero", LIMIT, out), PLAT_FILE_NOT_FILE);
}

// Files whose size the kernel does not know ahead (/proc) are read to their end.
TEST_F(PlatFile, SizeShownAsZeroIsReadToTheEnd)
{
    std::string out;
    ASSERT_EQ(std::filesystem::file_size("/proc/self/status"), 0u);
    EXPECT_EQ(plat_file_read("/proc/self/status", 64 * 1024, out), PLAT_FILE_OK);
    EXPECT_NE(out.find("Pid:"), std::string::npos);
    EXPECT_EQ(plat_file_read("/proc/self/status", 16, out), PLAT_FILE_TOO_LARGE);
    EXPECT_EQ(out, "");
}

TEST_F(PlatFile, LinksAreFollowedUnlessAskedNotTo)
{
    const std::string target = path("target");
    const std::string link = path("link");
    std::ofstream(target) << "text";
    std::filesystem::create_symlink(target, link);
    std::string out;
    EXPECT_EQ(plat_file_read(link.c_str(), LIMIT, out), PLAT_FILE_OK);
    EXPECT_EQ(out, "text");
    EXPECT_EQ(plat_file_read(link.c_str(), LIMIT, out, PLAT_FILE_NO_FOLLOW), PLAT_FILE_NOT_FILE);
    EXPECT_EQ(out, "");
}

TEST_F(PlatFile, WriterReplacesTheNameWholeAndTellsWhatItCannotWrite)
{
    const std::string long_name(NAME_MAX, 'n');  // no room for a suffix: the new file's name is cut
    const std::string text(4096, 'w');
    enum before_t : uint8_t { NOTHING, FILE_0600, DANGLING_LINK, FOLDER, NO_FOLDER, FULL_DISK };
    struct case_t {
        const char *what;
        before_t before;
        std::string name;
        plat_file_status_t status;
        const char *why;   // the console line's end, for a failure
        unsigned mode;     // of the written file
    };
    const case_t cases[] = {
        {"nothing at the name", NOTHING, "file", PLAT_FILE_OK, nullptr, 0644},
        {"a file of mode 0600", FILE_0600, "file", PLAT_FILE_OK, nullptr, 0600},
        {"a link to nothing", DANGLING_LINK, "file", PLAT_FILE_OK, nullptr, 0644},
        {"the longest name", NOTHING, long_name, PLAT_FILE_OK, nullptr, 0644},
        {"a folder", FOLDER, "file", PLAT_FILE_NOT_FILE, "it is a folder", 0},
        {"a missing folder", NO_FOLDER, "missing/file", PLAT_FILE_FAILED, "No such file or directory", 0},
        // The write itself fails.
        {"a full disk", FULL_DISK, "file", PLAT_FILE_FAILED, "File too large", 0},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path(c.name.c_str());
        const std::string dangling = path("nowhere");
        switch (c.before) {
        case FILE_0600:
            std::ofstream(p) << "old";
            ASSERT_EQ(chmod(p.c_str(), 0600), 0);
            break;
        case DANGLING_LINK:
            std::filesystem::create_symlink(dangling, p);
            break;
        case FOLDER:
            std::filesystem::create_directory(p);
            break;
        default:
            break;
        }
        testing::internal::CaptureStdout();
        plat_file_status_t status = PLAT_FILE_OK;
        if (c.before == FULL_DISK) {
            const outside_full_disk_t full(text.size() / 2);
            status = plat_file_write("test file", p.c_str(), text.data(), text.size());
        } else {
            status = plat_file_write("test file", p.c_str(), text.data(), text.size());
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status);
        if (c.status == PLAT_FILE_OK) {
            EXPECT_EQ(out, "");
            std::string back;
            EXPECT_EQ(plat_file_read(p.c_str(), text.size(), back, PLAT_FILE_NO_FOLLOW), PLAT_FILE_OK);
            EXPECT_EQ(back, text);
            struct stat st {};
            ASSERT_EQ(lstat(p.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.mode);
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dangling))) << "the link's target";
        } else {
            EXPECT_EQ(out, "cannot write the test file " + p + ": " + c.why + "\n");
        }
        size_t entries = 0;
        for (const auto &entry : std::filesystem::directory_iterator(tmp.path())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, c.status == PLAT_FILE_FAILED ? 0u : 1u) << "no new file is left beside the name";
        std::filesystem::remove_all(p);
    }

    testing::internal::CaptureStdout();
    EXPECT_EQ(plat_file_write("test file", "", "x", 1), PLAT_FILE_FAILED);
    EXPECT_EQ(plat_file_write("test file", nullptr, "x", 1), PLAT_FILE_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "cannot write the test file : no file name\ncannot write the test file : no file name\n");
}
