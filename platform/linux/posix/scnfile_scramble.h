// Scene files on disk: the byte scrambling with the program's fixed 128-byte table, and the
// reading and writing of whole scene files. A file holds the scene document's text with each
// byte i XORed with scnfile_scramble_key[i mod 128]; the same operation turns it back. Files
// are written and read as every file of the program is (plat_file_write, plat_file_read): a new
// file beside the target renamed over it, and only regular files of a sane size read; what is
// read is the text up to the first zero byte. Runs on any thread; no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t SCNFILE_KEY_SIZE = 128;
// Largest scene file read: a scene document is some 40 KB; anything far larger is not one.
constexpr size_t SCNFILE_MAX_BYTES = 1024 * 1024;
// What the console line of a scene file that could not be written calls it.
constexpr const char *SCNFILE_WHAT = "scene file";

extern const uint8_t scnfile_scramble_key[SCNFILE_KEY_SIZE];

enum scnfile_io_t : int32_t {
    SCNFILE_IO_OK = 0,
    SCNFILE_IO_OPEN_FAILED = -1,   // no path, or the file cannot be opened for reading
    SCNFILE_IO_WRITE_FAILED = -2,  // the new file was not made, written, synced or renamed; target unchanged
    SCNFILE_IO_READ_FAILED = -3,   // the file could not be read to its end
    SCNFILE_IO_NOT_FILE = -4,      // not a regular file (a folder, a device, a pipe): not read, not replaced
    SCNFILE_IO_TOO_LARGE = -5,     // longer than SCNFILE_MAX_BYTES
};

// Scrambles (or unscrambles: the same operation) n bytes in place, byte i with key[i mod 128].
void scnfile_scramble(uint8_t *bytes, size_t n);

// Writes the n bytes of text scrambled to path with plat_file_write: into a new file in the same
// folder, synced, then renamed over path (a link at path is replaced, not followed). On any
// failure, told in one console line (no path or no text too: OPEN_FAILED), the new file is
// removed and path is left as it was.
scnfile_io_t scnfile_write_file(const char *path, const char *text, size_t n);

// Reads the scene file at path and unscrambles it into text (cleared first): the text ends at
// the first byte that unscrambles to zero, so a document followed by zero padding reads as the
// document, and one cut short by a zero byte is left for the scene check to refuse. An empty
// file gives an empty text. On any failure text is left empty.
scnfile_io_t scnfile_read_file(const char *path, std::string &text);
