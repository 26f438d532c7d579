// set_copy: the copy page.
#include "app/pages/system/set_copy.h"

#include <QEvent>

#include <functional>
#include <span>
#include <vector>

#include "app/model/chan.h"
#include "app/model/chan_copier.h"
#include "app/model/group.h"
#include "app/model/param_store.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dropdown.h"
#include "app/widgets/toggle.h"

// Runs a page with two alike sections, one for input channels and one for buses, each with a
// source list, target toggles, a COPY toggle and a status label. set_copy_create builds and wires
// the widgets; set_copy_enter then fills in the texts and channel names, which a copy needs
// because the source is read as an index into the filled list. A COPY tap calls the section's
// copier for each checked target and leaves one wait timer, shared by both sections, to poll
// copy_busy and report the end. Target resizes take a separate path, through a short one-shot
// timer that makes the toggles square.
const page_desc_t set_copy_page_desc = {
    .id = PAGE_ID_SET_COPY,
    .name = "set_copy",
    .create = set_copy_create,
    .enter = set_copy_enter,
};

namespace {

constexpr int16_t SET_COPY_PAD = 16;
constexpr int16_t SET_COPY_SECTION_GAP = 64;
constexpr int16_t SET_COPY_ROW_GAP = 16;
constexpr int16_t SET_COPY_TARGET_GAP = 8;
constexpr int16_t SET_COPY_DROPDOWN_W = 140;
constexpr int16_t SET_COPY_DROPDOWN_H = 48;
constexpr int16_t SET_COPY_BUTTON_W = 128;
constexpr int16_t SET_COPY_BUTTON_H = 48;
constexpr int16_t SET_COPY_CAPTION_W = 120;
constexpr int16_t SET_COPY_TARGET_MAX_W = 96;
constexpr int32_t SET_COPY_ROW_LEN = 8;
constexpr uint16_t SET_COPY_TARGET_BG = UI_COLOR_SLATE;

// What differs between the two sections: the channel type, the copier and the widgets.
struct set_copy_section_t {
    uint8_t chan_type;
    // The destination comes first, then the source. Both are uint8_t, so swapped arguments would
    // still compile and the copy would run the wrong way.
    void (*copier)(uint8_t dest, uint8_t src);
    QComboBox *source;
    // Views the target array inside the page record rather than holding a copy, so a section must
    // not outlive its record.
    std::span<toggle_t *const> targets;
    QLabel *status;
    QWidget *copy;
};

// Builds the table afresh from the record's current pointers at each call. Call it only once both
// sections exist, since a table taken earlier would hold the widget pointers as they were then.
std::array<set_copy_section_t, 2> set_copy_sections(set_copy_t *rec)
{
    return {{
        {CHAN_TYPE_INPUT, set_copy_input_channel, rec->in_src, rec->in_targets, rec->in_status, rec->in_copy},
        {CHAN_TYPE_BUS, set_copy_output_bus, rec->out_src, rec->out_targets, rec->out_status, rec->out_copy},
    }};
}

// Reports the resize of a target toggle.
class set_copy_resize_watch_t : public QObject {
public:
    // The watcher is a child of the toggle it watches, so Qt deletes the two together and nobody
    // else has to own it.
    set_copy_resize_watch_t(QObject *target, set_copy_t *page_rec) : QObject(target), rec(page_rec) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            set_copy_resize_cb(rec);
        // Returning false lets the toggle still receive the event; true would swallow its resize.
        return false;
    }

private:
    set_copy_t *rec;
};

QLabel *set_copy_label(QWidget *parent, uint16_t color)
{
    auto *label = new QLabel(parent);
    ui_set_text_color(label, color);
    return label;
}

