// editor_groups: the DCA and mute-group buttons the channel editors share. The record holds
// the two rows of four buttons with their labels, built by each editor's own layout code, and
// the 50 ms one-shot refresh that a burst of membership or mute words starts: when it runs,
// the buttons show the memberships of the channel, and the editor's handlers pass the taps on
// the buttons here to be written through the model.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

constexpr int32_t EDITOR_GROUPS = 4;
constexpr int32_t EDITOR_GROUPS_REFRESH_MS = 50;

struct editor_groups_t {
    QLabel *dca_label;
    std::array<QWidget *, EDITOR_GROUPS> dca_btns;
    QLabel *mute_label;
    std::array<QWidget *, EDITOR_GROUPS> mute_btns;
    QTimer *timer; // the refresh after a burst of group words; NULL when none is due
};

// (Re)starts the refresh: made on the first word of a burst, a child of owner, it calls refresh.
void editor_groups_restart(editor_groups_t *groups, QObject *owner, const std::function<void()> &refresh);
// The buttons show the memberships of the channel slot; the refresh is over.
void editor_groups_show(editor_groups_t *groups, int32_t slot);
// A tap on a group button makes the channel slot (and partner_slot unless it is negative) a
// member of that group or not, as the button now shows; false for any other target.
bool editor_groups_click(const editor_groups_t *groups, const QWidget *target, int32_t slot, int32_t partner_slot);
