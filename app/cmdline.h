// The command line: the check of the whole line before anything starts, and the second pass, the
// value options that set the option flags and the media log level.
#pragma once

#include <cstdint>

enum app_cmdline_result_t : int32_t {
    APP_CMDLINE_OK = 0,
    APP_CMDLINE_MKDEF = 1,     // "-mkdef" seen in the first pass
    APP_CMDLINE_REFUSED = -1,  // an unknown option or a bad value ended the second pass
};

// The program's usage line, as a refused command line prints it on the standard error output.
extern const char *const APP_CMDLINE_USAGE;

// Second pass over the options. An unknown option ("unknow parameter '%s'!"), a value option
// without a value or with one that is not a whole number in its range is told on the standard
// error output, followed by the usage line, and returns APP_CMDLINE_REFUSED.
app_cmdline_result_t app_cmdline_parse(int argc, char **argv);
// The whole command line read as both passes read it, nothing set: true when it holds only
// options of the program with good values; otherwise prints as app_cmdline_parse does and
// returns false.
bool app_cmdline_check(int argc, char **argv);

// Decimal number as the debug dialog's fields read it: leading blanks and a sign, up to the first
// non-digit.
int32_t app_cmdline_number(const char *text);