QWidget *set_copy_row(QWidget *parent, uint8_t flow, int16_t gap)
{
    QWidget *row = ui_box_create(parent);
    ui_set_box(row, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(row, flow, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, gap);
    return row;
}

// The source: the closed box shows the chosen channel, since a copy overwrites every setting
// of its targets.
QComboBox *set_copy_dropdown(QWidget *parent, const char *list_name)
{
    auto *dd = new dropdown_t(parent, list_name);
    dd->setFixedSize(SET_COPY_DROPDOWN_W, SET_COPY_DROPDOWN_H);
    ui_set_size(dd, SET_COPY_DROPDOWN_W, SET_COPY_DROPDOWN_H);
    return dd;
}

// One section: title, SOURCE row (caption, dropdown, COPY, status) and TARGET row.
QWidget *set_copy_section(set_copy_t *rec, QWidget *parent, const char *list_name, QLabel **title, QLabel **src_caption,
                          QComboBox **src, toggle_t **copy, QLabel **status, QLabel **tgt_caption,
                          std::span<toggle_t *> targets)
{
    QWidget *section = set_copy_row(parent, UI_FLEX_FLOW_COLUMN, SET_COPY_ROW_GAP);
    *title = set_copy_label(section, UI_COLOR_WHITE);

    QWidget *src_row = set_copy_row(section, UI_FLEX_FLOW_ROW, SET_COPY_ROW_GAP);
    *src_caption = set_copy_label(src_row, UI_COLOR_WHITE);
    (*src_caption)->setFixedWidth(SET_COPY_CAPTION_W);
    *src = set_copy_dropdown(src_row, list_name);
    toggle_t *btn = toggle_create(src_row);
    // COPY is a plain push button here: its checked state is not read anywhere on this page, only
    // its taps count.
    btn->set_click_toggles(false);
    ui_set_border(btn, 0, 0, 0);
    ui_set_size(btn, SET_COPY_BUTTON_W, SET_COPY_BUTTON_H);
    *copy = btn;
    *status = set_copy_label(src_row, UI_COLOR_WHITE);

    QWidget *tgt_row = set_copy_row(section, UI_FLEX_FLOW_ROW, SET_COPY_ROW_GAP);
    *tgt_caption = set_copy_label(tgt_row, UI_COLOR_WHITE);
    (*tgt_caption)->setFixedWidth(SET_COPY_CAPTION_W);
    QWidget *grid = ui_box_create(tgt_row);
    // The width starts at 0 and the grow factor below gives the grid what the caption leaves free
    // in the row.
    ui_set_box(grid, 0, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_grow(grid, 1);
    ui_set_flex(grid, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                SET_COPY_TARGET_GAP);
    QWidget *row = nullptr;
    for (size_t k = 0; k < targets.size(); ++k) {
        // Opens a new row at k = 0, 8, 16 and so on, so 16 input targets take two rows and 8 bus
        // targets one. As k = 0 always opens a row, row is not null when the first toggle is
        // created.
        if (k % SET_COPY_ROW_LEN == 0)
            row = set_copy_row(grid, UI_FLEX_FLOW_ROW, SET_COPY_TARGET_GAP);
        toggle_t *t = toggle_create(row);
        t->set_click_toggles(true);
        ui_set_bg(t, SET_COPY_TARGET_BG, UI_OPA_COVER);
        ui_set_border(t, 0, 0, 0);
        // Width 0 with an equal grow factor shares the row evenly among its toggles. The height is
        // only a starting value, replaced by the width in set_copy_square_timer_cb.
        ui_set_size(t, 0, SET_COPY_BUTTON_H);
        ui_set_grow(t, 1);
        // Caps the growth, and through the squaring the height too: a full row is at most 8 * 96 +
        // 7 * 8 = 824 wide.
        t->setMaximumWidth(SET_COPY_TARGET_MAX_W);
        t->installEventFilter(new set_copy_resize_watch_t(t, rec));
        targets[k] = t;
    }
    return section;
}

void set_copy_fill(QComboBox *dd, std::span<toggle_t *const> targets, uint8_t chan_type)
{
    // clear() drops the selection along with the items, so the index is remembered first and the
    // user's source survives re-entering the page.
    const int32_t selected = dd->currentIndex();
    dd->clear();
    for (size_t k = 0; k < targets.size(); ++k) {
        // The position k is the channel number in both the list and the toggles.
        // set_copy_section_copy depends on this, so neither may be sorted or filtered.
        const char *name = chan_name(chan_type, static_cast<uint8_t>(k));
        dd->addItem(QString::fromUtf8(name));
        button_set_text(targets[k], name);
        if (QLabel *label = button_get_label(targets[k]))
            label->setWordWrap(true);
    }
    // The index is -1 on the first fill, when the list was still empty, and becomes 0. Later fills
    // add the same number of items, so the remembered index stays in range.
    dd->setCurrentIndex(selected < 0 ? 0 : selected);
}

void set_copy_section_copy(set_copy_t *rec, const set_copy_section_t &s)
{
    // Needs a filled list: with no entry selected the index would be -1, which the cast turns into
    // 255.
    const auto src = static_cast<uint8_t>(s.source->currentIndex());
    std::vector<uint8_t> dests;
    for (size_t k = 0; k < s.targets.size(); ++k)
        if (ui_is_checked(s.targets[k]))
            dests.push_back(static_cast<uint8_t>(k));
    // Stops when there is nothing to do. With source 2, no checked target or just target 2 returns
    // here without a status text, while targets 2 and 5 go on.
    if (dests.empty() || (dests.size() == 1 && dests.front() == src))
        return;
    for (uint8_t dest : dests)
        s.copier(dest, src);
    ui_set_text_color(s.status, UI_COLOR_WHITE);
    s.status->setText(QString::fromUtf8(i18n_get_text("COPYING...")));
    // A timer is still there when this copy starts after copy_busy fell but before the next tick,
    // for instance from the other section. That timer then reports both copies, finding this label
    // by its text.
    if (rec->wait_timer)
        return;
    QLabel *label = s.status;
    rec->wait_timer = new QTimer(rec->obj);
    rec->wait_timer->setObjectName(QStringLiteral("wait_timer"));
    // The timer repeats, so a copy that is still busy at one tick is looked at again 1000 ms
    // later, until set_copy_wait_timer_cb removes it.
    rec->wait_timer->setInterval(SET_COPY_WAIT_MS);
    QObject::connect(rec->wait_timer, &QTimer::timeout, rec->obj, [rec, label] { set_copy_wait_timer_cb(rec, label); });
    rec->wait_timer->start();
}

// Names the controls after their record fields, "name[i]" for the i-th of a row.
void set_copy_name_controls(set_copy_t *rec)
{
    ui_set_names({
        {rec->in_section, "in_section"},
        {rec->in_title, "in_title"},
        {rec->in_src_caption, "in_src_caption"},
        {rec->in_src, "in_src"},
        {rec->in_tgt_caption, "in_tgt_caption"},
        {rec->in_status, "in_status"},
        {rec->in_copy, "in_copy"},
        {rec->out_section, "out_section"},
        {rec->out_title, "out_title"},
        {rec->out_src_caption, "out_src_caption"},
        {rec->out_src, "out_src"},
        {rec->out_tgt_caption, "out_tgt_caption"},
        {rec->out_status, "out_status"},
        {rec->out_copy, "out_copy"},
    });
    ui_set_row_names(rec->in_targets, "in_targets");
    ui_set_row_names(rec->out_targets, "out_targets");
}

} // namespace

void set_copy_create(QWidget *page, int32_t)
{
    // Nothing here sets wait_timer or square_timer before they are tested, so the code relies on a
    // new record starting with both null.
    set_copy_t *rec = page_record_new<set_copy_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), SET_COPY_PAD, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                SET_COPY_SECTION_GAP);
    rec->in_section = set_copy_section(rec, page, SET_COPY_IN_LIST_NAME, &rec->in_title, &rec->in_src_caption,
                                       &rec->in_src, &rec->in_copy, &rec->in_status, &rec->in_tgt_caption,
                                       rec->in_targets);
    rec->out_section = set_copy_section(rec, page, SET_COPY_OUT_LIST_NAME, &rec->out_title, &rec->out_src_caption,
                                        &rec->out_src, &rec->out_copy, &rec->out_status, &rec->out_tgt_caption,
                                        rec->out_targets);
    // Runs after both sections are built, because the table copies the COPY pointers out of the
    // record.
    for (const set_copy_section_t &s : set_copy_sections(rec)) {
        std::vector<QWidget *> taps(s.targets.begin(), s.targets.end());
        taps.push_back(s.copy);
        // The cast is not checked at run time, so whatever is added to taps must really be a
        // widget_base_t. The lambda holds w by value, giving each connection its own widget.
        for (QWidget *w : taps)
            QObject::connect(static_cast<widget_base_t *>(w), &widget_base_t::short_clicked, page,
                             [rec, w] { set_copy_button_cb(rec, w); });
    }
    set_copy_name_controls(rec);
}

