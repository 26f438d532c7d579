// factory_mode: layout and handlers of the service page that opens or closes all levels.
#include "app/pages/system/factory_mode.h"

#include <span>

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"

// Opens or closes the whole mixer with one tap by writing a single value to every level and send
// word in a fixed table of channel blocks. The descriptor hands the page system
// factory_mode_create, which builds two buttons that share one handler. The handler turns the
// tapped button into the open or the close value, and factory_mode_write_all walks the table with
// it.
const page_desc_t factory_mode_page_desc = {
    .id = PAGE_ID_FACTORY_MODE,
    .name = "factory_mode",
    .create = factory_mode_create,
};

namespace {

constexpr int16_t FACTORY_MODE_PAD = 4;
constexpr int16_t FACTORY_MODE_GAP = 24;
constexpr int16_t FACTORY_MODE_BTN_PAD = 12;
// Room for the six-character text and the padding (the label's metrics miss the CJK fallback).
constexpr int16_t FACTORY_MODE_BTN_W = 200;
constexpr int16_t FACTORY_MODE_BTN_H = 64;
constexpr const char *FACTORY_MODE_OPEN_TEXT = "打开所有音量";
constexpr const char *FACTORY_MODE_CLOSE_TEXT = "关闭所有音量";

// The four counts are channels from index 0 up, so the inputs run from 0 to 25. The two main buses
// are not in the AUX count; they have blocks of their own.
constexpr int32_t FACTORY_MODE_INPUTS = 26;
constexpr int32_t FACTORY_MODE_FX = 2;
constexpr int32_t FACTORY_MODE_AUX = 8;
constexpr int32_t FACTORY_MODE_DCA = 4;

// Codes written per channel: the level, then the send levels.
constexpr uint8_t FACTORY_MODE_INPUT_CODES[] = {PARAM_CODE_LEVEL, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26};
constexpr uint8_t FACTORY_MODE_FX_CODES[] = {PARAM_CODE_LEVEL, 173, 174, 175, 176, 177, 178, 179, 180};
constexpr uint8_t FACTORY_MODE_LEVEL_ONLY[] = {PARAM_CODE_LEVEL};

// A run of channels of one type, first..first+count-1, and their codes.
struct factory_mode_block_t {
    uint8_t chan_type;
    uint8_t first;
    int32_t count;
    // Only a view: the code arrays it points to are constants that last for the whole program.
    std::span<const uint8_t> codes;
};

// Writes channel by channel, all codes of one before the next channel, so the order of the code
// arrays is part of the write order.
void factory_mode_write_block(const factory_mode_block_t &b, uint16_t value)
{
    for (int32_t i = 0; i < b.count; ++i)
        for (uint8_t code : b.codes)
            param_set_quiet(param_id(b.chan_type, static_cast<uint8_t>(b.first + i), code), value);
}

} // namespace

void factory_mode_write_all(uint16_t value)
{
    // The blocks are written from top to bottom. One pass makes 318 writes: 26 x 11 for the
    // inputs, 2 x 9 for the effects, 8 AUX, 4 DCA and the 2 main buses, whose indices are looked
    // up at run time.
    const factory_mode_block_t blocks[] = {
        {CHAN_TYPE_INPUT, 0, FACTORY_MODE_INPUTS, FACTORY_MODE_INPUT_CODES},
        {CHAN_TYPE_FX, 0, FACTORY_MODE_FX, FACTORY_MODE_FX_CODES},
        {CHAN_TYPE_BUS, 0, FACTORY_MODE_AUX, FACTORY_MODE_LEVEL_ONLY},
        {CHAN_TYPE_DCA, 0, FACTORY_MODE_DCA, FACTORY_MODE_LEVEL_ONLY},
        {CHAN_TYPE_BUS, chan_main_left(), 1, FACTORY_MODE_LEVEL_ONLY},
        {CHAN_TYPE_BUS, chan_main_right(), 1, FACTORY_MODE_LEVEL_ONLY},
    };
    for (const factory_mode_block_t &b : blocks)
        factory_mode_write_block(b, value);
}

void factory_mode_create(QWidget *page, int32_t)
{
    factory_mode_t *rec = page_record_new<factory_mode_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), FACTORY_MODE_PAD, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                FACTORY_MODE_GAP);
    rec->open_btn = button_create(page);
    rec->close_btn = button_create(page);
    button_set_text(rec->open_btn, FACTORY_MODE_OPEN_TEXT);
    button_set_text(rec->close_btn, FACTORY_MODE_CLOSE_TEXT);
    for (QWidget *btn : {rec->open_btn, rec->close_btn}) {
        ui_set_pad(btn, FACTORY_MODE_BTN_PAD);
        ui_set_size(btn, FACTORY_MODE_BTN_W, FACTORY_MODE_BTN_H);
        btn->show();
        // The page is the context object, so the connection ends with it and the captured rec is
        // not used afterwards. Each pass captures its own btn.
        QObject::connect(static_cast<widget_base_t *>(btn), &widget_base_t::short_clicked, page,
                         [rec, btn] { factory_mode_button_cb(rec, btn); });
    }
}

void factory_mode_button_cb(factory_mode_t *rec, QWidget *btn)
{
    // Without this check, a widget that is neither button would count as the close button below.
    if (btn != rec->open_btn && btn != rec->close_btn)
        return;
    factory_mode_write_all(btn == rec->open_btn ? FACTORY_MODE_OPEN_VALUE : FACTORY_MODE_CLOSE_VALUE);
}
