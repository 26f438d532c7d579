// The one reader of outside files (non-blocking open, regular files only, bounded size), the
// one writer of the program's files (a new file beside the name, renamed over it) and the
// removal of what a killed writer left (its own new files only, in a bounded time).
#include "platform/linux/posix/plat_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace {

// Closes the descriptor when the reader or the writer returns.
struct plat_file_fd_t {
    int fd;
    explicit plat_file_fd_t(int opened) : fd(opened) {}
    plat_file_fd_t(const plat_file_fd_t &) = delete;
    plat_file_fd_t &operator=(const plat_file_fd_t &) = delete;
    ~plat_file_fd_t()
    {
        if (fd >= 0)
            close(fd);
    }
    // Closes now; the error of the close (a write that did not reach the disk), else 0.
    int close_now()
    {
        const int f = fd;
        fd = -1;
        return close(f) == 0 ? 0 : errno;
    }
};

plat_file_status_t plat_file_open_status(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return PLAT_FILE_ABSENT;
    case ELOOP:  // a link with PLAT_FILE_NO_FOLLOW
    case ENXIO:  // a socket, or a FIFO that cannot be opened
        return PLAT_FILE_NOT_FILE;
    default:
        return PLAT_FILE_FAILED;
    }
}

// Where a written file lives: its folder (to open) and its name in it.
struct plat_file_place_t {
    std::string folder;  // "." for a bare name
    std::string name;    // empty: the path names no file ("", "dir/")
    std::string head;    // the path up to the name, to show a leftover's path
};

plat_file_place_t plat_file_place(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path, ""};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), path.substr(0, slash + 1)};
}

// Opens a folder to make, rename, remove and sync names in; -1 with errno on failure.
int plat_file_open_folder(const std::string &folder)
{
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The letters and digits that end a new file's name.
constexpr std::string_view PLAT_FILE_TEMP_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t PLAT_FILE_TEMP_RANDOM = 6;
// What stands between a file's name and the random letters in its new files' names: no user
// names a file so (a copy "<name>.backup", "<name>.orig01" or "<name>.201231" never carries it),
// and the removal of leftovers takes no name without it.
constexpr std::string_view PLAT_FILE_TEMP_MARK = ".vellanto-tmp.";
// Names tried before the writer gives up (each taken one is tried again with another name).
constexpr int32_t PLAT_FILE_TEMP_TRIES = 100;

// The new files' names for a file name start with this, the one place that names them: a dot,
// the name (cut when the rest would not fit) and the mark.
std::string plat_file_temp_prefix(const std::string &name)
{
    const size_t room = NAME_MAX - 1 - PLAT_FILE_TEMP_MARK.size() - PLAT_FILE_TEMP_RANDOM;
    return '.' + name.substr(0, std::min(name.size(), room)) + std::string(PLAT_FILE_TEMP_MARK);
}

// True when name is one of the writer's new files for the names starting with prefix.
bool plat_file_is_temp_name(std::string_view name, const std::string &prefix)
{
    if (name.size() != prefix.size() + PLAT_FILE_TEMP_RANDOM || !name.starts_with(prefix))
        return false;
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return PLAT_FILE_TEMP_CHARS.find(c) != std::string_view::npos; });
}

// Random bits for a new file's name; when the system has none yet (early in a boot) the clock,
// the process and a count stand in: the name is created exclusively, so they only need to
// differ.
uint64_t plat_file_random()
{
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
        return bits;
    static std::atomic<uint64_t> count{0};
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<uint64_t>(now.tv_sec) << 30) ^ static_cast<uint64_t>(now.tv_nsec) ^
           (static_cast<uint64_t>(getpid()) << 40) ^ (count.fetch_add(1) * 0x9E3779B97F4A7C15ull);
}

