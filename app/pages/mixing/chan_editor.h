// chan_editor: what the channel editors (input, effect return, output bus) share. Each editor's
// record derives from chan_editor_t and keeps its own widgets; the skeleton holds the channel
// shown, the encoder target that the VOL fader and the panel encoder edit, the VOL strip, the
// knob group, the PARAM/FADER switch and the meter timer, and runs the steps every editor takes
// the same way. What differs between the editors comes in through chan_editor_ops_t.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "app/ui/choice_group.h"

class strip_t;
class fader_t;
class meter_widget_t;

// How the VOL fader shows a knob target.
enum chan_editor_fader_t : uint8_t {
    CHAN_EDITOR_FADER_LEVEL, // the built-in dB law
    CHAN_EDITOR_FADER_DELAY, // the delay grid 0-10 ms
    CHAN_EDITOR_FADER_TABLE, // the step table of the target's kind
    CHAN_EDITOR_FADER_RANGE, // linear over the target's kind range
};

struct chan_editor_t;

// What differs between the editors; every slot may be empty.
struct chan_editor_ops_t {
    // The identifier whose word the editor shows for a word of its channel (a stereo input shows
    // some sends from its right half); empty: every word shows itself.
    uint16_t (*shown_id)(const chan_editor_t *ed, uint16_t id);
    // A word the editor shows in place of another one (a stereo input's right half); true when
    // it was one of them, and nothing else is done with it.
    bool (*partner_param)(chan_editor_t *ed, uint16_t id, uint16_t value);
    // A changed word of any channel, while the editor's fader bank may show it.
    void (*bank_param)(chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t type, uint8_t index, uint8_t code);
    // A changed word of the channel shown.
    void (*own_param)(chan_editor_t *ed, uint16_t id, uint16_t value, uint8_t code);
    // A DCA membership word or a mute word changed: the group buttons need a refresh.
    void (*groups_changed)(chan_editor_t *ed);
    // Every changed word, after the steps above (words of no channel: routing, links).
    void (*other_param)(chan_editor_t *ed, uint16_t id, uint16_t value);
    // One step of the meter timer.
    void (*meter)(chan_editor_t *ed);
};

struct chan_editor_t {
    QWidget *obj;   // the page object
    int32_t type;   // channel type of the editor
    int32_t index;  // the channel shown
    const chan_editor_ops_t *ops;

    uint16_t enc_target;  // identifier that the VOL fader and the encoder edit; PARAM_ID_NONE none
    uint8_t vol_dragging; // the VOL fader is writing: its echo does not move it back
    strip_t *vol_strip;
    fader_t *vol_fader;

    choice_group_ptr_t knob_group;
    QWidget *pager;
    QWidget *param_btn;
    QWidget *fader_btn;

    QTimer *meter_timer; // NULL while the page is not shown
};

void chan_editor_init(chan_editor_t *ed, QWidget *page, int32_t type, const chan_editor_ops_t *ops);
uint16_t chan_editor_id(const chan_editor_t *ed, uint8_t code);
// No knob selected: the channel level on the VOL fader with the built-in law.
void chan_editor_select_fader(chan_editor_t *ed);
// The PARAM/FADER switch: PARAM checked for the parameter views, FADER for the fader bank.
void chan_editor_set_select(chan_editor_t *ed, bool param);
// No knob selected any more (the selected control became unusable): the channel level on the
// VOL fader, which takes its value at once.
void chan_editor_reset_target(chan_editor_t *ed);
// A knob selected: its word becomes the target and the VOL fader takes its law.
void chan_editor_apply_knob(chan_editor_t *ed, uint16_t id, chan_editor_fader_t fader);
// The identifier whose word the editor shows for id (see chan_editor_ops_t::shown_id).
uint16_t chan_editor_shown_id(const chan_editor_t *ed, uint16_t id);
// The VOL strip: MUTE flips the channel's ON word, SOLO sets its solo, the fader writes the
// target; a send level keeps the send-off and tap flags of the word shown.
void chan_editor_vol_strip(chan_editor_t *ed, QWidget *strip, uint8_t part);
// The panel encoder 0 steps the target while a knob is selected. A target shown by another
// word steps from that word's value, stores without notifying and shows the other word.
void chan_editor_encoder(chan_editor_t *ed, uint16_t encoder, int16_t delta);
// Opening of the message slot: the channel shown, no knob, the level on the VOL fader.
void chan_editor_message(chan_editor_t *ed, int32_t index);
// Starts the meter timer unless it runs (every ms, one ops->meter step).
void chan_editor_meter_start(chan_editor_t *ed, int32_t ms);
// Leaving the page stops the meter timer.
void chan_editor_leave(chan_editor_t *ed);
// A changed word: partner words, fader bank, own words, group words, other words, then the VOL
// fader follows its target.
void chan_editor_param_changed(chan_editor_t *ed, uint16_t id, uint16_t value);
// The VOL fader shows the target's new value unless the VOL fader itself wrote it.
void chan_editor_follow_target(chan_editor_t *ed, uint16_t id);
// One step of a channel meter: it shows the segments of level, falling one segment a step at most.
void chan_editor_meter_fall(meter_widget_t *meter, int8_t level);
