// Option flags with their built-in values.
#include "app/base/options.h"

// These values hold until app_cmdline_parse runs, which can overwrite the print_tx, print_rx and
// navbar flags; app_init reads app_opt_print_writes before that pass.
uint8_t app_opt_shift_held = 0;
uint8_t app_opt_no_spectrum = 0;
uint8_t app_opt_no_online_lock = 0;
uint8_t app_opt_print_bt_data = 0;
uint8_t app_opt_print_writes = 0;
uint8_t app_opt_print_tx = 0;
uint8_t app_opt_print_rx = 0;
uint8_t app_opt_no_reconnect = 0;
uint8_t app_opt_take_over_panel = 0;
uint8_t app_opt_heartbeat = 1;
uint8_t app_opt_navbar = 0;
char app_opt_com_name[APP_OPT_COM_NAME_SIZE] = "/dev/ttyUSB0";
int32_t app_opt_baud = 128000;