int32_t set_copy_enter(QWidget *page)
{
    set_copy_t *rec = page_record_get<set_copy_t>(page);
    if (!rec)
        return 0;
    param_request(SET_COPY_REQUEST_ID);
    // Texts are set here and not in set_copy_create, so entering the page again picks up a changed
    // language.
    rec->in_title->setText(QString::fromUtf8(i18n_get_text("INPUT CHANNELS")));
    rec->in_src_caption->setText(QString::fromUtf8(i18n_get_text("SOURCE")));
    rec->in_tgt_caption->setText(QString::fromUtf8(i18n_get_text("TARGET")));
    button_set_text(rec->in_copy, i18n_get_text("COPY"));
    rec->out_title->setText(QString::fromUtf8(i18n_get_text("OUTPUT CHANNELS")));
    rec->out_src_caption->setText(QString::fromUtf8(i18n_get_text("SOURCE")));
    rec->out_tgt_caption->setText(QString::fromUtf8(i18n_get_text("TARGET")));
    button_set_text(rec->out_copy, i18n_get_text("COPY"));
    for (const set_copy_section_t &s : set_copy_sections(rec))
        set_copy_fill(s.source, s.targets, s.chan_type);
    return 0;
}

void set_copy_button_cb(set_copy_t *rec, QWidget *btn)
{
    if (copy_busy)
        return;
    for (size_t j = 0; j < rec->in_targets.size(); ++j) {
        if (btn != rec->in_targets[j])
            continue;
        // Linked input channels are paired even with odd, and j ^ 1 gives the partner: 4 gives 5
        // and 5 gives 4. The partner takes over the tapped toggle's state, so both are copied to
        // or neither.
        if (chan_link_get(CHAN_TYPE_INPUT, static_cast<uint8_t>(j)))
            ui_set_checked(rec->in_targets[j ^ 1], ui_is_checked(btn));
        return;
    }
    // A tap on a bus target matches no COPY button and ends here without effect; its own toggling
    // is all it needs.
    for (const set_copy_section_t &s : set_copy_sections(rec))
        if (btn == s.copy)
            set_copy_section_copy(rec, s);
}

