// set_mute_group and set_phantom_group: layout, refresh and handlers. Both pages share one
// implementation that a small table (channel type of the group words, switch code, texts,
// membership accessors) adapts to mute or phantom-power groups.
#include "app/pages/system/set_group.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/toggle.h"

// Builds two settings pages on one set of helpers. A page function wraps its record in a
// set_group_view_t, and the shared code then works on that view and on the kind table it points
// to, without knowing which page it serves. Taps write parameters through the kind's accessors;
// parameter changes come back through a delayed refresh that sets the checked states again. The
// selected group index in the record links the tabs, the member buttons and the two bottom
// buttons. Creation must fill the tabs, blocks, bottom buttons and tab group before the handlers
// are attached, because the view copies those pointers.
const page_desc_t set_mute_group_page_desc = {
    .id = PAGE_ID_SET_MUTE_GROUP,
    .name = "set_mute_group",
    .create = set_mute_group_create,
    .enter = set_mute_group_enter,
    .param_changed = set_mute_group_param_changed,
};

const page_desc_t set_phantom_group_page_desc = {
    .id = PAGE_ID_SET_PHANTOM_GROUP,
    .name = "set_phantom_group",
    .create = set_phantom_group_create,
    .enter = set_phantom_group_enter,
    .param_changed = set_phantom_group_param_changed,
};

