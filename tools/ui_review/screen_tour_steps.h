// What the stops of the screen tour share (screen_tour.cpp and screen_tour_stops.cpp): the
// helpers that tap and lay out, the way to the settings menu and the player, and the stops
// that open a dialog, a notice, a toast or the busy overlay.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>

// How long the tour waits at most for something it started (a search, a settling page).
constexpr int SCREEN_TOUR_SETTLE_LIMIT_MS = 10000;

// What a stop opened that its leave deletes (a toast holder, the model-mismatch notice).
extern QPointer<QWidget> tour_opened;

// Runs the posted events (layouts, deferred placements) without waiting for timers: enough
// between the steps of one stop.
void tour_layout();
void tour_tap(QWidget *w);
// The player with the source of the row chosen in its drop-down list.
void tour_player_row(int32_t row);
// A row of the settings menu.
void tour_setting_row(int32_t row);
// A button of the SYSTEM grid.
void tour_sys_menu(int32_t action);

// The device list's search during the tour: it sends nothing and finds nobody.
int tour_devlist_search();

void tour_busy_calling();
void tour_busy_saving();
void tour_busy_import();
void tour_busy_export();
void tour_busy_leave();
// Toast n of the program's toasts, with the font and the place its caller gives it.
void tour_toast_show(size_t n);
void tour_opened_leave();
void tour_network_toast_password();
void tour_network_toast_saved();
void tour_network_toast_leave();
void tour_mismatch();
void tour_phones();
void tour_phones_leave();
void tour_copy_badge();
void tour_copy_leave();
void tour_devlist_searching();
void tour_devlist_none();
void tour_devlist();
void tour_devlist_end();
void tour_reset_question();
void tour_reset_leave();
void tour_reset_progress();
void tour_reset_unconfirmed();
void tour_player_busy();
void tour_player_busy_leave();
void tour_set_monitor();
void tour_set_demo();
void tour_own_container_leave();
void tour_long_device_name();
void tour_long_device_name_leave();
void tour_long_scene_names();
void tour_long_scene_names_leave();
void tour_pwd_leave();
void tour_lock_leave();
// Takes away a toast shown over the lock screen, and the lock screen.
void tour_locked_toast_leave();
void tour_text_entry_leave();
