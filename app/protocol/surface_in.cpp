// Front-panel input: the key map, the strip keys of the panel's layer, the scene keys with
// their blink, the faders and encoders, and the LED refresh that model changes schedule.
#include "app/protocol/surface_in.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/base/app_timer.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/protocol/media.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/surface_out.h"

// Turns the panel's key, fader and encoder events into parameter changes, media commands and calls
// on panel_ui(). A key passes the blink and lock checks in surface_on_key and then one row of
// SURFACE_KEY_MAP; strip keys go on through surface_page_key, which looks up their channel on
// surface_layer. In the other direction surface_param_changed gathers model changes into one
// delayed LED refresh. Two timers drive the scene blink and that refresh, with surface_blink and
// surface_refresh_pending as their state, and surface_state_reset stops both and clears it.
int32_t ui_layer = 0;
int32_t surface_layer = 0;

namespace {

// Inputs that are the right half of a fixed stereo pair follow their left half.
constexpr std::array<uint8_t, 3> INPUT_RIGHT_HALVES = {17, 19, 25};
constexpr int32_t INPUT_COUNT = 26;
constexpr int32_t FX_COUNT = 2;
constexpr int32_t BUS_COUNT = 10;

// Strip-key blocks: the first key of the eight positions, the LEFT key after them.
struct surface_strip_block_t {
    int32_t row;
    int32_t first;
};
constexpr std::array<surface_strip_block_t, 3> SURFACE_STRIP_BLOCKS = {{
    {SURFACE_ROW_SELECT, SURFACE_KEY_SELECT_FIRST},
    {SURFACE_ROW_SOLO, SURFACE_KEY_SOLO_FIRST},
    {SURFACE_ROW_ON, SURFACE_KEY_ON_FIRST},
}};

// The running scene blink: scene_index counts from 0, and countdown is the number of timer calls
// left. While running is set, surface_on_key drops every key.
struct surface_blink_t {
    bool running = false;
    int32_t scene_index = 0;
    int32_t countdown = 0;
};
surface_blink_t surface_blink;
// Set while the refresh timer is armed, so that a burst of changes arms it once.
bool surface_refresh_pending = false;

bool surface_locked()
{
    return panel_ui().screen().locked;
}

bool surface_is_scene_key(int32_t k)
{
    return k >= SURFACE_KEY_SCENE_FIRST && k <= SURFACE_KEY_SCENE_LAST;
}

void surface_scene_leds_off()
{
    for (int32_t n = SURFACE_LED_SCENE_FIRST; n <= SURFACE_LED_SCENE_LAST; ++n)
        surface_led_set(n, false);
}

void surface_blink_start(int32_t scene_index)
{
    surface_scene_leds_off();
    // Without a timer running stays false: nothing would ever end the blink, and the keys would
    // stay dead.
    if (!app_timer_start(surface_scene_blink_cb, nullptr, SURFACE_BLINK_MS, true))
        return;
    surface_blink = surface_blink_t{true, scene_index, SURFACE_BLINK_TICKS};
}

void surface_open_player(int32_t source)
{
    panel_ui().open_player(source);
    surface_leds_reset();
}

bool surface_is_right_half(int32_t input)
{
    for (uint8_t r : INPUT_RIGHT_HALVES)
        if (r == input)
            return true;
    return false;
}

// Calls fn(type, index) for every input but the right halves, every bus, then both FX returns.
template <typename Fn>
void surface_for_each_channel(Fn fn)
{
    // Of the 26 inputs the 3 right halves are left out, so fn runs for 23 inputs, 10 buses and 2
    // FX returns, 35 calls in all.
    for (int32_t i = 0; i < INPUT_COUNT; ++i)
        if (!surface_is_right_half(i))
            fn(CHAN_TYPE_INPUT, static_cast<uint8_t>(i));
    for (int32_t b = 0; b < BUS_COUNT; ++b)
        fn(CHAN_TYPE_BUS, static_cast<uint8_t>(b));
    for (int32_t f = 0; f < FX_COUNT; ++f)
        fn(CHAN_TYPE_FX, static_cast<uint8_t>(f));
}

// The key map. Each handler gets the key number (bit 15 clear).
void key_prev(int32_t)
{
    media_cmd_prev();
}

void key_next(int32_t)
{
    media_cmd_next();
}

void key_play(int32_t)
{
    // Bluetooth gets the same command whatever its play state, while the disk player toggles
    // between pause and play. With another source the key does nothing.
    const int32_t source = media_source();
    if (source == MEDIA_SOURCE_BLUETOOTH)
        media_cmd_bt_play();
    else if (source == MEDIA_SOURCE_UDISK && media_play_state() == MEDIA_PLAY_PLAYING)
        media_cmd_pause();
    else if (source == MEDIA_SOURCE_UDISK)
        media_cmd_play();
}

void key_player(int32_t)
{
    surface_open_player(MEDIA_SOURCE_UDISK);
}

void key_recorder(int32_t)
{
    if (media_storage_state() == MEDIA_STORAGE_UDISK)
        surface_open_player(MEDIA_SOURCE_RECORDER);
}

void key_bluetooth(int32_t)
{
    surface_open_player(MEDIA_SOURCE_BLUETOOTH);
}

void key_phones(int32_t)
{
    // The key toggles on the state the screen reports, not on one kept here, so the LED follows
    // what the screen last held.
    if (panel_ui().screen().phones_held) {
        surface_led_set(SURFACE_LED_PHONES, false);
        panel_ui().phones_notice(PANEL_PHONES_RELEASE);
        return;
    }
    surface_led_set(SURFACE_LED_PHONES, true);
    panel_ui().phones_notice(PANEL_PHONES_HOLD);
}

void key_setting(int32_t)
{
    panel_ui().open_setting();
    surface_leds_reset();
}

void key_page(int32_t key)
{
    surface_page_key(key);
}

void key_layer(int32_t key)
{
    // Key 41 gives layer 2. The screen follows the panel here, and both numbers change before the
    // view, LEDs and faders are brought up to date.
    surface_layer = key - SURFACE_KEY_LAYER_FIRST;
    ui_layer = surface_layer;
    panel_ui().open_layer_view(-1);
    surface_leds_reset();
    surface_faders_send_all();
}

void key_scene(int32_t key)
{
    const auto index = static_cast<uint8_t>(key - SURFACE_KEY_SCENE_FIRST);
    // The blink starts only when scene_key returns true; the index counts from 0, so key 45 passes
    // 2 for scene 3.
    if (panel_ui().scene_key(index, false))
        surface_blink_start(index);
}

void key_solo_clear(int32_t)
{
    surface_solo_clear_all();
}

void key_lock(int32_t)
{
    panel_ui().lock_key();
    surface_leds_refresh_changed();
}

void key_all_off(int32_t)
{
    surface_all_on_set(0);
}

void key_all_on(int32_t)
{
    surface_all_on_set(1);
}

struct surface_key_row_t {
    int32_t first;
    int32_t last;
    void (*fn)(int32_t key);
};

// The first row that contains the key wins. The ranges join without gaps or overlaps from 0 to
// SURFACE_KEY_NUMBER_MASK, so each key number has exactly one handler; a new row must be cut out
// of an existing range or stand before it.
constexpr std::array<surface_key_row_t, 17> SURFACE_KEY_MAP = {{
    {SURFACE_KEY_PREV, SURFACE_KEY_PREV, key_prev},
    {SURFACE_KEY_NEXT, SURFACE_KEY_NEXT, key_next},
    {SURFACE_KEY_PLAY, SURFACE_KEY_PLAY, key_play},
    {SURFACE_KEY_PLAYER, SURFACE_KEY_PLAYER, key_player},
    {SURFACE_KEY_RECORDER, SURFACE_KEY_RECORDER, key_recorder},
    {SURFACE_KEY_BLUETOOTH, SURFACE_KEY_BLUETOOTH, key_bluetooth},
    {SURFACE_KEY_PHONES, SURFACE_KEY_PHONES, key_phones},
    {SURFACE_KEY_SETTING, SURFACE_KEY_SETTING, key_setting},
    {SURFACE_KEY_PAGE, SURFACE_KEY_PAGE, key_page},
    {SURFACE_KEY_SELECT_FIRST, SURFACE_KEY_ON_RIGHT, key_page},
    {SURFACE_KEY_LAYER_FIRST, SURFACE_KEY_LAYER_LAST, key_layer},
    {SURFACE_KEY_SCENE_FIRST, SURFACE_KEY_SCENE_LAST, key_scene},
    {SURFACE_KEY_SOLO_CLEAR, SURFACE_KEY_SOLO_CLEAR, key_solo_clear},
    {SURFACE_KEY_LOCK, SURFACE_KEY_LOCK, key_lock},
    {SURFACE_KEY_ALL_OFF, SURFACE_KEY_ALL_OFF, key_all_off},
    {SURFACE_KEY_ALL_ON, SURFACE_KEY_ALL_ON, key_all_on},
    {SURFACE_KEY_PAGE_FIRST, SURFACE_KEY_NUMBER_MASK, key_page},
}};

// Row and channel of a strip key; false for any other key or an empty position.
bool surface_strip_key_channel(int32_t key, int32_t &row, uint8_t &chan_type, uint8_t &index)
{
    for (const surface_strip_block_t &block : SURFACE_STRIP_BLOCKS) {
        // Positions 0-7 are strips, 8 is the left main and 9 the right main. Key 18 is position 9
        // of the select block, hence the right main; key 19 would be position 10 there, so the
        // loop goes on and finds position 0 of the solo block.
        const int32_t position = key - block.first;
        if (position < 0 || position > SURFACE_STRIP_COUNT + 1)
            continue;
        row = block.row;
        if (position >= SURFACE_STRIP_COUNT) {
            chan_type = CHAN_TYPE_BUS;
            index = position == SURFACE_STRIP_COUNT ? chan_main_left() : chan_main_right();
            return true;
        }
        // row is already set when an empty position returns false, so the outputs count only when
        // the result is true.
        return chan_layer_entry(surface_layer, position, &chan_type, &index) != 0;
    }
    return false;
}

// The level field a panel fader sends, kept within the range of the parameter it drives: the
// panel's field holds 14 bits, far more than a level word's +10 dB top.
uint16_t surface_fader_level(uint16_t id, uint16_t field)
{
    // The limits of the kind are stored scaled, so they are divided by scale to compare in the
    // same unit as the converted field. id must be a real parameter, which surface_on_fader makes
    // sure of before the call.
    const int32_t kind = param_kind(id);
    const value_kind_t *row = value_kind_get(kind);
    const double lowest = static_cast<double>(row->min) / row->scale;
    const double highest = static_cast<double>(row->max) / row->scale;
    return value_float_to_raw(kind, std::clamp(value_raw_to_float(kind, field), lowest, highest));
}

} // namespace

