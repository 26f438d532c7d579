// The records through which the link, the reply handlers and the front panel reach the screen:
// the link's events, the notices, the mixer's reports and the panel's requests, each with a
// no-op in every empty slot.
#include "app/base/slots.h"
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"

namespace {

// Each record lives here as one current copy that starts out filled with do-nothing functions, so
// its slots can be called before anything is installed. An install function builds a complete
// replacement from the record it is given, and the matching getter hands out a reference to the
// result. An install replaces and does not merge: a slot left null falls back to its no-op even if
// an earlier install had filled it.
void no_state_changed(uint8_t) {}
bool no_discovery_open()
{
    return false;
}
void no_notice(app_notice_t) {}
void no_lock_state(uint8_t) {}
void no_text(const char *) {}
void no_flag(uint8_t) {}
void no_ssid_list(const char *, int32_t, int32_t) {}
void no_setting(const char *, const char *) {}
panel_screen_t no_screen()
{
    // Value-initialised, so a caller that reads the screen with no panel installed never sees
    // indeterminate members.
    return {};
}
void no_request() {}
void no_slot_request(int32_t) {}
void no_select(uint8_t, uint8_t) {}
void no_encoder(int32_t, int32_t) {}
void no_phones(panel_phones_t) {}
bool no_scene_key(uint8_t, bool)
{
    return false;
}

// A slot added to the record needs an entry here and in the install function. Left out of either,
// it would be null, and callers do not test for that.
constexpr link_events_t LINK_EVENTS_NONE{
    .state_changed = no_state_changed,
    .discovery_open = no_discovery_open,
};
constexpr app_notices_t APP_NOTICES_NONE{.notice = no_notice};
constexpr mixer_reports_t MIXER_REPORTS_NONE{
    .lock_state = no_lock_state,
    .device_name = no_text,
    .firmware = no_text,
    .scene_key_lock = no_flag,
    .ssid_list = no_ssid_list,
    .setting = no_setting,
};

constexpr panel_ui_t PANEL_UI_NONE{
    .screen = no_screen,
    .open_player = no_slot_request,
    .open_setting = no_request,
    .open_layer_view = no_slot_request,
    .select_channel = no_select,
    .page_key = no_slot_request,
    .page_encoder = no_encoder,
    .phones_notice = no_phones,
    .lock_key = no_request,
    .scene_key = no_scene_key,
};

// Copied from constants, so the records are ready before any dynamic initialiser of the program
// runs.
link_events_t link_events_now = LINK_EVENTS_NONE;
app_notices_t app_notices_now = APP_NOTICES_NONE;
mixer_reports_t mixer_reports_now = MIXER_REPORTS_NONE;
panel_ui_t panel_ui_now = PANEL_UI_NONE;

} // namespace

void link_events_install(const link_events_t *events)
{
    // A null pointer counts as a record with every slot empty, which makes it the way to
    // uninstall. The functions are copied out, so the caller's record need not outlive the call.
    const link_events_t given = events ? *events : link_events_t{};
    link_events_now = {
        .state_changed = slot_or_none(given.state_changed, LINK_EVENTS_NONE.state_changed),
        .discovery_open = slot_or_none(given.discovery_open, LINK_EVENTS_NONE.discovery_open),
    };
}

const link_events_t &link_events()
{
    // The reference stays valid for the whole run and shows later installs; a copy of the record
    // would keep calling the old functions.
    return link_events_now;
}

void app_notices_install(const app_notices_t *notices)
{
    const app_notices_t given = notices ? *notices : app_notices_t{};
    app_notices_now = {.notice = slot_or_none(given.notice, APP_NOTICES_NONE.notice)};
}

const app_notices_t &app_notices()
{
    return app_notices_now;
}

void mixer_reports_install(const mixer_reports_t *reports)
{
    const mixer_reports_t given = reports ? *reports : mixer_reports_t{};
    const mixer_reports_t &none = MIXER_REPORTS_NONE;
    // For example, installing a record with only firmware set, after a full one, leaves firmware
    // live and the other five slots as no-ops.
    mixer_reports_now = {
        .lock_state = slot_or_none(given.lock_state, none.lock_state),
        .device_name = slot_or_none(given.device_name, none.device_name),
        .firmware = slot_or_none(given.firmware, none.firmware),
        .scene_key_lock = slot_or_none(given.scene_key_lock, none.scene_key_lock),
        .ssid_list = slot_or_none(given.ssid_list, none.ssid_list),
        .setting = slot_or_none(given.setting, none.setting),
    };
}

const mixer_reports_t &mixer_reports()
{
    return mixer_reports_now;
}

void panel_ui_install(const panel_ui_t *ui)
{
    const panel_ui_t given = ui ? *ui : panel_ui_t{};
    const panel_ui_t &none = PANEL_UI_NONE;
    // Designated initialisers must follow the order in which panel_ui_t declares its members, so a
    // new slot goes in at its declared place.
    panel_ui_now = {
        .screen = slot_or_none(given.screen, none.screen),
        .open_player = slot_or_none(given.open_player, none.open_player),
        .open_setting = slot_or_none(given.open_setting, none.open_setting),
        .open_layer_view = slot_or_none(given.open_layer_view, none.open_layer_view),
        .select_channel = slot_or_none(given.select_channel, none.select_channel),
        .page_key = slot_or_none(given.page_key, none.page_key),
        .page_encoder = slot_or_none(given.page_encoder, none.page_encoder),
        .phones_notice = slot_or_none(given.phones_notice, none.phones_notice),
        .lock_key = slot_or_none(given.lock_key, none.lock_key),
        .scene_key = slot_or_none(given.scene_key, none.scene_key),
    };
}

const panel_ui_t &panel_ui()
{
    return panel_ui_now;
}
