// Reading a file that comes from outside the program (settings, play list cache, scene files,
// parameter-name header, preset file): one way for all of them. The file is opened without
// blocking, read only when it is a regular file, and only up to a limit the caller gives, so
// that a FIFO, a device, a folder or a huge file at its name can never hold up the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum plat_file_status_t : int32_t {
    PLAT_FILE_OK = 0,
    PLAT_FILE_ABSENT = 1,     // nothing at the path
    PLAT_FILE_NOT_FILE = 2,   // a FIFO, a folder, a device, a socket (or a link, when not followed)
    PLAT_FILE_TOO_LARGE = 3,  // more than the limit
    PLAT_FILE_FAILED = 4,     // could not be opened or read to its end
};

// Options of plat_file_read.
constexpr uint32_t PLAT_FILE_NO_FOLLOW = 1;  // a symbolic link at the path is not followed (NOT_FILE)

// Reads the whole regular file at path into out (cleared first) when it holds at most limit
// bytes; out stays empty on any other status. A file that grows past the limit while it is read
// is TOO_LARGE too.
plat_file_status_t plat_file_read(const char *path, size_t limit, std::string &out, uint32_t options = 0);
