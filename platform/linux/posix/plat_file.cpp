// The one reader of outside files: non-blocking open, regular files only, bounded size.
#include "platform/linux/posix/plat_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Closes the descriptor when the reader returns.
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

} // namespace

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
