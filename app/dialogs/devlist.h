// The device list: the modal dialog in which the user picks the mixer to work with. It runs
// the discovery (the identity request broadcast on every network adapter, discovery.h) and
// lists every mixer of the supported model that answers; "Connect" makes the chosen mixer the
// link's target, "Demo" works offline. The discovery takes at least 400 ms and runs beside the
// main loop: the screen keeps answering meanwhile.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <span>

#include "app/protocol/discovery.h"
#include "app/ui/palette.h"

constexpr uint32_t DEVLIST_FIRST_DISCOVERY_MS = 100;
constexpr uint32_t DEVLIST_SETTLE_MS = 200;
constexpr uint32_t DEVLIST_SILENCE_MS = 200;
// A search ends this long after its requests went out, whatever still arrives.
constexpr uint32_t DEVLIST_SEARCH_MAX_MS = 2000;
// The line at the top of the list that tells how the search goes, and its texts.
constexpr const char *DEVLIST_STATUS_NAME = "devlist_status";
constexpr const char *DEVLIST_SEARCHING_TEXT = "Searching...";
constexpr const char *DEVLIST_NONE_FOUND_TEXT = "No mixer found";
constexpr uint16_t DEVLIST_ROW_BG = UI_COLOR_GREY_19;
constexpr uint16_t DEVLIST_ROW_CHECKED_BG = UI_COLOR_KELLY_GREEN;
constexpr uint16_t DEVLIST_ADDR_COLOR = UI_COLOR_GREY_51;
constexpr uint16_t DEVLIST_SHADOW_COLOR = UI_COLOR_GREEN;

// The dialog's record, owned by its root.
struct devlist_t {
    QWidget *root;
    QWidget *refresh;
    QWidget *connect;
    QWidget *demo;
    QWidget *list;
    QLabel *status;  // the search's line at the top of the list
};

// Starts a discovery's search: opens its socket and sends the requests (discovery_start), -1
// when there is no socket. Tests and the review tool put a search here that sends nothing.
extern int (*devlist_search_start)();

// Drops the link's target and its pending traffic, then opens the dialog (with a discovery
// 100 ms later) or raises it when it is open.
void devlist_open();
// True while the dialog exists.
bool devlist_is_open();
// Starts one discovery: the list is emptied and the requests go out at once; the list is
// filled once the replies have been collected. A discovery still running is dropped.
void devlist_discover(devlist_t *rec);
// True while a discovery collects its replies.
bool devlist_is_searching();
// Adds a row per device to the open dialog's list, after the rows there, as a discovery does
// once its replies are in; nothing while the dialog is closed.
void devlist_add_rows(std::span<const devlist_entry_t> table);
