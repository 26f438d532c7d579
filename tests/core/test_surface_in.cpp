// Front-panel input: the key map (requests to the screen and frames sent per key), the strip keys of
// the panel's layer, the scene keys with their blink and long-press save, the lock, the
// faders with their flag bits and motor hand-off, the encoders, and whole event frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/model/group.h"
#include "app/model/param_step.h"
#include "app/model/value.h"
#include "app/protocol/reply_state.h"
#include "tests/core/surface_test_fixture.h"

using namespace surface_test;

namespace {

struct SurfaceIn : surface_fixture {
    // The units of every media command frame sent, one byte vector per frame.
    static std::vector<bytes> media_frames()
    {
        std::vector<bytes> out;
        for (const bytes &f : sent_of_type(MSG_MEDIA_CMD))
            out.push_back(frame_payload(f));
        return out;
    }
};

struct key_case_t {
    const char *name;
    void (*setup)();
    uint16_t key;
    std::vector<std::string> calls;
    std::vector<bytes> media;  // payloads of the media command frames sent
};

TEST_F(SurfaceIn, KeyMap)
{
    const std::vector<key_case_t> cases = {
        {"prev", [] {}, 0, {}, {{0x00, 0x00, 0xA4}}},
        {"next", [] {}, 1, {}, {{0x00, 0x00, 0xA6}}},
        {"play bluetooth", [] { media_state_get()->source = MEDIA_SOURCE_BLUETOOTH; }, 2, {}, {{0x00, 0x00, 0xA2}}},
        {"pause udisk playing",
         [] {
             media_state_get()->source = MEDIA_SOURCE_UDISK;
             media_state_get()->play_state = MEDIA_PLAY_PLAYING;
         },
         2, {}, {{0x00, 0x00, 0xA1}}},
        {"play udisk idle", [] { media_state_get()->source = MEDIA_SOURCE_UDISK; }, 2, {}, {{0x00, 0x00, 0xA0}}},
        {"play recorder source", [] { media_state_get()->source = MEDIA_SOURCE_RECORDER; }, 2, {}, {}},
        {"player", [] {}, 3, {"open_player 2"}, {}},
        {"recorder with disk", [] { media_state_get()->storage = MEDIA_STORAGE_UDISK; }, 4, {"open_player 5"}, {}},
        {"recorder without disk", [] {}, 4, {}, {}},
        {"bluetooth", [] {}, 5, {"open_player 6"}, {}},
        {"setting", [] {}, 7, {"open_setting"}, {}},
        {"page key", [] {}, 8, {"page_key 8"}, {}},
        {"select", [] {}, 9, {"select 1 0", "page_key 9"}, {}},
        {"select LEFT", [] {}, 17, {"select 3 8", "page_key 17"}, {}},
        {"select RIGHT", [] {}, 18, {"select 3 9", "page_key 18"}, {}},
        {"empty strip position", [] { surface_layer = 2; }, 24, {"page_key 24"}, {}},
        {"solo key consumed", [] {}, 19, {}, {}},
        {"layer", [] {}, 41, {"layer_view -1"}, {}},
        {"lock", [] {}, 50, {"lock_key"}, {}},
        {"copy", [] {}, 53, {"page_key 53"}, {}},
        {"paste", [] {}, 54, {"page_key 54"}, {}},
        {"any higher key", [] {}, 300, {"page_key 300"}, {}},
        {"long press of a key other than a scene key", [] {}, 0x8000 | 3, {}, {}},
    };
    for (const key_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        c.setup();
        surface_on_key(c.key);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(media_frames(), c.media);
    }
}

// A screen that installed only some slots: the others do nothing and the screen reads as empty
// (no page on top, so encoders go nowhere); nullptr takes back every slot.
TEST_F(SurfaceIn, EmptySlotsOfTheScreenDoNothing)
{
    const panel_ui_t keys_only{.page_key = [](int32_t k) { note("page_key " + std::to_string(k)); }};
    panel_ui_install(&keys_only);
    for (uint16_t key : {3, 7, 8, 9, 41, 45, 50, 53})
        surface_on_key(key);
    surface_on_key(SURFACE_KEY_LONG | SURFACE_KEY_SCENE_FIRST);
    surface_on_encoder(3, 1);
    surface_leds_refresh(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"page_key 8", "page_key 9", "page_key 53"}));
    EXPECT_FALSE(surface_scene_blink_running()) << "a scene key nobody accepts does not blink";

    calls.clear();
    panel_ui_install(nullptr);
    surface_on_key(8);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SurfaceIn, LayerKeysSetBothLayersAndSendTheLayersFaders)
{
    param_store(level_id(CHAN_TYPE_BUS, 0), 1000);
    surface_on_key(SURFACE_KEY_LAYER_FIRST + 3);
    EXPECT_EQ(surface_layer, 3);
    EXPECT_EQ(ui_layer, 3);
    EXPECT_EQ(sync_fader_bits, 0x3FFu);  // eight AUX strips and the two mains
    EXPECT_EQ(sync_fader_pos[0], 1000);
    EXPECT_TRUE(led_on(SURFACE_LED_LAYER_FIRST + 3));
}

