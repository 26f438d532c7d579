// The model's reports to the screen and the two entry points that send a parameter to it.
#include "app/model/model_events.h"

#include "app/base/slots.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"

uint8_t app_ui_is_writer = 0;

namespace {

void no_param_changed(uint16_t, uint16_t, uint8_t) {}
void no_name_changed(int32_t, const char *) {}
void no_level_changed(uint8_t, uint8_t, float) {}

constexpr model_events_t MODEL_EVENTS_NONE{
    .param_changed = no_param_changed,
    .scene_name_changed = no_name_changed,
    .chan_name_changed = no_name_changed,
    .level_changed = no_level_changed,
};

model_events_t model_events_now = MODEL_EVENTS_NONE;

} // namespace

void model_events_install(const model_events_t *events)
{
    const model_events_t given = events ? *events : model_events_t{};
    const model_events_t &none = MODEL_EVENTS_NONE;
    model_events_now = {
        .param_changed = slot_or_none(given.param_changed, none.param_changed),
        .scene_name_changed = slot_or_none(given.scene_name_changed, none.scene_name_changed),
        .chan_name_changed = slot_or_none(given.chan_name_changed, none.chan_name_changed),
        .level_changed = slot_or_none(given.level_changed, none.level_changed),
    };
}

const model_events_t &model_events()
{
    return model_events_now;
}

void page_notify_param(uint16_t id)
{
    if (app_ui_is_writer)
        return;
    model_events_now.param_changed(id, param_get(id), 0);
    app_navbar_feed_param(id);
}

void app_navbar_feed_param(uint16_t id)
{
    if (id >= PARAM_COUNT || param_kind(id) != VALUE_KIND_FADER)
        return;
    model_events_now.level_changed(param_chan_type(id), param_chan_index(id), static_cast<float>(param_get_float(id)));
}
