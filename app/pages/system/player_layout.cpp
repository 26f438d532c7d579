// The player page's layout: the picture button, and the builders of the header with the source
// dropdown, the folder and file lists, the source views and the busy notice.
#include "app/pages/system/player.h"

#include <QMouseEvent>

#include "app/pages/system/player_internal.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/dropdown.h"
#include "app/widgets/fit_label.h"
#include "app/widgets/scroll_list.h"

namespace {

// Builds the page's widgets under Qt parents that own them and puts the pointers the other code
// needs into the player_t record. The view builders hang their boxes on rec->view_group, and the
// list column gives its timer to rec->page, so both must be set beforehand; each view is returned
// for the caller to store, and player_view_of later reads those stored pointers. Picture buttons,
// tap boxes and the record button all report to player_button_cb with the tapped widget, while the
// dropdown goes to player_source_cb and the lists to their row handlers.
constexpr int16_t PLAYER_DD_W = 200;
constexpr int16_t PLAYER_HEADER_H = 56;
constexpr int16_t PLAYER_LEFT_W = 120;
constexpr int16_t PLAYER_RIGHT_W = 360;
constexpr int16_t PLAYER_DISC_EXTRA_W = 48;
constexpr int16_t PLAYER_DISC_EXTRA_H = 16;
constexpr uint16_t PLAYER_PANEL_BG = 0x18E3;
constexpr uint16_t PLAYER_PANEL_BORDER = UI_COLOR_GREY_25;
constexpr uint16_t PLAYER_PILL_BG = 0x4A69;
constexpr uint16_t PLAYER_BAR_BG = UI_COLOR_GREY_25;
constexpr uint16_t PLAYER_REC_BTN_BG = 0xB000;
constexpr int16_t PLAYER_NOTICE_PAD = 32;
constexpr int32_t PLAYER_NOTICE_FONT_PX = 24;

// A plain box that takes every tap on it (the busy notice).
class player_notice_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;

protected:
    // Qt passes an ignored mouse event on to the parent widget, so accepting both press and
    // release keeps a tap on the notice from travelling to the page.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

// A plain box that reports a press and a release inside it to the page's button handler.
class player_tap_box_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;

protected:
    // Accepting the press makes this box the mouse grabber, so the matching release arrives here
    // even when the pointer has left the box.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The grab also delivers releases from outside, and this test drops them, which lets a
        // user cancel by sliding off. In a box 48 wide, x from 0 to 47 counts as inside; a release
        // at x = 60 does nothing.
        if (rect().contains(event->position().toPoint()))
            player_button_cb(this);
    }
};

// Reports touches of a list (pressed, pressing, released) and the wheel over it to the idle
// timer.
class player_touch_watch_t : public QObject {
public:
    // Made a child of the list it watches, so it is deleted together with that list and needs no
    // other owner.
    explicit player_touch_watch_t(QObject *list) : QObject(list) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
        case QEvent::Wheel:
            // The record pointer is null while the page is not built, so an event outside the
            // page's life restarts nothing.
            if (player_rec_ptr)
                player_idle_timer_start(player_rec_ptr);
            break;
        default:
            break;
        }
        // Returning false lets the event go on to the list, which still scrolls and clicks as if
        // it were not watched.
        return false;
    }
};

// Transparent layout box without padding: children start at the front of the main axis and are
// centred across it. Callers that want another alignment call ui_set_flex again on the result,
// which replaces this one. A size of 0 is meant for the axis along which the caller then lets the
// box grow.
QWidget *player_box(QWidget *parent, uint8_t flow, int16_t w, int16_t h, int16_t gap)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(box, flow, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, gap);
    return box;
}

// The text must be UTF-8. The label belongs to its parent, so a caller that will not change the
// text later can drop the returned pointer.
QLabel *player_label(QWidget *parent, const char *text, int32_t px, uint16_t color = UI_COLOR_WHITE)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setFont(*res_font_get(px, false));
    ui_set_text_color(l, color);
    return l;
}

