// The screen tour: every screen of the user interface (each page, each view and tab of the
// editors, each dialog, notice and toast) by name, with the function that brings the user
// interface there. The review tool saves a picture of each stop and the layout test checks
// each one, in both languages, from this one list.
//
// A tour runs on the program's window (window_init): screen_tour_begin builds the user
// interface as start-up does, in one language and without a link; the stops then run in
// order, each from wherever the one before left the screen.
#pragma once

#include <QWidget>

#include <span>

struct screen_tour_stop_t {
    const char *name;  // also the picture's file name: letters, digits, '.', '-' and '_'
    void (*show)();    // brings the screen up
    void (*leave)();   // closes what show opened (a dialog, a notice), or NULL
};

// The languages of the tour, as the settings file names them.
constexpr const char *SCREEN_TOUR_LANGS[] = {"en", "zh-cn"};

std::span<const screen_tour_stop_t> screen_tour_stops();

// Builds the user interface in the language locale ("en" or "zh-cn") on the program's window:
// the tour writes locale to a settings file of its own (not ./nativecfg.ini), from which the
// program's start-up step and the language page read it, until screen_tour_end.
void screen_tour_begin(const char *locale);
// Deletes everything the tour built, so that a tour in another language can begin.
void screen_tour_end();
// Runs the events, deferred layouts and short timers, so that the screen shows its final state.
void screen_tour_settle();
// Brings up stop: its show, then settles. The device list's search sends nothing during the
// tour: the list shows sample devices.
void screen_tour_show(const screen_tour_stop_t &stop);
// Closes what the stop opened and settles.
void screen_tour_leave(const screen_tour_stop_t &stop);