TEST_F(SurfaceIn, StripKeysFollowThePanelLayer)
{
    // Layer "ST-FX": position 2 is FX return 0.
    surface_layer = 2;
    surface_on_key(21);
    EXPECT_EQ(param_get(solo_id(CHAN_TYPE_FX, 0)), LEVEL_WORD_0DB);
    EXPECT_EQ(param_get(solo_id(CHAN_TYPE_FX, 0) + 1), LEVEL_WORD_0DB);
    surface_on_key(21);
    EXPECT_EQ(param_get(solo_id(CHAN_TYPE_FX, 0)), 0);

    // The screen showing the DCA layer leaves the panel on its own: key 31 is input 2's on word.
    surface_layer = 0;
    ui_layer = 4;
    param_store(on_id(CHAN_TYPE_INPUT, 2), 5);
    surface_on_key(31);
    EXPECT_EQ(param_get(on_id(CHAN_TYPE_INPUT, 2)), 0);
    surface_on_key(31);
    EXPECT_EQ(param_get(on_id(CHAN_TYPE_INPUT, 2)), 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SurfaceIn, MainSoloKeysUseTheirOwnWord)
{
    const uint16_t left_first = param_id(CHAN_TYPE_BUS, 8, 74);
    const uint16_t right_second = param_id(CHAN_TYPE_BUS, 9, 75);
    param_store(left_first, 0x8000);
    param_store(right_second, 0);
    surface_on_key(SURFACE_KEY_SOLO_LEFT);
    EXPECT_EQ(param_get(left_first), 0x8000 | LEVEL_WORD_0DB);
    EXPECT_EQ(param_get(left_first + 1), 0);
    surface_on_key(SURFACE_KEY_SOLO_RIGHT);
    EXPECT_EQ(param_get(right_second), LEVEL_WORD_0DB);
    surface_on_key(SURFACE_KEY_SOLO_RIGHT);
    EXPECT_EQ(param_get(right_second), 0);
}

TEST_F(SurfaceIn, GlobalKeysReachEveryInputBusAndFxReturnButNoDca)
{
    const uint16_t dca_on = on_id(CHAN_TYPE_DCA, 0);
    param_store(dca_on, 1);
    surface_on_key(SURFACE_KEY_ALL_OFF);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(param_get(on_id(CHAN_TYPE_INPUT, static_cast<uint8_t>(i))), 0) << "input " << i;
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(param_get(on_id(CHAN_TYPE_BUS, static_cast<uint8_t>(b))), 0) << "bus " << b;
    EXPECT_EQ(param_get(on_id(CHAN_TYPE_FX, 1)), 0);
    EXPECT_EQ(param_get(dca_on), 1);
    surface_on_key(SURFACE_KEY_ALL_ON);
    EXPECT_EQ(param_get(on_id(CHAN_TYPE_INPUT, 25)), 1);
    EXPECT_EQ(param_get(on_id(CHAN_TYPE_BUS, 9)), 1);

    param_store(solo_id(CHAN_TYPE_INPUT, 4), LEVEL_WORD_0DB);
    param_store(solo_id(CHAN_TYPE_BUS, 3), LEVEL_WORD_0DB);
    param_store(param_id(CHAN_TYPE_BUS, 8, 74), LEVEL_WORD_0DB);
    param_store(solo_id(CHAN_TYPE_FX, 1), LEVEL_WORD_0DB);
    surface_on_key(SURFACE_KEY_SOLO_CLEAR);
    EXPECT_EQ(param_get(solo_id(CHAN_TYPE_INPUT, 4)), 0);
    EXPECT_EQ(param_get(solo_id(CHAN_TYPE_BUS, 3)), 0);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 8, 74)), 0);
    EXPECT_EQ(param_get(solo_id(CHAN_TYPE_FX, 1)), 0);
}

