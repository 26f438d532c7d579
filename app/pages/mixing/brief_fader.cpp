// The fader bank page: two pages of compact strips (CH1-CH16; stereo inputs, FX returns and
// AUX buses), the page switch and the MAIN L/R strips at the right, the meter bridge below.
#include "app/pages/mixing/brief_fader.h"

#include <QVariant>

#include <cstdio>

#include "app/app.h"
#include "app/model/group.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/ui/choice_group.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/ministrip.h"

namespace {

constexpr int16_t BRIEF_FADER_PAGE_GAP = 8;
constexpr int16_t BRIEF_FADER_AREA_GAP = 4;
constexpr int16_t BRIEF_FADER_PAGE_COL_GAP = 3;
constexpr int16_t BRIEF_FADER_ROW_GAP = 2;
constexpr int16_t BRIEF_FADER_RIGHT_W = 180;
constexpr int16_t BRIEF_FADER_RIGHT_GAP = 3;
constexpr int16_t BRIEF_FADER_HEADER_PAD = 6;
constexpr int16_t BRIEF_FADER_HEADER_GAP = 12;
constexpr uint16_t BRIEF_FADER_BOX_BG = UI_COLOR_MIDNIGHT;
constexpr int16_t BRIEF_FADER_BOX_RADIUS = 4;
constexpr int16_t BRIEF_FADER_MAIN_GAP = 4;
// Two rows of this length make a page, so each page has 16 cells.
constexpr int32_t BRIEF_FADER_ROW_CELLS = 8;
constexpr int32_t BRIEF_FADER_AUX_COUNT = 8;
constexpr int32_t BRIEF_FADER_CH_COUNT = 16;
// Includes the closing zero. The English texts need 15 bytes at most; a longer translation is cut
// by snprintf, not written past the end.
constexpr int32_t BRIEF_FADER_TEXT_SIZE = 32;

// Both formats double as translation keys, so a translated text must keep exactly one %d. With the
// counts above they read STEREO-FX-AUX8 and CH1-CH16.
constexpr const char *BRIEF_FADER_TO_PAGE1_FMT = "STEREO-FX-AUX%d";
constexpr const char *BRIEF_FADER_TO_PAGE0_FMT = "CH1-CH%d";
constexpr const char *BRIEF_FADER_NEXT_IMG = "res/common/img_next_page.png";
constexpr const char *BRIEF_FADER_PREV_IMG = "res/common/img_prev_page.png";

// A cell of a strip row: a channel, or an empty cell (type 0) that keeps the columns aligned.
struct brief_fader_cell_t {
    // Uses the CHAN_TYPE_* numbering, which lets the builder test for an empty cell with
    // CHAN_TYPE_NONE.
    uint8_t chan_type;
    uint8_t index;
};

// Rows 0 and 1 form the first page, rows 2 and 3 the second; brief_fader_create passes a pointer
// to the first row of each pair. The table holds 29 channels, and the two main strips bring the
// total to 31, within the 42 places of the strip array. A channel not listed here gets no strip,
// and its changes are ignored.
constexpr brief_fader_cell_t BRIEF_FADER_ROWS[4][BRIEF_FADER_ROW_CELLS] = {
    {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}},
    {{1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}},
    {{1, 16}, {1, 18}, {1, 24}, {0, 0}, {2, 0}, {2, 1}, {0, 0}, {0, 0}},
    {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}},
};

// The page-switch widget: a box that reports its taps as short clicks.
const widget_class_t BRIEF_FADER_HEADER_CLASS = {"brief_fader_header", 180, 100};

int32_t brief_fader_chan_of(const QWidget *strip)
{
    // A widget without the property reads as 0, that is type 0 and index 0, because an invalid
    // QVariant converts to 0.
    return strip->property(BRIEF_FADER_CHAN_PROP).toInt();
}

uint8_t brief_fader_type_of(const QWidget *strip)
{
    // Undoes the packing of brief_fader_add_strip: input 18 is stored as (1 << 8) | 18 = 274, and
    // 274 >> 8 gives type 1 while 274 & 0xFF gives index 18.
    return static_cast<uint8_t>(brief_fader_chan_of(strip) >> 8);
}

uint8_t brief_fader_index_of(const QWidget *strip)
{
    return static_cast<uint8_t>(brief_fader_chan_of(strip) & 0xFF);
}

QWidget *brief_fader_plain_box(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    return box;
}

