// The system page: the menu grid, its panels and the device name, firmware and language.
#include "app/pages/system/set_sys.h"

#include <QChildEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QRegion>
#include <QResizeEvent>

#include <cstdio>
#include <cstring>

#include "app/dialogs/lockdlg.h"
#include "app/dialogs/pwddlg.h"
#include "app/dialogs/resetdlg.h"
#include "app/protocol/request.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/fit_label.h"
#include "app/widgets/toggle.h"
#include "platform/linux/posix/ini.h"
#include "platform/linux/window.h"

// Position ties the parts together: set_sys_create builds button i from entry i, and
// set_sys_button_cb turns the tapped button's index back into the action stored here. Entries can
// therefore be reordered without touching other code in this page, and the grid follows. The
// labels are text keys: set_sys_enter passes them through i18n_get_text.
const std::array<set_sys_menu_row_t, SET_SYS_MENU_COUNT> set_sys_menu = {{
    {SET_SYS_ACTION_NETWORK, "NETWORK"},
    {SET_SYS_ACTION_RESET, "RESET"},
    {SET_SYS_ACTION_LOCK, "LOCK"},
    {SET_SYS_ACTION_RECORD, "RECORD"},
    {SET_SYS_ACTION_PHONES, "PHONES"},
    {SET_SYS_ACTION_LANGUAGE, "LANGUAGE"},
    {SET_SYS_ACTION_VERSION, "VERSION"},
}};

namespace {

// The record of the page while it exists, else NULL.
set_sys_t *set_sys_rec = nullptr;

// Columns times width plus gaps give a button block of 3 * 160 + 2 * 48 = 576 px across. Seven
// entries fill rows of 3, 3 and 1.
constexpr int32_t SET_SYS_GRID_COLUMNS = 3;
constexpr int16_t SET_SYS_GRID_GAP = 48;
constexpr int16_t SET_SYS_MENU_W = 160;
constexpr int16_t SET_SYS_MENU_H = 72;
constexpr int16_t SET_SYS_CLOSE_SIZE = 64;
// Left and right padding of a panel's title row.
constexpr int16_t SET_SYS_TITLE_PAD_SIDE = 32;
// The RECORD panel's floating title row stands this far below the panel's top.
constexpr int16_t SET_SYS_REC_TITLE_PAD_TOP = 12;
constexpr uint16_t SET_SYS_CLOSE_BG = UI_COLOR_CRIMSON;
constexpr uint16_t SET_SYS_CLOSE_BORDER = 0xF802;
constexpr uint16_t SET_SYS_LANG_BG = UI_COLOR_SLATE;
constexpr int16_t SET_SYS_CAPTION_W = 160;
constexpr int16_t SET_SYS_VERSION_ROW_H = 64;
constexpr const char *SET_SYS_CLOSE_IMG = "res/common/img_close.png";
// One key per line with nothing after the equals sign. set_sys_enter sends this request on each
// visit to the page.
constexpr const char *SET_SYS_KV_READ = "DEVNAME=\nFW_VER=\nFW_BUILD=";
// Both languages stand in one string that is shown without i18n_get_text, so the notice can be
// read whichever language is active.
constexpr const char *SET_SYS_RESTART_TEXT =
    "\n请重启软件以使更改生效. \nPlease restart the software for the changes to take effect.\n";
// The language is named in its own script and is not translated, so its speakers find it under
// either setting.
constexpr const char *SET_SYS_CHINESE = "简体中文";
constexpr const char *SET_SYS_LANG_NOT_SAVED = "Language not saved: the settings file cannot be written.";
constexpr uint32_t SET_SYS_TOAST_MS = 3000;
constexpr int32_t SET_SYS_TOAST_PX = 24;
// Shown from the build of the page until set_sys_set_device_name or a finished edit replaces it.
constexpr const char *SET_SYS_DEVNAME_DEFAULT = "Vellanto";

// A panel: a flex column; a bottom child (the restart notice) floats centred along its bottom edge.
class set_sys_panel_t : public ui_box_t {
public:
    explicit set_sys_panel_t(QWidget *parent) : ui_box_t(parent) {}
    // Points to a child of this panel. It stays null except in the LANGUAGE panel, where
    // set_sys_create sets it to the restart notice; place() does nothing while it is null.
    QWidget *bottom = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui_box_t::resizeEvent(event);
        place();
    }

public:
    // Public because set_sys_language_cb calls it too: showing the notice does not resize the
    // panel, so resizeEvent alone would not put it in place.
    void place()
    {
        if (!bottom)
            return;
        // The child gets its preferred size. In a panel of 800 x 400 with a hint of 600 x 90 it
        // lands at x = (800 - 600) / 2 = 100 and y = 400 - 90 = 310.
        const QSize hint = bottom->sizeHint();
        bottom->setGeometry((width() - hint.width()) / 2, height() - hint.height(), hint.width(), hint.height());
    }
};

