// The device list: the modal dialog in which the user picks the mixer to work with. It finds
// the mixers on the local network by broadcasting the identity request on every network
// adapter and lists every mixer of the supported model that answers; "Connect" makes the
// chosen mixer the link's target, "Demo" works offline. The discovery takes at least 400 ms
// and runs beside the main loop: the screen keeps answering meanwhile.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/ui/palette.h"

constexpr int32_t DEVLIST_MAX_DEVICES = 256;
constexpr int32_t DEVLIST_NAME_SIZE = 32;
constexpr int32_t DEVLIST_RX_SIZE = 256;
constexpr uint32_t DEVLIST_FIRST_DISCOVERY_MS = 100;
constexpr uint32_t DEVLIST_SETTLE_MS = 200;
constexpr uint32_t DEVLIST_SILENCE_MS = 200;
constexpr uint16_t DEVLIST_ROW_BG = UI_COLOR_GREY_19;
constexpr uint16_t DEVLIST_ROW_CHECKED_BG = UI_COLOR_KELLY_GREEN;
constexpr uint16_t DEVLIST_ADDR_COLOR = UI_COLOR_GREY_51;
constexpr uint16_t DEVLIST_SHADOW_COLOR = UI_COLOR_GREEN;

// One device found: the sender's IPv4 address (network byte order) and its name.
struct devlist_entry_t {
    uint32_t ip;
    char name[DEVLIST_NAME_SIZE];
};

// The dialog's record, owned by its root.
struct devlist_t {
    QWidget *root;
    QWidget *refresh;
    QWidget *connect;
    QWidget *demo;
    QWidget *list;
};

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
// The broadcast addresses (network byte order) the identity request goes to: a.b.c.255 for
// every IPv4 adapter that is up and can broadcast (the loopback adapter is not one).
std::vector<uint32_t> devlist_broadcast_addrs();
// Applies the acceptance rules to one received datagram from sender ip and enters the device
// into table (count entries filled); true when it was entered.
bool devlist_accept_reply(std::vector<devlist_entry_t> &table, uint32_t ip, const uint8_t *bytes, int32_t n);
