// The second command-line pass: the value options that set the option flags and the media log level.
#pragma once

#include <cstdint>

enum app_cmdline_result_t : int32_t {
    APP_CMDLINE_OK = 0,
    APP_CMDLINE_MKDEF = 1,     // "-mkdef" seen in the first pass
    APP_CMDLINE_UNKNOWN = -1,  // an unknown option ended the second pass
};

// Second pass over the options; prints "unknow parameter '%s'!" and returns
// APP_CMDLINE_UNKNOWN for an unknown option.
app_cmdline_result_t app_cmdline_parse(int argc, char **argv);

// Decimal number as the options read it: leading blanks and a sign, up to the first non-digit.
int32_t app_cmdline_number(const char *text);
