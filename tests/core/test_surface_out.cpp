// Front-panel output: LED words marked and batched into one update frame per 50 ms, only
// to a panel that listens; the LED picture of a few model and page states; motor-fader
// positions of the panel's layer, their acknowledgement by echo, and the motors following
// level changes made elsewhere; the reply handlers' full refresh.
#include <gtest/gtest.h>

#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/reply.h"
#include "app/protocol/reply_state.h"
#include "tests/core/surface_test_fixture.h"

using namespace surface_test;

namespace {

// Adds one decoder to the shared fixture. LED words and motor positions travel in the same message
// type, so the LED tests and the fader tests both read their results through it.
struct SurfaceOut : surface_fixture {
    // Decodes the update frames still held in `sent`, one pair list per frame. The count
    // accumulates until a test clears `sent`, so "still 1" later in a test means nothing new went
    // out.
    static std::vector<std::vector<pair_t>> update_frames()
    {
        std::vector<std::vector<pair_t>> out;
        for (const bytes &f : sent_of_type(MSG_SURFACE_UPDATE))
            out.push_back(frame_pairs(f));
        return out;
    }
};

TEST_F(SurfaceOut, ChangesWithinFiftyMsLeaveInOneFrameOfChangedWords)
{
    // LED n is bit n % 16 of word n / 16. LEDs 0, 3, 5 to 15 in odd steps give 0xAAA9 in word 0;
    // 40 and 43 are bits 8 and 11 of word 2, 0x0900. Word 1 has no change and must be missing from
    // the frame.
    for (int32_t n : {0, 3, 5, 7, 9, 11, 13, 15, 40, 43})
        surface_led_set(n, true);
    // Stops 10 ms short of the flush period, so a frame seen here would mean that changes leave
    // without being batched.
    advance(SURFACE_LED_FLUSH_MS - 10);
    EXPECT_TRUE(update_frames().empty());
    advance(10);
    EXPECT_EQ(update_frames(), (std::vector<std::vector<pair_t>>{
                                   {{SURFACE_ID_LED_WORD_FIRST, 0xAAA9}, {SURFACE_ID_LED_WORD_FIRST + 2, 0x0900}}}));

    // Nothing changed: nothing more is sent.
    advance(200);
    EXPECT_EQ(update_frames().size(), 1u);
}

TEST_F(SurfaceOut, UpdateMarksOnlyChangesSetMarksAlways)
{
    // The first call turns the LED on and marks its word; the second finds it already on. One pair
    // results, with bit 11 of word 2 set (43 = 2 * 16 + 11).
    surface_led_update(43, true);
    surface_led_update(43, true);
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_EQ(update_frames(), (std::vector<std::vector<pair_t>>{{{SURFACE_ID_LED_WORD_FIRST + 2, 0x0800}}}));

    sent.clear();
    // The LED is still lit from the first part, so the update finds no difference and leaves the
    // word unmarked.
    surface_led_update(43, true);
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_TRUE(update_frames().empty());

    // Setting an LED to the state it already has still marks its word. Marks are kept per word, so
    // two calls give one pair.
    surface_led_set(43, true);
    surface_led_set(43, true);
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_EQ(update_frames(), (std::vector<std::vector<pair_t>>{{{SURFACE_ID_LED_WORD_FIRST + 2, 0x0800}}}));
}

TEST_F(SurfaceOut, LedNumbersOutsideThePanelAreRefused)
{
    // LED 87 would still fit into word 5, so the check has to be on the LED number and not on the
    // word index. LED 200 would land in word 12, past the six words.
    surface_led_set(SURFACE_LED_LAST + 1, true);
    surface_led_set(-1, true);
    surface_led_update(200, true);
    advance(200);
    EXPECT_TRUE(update_frames().empty());
    for (uint16_t w : surface_led_words)
        EXPECT_EQ(w, 0);
    // The highest valid number is accepted: 0x0040 in word 5 is bit 6, thus LED 5 * 16 + 6 = 86.
    surface_led_set(SURFACE_LED_LAST, true);
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_EQ(update_frames(), (std::vector<std::vector<pair_t>>{{{SURFACE_ID_LED_WORD_FIRST + 5, 0x0040}}}));
}

TEST_F(SurfaceOut, NoFrameWithoutAPanelAndTheChangesAreConsumed)
{
    // With the panel not taken over and no local engine, the flush sends nothing but still drops
    // the mark. Flushing by hand after switching the option back on shows this: no late frame
    // appears.
    app_opt_take_over_panel = 0;
    surface_led_set(20, true);
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_TRUE(sent.empty());
    app_opt_take_over_panel = 1;
    surface_leds_flush();
    EXPECT_TRUE(sent.empty());
    // A local engine is a panel as well.
    app_opt_take_over_panel = 0;
    app_local_device = 1;
    // LED 21 is bit 5 of word 1, yet the expected word is 0x0030: LED 20 kept its state in the
    // word although its own change was never sent.
    surface_led_set(21, true);
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_EQ(update_frames(), (std::vector<std::vector<pair_t>>{{{SURFACE_ID_LED_WORD_FIRST + 1, 0x0030}}}));
}

// One row of the picture test. `setup` is a plain function pointer, so its lambdas cannot capture
// and work on shared state. `lit` is compared as a vector, so its numbers must be in ascending
// order.
struct led_case_t {
    const char *name;
    void (*setup)();
    std::vector<int32_t> lit;
};

// Mute and solo LEDs of the eight strips of layer 0 and the mains as the defaults leave them.
TEST_F(SurfaceOut, LedPictureOfModelAndPageStates)
{
    // Unmutes and unsolos the inputs and buses and clears the scene, so that the LEDs beyond the
    // base set come from the row's own setup.
    const auto quiet_model = [] {
        for (int i = 0; i < 26; ++i) {
            param_store(param_id(CHAN_TYPE_INPUT, static_cast<uint8_t>(i), PARAM_CODE_ON), 1);
            param_store(param_id(CHAN_TYPE_INPUT, static_cast<uint8_t>(i), PARAM_CODE_SOLO), 0);
        }
        for (int b = 0; b < 10; ++b) {
            param_store(param_id(CHAN_TYPE_BUS, static_cast<uint8_t>(b), PARAM_CODE_ON), 1);
            param_store(param_id(CHAN_TYPE_BUS, static_cast<uint8_t>(b), 74), 0);
            param_store(param_id(CHAN_TYPE_BUS, static_cast<uint8_t>(b), 75), 0);
        }
        param_store(REPLY_PARAM_SCENE, 0);
    };
    // The layer LED is 39 plus the layer: 39 here, 41 for layer 2 and 42 for layer 3 in the rows
    // below.
    const std::vector<int32_t> base = {8, 39, 55, 81, 82};  // always, and layer 0
    const std::vector<led_case_t> cases = {
        {"layer 0, nothing muted or soloed", [] {}, base},
        {"layer 3", [] { surface_layer = 3; }, {8, 42, 55, 81, 82, 85, 86}},
        {"mute and solo of strips and mains",
         [] {
             // Solo LEDs count from 19 and mute LEDs from 29, strips first, then LEFT and RIGHT.
             // Input 1 muted gives 30, input 0 soloed 19, LEFT soloed 27, RIGHT muted 38. Input 2
             // has the send-off flag in its solo word, so 21 stays dark; so does 28, as bus 9's
             // word 74 does not count.
             param_store(param_id(CHAN_TYPE_INPUT, 1, PARAM_CODE_ON), 0);
             param_store(param_id(CHAN_TYPE_INPUT, 0, PARAM_CODE_SOLO), LEVEL_WORD_0DB);
             param_store(param_id(CHAN_TYPE_INPUT, 2, PARAM_CODE_SOLO), LEVEL_WORD_SEND_OFF | LEVEL_WORD_0DB);
             param_store(param_id(CHAN_TYPE_BUS, 8, 74), LEVEL_WORD_0DB);
             param_store(param_id(CHAN_TYPE_BUS, 9, 74), LEVEL_WORD_0DB);  // not RIGHT's word
             param_store(param_id(CHAN_TYPE_BUS, 9, PARAM_CODE_ON), 0);
         },
         {8, 19, 27, 30, 38, 39, 55, 81, 82}},
        {"scene 3 and the held notice",
         [] {
             param_store(REPLY_PARAM_SCENE, 3);
             phones_held = true;
         },
         {6, 8, 39, 45, 55, 81, 82}},
        {"input editor of the third strip",
         [] {
             // Select LEDs count from 9 in the same strip order: the third strip gives 11, and
             // LEFT, at position 8, gives 17 in the next row.
             shown = SHOWN_EDIT_INPUT;
             editor_channel = 2;
         },
         {8, 11, 39, 55, 81, 82}},
        {"bus editor of LEFT", [] {
             shown = SHOWN_EDIT_OUTPUT;
             editor_channel = 8;
         },
         {8, 17, 39, 55, 81, 82}},
        {"FX editor on ST-FX",
         [] {
             // The second FX channel sits on the fourth strip of layer 2, hence select LED 9 + 3 =
             // 12.
             surface_layer = 2;
             shown = SHOWN_EDIT_EFX;
             editor_channel = 1;
         },
         {8, 12, 41, 55, 85, 86}},
        {"setting page", [] { shown = SHOWN_SETTING; }, {7, 8, 39, 55, 81, 82}},
        {"player page", [] { shown = SHOWN_PLAYER; }, {3, 8, 39, 55, 81, 82}},
        {"locked: no select or page LEDs",
         [] {
             // An open editor on the first strip would light LED 9; the lock suppresses it and
             // lights 50 instead.
             locked = true;
             shown = SHOWN_EDIT_INPUT;
             editor_channel = 0;
         },
         {8, 39, 50, 55, 81, 82}},
        {"bluetooth playing",
         [] {
             media_state_get()->source = MEDIA_SOURCE_BLUETOOTH;
             media_state_get()->play_state = MEDIA_PLAY_PLAYING;
         },
         {2, 5, 8, 39, 55, 81, 82}},
        {"recording", [] { media_state_get()->play_state = MEDIA_PLAY_RECORDING; }, {4, 8, 39, 55, 81, 82}},
    };
    for (const led_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: restart drops what the previous row left, the quiet model gives the
        // baseline, and the row's setup then overrides it before the picture is drawn.
        restart();
        quiet_model();
        c.setup();
        surface_leds_reset();
        EXPECT_EQ(leds_lit(), c.lit);
        // The reset sends every LED word once.
        advance(SURFACE_LED_FLUSH_MS);
        const auto frames = update_frames();
        ASSERT_EQ(frames.size(), 1u);
        // Six pairs, words in ascending order and dark ones included. A motor position in the same
        // frame would also break this count.
        ASSERT_EQ(frames[0].size(), 6u);
        for (size_t w = 0; w < 6; ++w)
            EXPECT_EQ(frames[0][w], (pair_t{static_cast<uint16_t>(SURFACE_ID_LED_WORD_FIRST + w), surface_led_words[w]}));
    }
}

TEST_F(SurfaceOut, RefreshOfChangesLeavesOnlyLitLedsToTheReset)
{
    // Draws and sends the setting page first, then clears the log, so that the frame counted below
    // comes from the partial refresh.
    shown = SHOWN_SETTING;
    surface_leds_reset();
    advance(SURFACE_LED_FLUSH_MS);
    sent.clear();
    shown = SHOWN_PLAYER;
    surface_leds_refresh_changed();
    // The player LED comes on; the setting LED stays until the next reset.
    EXPECT_TRUE(led_on(SURFACE_LED_PLAYER));
    EXPECT_TRUE(led_on(SURFACE_LED_SETTING));
    advance(SURFACE_LED_FLUSH_MS);
    EXPECT_EQ(update_frames().size(), 1u);
    surface_leds_reset();
    EXPECT_FALSE(led_on(SURFACE_LED_SETTING));
}

TEST_F(SurfaceOut, FadersOfTheLayerAndTheMains)
{
    // Layer 2 mixes channel types: input 16 is on fader 0, FX 0 on fader 2 and input 24 on fader
    // 4. Faders 5 to 7 carry nothing, and the mains are 8 and 9 whatever the layer.
    surface_layer = 2;
    const uint16_t left = level_id(CHAN_TYPE_BUS, 8);
    const uint16_t right = level_id(CHAN_TYPE_BUS, 9);
    EXPECT_EQ(surface_fader_of_param(left), SURFACE_FADER_MAIN_LEFT);
    EXPECT_EQ(surface_fader_of_param(right), SURFACE_FADER_MAIN_RIGHT);
    EXPECT_EQ(surface_fader_of_param(level_id(CHAN_TYPE_INPUT, 24)), 4);
    EXPECT_EQ(surface_fader_of_param(level_id(CHAN_TYPE_FX, 0)), 2);
    EXPECT_EQ(surface_fader_of_param(level_id(CHAN_TYPE_INPUT, 17)), -1);  // right half: not on a layer
    EXPECT_EQ(surface_fader_of_param(level_id(CHAN_TYPE_INPUT, 0)), -1);   // another layer
    EXPECT_EQ(surface_fader_of_param(solo_id(CHAN_TYPE_INPUT, 16)), -1);   // not a fader level
    EXPECT_EQ(surface_fader_of_param(PARAM_ID_LAST + 1), -1);
    EXPECT_EQ(surface_fader_param(0), level_id(CHAN_TYPE_INPUT, 16));
    EXPECT_EQ(surface_fader_param(6), PARAM_ID_NONE);
    EXPECT_EQ(surface_fader_param(10), PARAM_ID_NONE);
    EXPECT_EQ(surface_fader_param(SURFACE_FADER_MAIN_RIGHT), right);

    // The tap flag shares the word with the level; the motor must get the bare position 700.
    param_store(level_id(CHAN_TYPE_INPUT, 24), LEVEL_WORD_TAP | 700);
    param_store(left, 1100);
    surface_faders_send_all();
    EXPECT_EQ(sync_fader_bits, 0x31Fu);  // faders 0-4, 8 and 9
    run();
    const auto frames = update_frames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 7u);
    // Pairs follow ascending fader numbers and skip the empty faders, so index 4 is fader 4 but
    // index 5 is already fader 8.
    EXPECT_EQ(frames[0][4], (pair_t{SURFACE_ID_MOTOR_FIRST + 4, 700}));
    EXPECT_EQ(frames[0][5], (pair_t{SURFACE_ID_MOTOR_FIRST + 8, 1100}));

