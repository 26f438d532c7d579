// Parameter names read from the enumeration of a C header, used to name parameters in write traces.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t IDNAMES_COUNT = 2982;
// Largest header read: the enumeration with its comments is some hundred kilobytes.
constexpr size_t IDNAMES_FILE_MAX = 4 * 1024 * 1024;

// Loads the names from the header at path; a file that cannot be read (missing, not a regular
// file, larger than IDNAMES_FILE_MAX) prints "Error reading file" to the standard error output
// and leaves the list empty.
void idnames_load(const char *path);
const char *idnames_get(uint16_t id);
int32_t idnames_count();
