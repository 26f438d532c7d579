// Private to the DCA editor (edit_dca.cpp) and to the tests and the screen tour that reach its
// controls: the page record on the channel-editor skeleton, its slots and its handlers.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/pages/mixing/chan_editor.h"
#include "app/pages/mixing/edit_dca.h"
#include "app/ui/choice_group.h"

class button_t;
class strip_t;

constexpr int32_t EDIT_DCA_COUNT = 4;
constexpr int32_t EDIT_DCA_INPUTS = 16;
constexpr int32_t EDIT_DCA_STEREOS = 3;
constexpr int32_t EDIT_DCA_FXS = 2;
constexpr int32_t EDIT_DCA_AUXES = 8;
constexpr int32_t EDIT_DCA_LISTS = 4;
constexpr uint32_t EDIT_DCA_REFRESH_MS = 50;
// The dynamic property of a member button that carries its channel as (chan_type << 8) | index.
constexpr const char *EDIT_DCA_CHAN_PROP = "chan";

struct edit_dca_member_list_t {
    button_t **btns;
    int32_t count;
};

// The skeleton's channel type is always CHAN_TYPE_DCA and its index is the selected DCA (0..3);
// its pager holds the PARAM and FADER views and its PARAM and FADER buttons switch them. The
// DCA editor has no VOL strip, no knob group and no meter: no encoder target either.
struct edit_dca_t : chan_editor_t {
    QWidget *param_view;
    QWidget *fader_view;
    std::array<button_t *, EDIT_DCA_COUNT> dca_btns;
    std::array<button_t *, EDIT_DCA_COUNT> on_btns;
    std::array<button_t *, EDIT_DCA_INPUTS> input_btns;
    std::array<button_t *, EDIT_DCA_STEREOS> stereo_btns;
    std::array<button_t *, EDIT_DCA_FXS> fx_btns;
    std::array<button_t *, EDIT_DCA_AUXES> aux_btns;
    std::array<edit_dca_member_list_t, EDIT_DCA_LISTS> lists; // inputs, stereo, FX, AUX
    QWidget *clear_btn;
    choice_group_ptr_t dca_group;
    std::unique_ptr<QTimer> refresh_timer; // one-shot, 50 ms
    std::array<strip_t *, EDIT_DCA_COUNT> strips;
};

// The DCA editor's part of the shared channel-editor steps.
extern const chan_editor_ops_t edit_dca_ops;

void edit_dca_create(QWidget *page, int32_t id);
int32_t edit_dca_enter(QWidget *page);
int32_t edit_dca_message(QWidget *page, int32_t arg);
void edit_dca_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void edit_dca_chan_name_changed(QWidget *page, uint8_t slot, const char *name);

void edit_dca_select_cb(choice_group_t *group, QWidget *btn);
void edit_dca_rename_cb(edit_dca_t *rec, QWidget *btn);
void edit_dca_click_cb(edit_dca_t *rec, QWidget *target);
void edit_dca_strip_cb(QWidget *strip, uint8_t part, void *user_data);
void edit_dca_rename_done_cb(QWidget *obj, uint16_t id, uint8_t flags_low, void *user, const char *text);
void edit_dca_refresh_timer_cb(edit_dca_t *rec);
// Shows the ON states, the selected DCA and its members from the model.
void edit_dca_refresh(edit_dca_t *rec);