void surface_on_key(surface_key_code key)
{
    // The blink comes first: until it ends no key is handled, so a second scene key cannot restart
    // it midway.
    if (surface_blink.running)
        return;
    const panel_screen_t screen = panel_ui().screen();
    // This covers the lock key as well, so key_lock is reached only while the panel is unlocked.
    if (screen.locked)
        return;
    const int32_t k = key & SURFACE_KEY_NUMBER_MASK;
    if (surface_is_scene_key(k) && screen.scene_keys_locked) {
        std::printf("scene key is locked!\n");
        return;
    }
    // A long press means something only on the scene keys, where it saves: 0x802D is key 45 held
    // long, which saves scene 3. On other keys it is dropped and not treated as a short press.
    if (key & SURFACE_KEY_LONG) {
        if (!surface_is_scene_key(k))
            return;
        const auto index = static_cast<uint8_t>(k - SURFACE_KEY_SCENE_FIRST);
        if (panel_ui().scene_key(index, true))
            surface_blink_start(index);
        std::printf("save scene %d\n", k - SURFACE_KEY_SCENE_FIRST + 1);
        return;
    }
    for (const surface_key_row_t &row : SURFACE_KEY_MAP) {
        if (k >= row.first && k <= row.last) {
            row.fn(k);
            return;
        }
    }
}