TEST_F(SurfaceIn, PhonesKeyHoldsAndReleasesTheNotice)
{
    surface_on_key(SURFACE_KEY_PHONES);
    EXPECT_EQ(calls, (std::vector<std::string>{"phones_hold"}));
    EXPECT_TRUE(led_on(SURFACE_LED_PHONES));
    calls.clear();
    phones_held = true;
    surface_on_key(SURFACE_KEY_PHONES);
    EXPECT_EQ(calls, (std::vector<std::string>{"phones_release"}));
    EXPECT_FALSE(led_on(SURFACE_LED_PHONES));
}

TEST_F(SurfaceIn, SceneCallBlinksAndIgnoresKeysUntilTheCurrentSceneLights)
{
    param_store(REPLY_PARAM_SCENE, 4);
    surface_on_key(SURFACE_KEY_SCENE_FIRST + 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"scene_call 1"}));
    EXPECT_TRUE(surface_scene_blink_running());
    EXPECT_FALSE(led_on(SURFACE_LED_SCENE_FIRST + 1));

    // Every tick of 200 ms sets the pressed scene's LED to the countdown's low bit.
    advance(SURFACE_BLINK_MS);
    EXPECT_TRUE(led_on(SURFACE_LED_SCENE_FIRST + 1));  // countdown 25
    advance(SURFACE_BLINK_MS);
    EXPECT_FALSE(led_on(SURFACE_LED_SCENE_FIRST + 1));  // 24

    // Keys, a second scene key included, are ignored while the blink runs.
    calls.clear();
    surface_on_key(SURFACE_KEY_PLAYER);
    surface_on_key(SURFACE_KEY_SCENE_FIRST + 2);
    surface_on_key(SURFACE_KEY_LONG | (SURFACE_KEY_SCENE_FIRST + 2));
    EXPECT_TRUE(calls.empty());

    advance(23 * SURFACE_BLINK_MS - 10);
    EXPECT_TRUE(surface_scene_blink_running());
    advance(10);
    EXPECT_FALSE(surface_scene_blink_running());
    std::vector<int32_t> scene_leds;
    for (int32_t n = SURFACE_LED_SCENE_FIRST; n <= SURFACE_LED_SCENE_LAST; ++n)
        if (led_on(n))
            scene_leds.push_back(n);
    EXPECT_EQ(scene_leds, (std::vector<int32_t>{SURFACE_LED_SCENE_FIRST + 3}));  // scene 4

    surface_on_key(SURFACE_KEY_PLAYER);
    EXPECT_EQ(calls, (std::vector<std::string>{"open_player 2"}));
}

TEST_F(SurfaceIn, SceneBlinkEndsDarkWhenTheCurrentSceneHasNoKey)
{
    param_store(REPLY_PARAM_SCENE, 9);
    surface_on_key(SURFACE_KEY_SCENE_FIRST);
    advance(SURFACE_BLINK_TICKS * SURFACE_BLINK_MS);
    EXPECT_FALSE(surface_scene_blink_running());
    for (int32_t n = SURFACE_LED_SCENE_FIRST; n <= SURFACE_LED_SCENE_LAST; ++n)
        EXPECT_FALSE(led_on(n)) << n;
}

struct scene_press_case_t {
    const char *name;
    uint16_t key;
    bool key_lock;
    bool accepts;
    std::vector<std::string> calls;
    std::string console;
    bool blink;
};

TEST_F(SurfaceIn, SceneKeysCallOnPressSaveOnLongPressAndHonourTheKeyLock)
{
    const uint16_t long45 = SURFACE_KEY_LONG | 45;
    const std::vector<scene_press_case_t> cases = {
        {"press", 45, false, true, {"scene_call 2"}, "", true},
        {"press refused", 45, false, false, {"scene_call 2"}, "", false},
        {"long press", long45, false, true, {"scene_save 2"}, "save scene 3\n", true},
        {"long press refused", long45, false, false, {"scene_save 2"}, "save scene 3\n", false},
        {"long press locked", long45, true, true, {}, "scene key is locked!\n", false},
        {"press locked", 45, true, true, {}, "scene key is locked!\n", false},
        {"other keys pass the key lock", 3, true, true, {"open_player 2"}, "", false},
    };
    for (const scene_press_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        scene_keys_locked = c.key_lock;
        scene_accepts = c.accepts;
        testing::internal::CaptureStdout();
        surface_on_key(c.key);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(surface_scene_blink_running(), c.blink);
    }
}

