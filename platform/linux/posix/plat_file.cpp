// The one reader of outside files (non-blocking open, regular files only, bounded size) and the
// one writer of the program's files (a new file beside the name, renamed over it).
#include "platform/linux/posix/plat_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Permissions of a file the writer makes where no regular file was.
constexpr mode_t PLAT_FILE_NEW_MODE = 0644;
// What mkostemp replaces in the new file's name.
constexpr const char *PLAT_FILE_TEMP_SUFFIX = ".XXXXXX";

// The name of the new file: the path with a unique suffix, in the same folder; a file name so
// long that the suffix would not fit is cut first.
std::string plat_file_temp_name(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t room = NAME_MAX - std::strlen(PLAT_FILE_TEMP_SUFFIX);
    return path.substr(0, base + std::min(path.size() - base, room)) + PLAT_FILE_TEMP_SUFFIX;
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

// Writes the bytes into a new file at temp (its name made unique in place), with the mode;
// 0, or the error of the step that failed (the new file may then exist).
int plat_file_fill_new(std::string &temp, mode_t mode, const char *bytes, size_t n)
{
    plat_file_fd_t f(mkostemp(temp.data(), O_CLOEXEC));
    if (f.fd < 0) {
        const int error = errno;
        temp.clear();  // nothing was made
        return error;
    }
    int error = fchmod(f.fd, mode) == 0 ? 0 : errno;
    if (error == 0)
        error = plat_file_write_all(f.fd, bytes, n);
    if (error == 0 && fsync(f.fd) != 0)
        error = errno;
    const int closed = f.close_now();
    return error != 0 ? error : closed;
}

} // namespace

void plat_file_tell_unwritten(const char *what, const char *path, const char *why)
{
    std::printf("cannot write the %s %s: %s\n", what ? what : "file", path ? path : "", why);
}

plat_file_status_t plat_file_write(const char *what, const char *path, const void *bytes, size_t n)
{
    if (!path || !*path) {
        plat_file_tell_unwritten(what, "", "no file name");
        return PLAT_FILE_FAILED;
    }
    // What is at the name decides: a regular file keeps its permissions, a folder stays, anything
    // else (a link, a FIFO, a device) is replaced like a missing file without being opened. (A
    // folder put there between this look and the rename makes the rename fail.)
    mode_t mode = PLAT_FILE_NEW_MODE;
    struct stat st {};
    if (lstat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            plat_file_tell_unwritten(what, path, "it is a folder");
            return PLAT_FILE_NOT_FILE;
        }
        if (S_ISREG(st.st_mode))
            mode = st.st_mode & 0777;
    }
    std::string temp = plat_file_temp_name(path);
    int error = plat_file_fill_new(temp, mode, static_cast<const char *>(bytes), bytes ? n : 0);
    if (error == 0 && std::rename(temp.c_str(), path) != 0)
        error = errno;
    if (error == 0)
        return PLAT_FILE_OK;
    if (!temp.empty())
        unlink(temp.c_str());
    plat_file_tell_unwritten(what, path, std::strerror(error));
    return PLAT_FILE_FAILED;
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
