// The scene page: the list of local scenes, the call and save watch on the busy overlay, the
// rename, import and export buttons, the scene-key lock and the panel's scene-key actions.
#include "app/pages/system/set_scene.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>

#include <algorithm>
#include <cstdio>

#include "app/model/names.h"
#include "app/model/param_store.h"
#include "app/pages/system/scene_xfer.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fit_label.h"
#include "app/widgets/toggle.h"
#include "platform/linux/scnfile.h"

namespace {

// Lists twelve scenes and runs calls and saves as a watched operation. Both go through
// set_scene_start, which shows the busy text, starts a repeating timer and sends the request; the
// timer then polls a result flag until it can report success or failure, and the overlay closes a
// little later. The timer's existence doubles as the mark that an operation is in progress, and it
// blocks a second one. The page pointer, the watch and the key lock are kept outside the page
// record, so the panel keys can call and save without a page. Scene numbers start at 1, row
// indexes at 0.
constexpr int16_t SET_SCENE_PAGE_PAD = 24;
constexpr int16_t SET_SCENE_ROW_GAP = 2;
constexpr int16_t SET_SCENE_COL_GAP = 24;
constexpr int16_t SET_SCENE_LIST_GAP = 3;
constexpr int16_t SET_SCENE_ITEM_GAP = 8;
constexpr int16_t SET_SCENE_ITEM_PAD = 4;
constexpr int16_t SET_SCENE_ITEM_RADIUS = 4;
constexpr int16_t SET_SCENE_BUTTON_GAP = 8;
constexpr int16_t SET_SCENE_BUTTON_H = 64;
constexpr uint32_t SET_SCENE_LOCK_SCHEME = 1;
constexpr int32_t SET_SCENE_TOAST_PX = 24;
constexpr uint32_t SET_SCENE_HINT_MS = 1500;
constexpr int32_t SET_SCENE_TEXT_SIZE = 64;

const widget_class_t set_scene_row_class = {"set_scene_row", 200, 40};

// Becomes null by itself when the page widget is destroyed, so set_scene_rec then returns null
// instead of a stale record.
QPointer<QWidget> set_scene_page;
// Non-null exactly while a call or save is being watched. Starting another one, renaming and
// hiding the overlay all test it.
QPointer<QTimer> set_scene_result;
int32_t set_scene_result_ticks = 0;
// Kept here rather than in the record, so the lock holds when the page does not exist;
// set_scene_enter copies it to the button.
bool scene_key_lock = false;

void set_scene_busy_text(const char *text, uint16_t color)
{
    QLabel *label = busy_get_label();
    if (!label)
        return;
    ui_set_text_color(label, color);
    label->setText(QString::fromUtf8(text));
}

// Ignores a null record and an index out of range, which lets the key functions call it when there
// is no page.
void set_scene_select_row(set_scene_t *rec, int32_t index)
{
    if (rec && index >= 0 && index < SET_SCENE_ROWS)
        choice_group_select(rec->group.get(), rec->rows[static_cast<size_t>(index)].row);
}

// The selected scene (1-12), 0 when no row is checked.
uint8_t set_scene_selected(const set_scene_t *rec)
{
    for (int32_t i = 0; i < SET_SCENE_ROWS; ++i)
        if (ui_is_checked(rec->rows[static_cast<size_t>(i)].row))
            return static_cast<uint8_t>(i + 1);
    return 0;
}

// Watches a call or save: decides after min_ticks with ok, fails at SET_SCENE_FAIL_TICKS.
void set_scene_result_tick(int32_t min_ticks, uint8_t ok, const char *ok_text, const char *fail_text)
{
    // n counts the ticks before this one, so the first tick sees 0. With a min_ticks of 3, for
    // example, an ok is accepted on the fourth tick at the earliest.
    const int32_t n = set_scene_result_ticks++;
    const char *result = nullptr;
    uint16_t color = SET_SCENE_OK_COLOR;
    // Success is tested first, so an ok that is seen on the tick of the time limit still counts.
    if (n >= min_ticks && ok) {
        result = ok_text;
    } else if (n >= SET_SCENE_FAIL_TICKS) {
        result = fail_text;
        color = SET_SCENE_FAIL_COLOR;
    }
    // No decision yet: the timer keeps running and the text stays.
    if (!result)
        return;
    set_scene_busy_text(i18n_get_text(result), color);
    // Deleting the timer also clears the QPointer. This ends the watch, without which
    // set_scene_popup_hide_cb would return early and leave the overlay open.
    delete set_scene_result;
    delay_call([](void *, void *) { set_scene_popup_hide_cb(); }, nullptr, nullptr, SET_SCENE_POPUP_MS);
}

void set_scene_start(uint8_t scene, const char *fmt, void (*tick_cb)(), void (*send)(uint32_t))
{
    // One operation at a time: a request made during a running watch is dropped without a message.
    if (set_scene_result)
        return;
    char text[SET_SCENE_TEXT_SIZE];
    // The translated text must keep its single %d; scene 5 gives "CALLING SCENE 5...". Longer
    // texts are cut to the buffer.
    std::snprintf(text, sizeof text, i18n_get_text(fmt), scene);
    set_scene_busy_text(text, UI_COLOR_WHITE);
    set_scene_result_ticks = 0;
    // The parent is the application, not the page, so the watch reaches its result even if the
    // page is destroyed meanwhile.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(static_cast<int>(SET_SCENE_RESULT_PERIOD_MS));
    QObject::connect(timer, &QTimer::timeout, timer, tick_cb);
    timer->start();
    // Set before send, so code reached from the request already finds the watch in progress.
    set_scene_result = timer;
    send(scene);
    // The overlay is optional; without it the request is sent and watched all the same.
    if (busy_overlay) {
        busy_overlay->show();
        busy_overlay->raise();
    }
}

void set_scene_rename_done_cb(QWidget *, uint16_t, uint8_t scene, void *user, const char *text)
{
    auto *rec = static_cast<set_scene_t *>(user);
    // The number indexes the rows below, so 0 and values above 12 must be stopped here.
    if (scene < 1 || scene > SET_SCENE_ROWS)
        return;
    names_scene_set(scene, text);
    // Reads the name back from the store, so the row shows what was kept rather than what was
    // typed.
    rec->rows[scene - 1u].name->setText(QString::fromUtf8(names_scene_get(scene)));
}

void set_scene_button_cb(set_scene_t *rec, QWidget *btn)
{
    // Handled before the selection test, because the lock works without a selected scene.
    if (btn == rec->lock) {
        // The flag is flipped here, while the button flips itself on the click. The two stay equal
        // because set_scene_enter and set_scene_set_key_lock set the button from the flag.
        scene_key_lock = !scene_key_lock;
        req_kv_write(scene_key_lock ? "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=ON" : "CMD=SCENEKEYLOCK\nSCENEKEYLOCK=OFF");
        return;
    }
    const uint8_t scene = set_scene_selected(rec);
    if (!scene) {
        toast_show(i18n_get_text("Please select a scene!"), SET_SCENE_HINT_COLOR, SET_SCENE_HINT_MS,
                   res_font_get(SET_SCENE_TOAST_PX, false), false);
        return;
    }
    if (btn == rec->rename) {
        // No renaming while a call or save is being watched.
        if (set_scene_result)
            return;
        // The scene number shares the flags word with the option bits. At most 12, it needs the
        // four lowest bits, which the options must leave free.
        textentry_open(set_scene_rename_done_cb, nullptr, rec->rows[scene - 1u].name_box, 0xFFFF,
                       TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY | scene, rec, names_scene_get(scene));
    } else if (btn == rec->call) {
        set_scene_call(scene);
    } else if (btn == rec->save) {
        set_scene_save(scene);
    } else if (btn == rec->import_btn) {
        // Import and export exclude each other as well as themselves: either is refused while a
        // transfer runs or the file code is busy.
        if (scene_xfer_running(&rec->xfer) || scnfile_busy())
            return;
        // The target is stored before the import starts, since the poll timer set up in
        // set_scene_enter works later on this same xfer record.
        rec->xfer.scene = scene;
        scnfile_take_import_text();
        scnfile_import_start();
    } else if (btn == rec->export_btn) {
        if (scene_xfer_running(&rec->xfer) || scnfile_busy())
            return;
        rec->xfer.scene = scene;
        set_scene_export_start(&rec->xfer);
    }
}

// Clicks lead to set_scene_button_cb, which compares the button with the record's fields. The
// caller must therefore store the returned pointer in the right field.
toggle_t *set_scene_add_button(set_scene_t *rec, QWidget *column, const char *key)
{
    toggle_t *btn = toggle_create(column);
    ui_set_bg(btn, SET_SCENE_ROW_BG, UI_OPA_COVER);
    ui_set_border(btn, 0, 0, UI_OPA_TRANSP);
    ui_set_size(btn, UI_PCT(100), SET_SCENE_BUTTON_H);
    button_set_text(btn, i18n_get_text(key));
    QObject::connect(btn, &widget_base_t::short_clicked, btn, [rec, btn] { set_scene_button_cb(rec, btn); });
    return btn;
}

// A row's number ("%d)"), as wide as the widest of the twelve, so that the names start in one
// column.
class set_scene_num_t : public QLabel {
public:
    using QLabel::QLabel;
    // Measures "1)" to "12)" in the current font and takes the widest for each row, so a change of
    // font needs no new constant. The height is that of the ordinary label.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        int widest = 0;
        for (int32_t i = 1; i <= SET_SCENE_ROWS; ++i)
            widest = std::max(widest, fm.size(0, QStringLiteral("%1)").arg(i)).width());
        const QMargins m = contentsMargins();
        return {widest + m.left() + m.right(), QLabel::sizeHint().height()};
    }
    // Without this the layout could squeeze a number below the common width and shift its name.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

void set_scene_build_row(set_scene_t *rec, QWidget *list, int32_t i)
{
    set_scene_row_t &r = rec->rows[static_cast<size_t>(i)];
    r.row = new widget_base_t(list, &set_scene_row_class);
    ui_set_size(r.row, UI_PCT(100), UI_SIZE_UNSET);
    // The rows grow alike, so the twelve share the height of the list.
    ui_set_grow(r.row, 1);
    ui_set_bg(r.row, SET_SCENE_ROW_BG, UI_OPA_COVER);
    ui_set_radius(r.row, SET_SCENE_ITEM_RADIUS);
    // A 1-pixel border in the theme's colour.
    const ui_look_t theme = ui_style(r.row)->main;
    ui_set_border(r.row, 1, theme.border_color, theme.border_opa);
    ui_set_active_bg(r.row, SET_SCENE_ROW_ACTIVE_BG);
    ui_set_active_border(r.row, SET_SCENE_ROW_ACTIVE_BORDER, UI_OPA_COVER);
    ui_set_pad_sides(r.row, SET_SCENE_ITEM_PAD, SET_SCENE_ITEM_PAD, 0, 0);
    ui_set_flex(r.row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_SCENE_ITEM_GAP);
    char num[16];
    std::snprintf(num, sizeof num, "%d)", i + 1);
    r.num = new set_scene_num_t(QString::fromUtf8(num), r.row);
    ui_set_text_color(r.num, UI_COLOR_WHITE);
    // Lets a tap on the number reach the row beneath, which is what selects the scene. The name
    // box does the same, and in Qt this covers the label inside it too.
    r.num->setAttribute(Qt::WA_TransparentForMouseEvents);
    r.num->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r.name_box = ui_box_create(r.row);
    ui_set_box(r.name_box, -1, UI_PCT(100), 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(r.name_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    r.name_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A name too long for the row ends with an ellipsis.
    r.name = new fit_label_t(r.name_box);
    ui_set_text_color(r.name, UI_COLOR_WHITE);
    ui_set_size(r.name, UI_PCT(100), UI_SIZE_UNSET);
}

void set_scene_create(QWidget *page, int32_t)
{
    set_scene_t *rec = page_record_new<set_scene_t>(page);
    if (!rec)
        return;
    set_scene_page = page;
    rec->page = page;
    rec->xfer.page = page;
    ui_set_pad(page, SET_SCENE_PAGE_PAD);
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    QWidget *panel = ui_box_create(page);
    ui_set_box(panel, UI_PCT(65), UI_PCT(100), 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(SET_SCENE_ROW_GAP);
    grid->setHorizontalSpacing(SET_SCENE_COL_GAP);

    rec->title = new QLabel(QString::fromUtf8(i18n_get_text("Local Scene")), panel);
    ui_set_text_color(rec->title, UI_COLOR_WHITE);
    rec->title->setAlignment(Qt::AlignCenter);
    grid->addWidget(rec->title, 0, 0);

    QWidget *list = ui_box_create(panel);
    ui_set_box(list, UI_SIZE_UNSET, UI_SIZE_UNSET, 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(list, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_SCENE_LIST_GAP);
    for (int32_t i = 0; i < SET_SCENE_ROWS; ++i)
        set_scene_build_row(rec, list, i);
    grid->addWidget(list, 1, 0);

    QWidget *buttons = ui_box_create(panel);
    ui_set_box(buttons, UI_SIZE_UNSET, UI_SIZE_UNSET, 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(buttons, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_SCENE_BUTTON_GAP);
    rec->rename = set_scene_add_button(rec, buttons, "RENAME");
    rec->call = set_scene_add_button(rec, buttons, "CALL");
    rec->save = set_scene_add_button(rec, buttons, "SAVE");
    rec->import_btn = set_scene_add_button(rec, buttons, "IMPORT");
    rec->export_btn = set_scene_add_button(rec, buttons, "EXPORT");
    rec->lock = set_scene_add_button(rec, buttons, "LOCK MIX1-6");
    // The lock is a lasting state, so a click must leave the button checked or unchecked.
    static_cast<toggle_t *>(rec->lock)->set_click_toggles(true);
    toggle_set_scheme(rec->lock, SET_SCENE_LOCK_SCHEME);
    grid->addWidget(buttons, 1, 1);
    // Spare width is split 3 to 1 between the list and the buttons.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    std::array<QWidget *, SET_SCENE_ROWS> rows{};
    for (int32_t i = 0; i < SET_SCENE_ROWS; ++i)
        rows[static_cast<size_t>(i)] = rec->rows[static_cast<size_t>(i)].row;
    // Needs the rows built above. The group is what set_scene_select_row uses to change the
    // selection.
    rec->group.reset(choice_group_create(rows.data(), SET_SCENE_ROWS));
    choice_group_set_user_data(rec->group.get(), rec);
    // Selecting a row starts nothing by itself; the buttons look up the checked row when they are
    // pressed.
    choice_group_set_cb(rec->group.get(), [](choice_group_t *, QWidget *) {});
}

// Ends the import polling when the page is left; set_scene_enter sets up a new timer when it finds
// none.
void set_scene_leave(QWidget *page)
{
    if (set_scene_t *rec = page_record_get<set_scene_t>(page))
        delete rec->import_poll_timer;
}

int32_t set_scene_enter(QWidget *page)
{
    set_scene_t *rec = page_record_get<set_scene_t>(page);
    if (!rec)
        return 0;
    // Shows the last known lock state at once, before the request below can bring an answer.
    ui_set_checked(rec->lock, scene_key_lock);
    req_kv_read("CMD=SCENEKEYLOCK\nSCENEKEYLOCK=\n");
    param_request(SET_SCENE_PARAM_CURRENT);
    // Uses the value the store holds now. If it changes afterwards, set_scene_param_changed moves
    // the selection.
    const uint16_t current = param_get(SET_SCENE_PARAM_CURRENT);
    // A value outside 1 to 12 leaves the selection as it is.
    if (current >= 1 && current <= SET_SCENE_ROWS)
        set_scene_select_row(rec, current - 1);
    for (int32_t i = 0; i < SET_SCENE_ROWS; ++i)
        rec->rows[static_cast<size_t>(i)].name->setText(QString::fromUtf8(names_scene_get(i + 1)));
    // Entering again without leaving must not start a second poll. The page owns the timer, so it
    // cannot outlive it.
    if (!rec->import_poll_timer) {
        auto *timer = new QTimer(page);
        timer->setInterval(static_cast<int>(SET_SCENE_IMPORT_POLL_MS));
        QObject::connect(timer, &QTimer::timeout, timer, [rec] { set_scene_import_poll(&rec->xfer); });
        timer->start();
        rec->import_poll_timer = timer;
    }
    return 0;
}

void set_scene_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    // Value 5 selects row index 4; other parameters and values beyond the list are ignored.
    if (id == SET_SCENE_PARAM_CURRENT && value >= 1 && value <= SET_SCENE_ROWS)
        set_scene_select_row(page_record_get<set_scene_t>(page), value - 1);
}

// Shows the name handed in, without reading the store.
void set_scene_scene_name_changed(QWidget *page, uint8_t scene, const char *name)
{
    set_scene_t *rec = page_record_get<set_scene_t>(page);
    if (rec && scene >= 1 && scene <= SET_SCENE_ROWS)
        rec->rows[scene - 1u].name->setText(QString::fromUtf8(name));
}

// Gives the call the function type that set_scene_start expects; set_scene_send_save does so for
// saving.
void set_scene_send_call(uint32_t scene)
{
    scene_call(scene);
}

void set_scene_send_save(uint32_t scene)
{
    scene_save(scene);
}

} // namespace

const page_desc_t set_scene_page_desc = {
    .id = PAGE_ID_SET_SCENE,
    .name = "set_scene",
    .create = set_scene_create,
    .leave = set_scene_leave,
    .enter = set_scene_enter,
    .param_changed = set_scene_param_changed,
    .scene_name_changed = set_scene_scene_name_changed,
};

set_scene_t *set_scene_rec()
{
    return set_scene_page ? page_record_get<set_scene_t>(set_scene_page) : nullptr;
}

// index is zero-based: 5 selects row 5 and calls scene 6. Returns false, with nothing sent, while
// a watch runs or a call is still pending.
bool set_scene_call_from_key(uint8_t index)
{
    if (set_scene_result || scene_call_pending())
        return false;
    // An index beyond the list has no row to select, but the call below still goes out.
    if (index < SET_SCENE_ROWS)
        set_scene_select_row(set_scene_rec(), index);
    set_scene_call(static_cast<uint8_t>(index + 1));
    return true;
}

// Works like set_scene_call_from_key, but tests for a pending save instead of a pending call.
bool set_scene_save_from_key(uint8_t index)
{
    if (set_scene_result || scene_save_pending())
        return false;
    if (index < SET_SCENE_ROWS)
        set_scene_select_row(set_scene_rec(), index);
    set_scene_save(static_cast<uint8_t>(index + 1));
    return true;
}

void set_scene_call(uint8_t scene)
{
    set_scene_start(scene, "CALLING SCENE %d...", set_scene_call_timer_cb, set_scene_send_call);
}

void set_scene_save(uint8_t scene)
{
    set_scene_start(scene, "SAVING TO SCENE %d...", set_scene_save_timer_cb, set_scene_send_save);
}

// Sets the flag and, if there is a page, its button. Unlike a press of the button it sends no
// request, so a state reported from elsewhere is not sent back.
void set_scene_set_key_lock(uint8_t on)
{
    scene_key_lock = on != 0;
    if (set_scene_t *rec = set_scene_rec())
        ui_set_checked(rec->lock, scene_key_lock);
}

bool is_scene_key_locked()
{
    return scene_key_lock;
}

// Runs on each tick of the watch and passes the flag's present value, so a late success is noticed
// on the next tick.
void set_scene_call_timer_cb()
{
    set_scene_result_tick(SET_SCENE_CALL_MIN_TICKS, scene_call_ok, "CALL SUCCESS!", "CALL FAIL!");
}

void set_scene_save_timer_cb()
{
    set_scene_result_tick(SET_SCENE_SAVE_MIN_TICKS, scene_save_ok, "SAVE SUCCESS!", "SAVE FAIL!");
}

// Breaks off a watch without showing a result. The timer goes first, because the hide function
// does nothing while a watch exists; deleting a null pointer is harmless.
void set_scene_watch_stop()
{
    delete set_scene_result;
    set_scene_popup_hide_cb();
}

void set_scene_popup_hide_cb()
{
    // The delayed hide of a finished operation may fire after a new one has begun, and it must not
    // close the overlay that the new one is using.
    if (set_scene_result)
        return;
    if (QLabel *label = busy_get_label())
        label->clear();
    if (busy_overlay)
        busy_overlay->hide();
}

// Null when no call or save is being watched.
QTimer *set_scene_result_timer()
{
    return set_scene_result;
}
