// Option flags that switch developer and service behaviour; the command line sets some of them.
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
