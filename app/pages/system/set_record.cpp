// set_record: layout, refresh and buttons of the recorder routing page.
#include "app/pages/system/set_record.h"

#include <QGridLayout>

#include "app/app.h"
#include "app/model/param_store.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/matrix.h"
#include "app/widgets/toggle.h"

// Shows two routing matrices whose edits stay on screen until APPLY writes them as parameters. Row
// r of a matrix belongs to the parameter first + r, and a pair of functions converts between
// matrix columns and stored values. In the other direction a change of a watched parameter starts
// a short one-shot timer, which reloads both matrices from the store. Such a reload, like entering
// the page, replaces routes that were edited but not applied.
const page_desc_t set_record_page_desc = {
    .id = PAGE_ID_SET_RECORD,
    .name = "set_record",
    .create = set_record_create,
    .enter = set_record_enter,
    .message = set_record_message,
    .param_changed = set_record_param_changed,
};

namespace {

constexpr int16_t SET_RECORD_GAP = 16;
constexpr int16_t SET_RECORD_BUTTON_COL_W = 120;
constexpr int16_t SET_RECORD_BUTTON_H = 64;
constexpr int32_t SET_RECORD_TITLE_PX = 20;
constexpr int32_t SET_RECORD_MATRIX_PX = 12;
// Columns 0-15 stand for channels 1-16; the columns after them for the values from 25 on.
constexpr int32_t SET_RECORD_CHANNEL_COLS = 16;
// Stored values jump from 16 to 25 between the last channel column and the first main column.
constexpr uint16_t SET_RECORD_MAIN_VALUE = 25;

// What tells the two blocks apart.
struct set_record_matrix_desc_t {
    const char *title;
    int32_t cols;
    uint16_t first; // the parameter of row 0
};

// The order must follow set_record_matrix_id_t, because one index selects both the entry here and
// the block in the record.
constexpr std::array<set_record_matrix_desc_t, SET_RECORD_MATRIX_COUNT> SET_RECORD_MATRICES = {{
    {"CHANNEL TO REC IN", SET_RECORD_IN_COLS, SET_RECORD_IN_FIRST},
    {"REC OUT TO CHANNEL", SET_RECORD_OUT_COLS, SET_RECORD_OUT_FIRST},
}};

set_record_t *set_record_record(QWidget *page)
{
    return page_record_get<set_record_t>(page);
}

// The first range runs from the first input word to the last output word in one piece, so it also
// accepts ids lying between the two blocks. It needs the input words to come before the output
// words.
bool set_record_watched(uint16_t id)
{
    return (id >= SET_RECORD_IN_FIRST && id < SET_RECORD_OUT_FIRST + SET_RECORD_ROWS) ||
           (id >= SET_RECORD_OTHER_FIRST && id <= SET_RECORD_OTHER_LAST);
}

QWidget *set_record_button(QWidget *parent, const char *text)
{
    toggle_t *btn = toggle_create(parent);
    button_set_text(btn, i18n_get_text(text));
    ui_set_border(btn, 0, 0, 0);
    ui_set_size(btn, UI_PCT(100), SET_RECORD_BUTTON_H);
    return btn;
}

// True when some column is the route of more than one row.
bool set_record_multiplexed(const matrix_t *matrix)
{
    int32_t rows = 0;
    int32_t cols = 0;
    matrix_get_size(matrix, &rows, &cols);
    // Indexed by column, so a row's route must lie between 0 and MATRIX_SLOTS - 1.
    std::array<bool, MATRIX_SLOTS> used{};
    for (int32_t r = 0; r < rows; ++r) {
        const auto c = static_cast<size_t>(matrix_get_route(matrix, r));
        // An earlier row already uses this column. With rows 2 and 5 both on column 3, row 2 marks
        // it and row 5 ends the search with true.
        if (used[c])
            return true;
        used[c] = true;
    }
    return false;
}

} // namespace

// Columns 0 to 15 give 1 to 16, column 16 gives 25 and column 17 gives 26.
uint16_t set_record_column_value(int32_t col)
{
    return static_cast<uint16_t>(col < SET_RECORD_CHANNEL_COLS ? col + 1 : col + 9);
}

// Reverses set_record_column_value for the 18-column matrix: 5 gives column 4, 25 gives 25 + 18 -
// 27 = 16, and 26 gives 17. A value without a column, such as 0, 20 or 27, falls back to column 0,
// so a row still gets a valid route.
int32_t set_record_value_column(uint16_t value, int32_t cols)
{
    if (value >= 1 && value <= SET_RECORD_CHANNEL_COLS)
        return value - 1;
    if (value >= SET_RECORD_MAIN_VALUE) {
        const int32_t col = value + cols - 27;
        if (col < cols)
            return col;
    }
    return 0;
}