    // Without the panel taken over nothing is queued.
    sync_fader_bits = 0;
    app_opt_take_over_panel = 0;
    surface_faders_send_all();
    EXPECT_EQ(sync_fader_bits, 0u);
}

TEST_F(SurfaceOut, MotorPositionsAreRetriedUntilThePanelEchoesThem)
{
    const uint16_t level = level_id(CHAN_TYPE_INPUT, 3);
    // A level set in the program queues the motor too, with the send-off flag stripped from the
    // position.
    param_set(level, LEVEL_WORD_SEND_OFF | 900);
    EXPECT_EQ(sync_fader_bits, 1u << 3);
    EXPECT_EQ(sync_fader_pos[3], 900);
    run();
    auto frames = update_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (std::vector<pair_t>{{SURFACE_ID_MOTOR_FIRST + 3, 900}}));

    // An echo of another position leaves it pending; the echo of the queued one clears it.
    sent.clear();
    // The echo is matched by position as well as by fader: 901 against the queued 900 could belong
    // to an older move, so the retry must go on.
    receive(pairs_frame(MSG_SURFACE_UPDATE, {{SURFACE_ID_MOTOR_FIRST + 3, 901}}));
    EXPECT_EQ(sync_fader_bits, 1u << 3);
    // The LED word in the same frame must not disturb the acknowledgement.
    receive(pairs_frame(MSG_SURFACE_UPDATE, {{SURFACE_ID_MOTOR_FIRST + 3, 900}, {SURFACE_ID_LED_WORD_FIRST, 1}}));
    EXPECT_EQ(sync_fader_bits, 0u);
    // Thirty runs are well past the retry spacing, so a position still pending would have been
    // sent again by now.
    for (int i = 0; i < 30; ++i)
        run();
    EXPECT_TRUE(update_frames().empty());
}