// A panel's title row: the title centred, the close button at the right edge, centred
// vertically. The row itself takes no taps: it takes them only on its title and its close
// button, so that over the panel's content (where the RECORD panel's row floats) a tap
// reaches what lies below.
class set_sys_title_row_t : public ui_box_t {
public:
    explicit set_sys_title_row_t(QWidget *parent) : ui_box_t(parent) {}
    // Null until set_sys_add_title has built the button. The row is shown before that, so
    // resizeEvent must cope with a missing button.
    QWidget *close = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui_box_t::resizeEvent(event);
        // QRect::right() is the last column inside the rectangle, hence the + 1. With contents
        // from x = 32 and 736 wide, right() is 767, so a 64 px button goes to 767 + 1 - 64 = 704
        // and ends flush with the contents.
        if (close)
            close->move(contentsRect().right() + 1 - close->width(),
                        contentsRect().top() + (contentsRect().height() - close->height()) / 2);
        take_taps_on_children();
    }
    // Hooks the row's event filter onto each child widget as it is added, so the mask follows
    // children created later. The event can arrive while the child's own constructor is still
    // running, so only QObject calls are made on it here.
    void childEvent(QChildEvent *event) override
    {
        ui_box_t::childEvent(event);
        if (event->added() && event->child()->isWidgetType())
            event->child()->installEventFilter(this);
    }
    // Only watches: it returns false, so the child still handles its event. When these four events
    // arrive, the child's geometry and hidden flag already hold their new values, and the mask can
    // be computed from them at once.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            take_taps_on_children();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Sets the row's mask to the union of its children's rectangles; outside a mask Qt neither
    // paints a widget nor gives it mouse events. isHidden() is tested rather than isVisible()
    // because a panel is built hidden: its children are then not visible, although they are not
    // hidden themselves and must count.
    void take_taps_on_children()
    {
        QRegion shown;
        for (QObject *child : children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (w && !w->isHidden())
                shown += w->geometry();
        }
        // One layout pass can bring several child events that leave the same region, so an
        // unchanged mask is not set again.
        if (shown != mask())
            setMask(shown);
    }
};

// The device name: a label that wraps a long name and reports a tap (press and release
// inside it).
class set_sys_tap_label_t : public wrap_label_t {
public:
    set_sys_tap_label_t(QWidget *parent, set_sys_t *r) : wrap_label_t(parent), rec(r) {}

protected:
    // Accepting the press makes this label the receiver of the matching release, even if the
    // pointer has left it by then. An ignored press would go on to the parent, and the release
    // would not come here.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The position is relative to the label, so it can be compared with rect() directly.
        // Sliding off before letting go cancels the tap.
        if (rect().contains(event->position().toPoint()))
            set_sys_devname_clicked_cb(rec);
    }

private:
    set_sys_t *rec;
};

// Takes the text as it is; callers translate it first where that is wanted. The explicit show()
// matters because Qt keeps a child hidden when it is added to a parent that is already visible.
QLabel *set_sys_label(QWidget *parent, const char *text, int32_t px, uint16_t color)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setFont(*res_font_get(px, false));
    ui_set_text_color(label, color);
    label->show();
    return label;
}