void surface_page_key(int32_t key)
{
    int32_t row = 0;
    uint8_t type = 0;
    uint8_t index = 0;
    // A solo or on key of a filled position ends here. A select key returns false from
    // surface_strip_key, so the page on screen sees it too, as it sees empty positions and keys
    // outside the strips.
    if (surface_strip_key_channel(key, row, type, index) && surface_strip_key(row, type, index))
        return;
    panel_ui().page_key(key);
}

bool surface_strip_key(int32_t row, uint8_t chan_type, uint8_t index)
{
    switch (row) {
    case SURFACE_ROW_SELECT:
        panel_ui().select_channel(chan_type, index);
        surface_leds_reset();
        return false;
    case SURFACE_ROW_SOLO: {
        // The right main has its solo state under a code of its own, so the toggle must read that
        // one to learn whether it is on.
        const bool right_main = chan_type == CHAN_TYPE_BUS && index == chan_main_right();
        const uint16_t solo = right_main ? param_id(chan_type, index, BUS_CODE_MONITOR_RIGHT)
                                         : param_id(chan_type, index, PARAM_CODE_SOLO);
        // Solo is held as a level, so "on" is asked of chan_level_is_active and not by comparing
        // with 0.
        chan_solo_set(chan_type, index, chan_level_is_active(param_get(solo)) ? 0 : 1);
        return true;
    }
    case SURFACE_ROW_ON: {
        const uint16_t on = param_id(chan_type, index, PARAM_CODE_ON);
        param_set(on, param_get(on) != 0 ? 0 : 1);
        return true;
    }
    default:
        return false;
    }
}

