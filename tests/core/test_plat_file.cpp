// The one reader of outside files: only regular files within the limit are read, whole; a
// FIFO, a folder, a device or a larger file is refused at once without reading it. The one
// writer of the program's files: a new file renamed over the name, whatever is at the name but a
// folder or a read-only file replaced unopened, new files made with the umask, every failure
// told and no new file left behind; what a killed writer left goes at the next start, and
// nothing else. (Each file the program writes against links, FIFOs, folders and unwritable
// places: test_outside_files.)
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    enum before_t : uint8_t { NOTHING, FILE_0600, FILE_0666, FILE_0444, FILE_0400, DANGLING_LINK, FOLDER, NO_FOLDER, FULL_DISK };
    struct case_t {
        const char *what;
        before_t before;
        std::string name;
        mode_t umask;
        plat_file_status_t status;
        const char *why;   // the console line's end, for a failure
        unsigned mode;     // of the written file
    };
    const case_t cases[] = {
        {"nothing at the name", NOTHING, "file", 022, PLAT_FILE_OK, nullptr, 0644},
        {"nothing at the name, umask 077", NOTHING, "file", 077, PLAT_FILE_OK, nullptr, 0600},
        {"nothing at the name, umask 002", NOTHING, "file", 002, PLAT_FILE_OK, nullptr, 0664},
        {"a file of mode 0600", FILE_0600, "file", 022, PLAT_FILE_OK, nullptr, 0600},
        {"a file of mode 0666 (more than the umask lets)", FILE_0666, "file", 022, PLAT_FILE_OK, nullptr, 0666},
        {"a link to nothing", DANGLING_LINK, "file", 022, PLAT_FILE_OK, nullptr, 0644},
        {"the longest name", NOTHING, long_name, 022, PLAT_FILE_OK, nullptr, 0644},
        {"a folder", FOLDER, "file", 022, PLAT_FILE_NOT_FILE, "it is a folder", 0},
        // Made read-only by the user: left as it is, for root too.
        {"a file of mode 0444", FILE_0444, "file", 022, PLAT_FILE_FAILED, "it is read-only", 0},
        {"a file of mode 0400", FILE_0400, "file", 022, PLAT_FILE_FAILED, "it is read-only", 0},
        {"a missing folder", NO_FOLDER, "missing/file", 022, PLAT_FILE_FAILED, "No such file or directory", 0},
        // The write itself fails.
        {"a full disk", FULL_DISK, "file", 022, PLAT_FILE_FAILED, "File too large", 0},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path(c.name.c_str());
        const std::string dangling = path("nowhere");
        const auto plant_file = [&p](mode_t mode) {
            std::ofstream(p) << "old";
            ASSERT_EQ(chmod(p.c_str(), mode), 0);
        };
        switch (c.before) {
        case FILE_0600:
            plant_file(0600);
            break;
        case FILE_0666:
            plant_file(0666);
            break;
        case FILE_0444:
            plant_file(0444);
            break;
        case FILE_0400:
            plant_file(0400);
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
        const mode_t saved_umask = umask(c.umask);
        testing::internal::CaptureStdout();
        plat_file_status_t status = PLAT_FILE_OK;
        if (c.before == FULL_DISK) {
            const outside_full_disk_t full(text.size() / 2);
            status = plat_file_write("test file", p.c_str(), text.data(), text.size());
        } else {
            status = plat_file_write("test file", p.c_str(), text.data(), text.size());
        }
        const std::string out = testing::internal::GetCapturedStdout();
        umask(saved_umask);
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
        if (c.before == FILE_0444 || c.before == FILE_0400) {
            std::string held;
            EXPECT_EQ(plat_file_read(p.c_str(), 64, held), PLAT_FILE_OK);
            EXPECT_EQ(held, "old") << "a read-only file is left as it is";
        }
        size_t entries = 0;
        for (const auto &entry : std::filesystem::directory_iterator(tmp.path())) {
            (void)entry;
            ++entries;
        }
        const bool something_at_the_name = c.status != PLAT_FILE_FAILED || c.before == FILE_0444 || c.before == FILE_0400;
        EXPECT_EQ(entries, something_at_the_name ? 1u : 0u) << "no new file is left beside the name";
        std::filesystem::remove_all(p);
    }

    testing::internal::CaptureStdout();
    EXPECT_EQ(plat_file_write("test file", "", "x", 1), PLAT_FILE_FAILED);
    EXPECT_EQ(plat_file_write("test file", nullptr, "x", 1), PLAT_FILE_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "cannot write the test file : no file name\ncannot write the test file : no file name\n");
}

