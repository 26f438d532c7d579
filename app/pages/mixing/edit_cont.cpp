// edit_cont: header, layer tabs with level bars, channel stepping, the meter bridge's place
// and the forwarding of calls to the channel editor shown.
#include "app/pages/mixing/edit_cont.h"

#include <QByteArray>

#include <algorithm>

#include "app/app.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/param_step.h"
#include "app/model/value.h"
#include "app/pages/mixing/edit_cont_internal.h"
#include "app/pages/mixing/home.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/link.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_out.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/widget_base.h"
#include "app/widgets/chsel.h"
#include "app/widgets/fit_label.h"
#include "app/widgets/titlebtn.h"

namespace {

// The record of the built page; NULL before edit_cont is built and after it is deleted.
edit_cont_t *edit_cont_rec = nullptr;
// What a tap on the channel title does; NULL until the input editor sets it.
void (*edit_cont_title_tap)() = nullptr;

// The order here is not that of the channel types. edit_cont_message picks an editor by its page
// identifier, not by its place in this list.
constexpr int32_t EDIT_CONT_PAGES[] = {PAGE_ID_EDIT_INPUT, PAGE_ID_EDIT_OUTPUT, PAGE_ID_EDIT_EFX,
                                       PAGE_ID_EDIT_DCA};
constexpr const char *EDIT_CONT_CLOSE_IMG = "res/common/img_close.png";
constexpr int16_t EDIT_CONT_RADIUS = 4;
constexpr int16_t EDIT_CONT_TITLE_PAD = 2;
constexpr int32_t EDIT_CONT_MAIN_BARS = 2;

// The kind label of each channel type (types 1-4); these stay in English in every language.
constexpr const char *EDIT_CONT_KIND_TEXTS[] = {"", "INPUT", "EFFECT", "OUTPUT", "DCA"};
// Must equal the length of EDIT_CONT_KIND_TEXTS, as edit_cont_message checks a type against it
// before indexing the texts. Type 0 stands for no channel and has an empty text.
constexpr uint8_t EDIT_CONT_TYPE_COUNT = 5;

// Parameter codes of the fader levels that the tabs' bars show, per channel type.
struct edit_cont_level_code_t {
    uint8_t chan_type;
    uint8_t code;
};
// edit_cont_update_bar needs type and code to match the same entry, so another fader word of a
// channel does not move its bar.
constexpr edit_cont_level_code_t EDIT_CONT_LEVEL_CODES[] = {
    {CHAN_TYPE_INPUT, 12},
    {CHAN_TYPE_FX, 171},
    {CHAN_TYPE_DCA, 218},
    {CHAN_TYPE_BUS, 62},
};

// The stepping order after the inputs 0-19: DIGI, the effect returns, AUX1-8, the DCAs, LEFT, RIGHT.
constexpr chan_ref_t EDIT_CONT_CYCLE_TAIL[] = {
    {CHAN_TYPE_INPUT, 24}, {CHAN_TYPE_FX, 0},  {CHAN_TYPE_FX, 1},  {CHAN_TYPE_BUS, 0},
    {CHAN_TYPE_BUS, 1},    {CHAN_TYPE_BUS, 2}, {CHAN_TYPE_BUS, 3}, {CHAN_TYPE_BUS, 4},
    {CHAN_TYPE_BUS, 5},    {CHAN_TYPE_BUS, 6}, {CHAN_TYPE_BUS, 7}, {CHAN_TYPE_DCA, 0},
    {CHAN_TYPE_DCA, 1},    {CHAN_TYPE_DCA, 2}, {CHAN_TYPE_DCA, 3}, {CHAN_TYPE_BUS, 8},
    {CHAN_TYPE_BUS, 9},
};
// With the 17 entries of the tail this gives at most 37 stops, which cycle_list must have room
// for. Stereo pairs make the list shorter.
constexpr uint8_t EDIT_CONT_CYCLE_INPUTS = 20;

bool edit_cont_slot_valid(int32_t slot, uint8_t *type, uint8_t *index)
{
    // Negative slots mean no channel and are turned away before the lookup; a slot of type 0 is
    // empty. Use type and index only when the result is true.
    return slot >= 0 && chan_slot_get(slot, type, index) && *type != 0;
}

int32_t edit_cont_tab_index(const edit_cont_t *rec, const QWidget *tab)
{
    // The layer tabs come first and MAIN last, so a result below tab_count - 1 is also the layer
    // number. A null or foreign widget gives -1.
    const auto it = std::find(rec->tabs.begin(), rec->tabs.end(), tab);
    return it == rec->tabs.end() ? -1 : static_cast<int32_t>(it - rec->tabs.begin());
}

void edit_cont_show_name(edit_cont_t *rec, const char *name)
{
    // The title and the step button show the same name, so later name changes go through here to
    // keep them equal.
    rec->name_label->setText(QString::fromUtf8(name));
    chsel_set_text(rec->step_btn, name);
}

// The header's close button, link-icon box and title button.
void edit_cont_build_header_left(edit_cont_t *rec, QWidget *header)
{
    QWidget *left = ui_box_create(header);
    ui_set_box(left, EDIT_CONT_LEFT_W, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(left, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                EDIT_CONT_HEADER_GAP);

    auto *close = new home_tap_box_t(left);
    ui_set_box(close, EDIT_CONT_CLOSE_W, UI_PCT(100), 0, UI_OPA_COVER, EDIT_CONT_CLOSE_BG, EDIT_CONT_RADIUS, 0);
    ui_set_flex(close, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    auto *close_img = new QLabel(close);
    // Without this the picture would take the press itself and the box around it would miss the
    // tap. The title's labels need it for the same reason.
    close_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    close_img->setPixmap(res_pixmap_recolor(res_path(EDIT_CONT_CLOSE_IMG), UI_COLOR_WHITE, UI_OPA_COVER));
    rec->close_btn = close;

    QWidget *box = ui_box_create(left);
    ui_set_box(box, -1, UI_PCT(100), 0, UI_OPA_TRANSP, 0, EDIT_CONT_RADIUS, 1);
    ui_set_border(box, 1, EDIT_CONT_FRAME_COLOR, UI_OPA_COVER);
    ui_set_flex(box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    rec->wifi_img = new QLabel(box);
    rec->wifi_img->setAlignment(Qt::AlignCenter);
    // The connected icon is only a start value; edit_cont_enter sets the one for the real link
    // state.
    rec->wifi_img->setPixmap(res_pixmap_recolor(res_path(HOME_WIFI_CONN_IMG), UI_COLOR_WHITE, UI_OPA_COVER));
    QWidget *sep = ui_box_create(box);
    ui_set_box(sep, 1, UI_PCT(100), 0, UI_OPA_COVER, EDIT_CONT_FRAME_COLOR, 0, 0);

    auto *title = new home_tap_box_t(box);
    ui_set_box(title, -1, UI_PCT(100), EDIT_CONT_TITLE_PAD, UI_OPA_COVER, EDIT_CONT_TITLE_BG, 0, 0);
    ui_set_flex(title, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    ui_set_text_color(title, UI_COLOR_WHITE);
    title->setFont(*res_font_get(EDIT_CONT_TITLE_FONT_PX, false));
    rec->title_btn = title;
    // The input kind and IN1 match the editor that edit_cont_create opens first, and stand until
    // edit_cont_message names a channel.
    rec->kind_label = new QLabel(QString::fromUtf8(EDIT_CONT_KIND_TEXTS[CHAN_TYPE_INPUT]), title);
    rec->kind_label->setObjectName(QString::fromLatin1(EDIT_CONT_KIND_LABEL_NAME));
    rec->name_label = new fit_label_t(QString::fromUtf8(i18n_get_text("IN1")), title);
    for (QLabel *label : {rec->kind_label, rec->name_label}) {
        // Channel names are free text. Left to guess the format, a label could take a name
        // containing something like <b> for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // As wide as the box, so that a long channel name shows its beginning.
    ui_set_width(rec->name_label, UI_PCT(100));
}

QWidget *edit_cont_add_tab(edit_cont_t *rec, QWidget *row, const char *title, int32_t bars)
{
    titlebtn_t *tab = titlebtn_create(row);
    ui_set_size(tab, EDIT_CONT_TAB_W, UI_PCT(100));
    titlebtn_set_title(tab, title);
    ui_set_font_px(titlebtn_get_title_label(tab), EDIT_CONT_TAB_FONT_PX);
    titlebtn_set_bar_count(tab, bars);
    // Both lists grow together, because tab_last[i] holds the slot last opened under tabs[i].
    // EDIT_CONT_TAB_NONE marks a tab under which no channel has been opened yet.
    rec->tabs.push_back(tab);
    rec->tab_last.push_back(EDIT_CONT_TAB_NONE);
    return tab;
}

// The tab row: the layers, the channel-step button after the third, then MAIN.
void edit_cont_build_tabs(edit_cont_t *rec, QWidget *header)
{
    QWidget *row = ui_box_create(header);
    ui_set_box(row, -1, UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                EDIT_CONT_TAB_GAP);
    for (int32_t i = 0; i < CHAN_LAYER_COUNT; ++i) {
        const chan_layer_t &layer = chan_layer_table[static_cast<size_t>(i)];
        edit_cont_add_tab(rec, row, layer.name, layer.count);
        // The step button sits in the row but not in rec->tabs, so the tabs after it still have
        // their layer's number as index.
        if (i + 1 == EDIT_CONT_STEP_AFTER_TAB) {
            rec->step_btn = chsel_create(row);
            ui_set_height(rec->step_btn, UI_PCT(100));
            ui_set_grow(rec->step_btn, 1);
        }
    }
    // MAIN has to be added last: the rest of the code finds it at tab_count - 1 and takes the tabs
    // before it for layers.
    edit_cont_add_tab(rec, row, i18n_get_text("MAIN"), EDIT_CONT_MAIN_BARS);
    rec->tab_count = static_cast<int32_t>(rec->tabs.size());
}

// Sets the level bar of a fader-level parameter on its layer's tab, or on MAIN for LEFT and RIGHT.
void edit_cont_update_bar(edit_cont_t *rec, uint16_t id)
{
    const uint8_t type = param_chan_type(id);
    const uint8_t index = param_chan_index(id);
    const uint8_t code = param_code(id);
    const bool level = std::any_of(std::begin(EDIT_CONT_LEVEL_CODES), std::end(EDIT_CONT_LEVEL_CODES),
                                   [type, code](const edit_cont_level_code_t &c) {
                                       return c.chan_type == type && c.code == code;
                                   });
    if (!level)
        return;
    titlebtn_t *main_tab = rec->tabs[static_cast<size_t>(rec->tab_count - 1)];
    // LEFT and RIGHT are handled before the layer search: they share the MAIN tab, LEFT on bar 0
    // and RIGHT on bar 1.
    if (type == CHAN_TYPE_BUS && index == chan_main_left()) {
        titlebtn_set_bar(main_tab, 0, param_position(id));
        return;
    }
    if (type == CHAN_TYPE_BUS && index == chan_main_right()) {
        titlebtn_set_bar(main_tab, 1, param_position(id));
        return;
    }
    const int8_t layer = chan_slot_layer_of(chan_slot_of(type, index));
    // A channel on no layer has no bar. The upper bound keeps a layer number from landing on MAIN.
    if (layer < 0 || layer >= rec->tab_count - 1)
        return;
    const chan_layer_t &l = chan_layer_table[static_cast<size_t>(layer)];
    for (int32_t pos = 0; pos < l.count; ++pos) {
        // The bar number is the channel's place in its layer, so the third channel of a layer
        // moves bar 2.
        if (l.chans[pos].chan_type == type && l.chans[pos].index == index) {
            titlebtn_set_bar(rec->tabs[static_cast<size_t>(layer)], pos, param_position(id));
            return;
        }
    }
}

} // namespace

// Encoder turns go straight to brief_cont_encoder. Changed words and names pass through this
// page's handlers first, which update the header and then hand them on to the brief_cont ones for
// the editor shown.
const page_desc_t edit_cont_page_desc = {
    .id = PAGE_ID_EDIT_CONT,
    .name = "edit_cont",
    .create = edit_cont_create,
    .enter = edit_cont_enter,
    .message = edit_cont_message,
    .key = edit_cont_key,
    .encoder = brief_cont_encoder,
    .param_changed = edit_cont_param_changed,
    .chan_name_changed = edit_cont_chan_name_changed,
};

void edit_cont_create(QWidget *page, int32_t)
{
    edit_cont_t *rec = page_record_new<edit_cont_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    // Kept for the calls that get no page, edit_cont_set_wifi and edit_cont_refresh_title.
    edit_cont_rec = rec;
    QObject::connect(page, &QObject::destroyed, [rec] {
        // A newer page may have stored its record before the old one is destroyed, so only the
        // page's own record is cleared. The pointer is compared here, not followed.
        if (edit_cont_rec == rec)
            edit_cont_rec = nullptr;
    });

    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                EDIT_CONT_GAP);

    rec->body = ui_box_create(page);
    ui_set_box(rec->body, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(rec->body, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                EDIT_CONT_BODY_GAP);

    QWidget *header = ui_box_create(rec->body);
    ui_set_box(header, UI_PCT(100), EDIT_CONT_HEADER_H, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(header, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                EDIT_CONT_HEADER_GAP);
    edit_cont_build_header_left(rec, header);
    edit_cont_build_tabs(rec, header);

    QWidget *container = page_container_create(rec->body, EDIT_CONT_PAGES, std::size(EDIT_CONT_PAGES));
    ui_set_width(container, UI_PCT(100));
    ui_set_grow(container, 1);

    rec->bottom = ui_box_create(page);
    ui_set_box(rec->bottom, UI_PCT(100), static_cast<int16_t>(meterbridge_height()), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(rec->bottom, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);

    // Comes after edit_cont_build_tabs, since the group is made from the finished tab list and its
    // count.
    rec->tab_group.reset(choice_group_create(rec->tabs.data(), rec->tab_count));
    choice_group_set_user_data(rec->tab_group.get(), rec);
    page_root_set_containers(page, &container, 1);
    page_root_show(page, 0, PAGE_ID_EDIT_INPUT, 0);

    edit_cont_build_cycle(rec);

    // The user data is set before the callback, which reads the record from it.
    choice_group_set_cb(rec->tab_group.get(), edit_cont_tab_select_cb);
    for (QWidget *target : {rec->title_btn, rec->close_btn}) {
        // The cast relies on both widgets having been created as home_tap_box_t. With the box as
        // context, the connection ends when the box is deleted.
        auto *box = static_cast<home_tap_box_t *>(target);
        QObject::connect(box, &home_tap_box_t::tapped, box, [rec, target] { edit_cont_header_cb(rec, target); });
    }
    strip_set_callback(rec->step_btn, edit_cont_step_cb, rec);
}

void edit_cont_build_cycle(edit_cont_t *rec)
{
    // The list is written from the start on every call, so calling this again replaces it. Entries
    // past cycle_count are left over and must not be read.
    int32_t n = 0;
    for (uint8_t i = 0; i < EDIT_CONT_CYCLE_INPUTS; ++i) {
        // An input is left out when the one before it has a partner, so if that holds for input 4,
        // input 5 is no stop of its own. The i > 0 test keeps i - 1 from wrapping to 255.
        if (i > 0 && chan_has_partner(CHAN_TYPE_INPUT, static_cast<uint8_t>(i - 1)))
            continue;
        rec->cycle_list[static_cast<size_t>(n++)] = chan_slot_of(CHAN_TYPE_INPUT, i);
    }
    for (const chan_ref_t &c : EDIT_CONT_CYCLE_TAIL)
        rec->cycle_list[static_cast<size_t>(n++)] = chan_slot_of(c.chan_type, c.index);
    rec->cycle_count = n;
}

int32_t edit_cont_enter(QWidget *)
{
    edit_cont_set_wifi(app_link_alive);
    for (int32_t slot = 0; slot < CHAN_SLOT_COUNT; ++slot) {
        uint8_t type = 0;
        uint8_t index = 0;
        // Announces the stored level of each channel, so that displays of it can fill in on entry
        // instead of waiting for a change.
        if (edit_cont_slot_valid(slot, &type, &index))
            page_notify_param(param_id(type, index, PARAM_CODE_LEVEL));
    }
    return 0;
}

int32_t edit_cont_message(QWidget *page, int32_t slot)
{
    edit_cont_t *rec = page_record_get<edit_cont_t>(page);
    if (!rec)
        return 0;
    // Stored even when the slot is not valid; edit_cont_step_cb and the tab memory below check it
    // for themselves.
    rec->channel = slot;
    QWidget *bridge = meterbridge_get();
    // There is one meter bridge, which moves to the page that shows it. Qt hides a widget when its
    // parent changes, hence the show(); a bridge already in place is left alone.
    if (bridge && bridge->parentWidget() != rec->bottom) {
        bridge->setParent(rec->bottom);
        bridge->show();
    }

    uint8_t type = 0;
    uint8_t index = 0;
    if (edit_cont_slot_valid(slot, &type, &index) && type < EDIT_CONT_TYPE_COUNT) {
        // The editor's page is computed, so the identifiers of the four editors must follow
        // PAGE_ID_EDIT_CONT in the order of the channel types: type 1 opens the input editor, at
        // an offset of 1.
        page_root_show(page, 0, PAGE_ID_EDIT_CONT + type, index);
        rec->kind_label->setText(QString::fromUtf8(EDIT_CONT_KIND_TEXTS[type]));
        edit_cont_show_name(rec, chan_name(type, index));
    }

    const int8_t layer = chan_slot_layer_of(slot);
    // LEFT and RIGHT are tested by slot only when no layer holds the channel. Any other slot
    // without a layer leaves the selected tab as it is.
    if (layer >= 0) {
        page_set_layer(layer);
        if (ui_layer < rec->tab_count)
            choice_group_select(rec->tab_group.get(), rec->tabs[static_cast<size_t>(ui_layer)]);
    } else if (slot == chan_slot_of(CHAN_TYPE_BUS, chan_main_left()) ||
               slot == chan_slot_of(CHAN_TYPE_BUS, chan_main_right())) {
        choice_group_select(rec->tab_group.get(), rec->tabs[static_cast<size_t>(rec->tab_count - 1)]);
    }

    surface_leds_reset();

    // Read after the selection above, so the slot is remembered under the tab it belongs to and a
    // later tap on that tab can return to it.
    const int32_t tab = edit_cont_tab_index(rec, choice_group_get_selected(rec->tab_group.get()));
    if (rec->channel >= 0 && tab >= 0)
        rec->tab_last[static_cast<size_t>(tab)] = rec->channel;
    return 0;
}

void edit_cont_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer)
{
    edit_cont_t *rec = page_record_get<edit_cont_t>(page);
    // The range is checked before param_kind is asked, so identifiers past the parameters skip the
    // bars but are still passed on below.
    if (rec && id < PARAM_COUNT && param_kind(id) == VALUE_KIND_FADER)
        edit_cont_update_bar(rec, id);
    brief_cont_param_changed(page, id, value, from_mixer);
}

void edit_cont_chan_name_changed(QWidget *page, uint8_t slot, const char *name)
{
    edit_cont_t *rec = page_record_get<edit_cont_t>(page);
    // A null name counts as an empty one. The copy also keeps the text alive for both uses below.
    QByteArray shown(name ? name : "");
    if (rec && slot == rec->channel) {
        uint8_t type = 0;
        uint8_t index = 0;
        // The default name fills in only for the channel in the title; for other slots an empty
        // name is handed on empty.
        if (shown.isEmpty() && edit_cont_slot_valid(slot, &type, &index))
            shown = chan_default_name(type, index);
        edit_cont_show_name(rec, shown.constData());
    }
    brief_cont_chan_name_changed(page, slot, shown.constData());
}

void edit_cont_set_title_tap(void (*tap)())
{
    // Null switches the title tap off again, as edit_cont_header_cb tests the pointer before
    // calling it.
    edit_cont_title_tap = tap;
}

void edit_cont_set_wifi(uint8_t connected)
{
    // The link state may change while this page does not exist; edit_cont_enter then picks it up
    // from app_link_alive.
    if (edit_cont_rec)
        edit_cont_rec->wifi_img->setPixmap(home_wifi_pixmap(connected));
}

void edit_cont_refresh_title()
{
    uint8_t type = 0;
    uint8_t index = 0;
    if (edit_cont_rec && edit_cont_slot_valid(edit_cont_rec->channel, &type, &index))
        edit_cont_show_name(edit_cont_rec, chan_name(type, index));
}

void edit_cont_tab_select_cb(choice_group_t *group, QWidget *tab)
{
    auto *rec = static_cast<edit_cont_t *>(choice_group_get_user_data(group));
    const int32_t i = edit_cont_tab_index(rec, tab);
    if (i < 0)
        return;
    const int32_t layers = rec->tab_count - 1;
    // MAIN is not a layer, so choosing it leaves the current layer unchanged.
    if (i < layers)
        page_set_layer(i);

    const int32_t last = rec->tab_last[static_cast<size_t>(i)];
    uint8_t type = 0;
    uint8_t index = 0;
    // A tab reopens the channel last shown under it. Failing that, a layer tab opens its first
    // entry, and MAIN opens LEFT if nothing was ever opened there. If none of these gives a
    // channel, no editor is opened.
    bool open = edit_cont_slot_valid(last, &type, &index);
    if (!open && i < layers) {
        open = chan_layer_entry(i, 0, &type, &index) != 0;
    } else if (!open && last == EDIT_CONT_TAB_NONE) {
        type = CHAN_TYPE_BUS;
        index = chan_main_left();
        open = true;
    }
    if (open)
        page_open_chan_editor(type, index);
    surface_leds_reset();
}

void edit_cont_header_cb(edit_cont_t *rec, QWidget *target)
{
    if (target == rec->close_btn)
        page_open_layer_view(rec->channel);
    else if (target == rec->title_btn && edit_cont_title_tap)
        edit_cont_title_tap();
}

void edit_cont_step_cb(QWidget *, uint8_t part, void *user_data)
{
    auto *rec = static_cast<edit_cont_t *>(user_data);
    // Presses on other parts of the step button do nothing.
    if (part != CHSEL_PART_LEFT && part != CHSEL_PART_RIGHT)
        return;
    const auto begin = rec->cycle_list.begin();
    const auto end = begin + rec->cycle_count;
    const auto it = std::find(begin, end, rec->channel);
    // Used when the current channel is not a stop, such as the left-out half of a stereo pair, or
    // when there is none: either arrow then goes to the first input.
    int32_t target = chan_slot_of(CHAN_TYPE_INPUT, 0);
    if (rec->channel >= 0 && it != end) {
        const int32_t pos = static_cast<int32_t>(it - begin);
        // Stepping left adds count - 1 instead of subtracting 1, which keeps the remainder from
        // going negative. With 37 stops, left from 0 gives 36 % 37 = 36, the last stop, and right
        // from 36 gives 37 % 37 = 0.
        const int32_t step = part == CHSEL_PART_RIGHT ? 1 : rec->cycle_count - 1;
        target = rec->cycle_list[static_cast<size_t>((pos + step) % rec->cycle_count)];
    }
    // Takes the same path as a message to the page, so editor, title, tab and LEDs all follow the
    // step.
    edit_cont_message(rec->obj, target);
}