void surface_solo_clear_all()
{
    surface_for_each_channel([](uint8_t type, uint8_t index) { chan_solo_set(type, index, 0); });
}

void surface_all_on_set(uint8_t on)
{
    surface_for_each_channel([on](uint8_t type, uint8_t index) { param_set(param_id(type, index, PARAM_CODE_ON), on); });
}

void surface_scene_blink_cb(void *)
{
    // Lit on odd counts: a countdown of 4 gives off, on, off, on, and the last call goes straight
    // on to the end of the blink.
    surface_led_set(SURFACE_LED_SCENE_FIRST + surface_blink.scene_index, (surface_blink.countdown & 1) != 0);
    if (--surface_blink.countdown > 0)
        return;
    app_timer_stop(surface_scene_blink_cb, nullptr);
    // Cleared here, at the end of the countdown, which lets surface_on_key take keys again.
    surface_blink.running = false;
    surface_scene_leds_off();
    const uint16_t scene = param_get(REPLY_PARAM_SCENE);
    // Scenes count from 1 and only 1 to 6 have an LED: scene 3 lights LED 42 + 3 = 45, while any
    // other number leaves all six dark.
    if (scene >= 1 && scene <= SURFACE_KEY_SCENE_LAST - SURFACE_KEY_SCENE_FIRST + 1)
        surface_led_set(SURFACE_LED_SCENE_FIRST - 1 + scene, true);
}

bool surface_scene_blink_running()
{
    return surface_blink.running;
}

void surface_on_fader(int32_t fader, uint16_t value)
{
    if (surface_locked())
        return;
    // The parameter depends on what the fader currently drives; a fader without one is ignored.
    const uint16_t id = surface_fader_param(fader);
    if (id == PARAM_ID_NONE)
        return;
    // Only the level field comes from the panel; the stored send-off and tap flags stay.
    const uint16_t level = surface_fader_level(id, value & LEVEL_WORD_LEVEL_MASK);
    param_set(id, static_cast<uint16_t>((param_get(id) & LEVEL_WORD_FLAGS) | level));
    // The hand moved this fader: a position queued for its motor would fight it.
    sync_fader_unmark(surface_fader_of_param(id));
}

void surface_on_encoder(int32_t encoder, int16_t delta)
{
    const panel_screen_t screen = panel_ui().screen();
    // Encoders need a page on top, and this holds for the phones encoder too.
    if (screen.locked || !screen.top_page)
        return;
    if (encoder == SURFACE_ENCODER_PHONES) {
        // One point of the send law per message, whatever the number of detents.
        param_step(CHAN_PHONES_LEVEL_ID, delta > 0 ? 1 : -1, VALUE_STEP_MODE_VALUE);
        panel_ui().phones_notice(PANEL_PHONES_SHOW);
        return;
    }
    panel_ui().page_encoder(encoder, delta);
}

void surface_param_changed(uint16_t id, uint16_t)
{
    const uint8_t type = param_chan_type(id);
    // Only channel parameters can change the LEDs refreshed here. While a refresh is pending,
    // further changes need nothing, because it will run after them and pick them up.
    if (type < CHAN_TYPE_INPUT || type > CHAN_TYPE_BUS || !surface_panel_present() || surface_refresh_pending)
        return;
    // Without a free timer the refresh runs at once rather than never.
    if (app_timer_start(surface_led_refresh_cb, nullptr, SURFACE_LED_REFRESH_MS, false))
        surface_refresh_pending = true;
    else
        surface_leds_refresh_changed();
}

void surface_led_refresh_cb(void *)
{
    // Cleared before the refresh, so that a change made during it arms a new timer instead of
    // being lost.
    surface_refresh_pending = false;
    surface_leds_refresh_changed();
}

void surface_state_reset()
{
    // The timers stop before the LEDs are cleared: a late blink call would find countdown 0, take
    // the end path and light the current scene's LED again.
    app_timer_stop(surface_scene_blink_cb, nullptr);
    app_timer_stop(surface_led_refresh_cb, nullptr);
    surface_blink = surface_blink_t{};
    surface_refresh_pending = false;
    surface_leds_clear();
}
