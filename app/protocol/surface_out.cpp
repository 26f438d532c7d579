// Front-panel output: LED words with their changed flags and the 50 ms flush timer, the LED
// picture recomputed from the model and the page on screen, and the motor-fader positions of
// the panel's layer.
#include "app/protocol/surface_out.h"

#include "app/base/app_timer.h"
#include "app/base/options.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/media.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync_send.h"
#include "app/protocol/util.h"

// LED changes go through surface_led_set, which edits a bit, flags its word and starts a timer;
// the timer's callback packs the flagged words into one frame, so a burst of changes shares a
// send. surface_led_update sits in front of it and drops calls that would change nothing. The
// refresh functions derive the picture from the parameter store, the current screen and
// surface_layer, so they have to run after those have changed. The fader functions map fader
// numbers to level identifiers and back through the same layer table, and hand positions to the
// sync engine rather than building frames themselves.
std::array<uint16_t, SURFACE_LED_WORD_COUNT> surface_led_words{};

namespace {

constexpr int32_t SURFACE_SCENE_KEYS = SURFACE_LED_SCENE_LAST - SURFACE_LED_SCENE_FIRST + 1;

// LEDs that show which of the four panel layers is active.
struct surface_layer_leds_t {
    // Only the first count entries of leds are meant; the unused ones are zero, which is itself a
    // valid LED number, so loops must stop at count.
    int32_t count;
    std::array<int32_t, 5> leds;
};
constexpr std::array<surface_layer_leds_t, 4> SURFACE_LAYER_LEDS = {{
    {3, {SURFACE_LED_LAYER_FIRST, SURFACE_LED_LAYER_A, SURFACE_LED_LAYER_A + 1}},
    {3, {SURFACE_LED_LAYER_FIRST + 1, SURFACE_LED_LAYER_B, SURFACE_LED_LAYER_B + 1}},
    {3, {SURFACE_LED_LAYER_FIRST + 2, SURFACE_LED_LAYER_C, SURFACE_LED_LAYER_C + 1}},
    {5, {SURFACE_LED_LAYER_FIRST + 3, SURFACE_LED_LAYER_A, SURFACE_LED_LAYER_A + 1, SURFACE_LED_LAYER_C,
         SURFACE_LED_LAYER_C + 1}},
}};

// One flag per word, not per LED: a single changed bit resends all 16 bits of its word.
std::array<uint8_t, SURFACE_LED_WORD_COUNT> surface_led_changed{};
std::array<uint8_t, FRAME_MAX_LEN> surface_led_frame{};
bool surface_led_flush_pending = false;

using surface_led_put_t = void (*)(int32_t n, bool on);

bool surface_led_is_on(int32_t n)
{
    // Does no range check; surface_led_update tests n before calling it.
    return (surface_led_words[static_cast<size_t>(n / 16)] >> (n % 16)) & 1u;
}

void surface_led_flush_start()
{
    // Later changes join the flush already pending and do not push it back, so steady changes
    // cannot delay a frame indefinitely.
    if (surface_led_flush_pending)
        return;
    // Without a free timer the words go out at once rather than wait for the next change.
    if (app_timer_start(surface_led_flush_cb, nullptr, SURFACE_LED_FLUSH_MS, false))
        surface_led_flush_pending = true;
    else
        surface_leds_flush();
}

// First strip position of the panel's layer that holds the channel, or -1.
int32_t surface_strip_of(uint8_t chan_type, uint8_t index)
{
    // Positions are filled from 0 without gaps as far as this search is concerned: the first empty
    // one ends it.
    for (int32_t p = 0; p < SURFACE_STRIP_COUNT; ++p) {
        uint8_t type = 0;
        uint8_t idx = 0;
        if (!chan_layer_entry(surface_layer, p, &type, &idx))
            break;
        if (type == chan_type && idx == index)
            return p;
    }
    return -1;
}

// Select LED of a channel's strip on the panel's layer, -1 when the layer does not hold it.
int32_t surface_select_strip(uint8_t chan_type, int32_t index)
{
    const int32_t p = surface_strip_of(chan_type, static_cast<uint8_t>(index));
    return p >= 0 ? SURFACE_LED_SELECT_FIRST + p : -1;
}

// Select LED of the channel whose editor is open, -1 for none.
int32_t surface_select_led(const panel_screen_t &screen)
{
    // Inputs and FX returns can only light a strip's select LED; buses need the extra test below
    // because the two main buses have select LEDs of their own.
    if (screen.editor_type == CHAN_TYPE_INPUT || screen.editor_type == CHAN_TYPE_FX)
        return surface_select_strip(screen.editor_type, screen.editor_index);
    if (screen.editor_type != CHAN_TYPE_BUS)
        return -1;
    const int32_t bus = screen.editor_index;
    // The main buses are tested before the strips, so they light LEFT or RIGHT even if the layer
    // also holds them.
    if (bus == chan_main_left())
        return SURFACE_LED_SELECT_LEFT;
    if (bus == chan_main_right())
        return SURFACE_LED_SELECT_RIGHT;
    return surface_select_strip(CHAN_TYPE_BUS, bus);
}

bool surface_is_muted(uint8_t chan_type, uint8_t index)
{
    // The parameter is an "on" word, so the mute LED is its inverse: 0 means muted.
    return param_get(param_id(chan_type, index, PARAM_CODE_ON)) == 0;
}

bool surface_solo_word_active(uint8_t chan_type, uint8_t index, uint8_t code)
{
    return chan_level_is_active(param_get(param_id(chan_type, index, code)));
}

uint16_t surface_level_id(uint8_t chan_type, uint8_t index)
{
    return param_id(chan_type, index, PARAM_CODE_LEVEL);
}

} // namespace

