// Toast, busy overlay, model-mismatch notice and delayed calls.
#include "app/ui/overlay.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

// Puts messages and covering layers over the rest of the interface. The toast is built on first
// use and then reused: toast_show_at refills toast_state, and toast_timer_cb polls the clock until
// the time is up. busy_create prepares the busy overlay hidden, for other code to show, while the
// mismatch notice is built when first asked for. delay_call and delay_call_for run a callback once
// from the event loop. The layers are held by QPointers, so one destroyed with its window reads as
// null and not as a stale address.
QPointer<QWidget> busy_overlay;

namespace {

// The busy overlay's label; it goes with the overlay.
QPointer<QLabel> busy_label;

// label and timer are children of holder, so these plain pointers are valid only while holder is
// non-null; test it before using them.
struct toast_state_t {
    QPointer<QWidget> holder;
    QLabel *label;
    uint32_t timeout;
    uint32_t start_tick;
    QTimer *timer;
};

toast_state_t toast_state{};

// Spinner of the busy overlay: an arc that turns once per BUSY_SPINNER_TURN_MS over its track.
constexpr int32_t BUSY_SPINNER_SIZE = 130;
constexpr int32_t BUSY_SPINNER_WIDTH = 12;
constexpr uint16_t BUSY_SPINNER_TRACK = UI_COLOR_GREY_89;
constexpr uint16_t BUSY_SPINNER_ARC = UI_COLOR_BLUE;

class busy_spinner : public QWidget {
public:
    explicit busy_spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(BUSY_SPINNER_SIZE, BUSY_SPINNER_SIZE);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        turn.setStartValue(0);
        turn.setEndValue(360);
        turn.setDuration(static_cast<int>(BUSY_SPINNER_TURN_MS));
        // -1 repeats until stopped. 0 and 360 are the same angle, so the arc does not jump when a
        // turn starts over.
        turn.setLoopCount(-1);
        QObject::connect(&turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    // The animation follows visibility, so a hidden overlay causes no repaints.
    void showEvent(QShowEvent *) override { turn.start(); }
    void hideEvent(QHideEvent *) override { turn.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen stroke is centred on its path. Insetting the ring by half the pen width, 6 of 12,
        // keeps the stroke inside the widget.
        const qreal half = BUSY_SPINNER_WIDTH / 2.0;
        const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(QPen(ui_color(BUSY_SPINNER_TRACK), BUSY_SPINNER_WIDTH, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(ring);
        p.setPen(QPen(ui_color(BUSY_SPINNER_ARC), BUSY_SPINNER_WIDTH, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise in 1/16 degree; the arc turns clockwise.
        const int start = -turn.currentValue().toInt() * 16;
        // The negative span draws clockwise from start. At a turn of 90, start is -1440, which is
        // the six o'clock position.
        p.drawArc(ring, start, -BUSY_SPINNER_ARC_DEG * 16);
    }

private:
    QVariantAnimation turn;
};

constexpr uint8_t NOTICE_BG_OPA = 204;
constexpr int16_t NOTICE_PAD = 32;
constexpr int16_t NOTICE_RADIUS = 8;
constexpr uint16_t NOTICE_BORDER_COLOR = UI_COLOR_GREY_38;
constexpr uint16_t NOTICE_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int32_t NOTICE_FONT_PX = 24;
// This text is also the key given to i18n_get_text. A change here must be repeated in the key of
// its translated row, or the lookup falls back to the English.
constexpr const char *NOTICE_TEXT =
    "Your device is experiencing connection issues.\nThis may be due to outdated browser cache.\nYou can clear "
    "your browser cache and try reconnecting to resolve this problem.";

QPointer<QWidget> notice;

void toast_build(const QFont *font)
{
    QWidget *holder = ui_box_create(window_get());
    window_layer_add(holder, WINDOW_LAYER_TOP);
    ui_set_box(holder, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(holder, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    auto *label = new QLabel(holder);
    ui_set_pad_sides(label, TOAST_PAD_HOR, TOAST_PAD_HOR, TOAST_PAD_VER, TOAST_PAD_VER);
    ui_set_bg(label, TOAST_BG_COLOR, UI_OPA_COVER);
    ui_set_border(label, 1, TOAST_BORDER_COLOR, UI_OPA_COVER);
    ui_set_radius(label, TOAST_RADIUS);
    label->setFont(font ? *font : *res_font_get(TOAST_DEFAULT_FONT_PX, false));
    ui_set_size(label, UI_SIZE_CONTENT, UI_SIZE_CONTENT);

    auto *timer = new QTimer(holder);
    timer->setInterval(static_cast<int>(TOAST_TIMER_MS));
    QObject::connect(timer, &QTimer::timeout, holder, &toast_timer_cb);

    toast_state = toast_state_t{holder, label, 0, 0, timer};
}

} // namespace

QWidget *toast_show(const char *text, uint16_t color, uint32_t timeout_ms, const QFont *font, bool modal)
{
    return toast_show_at(TOAST_PLACE_MIDDLE, text, color, timeout_ms, font, modal);
}

QWidget *toast_show_at(toast_place_t place, const char *text, uint16_t color, uint32_t timeout_ms, const QFont *font,
                       bool modal)
{
    // Builds the toast on first use, or again after its holder was destroyed. font matters only in
    // this case.
    if (!toast_state.holder)
        toast_build(font);
    QWidget *holder = toast_state.holder;
    // The box is centred in what the holder's padding leaves: the whole screen, or its lower half.
    const auto top = static_cast<int16_t>(place == TOAST_PLACE_LOW ? holder->height() / 2 : 0);
    // With a holder 800 high, a low toast gets 400 of top padding and is centred at 600; a middle
    // one gets none and is centred at 400.
    ui_set_pad_sides(holder, 0, 0, top, 0);
    ui_set_text_color(toast_state.label, color);
    toast_state.label->setText(QString::fromUtf8(text ? text : ""));
    ui_style_refresh(toast_state.label);
    // A toast shown while another is still up replaces its text and gets its own full time, as the
    // start is taken anew.
    toast_state.timeout = timeout_ms;
    toast_state.start_tick = plat_tick_ms();
    if (!toast_state.timer->isActive())
        toast_state.timer->start();
    holder->show();
    window_layer_raise(holder);
    // Without modal, taps pass through the holder, which covers the whole window, to what lies
    // below. The flag is set on each call because the holder is reused.
    holder->setAttribute(Qt::WA_TransparentForMouseEvents, !modal);
    return holder;
}

void toast_hide()
{
    if (!toast_state.holder)
        return;
    toast_state.holder->hide();
    toast_state.timer->stop();
}

void toast_timer_cb()
{
    if (!toast_state.holder)
        return;
    // The clock is checked once per TOAST_TIMER_MS, so the toast goes at the first check at or
    // after its time-out. A time-out of 0 ends at the first check.
    if (plat_tick_ms() - toast_state.start_tick < toast_state.timeout)
        return;
    toast_state.timeout = 0;
    toast_state.timer->stop();
    toast_state.holder->hide();
}

void busy_create()
{
    busy_overlay = ui_box_create(window_screen());
    ui_set_box(busy_overlay, UI_PCT(100), UI_PCT(100), 0, BUSY_BG_OPA, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(busy_overlay, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                BUSY_GAP);
    ui_set_floating(busy_overlay, true);
    busy_overlay->hide();
    window_modal_mark(busy_overlay);

    // No pointer is kept: the overlay owns the spinner, and showing or hiding the overlay starts
    // or stops it.
    new busy_spinner(busy_overlay);

    busy_label = new QLabel(busy_overlay);
    ui_set_text_color(busy_label, BUSY_LABEL_COLOR);
    ui_set_bg(busy_label, BUSY_LABEL_BG, UI_OPA_COVER);
    ui_set_pad(busy_label, BUSY_LABEL_PAD);
    ui_set_radius(busy_label, BUSY_LABEL_RADIUS);
    ui_set_size(busy_label, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
}

QLabel *busy_get_label()
{
    // Null before busy_create and again once the overlay is destroyed.
    return busy_label;
}

void model_mismatch_notice()
{
    // The notice is built in the language current at the first call and then kept; later calls
    // only show and raise it.
    if (!notice) {
        QWidget *layer = ui_box_create(window_get());
        window_layer_add(layer, WINDOW_LAYER_SYS);
        window_modal_mark(layer);
        ui_set_box(layer, UI_PCT(100), UI_PCT(100), 0, NOTICE_BG_OPA, UI_COLOR_BLACK, 0, 0);
        ui_set_flex(layer, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
        auto *label = new QLabel(QString::fromUtf8(i18n_get_text(NOTICE_TEXT)), layer);
        label->setAlignment(Qt::AlignCenter);
        ui_set_pad(label, NOTICE_PAD);
        ui_set_bg(label, UI_COLOR_BLACK, UI_OPA_COVER);
        ui_set_radius(label, NOTICE_RADIUS);
        ui_set_border(label, 1, NOTICE_BORDER_COLOR, UI_OPA_COVER);
        ui_set_text_color(label, NOTICE_TEXT_COLOR);
        label->setFont(*res_font_get(NOTICE_FONT_PX, false));
        ui_set_size(label, UI_SIZE_CONTENT, UI_SIZE_CONTENT);
        notice = layer;
    }
    notice->show();
    window_layer_raise(notice);
}

void delay_call(delay_call_fn_t fn, void *user_a, void *user_b, uint32_t ms)
{
    // With the application object as context, the call is dropped only if the application goes
    // first.
    delay_call_for(QCoreApplication::instance(), fn, user_a, user_b, ms);
}

void delay_call_for(QObject *context, delay_call_fn_t fn, void *user_a, void *user_b, uint32_t ms)
{
    if (!context || !fn)
        return;
    // If context is destroyed before the time is up, the call never comes. The lambda copies the
    // two pointers, not what they point to, so their targets must live until then. Even with ms 0,
    // fn runs from the event loop, after this function has returned.
    QTimer::singleShot(static_cast<int>(ms), context,
                       [call = delay_call_t{fn, user_a, user_b}] { call.fn(call.user_a, call.user_b); });
}
