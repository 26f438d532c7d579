// The lock dialog and lock screen: one masked password field, the CHGLOCK and FORCELOCK
// commands, and the screen's locked state that the front panel obeys.
#include "app/dialogs/lockdlg.h"

#include <QLabel>
#include <QPointer>

#include <array>
#include <cstdio>
#include <cstring>

#include "app/model/param_store.h"
#include "app/protocol/request.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/secret_field.h"
#include "platform/linux/window.h"

namespace {

constexpr int16_t LOCKDLG_GAP = 16;
constexpr int16_t LOCKDLG_ROW_GAP = 8;
constexpr int16_t LOCKDLG_VALUE_W = 272;
constexpr int16_t LOCKDLG_BUTTON_ROW_PAD = 8;
constexpr int16_t LOCKDLG_BUTTON_GAP = 24;
constexpr int16_t LOCKDLG_BUTTON_W = 160;
constexpr int16_t LOCKDLG_BUTTON_H = 48;
constexpr int32_t LOCKDLG_TOAST_PX = 20;
constexpr int32_t LOCKDLG_CMD_SIZE = 64;

// The raw pointers are set by lockdlg_build and belong to root's widget tree. root is a QPointer,
// so it turns null when that tree is destroyed, and the next lockdlg_open builds a new one.
struct lockdlg_t {
    QPointer<QWidget> root;
    QLabel *caption;
    secret_field_t *value;
    button_t *main_btn;
    QWidget *cancel;
    // The password as typed, kept apart from the masked field. Its longest form, 11 bytes and the
    // NUL, fills the buffer exactly.
    std::array<char, LOCKDLG_BUF_SIZE> pwd;
};

lockdlg_t lockdlg{};
uint8_t ui_locked = 0;

// Takes a finished entry from the field's editor. An entry that is too long leaves the earlier
// password and its mask as they were.
void lockdlg_entry_done_cb(QWidget *obj, uint16_t, uint8_t, void *, const char *text)
{
    if (obj != lockdlg.value)
        return;
    // The length is in bytes, as the buffer is, so a character encoded in two bytes counts twice.
    const size_t len = std::strlen(text);
    if (len > static_cast<size_t>(LOCKDLG_MAX_LEN)) {
        toast_show(i18n_get_text("Password length must not exceed 11 characters."), LOCKDLG_ERROR_COLOR,
                   LOCKDLG_TOAST_MS, res_font_get(LOCKDLG_TOAST_PX, false), true);
        return;
    }
    // memcpy brings no NUL along, so the old bytes must go first: "xyz" copied over "abcdef" would
    // otherwise read as "xyzdef".
    lockdlg.pwd.fill(0);
    std::memcpy(lockdlg.pwd.data(), text, len);
    secret_field_show(lockdlg.value, len);
}

// Changes neither the dialog nor ui_locked: it writes the command and then requests the lock
// parameter, to learn the state the mixer ended up in.
void lockdlg_send(bool lock)
{
    char cmd[LOCKDLG_CMD_SIZE];
    // The longest command, an 11-byte password with OFF, takes 36 characters and the NUL, 37 of
    // the 64 bytes.
    std::snprintf(cmd, sizeof cmd, "CMD=CHGLOCK\nPWD=%s\nLOCK=%s", lockdlg.pwd.data(), lock ? "ON" : "OFF");
    req_kv_write(cmd);
    param_request(LOCKDLG_LOCK_PARAM);
}

void lockdlg_button_cb(QWidget *obj)
{
    if (obj == lockdlg.main_btn) {
        // Cancel's own hidden flag tells the mode: lockdlg_open shows it for locking and hides it
        // for unlocking. Changing its visibility elsewhere would change the command sent here.
        lockdlg_send(!lockdlg.cancel->isHidden());
    } else if (obj == lockdlg.cancel) {
        lockdlg.root->hide();
        ui_locked = 0;
    } else if (obj == lockdlg.value) {
        secret_field_edit(lockdlg.value, lockdlg_entry_done_cb);
    }
}

button_t *lockdlg_add_button(QWidget *row, const char *key)
{
    button_t *btn = button_create(row);
    button_set_text(btn, i18n_get_text(key));
    ui_set_size(btn, LOCKDLG_BUTTON_W, LOCKDLG_BUTTON_H);
    // With the button as context object the connection ends when the button does, so the lambda
    // cannot run with a dangling pointer.
    QObject::connect(btn, &widget_base_t::short_clicked, btn, [btn] { lockdlg_button_cb(btn); });
    return btn;
}

// Builds the widgets once per root and returns false, with nothing created, while there is no
// screen.
bool lockdlg_build()
{
    QWidget *screen = window_screen();
    if (!screen)
        return false;
    QWidget *root = ui_box_create(screen);
    ui_set_floating(root, true);
    ui_set_box(root, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, LOCKDLG_BG, 0, 0);
    ui_set_flex(root, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                LOCKDLG_GAP);
    // Keeps mouse events the dialog does not handle from travelling up to the screen widget behind
    // it.
    root->setAttribute(Qt::WA_NoMousePropagation);
    window_modal_mark(root);
    lockdlg.root = root;

    QWidget *row = ui_box_create(root);
    ui_set_box(row, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                LOCKDLG_ROW_GAP);
    lockdlg.caption = new QLabel(QString::fromUtf8(i18n_get_text("Password:")), row);
    ui_set_text_color(lockdlg.caption, UI_COLOR_WHITE);
    lockdlg.value = secret_field_create(row, lockdlg_button_cb);
    ui_set_size(lockdlg.value, LOCKDLG_VALUE_W, UI_SIZE_CONTENT);

    QWidget *buttons = ui_box_create(root);
    ui_set_box(buttons, UI_SIZE_CONTENT, UI_SIZE_CONTENT, LOCKDLG_BUTTON_ROW_PAD, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(buttons, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                LOCKDLG_BUTTON_GAP);
    lockdlg.main_btn = lockdlg_add_button(buttons, "Lock");
    lockdlg.cancel = lockdlg_add_button(buttons, "Cancel");
    return true;
}

} // namespace

void lockdlg_open(uint8_t lock_mode, uint8_t force)
{
    if (!lockdlg.root && !lockdlg_build())
        return;
    // Every mode starts with an empty field and an empty buffer; both must be cleared, as the
    // field's text and the password are stored separately.
    lockdlg.root->show();
    lockdlg.value->clear();
    lockdlg.pwd.fill(0);
    if (lock_mode && !force) {
        lockdlg.cancel->show();
        button_set_text(lockdlg.main_btn, i18n_get_text("Lock"));
        lockdlg.root->raise();
    } else if (!lock_mode) {
        lockdlg.cancel->hide();
        button_set_text(lockdlg.main_btn, i18n_get_text("Unlock"));
        ui_locked = 1;
        lockdlg.root->raise();
    } else if (!ui_locked) {
        lockdlg.root->raise();
        // Locking from the panel carries no password; ui_locked is set below without waiting for
        // the mixer's answer.
        req_kv_write("CMD=FORCELOCK\nLOCK=ON");
        param_request(LOCKDLG_LOCK_PARAM);
        lockdlg.cancel->hide();
        button_set_text(lockdlg.main_btn, i18n_get_text("Unlock"));
        ui_locked = 1;
    }
}

void lockdlg_close()
{
    if (lockdlg.root)
        lockdlg.root->hide();
    ui_locked = 0;
}

bool is_ui_locked()
{
    return ui_locked != 0;
}