TEST_F(SurfaceIn, NothingIsTakenWhileLocked)
{
    locked = true;
    const uint16_t level = level_id(CHAN_TYPE_INPUT, 0);
    param_store(level, 300);
    for (uint16_t key : {0, 3, 8, 9, 31, 41, 45, 50, 52, 53})
        surface_on_key(key);
    surface_on_fader(0, 1000);
    surface_on_encoder(SURFACE_ENCODER_PHONES, 1);
    surface_on_encoder(3, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(sent_of_type(MSG_MEDIA_CMD).empty());
    EXPECT_EQ(param_get(level), 300);
    EXPECT_FALSE(sync_write_any);
    EXPECT_EQ(surface_layer, 0);
}

TEST_F(SurfaceIn, FaderSetsTheLevelFieldKeepsTheFlagsAndReleasesItsMotor)
{
    const uint16_t level = level_id(CHAN_TYPE_INPUT, 0);
    param_store(level, LEVEL_WORD_TAP | 500);
    sync_fader_mark(0, 500);
    // Flag bits sent by the panel are not taken: only the 14-bit level field counts.
    surface_on_fader(0, LEVEL_WORD_SEND_OFF | 900);
    EXPECT_EQ(param_get(level), LEVEL_WORD_TAP | 900);
    EXPECT_TRUE(sync_write_pending(level));
    EXPECT_EQ(sync_fader_bits & 1u, 0u);

    // The main faders drive LEFT and RIGHT on every layer.
    surface_layer = 2;
    surface_on_fader(SURFACE_FADER_MAIN_LEFT, 1100);
    EXPECT_EQ(param_get(level_id(CHAN_TYPE_BUS, 8)) & LEVEL_WORD_LEVEL_MASK, 1100);
    surface_on_fader(SURFACE_FADER_MAIN_RIGHT, 1050);
    EXPECT_EQ(param_get(level_id(CHAN_TYPE_BUS, 9)) & LEVEL_WORD_LEVEL_MASK, 1050);

    // A fader without a strip on this layer changes nothing.
    sync_write_bits.fill(0);
    sync_write_any = 0;
    for (int32_t f : {5, 7, 10, 31})
        surface_on_fader(f, 700);
    EXPECT_FALSE(sync_write_any);
}

// Every fader the panel drives (an input, an FX return and a bus strip, LEFT and RIGHT) keeps
// a panel value within its level word's range, 0 (-inf) to 1300 (+10.0 dB): what is stored,
// what its text shows and what goes to the mixer. The panel's field holds 14 bits, so no
// value lies below the range; its bottom (-inf) is the lowest a panel can send.
TEST_F(SurfaceIn, FaderValueIsKeptWithinItsLevelRange)
{
    struct fader_t {
        const char *name;
        int32_t layer;
        int32_t fader;
        uint8_t type;
        uint8_t index;
    };
    const std::vector<fader_t> faders = {
        {"input strip", 0, 0, CHAN_TYPE_INPUT, 0},
        {"FX return strip", 2, 2, CHAN_TYPE_FX, 0},
        {"bus strip", 3, 0, CHAN_TYPE_BUS, 0},
        {"LEFT", 1, SURFACE_FADER_MAIN_LEFT, CHAN_TYPE_BUS, 8},
        {"RIGHT", 3, SURFACE_FADER_MAIN_RIGHT, CHAN_TYPE_BUS, 9},
    };
    struct value_case_t {
        uint16_t panel;
        uint16_t level;
        const char *text;
    };
    const std::vector<value_case_t> values = {
        {0, 0, "-\xE2\x88\x9E"},  // -inf
        {1, 1, "-119.9dB"},
        {900, 900, "-30.0dB"},
        {1200, 1200, "0.0dB"},
        {1299, 1299, "9.9dB"},
        {1300, 1300, "10.0dB"},
        {1301, 1300, "10.0dB"},
        {3148, 1300, "10.0dB"},
        {LEVEL_WORD_LEVEL_MASK, 1300, "10.0dB"},
        {LEVEL_WORD_FLAGS | 3148, 1300, "10.0dB"},  // flag bits from the panel are not taken either
        {LEVEL_WORD_SEND_OFF | 700, 700, "-50.0dB"},
    };
    for (const fader_t &f : faders) {
        for (const value_case_t &v : values) {
            SCOPED_TRACE(std::string(f.name) + " panel value " + std::to_string(v.panel));
            restart();
            surface_layer = f.layer;
            const uint16_t id = level_id(f.type, f.index);
            ASSERT_EQ(surface_fader_param(f.fader), id);
            param_store(id, LEVEL_WORD_TAP | 500);
            surface_on_fader(f.fader, v.panel);
            const auto stored = static_cast<uint16_t>(LEVEL_WORD_TAP | v.level);
            EXPECT_EQ(param_get(id), stored);
            EXPECT_STREQ(param_format(id), v.text);
            run();
            const std::vector<bytes> writes = sent_of_type(MSG_PARAM_WRITE);
            ASSERT_EQ(writes.size(), 1u);
            const std::vector<pair_t> pairs = frame_pairs(writes[0]);
            EXPECT_NE(std::find(pairs.begin(), pairs.end(), pair_t{id, stored}), pairs.end());
        }
    }
}

TEST_F(SurfaceIn, EncoderOneStepsThePhonesLevelOnePointAndShowsTheNotice)
{
    const uint16_t start = param_get(CHAN_PHONES_LEVEL_ID);
    const uint16_t down = value_step(CHAN_PHONES_LEVEL_ID, -1, VALUE_STEP_MODE_VALUE);
    ASSERT_NE(down, start);
    surface_on_encoder(SURFACE_ENCODER_PHONES, -5);
    EXPECT_EQ(param_get(CHAN_PHONES_LEVEL_ID), down);
    EXPECT_EQ(calls, (std::vector<std::string>{"phones_show"}));
    surface_on_encoder(SURFACE_ENCODER_PHONES, 3);
    EXPECT_EQ(param_get(CHAN_PHONES_LEVEL_ID), start);

    calls.clear();
    surface_on_encoder(4, -2);
    EXPECT_EQ(calls, (std::vector<std::string>{"page_encoder 4 -2"}));

    // Without a page on screen no encoder acts.
    calls.clear();
    top_exists = false;
    surface_on_encoder(SURFACE_ENCODER_PHONES, 1);
    surface_on_encoder(4, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(param_get(CHAN_PHONES_LEVEL_ID), start);
}

TEST_F(SurfaceIn, EventFrameIsEchoedThenHandledPairByPair)
{
    const uint16_t level = level_id(CHAN_TYPE_INPUT, 0);
    param_store(level, LEVEL_WORD_SEND_OFF | 100);
    const bytes f = pairs_frame(MSG_SURFACE_EVENT, {{SURFACE_ID_KEY, SURFACE_KEY_PLAYER},
                                                    {SURFACE_ID_FADER_FIRST, LEVEL_WORD_TAP | 1200},
                                                    {SURFACE_ID_ENCODER_FIRST + 6, 0xFFFB},
                                                    {SURFACE_ID_LED_WORD_FIRST, 1},
                                                    {0xFFFF, 1}});
    receive(f);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], f);
    EXPECT_EQ(calls, (std::vector<std::string>{"open_player 2", "page_encoder 6 -5"}));
    EXPECT_EQ(param_get(level), LEVEL_WORD_SEND_OFF | 1200);
}