player_icon_t *player_icon(QWidget *parent, const char *path)
{
    // Pressed pictures are recoloured at full opacity. All icons made here share one tap handler,
    // which gets the icon itself as its argument.
    auto *icon = new player_icon_t(parent, path, PLAYER_PRESSED_COLOR, UI_OPA_COVER);
    icon->tap_cb = player_button_cb;
    return icon;
}

// A tall button of the left column: an icon over a text.
QWidget *player_side_button(QWidget *parent, const char *img, const char *text, QLabel **label)
{
    auto *btn = new player_tap_box_t(parent);
    ui_set_box(btn, UI_PCT(100), 96, 4, UI_OPA_COVER, PLAYER_PANEL_BG, 8, 1);
    ui_set_border(btn, 1, PLAYER_PANEL_BORDER, UI_OPA_COVER);
    ui_set_flex(btn, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    auto *icon = new QLabel(btn);
    icon->setPixmap(res_pixmap(res_path(img)));
    // Picture and text are left out of mouse hit-testing, so a press anywhere on the button lands
    // on the box, and the release is checked against the box's own rectangle.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    *label = player_label(btn, i18n_get_text(text), 20);
    (*label)->setAttribute(Qt::WA_TransparentForMouseEvents);
    return btn;
}

slist_widget_t *player_make_list(QWidget *parent, slist_item_cb_t cb)
{
    slist_widget_t *list = slist_create(parent);
    // Floating takes the list out of its parent's flow; with 100 % in both directions, lists with
    // the same parent cover the same area instead of sharing it.
    ui_set_floating(list, true);
    ui_set_size(list, UI_PCT(100), UI_PCT(100));
    ui_set_bg(list, 0, UI_OPA_TRANSP);
    ui_set_border(list, 0, 0, 0);
    list->setFont(*res_font_get(24, false));
    ui_set_text_color(list, UI_COLOR_WHITE);
    slist_set_item_height(list, PLAYER_ROW_H);
    slist_set_callback(list, cb);
    list->installEventFilter(new player_touch_watch_t(list));
    return list;
}

void player_build_list_column(player_t *rec, QWidget *view)
{
    QWidget *col = player_box(view, UI_FLEX_FLOW_COLUMN, 0, UI_PCT(100), 4);
    // With a base width of 0, the column takes what the fixed columns leave. In a view 1000 wide
    // that is 1000 - 120 - 360 - 2 * 12 = 496.
    ui_set_grow(col, 1);
    ui_set_bg(col, PLAYER_PANEL_BG, UI_OPA_COVER);
    ui_set_radius(col, 8);
    ui_set_pad(col, 8);

    QWidget *path_row = player_box(col, UI_FLEX_FLOW_ROW, UI_PCT(100), PLAYER_HEADER_H, 8);
    rec->path_label = player_label(path_row, "/", 24);
    ui_set_grow(rec->path_label, 1);
    // A QLabel's minimum size hint follows its text. An explicit minimum of 1 overrides it, so a
    // long folder path can be squeezed and does not push the counters and the refresh button out
    // of the row.
    rec->path_label->setMinimumWidth(1);

    rec->counters = player_box(path_row, UI_FLEX_FLOW_COLUMN, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 2);
    rec->found_label = player_label(rec->counters, "0", 14);
    // This thin line between the two labels makes them read as a fraction: files found above,
    // total below.
    QWidget *line = ui_box_create(rec->counters);
    ui_set_box(line, 32, 1, 0, UI_OPA_COVER, UI_COLOR_WHITE, 0, 0);
    rec->total_label = player_label(rec->counters, "0", 14);
    for (QLabel *l : {rec->found_label, rec->total_label})
        l->setAlignment(Qt::AlignCenter);

    auto *refresh = new player_tap_box_t(path_row);
    ui_set_box(refresh, 48, 48, 0, UI_OPA_TRANSP, 0, 0, 0);
    // The icon gets no picture here; player_refresh_anim_stop shows it at rest. Until something
    // sets one, the box is tappable but looks empty.
    rec->refresh_icon = new QLabel(refresh);
    rec->refresh_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->refresh_icon->setAlignment(Qt::AlignCenter);
    ui_set_floating(rec->refresh_icon, true);
    ui_set_size(rec->refresh_icon, UI_PCT(100), UI_PCT(100));
    rec->refresh_btn = refresh;
    // Created stopped. The page is both the timer's owner and the connection's context, so no tick
    // can arrive once the page is destroyed.
    rec->refresh_timer = new QTimer(rec->page);
    rec->refresh_timer->setInterval(static_cast<int>(PLAYER_REFRESH_MS));
    QObject::connect(rec->refresh_timer, &QTimer::timeout, rec->page, player_refresh_anim_cb);

    QWidget *sep = ui_box_create(col);
    ui_set_box(sep, UI_PCT(100), 1, 0, UI_OPA_COVER, PLAYER_PANEL_BORDER, 0, 0);

    // The three lists lie on top of each other, so that a hidden one keeps its size.
    QWidget *stack = ui_box_create(col);
    ui_set_box(stack, UI_PCT(100), 0, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_grow(stack, 1);
    // Both folder lists are built alike and share one click handler, so a row behaves the same
    // whichever of the two is showing.
    rec->folder_list = player_make_list(stack, player_folder_clicked_cb);
    rec->standby_list = player_make_list(stack, player_folder_clicked_cb);
    rec->file_list = player_make_list(stack, player_file_clicked_cb);
    // The folder list is the one left visible, so the page opens on folders. Code that shows
    // another list has to hide this one, since they overlap.
    rec->standby_list->hide();
    rec->file_list->hide();
}

void player_build_right_column(player_t *rec, QWidget *view)
{
    QWidget *col = player_box(view, UI_FLEX_FLOW_COLUMN, PLAYER_RIGHT_W, UI_PCT(100), 8);
    rec->disc = disc_create(col);
    const QPixmap body = res_pixmap(res_path("res/media/img_disc_body.png"));
    // The widget is larger than the disc picture by a fixed margin: a body of 300 x 300 would give
    // 348 x 316. Replacing the picture therefore resizes the turntable without a change here.
    ui_set_size(rec->disc, static_cast<int16_t>(body.width() + PLAYER_DISC_EXTRA_W),
                static_cast<int16_t>(body.height() + PLAYER_DISC_EXTRA_H));

    QWidget *pos_row = player_box(col, UI_FLEX_FLOW_ROW, UI_PCT(100), UI_SIZE_CONTENT, 8);
    // Replaces the start alignment and gap of 8 from player_box, so the song number, slash and
    // total sit together in the middle.
    ui_set_flex(pos_row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);
    rec->pos_label = player_label(pos_row, "0", 20);
    player_label(pos_row, "/", 20);
    rec->songs_label = player_label(pos_row, "0", 20);

    rec->format_label = player_label(col, "MP3", 16);
    rec->format_label->setAlignment(Qt::AlignCenter);
    ui_set_box(rec->format_label, 72, UI_SIZE_CONTENT, 2, UI_OPA_COVER, PLAYER_PILL_BG, UI_RADIUS_CIRCLE, 0);

    QWidget *time_row = player_box(col, UI_FLEX_FLOW_ROW, UI_PCT(100), UI_SIZE_CONTENT, 0);
    rec->elapsed_label = player_label(time_row, "00:00", 20);
    rec->total_time_label = player_label(time_row, "00:00", 20);
    rec->elapsed_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rec->total_time_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *l : {rec->elapsed_label, rec->total_time_label}) {
        // Two halves and a gap of 0 fill the row exactly. With the opposite text alignments, the
        // elapsed time stays at the left edge and the length at the right, whatever their widths.
        ui_set_size(l, UI_PCT(50), UI_SIZE_CONTENT);
    }

    rec->progress = new bar_t(col, PLAYER_BAR_BG, UI_OPA_COVER, PLAYER_PRESSED_COLOR);
    ui_set_size(rec->progress, UI_PCT(100), 8);
    rec->progress->set_value(0);

    QWidget *transport = player_box(col, UI_FLEX_FLOW_ROW, UI_PCT(100), UI_SIZE_CONTENT, 0);
    ui_set_flex(transport, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                0);
    rec->prev_icon = player_icon(transport, PLAYER_IMG_PREV);
    rec->play_icon = player_icon(transport, PLAYER_IMG_PLAY);
    rec->next_icon = player_icon(transport, PLAYER_IMG_NEXT);
}

// Shared base of the views that stack their content in the middle of the page. It needs
// rec->view_group to exist.
QWidget *player_centre_view(player_t *rec, int16_t gap)
{
    QWidget *view = ui_box_create(rec->view_group);
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, gap);
    return view;
}

} // namespace