// Asked to keep what it replaces, the writer moves what is at the name, whole and unopened, to the
// kept name beside it (in place of what was kept before) and then writes as always. What it may
// not put there (a folder or a read-only file at the kept name, a name too long) stops the write
// before anything moves, told in one line, and so does anything that stops an ordinary write.
TEST_F(PlatFile, WriterKeepsWhatItReplacesWhenAsked)
{
    const std::string long_name(NAME_MAX, 'n');  // no room for the kept name's suffix
    enum before_t : uint8_t {
        NOTHING, OLD, OLD_AND_OLDER_KEPT, LINK, KEPT_FOLDER, KEPT_READ_ONLY, READ_ONLY, FULL_DISK, OLD_NO_ROOM
    };
    struct case_t {
        const char *what;
        before_t before;
        std::string name;
        bool kept;
        const char *why;  // the console line's end, for a refusal
    };
    const case_t cases[] = {
        {"nothing at the name", NOTHING, "file", false, nullptr},
        {"a file", OLD, "file", true, nullptr},
        {"a file, and one kept before", OLD_AND_OLDER_KEPT, "file", true, nullptr},
        {"a link", LINK, "file", true, nullptr},
        {"a folder at the kept name", KEPT_FOLDER, "file", false, "the old one cannot be kept as <kept>: it is a folder"},
        {"a read-only file at the kept name", KEPT_READ_ONLY, "file", false,
         "the old one cannot be kept as <kept>: it is read-only"},
        {"a read-only file at the name", READ_ONLY, "file", false, "it is read-only"},
        {"a full disk", FULL_DISK, "file", false, "File too large"},
        {"no room for the kept name", OLD_NO_ROOM, long_name, false, "the old one cannot be kept as <kept>: File name too long"},
    };
    const std::string aside = path("aside");
    const std::string text(4096, 'w');
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(aside) << "precious\n";
        const std::string p = path(c.name.c_str());
        const std::string kept = p + ".kept";
        if (c.before == LINK) {
            std::filesystem::create_symlink(aside, p);
        } else if (c.before != NOTHING) {
            std::ofstream(p) << "old";
            ASSERT_EQ(chmod(p.c_str(), c.before == READ_ONLY ? 0444 : 0600), 0);
        }
        if (c.before == OLD_AND_OLDER_KEPT || c.before == KEPT_READ_ONLY) {
            std::ofstream(kept) << "older";
            ASSERT_EQ(chmod(kept.c_str(), c.before == KEPT_READ_ONLY ? 0444 : 0644), 0);
        }
        if (c.before == KEPT_FOLDER)
            std::filesystem::create_directory(kept);
        const auto entries_before = std::distance(std::filesystem::directory_iterator(tmp.path()), {});

        testing::internal::CaptureStdout();
        bool was_kept = !c.kept;
        plat_file_status_t status = PLAT_FILE_OK;
        if (c.before == FULL_DISK) {
            const outside_full_disk_t full(text.size() / 2);
            status = plat_file_write_keeping("test file", p.c_str(), text.data(), text.size(), ".kept", was_kept);
        } else {
            status = plat_file_write_keeping("test file", p.c_str(), text.data(), text.size(), ".kept", was_kept);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.why ? PLAT_FILE_FAILED : PLAT_FILE_OK);
        EXPECT_EQ(was_kept, c.kept);
        std::string held;
        if (c.why) {
            std::string why = c.why;
            if (const size_t at = why.find("<kept>"); at != std::string::npos)
                why.replace(at, 6, kept);
            EXPECT_EQ(out, "cannot write the test file " + p + ": " + why + "\n");
            EXPECT_EQ(plat_file_read(p.c_str(), 64, held), PLAT_FILE_OK);
            EXPECT_EQ(held, "old") << "the name is left as it was";
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(plat_file_read(p.c_str(), text.size(), held, PLAT_FILE_NO_FOLLOW), PLAT_FILE_OK);
            EXPECT_EQ(held, text);
        }
        std::string kept_bytes;
        const plat_file_status_t kept_status = plat_file_read(kept.c_str(), 64, kept_bytes);
        switch (c.before) {
        case OLD:
        case OLD_AND_OLDER_KEPT:
            EXPECT_EQ(kept_status, c.kept ? PLAT_FILE_OK : PLAT_FILE_ABSENT);
            EXPECT_EQ(kept_bytes, c.kept ? "old" : "");
            break;
        case LINK:
            EXPECT_TRUE(std::filesystem::is_symlink(kept)) << "the link itself is kept";
            EXPECT_EQ(kept_bytes, "precious\n") << "what it points to is untouched";
            break;
        case KEPT_FOLDER:
            EXPECT_TRUE(std::filesystem::is_directory(kept));
            break;
        case KEPT_READ_ONLY:
            EXPECT_EQ(kept_bytes, "older") << "a read-only kept file is left as it is";
            break;
        case OLD_NO_ROOM:
            EXPECT_EQ(kept_status, PLAT_FILE_FAILED) << "a name too long";
            break;
        default:
            EXPECT_EQ(kept_status, PLAT_FILE_ABSENT) << "nothing to keep";
            break;
        }
        if (c.kept) {
            struct stat st {};
            ASSERT_EQ(lstat(kept.c_str(), &st), 0);
            if (c.before != LINK) {
                EXPECT_EQ(st.st_mode & 0777, 0600u) << "kept as it was";
            }
        }
        const bool new_name = (c.kept && c.before != OLD_AND_OLDER_KEPT) || c.before == NOTHING;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), entries_before + (new_name ? 1 : 0))
            << "no new file is left beside the name";
        for (const std::string &q : {p, kept}) {
            chmod(q.c_str(), 0644);
            std::error_code ec;
            std::filesystem::remove_all(q, ec);
        }
    }
}