// Gathers a burst of resizes into one squaring pass: each call restarts the 50 ms, so the pass
// runs once the toggles have been quiet that long. Waiting for the event loop also keeps it from
// reading the target arrays while set_copy_create is still filling them.
void set_copy_resize_cb(set_copy_t *rec)
{
    if (rec->square_timer) {
        rec->square_timer->start();
        return;
    }
    rec->square_timer = new QTimer(rec->obj);
    rec->square_timer->setObjectName(QStringLiteral("square_timer"));
    rec->square_timer->setSingleShot(true);
    rec->square_timer->setInterval(SET_COPY_SQUARE_MS);
    QObject::connect(rec->square_timer, &QTimer::timeout, rec->obj, [rec] { set_copy_square_timer_cb(rec); });
    rec->square_timer->start();
}

void set_copy_square_timer_cb(set_copy_t *rec)
{
    for (const set_copy_section_t &s : set_copy_sections(rec)) {
        // The first toggle stands for its whole section, as all of them share the width evenly.
        const auto side = static_cast<int16_t>(s.targets.front()->width());
        for (QWidget *t : s.targets)
            ui_set_height(t, side);
    }
    rec->square_timer->deleteLater();
    // Cleared only after the loop: a resize arriving during it finds the old timer and merely
    // restarts it, so it starts no new pass. The next resize after this makes a new timer.
    rec->square_timer = nullptr;
}

void set_copy_wait_timer_cb(set_copy_t *rec, QLabel *label)
{
    if (copy_busy)
        return;
    // deleteLater is needed because this runs inside the timer's own timeout signal. The null
    // pointer lets the next copy start a new timer.
    rec->wait_timer->deleteLater();
    rec->wait_timer = nullptr;
    const QString copying = QString::fromUtf8(i18n_get_text("COPYING..."));
    for (QLabel *status : {rec->in_status, rec->out_status}) {
        // Accepts the label the timer was started for, whatever it shows now, and also the other
        // one if it reads COPYING..., which is how a copy that joined the running timer gets its
        // report.
        if (status != label && status->text() != copying)
            continue;
        ui_set_text_color(status, UI_COLOR_GREEN);
        status->setText(QString::fromUtf8(i18n_get_text("COPY FINISHED!")));
    }
    delay_call_for(rec->obj, set_copy_clear_timer_cb, rec, nullptr, SET_COPY_CLEAR_MS);
}

void set_copy_clear_timer_cb(void *user_a, void *)
{
    auto *rec = static_cast<set_copy_t *>(user_a);
    rec->in_status->clear();
    rec->out_status->clear();
}
