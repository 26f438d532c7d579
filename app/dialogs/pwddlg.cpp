// The change-password dialog: three masked fields, the length and space checks, and the
// CHGPWD command built from the current and the new password.
#include "app/dialogs/pwddlg.h"

#include <QLabel>
#include <QPointer>

#include <array>
#include <cstdio>
#include <cstring>

#include "app/protocol/request.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/secret_field.h"
#include "platform/linux/window.h"

namespace {

// The values index captions, values and pwd alike, so their order is also the order of the rows on
// the screen; COUNT sizes the arrays.
enum pwddlg_field_t : int32_t {
    PWDDLG_FIELD_CURRENT = 0,
    PWDDLG_FIELD_NEW = 1,
    PWDDLG_FIELD_CONFIRM = 2,
    PWDDLG_FIELD_COUNT = 3,
};

constexpr const char *PWDDLG_CAPTIONS[PWDDLG_FIELD_COUNT] = {"Current Password:", "New Password:",
                                                             "Confirm Password:"};
constexpr int16_t PWDDLG_PANEL_PAD = 12;
constexpr int16_t PWDDLG_PANEL_RADIUS = 12;
constexpr int16_t PWDDLG_PANEL_GAP = 16;
constexpr int16_t PWDDLG_ROW_GAP = 8;
constexpr int16_t PWDDLG_CAPTION_W = 200;
constexpr int16_t PWDDLG_BUTTON_ROW_PAD = 8;
constexpr int16_t PWDDLG_BUTTON_GAP = 24;
constexpr int16_t PWDDLG_BUTTON_H = 48;
constexpr int32_t PWDDLG_TITLE_PX = 24;
constexpr int32_t PWDDLG_TOAST_PX = 20;
constexpr int32_t PWDDLG_CMD_SIZE = 64;

// Filled by pwddlg_build. root turns null when its widget tree is destroyed, which makes the next
// pwddlg_open build again; the raw pointers are usable only while root is set.
struct pwddlg_t {
    QPointer<QWidget> root;
    QLabel *title;
    std::array<QLabel *, PWDDLG_FIELD_COUNT> captions;
    std::array<secret_field_t *, PWDDLG_FIELD_COUNT> values;
    QWidget *ok;
    QWidget *cancel;
    // The typed passwords, one zero-filled buffer per field. The masked labels do not serve as
    // their source: pwddlg_send reads these.
    std::array<std::array<char, PWDDLG_BUF_SIZE>, PWDDLG_FIELD_COUNT> pwd;
};

pwddlg_t pwddlg{};

void pwddlg_toast(const char *key)
{
    toast_show(i18n_get_text(key), PWDDLG_ERROR_COLOR, PWDDLG_TOAST_MS, res_font_get(PWDDLG_TOAST_PX, false), true);
}

// Maps a widget to its field index by comparing pointers; -1 means it is none of the three, such
// as a button.
int32_t pwddlg_field_of(QWidget *obj)
{
    for (int32_t i = 0; i < PWDDLG_FIELD_COUNT; ++i)
        if (pwddlg.values[i] == obj)
            return i;
    return -1;
}

// Stores an entry that passes both checks. A rejected one leaves the field's earlier password and
// mask in place, so the user can simply edit again.
void pwddlg_entry_done_cb(QWidget *obj, uint16_t, uint8_t, void *, const char *text)
{
    const int32_t field = pwddlg_field_of(obj);
    if (field < 0)
        return;
    const size_t len = std::strlen(text);
    // The length is tested before the spaces, so an entry that breaks both rules gets the length
    // message only. This test also keeps the memcpy below within the 12-byte buffer.
    if (len > static_cast<size_t>(PWDDLG_MAX_LEN)) {
        pwddlg_toast("Password length must not exceed 8 characters.");
        return;
    }
    if (std::strchr(text, ' ')) {
        pwddlg_toast("Password cannot contain spaces.");
        return;
    }
    // Zeroing first supplies the NUL that memcpy leaves out and removes the tail of a longer
    // earlier entry.
    pwddlg.pwd[field].fill(0);
    std::memcpy(pwddlg.pwd[field].data(), text, len);
    // The field is given just the length, not the text.
    secret_field_show(pwddlg.values[field], len);
}

// Compares the new password with its confirmation here; whether the current password is right is
// left to the mixer. On a mismatch nothing is sent and the entries stay. The dialog is not hidden
// after sending either, since the outcome is not known yet.
void pwddlg_send()
{
    if (std::strcmp(pwddlg.pwd[PWDDLG_FIELD_NEW].data(), pwddlg.pwd[PWDDLG_FIELD_CONFIRM].data()) != 0) {
        pwddlg_toast("Passwords do not match. Please try again.");
        return;
    }
    char cmd[PWDDLG_CMD_SIZE];
    // Two 8-byte passwords make 39 characters and the NUL, 40 of the 64 bytes. The confirmation is
    // not part of the command.
    std::snprintf(cmd, sizeof cmd, "CMD=CHGPWD\nPWD=%s\nNEWPWD=%s", pwddlg.pwd[PWDDLG_FIELD_CURRENT].data(),
                  pwddlg.pwd[PWDDLG_FIELD_NEW].data());
    req_kv_write(cmd);
}

// Shared by both buttons and the three fields; a tap on a field opens its editor, which reports
// back to pwddlg_entry_done_cb.
void pwddlg_button_cb(QWidget *obj)
{
    if (obj == pwddlg.ok)
        pwddlg_send();
    else if (obj == pwddlg.cancel)
        pwddlg.root->hide();
    else if (const int32_t field = pwddlg_field_of(obj); field >= 0)
        secret_field_edit(pwddlg.values[field], pwddlg_entry_done_cb);
}

// Growing with equal weight lets the buttons of a row share its width, so no width is set here.
QWidget *pwddlg_add_button(QWidget *row, const char *key)
{
    button_t *btn = button_create(row);
    button_set_text(btn, i18n_get_text(key));
    ui_set_height(btn, PWDDLG_BUTTON_H);
    ui_set_grow(btn, 1);
    QObject::connect(btn, &widget_base_t::short_clicked, btn, [btn] { pwddlg_button_cb(btn); });
    return btn;
}

// Needs a non-null parent, which pwddlg_open checks. It leaves the buffers alone, as pwddlg_open
// clears them after building.
void pwddlg_build(QWidget *parent)
{
    QWidget *root = ui_box_create(parent);
    ui_set_floating(root, true);
    // The root covers the whole parent but is transparent, so the page stays visible around the
    // half-size panel.
    ui_set_box(root, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(root, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    // Clicks beside the panel land on this root and stop here instead of reaching the parent.
    root->setAttribute(Qt::WA_NoMousePropagation);
    window_modal_mark(root);
    pwddlg.root = root;

    QWidget *panel = ui_box_create(root);
    ui_set_box(panel, UI_PCT(50), UI_PCT(50), PWDDLG_PANEL_PAD, UI_OPA_COVER, PWDDLG_PANEL_BG, PWDDLG_PANEL_RADIUS, 0);
    ui_set_flex(panel, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                PWDDLG_PANEL_GAP);

    pwddlg.title = new QLabel(QString::fromUtf8(i18n_get_text("Change Password")), panel);
    ui_set_text_color(pwddlg.title, UI_COLOR_WHITE);
    pwddlg.title->setFont(*res_font_get(PWDDLG_TITLE_PX, false));

    for (int32_t i = 0; i < PWDDLG_FIELD_COUNT; ++i) {
        QWidget *row = ui_box_create(panel);
        ui_set_box(row, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
        ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                    PWDDLG_ROW_GAP);
        pwddlg.captions[i] = new QLabel(QString::fromUtf8(i18n_get_text(PWDDLG_CAPTIONS[i])), row);
        ui_set_text_color(pwddlg.captions[i], UI_COLOR_WHITE);
        // One fixed caption width makes the three fields start at the same x, whatever the length
        // of the caption; the field takes the rest of the row.
        ui_set_width(pwddlg.captions[i], PWDDLG_CAPTION_W);
        pwddlg.values[i] = secret_field_create(row, pwddlg_button_cb);
        ui_set_grow(pwddlg.values[i], 1);
    }

    QWidget *buttons = ui_box_create(panel);
    ui_set_box(buttons, UI_PCT(100), UI_SIZE_CONTENT, PWDDLG_BUTTON_ROW_PAD, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(buttons, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                PWDDLG_BUTTON_GAP);
    pwddlg.ok = pwddlg_add_button(buttons, "Change Password");
    pwddlg.cancel = pwddlg_add_button(buttons, "Cancel");
}

} // namespace

void pwddlg_open(QWidget *parent)
{
    // The parent matters only while no dialog exists: later calls reuse the one already built,
    // even with another parent or null.
    if (!pwddlg.root) {
        if (!parent)
            return;
        pwddlg_build(parent);
    }
    // Labels and buffers are cleared on each opening, so nothing typed before a Cancel can be sent
    // later.
    for (QLabel *value : pwddlg.values)
        value->clear();
    for (auto &buf : pwddlg.pwd)
        buf.fill(0);
    pwddlg.root->show();
    pwddlg.root->raise();
}

// Hiding keeps the widgets and the typed entries; the next pwddlg_open clears those.
void pwddlg_close()
{
    if (pwddlg.root)
        pwddlg.root->hide();
}
