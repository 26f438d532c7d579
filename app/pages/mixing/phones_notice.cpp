// The headphone-level notice on the app root.
#include "app/pages/mixing/phones_notice.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "app/model/group.h"
#include "app/model/value.h"
#include "app/ui/i18n.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

namespace {

// The box on the app root (NULL until the first show, and again once the app root is gone),
// its label, the held flag and the one-shot hide timer (running only while a hide is due).
QPointer<QWidget> toast_phones_box;
QLabel *toast_phones_label = nullptr;
uint8_t toast_phones_held = 0;
QTimer *toast_phones_timer = nullptr;

constexpr size_t TOAST_PHONES_TEXT_SIZE = 64;

void toast_phones_create()
{
    QWidget *box = ui_box_create(app_root);
    box->setObjectName(QString::fromLatin1(TOAST_PHONES_NAME));
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, TOAST_PHONES_PAD, UI_OPA_COVER, TOAST_PHONES_BG,
               TOAST_PHONES_RADIUS, 1);
    ui_set_floating(box, true);
    ui_set_flex(box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    toast_phones_label = new QLabel(box);
    toast_phones_label->setTextFormat(Qt::PlainText);
    toast_phones_label->setAlignment(Qt::AlignCenter);
    toast_phones_label->setFont(*res_font_get(TOAST_PHONES_FONT_PX, false));
    ui_set_text_color(toast_phones_label, TOAST_PHONES_TEXT_COLOR);
    toast_phones_timer = new QTimer(box);
    toast_phones_timer->setSingleShot(true);
    toast_phones_timer->setInterval(static_cast<int>(TOAST_PHONES_HIDE_MS));
    QObject::connect(toast_phones_timer, &QTimer::timeout, box, toast_phones_timer_cb);
    toast_phones_box = box;
}

// Sizes the box to its text and puts it in the middle of the app root, above its other children.
void toast_phones_center()
{
    QWidget *box = toast_phones_box;
    box->adjustSize();
    const QWidget *parent = box->parentWidget();
    box->move((parent->width() - box->width()) / 2, (parent->height() - box->height()) / 2);
    box->raise();
}

void toast_phones_stop_timer()
{
    if (toast_phones_box)
        toast_phones_timer->stop();
}

} // namespace

void toast_phones_show()
{
    if (!toast_phones_box) {
        if (!app_root)
            return;
        toast_phones_create();
    }
    char text[TOAST_PHONES_TEXT_SIZE];
    std::snprintf(text, sizeof(text), i18n_get_text("Phone: %s"), param_format(CHAN_PHONES_LEVEL_ID));
    toast_phones_label->setText(QString::fromUtf8(text));
    toast_phones_box->show();
    toast_phones_center();
    if (!toast_phones_held)
        toast_phones_timer->start();
}

void toast_phones_timer_cb()
{
    toast_phones_stop_timer();
    if (toast_phones_box) {
        toast_phones_box->hide();
        toast_phones_held = 0;
    }
}

void toast_phones_hold(uint8_t hold)
{
    toast_phones_held = hold;
    toast_phones_stop_timer();
}

bool toast_phones_is_held()
{
    return toast_phones_held != 0;
}

void toast_phones_hide()
{
    toast_phones_stop_timer();
    if (toast_phones_box) {
        toast_phones_box->hide();
        toast_phones_held = 0;
    }
}
