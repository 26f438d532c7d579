// set_phones: layout, refresh and taps of the headphone monitoring page. A table of sections
// and their channels drives the building, the header taps and the refresh alike.
#include "app/pages/system/set_phones.h"

#include <QGridLayout>

#include <cstdio>
#include <span>
#include <utility>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/toggle.h"

// Builds rows of PRE and POST button pairs and keeps them in step with the stored solo words.
// While building, each row button gets its channel packed into one number as a Qt property, and
// the tap handler and the refresh decode that number instead of searching the tables again. A tap
// only writes to the model; the pair is repainted from stored values by a refresh. Parameter
// changes reach that refresh through a one-shot timer, so a burst of changes costs one repaint.
// The section table and the record's section array share one order, that of the section enum.
const page_desc_t set_phones_page_desc = {
    .id = PAGE_ID_SET_PHONES,
    .name = "set_phones",
    .create = set_phones_create,
    .enter = set_phones_enter,
    .message = set_phones_message,
    .param_changed = set_phones_param_changed,
};

namespace {

constexpr int16_t SET_PHONES_PAD = 12;
constexpr int16_t SET_PHONES_GAP = 24;
constexpr int16_t SET_PHONES_CELL_GAP = 4;
// Between a label and its PRE button and between PRE and POST: the four sections fit the panel.
constexpr int16_t SET_PHONES_ROW_GAP = 2;
constexpr int16_t SET_PHONES_HEADER_W = 120;
constexpr int32_t SET_PHONES_LABEL_PX = 16;
constexpr int32_t SET_PHONES_PAGE_PX = 20;

// The type and the zero-based index as the model's channel calls take them, so input channel 1 is
// {1, 0}.
struct set_phones_chan_t {
    uint8_t type;
    uint8_t index;
};

// A section: its header text (a format of two numbers where a and b are given) and channels.
struct set_phones_section_desc_t {
    // Used as a printf format after translation when has_header is set, so a translated text may
    // hold at most two %d. MAIN's text is shown as it stands.
    const char *header;
    int32_t a;
    int32_t b;
    // Points at the constant arrays below. It may hold at most SET_PHONES_SECTION_ROWS entries,
    // the size of the record's label and button arrays.
    std::span<const set_phones_chan_t> chans;
    bool has_header; // MAIN has no header box: its header text labels its two channels
};

constexpr set_phones_chan_t SET_PHONES_CH1_8[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}};
constexpr set_phones_chan_t SET_PHONES_CH9_16[] = {{1, 8},  {1, 9},  {1, 10}, {1, 11},
                                                   {1, 12}, {1, 13}, {1, 14}, {1, 15}};
// A stereo input is listed once, by its first index: 16, 18 and 24. set_phones_tap_id folds 17, 19
// and 25 onto these.
constexpr set_phones_chan_t SET_PHONES_ST_FX[] = {{1, 16}, {1, 18}, {1, 24}, {2, 0}, {2, 1}};
constexpr set_phones_chan_t SET_PHONES_AUX[] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}};
// Needs at least two entries, because set_phones_add_rows hides the second label of a section
// without a header.
constexpr set_phones_chan_t SET_PHONES_MAIN[] = {{3, 8}, {3, 9}};

// The order must follow set_phones_section_id_t: set_phones_create uses the same index for this
// table and for the record. MAIN must stay last, since the building loop stops there.
constexpr std::array<set_phones_section_desc_t, SET_PHONES_SECTION_COUNT> SET_PHONES_SECTIONS = {{
    {"CH%d-%d", 1, 8, SET_PHONES_CH1_8, true},
    {"CH%d-%d", 9, 16, SET_PHONES_CH9_16, true},
    {"ST-FX", 0, 0, SET_PHONES_ST_FX, true},
    {"AUX%d-%d", 1, 8, SET_PHONES_AUX, true},
    {"L MAIN R", 0, 0, SET_PHONES_MAIN, false},
}};

