// Media log level and its prefixed console lines.
#include "app/protocol/media_log.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Highest level still printed: at the default 2, errors (1) and warnings (2) pass while info (3)
// is dropped; 0 silences all three.
int32_t log_level = MEDIA_LOG_DEFAULT_LEVEL;
}

void media_set_log_level(int32_t level)
{
    log_level = level;
}

int32_t media_get_log_level()
{
    return log_level;
}

void media_log(media_log_level_t level, const char *fmt, ...)
{
    if (log_level < level)
        return;
    const char *prefix = level == MEDIA_LOG_INFO ? "[INFO] " : level == MEDIA_LOG_WARNING ? "[WARNING] " : "[ERROR] ";
    // Neither this call nor vfprintf adds a newline, so fmt must bring its own.
    std::fputs(prefix, stdout);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stdout, fmt, args);
    va_end(args);
}
