// set_record: the routing of the USB recorder. Two routing matrices choose which channel feeds
// each of the 16 recorder inputs (CH1-CH16, the main L and R) and which channel each recorder
// output plays into (CH1-CH16). APPLY writes a matrix's routes to the mixer, RECOVER restores
// the one-to-one routing. The page keeps no state of its own: a matrix shows the stored
// routing again whenever a routing parameter changes.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "app/model/param_codes.h"
#include "app/ui/page.h"
#include "app/ui/palette.h"

class matrix_t;

constexpr int32_t SET_RECORD_ROWS = 16;
constexpr int32_t SET_RECORD_IN_COLS = 18;
constexpr int32_t SET_RECORD_OUT_COLS = 16;
// Recorder input r is parameter SET_RECORD_IN_FIRST + r, recorder output r SET_RECORD_OUT_FIRST + r.
constexpr uint16_t SET_RECORD_IN_FIRST = PARAM_REC_IN_SOURCE + 1;
constexpr uint16_t SET_RECORD_OUT_FIRST = PARAM_REC_OUT_CHAN + 1;
// The further recorder words whose change refreshes the page: the tracks' source switches.
constexpr uint16_t SET_RECORD_OTHER_FIRST = PARAM_REC_SWITCH + 1;
constexpr uint16_t SET_RECORD_OTHER_LAST = PARAM_REC_LAST;
constexpr int32_t SET_RECORD_REFRESH_MS = 50;
constexpr uint16_t SET_RECORD_OUT_DOT_COLOR = UI_COLOR_GREEN;
constexpr uint16_t SET_RECORD_ERROR_COLOR = UI_COLOR_RED;
constexpr uint16_t SET_RECORD_OK_COLOR = UI_COLOR_GREEN;
constexpr uint32_t SET_RECORD_TOAST_MS = 2000;

// The two matrices.
enum set_record_matrix_id_t : int32_t {
    SET_RECORD_IN,
    SET_RECORD_OUT,
    SET_RECORD_MATRIX_COUNT,
};

struct set_record_block_t {
    QLabel *title;
    matrix_t *matrix;
    QWidget *apply;
    QWidget *recover;
};

struct set_record_t {
    QWidget *page;
    std::array<set_record_block_t, SET_RECORD_MATRIX_COUNT> blocks; // REC IN, REC OUT
    QTimer *refresh_timer; // NULL when no refresh is due
};

extern const page_desc_t set_record_page_desc;

void set_record_create(QWidget *page, int32_t id);
int32_t set_record_enter(QWidget *page);
int32_t set_record_message(QWidget *page, int32_t arg);
void set_record_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);

// APPLY or RECOVER of a block.
void set_record_button_cb(set_record_t *rec, QWidget *btn);
void set_record_refresh_timer_cb(set_record_t *rec);
// Builds one block: the title over the matrix, the APPLY and RECOVER column to its left.
void set_record_build(set_record_t *rec, set_record_block_t *block, const char *title, int32_t rows, int32_t cols);
// Writes a matrix's routes to its parameters and tells the user.
void set_record_apply(set_record_t *rec, int32_t which);
// Both matrices from the stored routing.
void set_record_refresh(set_record_t *rec);

// The value of a route to column col, and the column that shows a stored value in a matrix
// of cols columns.
uint16_t set_record_column_value(int32_t col);
int32_t set_record_value_column(uint16_t value, int32_t cols);
