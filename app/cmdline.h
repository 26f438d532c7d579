// The command line: the check of the whole line before anything starts, and the second pass, the
// value options that set the option flags and the media log level.
#pragma once

#include <cstdint>

enum app_cmdline_result_t : int32_t {
    APP_CMDLINE_OK = 0,
    APP_CMDLINE_MKDEF = 1,     // "-mkdef" seen in the first pass
    APP_CMDLINE_UNKNOWN = -1,  // an unknown option ended the second pass
};

// The program's usage line, as an unknown option prints it on the standard error output.
extern const char *const APP_CMDLINE_USAGE;

// Second pass over the options; for an unknown option prints "unknow parameter '%s'!" and the
// usage line and returns APP_CMDLINE_UNKNOWN.
app_cmdline_result_t app_cmdline_parse(int argc, char **argv);
// The whole command line read as both passes read it, nothing set: true when it holds only
// options of the program; otherwise prints as app_cmdline_parse does and returns false.
bool app_cmdline_check(int argc, char **argv);

// Decimal number as the options read it: leading blanks and a sign, up to the first non-digit.
int32_t app_cmdline_number(const char *text);
