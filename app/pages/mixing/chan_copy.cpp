// Channel copy and paste: copy mode, its blinking LED and badge, the paste through the
// channel copiers and the user messages.
#include "app/pages/mixing/chan_copy.h"

#include <QPointer>

#include <cstdio>
#include <memory>

#include "app/model/chan.h"
#include "app/model/chan_copier.h"
#include "app/protocol/surface_out.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"

namespace {

// State of copy mode; it outlives every page.
int32_t copy_type = COPY_TYPE_NONE;   // COPY_TYPE_*, COPY_TYPE_NONE outside copy mode
int32_t copy_source = -1;             // source index within its type, -1 none
// Held by the pointer alone, with no parent widget, so a page being destroyed does not stop the
// blinking.
std::unique_ptr<QTimer> copy_led_timer;   // empty outside copy mode
uint8_t copy_led_phase = 1;               // value LED 53 takes at the next blink
std::unique_ptr<QTimer> copy_badge_timer; // empty outside copy mode
// A QPointer becomes null by itself if the badge is deleted along with its screen, so a test of it
// is reliable.
QPointer<QWidget> copy_badge;             // on the active screen; null outside copy mode
QPointer<QLabel> copy_badge_label;

constexpr int16_t COPY_BADGE_PAD = 8;
constexpr int16_t COPY_BADGE_PAD_HOR = 16;
// 153 of 255, which is 60 percent.
constexpr uint8_t COPY_BADGE_BG_OPA = 153;
constexpr int16_t COPY_BADGE_RADIUS = 6;
constexpr int16_t COPY_BADGE_TOP = 8;
constexpr int32_t COPY_BADGE_SHIFT_X = -32;
constexpr int32_t COPY_BADGE_FONT_PX = 14;
// Room for the longest label an int can give: AUX, a sign, ten digits and the closing zero make 15
// bytes.
constexpr int32_t COPY_BADGE_TEXT_SIZE = 16;
constexpr const char *COPY_BADGE_ICON = "res/setting/png_icon_copy.png";

// Label format of each copy type; empty for any other.
const char *copy_badge_format(int32_t type)
{
    switch (type) {
    case COPY_TYPE_INPUT:
        return "CH%d";
    case COPY_TYPE_FX:
        return "FX%d";
    case COPY_TYPE_BUS:
        return "AUX%d";
    default:
        return "";
    }
}

// Content-sized, at the top middle of the screen, 32 px left of centre.
void copy_badge_place()
{
    // The size must be settled before the width is used. On a screen 1280 wide, a badge 100 wide
    // goes to (1280 - 100) / 2 - 32 = 558.
    copy_badge->adjustSize();
    const QWidget *screen = copy_badge->parentWidget();
    copy_badge->move((screen->width() - copy_badge->width()) / 2 + COPY_BADGE_SHIFT_X, COPY_BADGE_TOP);
    copy_badge->raise();
}

void copy_badge_create()
{
    // The parent is the screen, not a page, so the badge stays when the page below it changes.
    QWidget *badge = ui_box_create(window_screen());
    ui_set_box(badge, UI_SIZE_CONTENT, UI_SIZE_CONTENT, COPY_BADGE_PAD, COPY_BADGE_BG_OPA, UI_COLOR_BLACK,
               COPY_BADGE_RADIUS, 1);
    ui_set_pad_sides(badge, COPY_BADGE_PAD_HOR, COPY_BADGE_PAD_HOR, COPY_BADGE_PAD, COPY_BADGE_PAD);
    ui_set_floating(badge, true);
    // Touches pass through to whatever lies under the badge.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_flex(badge, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    auto *icon = new QLabel(badge);
    icon->setPixmap(res_pixmap_recolor(res_path(COPY_BADGE_ICON), UI_COLOR_GREEN, UI_OPA_COVER));
    auto *label = new QLabel(badge);
    label->setTextFormat(Qt::PlainText);
    label->setFont(*res_font_get(COPY_BADGE_FONT_PX, false));
    ui_set_text_color(label, UI_COLOR_GREEN);

    copy_badge = badge;
    copy_badge_label = label;
    badge->show();
}

void copy_badge_set_text()
{
    char text[COPY_BADGE_TEXT_SIZE] = "";
    const char *fmt = copy_badge_format(copy_type);
    // Sources count from 0 and labels from 1, so source 0 of the inputs reads CH1. An unknown type
    // has an empty format and leaves the text empty.
    if (fmt[0])
        std::snprintf(text, sizeof text, fmt, copy_source + 1);
    copy_badge_label->setText(QString::fromUtf8(text));
    // The new text may change the badge's width, so it is centred again each time.
    copy_badge_place();
}

// Returns a repeating timer that is already running; its first call comes after ms, not at once.
// Resetting the returned pointer stops it.
std::unique_ptr<QTimer> copy_timer_create(uint32_t ms, void (*cb)())
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(static_cast<int>(ms));
    QObject::connect(timer.get(), &QTimer::timeout, cb);
    timer->start();
    return timer;
}

} // namespace

