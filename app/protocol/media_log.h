// Log lines of the media link: "[INFO] ", "[WARNING] " and "[ERROR] " by log level.
#pragma once

#include <cstdint>

enum media_log_level_t : int32_t {
    MEDIA_LOG_ERROR = 1,
    MEDIA_LOG_WARNING = 2,
    MEDIA_LOG_INFO = 3,
};

constexpr int32_t MEDIA_LOG_DEFAULT_LEVEL = 2;

void media_set_log_level(int32_t level);
int32_t media_get_log_level();
// Prints the level's prefix and the formatted text when the log level reaches `level`.
void media_log(media_log_level_t level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
