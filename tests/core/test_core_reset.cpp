// The fixtures' one reset of the core: whatever a test left pending or installed is gone after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/model/model_events.h"
#include "app/model/param_store.h"
#include "app/model/sync_state.h"
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_followup.h"
#include "tests/support/core_reset.h"

namespace {

// Checks that core_reset leaves nothing behind for the next test. One test installs a recording
// hook in each of six event records, resets, and calls the hooks to see that none still records.
// The other sets pending writes, reads and fader moves by hand and starts one read-back, then
// expects all of it to be idle. The hooks share this one list, so an entry names the record that
// survived.
std::vector<std::string> calls;

TEST(CoreReset, EveryInstalledRecordIsEmptiedAgain)
{
    const app_ui_t ui{.gui_timers = [] { calls.push_back("app_ui"); }};
    const model_events_t events{.param_changed = [](uint16_t, uint16_t, uint8_t) { calls.push_back("model"); }};
    const link_events_t link{.state_changed = [](uint8_t) { calls.push_back("link"); }};
    const app_notices_t notices{.notice = [](app_notice_t) { calls.push_back("notice"); }};
    const mixer_reports_t reports{.device_name = [](const char *) { calls.push_back("report"); }};
    const panel_ui_t panel{.lock_key = [] { calls.push_back("panel"); }};
    app_ui_install(&ui);
    model_events_install(&events);
    link_events_install(&link);
    app_notices_install(&notices);
    mixer_reports_install(&reports);
    panel_ui_install(&panel);
    // Anything recorded during the installing is dropped, so that only calls made after the reset
    // count.
    calls.clear();

    core_reset();
    // The hooks are called without a null check, so an emptied record must still be callable and
    // simply do nothing.
    app_ui().gui_timers();
    model_events().param_changed(100, 1, 0);
    link_events().state_changed(1);
    app_notices().notice(APP_NOTICE_PASSWORD_CHANGED);
    mixer_reports().device_name("X");
    panel_ui().lock_key();
    // The message is evaluated only when the check fails, so front() is never reached on an empty
    // list.
    EXPECT_TRUE(calls.empty()) << calls.front();
}

TEST(CoreReset, NothingIsLeftToReadWriteOrMove)
{
    // A pending item consists of a bit, an "any" flag and a state per id. All three are set,
    // because a reset that cleared only the flag would leave a stale bit to be picked up later.
    sync_bit_set(sync_write_bits, 100);
    sync_write_any = 1;
    sync_write_state[100] = 3;
    sync_bit_set(sync_read_bits, 101);
    sync_read_any = 1;
    sync_read_state[101] = 3;
    sync_fader_bits = 1;
    sync_fader_any = 1;
    sync_fader_state[0] = 3;
    sync_fader_pos[0] = 500;
    // A read-back is tracked in the follow-up table, apart from the read bits above, so it needs
    // its own check.
    sync_read_back(102);

    core_reset();
    EXPECT_FALSE(sync_write_any);
    EXPECT_FALSE(sync_read_any);
    EXPECT_FALSE(sync_fader_any);
    EXPECT_EQ(sync_fader_bits, 0u);
    EXPECT_FALSE(sync_bit_test(sync_write_bits, 100));
    EXPECT_FALSE(sync_bit_test(sync_read_bits, 101));
    EXPECT_EQ(sync_write_state[100], 0);
    EXPECT_EQ(sync_read_state[101], 0);
    EXPECT_EQ(sync_fader_state[0], 0);
    EXPECT_EQ(sync_fader_pos[0], 0);
    EXPECT_FALSE(sync_followup_busy());
    EXPECT_EQ(sync_followups[102].phase, SYNC_PHASE_IDLE);
}

} // namespace