set_phones_t *set_phones_record(QWidget *page)
{
    return page_record_get<set_phones_t>(page);
}

QLabel *set_phones_label(QWidget *parent, const char *text, int32_t px)
{
    auto *label = new QLabel(parent);
    // Plain text keeps Qt from reading a name that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString::fromUtf8(text));
    ui_set_text_color(label, UI_COLOR_WHITE);
    ui_set_font_px(label, px);
    return label;
}

// Changes the label inside the button, and does nothing when the button has no label.
void set_phones_text_color(QWidget *btn, uint16_t color)
{
    if (QLabel *label = button_get_label(qobject_cast<const button_t *>(btn)))
        ui_set_text_color(label, color);
}

// A PRE or POST button: a borderless 56 x 56 toggle, green while pressed or checked.
QWidget *set_phones_button(set_phones_t *rec, QWidget *parent, const char *text, uint32_t chan, bool checkable)
{
    toggle_t *btn = toggle_create(parent);
    button_set_text(btn, i18n_get_text(text));
    ui_set_size(btn, SET_PHONES_BUTTON_SIZE, SET_PHONES_BUTTON_SIZE);
    btn->setFixedSize(SET_PHONES_BUTTON_SIZE, SET_PHONES_BUTTON_SIZE);
    ui_set_border(btn, 0, 0, 0);
    ui_set_active_bg(btn, SET_PHONES_ON_COLOR);
    // Row buttons flip when clicked. Header buttons pass false, because they trigger an action on
    // a section and have no state to show.
    btn->set_click_toggles(checkable);
    // The word is 0 for a header button, which is how set_phones_tap_cb tells it from a row
    // button.
    btn->setProperty(SET_PHONES_CHAN_PROP, chan);
    QObject::connect(btn, &QAbstractButton::pressed, btn, [btn] { set_phones_button_style_cb(btn, true); });
    QObject::connect(btn, &QAbstractButton::released, btn, [btn] { set_phones_button_style_cb(btn, false); });
    // The button is the context object, so the connection ends with it. rec is held as a bare
    // pointer and must stay valid as long as the button can be clicked.
    QObject::connect(btn, &QAbstractButton::clicked, btn, [rec, btn] {
        // Qt emits released before clicked, so the text colour is worked out again here from the
        // checked state at the time of the click.
        set_phones_button_style_cb(btn, false);
        set_phones_tap_cb(rec, btn);
    });
    return btn;
}

// Packs the index into bits 24-31, the type into bits 16-23 and PRE into bit 8. Type 1, index 9
// gives 0x09010100 for PRE and 0x09010000 for POST. The types in the tables start at 1, so a row's
// word is never 0 and cannot be taken for a header's.
uint32_t set_phones_chan_word(const set_phones_chan_t &chan, bool pre)
{
    return (static_cast<uint32_t>(chan.index) << 24) | (static_cast<uint32_t>(chan.type) << 16) |
           (pre ? SET_PHONES_PRE_FLAG : 0);
}

// The label of a row: the built-in name, "17/18" and "19/20" for the stereo inputs.
void set_phones_row_label(const set_phones_chan_t &chan, char *out, size_t size)
{
    // Index 16 gives "17/18" and 18 gives "19/20". The stereo input at index 24 fails the last
    // test and shows its built-in name.
    if (chan.type == CHAN_TYPE_INPUT && chan_has_partner(chan.type, chan.index) && chan.index < 24)
        std::snprintf(out, size, "%d/%d", chan.index + 1, chan.index + 2);
    else
        std::snprintf(out, size, "%s", chan_default_name(chan.type, chan.index));
}