// A compact strip for a channel, growing in its row and full height, kept in the strip array.
ministrip_t *brief_fader_add_strip(brief_fader_t *rec, QWidget *row, uint8_t chan_type, uint8_t index)
{
    ministrip_t *strip = ministrip_create(row);
    ui_set_height(strip, UI_PCT(100));
    ui_set_grow(strip, 1);
    // The property is the strip's only link to its channel. The map, the refresh and the user
    // callback all read it, so it must be set before any of them run.
    strip->setProperty(BRIEF_FADER_CHAN_PROP, (chan_type << 8) | index);
    // A strip beyond the limit would still be created and returned, but it would get no name
    // refresh, no map entry and no callback, as those all go through the array.
    if (rec->strip_count < BRIEF_FADER_STRIP_MAX)
        rec->strips[static_cast<size_t>(rec->strip_count++)] = strip;
    return strip;
}

// One pager page: a column of two rows of eight cells.
QWidget *brief_fader_build_page(brief_fader_t *rec, const brief_fader_cell_t (*rows)[BRIEF_FADER_ROW_CELLS])
{
    // Reads rows[0] and rows[1], so the pointer must have at least two table rows behind it.
    QWidget *page = brief_fader_plain_box(rec->pager, UI_PCT(100), UI_PCT(100));
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                BRIEF_FADER_PAGE_COL_GAP);
    for (int32_t r = 0; r < 2; ++r) {
        QWidget *row = brief_fader_plain_box(page, UI_PCT(100), -1);
        ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                    BRIEF_FADER_ROW_GAP);
        for (const brief_fader_cell_t &cell : rows[r]) {
            if (cell.chan_type == CHAN_TYPE_NONE) {
                QWidget *empty = brief_fader_plain_box(row, UI_SIZE_UNSET, UI_PCT(100));
                // The same growth factor as a strip, so an empty cell takes an equal share of the
                // row's width.
                ui_set_grow(empty, 1);
            } else {
                brief_fader_add_strip(rec, row, cell.chan_type, cell.index);
            }
        }
    }
    // Pages are numbered in the order they are added, which is why the caller must build the
    // channel page first: brief_fader_page_cb relies on it being index 0.
    child_group_add(rec->pager, page);
    return page;
}

// The header names the page that the next tap switches to.
void brief_fader_set_header(brief_fader_t *rec, const char *fmt, int32_t n, const char *img)
{
    char text[BRIEF_FADER_TEXT_SIZE];
    // The format is translated first and the number filled in afterwards, so one translation
    // serves any count.
    std::snprintf(text, sizeof text, i18n_get_text(fmt), n);
    rec->header_label->setText(QString::fromUtf8(text));
    rec->header_img->setPixmap(res_pixmap_recolor(res_path(img), UI_COLOR_WHITE, UI_OPA_COVER));
}

// Builds the page switch above the MAIN box. The two main strips go into the same array as the
// channel strips, so the loops for names, callbacks and the channel map cover them too.
void brief_fader_build_right(brief_fader_t *rec)
{
    QWidget *column = brief_fader_plain_box(rec->strip_area, BRIEF_FADER_RIGHT_W, UI_PCT(100));
    ui_set_flex(column, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                BRIEF_FADER_RIGHT_GAP);

    // A widget_base_t rather than a plain box, because brief_fader_create connects to its
    // short_clicked signal.
    auto *header = new widget_base_t(column, &BRIEF_FADER_HEADER_CLASS);
    ui_set_box(header, UI_PCT(100), -1, BRIEF_FADER_HEADER_PAD, UI_OPA_COVER, BRIEF_FADER_BOX_BG,
               BRIEF_FADER_BOX_RADIUS, 0);
    ui_set_flex(header, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                BRIEF_FADER_HEADER_GAP);
    rec->header_box = header;
    rec->header_label = new QLabel(header);
    rec->header_label->setTextFormat(Qt::PlainText);
    // Both labels let mouse events through, so a tap on the text or the picture lands on the
    // header box beneath.
    rec->header_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->header_label->setFont(*res_font_get(16, false));
    ui_set_text_color(rec->header_label, UI_COLOR_WHITE);
    rec->header_img = new QLabel(header);
    rec->header_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Page 0 is shown at the start, so the header begins by offering page 1.
    brief_fader_set_header(rec, BRIEF_FADER_TO_PAGE1_FMT, BRIEF_FADER_AUX_COUNT, BRIEF_FADER_NEXT_IMG);

    QWidget *main_box = ui_box_create(column);
    ui_set_box(main_box, UI_PCT(100), -1, 0, UI_OPA_COVER, BRIEF_FADER_BOX_BG, BRIEF_FADER_BOX_RADIUS, 0);
    ui_set_flex(main_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                BRIEF_FADER_MAIN_GAP);
    rec->main_l = brief_fader_add_strip(rec, main_box, CHAN_TYPE_BUS, chan_main_left());
    // L and R are starting captions; brief_fader_message later sets the name of each strip from
    // chan_name, these two included.
    ministrip_set_name(rec->main_l, i18n_get_text("L"));
    rec->main_r = brief_fader_add_strip(rec, main_box, CHAN_TYPE_BUS, chan_main_right());
    ministrip_set_name(rec->main_r, i18n_get_text("R"));
}

