// The records through which the link and the reply handlers reach the screen: the link's
// events, the notices and the mixer's reports, each with a no-op in every empty slot.
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/notices.h"

namespace {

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

link_events_t link_events_now = LINK_EVENTS_NONE;
app_notices_t app_notices_now = APP_NOTICES_NONE;
mixer_reports_t mixer_reports_now = MIXER_REPORTS_NONE;

template <typename F>
F or_none(F given, F none)
{
    return given ? given : none;
}

} // namespace

void link_events_install(const link_events_t *events)
{
    const link_events_t given = events ? *events : link_events_t{};
    link_events_now = {
        .state_changed = or_none(given.state_changed, LINK_EVENTS_NONE.state_changed),
        .discovery_open = or_none(given.discovery_open, LINK_EVENTS_NONE.discovery_open),
    };
}

const link_events_t &link_events()
{
    return link_events_now;
}

void app_notices_install(const app_notices_t *notices)
{
    const app_notices_t given = notices ? *notices : app_notices_t{};
    app_notices_now = {.notice = or_none(given.notice, APP_NOTICES_NONE.notice)};
}

const app_notices_t &app_notices()
{
    return app_notices_now;
}

void mixer_reports_install(const mixer_reports_t *reports)
{
    const mixer_reports_t given = reports ? *reports : mixer_reports_t{};
    const mixer_reports_t &none = MIXER_REPORTS_NONE;
    mixer_reports_now = {
        .lock_state = or_none(given.lock_state, none.lock_state),
        .device_name = or_none(given.device_name, none.device_name),
        .firmware = or_none(given.firmware, none.firmware),
        .scene_key_lock = or_none(given.scene_key_lock, none.scene_key_lock),
        .ssid_list = or_none(given.ssid_list, none.ssid_list),
        .setting = or_none(given.setting, none.setting),
    };
}

const mixer_reports_t &mixer_reports()
{
    return mixer_reports_now;
}