void set_record_build(set_record_t *rec, set_record_block_t *block, const char *title, int32_t rows, int32_t cols)
{
    QWidget *box = ui_box_create(rec->page);
    ui_set_box(box, UI_PCT(100), UI_SIZE_UNSET, 0, UI_OPA_TRANSP, 0, 0, 0);
    // Both blocks grow alike and so share the height of the page.
    ui_set_grow(box, 1);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);

    block->title = new QLabel(box);
    block->title->setTextFormat(Qt::PlainText);
    block->title->setAlignment(Qt::AlignCenter);
    block->title->setText(QString::fromUtf8(i18n_get_text(title)));
    ui_set_text_color(block->title, UI_COLOR_WHITE);
    ui_set_font_px(block->title, SET_RECORD_TITLE_PX);
    grid->addWidget(block->title, 0, 1);

    QWidget *col = ui_box_create(box);
    ui_set_box(col, SET_RECORD_BUTTON_COL_W, UI_SIZE_UNSET, 0, UI_OPA_TRANSP, 0, 0, 0);
    col->setFixedWidth(SET_RECORD_BUTTON_COL_W);
    ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_RECORD_GAP);
    block->apply = set_record_button(col, "APPLY");
    block->recover = set_record_button(col, "RECOVER");
    grid->addWidget(col, 1, 0);

    matrix_t *matrix = matrix_create(box);
    matrix->setFont(*res_font_get(SET_RECORD_MATRIX_PX, false));
    matrix->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The tiny minimum lets the layout shrink the matrix to the space that is left instead of
    // pushing the page beyond its size.
    matrix->setMinimumSize(1, 1);
    matrix_set_size(matrix, rows, cols);
    block->matrix = matrix;
    grid->addWidget(matrix, 1, 1);
    // The spare space goes to the matrix cell; the title row and the button column keep their own
    // size.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    // Both buttons share one handler, which tells them apart by comparing pointers with the
    // record. rec is captured as a bare pointer and must stay valid while the buttons live.
    for (QWidget *btn : {block->apply, block->recover})
        QObject::connect(static_cast<QAbstractButton *>(btn), &QAbstractButton::clicked, btn,
                         [rec, btn] { set_record_button_cb(rec, btn); });
}

void set_record_create(QWidget *page, int32_t)
{
    set_record_t *rec = page_record_new<set_record_t>(page);
    if (!rec)
        return;
    rec->page = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START,
                SET_RECORD_GAP);
    for (int32_t m = 0; m < SET_RECORD_MATRIX_COUNT; ++m) {
        const set_record_matrix_desc_t &desc = SET_RECORD_MATRICES[static_cast<size_t>(m)];
        set_record_build(rec, &rec->blocks[static_cast<size_t>(m)], desc.title, SET_RECORD_ROWS, desc.cols);
    }
    matrix_t *in = rec->blocks[SET_RECORD_IN].matrix;
    // The last two columns, 16 and 17, are the ones stored as 25 and 26, hence main L and R.
    matrix_set_column_label(in, SET_RECORD_IN_COLS - 2, "L");
    matrix_set_column_label(in, SET_RECORD_IN_COLS - 1, "R");
    matrix_set_dot_color(rec->blocks[SET_RECORD_OUT].matrix, SET_RECORD_OUT_DOT_COLOR);
    // Runs after both blocks are built, since the block's pointers are used without a null test.
    for (size_t m = 0; m < rec->blocks.size(); ++m) {
        const set_record_block_t &block = rec->blocks[m];
        const QString prefix = QStringLiteral("blocks[%1]").arg(m);
        block.title->setObjectName(prefix + QStringLiteral(".title"));
        block.matrix->setObjectName(prefix + QStringLiteral(".matrix"));
        block.apply->setObjectName(prefix + QStringLiteral(".apply"));
        block.recover->setObjectName(prefix + QStringLiteral(".recover"));
    }
}

int32_t set_record_enter(QWidget *page)
{
    if (set_record_t *rec = set_record_record(page))
        set_record_refresh(rec);
    return 0;
}