TEST_F(SurfaceIn, ModelChangesScheduleOneLedRefreshPerBurst)
{
    surface_leds_reset();
    advance(SURFACE_LED_FLUSH_MS);
    sent.clear();

    // A burst of changes to the strips' on words: one refresh, one LED frame.
    param_store(on_id(CHAN_TYPE_INPUT, 0), 0);
    advance(20);
    param_store(on_id(CHAN_TYPE_INPUT, 1), 0);
    advance(20);
    param_store(on_id(CHAN_TYPE_INPUT, 1), 1);
    EXPECT_FALSE(led_on(SURFACE_LED_MUTE_FIRST));
    advance(10);
    EXPECT_TRUE(led_on(SURFACE_LED_MUTE_FIRST));
    EXPECT_FALSE(led_on(SURFACE_LED_MUTE_FIRST + 1));
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_EQ(sent_of_type(MSG_SURFACE_UPDATE).size(), 1u);

    // Parameters without an input, FX return or bus, and changes without a panel, refresh nothing.
    sent.clear();
    param_store(REPLY_PARAM_SCENE, 2);
    advance(200);
    EXPECT_FALSE(led_on(SURFACE_LED_SCENE_FIRST + 1));
    app_opt_take_over_panel = 0;
    param_store(on_id(CHAN_TYPE_INPUT, 0), 1);
    advance(200);
    EXPECT_TRUE(led_on(SURFACE_LED_MUTE_FIRST));
    EXPECT_TRUE(sent.empty());

    // A local engine counts as a panel too.
    app_local_device = 1;
    param_store(on_id(CHAN_TYPE_BUS, 8), 0);
    advance(200);
    EXPECT_TRUE(led_on(SURFACE_LED_MUTE_LEFT));
}

} // namespace