namespace {

// What a test puts beside a file the program writes.
enum beside_t : uint8_t { BESIDE_FILE, BESIDE_FOLDER, BESIDE_LINK, BESIDE_FIFO };

// Sets the last change of what is at path (a link itself, not what it points to) seconds away
// from now.
void age_by(const std::string &path, int64_t seconds)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Runs fn in a child process as a user without root's file rights (nobody, when the tests run as
// root) and returns what it printed.
std::string printed_without_root(const std::function<void()> &fn)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return "(no pipe)";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        fn();
        std::fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
    return out;
}

} // namespace

namespace {

// The name the writer gives a new file for name, with the random letters given.
std::string marked(const std::string &name, const char *random)
{
    return "." + name + ".vellanto-tmp." + random;
}

// The console line of a removed leftover.
std::string removed_line(const std::string &leftover)
{
    return "removed the leftover " + leftover + " of the test file (a write that did not finish)\n";
}

// The lines of a console output, sorted (a folder is looked through in no set order).
std::vector<std::string> sorted_lines(const std::string &out)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

// What a writer killed between making its new file and the rename left beside the name goes, and
// each removal is told: only a regular file of this user named as the writer names its new files
// for that name, and not one another copy of the program may be writing right now (changed
// lately). The user's own copies beside the file ("preset.bin.backup", a date, what the writer
// once named its new files) are not the writer's: they stay, however old, as does everything
// else.
TEST_F(PlatFile, LeftoversOfAKilledWriterGoAndNothingElse)
{
    constexpr int64_t OLD = PLAT_FILE_LEFTOVER_AGE_S + 60;
    struct case_t {
        const char *what;
        std::string name;
        beside_t kind;
        int64_t age;  // seconds before now (negative: after)
        bool removed;
    };
    const case_t cases[] = {
        {"a leftover", marked("preset.bin", "Ab12Cd"), BESIDE_FILE, OLD, true},
        {"another leftover", marked("preset.bin", "zzzzz9"), BESIDE_FILE, OLD * 100, true},
        {"a leftover from before the clock was set back", marked("preset.bin", "Q0q0Q0"), BESIDE_FILE, -OLD, true},
        {"the new file another copy is writing now", marked("preset.bin", "Xy34Zw"), BESIDE_FILE, 0, false},
        {"a new file written to a while ago", marked("preset.bin", "Xy34Zv"), BESIDE_FILE, PLAT_FILE_LEFTOVER_AGE_S - 60, false},
        {"a folder of that name", marked("preset.bin", "F0lder"), BESIDE_FOLDER, OLD, false},
        {"a link of that name", marked("preset.bin", "L1nk00"), BESIDE_LINK, OLD, false},
        {"a FIFO of that name", marked("preset.bin", "F1f000"), BESIDE_FIFO, OLD, false},
        {"five letters", marked("preset.bin", "Ab12C"), BESIDE_FILE, OLD, false},
        {"seven letters", marked("preset.bin", "Ab12Cde"), BESIDE_FILE, OLD, false},
        {"not a letter", marked("preset.bin", "Ab-2Cd"), BESIDE_FILE, OLD, false},
        {"no leading dot", "preset.bin.vellanto-tmp.Ab12Cd", BESIDE_FILE, OLD, false},
        {"another file's", marked("playlist.json", "Ab12Cd"), BESIDE_FILE, OLD, false},
        {"the file itself", "preset.bin", BESIDE_FILE, OLD, false},
        // The user's copies: cp -p keeps the old time.
        {"a backup", "preset.bin.backup", BESIDE_FILE, OLD, false},
        {"an original", "preset.bin.orig01", BESIDE_FILE, OLD, false},
        {"a date", "preset.bin.201231", BESIDE_FILE, OLD, false},
        {"a studio's copy", "preset.bin.studio", BESIDE_FILE, OLD, false},
        {"the name the writer once gave its new files", "preset.bin.Ab12Cd", BESIDE_FILE, OLD, false},
        {"a hidden copy", ".preset.bin.Ab12Cd", BESIDE_FILE, OLD, false},
    };
    const std::string aside = path("aside");
    std::ofstream(aside) << "precious\n";
    for (const case_t &c : cases) {
        const std::string p = path(c.name.c_str());
        switch (c.kind) {
        case BESIDE_FILE:
            std::ofstream(p) << "left";
            break;
        case BESIDE_FOLDER:
            std::filesystem::create_directory(p);
            break;
        case BESIDE_LINK:
            std::filesystem::create_symlink(aside, p);
            break;
        case BESIDE_FIFO:
            ASSERT_TRUE(outside_make(OUTSIDE_FIFO, p));
            break;
        }
        age_by(p, c.age);
    }
    // Another user's file of a leftover's name (only root can make one).
    const std::string others = path(marked("preset.bin", "0ther5").c_str());
    const bool root = geteuid() == 0;
    if (root) {
        std::ofstream(others) << "theirs";
        ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
        age_by(others, OLD);
    }

    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", path("preset.bin").c_str());
    std::string told;
    for (const case_t &c : cases)
        if (c.removed)
            told += removed_line(path(c.name.c_str()));
    EXPECT_EQ(sorted_lines(testing::internal::GetCapturedStdout()), sorted_lines(told)) << "one line per removal";
    for (const case_t &c : cases) {
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path(c.name.c_str()))), !c.removed) << c.what;
        if (!c.removed && c.kind == BESIDE_FILE) {
            std::string held;
            EXPECT_EQ(plat_file_read(path(c.name.c_str()).c_str(), 64, held), PLAT_FILE_OK) << c.what;
            EXPECT_EQ(held, "left") << c.what;
        }
    }
    std::string held;
    EXPECT_EQ(plat_file_read(aside.c_str(), 64, held), PLAT_FILE_OK);
    EXPECT_EQ(held, "precious\n") << "what the link points to";
    if (root) {
        EXPECT_TRUE(std::filesystem::exists(others)) << "another user's file";
    }

    // A file name too long for the mark and the letters: its new files' names are cut, and so are
    // its leftovers'.
    const std::string long_name(NAME_MAX, 'n');
    const std::string cut = path(marked(long_name.substr(0, NAME_MAX - 21), "Ab12Cd").c_str());
    std::ofstream(cut) << "left";
    age_by(cut, OLD);
    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", path(long_name.c_str()).c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), removed_line(cut));
    EXPECT_FALSE(std::filesystem::exists(cut));

    // Nothing to look at: a missing folder, no name.
    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", path("missing/preset.bin").c_str());
    plat_file_remove_leftovers("test file", "");
    plat_file_remove_leftovers("test file", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A writer really killed in the middle of its write, before the rename: the file keeps its old
// bytes, and the new file the writer left beside it is the removal's to take: not while another
// copy of the program might still be writing it, and once it has aged, with one line.
TEST_F(PlatFile, ALeftoverOfAWriteKilledBeforeItsRenameGoesAndIsTold)
{
    const std::string file = path("nativecfg.ini");
    std::ofstream(file) << "[app]\nLANG=zh-cn\n";
    ASSERT_TRUE(outside_killed_write(file, 4096)) << "the writer was not killed by its file-size limit";
    std::vector<std::string> beside;
    for (const auto &entry : std::filesystem::directory_iterator(tmp.path()))
        if (entry.path().filename() != "nativecfg.ini")
            beside.push_back(entry.path().filename());
    ASSERT_EQ(beside.size(), 1u) << "the killed writer's new file";
    EXPECT_EQ(beside[0].rfind(".nativecfg.ini.vellanto-tmp.", 0), 0u) << beside[0];
    const std::string leftover = path(beside[0].c_str());
    EXPECT_EQ(std::filesystem::file_size(leftover), 2048u) << "cut off by the limit";

    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", file.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a new file of a writer that may be at work";
    EXPECT_TRUE(std::filesystem::exists(leftover));

    age_by(leftover, PLAT_FILE_LEFTOVER_AGE_S + 60);
    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", file.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), removed_line(leftover));
    EXPECT_FALSE(std::filesystem::exists(leftover));
    std::string held;
    EXPECT_EQ(plat_file_read(file.c_str(), 64, held), PLAT_FILE_OK);
    EXPECT_EQ(held, "[app]\nLANG=zh-cn\n") << "the file the killed writer was replacing";
}

// The look for leftovers is bounded in time: when its time is up it stops, says so, and leaves
// the rest to a later look; short of that it looks at every name of the folder, however many
// (more than 65536 here).
TEST_F(PlatFile, LookingForLeftoversStopsWhenItsTimeIsUpAndSaysSo)
{
    const std::string file = path("preset.bin");
    std::vector<std::string> leftovers;
    for (const char *letters : {"AAAAAA", "BBBBBB", "CCCCCC"}) {
        leftovers.push_back(path(marked("preset.bin", letters).c_str()));
        std::ofstream(leftovers.back()) << "left";
        age_by(leftovers.back(), PLAT_FILE_LEFTOVER_AGE_S + 60);
    }
    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", file.c_str(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "stopped looking for leftovers of the test file " + file + " after 0 ms: the rest wait for a later start\n");
    for (const std::string &leftover : leftovers)
        EXPECT_TRUE(std::filesystem::exists(leftover)) << leftover;

    // A later start with time enough takes them.
    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", file.c_str());
    std::string told;
    for (const std::string &leftover : leftovers)
        told += removed_line(leftover);
    EXPECT_EQ(sorted_lines(testing::internal::GetCapturedStdout()), sorted_lines(told));
    for (const std::string &leftover : leftovers)
        EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;

    // 70000 leftovers: hard links of two aged files (a file takes at most 65000 names on some
    // file systems), so that making them costs no more than a name each.
    constexpr int32_t MANY = 70000;
    const std::string first = path(marked("preset.bin", "first0").c_str());
    const std::string second = path(marked("preset.bin", "secnd0").c_str());
    for (const std::string &p : {first, second}) {
        std::ofstream(p) << "left";
        age_by(p, PLAT_FILE_LEFTOVER_AGE_S + 60);
    }
    for (int32_t i = 2; i < MANY; ++i) {
        char digits[7];
        std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(i));
        ASSERT_EQ(link((i % 2 ? first : second).c_str(), path(marked("preset.bin", digits).c_str()).c_str()), 0) << i;
    }
    testing::internal::CaptureStdout();
    plat_file_remove_leftovers("test file", file.c_str(), 600000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), MANY) << "one line per removal";
    EXPECT_EQ(out.find("stopped"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "every leftover went";
}

// Without root's file rights: a file this user may not write is left as it is and told, a
// leftover that cannot be removed is told once (the start goes on), and a folder that cannot be
// looked into is told.
TEST_F(PlatFile, WhatThisUserMayNotChangeIsToldAndLeft)
{
    const auto owned = [](const std::string &p, mode_t mode) {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0) << p;
        }
        ASSERT_EQ(chmod(p.c_str(), mode), 0) << p;
    };
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    // Someone else's file in a folder anyone may write.
    const std::string open_folder = path("open");
    std::filesystem::create_directory(open_folder);
    ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
    const std::string theirs = open_folder + "/settings.ini";
    std::ofstream(theirs) << "theirs";
    if (geteuid() != 0) {  // no other user's file can be made: one this user cannot write stands for it
        ASSERT_EQ(chmod(theirs.c_str(), 0444), 0);
    }
    // Two leftovers of this user in a folder of theirs they may no longer write.
    const std::string closed = path("closed");
    std::filesystem::create_directory(closed);
    for (const std::string &name : {"/" + marked("preset.bin", "AAAAAA"), "/" + marked("preset.bin", "BBBBBB")}) {
        std::ofstream(closed + name) << "left";
        owned(closed + name, 0644);
        age_by(closed + name, PLAT_FILE_LEFTOVER_AGE_S + 60);
    }
    owned(closed, 0555);
    // A folder they may not read.
    const std::string hidden = path("hidden");
    std::filesystem::create_directory(hidden);
    owned(hidden, 0300);

    const std::string out = printed_without_root([&] {
        plat_file_write("test file", theirs.c_str(), "mine", 4);
        plat_file_remove_leftovers("test file", (closed + "/preset.bin").c_str());
        plat_file_remove_leftovers("test file", (hidden + "/preset.bin").c_str());
    });
    const std::string lines[] = {
        "cannot write the test file " + theirs + ": it is read-only\n",
        "cannot remove the leftover " + closed + "/.preset.bin.vellanto-tmp.",
        "of the test file: Permission denied\n",
        "cannot look for leftovers of the test file " + hidden + "/preset.bin: Permission denied\n",
    };
    size_t at = 0;
    for (const std::string &line : lines) {
        at = out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "in: " << out;
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << "one line each: " << out;
    std::string held;
    EXPECT_EQ(plat_file_read(theirs.c_str(), 64, held), PLAT_FILE_OK);
    EXPECT_EQ(held, "theirs");
    EXPECT_TRUE(std::filesystem::exists(closed + "/" + marked("preset.bin", "AAAAAA")));
    EXPECT_TRUE(std::filesystem::exists(closed + "/" + marked("preset.bin", "BBBBBB")));
    size_t beside = 0;
    for (const auto &entry : std::filesystem::directory_iterator(open_folder))
        beside += entry.path().filename() != "settings.ini";
    EXPECT_EQ(beside, 0u) << "no new file is left beside the name";
    chmod(closed.c_str(), 0755);
}