namespace {

// Property with two uses: on a member button it holds the packed channel, on a tab the group
// number from 1 to 4. Tab handlers subtract 1, so a tab without the property would read as 0 and
// give -1, no selection.
constexpr const char *SET_GROUP_CHAN_PROP = "set_group_chan";
constexpr uint16_t SET_GROUP_BUTTON_BG = UI_COLOR_SLATE;
constexpr uint16_t SET_GROUP_SWITCH_ON = UI_COLOR_CRIMSON;
constexpr int16_t SET_GROUP_BOTTOM_W = 200;
constexpr int16_t SET_GROUP_BOTTOM_H = 64;
constexpr int16_t SET_GROUP_BOTTOM_GAP = 64;
constexpr int16_t SET_GROUP_BOX_MAX_H = 140;
// Height of a member button as a share of its width, before the cap of SET_GROUP_MEMBER_MAX_H.
constexpr double SET_GROUP_SQUARE_RATIO = 0.8;

// What makes a page a mute-group or a phantom-group page.
struct set_group_kind_t {
    uint8_t chan_type;   // of the group words
    uint8_t switch_code; // the group's on switch
    const char *switch_text;
    const char *all_text;
    const char *none_text;
    // Takes a zero-based group and a slot from chan_slot_of, not a raw channel index; a result
    // other than zero means the channel belongs to the group.
    uint8_t (*member_get)(uint8_t group, int32_t slot);
    void (*member_set)(uint8_t group, int32_t slot, uint8_t on);
    bool stereo_pairs; // a stereo input's member button stands for both of its channels
};

// Initialised by position, so the values must keep the field order of set_group_kind_t. Views hold
// a pointer to this constant, which lives as long as the program.
constexpr set_group_kind_t SET_GROUP_MUTE = {CHAN_TYPE_MUTE_GROUP, MUTE_GROUP_CODE_SWITCH, "MUTE", "ALL MUTED",
                                             "UNMUTE", chan_mute_member_get, chan_mute_member_set, true};
// Same field order as the mute table. With stereo_pairs false, each button writes just its own
// channel.
constexpr set_group_kind_t SET_GROUP_PHANTOM = {CHAN_TYPE_PHANTOM_GROUP, PHANTOM_GROUP_CODE_SWITCH, "ON",
                                                "ALL ON", "ALL OFF", chan_phantom_member_get,
                                                chan_phantom_member_set, false};

// One block of member buttons: the channels in block order and the toggle scheme.
struct set_group_block_t {
    std::span<const chan_ref_t> chans;
    uint32_t scheme;
};

// Entries are {channel type, index}. Both pages use this list, and its length must match the
// record array that set_group_add_block fills.
constexpr chan_ref_t SET_GROUP_INPUT_CHANS[SET_GROUP_INPUTS] = {
    {1, 0}, {1, 1}, {1, 2},  {1, 3},  {1, 4},  {1, 5},  {1, 6},  {1, 7},
    {1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15},
};
// The order matters: set_mute_group_view splits this block after the third entry, so the three
// type 1 channels are sized apart from the two of type 2.
constexpr chan_ref_t SET_GROUP_STEREO_CHANS[SET_GROUP_STEREO] = {{1, 16}, {1, 18}, {1, 24}, {2, 0}, {2, 1}};
constexpr chan_ref_t SET_GROUP_AUX_CHANS[SET_GROUP_AUX] = {{3, 0}, {3, 1}, {3, 2}, {3, 3},
                                                           {3, 4}, {3, 5}, {3, 6}, {3, 7}};
constexpr chan_ref_t SET_GROUP_MAIN_CHANS[SET_GROUP_MAIN] = {{3, 8}, {3, 9}};

// The parts of a page record that the shared code works on.
struct set_group_view_t {
    // The view owns none of the widgets it points to. It is a short-lived snapshot, built anew for
    // each call, so that one set of functions serves both record types.
    const set_group_kind_t *kind;
    std::array<QWidget *, SET_GROUP_COUNT> *tabs;
    std::array<QWidget *, SET_GROUP_COUNT> *switches;
    std::vector<QWidget *> members; // in block order
    // Members measured together when they are made square.
    std::vector<std::span<QWidget *const>> square_sets;
    // Borrowed from the record, whose choice_group_ptr_t keeps the ownership.
    choice_group_t *tab_group;
    // A pointer rather than a copy, so set_group_refresh can write a corrected selection back into
    // the record.
    int32_t *selected;
    QWidget *all_btn;
    QWidget *none_btn;
};

// Copies the current button pointers and the raw tab group pointer. A view taken before creation
// has set them would carry stale values, so create asks for one only at its end.
set_group_view_t set_mute_group_view(set_mute_group_t *rec)
{
    set_group_view_t v{&SET_GROUP_MUTE, &rec->tabs, &rec->switches, {}, {}, rec->tab_group.get(),
                       &rec->selected, rec->all_btn, rec->none_btn};
    v.members.insert(v.members.end(), rec->inputs.begin(), rec->inputs.end());
    v.members.insert(v.members.end(), rec->stereo.begin(), rec->stereo.end());
    v.members.insert(v.members.end(), rec->aux.begin(), rec->aux.end());
    v.members.insert(v.members.end(), rec->mains.begin(), rec->mains.end());
    // These spans refer to the record's own arrays, not to v.members, so they stay valid when the
    // view is returned. The stereo array gives two sets: entries 0 to 2 and entries 3 to 4.
    v.square_sets = {std::span<QWidget *const>(rec->inputs), std::span<QWidget *const>(rec->stereo).first(3),
                     std::span<QWidget *const>(rec->stereo).subspan(3), std::span<QWidget *const>(rec->aux),
                     std::span<QWidget *const>(rec->mains)};
    return v;
}

set_group_view_t set_phantom_group_view(set_phantom_group_t *rec)
{
    set_group_view_t v{&SET_GROUP_PHANTOM, &rec->tabs, &rec->switches, {}, {}, rec->tab_group.get(),
                       &rec->selected, rec->all_btn, rec->none_btn};
    v.members.assign(rec->members.begin(), rec->members.end());
    // All sixteen buttons form one set, so both rows get the same height.
    v.square_sets = {std::span<QWidget *const>(rec->members)};
    return v;
}

// Unpacks the property of a member button. For example 4097 is 0x1001: the low byte gives type 1
// and the shift by 8 gives index 16.
chan_ref_t set_group_chan_of(const QWidget *member)
{
    const int32_t chan = set_group_member_chan(member);
    return {static_cast<uint8_t>(chan & 0xFF), static_cast<uint8_t>(chan >> 8)};
}

// Reports the resize of a member row.
class set_group_row_watch_t : public QObject {
public:
    // The row becomes the parent, so the watcher is deleted together with the row it filters.
    set_group_row_watch_t(QObject *row, std::function<void()> on_resize) : QObject(row), fn(std::move(on_resize)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fn();
        // False lets the event go on to the row, which must still handle its own resize.
        return false;
    }

private:
    std::function<void()> fn;
};

// Makes a button that flips its own checked state when clicked. The switch and member handlers
// depend on this: they read the state after the tap and write it, without working out the opposite
// themselves.
toggle_t *set_group_toggle(QWidget *parent, const char *text)
{
    toggle_t *btn = toggle_create(parent);
    btn->set_click_toggles(true);
    ui_set_bg(btn, SET_GROUP_BUTTON_BG, UI_OPA_COVER);
    button_set_text(btn, text);
    return btn;
}

// The main column, the group box with its tabs and switches.
QWidget *set_group_build_top(QWidget *page, const set_group_kind_t *kind, QWidget **group_box,
                             std::array<QWidget *, SET_GROUP_COUNT> *tabs,
                             std::array<QWidget *, SET_GROUP_COUNT> *switches)
{
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    QWidget *col = ui_box_create(page);
    ui_set_box(col, UI_PCT(100), UI_PCT(100), 4, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_pad_sides(col, 32, 32, 4, 4);
    ui_set_flex(col, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 12);

    QWidget *box = ui_box_create(col);
    ui_set_box(box, UI_PCT(55), UI_PCT(18), 0, UI_OPA_TRANSP, 0, 0, 0);
    // The box height is a percentage of the column, so this cap keeps the tabs and switches from
    // growing too tall on a high page.
    box->setMaximumHeight(SET_GROUP_BOX_MAX_H);
    ui_set_flex(box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    QWidget *tab_row = ui_box_create(box);
    QWidget *switch_row = ui_box_create(box);
    for (QWidget *row : {tab_row, switch_row}) {
        ui_set_box(row, UI_PCT(100), -1, 0, UI_OPA_TRANSP, 0, 0, 0);
        ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    }
    for (int32_t g = 0; g < SET_GROUP_COUNT; ++g) {
        toggle_t *tab = set_group_toggle(tab_row, "");
        button_set_text_fmt(tab, "%d", g + 1);
        // Stored one-based, while the arrays and the parameters count groups from 0.
        tab->setProperty(SET_GROUP_CHAN_PROP, g + 1);
        // Width 0 together with grow 1 makes the four tabs share the row equally, whatever their
        // text. The switches below use the same pair of settings, so each one lines up with its
        // tab.
        ui_set_size(tab, 0, UI_PCT(100));
        ui_set_grow(tab, 1);
        (*tabs)[static_cast<size_t>(g)] = tab;
        QWidget *sw = set_group_toggle(switch_row, i18n_get_text(kind->switch_text));
        ui_set_size(sw, 0, UI_PCT(100));
        ui_set_grow(sw, 1);
        ui_set_border(sw, 0, 0, 0);
        ui_set_active_bg(sw, SET_GROUP_SWITCH_ON);
        (*switches)[static_cast<size_t>(g)] = sw;
    }
    *group_box = box;
    return col;
}

// The row of the two bottom buttons.
void set_group_build_bottom(QWidget *col, const set_group_kind_t *kind, QWidget **all_btn, QWidget **none_btn)
{
    QWidget *row = ui_box_create(col);
    ui_set_box(row, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_GROUP_BOTTOM_GAP);
    *all_btn = set_group_toggle(row, i18n_get_text(kind->all_text));
    *none_btn = set_group_toggle(row, i18n_get_text(kind->none_text));
    for (QWidget *btn : {*all_btn, *none_btn}) {
        // These two are commands, not states. Without this they would inherit the flipping from
        // set_group_toggle and stay lit after a tap.
        static_cast<widget_base_t *>(btn)->set_click_toggles(false);
        ui_set_size(btn, SET_GROUP_BOTTOM_W, SET_GROUP_BOTTOM_H);
    }
}

// One block of member buttons: rows of eight, a short row filled up with empty cells.
QWidget *set_group_add_block(QWidget *col, const set_group_block_t &block, QWidget **out,
                             const std::function<void()> &on_resize)
{
    QWidget *box = ui_box_create(col);
    ui_set_box(box, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    // The caller's out array must have room for this many pointers, since it arrives as a bare
    // pointer without a length.
    const auto count = static_cast<int32_t>(block.chans.size());
    for (int32_t first = 0; first < count; first += SET_GROUP_ROW_LEN) {
        QWidget *row = ui_box_create(box);
        ui_set_box(row, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
        ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
        // Each row gets its own watcher, but all report to the same callback; the restarting timer
        // behind it merges a burst of resizes into one pass.
        row->installEventFilter(new set_group_row_watch_t(row, on_resize));
        for (int32_t k = first; k < first + SET_GROUP_ROW_LEN; ++k) {
            // Fills the rest of a short row with invisible cells that grow like buttons, which
            // keeps the columns equal. The two main channels get six cells, so their buttons are
            // as wide as those in a full row of eight.
            if (k >= count) {
                QWidget *cell = ui_box_create(row);
                ui_set_box(cell, 0, 1, 0, UI_OPA_TRANSP, 0, 0, 0);
                ui_set_grow(cell, 1);
                continue;
            }
            const chan_ref_t &c = block.chans[static_cast<size_t>(k)];
            toggle_t *btn = set_group_toggle(row, "");
            toggle_set_scheme(btn, block.scheme);
            ui_set_border(btn, 1, SET_GROUP_BUTTON_BG, UI_OPA_COVER);
            ui_set_size(btn, 0, 56);
            ui_set_grow(btn, 1);
            // Index in the upper bits, type in the low byte, as set_group_chan_of expects: type 3
            // with index 8 becomes 0x0803, or 2051.
            btn->setProperty(SET_GROUP_CHAN_PROP, (c.index << 8) | c.chan_type);
            button_set_text(btn, chan_name(c.chan_type, c.index));
            QLabel *label = button_get_label(btn);
            // Wrapping and zero padding give a long channel name the full width of a narrow
            // button.
            label->setWordWrap(true);
            ui_set_pad(label, 0);
            out[k] = btn;
        }
    }
    return box;
}

// The group number takes the place of the channel index in the parameter id, so g must be from 0
// to 3.
uint16_t set_group_switch_id(const set_group_kind_t *kind, int32_t g)
{
    return param_id(kind->chan_type, static_cast<uint8_t>(g), kind->switch_code);
}

// Needs a selected group: a selection of -1 would turn into group 255 in the cast, so callers test
// for it first.
void set_group_member_write(const set_group_view_t &v, QWidget *member, bool on)
{
    const chan_ref_t c = set_group_chan_of(member);
    const auto g = static_cast<uint8_t>(*v.selected);
    v.kind->member_set(g, chan_slot_of(c.chan_type, c.index), on);
    // On the mute page a button whose channel has a partner also writes the next index. If index
    // 16 has one, a tap writes 16 and 17 with the same value, so the pair joins or leaves the
    // group together.
    if (v.kind->stereo_pairs && chan_has_partner(c.chan_type, c.index))
        v.kind->member_set(g, chan_slot_of(c.chan_type, static_cast<uint8_t>(c.index + 1)), on);
}

// Reads the membership of the selected group into the buttons and writes no parameter. With no
// group selected every button is cleared. For a pair only the button's own channel is read, as
// writes give both halves the same value.
void set_group_refresh_members(const set_group_view_t &v)
{
    for (QWidget *m : v.members) {
        bool on = false;
        if (*v.selected >= 0) {
            const chan_ref_t c = set_group_chan_of(m);
            on = v.kind->member_get(static_cast<uint8_t>(*v.selected), chan_slot_of(c.chan_type, c.index)) != 0;
        }
        ui_set_checked(m, on);
    }
}

void set_group_refresh(const set_group_view_t &v)
{
    // Any index outside 0 to 3 becomes SET_GROUP_NONE before use, so the array access below and
    // the member refresh never see a bad one.
    if (*v.selected < 0 || *v.selected >= SET_GROUP_COUNT) {
        *v.selected = SET_GROUP_NONE;
        choice_group_select(v.tab_group, nullptr);
    } else {
        choice_group_select(v.tab_group, (*v.tabs)[static_cast<size_t>(*v.selected)]);
    }
    // Each switch shows its own group, so all four are updated whichever tab is selected.
    for (int32_t g = 0; g < SET_GROUP_COUNT; ++g)
        ui_set_checked((*v.switches)[static_cast<size_t>(g)], param_get(set_group_switch_id(v.kind, g)) != 0);
    set_group_refresh_members(v);
}

// Fetches the channel names again. It runs when a page is entered and is not part of a refresh, so
// parameter changes don't relabel the grid.
void set_group_relabel(const set_group_view_t &v)
{
    for (QWidget *m : v.members) {
        const chan_ref_t c = set_group_chan_of(m);
        button_set_text(qobject_cast<button_t *>(m), chan_name(c.chan_type, c.index));
    }
}

// Handles the switches and the two bottom buttons through one entry, telling them apart by
// pointer.
void set_group_button(const set_group_view_t &v, QWidget *btn)
{
    for (int32_t g = 0; g < SET_GROUP_COUNT; ++g) {
        // Switches come first because they work without a selected group; a switch's position says
        // which group it belongs to.
        if (btn == (*v.switches)[static_cast<size_t>(g)]) {
            param_set(set_group_switch_id(v.kind, g), ui_is_checked(btn) ? 1 : 0);
            return;
        }
    }
    // The bottom buttons act on the selected group only, so without one they do nothing.
    if ((btn != v.all_btn && btn != v.none_btn) || *v.selected < 0)
        return;
    // After the test above the button is one of the two, so anything other than all_btn means
    // clear. Membership changes here; the group's on switch is left alone.
    const bool on = btn == v.all_btn;
    for (QWidget *m : v.members) {
        set_group_member_write(v, m, on);
        // Shows the new state at once instead of waiting for the delayed refresh.
        ui_set_checked(m, on);
    }
}

void set_group_member(const set_group_view_t &v, QWidget *member)
{
    if (*v.selected < 0)
        return;
    set_group_member_write(v, member, ui_is_checked(member));
}

// Sets one height for each set, taken from the width of its first button, which stands for the
// others because they share the row equally.
void set_group_square(const set_group_view_t &v)
{
    for (std::span<QWidget *const> set : v.square_sets) {
        if (set.empty())
            continue;
        // The fraction is cut off. A width of 80 gives a height of 64; a width of 100 gives 80,
        // which the next line limits to 72.
        const auto side = static_cast<int32_t>(SET_GROUP_SQUARE_RATIO * set.front()->width());
        const auto h = static_cast<int16_t>(std::min(side, SET_GROUP_MEMBER_MAX_H));
        for (QWidget *m : set)
            ui_set_height(m, h);
    }
}

// A one-shot timer of the page, created when missing; restart or only start when idle.
void set_group_timer_start(QTimer **slot, QWidget *obj, int32_t ms, bool restart, std::function<void()> fn)
{
    // While a timer exists, fn is ignored and the first callback stays in force. With restart the
    // wait begins again, so the work runs once the calls pause; without it the first call fixes
    // the moment and later ones join it. The slot must be null before its first use.
    if (*slot) {
        if (restart)
            (*slot)->start();
        return;
    }
    auto *timer = new QTimer(obj);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    // The page is both parent and connection context, so a pending timer goes away with the page
    // and cannot call back afterwards.
    QObject::connect(timer, &QTimer::timeout, obj, std::move(fn));
    *slot = timer;
    timer->start();
}

// Called last in a timeout handler. Until then the slot is occupied, so a start requested during
// the work creates no second timer.
void set_group_timer_done(QTimer **slot)
{
    if (*slot)
        (*slot)->deleteLater();
    *slot = nullptr;
}

// Call it once per page, since a second call would make each tap run twice. Tabs are left out
// because the choice group reports them through its own callback.
void set_group_attach(QWidget *obj, const set_group_view_t &v, const std::function<void(QWidget *)> &button,
                      const std::function<void(QWidget *)> &member)
{
    auto connect_tap = [obj](QWidget *w, const std::function<void(QWidget *)> &fn) {
        // The cast is unchecked: it holds because every widget passed in was made by
        // set_group_toggle.
        auto *base = static_cast<widget_base_t *>(w);
        // The lambda copies fn and the widget pointer, so nothing refers to the temporary view
        // after this function returns.
        QObject::connect(base, &widget_base_t::short_clicked, obj, [fn, w] { fn(w); });
    };
    for (QWidget *sw : *v.switches)
        connect_tap(sw, button);
    connect_tap(v.all_btn, button);
    connect_tap(v.none_btn, button);
    for (QWidget *m : v.members)
        connect_tap(m, member);
}

void set_group_name_common(std::array<QWidget *, SET_GROUP_COUNT> &tabs,
                           std::array<QWidget *, SET_GROUP_COUNT> &switches, QWidget *all_btn, QWidget *none_btn)
{
    ui_set_row_names(tabs, "tabs");
    ui_set_row_names(switches, "switches");
    ui_set_names({{all_btn, "all_btn"}, {none_btn, "none_btn"}});
}

} // namespace

// A null pointer or a widget without the property gives 0, which unpacks to type 0, index 0.
int32_t set_group_member_chan(const QWidget *member)
{
    return member ? member->property(SET_GROUP_CHAN_PROP).toInt() : 0;
}

void set_mute_group_create(QWidget *page, int32_t)
{
    set_mute_group_t *rec = page_record_new<set_mute_group_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    // Starts on the first group. The tab itself is not marked until enter runs a refresh.
    rec->selected = 0;
    rec->main_col = set_group_build_top(page, &SET_GROUP_MUTE, &rec->group_box, &rec->tabs, &rec->switches);
    // Safe to hand out before the page is complete: a resize during creation only starts the
    // timer, and the view is built when that fires.
    const auto resize = [rec] { set_mute_group_resize_cb(rec); };
    rec->input_block = set_group_add_block(rec->main_col, {SET_GROUP_INPUT_CHANS, 0}, rec->inputs.data(), resize);
    rec->stereo_block = set_group_add_block(rec->main_col, {SET_GROUP_STEREO_CHANS, 6}, rec->stereo.data(), resize);
    rec->aux_block = set_group_add_block(rec->main_col, {SET_GROUP_AUX_CHANS, 5}, rec->aux.data(), resize);
    rec->main_block = set_group_add_block(rec->main_col, {SET_GROUP_MAIN_CHANS, 7}, rec->mains.data(), resize);
    set_group_build_bottom(rec->main_col, &SET_GROUP_MUTE, &rec->all_btn, &rec->none_btn);
    set_group_name_common(rec->tabs, rec->switches, rec->all_btn, rec->none_btn);
    ui_set_row_names(rec->inputs, "inputs");
    ui_set_row_names(rec->stereo, "stereo");
    ui_set_row_names(rec->aux, "aux");
    ui_set_row_names(rec->mains, "mains");
    // Takes the tabs from the array, so it has to follow set_group_build_top.
    rec->tab_group.reset(choice_group_create(rec->tabs.data(), SET_GROUP_COUNT));
    // The callback receives only the group and the tab; this pointer is how it gets back to the
    // record.
    choice_group_set_user_data(rec->tab_group.get(), rec);
    choice_group_set_cb(rec->tab_group.get(), set_mute_group_tab_cb);
    set_group_attach(
        page, set_mute_group_view(rec), [rec](QWidget *w) { set_mute_group_button_cb(rec, w); },
        [rec](QWidget *w) { set_mute_group_member_cb(rec, w); });
}

// Names first, then states. Both are read afresh on every entry, so the page needs no record of
// what changed while it was not shown.
int32_t set_mute_group_enter(QWidget *page)
{
    set_mute_group_t *rec = page_record_get<set_mute_group_t>(page);
    if (!rec)
        return 0;
    set_group_relabel(set_mute_group_view(rec));
    set_mute_group_refresh(rec);
    return 0;
}

void set_mute_group_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    set_mute_group_t *rec = page_record_get<set_mute_group_t>(page);
    // Tests only the channel type, so a change to any of the mute groups leads to a refresh, not
    // just one to the selected group.
    if (!rec || param_chan_type(id) != CHAN_TYPE_MUTE_GROUP)
        return;
    // Without restart, a steady stream of changes cannot put the refresh off: the first one sets
    // it 50 ms ahead and the rest are covered by it.
    set_group_timer_start(&rec->refresh_timer, rec->obj, SET_GROUP_REFRESH_MS, false,
                          [rec] { set_mute_group_refresh_timer_cb(rec); });
}

void set_mute_group_tab_cb(choice_group_t *group, QWidget *tab)
{
    auto *rec = static_cast<set_mute_group_t *>(choice_group_get_user_data(group));
    rec->selected = tab->property(SET_GROUP_CHAN_PROP).toInt() - 1;
    // Choosing a tab changes only which membership is shown, so the switches need no update.
    set_mute_group_refresh_members(rec);
}

void set_mute_group_button_cb(set_mute_group_t *rec, QWidget *btn)
{
    set_group_button(set_mute_group_view(rec), btn);
}

void set_mute_group_member_cb(set_mute_group_t *rec, QWidget *member)
{
    set_group_member(set_mute_group_view(rec), member);
}

// With restart, a series of resizes leads to one pass 50 ms after the last of them.
void set_mute_group_resize_cb(set_mute_group_t *rec)
{
    set_group_timer_start(&rec->square_timer, rec->obj, SET_GROUP_SQUARE_MS, true,
                          [rec] { set_mute_group_square_timer_cb(rec); });
}

// Setting heights can resize the rows again. The slot is released only afterwards, so a resize
// reported meanwhile restarts this timer, which is then deleted before it can fire.
void set_mute_group_square_timer_cb(set_mute_group_t *rec)
{
    set_group_square(set_mute_group_view(rec));
    set_group_timer_done(&rec->square_timer);
}

// Reads all values at the time it fires, so it shows the latest state however many changes came
// before.
void set_mute_group_refresh_timer_cb(set_mute_group_t *rec)
{
    set_mute_group_refresh(rec);
    set_group_timer_done(&rec->refresh_timer);
}

void set_mute_group_refresh(set_mute_group_t *rec)
{
    set_group_refresh(set_mute_group_view(rec));
}

void set_mute_group_refresh_members(set_mute_group_t *rec)
{
    set_group_refresh_members(set_mute_group_view(rec));
}

// Follows the same order as the mute page but has a single block of sixteen inputs, which reuses
// the input channel list.
void set_phantom_group_create(QWidget *page, int32_t)
{
    set_phantom_group_t *rec = page_record_new<set_phantom_group_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    rec->selected = 0;
    rec->main_col = set_group_build_top(page, &SET_GROUP_PHANTOM, &rec->group_box, &rec->tabs, &rec->switches);
    rec->member_block = set_group_add_block(rec->main_col, {SET_GROUP_INPUT_CHANS, 0}, rec->members.data(),
                                            [rec] { set_phantom_group_resize_cb(rec); });
    set_group_build_bottom(rec->main_col, &SET_GROUP_PHANTOM, &rec->all_btn, &rec->none_btn);
    set_group_name_common(rec->tabs, rec->switches, rec->all_btn, rec->none_btn);
    ui_set_row_names(rec->members, "members");
    rec->tab_group.reset(choice_group_create(rec->tabs.data(), SET_GROUP_COUNT));
    choice_group_set_user_data(rec->tab_group.get(), rec);
    choice_group_set_cb(rec->tab_group.get(), set_phantom_group_tab_cb);
    set_group_attach(
        page, set_phantom_group_view(rec), [rec](QWidget *w) { set_phantom_group_button_cb(rec, w); },
        [rec](QWidget *w) { set_phantom_group_member_cb(rec, w); });
}

int32_t set_phantom_group_enter(QWidget *page)
{
    set_phantom_group_t *rec = page_record_get<set_phantom_group_t>(page);
    if (!rec)
        return 0;
    set_group_relabel(set_phantom_group_view(rec));
    set_phantom_group_refresh(rec);
    return 0;
}

void set_phantom_group_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    set_phantom_group_t *rec = page_record_get<set_phantom_group_t>(page);
    // Mute group changes are ignored here, as phantom group changes are on the other page.
    if (!rec || param_chan_type(id) != CHAN_TYPE_PHANTOM_GROUP)
        return;
    set_group_timer_start(&rec->refresh_timer, rec->obj, SET_GROUP_REFRESH_MS, false,
                          [rec] { set_phantom_group_refresh_timer_cb(rec); });
}

void set_phantom_group_tab_cb(choice_group_t *group, QWidget *tab)
{
    auto *rec = static_cast<set_phantom_group_t *>(choice_group_get_user_data(group));
    rec->selected = tab->property(SET_GROUP_CHAN_PROP).toInt() - 1;
    // Calls the shared function directly, while the mute page goes through a named wrapper; the
    // effect is the same.
    set_group_refresh_members(set_phantom_group_view(rec));
}

void set_phantom_group_button_cb(set_phantom_group_t *rec, QWidget *btn)
{
    set_group_button(set_phantom_group_view(rec), btn);
}

void set_phantom_group_member_cb(set_phantom_group_t *rec, QWidget *member)
{
    set_group_member(set_phantom_group_view(rec), member);
}

// Keeps its own timer slot, apart from the refresh timer, so a parameter change never delays the
// sizing.
void set_phantom_group_resize_cb(set_phantom_group_t *rec)
{
    set_group_timer_start(&rec->square_timer, rec->obj, SET_GROUP_SQUARE_MS, true,
                          [rec] { set_phantom_group_square_timer_cb(rec); });
}

void set_phantom_group_square_timer_cb(set_phantom_group_t *rec)
{
    set_group_square(set_phantom_group_view(rec));
    set_group_timer_done(&rec->square_timer);
}

// Refresh first, then release the slot, so the next parameter change starts a new 50 ms wait.
void set_phantom_group_refresh_timer_cb(set_phantom_group_t *rec)
{
    set_phantom_group_refresh(rec);
    set_group_timer_done(&rec->refresh_timer);
}

void set_phantom_group_refresh(set_phantom_group_t *rec)
{
    set_group_refresh(set_phantom_group_view(rec));
}