// Builds the reverse lookup that lets brief_fader_param_changed go from a channel slot to its
// strip without a search. It describes the array as it is now, so it has to run after the last
// strip is added.
void brief_fader_fill_map(brief_fader_t *rec)
{
    rec->map_size = BRIEF_FADER_MAP_SIZE;
    rec->chan_map.fill(-1);
    for (int32_t i = 0; i < rec->strip_count; ++i) {
        const QWidget *strip = rec->strips[static_cast<size_t>(i)];
        const uint8_t slot = chan_slot_of(brief_fader_type_of(strip), brief_fader_index_of(strip));
        // Slots past the map are left out, and the reader makes the same check. Strip indices stay
        // below 42, so they fit an int8_t, with -1 left free for "none".
        if (slot < rec->map_size)
            rec->chan_map[slot] = static_cast<int8_t>(i);
    }
}

// The solo word a strip shows: the RIGHT bus follows the second word of its pair.
uint16_t brief_fader_solo_id(uint8_t chan_type, uint8_t index)
{
    // The right main bus reads the word directly after the shared solo word; other channels use
    // the word param_id gives.
    const param_id_t id = param_id(chan_type, index, PARAM_CODE_SOLO);
    return chan_type == CHAN_TYPE_BUS && index == chan_main_right() ? static_cast<uint16_t>(id + 1) : id;
}

} // namespace

const page_desc_t brief_fader_page_desc = {
    .id = PAGE_ID_BRIEF_FADER,
    .name = "brief_fader",
    .create = brief_fader_create,
    .message = brief_fader_message,
    .param_changed = brief_fader_param_changed,
    .chan_name_changed = brief_fader_chan_name_changed,
};

// Order matters: the pager pages and the right column create the strips, and only then can the map
// be filled and the callbacks be attached to the complete array.
void brief_fader_create(QWidget *page, int32_t)
{
    brief_fader_t *rec = page_record_new<brief_fader_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                BRIEF_FADER_PAGE_GAP);

    rec->strip_area = brief_fader_plain_box(page, UI_PCT(100), -1);
    ui_set_flex(rec->strip_area, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                BRIEF_FADER_AREA_GAP);

    rec->pager = child_group_create(rec->strip_area);
    ui_set_size(rec->pager, UI_SIZE_UNSET, UI_PCT(100));
    ui_set_grow(rec->pager, 1);
    brief_fader_build_page(rec, &BRIEF_FADER_ROWS[0]);
    brief_fader_build_page(rec, &BRIEF_FADER_ROWS[2]);
    // Matches the header text set in brief_fader_build_right; a different start page would need a
    // different first header.
    child_group_select_index(rec->pager, 0);

    brief_fader_build_right(rec);

    // Only reserves the height. The meter bridge itself is moved in by brief_fader_message.
    rec->bottom = brief_fader_plain_box(page, UI_PCT(100), static_cast<int16_t>(meterbridge_height()));

    brief_fader_fill_map(rec);

    // The page is the context object, so Qt drops the connection when the page is destroyed and
    // the lambda is not called with rec after that.
    QObject::connect(static_cast<widget_base_t *>(rec->header_box), &widget_base_t::short_clicked, page,
                     [rec] { brief_fader_page_cb(rec); });
    for (int32_t i = 0; i < rec->strip_count; ++i)
        strip_set_callback(rec->strips[static_cast<size_t>(i)], brief_fader_strip_cb, rec);
}

// Brings the page up to date in three steps: names from the model, the meter bridge into its
// place, then a fresh notification of the values each strip shows.
int32_t brief_fader_message(QWidget *page, int32_t)
{
    brief_fader_t *rec = page_record_get<brief_fader_t>(page);
    if (!rec)
        return 0;
    for (int32_t i = 0; i < rec->strip_count; ++i) {
        ministrip_t *strip = rec->strips[static_cast<size_t>(i)];
        ministrip_set_name(strip, chan_name(brief_fader_type_of(strip), brief_fader_index_of(strip)));
    }
    QWidget *bridge = meterbridge_get();
    // Skipped when the bridge is already here. After a move, show() is needed because Qt hides a
    // widget whose parent is changed.
    if (bridge && bridge->parentWidget() != rec->bottom) {
        bridge->setParent(rec->bottom);
        ui_style_refresh(bridge);
        bridge->show();
    }
    for (int32_t i = 0; i < rec->strip_count; ++i) {
        const QWidget *strip = rec->strips[static_cast<size_t>(i)];
        const uint8_t type = brief_fader_type_of(strip);
        const uint8_t index = brief_fader_index_of(strip);
        if (type != CHAN_TYPE_INPUT && type != CHAN_TYPE_FX && type != CHAN_TYPE_BUS)
            continue;
        // Values are not set directly: announcing each word again lets brief_fader_param_changed
        // remain the one place that draws level, mute and solo.
        page_notify_param(param_id(type, index, PARAM_CODE_LEVEL));
        page_notify_param(param_id(type, index, PARAM_CODE_ON));
        page_notify_param(brief_fader_solo_id(type, index));
    }
    return 0;
}

