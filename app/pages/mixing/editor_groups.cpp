// editor_groups: the DCA and mute-group buttons of the channel editors, their refresh from the
// model and what their taps write.
#include "app/pages/mixing/editor_groups.h"

#include "app/model/group.h"
#include "app/ui/ui_util.h"

// Shows a channel's DCA and mute-group memberships on two button rows and writes taps back. Each
// group word restarts one single-shot timer, so a burst ends in a single refresh. The callback of
// the first word stays connected until editor_groups_show drops the timer.
void editor_groups_restart(editor_groups_t *groups, QObject *owner, const std::function<void()> &refresh)
{
    if (!groups->timer) {
        groups->timer = new QTimer(owner);
        groups->timer->setSingleShot(true);
        groups->timer->setInterval(EDITOR_GROUPS_REFRESH_MS);
        QObject::connect(groups->timer, &QTimer::timeout, owner, refresh);
    }
    groups->timer->start();
}

void editor_groups_show(editor_groups_t *groups, int32_t slot)
{
    for (uint8_t g = 0; g < EDITOR_GROUPS; ++g) {
        ui_set_checked(groups->dca_btns[g], chan_dca_member_get(g, slot) != 0);
        ui_set_checked(groups->mute_btns[g], chan_mute_member_get(g, slot) != 0);
    }
    if (groups->timer) {
        // The refresh may be running inside this timer's own timeout, so deletion waits for the
        // event loop; the null lets the next burst make a new timer.
        groups->timer->deleteLater();
        groups->timer = nullptr;
    }
}

bool editor_groups_click(const editor_groups_t *groups, const QWidget *target, int32_t slot, int32_t partner_slot)
{
    for (uint8_t g = 0; g < EDITOR_GROUPS; ++g) {
        const bool dca = groups->dca_btns[g] == target;
        if (!dca && groups->mute_btns[g] != target)
            continue;
        // Both setters take the same arguments, so one path serves both rows.
        auto set = dca ? chan_dca_member_set : chan_mute_member_set;
        const auto on = static_cast<uint8_t>(ui_is_checked(target) ? 1 : 0);
        set(g, slot, on);
        if (partner_slot >= 0)
            set(g, partner_slot, on);
        return true;
    }
    return false;
}
