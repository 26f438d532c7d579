// Reading a file that comes from outside the program (settings, play list cache, scene files,
// parameter-name header, preset file): one way for all of them. The file is opened without
// blocking, read only when it is a regular file, and only up to a limit the caller gives, so
// that a FIFO, a device, a folder or a huge file at its name can never hold up the program.
// Writing a file of the program's (settings, play list cache, preset file, scene file): one way
// for all of them too, which never follows a link, never opens what is at the name and tells
// every failure on the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a read (or a write) found.
enum plat_file_status_t : int32_t {
    PLAT_FILE_OK = 0,
    PLAT_FILE_ABSENT = 1,     // nothing at the path
    PLAT_FILE_NOT_FILE = 2,   // a FIFO, a folder, a device, a socket (or a link, when not followed)
                              // writing: a folder
    PLAT_FILE_TOO_LARGE = 3,  // more than the limit
    PLAT_FILE_FAILED = 4,     // could not be opened or read to its end; writing: not written
};

// Options of plat_file_read.
constexpr uint32_t PLAT_FILE_NO_FOLLOW = 1;  // a symbolic link at the path is not followed (NOT_FILE)

// Reads the whole regular file at path into out (cleared first) when it holds at most limit
// bytes; out stays empty on any other status. A file that grows past the limit while it is read
// is TOO_LARGE too.
plat_file_status_t plat_file_read(const char *path, size_t limit, std::string &out, uint32_t options = 0);

// Writes the n bytes as the whole file at path. They go into a new file beside it (a unique
// name, created exclusively, so nothing at that name is followed or opened), which is synced and
// renamed over path: the name never shows a half-written file. A regular file at the name is
// replaced (its permissions kept; a new file gets rw-r--r--), and so is anything else but a
// folder, unopened: a symbolic link (the link itself, never what it points to), a FIFO, a device.
// A folder at the name is left as it is (NOT_FILE). On any failure (FAILED: the folder is missing
// or not writable, a write, the sync or the rename failed) the new file is removed and path is
// left as it was. Every failure is told in one console line: "cannot write the <what> <path>:
// <why>".
plat_file_status_t plat_file_write(const char *what, const char *path, const void *bytes, size_t n);

// The console line of a file that was not written, for a failure a writer finds before it
// writes: "cannot write the <what> <path>: <why>".
void plat_file_tell_unwritten(const char *what, const char *path, const char *why);
