// The asset folder tree (pictures under "RES", the UI font under "FONT") compiled into the
// program, and stdio-like file calls over it. Paths may carry a drive prefix ("0:res/...");
// every lookup ignores case. Files opened for writing change an in-memory copy only: nothing
// is ever saved, and the copy lasts until the program ends.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

// Root of the compiled-in tree.
constexpr const char *ASSET_STORE_ROOT = ":/disk";

// One open file of the file calls.
struct ffile_t;

// Result codes of ffile_close.
constexpr int FFILE_OK = 0;
constexpr int FFILE_INVALID_OBJECT = 9;

// Serves the tree below root (a resource prefix such as ASSET_STORE_ROOT, or a folder on the
// host) from now on and forgets every in-memory change. False when root is not a folder.
bool asset_store_mount(const char *root);

// The whole content of a file (written copies first), or nothing when there is no such file.
std::optional<QByteArray> asset_store_read(const char *path);

// Opens a file. mode: 'r' read an existing file, 'w' create or truncate, 'a' open or create
// with the position at the end; "+" (also after 'b') adds the other direction. nullptr when the
// mode is unknown or the file cannot be opened.
ffile_t *ffile_open(const char *path, const char *mode);
// Closes and frees f; FFILE_INVALID_OBJECT when f is not an open file.
int ffile_close(ffile_t *f);
// Reads up to size * count bytes; returns the number of whole items read (0 on an error,
// for a file not opened for reading, or for an item size of 0).
size_t ffile_read(void *buffer, size_t size, size_t count, ffile_t *f);
// Moves the position (origin 0: from the start, 1: from the position, 2: from the end; any
// other origin does not move) and returns the position after the call. A file open for reading
// only stops at its end; one open for writing grows, zero-filled, up to the tree's capacity.
long ffile_seek(ffile_t *f, long offset, int origin);
// The current position.
long ffile_tell(ffile_t *f);

// Looks in folder for the first file (in name order) whose name, from its last '.', equals ext
// ignoring case; writes folder, '/' (unless folder ends with one) and the name into out.
// Returns the length written, or 0 when nothing matched or out_size is too small.
size_t ffile_find_by_ext(const char *folder, const char *ext, char *out, size_t out_size);
