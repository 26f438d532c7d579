// set_demo: layout and handlers of the demonstration-mode page.
#include "app/pages/system/set_demo.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/protocol/sync_send.h"
#include "app/ui/i18n.h"
#include "app/ui/ui_util.h"

// Complete link frames: start byte, length, MSG_DEMO, payload 0x13, on, 0, 0, CRC-16/MODBUS
// of the first seven bytes (high byte first).
const set_demo_frame_t SET_DEMO_START_FRAME = {0x80, 0x07, 0x26, 0x13, 0x01, 0x00, 0x00, 0xFC, 0xC7};
// Differs from the start frame in the fifth byte, 0x00 for off, and so in the CRC. The CRC bytes
// are stored, not computed, so a change to any of the first seven bytes needs a new pair.
const set_demo_frame_t SET_DEMO_STOP_FRAME = {0x80, 0x07, 0x26, 0x13, 0x00, 0x00, 0x00, 0x3C, 0x96};

// There is no enter handler, so the button texts stay in the language that was set when the page
// was created.
const page_desc_t set_demo_page_desc = {
    .id = PAGE_ID_SET_DEMO,
    .name = "set_demo",
    .create = set_demo_create,
};

namespace {

constexpr int16_t SET_DEMO_GAP = 16;
constexpr int16_t SET_DEMO_BTN_W = 160;
constexpr int16_t SET_DEMO_BTN_H = 56;

// Needs rec->obj set beforehand, as it is both the button's parent and the context of the click
// connection.
QWidget *set_demo_button(set_demo_t *rec, const char *text, QLabel **label)
{
    auto *btn = new QPushButton(rec->obj);
    ui_set_size(btn, SET_DEMO_BTN_W, SET_DEMO_BTN_H);
    auto *layout = new QHBoxLayout(btn);
    *label = new QLabel(QString::fromUtf8(i18n_get_text(text)), btn);
    (*label)->setAlignment(Qt::AlignCenter);
    (*label)->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(*label);
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    btn->show();
    QObject::connect(btn, &QPushButton::clicked, rec->obj, [rec, btn] { set_demo_button_cb(rec, btn); });
    return btn;
}

} // namespace

void set_demo_create(QWidget *page, int32_t)
{
    set_demo_t *rec = page_record_new<set_demo_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_DEMO_GAP);
    rec->start_btn = set_demo_button(rec, "Demo Start", &rec->start_label);
    rec->stop_btn = set_demo_button(rec, "Demo Stop", &rec->stop_label);
}

void set_demo_button_cb(set_demo_t *rec, QWidget *btn)
{
    // Picks the frame by the tapped button; any other widget gives null and nothing is sent. No
    // mode is remembered, so repeated taps send the same frame again.
    const set_demo_frame_t *frame = btn == rec->start_btn  ? &SET_DEMO_START_FRAME
                                    : btn == rec->stop_btn ? &SET_DEMO_STOP_FRAME
                                                           : nullptr;
    if (frame)
        sync_link_send(frame->data(), SET_DEMO_FRAME_LEN);
}