// The path is kept as a pointer, not copied, so the string must outlive the icon; string constants
// such as PLAYER_IMG_PLAY do.
player_icon_t::player_icon_t(QWidget *parent, const char *path, uint16_t pressed_tint, uint8_t pressed_opa)
    : QLabel(parent), img_path(path), tint(pressed_tint), tint_opa(pressed_opa)
{
    setAlignment(Qt::AlignCenter);
    show_tint(false);
}

void player_icon_t::set_path(const char *path)
{
    img_path = path;
    // Redraws at once and untinted, even if the icon is being pressed; the later release then
    // redraws from the new path.
    show_tint(false);
}

void player_icon_t::show_tint(bool pressed)
{
    setPixmap(pressed ? res_pixmap_recolor(res_path(img_path), tint, tint_opa) : res_pixmap(res_path(img_path)));
}

void player_icon_t::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    show_tint(true);
}

void player_icon_t::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The tint comes off wherever the release happens, so a cancelled tap does not leave the icon
    // coloured. The callback runs last, and nothing of the icon is used after it, even when the
    // tap leads away from the page.
    show_tint(false);
    if (rect().contains(event->position().toPoint()) && tap_cb)
        tap_cb(this);
}

void player_build_header(player_t *rec, QWidget *page)
{
    QWidget *header = player_box(page, UI_FLEX_FLOW_ROW, UI_PCT(100), PLAYER_HEADER_H, 16);
    rec->back_btn = player_icon(header, PLAYER_IMG_BACK);

    auto *dd = new dropdown_t(header, PLAYER_SOURCE_LIST_NAME);
    dd->setFixedWidth(PLAYER_DD_W);
    ui_set_border(dd, 0, 0, UI_OPA_TRANSP);
    dd->setFont(*res_font_get(32, false));
    // Items are added in table order, so a dropdown index is also an index into player_sources;
    // player_source_cb relies on getting that row number.
    for (const player_source_t &row : player_sources)
        dd->addItem(QString::fromUtf8(i18n_get_text(row.label)));
    // QComboBox emits activated for a choice by the user, not when code sets the current index.
    // Showing the mixer's source in the dropdown therefore does not come back as a user's request.
    QObject::connect(dd, &QComboBox::activated, dd, [](int row) { player_source_cb(row); });
    rec->source_dd = dd;
}