// Creates a new file named prefix and six random letters or digits in the folder, exclusively
// and without following anything at the name, with the mode (less the umask); its name in temp.
// The descriptor, or -1 with errno.
int plat_file_create_temp(int folder, const std::string &prefix, mode_t mode, std::string &temp)
{
    for (int32_t tries = 0; tries < PLAT_FILE_TEMP_TRIES; ++tries) {
        temp = prefix;
        uint64_t bits = plat_file_random();
        for (size_t i = 0; i < PLAT_FILE_TEMP_RANDOM; ++i, bits /= PLAT_FILE_TEMP_CHARS.size())
            temp += PLAT_FILE_TEMP_CHARS[bits % PLAT_FILE_TEMP_CHARS.size()];
        const int fd = openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// 0 when all n bytes were written, else the error.
int plat_file_write_all(int fd, const char *bytes, size_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, bytes, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        if (done == 0)
            return EIO;
        bytes += done;
        n -= static_cast<size_t>(done);
    }
    return 0;
}

// Writes the bytes into a new file in the folder (its name in temp, empty when none was made):
// with the kept mode when there is one (keep != 0), else rw-rw-rw- less the umask. 0, or the
// error of the step that failed (the new file may then exist).
int plat_file_fill_new(int folder, const std::string &prefix, mode_t keep, const char *bytes, size_t n,
                       std::string &temp)
{
    plat_file_fd_t f(plat_file_create_temp(folder, prefix, keep != 0 ? keep : 0666, temp));
    if (f.fd < 0) {
        const int error = errno;
        temp.clear();  // nothing was made
        return error;
    }
    // The umask may have taken bits of the kept mode away: they are given back.
    int error = keep != 0 && fchmod(f.fd, keep) != 0 ? errno : 0;
    if (error == 0)
        error = plat_file_write_all(f.fd, bytes, n);
    if (error == 0 && fsync(f.fd) != 0)
        error = errno;
    const int closed = f.close_now();
    return error != 0 ? error : closed;
}

// Why a name is not written: the status and the console line's why.
struct plat_file_refusal_t {
    plat_file_status_t status;  // PLAT_FILE_OK: it may be written
    const char *why;
};

// What is at the name decides: a writable regular file keeps its permissions (keep), a folder
// and a read-only file stay, anything else (nothing, a link, a FIFO, a device) is replaced like
// a missing file without being opened. (A folder put there between this look and the rename
// makes the rename fail.)
plat_file_refusal_t plat_file_look(int folder, const std::string &name, mode_t &keep)
{
    keep = 0;
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {PLAT_FILE_OK, nullptr};
    if (S_ISDIR(st.st_mode))
        return {PLAT_FILE_NOT_FILE, "it is a folder"};
    if (!S_ISREG(st.st_mode))
        return {PLAT_FILE_OK, nullptr};
    // No write bit at all is read-only for root too, who may write anything.
    if ((st.st_mode & 0222) == 0 || (faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES))
        return {PLAT_FILE_FAILED, "it is read-only"};
    keep = st.st_mode & 0777;
    return {PLAT_FILE_OK, nullptr};
}

void plat_file_tell_leftover(const char *what, const std::string &leftover, int error)
{
    std::printf("cannot remove the leftover %s of the %s: %s\n", leftover.c_str(), what ? what : "file",
                std::strerror(error));
}

// The clock of the removal's time bound, in nanoseconds.
int64_t plat_file_monotonic_ns()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// True when a file last changed at mtime is a leftover by now: PLAT_FILE_LEFTOVER_AGE_S or more
// away from the clock, before or after it.
bool plat_file_stale(const timespec &mtime, const timespec &now)
{
    const int64_t apart = static_cast<int64_t>(now.tv_sec) - static_cast<int64_t>(mtime.tv_sec);
    return apart >= PLAT_FILE_LEFTOVER_AGE_S || apart <= -PLAT_FILE_LEFTOVER_AGE_S;
}

struct plat_file_dir_close_t {
    void operator()(DIR *d) const { closedir(d); }
};

// Tells a write refused because what is at the name cannot be kept.
void plat_file_tell_not_kept(const char *what, const char *path, const std::string &kept, const char *why)
{
    plat_file_tell_unwritten(what, path, ("the old one cannot be kept as " + kept + ": " + why).c_str());
}

// The writer: plat_file_write, and plat_file_write_keeping when keep_suffix is not null.
plat_file_status_t plat_file_replace(const char *what, const char *path, const void *bytes, size_t n,
                                     const char *keep_suffix, bool &kept)
{
    kept = false;
    const plat_file_place_t place = plat_file_place(path ? path : "");
    if (place.name.empty()) {
        plat_file_tell_unwritten(what, path, PLAT_FILE_NO_NAME);
        return PLAT_FILE_FAILED;
    }
    // The new file is made, renamed and synced in the folder opened once.
    const plat_file_fd_t folder(plat_file_open_folder(place.folder));
    if (folder.fd < 0) {
        plat_file_tell_unwritten(what, path, std::strerror(errno));
        return PLAT_FILE_FAILED;
    }
    mode_t keep = 0;
    if (const plat_file_refusal_t refusal = plat_file_look(folder.fd, place.name, keep); refusal.status != PLAT_FILE_OK) {
        plat_file_tell_unwritten(what, path, refusal.why);
        return refusal.status;
    }
    // The kept name takes what is at the name as the name itself would: never a folder's or a
    // read-only file's place.
    const std::string kept_name = keep_suffix ? place.name + keep_suffix : std::string();
    if (keep_suffix) {
        mode_t ignored = 0;
        if (const plat_file_refusal_t refusal = plat_file_look(folder.fd, kept_name, ignored);
            refusal.status != PLAT_FILE_OK) {
            plat_file_tell_not_kept(what, path, place.head + kept_name, refusal.why);
            return PLAT_FILE_FAILED;
        }
    }
    std::string temp;
    int error = plat_file_fill_new(folder.fd, plat_file_temp_prefix(place.name), keep,
                                   static_cast<const char *>(bytes), bytes ? n : 0, temp);
    // What is at the name moves to the kept name only once the new file is whole (nothing there
    // any more: nothing to keep).
    if (error == 0 && keep_suffix) {
        if (renameat(folder.fd, place.name.c_str(), folder.fd, kept_name.c_str()) == 0) {
            kept = true;
        } else if (errno != ENOENT) {
            const int failed = errno;
            unlinkat(folder.fd, temp.c_str(), 0);
            plat_file_tell_not_kept(what, path, place.head + kept_name, std::strerror(failed));
            return PLAT_FILE_FAILED;
        }
    }
    if (error == 0 && renameat(folder.fd, temp.c_str(), folder.fd, place.name.c_str()) != 0) {
        error = errno;
        if (kept && renameat(folder.fd, kept_name.c_str(), folder.fd, place.name.c_str()) == 0)
            kept = false;
    }
    if (error != 0) {
        if (!temp.empty())
            unlinkat(folder.fd, temp.c_str(), 0);
        plat_file_tell_unwritten(what, path, std::strerror(error));
        return PLAT_FILE_FAILED;
    }
    // The renames are on the disk once the folder is (a folder that cannot be synced at all is
    // EINVAL: nothing more can be done there).
    if (fsync(folder.fd) != 0 && errno != EINVAL) {
        plat_file_tell_unwritten(what, path, std::strerror(errno));
        return PLAT_FILE_FAILED;
    }
    return PLAT_FILE_OK;
}

} // namespace

