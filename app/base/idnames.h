// Parameter names read from the enumeration of a C header, used to name parameters in write traces.
#pragma once

#include <cstdint>

constexpr int32_t IDNAMES_COUNT = 2982;

void idnames_load(const char *path);
const char *idnames_get(uint16_t id);
int32_t idnames_count();
