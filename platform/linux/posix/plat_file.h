// Reading a file that comes from outside the program (settings, play list cache, scene files,
// parameter-name header, preset file): one way for all of them. The file is opened without
// blocking, read only when it is a regular file, and only up to a limit the caller gives, so
// that a FIFO, a device, a folder or a huge file at its name can never hold up the program.
// Writing a file of the program's (settings, play list cache, preset file, scene file): one way
// for all of them too, which never follows a link, never opens what is at the name, leaves a
// read-only file as it is, and tells every failure on the console. What a writer killed halfway
// left beside a file is removed at the next start (plat_file_remove_leftovers): only the writer's
// own new files, whose names carry a mark no user gives a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Writes the n bytes as the whole file at path. They go into a new file beside it (named
// ".<name>.vellanto-tmp.XXXXXX", six random letters or digits, created exclusively, so nothing at
// that name is followed or opened), which is synced and renamed over path, and then the folder
// is synced: the name never shows a half-written file, and once this returns PLAT_FILE_OK the new
// file and its name are on the disk. A writable regular file at the name is replaced with its
// permissions kept; a new file gets rw-rw-rw- less the umask (and the folder's default ACL).
// Anything else but a folder is replaced unopened: a symbolic link (the link itself, never what
// it points to), a FIFO, a device. Left as it is: a folder at the name (NOT_FILE, "it is a
// folder") and a read-only file (FAILED, "it is read-only": no write permission bit at all, as
// chmod 0444 leaves it, or none for this user). On any failure (FAILED: the folder is missing or
// cannot be written, a write (a full disk, the file-size limit), a sync or the rename failed) the
// new file is removed and path is left as it was. Every failure is told in one console line:
// "cannot write the <what> <path>: <why>".
plat_file_status_t plat_file_write(const char *what, const char *path, const void *bytes, size_t n);

// plat_file_write, but what is at the name is not lost: it is first renamed to the name followed
// by keep_suffix, beside it (whole and unopened, whatever its size; what was kept there before
// goes), and then the new file is renamed over the name; between the two renames the name shows
// nothing. kept is true when something was at the name and is now at the kept name. What is at
// the kept name is treated as what is at the name: a folder or a read-only file there is left as
// it is and nothing is written (FAILED, "cannot write the <what> <path>: the old one cannot be kept
// as <kept>: <why>"), as when the rename fails; when the second rename fails the kept file goes
// back to the name. With no keep_suffix (null or empty) nothing is kept.
plat_file_status_t plat_file_write_keeping(const char *what, const char *path, const void *bytes, size_t n,
                                           const char *keep_suffix, bool &kept);

// The console line of a file that was not written, for a failure a writer finds before it
// writes: "cannot write the <what> <path>: <why>".
void plat_file_tell_unwritten(const char *what, const char *path, const char *why);
// The why of a write without a path.
constexpr const char *PLAT_FILE_NO_NAME = "no file name";

// How long a new file of the writer may stay unchanged before it counts as left over: a writer
// at work writes and syncs its new file within seconds, so another copy of the program that is
// writing the same file right now never loses its new file.
constexpr int64_t PLAT_FILE_LEFTOVER_AGE_S = 300;
// How long the start looks for the leftovers of one file, at most: a folder holding a great many
// of them (each removal costs disk time) does not hold the window back; what is left goes at a
// later start.
constexpr int64_t PLAT_FILE_LEFTOVER_BUDGET_MS = 100;

// Removes the new files that writers killed between making them and renaming them left beside
// path, as the program does at start for each file it writes. Only a regular file of this user
// named exactly as the writer names its new files for path (".<name>.vellanto-tmp.XXXXXX") in
// path's own folder, whose last change is PLAT_FILE_LEFTOVER_AGE_S or more away from now (either
// way: a clock set back), is removed; a link is never followed (a link of that name is left, as
// is a folder), and a file the user named "<name>.backup" or "<name>.abc123" is not the writer's.
// Each removal is told in one console line ("removed the leftover <leftover> of the <what> (a
// write that did not finish)"). The folder is looked through for budget_ms at most; when time
// runs out first, one line says so ("stopped looking for leftovers of the <what> <path> after
// <budget_ms> ms: the rest wait for a later start"). A folder that cannot be looked into (a
// missing one is no failure) or the first leftover that cannot be removed is told in one console
// line ("cannot look for leftovers of the <what> <path>: <why>", "cannot remove the leftover
// <leftover> of the <what>: <why>"); the start goes on.
void plat_file_remove_leftovers(const char *what, const char *path, int64_t budget_ms = PLAT_FILE_LEFTOVER_BUDGET_MS);

// True when the bytes start with a UTF-16 byte-order mark (FF FE or FE FF; UTF-32's
// little-endian mark starts so too): a text saved as UTF-16, which no reader of the program
// takes as text.
bool plat_file_utf16(std::string_view bytes);
