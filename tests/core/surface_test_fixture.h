// Shared fixture of the front-panel tests: the sync-engine fixture with the model built,
// a panel taken over, the screen the panel reaches replaced by recorders, and helpers to
// let the core timers run and to read the LED and update frames that went out.
#pragma once

#include <string>
#include <vector>

#include "app/base/app_timer.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/protocol/media.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "tests/core/sync_test_fixture.h"

namespace surface_test {

using namespace sync_test;

// The page the recorders report as shown.
enum shown_page_t {
    SHOWN_NONE,
    SHOWN_MIXING,
    SHOWN_EDIT_INPUT,
    SHOWN_EDIT_EFX,
    SHOWN_EDIT_OUTPUT,
    SHOWN_PLAYER,
    SHOWN_SETTING,
};

// The recorders are lambdas that capture nothing, so all they read or write is static here. Static
// state outlives a single test, which is why SetUp puts each of these fields back to its default.
struct surface_fixture : sync_fixture {
    static inline std::vector<std::string> calls;
    // Set by the test alone: a recorder such as open_player logs the request but leaves this as it
    // is, so player_shown stays false until the test assigns SHOWN_PLAYER.
    static inline shown_page_t shown = SHOWN_MIXING;
    static inline int32_t editor_channel = 0;
    static inline bool locked = false;
    static inline bool scene_keys_locked = false;
    static inline bool phones_held = false;
    static inline bool top_exists = true;
    // What scene_key returns to its caller; the call is logged either way.
    static inline bool scene_accepts = true;

    static void note(const std::string &s) { calls.push_back(s); }

    void SetUp() override
    {
        sync_fixture::SetUp();
        param_desc_init();
        chan_layers_init();
        // Timers are shared by the whole program; one left by an earlier test would otherwise fire
        // during this test's advance().
        app_timers_clear();
        surface_state_reset();
        surface_layer = 0;
        ui_layer = 0;
        app_local_device = 0;
        app_opt_take_over_panel = 1;
        calls.clear();
        shown = SHOWN_MIXING;
        editor_channel = 0;
        locked = scene_keys_locked = phones_held = false;
        top_exists = scene_accepts = true;
        install_hooks();
    }

    // Undoes SetUp in reverse, with the base fixture last, and clears the take-over option so that
    // tests on other fixtures don't inherit it.
    void TearDown() override
    {
        surface_state_reset();
        app_timers_clear();
        app_opt_take_over_panel = 0;
        app_local_device = 0;
        surface_layer = 0;
        ui_layer = 0;
        sync_fixture::TearDown();
    }

    // A fresh start for the next case of a table.
    void restart()
    {
        // Both calls are virtual, so a derived fixture's overrides run too. The recorded calls are
        // dropped, and the fixture ends up set up, ready for the framework's own TearDown.
        TearDown();
        SetUp();
    }

    static void install_hooks()
    {
        const panel_ui_t panel{
            .screen = [] {
                const bool editor = shown == SHOWN_EDIT_INPUT || shown == SHOWN_EDIT_EFX || shown == SHOWN_EDIT_OUTPUT;
                // With editor_channel 2, SHOWN_EDIT_EFX reports CHAN_TYPE_FX and index 2, while
                // SHOWN_PLAYER reports CHAN_TYPE_NONE and index 0.
                const uint8_t editor_type = shown == SHOWN_EDIT_INPUT ? CHAN_TYPE_INPUT
                                            : shown == SHOWN_EDIT_EFX ? CHAN_TYPE_FX
                                            : shown == SHOWN_EDIT_OUTPUT ? CHAN_TYPE_BUS
                                                                          : CHAN_TYPE_NONE;
                // Built afresh at each call from the static fields, so a test can change a flag
                // midway without installing the hooks again.
                return panel_screen_t{
                    .top_page = top_exists,
                    .locked = locked,
                    .scene_keys_locked = scene_keys_locked,
                    .phones_held = phones_held,
                    .player_shown = shown == SHOWN_PLAYER,
                    .setting_shown = shown == SHOWN_SETTING,
                    .editor_type = editor_type,
                    .editor_index = editor ? editor_channel : 0,
                };
            },
            .open_player = [](int32_t s) { note("open_player " + std::to_string(s)); },
            .open_setting = [] { note("open_setting"); },
            .open_layer_view = [](int32_t slot) { note("layer_view " + std::to_string(slot)); },
            .select_channel = [](uint8_t t, uint8_t i) { note("select " + std::to_string(t) + " " + std::to_string(i)); },
            .page_key = [](int32_t k) { note("page_key " + std::to_string(k)); },
            .page_encoder = [](int32_t e, int32_t d) { note("page_encoder " + std::to_string(e) + " " + std::to_string(d)); },
            .phones_notice = [](panel_phones_t what) {
                note(what == PANEL_PHONES_SHOW ? "phones_show" : what == PANEL_PHONES_HOLD ? "phones_hold" : "phones_release");
            },
            .lock_key = [] { note("lock_key"); },
            .scene_key = [](uint8_t i, bool save) {
                // Saving scene 3 logs "scene_save 3", calling it logs "scene_call 3".
                note((save ? "scene_save " : "scene_call ") + std::to_string(i));
                return scene_accepts;
            },
        };
        panel_ui_install(&panel);
    }

    // Lets ms pass and runs the core timers that are due.
    static void advance(uint32_t ms)
    {
        // Time moves in steps of 10 ms, so a timer that repeats can fire several times within one
        // call. An ms that is no multiple of 10 is rounded up: 25 takes three steps and moves the
        // clock by 30; 0 does nothing.
        for (uint32_t t = 0; t < ms; t += 10) {
            now += 10;
            app_timers_run(now);
        }
    }

    // Each word holds 16 LEDs, lowest bit first: LED 35 is bit 3 of word 2. n must be within 0 to
    // SURFACE_LED_LAST, as it is not checked here.
    static bool led_on(int32_t n) { return (surface_led_words[static_cast<size_t>(n / 16)] >> (n % 16)) & 1u; }

    // Every LED that is lit, in order.
    static std::vector<int32_t> leds_lit()
    {
        std::vector<int32_t> lit;
        // SURFACE_LED_LAST is itself an LED, hence the inclusive bound.
        for (int32_t n = 0; n <= SURFACE_LED_LAST; ++n)
            if (led_on(n))
                lit.push_back(n);
        return lit;
    }

    static uint16_t level_id(uint8_t type, uint8_t index) { return param_id(type, index, PARAM_CODE_LEVEL); }
    static uint16_t on_id(uint8_t type, uint8_t index) { return param_id(type, index, PARAM_CODE_ON); }
    static uint16_t solo_id(uint8_t type, uint8_t index) { return param_id(type, index, PARAM_CODE_SOLO); }
};

} // namespace surface_test
