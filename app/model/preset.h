// Built-in default values of every parameter: the start-up contents of the store, the factory
// copy that the pages reset controls to, and the default preset file "preset.bin" that the
// mixer's other tools read from the temporary folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/model/param_desc.h"
#include "platform/linux/posix/plat_file.h"

constexpr int32_t PRESET_RECORD_SIZE = 0x3000;
constexpr int32_t PRESET_RECORD_COUNT = 16;
constexpr int32_t PRESET_FILE_SIZE = PRESET_RECORD_SIZE * PRESET_RECORD_COUNT;  // 196608
constexpr int32_t PRESET_RESERVED_OFFSET = 0x2FD8;
constexpr int32_t PRESET_CRC_OFFSET = PRESET_RECORD_SIZE - 2;                   // 0x2FFE
constexpr const char *PRESET_FILE_NAME = "preset.bin";
// What the console line of a preset file that could not be written calls it.
constexpr const char *PRESET_FILE_WHAT = "preset file";

extern std::array<uint16_t, PARAM_COUNT> param_factory_defaults;

// Fills out[0..count-1] with the defaults of identifiers 0..count-1; nothing is written at or
// beyond count.
void preset_build_defaults(uint16_t *out, int32_t count);
void preset_factory_init();
// The factory default of an identifier; 0 above PARAM_ID_LAST.
uint16_t preset_factory_get(uint16_t id);

// One record of the preset file: the defaults little-endian, zero fill, CRC-16/MODBUS of
// bytes 0..0x2FFD stored low byte first in the last two bytes.
using preset_record_t = std::array<uint8_t, PRESET_RECORD_SIZE>;
void preset_record_build(preset_record_t &record);

// Where the preset file of that name lives: the temporary folder (TMPDIR honoured); empty
// when there is no temporary folder.
std::string preset_file_path(const char *name);
// Makes sure the preset file is current; a missing, short, long or different file (or a
// symbolic link at its name) is replaced whole by a new file renamed over it (plat_file_write).
// A folder or a read-only file at its name, a missing temporary folder or one that cannot be
// written (a full disk, the file-size limit) leaves the name as it was, and one console line
// tells why. PLAT_FILE_OK when the file is current afterwards.
plat_file_status_t preset_file_write(const char *name);