bool surface_panel_present()
{
    return app_local_device || app_opt_take_over_panel;
}

void surface_leds_clear()
{
    // The timer is stopped along with the flag; otherwise an old callback could still fire and cut
    // short the wait of a flush started later.
    app_timer_stop(surface_led_flush_cb, nullptr);
    surface_led_flush_pending = false;
    surface_led_words.fill(0);
    surface_led_changed.fill(0);
}

void surface_led_set(int32_t n, bool on)
{
    if (n < 0 || n > SURFACE_LED_LAST)
        return;
    // For example, LED 37 is word 2, bit 5, so the mask is 0x0020.
    const auto w = static_cast<size_t>(n / 16);
    const auto bit = static_cast<uint16_t>(1u << (n % 16));
    surface_led_words[w] = on ? static_cast<uint16_t>(surface_led_words[w] | bit)
                              : static_cast<uint16_t>(surface_led_words[w] & ~bit);
    // Flagged even when the bit already had this value, which is what lets a forced refresh resend
    // unchanged words.
    surface_led_changed[w] = 1;
    surface_led_flush_start();
}

void surface_led_update(int32_t n, bool on)
{
    // The range test must come first, since surface_led_is_on indexes the array with n unchecked.
    if (n < 0 || n > SURFACE_LED_LAST || surface_led_is_on(n) == on)
        return;
    surface_led_set(n, on);
}

void surface_media_leds_update()
{
    const int32_t source = media_source();
    const int32_t play = media_play_state();
    surface_led_update(SURFACE_LED_PLAYING,
                       (source == MEDIA_SOURCE_UDISK || source == MEDIA_SOURCE_BLUETOOTH) && play == MEDIA_PLAY_PLAYING);
    surface_led_update(SURFACE_LED_RECORDING, play == MEDIA_PLAY_RECORDING);
    surface_led_update(SURFACE_LED_BLUETOOTH, source == MEDIA_SOURCE_BLUETOOTH);
    // The player LED shows the player page on screen, whichever source its tab shows.
    surface_led_update(SURFACE_LED_PLAYER, panel_ui().screen().player_shown);
}