QWidget *player_build_player_view(player_t *rec)
{
    QWidget *view = player_box(rec->view_group, UI_FLEX_FLOW_ROW, UI_PCT(100), UI_PCT(100), 12);
    // Aligns the three columns to the top instead of the centre that player_box sets.
    ui_set_flex(view, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 12);

    QWidget *left = player_box(view, UI_FLEX_FLOW_COLUMN, PLAYER_LEFT_W, UI_PCT(100), 8);
    rec->up_btn = player_side_button(left, PLAYER_IMG_LEAVE, "Back", &rec->up_label);
    rec->pgup_btn = player_side_button(left, PLAYER_IMG_PGUP, "Pg Up", &rec->pgup_label);
    rec->pgdn_btn = player_side_button(left, PLAYER_IMG_PGDN, "Pg Dn", &rec->pgdn_label);
    rec->repeat_icon = player_icon(left, PLAYER_IMG_REPEAT_ALL);

    player_build_list_column(rec, view);
    player_build_right_column(rec, view);
    return view;
}

QWidget *player_build_recorder_view(player_t *rec)
{
    QWidget *view = player_centre_view(rec, 24);
    rec->rec_status = player_label(view, i18n_get_text("Ready"), 32);
    rec->rec_time = player_label(view, "00:00", 32);
    button_t *btn = button_create(view);
    ui_set_size(btn, 200, 80);
    ui_set_bg(btn, PLAYER_REC_BTN_BG, UI_OPA_COVER);
    btn->setFont(*res_font_get(32, false));
    button_set_text(btn, i18n_get_text("start"));
    // The button is no player_icon_t or tap box, so its click signal is forwarded by hand. With
    // the button as context, the captured pointer cannot be used after its deletion.
    QObject::connect(btn, &widget_base_t::short_clicked, btn, [btn] { player_button_cb(btn); });
    rec->rec_btn = btn;
    return view;
}

