// The fader bank of the mixing overview: compact strips with level fader, M and S for every
// input, effect return and AUX bus on two switchable pages, the two main buses at the right
// and the meter bridge below. Strips write the mixer's words through the parameter store and
// show them back from param_changed; a tap on a strip's name opens the channel's editor.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/model/chan.h"
#include "app/ui/page.h"

class ministrip_t;

// At most this many strips; the channel map covers every channel-name index.
constexpr int32_t BRIEF_FADER_STRIP_MAX = 42;
constexpr int32_t BRIEF_FADER_MAP_SIZE = 60;
// The dynamic property of a strip that carries its channel as (chan_type << 8) | index.
constexpr const char *BRIEF_FADER_CHAN_PROP = "chan";

struct brief_fader_t {
    QWidget *obj;
    QWidget *strip_area;
    QWidget *pager; // child group: page 0 CH1-CH16, page 1 stereo, FX and AUX
    std::array<ministrip_t *, BRIEF_FADER_STRIP_MAX> strips;
    int32_t strip_count;
    std::array<int8_t, BRIEF_FADER_MAP_SIZE> chan_map; // channel slot -> strip index, -1 none
    int32_t map_size;
    ministrip_t *main_l;
    ministrip_t *main_r;
    QWidget *header_box;
    QLabel *header_label;
    QLabel *header_img;
    QWidget *bottom;
};

extern const page_desc_t brief_fader_page_desc;

void brief_fader_create(QWidget *page, int32_t id);
int32_t brief_fader_message(QWidget *page, int32_t arg);
void brief_fader_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void brief_fader_chan_name_changed(QWidget *page, uint8_t slot, const char *name);
// User callback of every strip (user data: the record).
void brief_fader_strip_cb(QWidget *strip, uint8_t part, void *user_data);
// Tap on the header box: switches the pager to the other page.
void brief_fader_page_cb(brief_fader_t *rec);
