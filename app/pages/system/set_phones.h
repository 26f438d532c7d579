// set_phones: the headphone monitoring settings. For every channel a PRE and a POST button
// choose whether its headphone (solo) feed is taken before or after the fader; each section's
// header PRE and POST set the whole section. The page keeps no state of its own: it shows the
// tap bit of the channels' solo words and writes it through the model.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/ui/page.h"
#include "app/ui/palette.h"

constexpr int32_t SET_PHONES_SECTION_ROWS = 8;
constexpr int32_t SET_PHONES_REFRESH_MS = 50;
constexpr int16_t SET_PHONES_BUTTON_SIZE = 56;
constexpr uint16_t SET_PHONES_ON_COLOR = UI_COLOR_GREEN;
// The PRE flag of a row button's channel word.
constexpr uint32_t SET_PHONES_PRE_FLAG = 0x100;
// The name of the property that holds a PRE or POST button's channel word.
constexpr const char *SET_PHONES_CHAN_PROP = "set_phones_chan";

// Sections in the order of the record.
enum set_phones_section_id_t : int32_t {
    SET_PHONES_SECTION_CH1_8,
    SET_PHONES_SECTION_CH9_16,
    SET_PHONES_SECTION_ST_FX,
    SET_PHONES_SECTION_AUX,
    SET_PHONES_SECTION_MAIN,
    SET_PHONES_SECTION_COUNT,
};

// One section: a header box (label, PRE and POST for the whole section; none for MAIN) and
// a grid with a label, a PRE and a POST button per channel.
struct set_phones_section_t {
    QWidget *obj;
    QLabel *header;
    QWidget *header_pre;
    QWidget *header_post;
    int32_t count;
    std::array<QLabel *, SET_PHONES_SECTION_ROWS> labels;
    std::array<QWidget *, SET_PHONES_SECTION_ROWS> pre;
    std::array<QWidget *, SET_PHONES_SECTION_ROWS> post;
};

struct set_phones_t {
    QWidget *page;
    std::array<set_phones_section_t, SET_PHONES_SECTION_COUNT> sections;
    QTimer *refresh_timer; // NULL when no refresh is due
};

extern const page_desc_t set_phones_page_desc;

void set_phones_create(QWidget *page, int32_t id);
// Enter and message: shows the stored taps.
int32_t set_phones_enter(QWidget *page);
int32_t set_phones_message(QWidget *page, int32_t arg);
void set_phones_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);

// A tap on a PRE or POST button of a row or of a section header.
void set_phones_tap_cb(set_phones_t *rec, QWidget *btn);
// The text colour of a PRE or POST button after a press, a release or a click.
void set_phones_button_style_cb(QWidget *btn, bool pressed_event);
void set_phones_refresh_timer_cb(set_phones_t *rec);
void set_phones_refresh(set_phones_t *rec);
// The rows of one section from their solo words.
void set_phones_refresh_rows(const set_phones_section_t &section);

// The channel word of a row button: (index << 24) | (chan_type << 16), with
// SET_PHONES_PRE_FLAG for PRE; 0 for a header button.
uint32_t set_phones_button_chan(const QWidget *btn);
// The solo word that shows a channel's tap: code 236, code 75 for RIGHT, the first channel
// of a stereo input for its second.
uint16_t set_phones_tap_id(uint8_t chan_type, uint8_t index);