TEST_F(SurfaceOut, MotorsFollowLevelsPushedByTheMixer)
{
    // Two of the four pairs concern motors on layer 0: input 1 and RIGHT. Input 9 belongs to
    // another layer, and the last pair is an on switch, not a level.
    const bytes push = pairs_frame(MSG_PARAM_PUSH, {{level_id(CHAN_TYPE_INPUT, 1), LEVEL_WORD_TAP | 1000},
                                                   {level_id(CHAN_TYPE_BUS, 9), 1200},
                                                   {level_id(CHAN_TYPE_INPUT, 9), 800},
                                                   {on_id(CHAN_TYPE_INPUT, 2), 0}});
    receive(push);
    EXPECT_EQ(sync_fader_bits, (1u << 1) | (1u << SURFACE_FADER_MAIN_RIGHT));
    EXPECT_EQ(sync_fader_pos[1], 1000);
    EXPECT_EQ(sync_fader_pos[SURFACE_FADER_MAIN_RIGHT], 1200);

    // Not taken over: the motors stay where they are.
    sync_fader_bits = 0;
    app_opt_take_over_panel = 0;
    receive(push);
    EXPECT_EQ(sync_fader_bits, 0u);
}

TEST_F(SurfaceOut, EndOfFullReadAndLockChangesRefreshThePanel)
{
    // The read table of a full read has just run empty after the last id arrived; the next pass
    // sees its end.
    const uint16_t main_left = level_id(CHAN_TYPE_BUS, 8);
    // Clears the latch that marks a full read as done; while it is set, the end of this read would
    // not count as a new one.
    reply_read_done_reset();
    sync_last_id_seen = 1;
    param_request(main_left);
    sync_step();
    receive(pairs_frame(MSG_PARAM_READ, {{main_left, 1234}}));
    // The answer must have emptied the read table already, otherwise the next pass would not be
    // the one that notices the end.
    ASSERT_EQ(sync_read_any, 0);
    sync_step();
    EXPECT_EQ(sync_fader_pos[SURFACE_FADER_MAIN_LEFT], 1234);
    EXPECT_NE(sync_fader_bits & (1u << SURFACE_FADER_MAIN_LEFT), 0u);
    EXPECT_TRUE(led_on(SURFACE_LED_ALWAYS));

    // The mixer reports the lock: LED 50; the unlock brings the whole picture back.
    sync_fader_bits = 0;
    // Stands in for the program's lock handling: the reply handler calls it, and the LED picture
    // then reads `locked`.
    const mixer_reports_t reports{.lock_state = [](uint8_t on) { locked = on != 0; }};
    mixer_reports_install(&reports);
    // The setting LED serves as witness: dark while locked, lit again after the unlock without a
    // page change.
    shown = SHOWN_SETTING;
    reply_lock_state(1);
    EXPECT_TRUE(led_on(SURFACE_LED_LOCK));
    EXPECT_FALSE(led_on(SURFACE_LED_SETTING));
    reply_lock_state(0);
    EXPECT_FALSE(led_on(SURFACE_LED_LOCK));
    EXPECT_TRUE(led_on(SURFACE_LED_SETTING));
    // The bits were zeroed before the lock, so this one was queued anew by the lock changes, not
    // left from the full read.
    EXPECT_NE(sync_fader_bits & (1u << SURFACE_FADER_MAIN_LEFT), 0u);
}

} // namespace