QWidget *set_sys_box(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    box->show();
    return box;
}

// The cast is unchecked, so obj must really be a widget_base_t; the callers pass toggles and
// buttons. The widget is also the connection's context, so the connection ends with it. The lambda
// keeps a bare pointer to the record, which therefore must live as long as the button can be
// tapped.
void set_sys_connect(set_sys_t *rec, QWidget *obj)
{
    auto *w = static_cast<widget_base_t *>(obj);
    QObject::connect(w, &widget_base_t::short_clicked, w, [rec, obj] { set_sys_button_cb(rec, obj); });
}

// The panel's title row with its title label and close button.
void set_sys_add_title(QWidget *panel, const char *title, QLabel **out_label, QWidget **out_close)
{
    auto *row = new set_sys_title_row_t(panel);
    ui_set_box(row, UI_PCT(100), UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_pad_sides(row, SET_SYS_TITLE_PAD_SIDE, SET_SYS_TITLE_PAD_SIDE, 0, 0);
    // The close button floats and the row is as high as its content, which leaves the title to set
    // the height. The minimum keeps room for the 64 px button.
    ui_style(row)->min_h = SET_SYS_CLOSE_SIZE;
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    row->show();
    *out_label = set_sys_label(row, i18n_get_text(title), 32, UI_COLOR_WHITE);
    (*out_label)->setAlignment(Qt::AlignCenter);

    toggle_t *close = toggle_create(row);
    ui_set_floating(close, true);
    ui_set_size(close, SET_SYS_CLOSE_SIZE, SET_SYS_CLOSE_SIZE);
    ui_set_bg(close, SET_SYS_CLOSE_BG, UI_OPA_COVER);
    ui_style_t *s = ui_style(close);
    s->main.border_color = SET_SYS_CLOSE_BORDER;
    // The active look repeats the normal colours, so the close button does not change when its
    // toggle state does. active_set has to name the fields filled in here.
    s->active.bg_color = SET_SYS_CLOSE_BG;
    s->active.bg_opa = UI_OPA_COVER;
    s->active.border_color = SET_SYS_CLOSE_BORDER;
    s->active_set = UI_LOOK_BG_COLOR | UI_LOOK_BG_OPA | UI_LOOK_BORDER_COLOR;
    auto *img = new QLabel(close);
    img->setPixmap(res_pixmap_recolor(res_path(SET_SYS_CLOSE_IMG), UI_COLOR_WHITE, UI_OPA_COVER));
    img->setAlignment(Qt::AlignCenter);
    // The picture covers the whole button; letting the mouse through makes the toggle below
    // receive the tap.
    img->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_floating(img, true);
    ui_set_size(img, UI_PCT(100), UI_PCT(100));
    img->show();
    close->show();
    // From now on each resize of the row moves the button to the right edge.
    row->close = close;
    *out_close = close;
}

// Builds a hidden panel that fills the group and registers it there, so that child_group_select
// can bring it up. The title row is added first and so stands above whatever the caller adds
// afterwards. main_place aligns the children along the column, that is, vertically.
set_sys_panel_t *set_sys_add_panel(set_sys_t *rec, uint8_t main_place, const char *title, QLabel **out_label,
                                   QWidget **out_close)
{
    auto *panel = new set_sys_panel_t(rec->group);
    ui_set_box(panel, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(panel, UI_FLEX_FLOW_COLUMN, main_place, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 12);
    panel->hide();
    child_group_add(rec->group, panel);
    set_sys_add_title(panel, title, out_label, out_close);
    return panel;
}

// Creates a container for a single page id. Growing by 1 gives it the height that the title row
// leaves in the panel's column.
QWidget *set_sys_add_container(QWidget *panel, int32_t id)
{
    QWidget *container = page_container_create(panel, &id, 1);
    ui_set_width(container, UI_PCT(100));
    ui_set_grow(container, 1);
    return container;
}

// Buttons made here share their row's width equally, since each grows by 1. The text is translated
// once, at build time; set_sys_enter refreshes only the menu buttons.
QWidget *set_sys_add_button(QWidget *parent, const char *text)
{
    button_t *b = button_create(parent);
    ui_set_height(b, 64);
    ui_set_grow(b, 1);
    button_set_text(b, i18n_get_text(text));
    b->show();
    return b;
}

// A row of the VERSION panel: a caption 160 wide, then the value label; 64 px high, or as high
// as the value where it wraps.
QWidget *set_sys_version_row(QWidget *parent, const char *caption, QLabel **out_caption)
{
    QWidget *row = set_sys_box(parent, UI_PCT(100), UI_SIZE_CONTENT);
    ui_style(row)->min_h = SET_SYS_VERSION_ROW_H;
    ui_set_pad(row, 8);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    *out_caption = set_sys_label(row, i18n_get_text(caption), 20, UI_COLOR_WHITE);
    ui_set_width(*out_caption, SET_SYS_CAPTION_W);
    return row;
}

// The container of a panel that hosts a page, NULL for the other panels.
QWidget *set_sys_panel_container(const set_sys_t *rec, const QWidget *panel)
{
    if (panel == rec->net_panel)
        return rec->net_container;
    if (panel == rec->rec_panel)
        return rec->rec_container;
    if (panel == rec->phones_panel)
        return rec->phones_container;
    // The menu, LOCK, LANGUAGE and VERSION panels end up here, and set_sys_param_changed then has
    // nothing to forward to.
    return nullptr;
}

// NETWORK, RECORD and PHONES select their panel and then show the hosted page in its container.
// LOCK, LANGUAGE and VERSION hold their controls in the panel itself, so selecting it is enough.
// RESET has no panel: its dialog opens over the window's screen, and the menu stays selected
// behind it.
void set_sys_menu_action(set_sys_t *rec, int32_t action)
{
    switch (action) {
    case SET_SYS_ACTION_NETWORK:
        child_group_select(rec->group, rec->net_panel);
        page_container_show(rec->net_container, PAGE_ID_NETWORK, 0);
        break;
    case SET_SYS_ACTION_RESET:
        resetdlg_open(window_screen());
        break;
    case SET_SYS_ACTION_LOCK:
        child_group_select(rec->group, rec->lock_panel);
        break;
    case SET_SYS_ACTION_RECORD:
        child_group_select(rec->group, rec->rec_panel);
        page_container_show(rec->rec_container, PAGE_ID_SET_RECORD, 0);
        break;
    case SET_SYS_ACTION_PHONES:
        child_group_select(rec->group, rec->phones_panel);
        page_container_show(rec->phones_container, PAGE_ID_SET_PHONES, 0);
        break;
    case SET_SYS_ACTION_LANGUAGE:
        child_group_select(rec->group, rec->lang_panel);
        break;
    case SET_SYS_ACTION_VERSION:
        child_group_select(rec->group, rec->ver_panel);
        break;
    default:
        break;
    }
}

// Names the controls after their places in the record, the menu buttons with their index: a name
// only, by which a control can be found.
void set_sys_name_controls(set_sys_t *rec)
{
    // Reads the pointers out of the record, so it must run after the last control has been built.
    ui_set_names({
        {rec->group, "group"},
        {rec->menu_panel, "menu_panel"},
        {rec->net_panel, "net_panel"},
        {rec->net_title, "net_title"},
        {rec->net_close, "net_close"},
        {rec->net_container, "net_container"},
        {rec->lock_panel, "lock_panel"},
        {rec->lock_title, "lock_title"},
        {rec->lock_close, "lock_close"},
        {rec->pwd_button, "pwd_button"},
        {rec->lock_button, "lock_button"},
        {rec->rec_panel, "rec_panel"},
        {rec->rec_title, "rec_title"},
        {rec->rec_close, "rec_close"},
        {rec->rec_container, "rec_container"},
        {rec->phones_panel, "phones_panel"},
        {rec->phones_title, "phones_title"},
        {rec->phones_close, "phones_close"},
        {rec->phones_container, "phones_container"},
        {rec->lang_panel, "lang_panel"},
        {rec->lang_title, "lang_title"},
        {rec->lang_close, "lang_close"},
        {rec->english_button, "english_button"},
        {rec->chinese_button, "chinese_button"},
        {rec->restart_notice, "restart_notice"},
        {rec->ver_panel, "ver_panel"},
        {rec->ver_title, "ver_title"},
        {rec->ver_close, "ver_close"},
        {rec->devname_caption, "devname_caption"},
        {rec->devname_value, "devname_value"},
        {rec->fw_caption, "fw_caption"},
        {rec->fw_value, "fw_value"},
    });
    ui_set_row_names(rec->menu_buttons, "menu_buttons");
}

} // namespace

set_sys_t *set_sys_get_rec()
{
    return set_sys_rec;
}

// Builds the whole widget tree once. What can differ from visit to visit, such as the menu texts,
// the selected panel and the saved language, is set again in set_sys_enter.
void set_sys_create(QWidget *page, int32_t)
{
    set_sys_t *rec = page_record_new<set_sys_t>(page);
    set_sys_rec = rec;
    // The comparison covers a new page built before the old one is destroyed: the old page's
    // signal must not clear the pointer to the new record. The lambda compares the pointer without
    // dereferencing it, so it works even if the record is already gone.
    QObject::connect(page, &QObject::destroyed, [rec] {
        if (set_sys_rec == rec)
            set_sys_rec = nullptr;
    });
    rec->page = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    rec->group = child_group_create(page);
    ui_set_size(rec->group, UI_PCT(100), UI_PCT(100));
    rec->group->show();

    // Menu panel: the buttons in a grid of three columns in the panel's centre.
    rec->menu_panel = ui_box_create(rec->group);
    ui_set_box(rec->menu_panel, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    child_group_add(rec->group, rec->menu_panel);
    auto *grid_layout = new QGridLayout(rec->menu_panel);
    // Keeps the buttons together in the middle at their fixed gaps, where the layout would
    // otherwise spread them over the panel.
    grid_layout->setAlignment(Qt::AlignCenter);
    grid_layout->setContentsMargins(2, 2, 2, 2);
    grid_layout->setHorizontalSpacing(SET_SYS_GRID_GAP);
    grid_layout->setVerticalSpacing(SET_SYS_GRID_GAP);
    for (size_t i = 0; i < SET_SYS_MENU_COUNT; ++i) {
        toggle_t *b = toggle_create(rec->menu_panel);
        b->setFixedSize(SET_SYS_MENU_W, SET_SYS_MENU_H);
        button_set_text(b, set_sys_menu[i].label);
        // Fills the grid row by row: index 4 goes to row 4 / 3 = 1, column 4 % 3 = 1, and index 6
        // starts row 2.
        grid_layout->addWidget(b, static_cast<int>(i) / SET_SYS_GRID_COLUMNS, static_cast<int>(i) % SET_SYS_GRID_COLUMNS,
                               Qt::AlignCenter);
        b->show();
        rec->menu_buttons[i] = b;
        set_sys_connect(rec, b);
    }

    rec->net_panel = set_sys_add_panel(rec, UI_FLEX_ALIGN_CENTER, "NETWORK", &rec->net_title, &rec->net_close);
    rec->net_container = set_sys_add_container(rec->net_panel, PAGE_ID_NETWORK);

    rec->lock_panel = set_sys_add_panel(rec, UI_FLEX_ALIGN_START, "LOCK", &rec->lock_title, &rec->lock_close);
    QWidget *lock_row = set_sys_box(rec->lock_panel, UI_PCT(50), -1);
    ui_set_flex(lock_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 24);
    rec->pwd_button = set_sys_add_button(lock_row, "PASSWROD...");
    rec->lock_button = set_sys_add_button(lock_row, "LOCK");

    rec->rec_panel = set_sys_add_panel(rec, UI_FLEX_ALIGN_CENTER, "", &rec->rec_title, &rec->rec_close);
    // set_sys_add_title hands out only the label and the close button, so the row is reached as
    // the label's parent.
    QWidget *rec_title_row = rec->rec_title->parentWidget();
    // Floating takes the row out of the column, so the recording page's container can use the
    // panel's full height. The row's minimum height becomes 64 + 12 = 76 px.
    ui_set_floating(rec_title_row, true);
    ui_set_pad_sides(rec_title_row, SET_SYS_TITLE_PAD_SIDE, SET_SYS_TITLE_PAD_SIDE, SET_SYS_REC_TITLE_PAD_TOP, 0);
    // The close button is centred below that padding and keeps its whole height.
    ui_style(rec_title_row)->min_h = SET_SYS_CLOSE_SIZE + SET_SYS_REC_TITLE_PAD_TOP;
    rec->rec_container = set_sys_add_container(rec->rec_panel, PAGE_ID_SET_RECORD);
    // The floating close button stands at the panel's right edge: the recording page keeps
    // clear of its column.
    ui_set_pad_sides(rec->rec_container, 0, SET_SYS_CLOSE_SIZE + SET_SYS_TITLE_PAD_SIDE, 0, 0);
    // The container was created after the title row and so lies above it. Without this the
    // container would cover the close button and take its taps.
    rec_title_row->raise();

    rec->phones_panel = set_sys_add_panel(rec, UI_FLEX_ALIGN_START, "HEADPHONE MONITORING SETTINGS",
                                          &rec->phones_title, &rec->phones_close);
    rec->phones_container = set_sys_add_container(rec->phones_panel, PAGE_ID_SET_PHONES);

    // Kept in its own type as well as in the record, because the bottom member set further down
    // belongs to set_sys_panel_t.
    set_sys_panel_t *lang_panel =
        set_sys_add_panel(rec, UI_FLEX_ALIGN_START, "LANGUAGE", &rec->lang_title, &rec->lang_close);
    rec->lang_panel = lang_panel;
    QWidget *lang_row = set_sys_box(rec->lang_panel, UI_PCT(70), -1);
    ui_set_pad(lang_row, 12);
    ui_set_flex(lang_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 64);
    // The toggles are created in the order of this list, which puts Chinese first in the row. Each
    // pointer is written straight into its member of the record.
    for (toggle_t **slot : {&rec->chinese_button, &rec->english_button}) {
        toggle_t *t = toggle_create(lang_row);
        ui_set_height(t, 64);
        ui_set_grow(t, 1);
        ui_set_bg(t, SET_SYS_LANG_BG, UI_OPA_COVER);
        t->show();
        *slot = t;
    }
    button_set_text(rec->chinese_button, SET_SYS_CHINESE);
    button_set_text(rec->english_button, "ENGLISH");
    QWidget *lang_items[] = {rec->chinese_button, rec->english_button};
    rec->lang_group.reset(choice_group_create(lang_items, 2));
    // set_sys_language_cb finds the record through this user data, so it is set before the
    // callback is installed.
    choice_group_set_user_data(rec->lang_group.get(), rec);
    choice_group_set_cb(rec->lang_group.get(), set_sys_language_cb);
    rec->restart_notice = set_sys_label(rec->lang_panel, SET_SYS_RESTART_TEXT, 24, UI_COLOR_RED);
    rec->restart_notice->setAlignment(Qt::AlignCenter);
    // A floating child is left out of the column, and set_sys_panel_t::place() positions it. It
    // stays hidden until a language has been chosen.
    ui_set_floating(rec->restart_notice, true);
    rec->restart_notice->hide();
    lang_panel->bottom = rec->restart_notice;

    rec->ver_panel = set_sys_add_panel(rec, UI_FLEX_ALIGN_START, "", &rec->ver_title, &rec->ver_close);
    QWidget *ver_box = set_sys_box(rec->ver_panel, UI_PCT(50), -1);
    ui_set_flex(ver_box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 24);
    QWidget *name_row = set_sys_version_row(ver_box, "DEVICE NAME:", &rec->devname_caption);
    auto *devname = new set_sys_tap_label_t(name_row, rec);
    devname->setText(QString::fromUtf8(SET_SYS_DEVNAME_DEFAULT));
    devname->setFont(*res_font_get(20, false));
    ui_set_text_color(devname, UI_COLOR_BLACK);
    ui_set_box(devname, -1, UI_SIZE_CONTENT, 4, UI_OPA_COVER, UI_COLOR_WHITE, 6, 0);
    devname->show();
    rec->devname_value = devname;
    QWidget *fw_row = set_sys_version_row(ver_box, "FIRMWARE:", &rec->fw_caption);
    rec->fw_value = new wrap_label_t(fw_row);
    rec->fw_value->setFont(*res_font_get(20, false));
    ui_set_text_color(rec->fw_value, UI_COLOR_WHITE);
    ui_set_box(rec->fw_value, -1, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    rec->fw_value->show();

    set_sys_name_controls(rec);
    child_group_select(rec->group, rec->menu_panel);
    // The menu buttons were connected in their loop, and the language toggles report through their
    // choice group. These are the remaining buttons, and they share set_sys_button_cb.
    for (QWidget *b : {rec->net_close, rec->lock_close, rec->rec_close, rec->phones_close, rec->lang_close,
                       rec->ver_close, rec->pwd_button, rec->lock_button})
        set_sys_connect(rec, b);
}

// Brings the page to a known state on each visit: password and reset dialogs are closed, the
// device name and firmware are requested again, the menu texts are translated, and the menu panel
// is selected whatever panel was open before.
int32_t set_sys_enter(QWidget *page)
{
    set_sys_t *rec = page_record_get<set_sys_t>(page);
    if (!rec)
        return 0;
    pwddlg_close();
    resetdlg_close();
    req_kv_read(SET_SYS_KV_READ);
    for (size_t i = 0; i < SET_SYS_MENU_COUNT; ++i)
        button_set_text(rec->menu_buttons[i], i18n_get_text(set_sys_menu[i].label));
    child_group_select(rec->group, rec->menu_panel);
    // If the settings hold neither of the two languages, the toggles are left as they are.
    if (QWidget *saved = set_sys_saved_language_button(rec))
        choice_group_select(rec->lang_group.get(), saved);
    return 0;
}

// Passes a parameter change on to the page hosted in the visible panel. Pages in panels that are
// not visible do not get it from here, so they cannot rely on this call to stay up to date.
void set_sys_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer)
{
    const set_sys_t *rec = page_record_get<set_sys_t>(page);
    if (!rec)
        return;
    QWidget *container = set_sys_panel_container(rec, child_group_get_visible(rec->group));
    if (!container)
        return;
    // Filled in by page_container_get_current with the page widget that belongs to the returned
    // descriptor.
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_container_get_current(container, &obj);
    page_forward<&page_desc_t::param_changed>(desc, obj, id, value, from_mixer);
}

// The common handler for the page's buttons, which tells them apart by pointer. Menu buttons are
// looked up first, and their index selects the action; any close button leads back to the menu. A
// new button needs both a branch here and a call of set_sys_connect.
void set_sys_button_cb(set_sys_t *rec, QWidget *obj)
{
    for (size_t i = 0; i < SET_SYS_MENU_COUNT; ++i) {
        if (rec->menu_buttons[i] == obj) {
            set_sys_menu_action(rec, set_sys_menu[i].action);
            return;
        }
    }
    if (obj == rec->net_close || obj == rec->lock_close || obj == rec->rec_close || obj == rec->phones_close ||
        obj == rec->lang_close || obj == rec->ver_close)
        child_group_select(rec->group, rec->menu_panel);
    else if (obj == rec->pwd_button)
        pwddlg_open(rec->page);
    else if (obj == rec->lock_button)
        lockdlg_open(1, 0);
}

// Saves the chosen language and asks for a restart; the texts already on screen are not changed
// here. If the write fails, the notice is not brought up and a toast explains why.
void set_sys_language_cb(choice_group_t *group, QWidget *obj)
{
    auto *rec = static_cast<set_sys_t *>(choice_group_get_user_data(group));
    const char *code = obj == rec->chinese_button ? "zh-cn" : obj == rec->english_button ? "en" : nullptr;
    if (code && !ini_write_lang(code)) {
        // Nothing was saved: the toggles show the language of the next start again.
        choice_group_select(group, set_sys_saved_language_button(rec));
        toast_show(i18n_get_text(SET_SYS_LANG_NOT_SAVED), UI_COLOR_RED, SET_SYS_TOAST_MS,
                   res_font_get(SET_SYS_TOAST_PX, false), true);
        return;
    }
    rec->restart_notice->show();
    rec->restart_notice->raise();
    // Shown first, placed second: no resize follows, so the position must be computed here. The
    // cast holds because set_sys_add_panel creates every panel stored in lang_panel as a
    // set_sys_panel_t.
    static_cast<set_sys_panel_t *>(rec->lang_panel)->place();
}

// Reads the settings file on each call, so after a failed write it still yields the stored choice.
// The buffer starts zeroed, so a read that fills in nothing matches neither code and gives NULL.
// The comparison is exact and case-sensitive.
QWidget *set_sys_saved_language_button(const set_sys_t *rec)
{
    char lang[SET_SYS_LANG_SIZE] = {};
    ini_read_lang(lang, sizeof lang);
    if (std::strcmp(lang, "en") == 0)
        return rec->english_button;
    if (std::strcmp(lang, "zh-cn") == 0)
        return rec->chinese_button;
    return nullptr;
}

void set_sys_devname_clicked_cb(set_sys_t *rec)
{
    // Held in a local so that the pointer from constData() stays valid throughout the
    // textentry_open call.
    const QByteArray text = rec->devname_value->text().toUtf8();
    textentry_open(set_sys_devname_done_cb, nullptr, rec->devname_value, 0xFFFF,
                   TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY, rec, text.constData());
}

// The limit counts UTF-8 bytes, not characters: a Chinese character usually takes three. A name
// over the limit is dropped whole, leaving the label unchanged and sending nothing. An empty name
// passes, as the entry was opened with TEXTENTRY_FLAG_ALLOW_EMPTY.
void set_sys_devname_done_cb(QWidget *, uint16_t, uint8_t, void *user, const char *text)
{
    auto *rec = static_cast<set_sys_t *>(user);
    if (!rec || std::strlen(text) > static_cast<size_t>(SET_SYS_DEVNAME_MAX))
        return;
    rec->devname_value->setText(QString::fromUtf8(text));
    // "DEVNAME=" takes 8 bytes and the terminator 1, so the longest accepted name needs
    // SET_SYS_DEVNAME_MAX + 9 bytes and is not cut off. Raising the limit enlarges the buffer with
    // it.
    char line[SET_SYS_DEVNAME_MAX + 16];
    std::snprintf(line, sizeof line, "DEVNAME=%s", text);
    req_kv_write(line);
}

// Without a page the name is dropped, not stored; set_sys_enter requests it again on the next
// visit. Only the label changes, and nothing is written back.
void set_sys_set_device_name(const char *name)
{
    if (set_sys_rec)
        set_sys_rec->devname_value->setText(QString::fromUtf8(name));
}

// Like the device name, the version is kept nowhere but in its label and is ignored while no page
// exists.
void set_sys_set_firmware(const char *version)
{
    if (set_sys_rec)
        set_sys_rec->fw_value->setText(QString::fromUtf8(version));
}

// The page's link to the page framework. Members not named here are zero or take their defaults.
// set_sys_enter and set_sys_param_changed fetch the record from the page widget and do nothing
// without one, so set_sys_create has to come first.
const page_desc_t set_sys_page_desc = {
    .id = PAGE_ID_SET_SYS,
    .name = "set_sys",
    .create = set_sys_create,
    .enter = set_sys_enter,
    .param_changed = set_sys_param_changed,
};
