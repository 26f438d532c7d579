// The one shared text entry: the pending request, the catcher behind the editor, and the
// commit and cancel rules over the native edit box or the keyboard editor.
#include "app/ui/textentry.h"

#include <QPointer>
#include <algorithm>
#include <array>
#include <cstring>

#include "app/ui/kb_editor.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"
#include "platform/linux/editbox.h"
#include "platform/linux/window.h"

namespace {

// Read anew at each step: opening, committing and hiding all address the editor this selects at
// that moment, so it must keep its value while an entry is open.
bool textentry_use_kb = false;

constexpr uint8_t TEXTENTRY_DIM_OPA = 178;
// Bits passed on to the callback; the two option flags lie above them. Flags 0xC003 reach the
// callback as 3.
constexpr uint16_t TEXTENTRY_FLAGS_LOW = 0x00FF;

const widget_class_t textentry_catcher_class = {"textentry_catcher", WINDOW_WIDTH, WINDOW_HEIGHT};

// The one pending request. The callback is called only while the target widget lives.
struct textentry_req_t {
    textentry_cb_t cb;
    QPointer<QWidget> obj;
    uint16_t id;
    uint16_t flags;
    void *user;
};

// A non-null cb is what marks an entry as open; obj alone says nothing, since it turns null when
// the widget is destroyed.
textentry_req_t textentry_req{};
std::array<char, TEXTENTRY_TEXT_SIZE> textentry_text{};
QPointer<widget_base_t> textentry_catcher;
bool textentry_built = false;
bool textentry_editbox_ok = false;

void textentry_catcher_cb()
{
    if (textentry_req.flags & TEXTENTRY_FLAG_TAP_COMMITS)
        textentry_commit();
    else
        textentry_close();
}

// Needs the catcher to exist, so callers check textentry_built first. The keyboard path also takes
// back the dimming set by textentry_open.
void textentry_hide_editor()
{
    if (textentry_use_kb) {
        kb_editor_hide();
        ui_set_bg(textentry_catcher, UI_COLOR_BLACK, UI_OPA_TRANSP);
    } else {
        editbox_hide();
    }
    textentry_catcher->hide();
}

} // namespace

void textentry_init()
{
    if (textentry_built)
        return;
    QWidget *screen = window_screen();
    // Without a screen nothing is marked as built, so the next call tries again.
    if (!screen)
        return;
    textentry_built = true;
    textentry_catcher = new widget_base_t(screen, &textentry_catcher_class);
    ui_set_floating(textentry_catcher, true);
    ui_set_box(textentry_catcher, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, UI_COLOR_BLACK, -1, 0);
    textentry_catcher->hide();
    QObject::connect(textentry_catcher, &widget_base_t::short_clicked, textentry_catcher, textentry_catcher_cb);
    kb_editor_create(screen);
    textentry_editbox_ok = editbox_create(res_font_get(EDITBOX_FONT_PX, false));
    editbox_set_callbacks(textentry_commit, textentry_close);
}

void textentry_open(textentry_cb_t cb, const QRect *area, QWidget *obj, uint16_t id, uint16_t flags, void *user,
                    const char *text)
{
    textentry_init();
    if (!textentry_built)
        return;
    textentry_catcher->show();
    textentry_catcher->raise();

    // With neither area nor obj this stays a null rectangle, which gives the edit box a width and
    // height of 0.
    QRect r;
    if (area) {
        r = *area;
    } else if (obj) {
        r = obj->rect();
        ui_area_to_abs(obj, &r);
    }
    if (textentry_use_kb) {
        ui_set_bg(textentry_catcher, UI_COLOR_BLACK, TEXTENTRY_DIM_OPA);
        kb_editor_show(id > TEXTENTRY_ID_LAST_NUMBER, text);
    } else {
        // QRect's right and bottom are inclusive, hence the + 1: left 10 and right 109 make a
        // width of 100.
        editbox_show(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1, text);
    }
    // Overwrites the whole previous request, which is how an entry that was still open is dropped
    // without a callback.
    textentry_req = {cb, obj, id, flags, user};
}

void textentry_commit()
{
    if (!textentry_built)
        return;
    if (textentry_use_kb)
        kb_editor_get_text(textentry_text.data(), TEXTENTRY_TEXT_SIZE);
    else
        editbox_get_text(textentry_text.data(), TEXTENTRY_TEXT_SIZE);
    // Closes the gaps in place and ends the string at its new length: "a\r\nb" becomes "a\nb".
    char *end = std::remove(textentry_text.data(), textentry_text.data() + std::strlen(textentry_text.data()), '\r');
    *end = '\0';

    // Tested after the removal, so a text of carriage returns alone counts as empty.
    const bool empty = textentry_text[0] == '\0';
    if (textentry_req.cb && textentry_req.obj && (!empty || (textentry_req.flags & TEXTENTRY_FLAG_ALLOW_EMPTY))) {
        textentry_req.cb(textentry_req.obj, textentry_req.id, static_cast<uint8_t>(textentry_req.flags & TEXTENTRY_FLAGS_LOW),
                         textentry_req.user, textentry_text.data());
    }
    textentry_hide_editor();
    // Cleared only after the callback, during which textentry_is_open still returns true; a second
    // commit then calls nothing.
    textentry_req.cb = nullptr;
}

void textentry_close()
{
    if (!textentry_built)
        return;
    textentry_hide_editor();
    textentry_req.cb = nullptr;
}

void textentry_clear_target()
{
    textentry_init();
    if (!textentry_editbox_ok)
        return;
    // A null obj is enough to block the callback in textentry_commit. cb is kept, so the entry
    // counts as open until textentry_close.
    textentry_req.obj = nullptr;
    textentry_req.id = 0;
    textentry_req.flags = 0;
    textentry_req.user = nullptr;
}

bool textentry_get_use_kb()
{
    return textentry_use_kb;
}

void textentry_set_use_kb(bool on)
{
    textentry_use_kb = on;
}

QWidget *textentry_get_catcher()
{
    return textentry_catcher;
}

bool textentry_is_open()
{
    return textentry_req.cb != nullptr;
}

QWidget *textentry_get_target()
{
    return textentry_req.obj;
}
