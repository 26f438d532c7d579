// The one reader of outside files: only regular files within the limit are read, whole; a
// FIFO, a folder, a device or a larger file is refused at once without reading it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