// Adds the grid of one section's channels to parent.
void set_phones_add_rows(set_phones_t *rec, QWidget *parent, set_phones_section_t *section,
                         const set_phones_section_desc_t &desc)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(SET_PHONES_CELL_GAP);
    grid->setVerticalSpacing(SET_PHONES_ROW_GAP);
    // This count bounds the later loops of the tap handler and the refresh. ST-FX fills 5 of the 8
    // slots, MAIN only 2.
    section->count = static_cast<int32_t>(desc.chans.size());
    for (int32_t i = 0; i < section->count; ++i) {
        const set_phones_chan_t &chan = desc.chans[static_cast<size_t>(i)];
        char text[32];
        set_phones_row_label(chan, text, sizeof text);
        const auto k = static_cast<size_t>(i);
        section->labels[k] = set_phones_label(box, text, SET_PHONES_LABEL_PX);
        section->pre[k] = set_phones_button(rec, box, "PRE", set_phones_chan_word(chan, true), true);
        section->post[k] = set_phones_button(rec, box, "POST", set_phones_chan_word(chan, false), true);
        grid->addWidget(section->labels[k], 0, i);
        grid->addWidget(section->pre[k], 1, i);
        grid->addWidget(section->post[k], 2, i);
    }
    if (!desc.has_header) {
        // One label over both channels: the first spans the grid, the second is hidden.
        section->labels[0]->setText(QString::fromUtf8(i18n_get_text(desc.header)));
        // Adding a widget that already sits in the layout moves it, so the first label leaves its
        // single cell and spans both columns.
        grid->addWidget(section->labels[0], 0, 0, 1, section->count);
        section->labels[1]->hide();
    }
    // Must come last: the size hint depends on the cells, the MAIN text and the hidden label as
    // they are now, and later changes no longer resize the box.
    box->setFixedSize(grid->sizeHint());
}