QWidget *player_build_bt_view(player_t *rec)
{
    QWidget *view = player_centre_view(rec, 24);
    rec->bt_status = player_label(view, i18n_get_text("Disconnected"), 24);
    auto *img = new QLabel(view);
    img->setPixmap(res_pixmap(res_path(PLAYER_IMG_BLUETOOTH)));
    QWidget *row = player_box(view, UI_FLEX_FLOW_ROW, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 48);
    const std::array<const char *, 3> paths = {PLAYER_IMG_PREV, PLAYER_IMG_PLAY, PLAYER_IMG_NEXT};
    // The index is the meaning: 0 is previous, 1 play, 2 next. The order of paths must stay in
    // step with that of bt_icons.
    for (size_t i = 0; i < paths.size(); ++i)
        rec->bt_icons[i] = player_icon(row, paths[i]);
    return view;
}

QWidget *player_build_image_view(player_t *rec, const char *path)
{
    QWidget *view = player_centre_view(rec, 0);
    auto *img = new QLabel(view);
    // A null path is allowed and gives a view with an empty label.
    if (path)
        img->setPixmap(res_pixmap(res_path(path)));
    return view;
}

// Compares the whole code, not just its low byte: optical (0x20A) and coaxial (0x0A) share the low
// byte 0x0A and differ in the high one. An unknown code, 0 included, gives null, which the caller
// must check for.
QWidget *player_view_of(const player_t *rec, int32_t code)
{
    switch (code) {
    case PLAYER_CODE_PLAYER:
        return rec->player_view;
    case PLAYER_CODE_RECORDER:
        return rec->recorder_view;
    case PLAYER_CODE_BLUETOOTH:
        return rec->bt_view;
    case PLAYER_CODE_USBAUDIO:
        return rec->usbaudio_view;
    case PLAYER_CODE_OPTICAL:
        return rec->optical_view;
    case PLAYER_CODE_COAX:
        return rec->coax_view;
    default:
        return nullptr;
    }
}

void player_build_busy(player_t *rec, QWidget *page)
{
    // Qt stacks a new child above the siblings that already exist, so the notice covers the header
    // and views when it is built after them.
    auto *busy = new player_notice_t(page);
    ui_set_floating(busy, true);
    ui_set_box(busy, UI_PCT(100), UI_PCT(100), PLAYER_NOTICE_PAD, UI_OPA_COVER, PLAYER_NOTICE_BG, 0, 0);
    ui_set_flex(busy, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    // The notice spans the page: it breaks into lines only where the page is too narrow.
    auto *label = new wrap_label_t(
        QString::fromUtf8(i18n_get_text("The multimedia player is currently being used by another client.")), busy);
    label->setFont(*res_font_get(PLAYER_NOTICE_FONT_PX, false));
    ui_set_text_color(label, UI_COLOR_WHITE);
    label->setAlignment(Qt::AlignCenter);
    // Full width inside the notice's padding: on a page 1024 wide, the text has 1024 - 2 * 32 =
    // 960 before it wraps.
    ui_set_size(label, UI_PCT(100), UI_SIZE_CONTENT);
    rec->busy_label = label;
    busy->hide();
    rec->busy = busy;
}