void surface_leds_refresh(bool force)
{
    const surface_led_put_t put = force ? surface_led_set : surface_led_update;
    put(SURFACE_LED_ALWAYS, true);
    put(SURFACE_LED_PAGE, true);
    const panel_screen_t screen = panel_ui().screen();
    put(SURFACE_LED_PHONES, screen.phones_held);

    if (screen.locked) {
        put(SURFACE_LED_LOCK, true);
    } else {
        // A select LED of -1 means no editor is open or its channel is not on this layer; nothing
        // is lit then.
        const int32_t select = surface_select_led(screen);
        if (select >= 0)
            put(select, true);
        if (screen.setting_shown)
            put(SURFACE_LED_SETTING, true);
        else if (screen.player_shown)
            put(SURFACE_LED_PLAYER, true);
    }

    const uint16_t scene = param_get(REPLY_PARAM_SCENE);
    // Scene numbers start at 1, so scene 1 lights SURFACE_LED_SCENE_FIRST; scene 0 or one beyond
    // the keys lights none.
    if (scene >= 1 && scene <= SURFACE_SCENE_KEYS)
        put(SURFACE_LED_SCENE_FIRST - 1 + scene, true);

    if (surface_layer >= 0 && surface_layer < static_cast<int32_t>(SURFACE_LAYER_LEDS.size())) {
        const surface_layer_leds_t &row = SURFACE_LAYER_LEDS[static_cast<size_t>(surface_layer)];
        for (int32_t i = 0; i < row.count; ++i)
            put(row.leds[static_cast<size_t>(i)], true);
    }

    for (int32_t p = 0; p < SURFACE_STRIP_COUNT; ++p) {
        uint8_t type = 0;
        uint8_t index = 0;
        if (!chan_layer_entry(surface_layer, p, &type, &index))
            break;
        // Unlike the select, scene and layer steps above, mute and solo are written both on and
        // off, so they stay right without a reset.
        put(SURFACE_LED_MUTE_FIRST + p, surface_is_muted(type, index));
        put(SURFACE_LED_SOLO_FIRST + p, surface_solo_word_active(type, index, PARAM_CODE_SOLO));
    }

    const uint8_t left = chan_main_left();
    const uint8_t right = chan_main_right();
    put(SURFACE_LED_MUTE_LEFT, surface_is_muted(CHAN_TYPE_BUS, left));
    put(SURFACE_LED_SOLO_LEFT, surface_solo_word_active(CHAN_TYPE_BUS, left, BUS_CODE_MONITOR_LEFT));
    put(SURFACE_LED_MUTE_RIGHT, surface_is_muted(CHAN_TYPE_BUS, right));
    put(SURFACE_LED_SOLO_RIGHT, surface_solo_word_active(CHAN_TYPE_BUS, right, BUS_CODE_MONITOR_RIGHT));
}

void surface_leds_refresh_changed()
{
    surface_leds_refresh(false);
}

void surface_page_leds_update()
{
    const panel_screen_t screen = panel_ui().screen();
    const int32_t select = screen.locked ? -1 : surface_select_led(screen);
    // One pass covers the strip, LEFT and RIGHT select LEDs, which relies on their numbers being
    // consecutive; a select of -1 matches none and turns them all off.
    for (int32_t n = SURFACE_LED_SELECT_FIRST; n <= SURFACE_LED_SELECT_RIGHT; ++n)
        surface_led_update(n, n == select);
    surface_led_update(SURFACE_LED_SETTING, !screen.locked && screen.setting_shown);
    // Not tied to the lock, because surface_media_leds_update, which a reset also runs, lights
    // this LED from player_shown alone.
    surface_led_update(SURFACE_LED_PLAYER, screen.player_shown);
}