void brief_fader_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t)
{
    brief_fader_t *rec = page_record_get<brief_fader_t>(page);
    if (!rec)
        return;
    const uint8_t index = param_chan_index(id);
    const uint8_t slot = chan_slot_of(param_chan_type(id), index);
    // The size test must stand before the array access. An entry of -1 is a channel without a
    // strip, whose changes are dropped.
    if (slot >= rec->map_size || rec->chan_map[slot] < 0)
        return;
    ministrip_t *strip = rec->strips[static_cast<size_t>(rec->chan_map[slot])];
    // Each control has several codes because the channel types number their words differently. The
    // strip has already been found by slot, so the cases need no test of the type.
    switch (param_code(id)) {
    case 10:
    case 64:
    case 172:
        ministrip_set_mute(strip, value == 0);
        break;
    case 12:
    case 62:
    case 171:
        // Read back through the store by id, which gives the fader its converted value rather than
        // the raw word.
        ministrip_set_value(strip, static_cast<float>(param_get_float(id)));
        break;
    case 23:
    case 74:
    case 183:
        if (index != chan_main_right())
            ministrip_set_solo(strip, chan_level_is_active(value));
        break;
    // The word next to 74. The left main strip ignores it, so its solo button is not changed by
    // the right side's word.
    case 75:
        if (index != chan_main_left())
            ministrip_set_solo(strip, chan_level_is_active(value));
        break;
    default:
        break;
    }
}

void brief_fader_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    brief_fader_t *rec = page_record_get<brief_fader_t>(page);
    if (!rec)
        return;
    for (int32_t i = 0; i < rec->strip_count; ++i) {
        ministrip_t *strip = rec->strips[static_cast<size_t>(i)];
        const uint8_t type = brief_fader_type_of(strip);
        const uint8_t index = brief_fader_index_of(strip);
        if (chan_slot_of(type, index) != slot)
            continue;
        // Falls back to the default name when the new one is null or empty. The loop goes on after
        // a match, so any strip with this slot is renamed.
        ministrip_set_name(strip, name && name[0] ? name : chan_default_name(type, index));
    }
}

// Turns a touch on a strip part into a model write. The channel comes from the strip's property,
// so the user data is not needed.
void brief_fader_strip_cb(QWidget *strip, uint8_t part, void *)
{
    const uint8_t type = brief_fader_type_of(strip);
    const uint8_t index = brief_fader_index_of(strip);
    auto *ms = qobject_cast<ministrip_t *>(strip);
    if (!ms)
        return;
    switch (part) {
    case MINISTRIP_PART_NAME:
        page_open_chan_editor(type, index);
        break;
    case MINISTRIP_PART_MUTE: {
        const param_id_t id = param_id(type, index, PARAM_CODE_ON);
        // Toggles from the stored word, not from the button's look: 0 becomes 1, anything else
        // becomes 0.
        param_set(id, param_get(id) == 0 ? 1 : 0);
        break;
    }
    case MINISTRIP_PART_SOLO:
        // Takes the button's checked state as the wanted state, so the button must already have
        // toggled when this callback runs.
        chan_solo_set(type, index, ministrip_get_solo_btn(ms)->isChecked() ? 1 : 0);
        break;
    case MINISTRIP_PART_FADER:
        // The fader works in display units; the store takes raw words, so the position is
        // converted on the way in, the reverse of param_get_float.
        param_set(param_id(type, index, PARAM_CODE_LEVEL),
                  value_float_to_raw(VALUE_KIND_FADER, fader_get_value(ministrip_get_fader(ms))));
        break;
    default:
        break;
    }
}

void brief_fader_page_cb(brief_fader_t *rec)
{
    // The header is set together with the page and always names the other one: after a tap on page
    // 0, page 1 is shown and the header reads CH1-CH16.
    if (child_group_get_visible_index(rec->pager) != 0) {
        child_group_select_index(rec->pager, 0);
        brief_fader_set_header(rec, BRIEF_FADER_TO_PAGE1_FMT, BRIEF_FADER_AUX_COUNT, BRIEF_FADER_NEXT_IMG);
    } else {
        child_group_select_index(rec->pager, 1);
        brief_fader_set_header(rec, BRIEF_FADER_TO_PAGE0_FMT, BRIEF_FADER_CH_COUNT, BRIEF_FADER_PREV_IMG);
    }
}