// One section: a header box beside the grid of its channels.
void set_phones_add_row(set_phones_t *rec, QWidget *page, set_phones_section_t *section,
                        const set_phones_section_desc_t &desc)
{
    // obj is the full-width row that holds the header and the grid. MAIN does not pass through
    // here, so it gets no obj, header or header buttons of its own.
    section->obj = ui_box_create(page);
    ui_set_box(section->obj, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    // Header and grid both end in a PRE and a POST button of equal height with the same gap.
    // Aligning them at the bottom keeps these buttons level although the two label fonts differ in
    // size.
    ui_set_flex(section->obj, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_END, UI_FLEX_ALIGN_START,
                SET_PHONES_GAP);
    QWidget *head = ui_box_create(section->obj);
    ui_set_box(head, SET_PHONES_HEADER_W, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(head, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_START,
                SET_PHONES_ROW_GAP);
    char text[32];
    // With 9 and 16 the format gives "CH9-16". "ST-FX" has no %d, and printf ignores the spare
    // arguments.
    std::snprintf(text, sizeof text, i18n_get_text(desc.header), desc.a, desc.b);
    section->header = set_phones_label(head, text, SET_PHONES_PAGE_PX);
    ui_set_width(section->header, UI_PCT(100));
    section->header_pre = set_phones_button(rec, head, "PRE", 0, false);
    section->header_post = set_phones_button(rec, head, "POST", 0, false);
    set_phones_add_rows(rec, section->obj, section, desc);
}

// Sets both buttons from one flag, so exactly one of the pair is checked. The text colours are set
// here as well because set_phones_button_style_cb is wired to presses, releases and clicks, not to
// a checked state set by code.
void set_phones_show_tap(QWidget *pre, QWidget *post, bool tap_pre)
{
    ui_set_checked(pre, tap_pre);
    ui_set_checked(post, !tap_pre);
    set_phones_text_color(pre, tap_pre ? UI_COLOR_BLACK : UI_COLOR_WHITE);
    set_phones_text_color(post, tap_pre ? UI_COLOR_WHITE : UI_COLOR_BLACK);
}

// Names the controls after their record fields: "sections[s].pre[k]" for row k's PRE of
// section s, and so on.
void set_phones_name_controls(set_phones_t *rec)
{
    for (size_t s = 0; s < rec->sections.size(); ++s) {
        const set_phones_section_t &sec = rec->sections[s];
        const QString prefix = QStringLiteral("sections[%1]").arg(s);
        const std::pair<QWidget *, const char *> names[] = {
            {sec.obj, ""}, {sec.header, ".header"}, {sec.header_pre, ".header_pre"}, {sec.header_post, ".header_post"},
        };
        for (const auto &[obj, name] : names)
            if (obj)
                obj->setObjectName(prefix + QLatin1String(name));
        // Runs over all eight slots rather than count, so slots without a widget must be null; the
        // test below skips them.
        for (size_t k = 0; k < SET_PHONES_SECTION_ROWS; ++k) {
            const std::pair<QWidget *, const char *> row[] = {
                {sec.labels[k], ".labels"}, {sec.pre[k], ".pre"}, {sec.post[k], ".post"}};
            for (const auto &[obj, name] : row)
                if (obj)
                    obj->setObjectName(prefix + QLatin1String(name) + QStringLiteral("[%1]").arg(k));
        }
    }
}

} // namespace

void set_phones_create(QWidget *page, int32_t)
{
    set_phones_t *rec = page_record_new<set_phones_t>(page);
    if (!rec)
        return;
    rec->page = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), SET_PHONES_PAD, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                SET_PHONES_GAP);
    page->setFont(*res_font_get(SET_PHONES_PAGE_PX, false));
    // Stops before MAIN. It must finish first, because MAIN's grid is placed inside the obj that
    // this loop creates for CH9-16.
    for (int32_t s = 0; s < SET_PHONES_SECTION_MAIN; ++s)
        set_phones_add_row(rec, page, &rec->sections[static_cast<size_t>(s)], SET_PHONES_SECTIONS[static_cast<size_t>(s)]);
    // The MAIN channels follow the channels of CH9-16.
    set_phones_add_rows(rec, rec->sections[SET_PHONES_SECTION_CH9_16].obj, &rec->sections[SET_PHONES_SECTION_MAIN],
                        SET_PHONES_SECTIONS[SET_PHONES_SECTION_MAIN]);
    // Names only what exists by now, so it has to follow the building of the last section.
    set_phones_name_controls(rec);
}

// Rereads the stored taps on entry, so changes made while the page was not shown appear.
int32_t set_phones_enter(QWidget *page)
{
    if (set_phones_t *rec = set_phones_record(page))
        set_phones_refresh(rec);
    return 0;
}

// The argument is ignored; a message has the same effect as entering the page.
int32_t set_phones_message(QWidget *page, int32_t)
{
    return set_phones_enter(page);
}

// Only schedules a refresh. The new value is not used, since the refresh reads the store again.
void set_phones_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    set_phones_t *rec = set_phones_record(page);
    // Filters by value kind and, below, by channel type, not by parameter code. A send value other
    // than a solo word may therefore also cause a refresh, which costs time but changes nothing.
    if (!rec || param_kind(id) != VALUE_KIND_SEND)
        return;
    const uint8_t type = param_chan_type(id);
    // Relies on the channel type constants being ordered from input to bus.
    if (type < CHAN_TYPE_INPUT || type > CHAN_TYPE_BUS)
        return;
    if (!rec->refresh_timer) {
        rec->refresh_timer = new QTimer(rec->page);
        rec->refresh_timer->setObjectName(QStringLiteral("refresh_timer"));
        rec->refresh_timer->setSingleShot(true);
        rec->refresh_timer->setInterval(SET_PHONES_REFRESH_MS);
        QObject::connect(rec->refresh_timer, &QTimer::timeout, rec->page, [rec] { set_phones_refresh_timer_cb(rec); });
    }
    // Starting a running timer restarts it, so the refresh comes 50 ms after the last change of a
    // burst. Eight changes from a header tap end in one refresh.
    rec->refresh_timer->start();
}

