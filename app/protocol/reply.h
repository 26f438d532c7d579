// Handlers of the mixer's answers that need decisions: parameter values for the page on
// top, the end of a full read, the end of all writes, the identity check, the Wi-Fi list
// and the key=value text replies. Here the mixer's answers turn into page updates, notices,
// the mixer's reports to the screen and follow-up requests.
#pragma once

#include <cstdint>

constexpr int32_t REPLY_KV_FIELD_SIZE = 64;  // keys and values of at most 63 bytes

// The name the device gets when the mixer reports it as "unnamed".
constexpr const char *REPLY_PRODUCT_NAME = "Vellanto";

// Model code and device type of the supported mixer.
extern uint16_t device_code;
extern uint8_t device_type;

// The (id, value) pairs of the received values frame of total length frame_len, already
// stored; pushed is 1 for changes made elsewhere.
void reply_param_values(const uint8_t *frame, int32_t frame_len, uint8_t pushed);
// The reads have just run out (the read table is empty and no value is owed): when a full read
// is under way and every value arrived, "read finished!" and the end-of-read actions, once; when
// values were given up, a line naming them, "read incomplete: N values missing!" and the
// end-of-read actions, once per full read. Given-up values outside a full read get their line
// too; nothing else is said without a full read under way.
void reply_read_finished();
// Every write has been answered: the copiers are no longer busy.
void reply_writes_drained();
// The mixer's identity; another model stops the link for the rest of the run.
void reply_device_info(uint16_t code, uint8_t type);
// count Wi-Fi names separated by 0 bytes within length bytes.
void reply_wifi_list(const char *names, int32_t length, int32_t count);
// A key=value read reply (terminated text).
void reply_kv_read(const char *text);
// A key=value write or command reply (terminated text).
void reply_kv_write(const char *text);
// A scene call or save was acknowledged.
void reply_scene_acked();
// The mixer reports its lock state.
void reply_lock_state(uint8_t locked);
// The mixer's current scene changed elsewhere: drop everything pending and read it all again.
void reply_resync();
// The transport made a new connection to the engine: it is a new link, whatever the link
// watchdog saw meanwhile (an engine gone and back within its timeout shows no down edge). Its
// identity and layer and everything it holds are read again at once (a full read under way
// starts over; none with the option that re-reads only after the first link-up).
void reply_reconnected();