void plat_file_tell_unwritten(const char *what, const char *path, const char *why)
{
    std::printf("cannot write the %s %s: %s\n", what ? what : "file", path ? path : "", why);
}

plat_file_status_t plat_file_write(const char *what, const char *path, const void *bytes, size_t n)
{
    bool kept = false;
    return plat_file_replace(what, path, bytes, n, nullptr, kept);
}

plat_file_status_t plat_file_write_keeping(const char *what, const char *path, const void *bytes, size_t n,
                                           const char *keep_suffix, bool &kept)
{
    return plat_file_replace(what, path, bytes, n, keep_suffix && *keep_suffix ? keep_suffix : nullptr, kept);
}

void plat_file_remove_leftovers(const char *what, const char *path, int64_t budget_ms)
{
    const plat_file_place_t place = plat_file_place(path ? path : "");
    if (place.name.empty())
        return;
    const int fd = plat_file_open_folder(place.folder);
    const std::unique_ptr<DIR, plat_file_dir_close_t> dir(fd >= 0 ? fdopendir(fd) : nullptr);
    if (!dir) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        if (error != ENOENT)
            std::printf("cannot look for leftovers of the %s %s: %s\n", what ? what : "file", path,
                        std::strerror(error));
        return;
    }
    const std::string prefix = plat_file_temp_prefix(place.name);
    const int folder = dirfd(dir.get());
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    budget_ms = std::max<int64_t>(budget_ms, 0);
    const int64_t deadline = plat_file_monotonic_ns() + budget_ms * 1000000;
    bool told = false;
    while (const dirent *entry = readdir(dir.get())) {
        if (plat_file_monotonic_ns() >= deadline) {
            std::printf("stopped looking for leftovers of the %s %s after %lld ms: the rest wait for a later start\n",
                        what ? what : "file", path, static_cast<long long>(budget_ms));
            return;
        }
        if (!plat_file_is_temp_name(entry->d_name, prefix))
            continue;
        struct stat st {};
        if (fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || !plat_file_stale(st.st_mtim, now))
            continue;
        const std::string leftover = place.head + entry->d_name;
        if (unlinkat(folder, entry->d_name, 0) == 0) {
            std::printf("removed the leftover %s of the %s (a write that did not finish)\n", leftover.c_str(),
                        what ? what : "file");
        } else if (errno != ENOENT && !told) {  // another copy of the program removing it too is no failure
            plat_file_tell_leftover(what, leftover, errno);
            told = true;
        }
    }
}

bool plat_file_utf16(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

plat_file_status_t plat_file_read(const char *path, size_t limit, std::string &out, uint32_t options)
{
    out.clear();
    if (!path || !*path)
        return PLAT_FILE_ABSENT;
    // O_NONBLOCK: opening a FIFO or a device returns at once instead of waiting for a writer or
    // a carrier; the descriptor is refused below before anything is read from it.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (options & PLAT_FILE_NO_FOLLOW)
        flags |= O_NOFOLLOW;
    const plat_file_fd_t f(open(path, flags));
    if (f.fd < 0)
        return plat_file_open_status(errno);
    struct stat st {};
    if (fstat(f.fd, &st) != 0)
        return PLAT_FILE_FAILED;
    if (!S_ISREG(st.st_mode))
        return PLAT_FILE_NOT_FILE;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit)
        return PLAT_FILE_TOO_LARGE;

    // The size is a hint only (files of /proc and /sys show 0 or a page): read to the end, but
    // never more than one byte past the limit.
    std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > limit)
                return PLAT_FILE_TOO_LARGE;
            bytes.resize(bytes.size() + (limit - bytes.size() < 4096 ? limit - bytes.size() + 1 : 4096));
        }
        const ssize_t n = read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return PLAT_FILE_FAILED;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got > limit)
        return PLAT_FILE_TOO_LARGE;
    bytes.resize(got);
    out = std::move(bytes);
    return PLAT_FILE_OK;
}
