// Option flags that switch developer and service behaviour, and the two command-line passes.
#pragma once

#include <cstdint>

extern uint8_t app_opt_shift_held;
extern uint8_t app_opt_no_spectrum;
extern uint8_t app_opt_no_online_lock;
extern uint8_t app_opt_print_bt_data;
extern uint8_t app_opt_print_writes;
extern uint8_t app_opt_print_tx;
extern uint8_t app_opt_print_rx;
extern uint8_t app_opt_no_reconnect;
extern uint8_t app_opt_take_over_panel;
extern uint8_t app_opt_heartbeat;
extern uint8_t app_opt_navbar;
constexpr int32_t APP_OPT_COM_NAME_SIZE = 64;
extern char app_opt_com_name[APP_OPT_COM_NAME_SIZE];
extern int32_t app_opt_baud;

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
