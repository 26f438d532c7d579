// Puts the pending read/write tables, the reply handlers' latches, the link watchdog and the core's
// interfaces back to their start state, so a fixture begins from what the last test left in none
// of them.
#include "tests/support/core_reset.h"

#include "app/app.h"
#include "app/watchdog.h"
#include "app/model/model_events.h"
#include "app/model/param_store.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/link_events.h"
#include "app/protocol/mixer_reports.h"
#include "app/protocol/notices.h"
#include "app/protocol/panel_ui.h"
#include "app/protocol/reply_state.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_followup.h"
#include "app/protocol/sync_pace.h"

void core_reset()
{
    sync_cancel_all();
    sync_pace_reset();
    sync_write_state.fill({});
    sync_read_state.fill({});
    sync_fader_bits = 0;
    sync_fader_any = 0;
    sync_fader_state.fill({});
    sync_fader_pos.fill(0);
    sync_step_reset();
    reply_reset();
    app_link_watchdog_reset();

    app_ui_install(nullptr);
    model_events_install(nullptr);
    link_events_install(nullptr);
    app_notices_install(nullptr);
    mixer_reports_install(nullptr);
    panel_ui_install(nullptr);
}

std::vector<uint16_t> core_pending_writes()
{
    std::vector<uint16_t> ids;
    for (uint16_t id = 0; id < PARAM_COUNT; ++id)
        if (sync_write_pending(id))
            ids.push_back(id);
    return ids;
}
