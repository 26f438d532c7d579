// The model's reports to the screen: empty slots do nothing, nullptr empties them all, and
// only fader levels reach the navigation bar's slot.
#include <gtest/gtest.h>

#include <vector>

#include "app/model/chan.h"
#include "app/model/model_events.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"

namespace {

// One call of the level slot as it came in. The values are kept so that a test can compare them
// after the notification has returned.
struct level_t {
    uint8_t chan_type;
    uint8_t chan_index;
    float db;
};
// The recorders get no context argument, so their records are shared by the whole file and SetUp
// has to empty them before each test.
std::vector<uint16_t> changed;
std::vector<level_t> levels;

void record_change(uint16_t id, uint16_t, uint8_t)
{
    changed.push_back(id);
}

void record_level(uint8_t chan_type, uint8_t chan_index, float db)
{
    levels.push_back({chan_type, chan_index, db});
}

class ModelEvents : public ::testing::Test {
protected:
    // The two identifiers below are member initialisers, so they are computed before this runs.
    // The writer flag goes back to 0 here because one test raises it and a raised flag silences
    // both slots.
    void SetUp() override
    {
        param_desc_init();
        param_values.fill(0);
        app_ui_is_writer = 0;
        changed.clear();
        levels.clear();
    }
    // Takes the recorders out even when a failed ASSERT left the test body early.
    void TearDown() override { model_events_install(nullptr); }

    const uint16_t level = param_id(CHAN_TYPE_INPUT, 3, INPUT_CODE_LEVEL);
    const uint16_t on = param_id(CHAN_TYPE_INPUT, 3, INPUT_CODE_ON);
};

TEST_F(ModelEvents, OnlyFaderLevelsReachTheLevelSlot)
{
    // The test proves something only while one identifier is a fader and the other is not, so both
    // kinds are asserted first.
    ASSERT_EQ(param_kind(level), VALUE_KIND_FADER);
    ASSERT_NE(param_kind(on), VALUE_KIND_FADER);
    const model_events_t events{.param_changed = record_change, .level_changed = record_level};
    model_events_install(&events);
    param_store(level, 600);
    page_notify_param(level);
    page_notify_param(on);
    // A direct feed with PARAM_COUNT must add no record: the lists below hold just what the two
    // notifications produced.
    app_navbar_feed_param(PARAM_COUNT);
    EXPECT_EQ(changed, (std::vector<uint16_t>{level, on}));
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].chan_type, CHAN_TYPE_INPUT);
    EXPECT_EQ(levels[0].chan_index, 3);
    EXPECT_FLOAT_EQ(levels[0].db, static_cast<float>(param_get_float(level)));
}

TEST_F(ModelEvents, EmptySlotsAndNullptrDoNothing)
{
    // The designated initialiser leaves param_changed null. The notification must skip that slot
    // and still report the level.
    const model_events_t levels_only{.level_changed = record_level};
    model_events_install(&levels_only);
    page_notify_param(level);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(levels.size(), 1u);

    const model_events_t all{.param_changed = record_change, .level_changed = record_level};
    model_events_install(&all);
    model_events_install(nullptr);
    page_notify_param(level);
    // With nullptr installed the slots are still called here without any check, so model_events()
    // must keep handing out callable ones.
    model_events().scene_name_changed(1, "scene");
    model_events().chan_name_changed(1, "chan");
    EXPECT_TRUE(changed.empty());
    // Still the one level recorded before the second install, since nothing clears the list in
    // between.
    EXPECT_EQ(levels.size(), 1u);
}

TEST_F(ModelEvents, TheWritersOwnPageIsNotTold)
{
    const model_events_t events{.param_changed = record_change, .level_changed = record_level};
    model_events_install(&events);
    app_ui_is_writer = 1;
    page_notify_param(level);
    app_ui_is_writer = 0;
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(levels.empty());
}

} // namespace