// Does not touch the page. It announces one by one the same ids that set_record_watched accepts.
int32_t set_record_message(QWidget *, int32_t)
{
    for (uint16_t id = SET_RECORD_OTHER_FIRST; id <= SET_RECORD_OTHER_LAST; ++id)
        page_notify_param(id);
    for (uint16_t id = SET_RECORD_IN_FIRST; id < SET_RECORD_OUT_FIRST + SET_RECORD_ROWS; ++id)
        page_notify_param(id);
    return 0;
}

void set_record_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    set_record_t *rec = set_record_record(page);
    // Ids outside the watched ranges do not start the timer.
    if (!rec || !set_record_watched(id))
        return;
    if (!rec->refresh_timer) {
        rec->refresh_timer = new QTimer(rec->page);
        rec->refresh_timer->setObjectName(QStringLiteral("refresh_timer"));
        rec->refresh_timer->setSingleShot(true);
        rec->refresh_timer->setInterval(SET_RECORD_REFRESH_MS);
        QObject::connect(rec->refresh_timer, &QTimer::timeout, rec->page, [rec] { set_record_refresh_timer_cb(rec); });
    }
    // A running timer starts again, so when sixteen routes change in quick succession the matrices
    // are reloaded once, 50 ms after the last change.
    rec->refresh_timer->start();
}

void set_record_button_cb(set_record_t *rec, QWidget *btn)
{
    for (int32_t m = 0; m < SET_RECORD_MATRIX_COUNT; ++m) {
        const set_record_block_t &block = rec->blocks[static_cast<size_t>(m)];
        if (btn == block.apply) {
            // Tested before anything is written: a refused APPLY leaves the stored routing as it
            // was and the edited matrix on screen, so the user can correct it.
            if (set_record_multiplexed(block.matrix)) {
                toast_show(i18n_get_text("ERROR! Channel multiplexing not supported."), SET_RECORD_ERROR_COLOR,
                           SET_RECORD_TOAST_MS, nullptr, true);
                return;
            }
            set_record_apply(rec, m);
            return;
        }
        if (btn == block.recover) {
            // The matrix must be reset first, because set_record_apply reads the routes back from
            // it. The duplicate test is not needed here, as a one-to-one routing gives each row
            // its own column.
            matrix_set_route(block.matrix, -1, -1);
            set_record_apply(rec, m);
            return;
        }
    }
}

void set_record_refresh_timer_cb(set_record_t *rec)
{
    set_record_refresh(rec);
    if (rec->refresh_timer) {
        // The timer is still emitting its timeout here, so it is deleted later by the event loop.
        // The null pointer lets the next change set up a new one.
        rec->refresh_timer->deleteLater();
        rec->refresh_timer = nullptr;
    }
}

void set_record_apply(set_record_t *rec, int32_t which)
{
    const set_record_matrix_desc_t &desc = SET_RECORD_MATRICES[static_cast<size_t>(which)];
    matrix_t *matrix = rec->blocks[static_cast<size_t>(which)].matrix;
    int32_t rows = 0;
    int32_t cols = 0;
    matrix_get_size(matrix, &rows, &cols);
    // A block has 16 parameters. More rows would write past its end into other parameters, so
    // nothing is written at all.
    if (rows > SET_RECORD_ROWS) {
        toast_show(i18n_get_text("ERROR!"), SET_RECORD_ERROR_COLOR, SET_RECORD_TOAST_MS, nullptr, true);
        return;
    }
    // Input row 3 routed to column 17 stores 26 in SET_RECORD_IN_FIRST + 3.
    for (int32_t r = 0; r < rows; ++r)
        param_set(static_cast<uint16_t>(desc.first + r), set_record_column_value(matrix_get_route(matrix, r)));
    // Shown as soon as the values have been handed over; no answer is awaited.
    toast_show(i18n_get_text("Recording settings are active!"), SET_RECORD_OK_COLOR, SET_RECORD_TOAST_MS, nullptr,
               false);
}

void set_record_refresh(set_record_t *rec)
{
    for (int32_t m = 0; m < SET_RECORD_MATRIX_COUNT; ++m) {
        const set_record_matrix_desc_t &desc = SET_RECORD_MATRICES[static_cast<size_t>(m)];
        matrix_t *matrix = rec->blocks[static_cast<size_t>(m)].matrix;
        // Sets every row from the store, including rows that the user has edited but not applied.
        for (int32_t r = 0; r < SET_RECORD_ROWS; ++r)
            matrix_set_route(matrix, r, set_record_value_column(param_get(static_cast<uint16_t>(desc.first + r)), desc.cols));
    }
}