// May be called while copy mode is on: the new source replaces the old one, and running timers and
// an existing badge are kept. The type and source must be stored before the badge text, which is
// made from them.
void copy_begin(int32_t type, int32_t source)
{
    copy_type = type;
    copy_source = source;
    if (!copy_led_timer)
        copy_led_timer = copy_timer_create(COPY_LED_MS, copy_led_timer_cb);
    if (!copy_badge_timer)
        copy_badge_timer = copy_timer_create(COPY_BADGE_MS, copy_badge_timer_cb);
    if (!copy_badge)
        copy_badge_create();
    copy_badge_set_text();
}

void copy_cancel()
{
    // The timer goes before the LED is switched off, so no later blink can light it again.
    copy_led_timer.reset();
    copy_type = COPY_TYPE_NONE;
    copy_source = -1;
    surface_led_update(COPY_LED, false);
    copy_badge_timer.reset();
    // Deleting null is harmless, so this may run outside copy mode. The label is a child of the
    // badge and goes with it, and both QPointers then read null.
    delete copy_badge.data();
}

copy_view_t copy_get_view()
{
    // Plain pointers without ownership: they are good only until copy mode ends.
    return {copy_badge.data(), copy_badge_label.data(), copy_led_timer.get(), copy_badge_timer.get(), copy_led_phase};
}

void copy_get_state(int32_t *type, int32_t *source)
{
    *type = copy_type;
    *source = copy_source;
}

void copy_paste(int32_t type, int32_t dest)
{
    // The second test matters outside copy mode, where a call with COPY_TYPE_NONE would otherwise
    // match.
    if (type != copy_type || copy_type == COPY_TYPE_NONE)
        return;
    // Pasting onto the source itself skips the copiers and the paste LED but still ends copy mode.
    if (dest != copy_source) {
        const auto d = static_cast<uint8_t>(dest);
        const auto s = static_cast<uint8_t>(copy_source);
        switch (type) {
        case COPY_TYPE_INPUT:
            // The copiers take the destination first and the source second; swapping them would
            // overwrite the source channel.
            set_copy_input_channel(d, s);
            break;
        case COPY_TYPE_FX:
            set_copy_fx_return(d, s);
            break;
        case COPY_TYPE_BUS:
            set_copy_output_bus(d, s);
            break;
        default:
            break;
        }
        surface_led_update(COPY_PASTE_LED, true);
        // The LED goes off through a delayed call of its own, so ending copy mode just below does
        // not cut it short.
        delay_call(copy_led54_off_cb, nullptr, nullptr, COPY_PASTE_LED_MS);
    }
    // Clears the type and source, so it has to follow the code that uses them. It also means one
    // copy serves one paste.
    copy_cancel();
    toast_show(i18n_get_text("COPY DONE!"), UI_COLOR_GREEN, COPY_TOAST_MS, res_font_get(COPY_TOAST_FONT_PX, false),
               false);
}

// Only shows the message; the callers end copy mode themselves.
void copy_stereo_refused()
{
    toast_show(i18n_get_text("Stereo copying is unsupported!"), UI_COLOR_RED, COPY_TOAST_MS,
               res_font_get(COPY_TOAST_FONT_PX, false), true);
}

void copy_led_timer_cb()
{
    surface_led_update(COPY_LED, copy_led_phase != 0);
    copy_led_phase = copy_led_phase ? 0 : 1;
}

void copy_badge_timer_cb()
{
    // isHidden reads the badge's own flag, so the blink keeps alternating even while a parent is
    // not visible.
    if (copy_badge)
        copy_badge->setVisible(copy_badge->isHidden());
}

void copy_led54_off_cb(void *, void *)
{
    surface_led_update(COPY_PASTE_LED, false);
}

void copy_editor_copy(int32_t chan_type, int32_t index)
{
    int32_t type = 0;
    int32_t source = -1;
    copy_get_state(&type, &source);
    // A second press of copy on the source channel switches copy mode off. The channel type is
    // compared with the copy type directly, so the two numberings must agree.
    if (type == chan_type && source == index) {
        copy_cancel();
        return;
    }
    // A stereo channel is refused as a source, and any copy already under way is dropped with it.
    if (chan_has_partner(static_cast<uint8_t>(chan_type), static_cast<uint8_t>(index))) {
        copy_stereo_refused();
        copy_cancel();
        return;
    }
    copy_begin(chan_type, index);
}

void copy_editor_paste(int32_t chan_type, int32_t index)
{
    int32_t type = 0;
    int32_t source = -1;
    copy_get_state(&type, &source);
    // Pressing paste on a channel of another type, or on the source, does nothing and leaves copy
    // mode on, so the user can still go to a fitting channel.
    if (type != chan_type || source == index)
        return;
    // The source was checked when copying began; this checks the destination, which must not be
    // stereo either.
    if (chan_has_partner(static_cast<uint8_t>(chan_type), static_cast<uint8_t>(index))) {
        copy_stereo_refused();
        copy_cancel();
        return;
    }
    copy_paste(chan_type, index);
}

// Entry point for the editor's keys; any key other than copy and paste is ignored.
void copy_editor_key(int32_t chan_type, int32_t index, int32_t key)
{
    if (key == COPY_KEY_COPY)
        copy_editor_copy(chan_type, index);
    else if (key == COPY_KEY_PASTE)
        copy_editor_paste(chan_type, index);
}