void surface_leds_reset()
{
    // Setting every LED off flags each word that carries LEDs, so the panel gets the complete
    // picture even where nothing differs.
    for (int32_t n = 0; n <= SURFACE_LED_LAST; ++n)
        surface_led_set(n, false);
    surface_media_leds_update();
    surface_leds_refresh(true);
}

void surface_leds_flush()
{
    // The pairs are written straight into the frame buffer, past the first three bytes, and
    // frame_build is given that same place as its payload.
    uint8_t *payload = surface_led_frame.data() + 3;
    int32_t pairs = 0;
    for (int32_t w = 0; w < SURFACE_LED_WORD_COUNT; ++w) {
        if (!surface_led_changed[static_cast<size_t>(w)])
            continue;
        // Flags are cleared even when no panel listens; the words keep their state, and a later
        // reset flags them again.
        surface_led_changed[static_cast<size_t>(w)] = 0;
        util_store16_be(payload + 4 * pairs, static_cast<uint16_t>(SURFACE_ID_LED_WORD_FIRST + w));
        util_store16_be(payload + 4 * pairs + 2, surface_led_words[static_cast<size_t>(w)]);
        ++pairs;
    }
    if (pairs == 0 || !surface_panel_present())
        return;
    // At most 32 pairs of 4 bytes make 128, so the length fits its 8-bit argument.
    const int32_t n = frame_build(surface_led_frame.data(), FRAME_MAX_LEN, MSG_SURFACE_UPDATE, payload,
                                  static_cast<uint8_t>(4 * pairs));
    if (n > 0 && sync_link_send)
        sync_link_send(surface_led_frame.data(), n);
}

void surface_led_flush_cb(void *)
{
    // Cleared before sending, so that a change made from here on can start the timer again.
    surface_led_flush_pending = false;
    surface_leds_flush();
}

int32_t surface_fader_of_param(uint16_t id)
{
    // The range test guards param_kind, and the kind test turns away identifiers that are not
    // fader levels before any channel lookup.
    if (id > PARAM_ID_LAST || param_kind(id) != VALUE_KIND_FADER)
        return -1;
    if (id == surface_level_id(CHAN_TYPE_BUS, chan_main_left()))
        return SURFACE_FADER_MAIN_LEFT;
    if (id == surface_level_id(CHAN_TYPE_BUS, chan_main_right()))
        return SURFACE_FADER_MAIN_RIGHT;
    return surface_strip_of(param_chan_type(id), param_chan_index(id));
}

uint16_t surface_fader_param(int32_t fader)
{
    if (fader == SURFACE_FADER_MAIN_LEFT)
        return surface_level_id(CHAN_TYPE_BUS, chan_main_left());
    if (fader == SURFACE_FADER_MAIN_RIGHT)
        return surface_level_id(CHAN_TYPE_BUS, chan_main_right());
    uint8_t type = 0;
    uint8_t index = 0;
    // The fader range is checked before the layer table is read, so a bad number yields
    // PARAM_ID_NONE.
    if (fader < 0 || fader >= SURFACE_STRIP_COUNT || !chan_layer_entry(surface_layer, fader, &type, &index))
        return PARAM_ID_NONE;
    return surface_level_id(type, index);
}

void surface_faders_send_all()
{
    if (!app_opt_take_over_panel)
        return;
    for (int32_t f = 0; f < SURFACE_STRIP_COUNT; ++f) {
        const uint16_t id = surface_fader_param(f);
        // The first empty position ends the strips, but the two main faders below are still
        // queued.
        if (id == PARAM_ID_NONE)
            break;
        sync_fader_mark(f, param_get(id));
    }
    sync_fader_mark(SURFACE_FADER_MAIN_LEFT, param_get(surface_fader_param(SURFACE_FADER_MAIN_LEFT)));
    sync_fader_mark(SURFACE_FADER_MAIN_RIGHT, param_get(surface_fader_param(SURFACE_FADER_MAIN_RIGHT)));
}
