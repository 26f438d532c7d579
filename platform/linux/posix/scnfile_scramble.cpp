// Scene-file scrambling and the whole-file reading and writing of scene files.
#include "platform/linux/posix/scnfile_scramble.h"

#include <cstring>
#include <utility>

#include "platform/linux/posix/plat_file.h"

// Scene text passes through one XOR step in both directions: a write scrambles a private copy and
// hands it to plat_file_write, a read takes the whole file and unscrambles it before looking for
// the text's end. Both translate the plat_file status into a scnfile_io_t. The table is part of
// the file format, so changing a byte makes existing scene files unreadable.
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

void scnfile_scramble(uint8_t *bytes, size_t n)
{
    // The key repeats by position: byte 130 uses entry 130 % 128 = 2, so a buffer must start at
    // file offset 0.
    for (size_t i = 0; i < n; ++i)
        bytes[i] ^= scnfile_scramble_key[i % SCNFILE_KEY_SIZE];
}

scnfile_io_t scnfile_write_file(const char *path, const char *text, size_t n)
{
    // Null text is accepted with n == 0 and writes an empty file.
    if (!path || !*path || (!text && n > 0)) {
        plat_file_tell_unwritten(SCNFILE_WHAT, path, !path || !*path ? PLAT_FILE_NO_NAME : "no text");
        return SCNFILE_IO_OPEN_FAILED;
    }
    std::string scrambled(text ? text : "", n);
    scnfile_scramble(reinterpret_cast<uint8_t *>(scrambled.data()), n);
    switch (plat_file_write(SCNFILE_WHAT, path, scrambled.data(), n)) {
    case PLAT_FILE_OK:
        return SCNFILE_IO_OK;
    case PLAT_FILE_NOT_FILE:
        return SCNFILE_IO_NOT_FILE;
    default:
        return SCNFILE_IO_WRITE_FAILED;
    }
}

scnfile_io_t scnfile_read_file(const char *path, std::string &text)
{
    // Cleared before path is examined, so path must not point into text.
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
    // An absent file ends here, giving the same result as a missing path.
    default:
        return SCNFILE_IO_OPEN_FAILED;
    }
    scnfile_scramble(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    // Bounded by the size, as there may be no zero byte: "ab\0cd" (5 bytes) shrinks to 2.
    bytes.resize(strnlen(bytes.data(), bytes.size()));
    text = std::move(bytes);
    return SCNFILE_IO_OK;
}