// A missing property reads as 0, the same as a header button.
uint32_t set_phones_button_chan(const QWidget *btn)
{
    return btn->property(SET_PHONES_CHAN_PROP).toUInt();
}

// Input index 17 is looked up as 16, 19 as 18 and 25 as 24, as a stereo pair shows the tap of its
// first channel. The right main bus has its own code, and the rest use the solo code.
uint16_t set_phones_tap_id(uint8_t chan_type, uint8_t index)
{
    if (chan_type == CHAN_TYPE_INPUT && (index == 17 || index == 19 || index == 25))
        index = static_cast<uint8_t>(index - 1);
    if (chan_type == CHAN_TYPE_BUS && index == chan_main_right())
        return param_id(chan_type, index, BUS_CODE_MONITOR_RIGHT);
    return param_id(chan_type, index, PARAM_CODE_SOLO);
}

void set_phones_tap_cb(set_phones_t *rec, QWidget *btn)
{
    const uint32_t chan = set_phones_button_chan(btn);
    // A row button carries its whole order: 0x09010100 decodes to type 1, index 9 and tap 1, which
    // is PRE.
    if (chan != 0) {
        chan_solo_tap_set(static_cast<uint8_t>((chan >> 16) & 0xFF), static_cast<uint8_t>(chan >> 24),
                          (chan & SET_PHONES_PRE_FLAG) ? 1 : 0);
        return;
    }
    for (const set_phones_section_t &section : rec->sections) {
        // Skips sections without header buttons, such as MAIN, and those whose header was not
        // tapped.
        if (!section.header_pre || (btn != section.header_pre && btn != section.header_post))
            continue;
        for (int32_t i = 0; i < section.count; ++i) {
            // The PRE button's word is read only for type and index, which its POST button shares.
            // The tap value comes from the header button that was pressed, not from the flag in
            // this word.
            const uint32_t row = set_phones_button_chan(section.pre[static_cast<size_t>(i)]);
            chan_solo_tap_set(static_cast<uint8_t>((row >> 16) & 0xFF), static_cast<uint8_t>(row >> 24),
                              btn == section.header_pre ? 1 : 0);
        }
    }
}

// The text is black on the green of a pressed or checked button and white otherwise. On release
// pressed_event is false, so the checked state decides. btn must be a QAbstractButton, as the cast
// is not checked.
void set_phones_button_style_cb(QWidget *btn, bool pressed_event)
{
    const auto *b = static_cast<const QAbstractButton *>(btn);
    const bool active = pressed_event || b->isDown() || ui_is_checked(btn);
    set_phones_text_color(btn, active ? UI_COLOR_BLACK : UI_COLOR_WHITE);
}

void set_phones_refresh_timer_cb(set_phones_t *rec)
{
    set_phones_refresh(rec);
    if (rec->refresh_timer) {
        // This runs inside the timer's own timeout signal, so deletion is left to the event loop.
        // Clearing the pointer makes the next change create a new timer.
        rec->refresh_timer->deleteLater();
        rec->refresh_timer = nullptr;
    }
}

void set_phones_refresh_rows(const set_phones_section_t &section)
{
    for (int32_t i = 0; i < section.count; ++i) {
        const auto k = static_cast<size_t>(i);
        const uint32_t chan = set_phones_button_chan(section.pre[k]);
        const uint16_t id =
            set_phones_tap_id(static_cast<uint8_t>((chan >> 16) & 0xFF), static_cast<uint8_t>(chan >> 24));
        // A nonzero tap bit means PRE, zero means POST.
        set_phones_show_tap(section.pre[k], section.post[k], chan_level_tap(param_get(id)) != 0);
    }
}

void set_phones_refresh(set_phones_t *rec)
{
    for (const set_phones_section_t &section : rec->sections)
        set_phones_refresh_rows(section);
}
