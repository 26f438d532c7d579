// The model's reports to the screen: the installed record and its no-op defaults.
#include "app/model/model_events.h"

#include "app/base/slots.h"

namespace {

void no_param_changed(uint16_t, uint16_t, uint8_t) {}
void no_name_changed(int32_t, const char *) {}
void no_level_changed(uint8_t, uint8_t, float) {}

// Every slot needs a function here, as this record is the fallback for slots left empty at
// install.
constexpr model_events_t MODEL_EVENTS_NONE{
    .param_changed = no_param_changed,
    .scene_name_changed = no_name_changed,
    .chan_name_changed = no_name_changed,
    .level_changed = no_level_changed,
};

// Starts with the no-op record, so reports made before any install are harmless calls.
model_events_t model_events_now = MODEL_EVENTS_NONE;

} // namespace

void model_events_install(const model_events_t *events)
{
    // A null pointer becomes a record of empty slots, so both cases share the path below.
    const model_events_t given = events ? *events : model_events_t{};
    const model_events_t &none = MODEL_EVENTS_NONE;
    // The whole record is replaced; slots from an earlier install do not carry over.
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
