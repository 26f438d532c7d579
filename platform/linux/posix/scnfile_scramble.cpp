// Scene-file scrambling and the whole-file reading and writing of scene files.
#include "platform/linux/posix/scnfile_scramble.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/linux/posix/plat_file.h"

const uint8_t scnfile_scramble_key[SCNFILE_KEY_SIZE] = {
    0x4A, 0xA5, 0x21, 0x48, 0x6A, 0xD4, 0x06, 0x18, 0x3A, 0x20, 0x3B, 0x12, 0x71, 0x66, 0x15, 0x2C,
    0x81, 0xCC, 0x3D, 0x87, 0xB8, 0xAE, 0x2B, 0x38, 0x18, 0x4B, 0x64, 0xD4, 0xF7, 0x34, 0x73, 0xBE,
    0x57, 0x70, 0xA9, 0x30, 0x03, 0x70, 0x94, 0x0A, 0x6E, 0xB6, 0x40, 0x5D, 0x4B, 0x43, 0x30, 0xB7,
    0xEB, 0xC5, 0x1A, 0x2C, 0x5B, 0x7D, 0x66, 0x29, 0x39, 0xF2, 0x65, 0xF8, 0x5A, 0x57, 0x51, 0x12,
    0x1E, 0xBD, 0x09, 0x28, 0x8E, 0xF9, 0x89, 0xF0, 0x3A, 0x53, 0x2B, 0xB0, 0xD5, 0xF3, 0x9F, 0x8B,
    0x8D, 0x0C, 0xAB, 0x8E, 0x2B, 0xC5, 0xA4, 0x7A, 0xEF, 0xEC, 0xA8, 0x4F, 0x29, 0x5A, 0xA0, 0x9D,
    0x97, 0x24, 0xF9, 0x8A, 0x82, 0x86, 0x1D, 0xA2, 0x97, 0x90, 0xB4, 0x62, 0x86, 0x8E, 0x9C, 0x82,
    0x5C, 0x38, 0xA8, 0x06, 0xA1, 0x9E, 0x1C, 0x03, 0x31, 0xD2, 0xE5, 0x32, 0xDB, 0x52, 0x98, 0x36,
};

namespace {

// A file descriptor closed when it goes out of scope (unless released).
struct unique_fd_t {
    int fd;
    explicit unique_fd_t(int f) : fd(f) {}
    unique_fd_t(const unique_fd_t &) = delete;
    unique_fd_t &operator=(const unique_fd_t &) = delete;
    ~unique_fd_t()
    {
        if (fd >= 0)
            close(fd);
    }
    // Closes now; false when the close reported an error (a write that did not reach the disk).
    bool close_now()
    {
        const int f = fd;
        fd = -1;
        return close(f) == 0;
    }
};

bool write_full(int fd, const uint8_t *bytes, size_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, bytes, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// The mode of the new file: the replaced file's own mode, else read-write for the owner and
// readable for everybody.
mode_t target_mode(const char *path)
{
    struct stat st {};
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0644;
}

} // namespace

void scnfile_scramble(uint8_t *bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        bytes[i] ^= scnfile_scramble_key[i % SCNFILE_KEY_SIZE];
}

scnfile_io_t scnfile_write_file(const char *path, const char *text, size_t n)
{
    if (!path || !*path || (!text && n > 0))
        return SCNFILE_IO_OPEN_FAILED;
    std::string scrambled(text ? text : "", n);
    scnfile_scramble(reinterpret_cast<uint8_t *>(scrambled.data()), n);

    std::string temp = std::string(path) + ".XXXXXX";
    unique_fd_t f(mkostemp(temp.data(), O_CLOEXEC));
    if (f.fd < 0)
        return SCNFILE_IO_OPEN_FAILED;
    bool ok = fchmod(f.fd, target_mode(path)) == 0;
    ok = ok && write_full(f.fd, reinterpret_cast<const uint8_t *>(scrambled.data()), n);
    ok = ok && fsync(f.fd) == 0;
    ok = f.close_now() && ok;
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return SCNFILE_IO_WRITE_FAILED;
    }
    return SCNFILE_IO_OK;
}

scnfile_io_t scnfile_read_file(const char *path, std::string &text)
{
    text.clear();
    if (!path || !*path)
        return SCNFILE_IO_OPEN_FAILED;
    std::string bytes;
    switch (plat_file_read(path, SCNFILE_MAX_BYTES, bytes)) {
    case PLAT_FILE_OK:
        break;
    case PLAT_FILE_NOT_FILE:
        return SCNFILE_IO_NOT_FILE;
    case PLAT_FILE_TOO_LARGE:
        return SCNFILE_IO_TOO_LARGE;
    case PLAT_FILE_FAILED:
        return SCNFILE_IO_READ_FAILED;
    default:
        return SCNFILE_IO_OPEN_FAILED;
    }
    scnfile_scramble(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    bytes.resize(strnlen(bytes.data(), bytes.size()));
    text = std::move(bytes);
    return SCNFILE_IO_OK;
}
