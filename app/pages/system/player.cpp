// The player page: layout, source selection, the handlers of the media link, the folder and
// file lists with their idle and play timers, the play list cache and player ownership.
#include "app/pages/system/player.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPointer>
#include <QSaveFile>
#include <QTransform>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/protocol/media_scan.h"
#include "app/protocol/surface_out.h"
#include "app/ui/choice_group.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/scroll_list.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

const page_desc_t player_page_desc = {
    .id = PAGE_ID_PLAYER,
    .name = "player",
    .create = player_create,
    .enter = player_enter,
    .message = player_message,
    .param_changed = player_param_changed,
};

const std::array<player_source_t, PLAYER_SOURCE_ROWS> player_sources = {{
    {"Player", PLAYER_CODE_PLAYER},
    {"Recorder", PLAYER_CODE_RECORDER},
    {"Bluetooth", PLAYER_CODE_BLUETOOTH},
    {"Optical", PLAYER_CODE_OPTICAL},
    {"Coax", PLAYER_CODE_COAX},
}};

namespace {

constexpr int32_t PLAYER_PLAY_STATE_PAUSED = 3;
constexpr uint16_t PLAYER_PARAM_IN_USE = MEDIA_PARAM_IN_USE;
constexpr int32_t PLAYER_FORMATS = 5;
constexpr std::array<const char *, PLAYER_FORMATS> PLAYER_FORMAT_NAMES = {"MP3", "WAV", "WMA", "APE", "FLAC"};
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
constexpr uint16_t PLAYER_DD_BG = UI_COLOR_GREY_16;
// The source dropdown's open list.
constexpr int32_t PLAYER_DD_LIST_FONT_PX = 24;
constexpr int16_t PLAYER_DD_LIST_PAD = 12;
constexpr uint8_t PLAYER_DD_LIST_OPA = 229;
constexpr uint16_t PLAYER_DD_LIST_BORDER = UI_COLOR_GREY_89; // the theme's card border (grey, lightened twice)
constexpr qreal PLAYER_DD_LIST_SHADOW = 20;
constexpr qreal PLAYER_DD_LIST_SHADOW_OFS = 4;
constexpr uint16_t PLAYER_DD_SELECTED_BG = UI_COLOR_BLUE; // the theme's blue
constexpr int32_t PLAYER_DD_OPTION_PAD_X = 8;
constexpr int32_t PLAYER_DD_OPTION_PAD_Y = 4;
constexpr uint16_t PLAYER_REC_BTN_BG = 0xB000;

player_t *player_rec_ptr = nullptr;

// File-level state: it outlives the page.
uint8_t player_ours = 0;
QPointer<QTimer> player_claim_timer_ptr;
uint8_t player_guard = 0;
uint32_t player_guard_tick = 0;
uint8_t player_scan_block = 0;
uint8_t player_disk_present = 0;
uint8_t player_recording = 0;
uint8_t player_last_format = 0;
uint8_t player_last_minute = 0;
uint8_t player_last_second = 0;
// The song total that the last scan was started for: a scan that cannot reach the mixer's
// total is not started again and again for the same disk.
int32_t player_scanned_total = 0;

const media_callbacks_t player_callbacks = {
    player_on_udisk_in,
    player_on_udisk_out,
    nullptr,
    nullptr,
    player_on_play_device,
    player_on_recorder_state,
    player_on_connection,
    player_on_progress,
    player_on_time,
    player_on_play_state,
    player_on_item_found,
    player_on_scan_finished,
    nullptr,
};

struct cjson_free_t {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using cjson_ptr_t = std::unique_ptr<cJSON, cjson_free_t>;

struct cjson_text_free_t {
    void operator()(char *p) const { cJSON_free(p); }
};

// A plain box that takes every tap on it (the busy notice).
class player_notice_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

// A plain box that reports a press and a release inside it to the page's button handler.
class player_tap_box_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()))
            player_button_cb(this);
    }
};

// The source dropdown. Its open list is drawn in the window above everything, as the screen's
// dropdown list is: 24-pixel options, padding 12, no radius, a 1-pixel border, a background at
// opacity 229 and a shadow of 20 pixels offset by 4 and 4. (A popup window of its own shows
// neither a see-through background nor a shadow without a compositing desktop, and the desktop
// style paints its options in the closed box's font.) A tap on an option chooses it as the
// desktop list does (activated is sent); a tap beside the list closes it.
class player_dropdown_t : public QComboBox {
public:
    using QComboBox::QComboBox;
    ~player_dropdown_t() override { delete catcher; }

    void showPopup() override;
    void hidePopup() override
    {
        if (catcher)
            catcher->deleteLater();
        catcher = nullptr;
    }
    void choose(int row)
    {
        hidePopup();
        setCurrentIndex(row);
        emit activated(row);
    }

private:
    QPointer<QWidget> catcher; // the full-window holder of the open list, NULL while closed
};

// Takes the taps beside the open list and closes it.
class player_dd_catcher_t : public QWidget {
public:
    player_dd_catcher_t(QWidget *parent, player_dropdown_t *owner) : QWidget(parent), dd(owner) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        dd->hidePopup();
    }

private:
    player_dropdown_t *dd;
};

// One option of the open list; a tap on it chooses it.
class player_dd_option_t : public QLabel {
public:
    player_dd_option_t(QWidget *parent, player_dropdown_t *owner, int option_row)
        : QLabel(parent), dd(owner), row(option_row)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()))
            dd->choose(row);
    }

private:
    player_dropdown_t *dd;
    int row;
};

void player_dropdown_t::showPopup()
{
    hidePopup();
    QWidget *screen = window_screen();
    auto *holder = new player_dd_catcher_t(screen, this);
    ui_set_floating(holder, true);
    holder->setGeometry(screen->rect());
    catcher = holder;

    QWidget *list = ui_box_create(holder);
    list->setObjectName(QString::fromLatin1(PLAYER_SOURCE_LIST_NAME));
    ui_set_box(list, UI_SIZE_UNSET, UI_SIZE_UNSET, PLAYER_DD_LIST_PAD, PLAYER_DD_LIST_OPA, PLAYER_DD_BG, 0, 1);
    ui_set_border(list, 1, PLAYER_DD_LIST_BORDER, UI_OPA_COVER);
    ui_set_flex(list, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    const QFont &font = *res_font_get(PLAYER_DD_LIST_FONT_PX, false);
    const QFontMetrics fm(font);
    const int32_t option_h = fm.height() + 2 * PLAYER_DD_OPTION_PAD_Y;
    int32_t widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, fm.horizontalAdvance(itemText(row)));
    const int32_t inner_w = std::max(width() - 2 * PLAYER_DD_LIST_PAD, widest + 2 * PLAYER_DD_OPTION_PAD_X);
    for (int row = 0; row < count(); ++row) {
        auto *option = new player_dd_option_t(list, this, row);
        option->setFont(font);
        option->setText(itemText(row));
        option->setContentsMargins(PLAYER_DD_OPTION_PAD_X, 0, PLAYER_DD_OPTION_PAD_X, 0);
        option->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui_set_text_color(option, UI_COLOR_WHITE);
        ui_set_size(option, static_cast<int16_t>(inner_w), static_cast<int16_t>(option_h));
        if (row == currentIndex())
            ui_set_bg(option, PLAYER_DD_SELECTED_BG, UI_OPA_COVER);
    }
    const QSize size(inner_w + 2 * PLAYER_DD_LIST_PAD, count() * option_h + 2 * PLAYER_DD_LIST_PAD);
    // Below the box, or above it where the window ends first.
    QPoint at = mapTo(screen, QPoint(0, height()));
    if (at.y() + size.height() > screen->height())
        at.setY(std::max(mapTo(screen, QPoint()).y() - size.height(), 0));
    list->setGeometry(QRect(at, size));
    auto *shadow = new QGraphicsDropShadowEffect(list);
    shadow->setBlurRadius(PLAYER_DD_LIST_SHADOW);
    shadow->setOffset(PLAYER_DD_LIST_SHADOW_OFS, PLAYER_DD_LIST_SHADOW_OFS);
    shadow->setColor(Qt::black);
    list->setGraphicsEffect(shadow);
    holder->show();
    holder->raise();
}

// Reports touches of a list (pressed, pressing, released) to the idle timer.
class player_touch_watch_t : public QObject {
public:
    explicit player_touch_watch_t(QObject *list) : QObject(list) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            if (player_rec_ptr)
                player_idle_timer_start(player_rec_ptr);
            break;
        default:
            break;
        }
        return false;
    }
};

// Copies text into a fixed buffer, cut at the last whole UTF-8 character that fits.
template <size_t N> void player_copy_name(std::array<char, N> *dst, const char *src)
{
    size_t n = std::min(std::strlen(src), N - 1);
    if (n < std::strlen(src))
        while (n > 0 && (static_cast<uint8_t>(src[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(dst->data(), src, n);
    (*dst)[n] = '\0';
}

// The unsigned 32-bit number of a text's leading decimal digits (0 without one).
uint32_t player_parse_id(const char *text)
{
    uint32_t v = 0;
    for (const char *p = text; *p >= '0' && *p <= '9'; ++p)
        v = v * 10 + static_cast<uint32_t>(*p - '0');
    return v;
}

const char *player_source_label(int32_t code)
{
    switch (code) {
    case PLAYER_CODE_PLAYER:
        return i18n_get_text("Player");
    case PLAYER_CODE_RECORDER:
        return i18n_get_text("Recorder");
    case PLAYER_CODE_BLUETOOTH:
        return i18n_get_text("Bluetooth");
    case PLAYER_CODE_USBAUDIO:
        return i18n_get_text("USB Audio");
    case PLAYER_CODE_COAX:
        return i18n_get_text("Coax");
    case PLAYER_CODE_OPTICAL:
        return i18n_get_text("Optical");
    default:
        return "undef";
    }
}

int32_t player_row_of(int32_t code)
{
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        if (player_sources[static_cast<size_t>(r)].code == code)
            return r;
    return -1;
}

// Selects a row in the dropdown (no callback) and shows its view.
void player_select_row(player_t *rec, int32_t row)
{
    if (row < 0 || row >= PLAYER_SOURCE_ROWS)
        return;
    rec->source_dd->setCurrentIndex(row);
    child_group_select(rec->view_group, rec->row_views[static_cast<size_t>(row)]);
}

void player_guard_start()
{
    player_guard = 1;
    player_guard_tick = plat_tick_ms();
}

// Sends the command that selects a source on the mixer; false for a code without one.
bool player_send_source(int32_t code)
{
    switch (code & 0xFF) {
    case PLAYER_CODE_PLAYER:
        media_cmd_a8();
        return true;
    case PLAYER_CODE_RECORDER:
        media_cmd_c8();
        return true;
    case PLAYER_CODE_BLUETOOTH:
        media_cmd_c7();
        return true;
    case PLAYER_CODE_USBAUDIO:
        media_cmd_b5();
        return true;
    case PLAYER_CODE_COAX:
        media_cmd_c3(code >> 8);
        return true;
    default:
        return false;
    }
}

void player_show_busy(player_t *rec)
{
    rec->busy->show();
    rec->busy->raise();
}

void player_set_time(QLabel *label, int32_t minutes, int32_t seconds)
{
    label->setText(QString::asprintf("%02d:%02d", minutes, seconds));
}

void player_set_play_icon(player_icon_t *icon, bool playing)
{
    icon->set_path(playing ? PLAYER_IMG_PAUSE : PLAYER_IMG_PLAY);
}

void player_refresh_icon_show(player_t *rec)
{
    const QPixmap pm = res_pixmap(res_path(PLAYER_IMG_REFRESH));
    if (pm.isNull())
        return;
    rec->refresh_icon->setPixmap(
        pm.transformed(QTransform().rotate(rec->refresh_angle / 10.0), Qt::SmoothTransformation));
}

void player_refresh_anim_stop(player_t *rec)
{
    rec->counters->hide();
    rec->refresh_timer->stop();
    rec->refresh_angle = PLAYER_ANGLE_REST;
    player_refresh_icon_show(rec);
}

// Empties a folder list and the records behind its rows.
void player_clear_folders(QWidget *list, player_folders_t *folders)
{
    slist_clear(list);
    folders->clear();
}

player_folder_t *player_folder_of(QWidget *list, int32_t index)
{
    slist_item_t *item = slist_get_item(list, index);
    return item ? static_cast<player_folder_t *>(item->user) : nullptr;
}

// Adds a folder row with an empty record list to a folder list; the row's index.
int32_t player_add_folder(QWidget *list, player_folders_t *folders, const char *name)
{
    folders->push_back(std::make_unique<player_folder_t>());
    return slist_add(list, -1, name, folders->back().get());
}

void player_set_suffix(QWidget *list, int32_t index)
{
    slist_item_t *item = slist_get_item(list, index);
    if (!item)
        return;
    const auto *folder = static_cast<const player_folder_t *>(item->user);
    std::snprintf(item->suffix.data(), item->suffix.size(), "(%d)", static_cast<int>(folder->files.size()));
    list->update();
}

void player_add_file_row(QWidget *list, int32_t pos, const player_file_t &file)
{
    char text[SLIST_TEXT_SIZE + PLAYER_NAME_SIZE];
    std::snprintf(text, sizeof text, "%d.%s", pos, file.name.data());
    slist_add(list, -1, text, reinterpret_cast<void *>(static_cast<uintptr_t>(file.id)));
}

// Swaps the shown and the standby folder lists (widgets and records).
void player_swap_lists(player_t *rec)
{
    std::swap(rec->folder_list, rec->standby_list);
    std::swap(rec->folders, rec->standby_folders);
}

void player_start_scan(player_t *rec)
{
    player_scan_block = 1;
    player_scanned_total = rec->songs;
    player_clear_view(rec);
    player_clear_standby_folders(rec);
    media_scan_start();
    rec->counters->show();
    rec->refresh_timer->start();
}

// Shows the cached list of a disk seen before and asks for the playing file.
void player_bring_cache_in(player_t *rec)
{
    player_clear_lists(rec);
    player_swap_lists(rec);
    rec->standby_list->hide();
    player_show_folder_list(rec);
    player_idle_timer_start(rec);
    rec->playing_file = 0;
    rec->locate_pending = 1;
    media_cmd_d0_5();
}

void player_sync_source_tab(player_t *rec)
{
    if (player_guard) {
        if (plat_tick_ms() - player_guard_tick < PLAYER_GUARD_MS)
            return;
        player_guard = 0;
    }
    const int32_t source = media_source();
    if (source == MEDIA_SOURCE_DIGITAL) {
        if (media_play_state() == 0)
            player_select_row(rec, player_row_of(PLAYER_CODE_COAX));
        return;
    }
    const int32_t row = player_row_of(source);
    player_select_row(rec, row >= 0 ? row : player_row_of(PLAYER_CODE_PLAYER));
}

void player_folder_clicked_cb(QWidget *list, int32_t, slist_item_t *)
{
    player_t *rec = player_rec_ptr;
    if (!rec || list != rec->folder_list || !player_ours)
        return;
    player_fill_file_list(rec);
}

void player_file_clicked_cb(QWidget *, int32_t, slist_item_t *item)
{
    player_t *rec = player_rec_ptr;
    if (!rec || !player_ours)
        return;
    rec->chosen_file = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item->user));
    rec->play_timer->start();
}

void player_delete_cb(player_t *rec)
{
    if (player_rec_ptr == rec)
        player_rec_ptr = nullptr;
}

// The record's owner: clears the page's record pointer when the page object goes.
struct player_record_t : player_t {
    player_record_t() : player_t{} {}
    ~player_record_t() { player_delete_cb(this); }
};

// ---- layout ----

QWidget *player_box(QWidget *parent, uint8_t flow, int16_t w, int16_t h, int16_t gap)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(box, flow, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, gap);
    return box;
}

QLabel *player_label(QWidget *parent, const char *text, int32_t px, uint16_t color = UI_COLOR_WHITE)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setFont(*res_font_get(px, false));
    ui_set_text_color(l, color);
    return l;
}

player_icon_t *player_icon(QWidget *parent, const char *path)
{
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
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    *label = player_label(btn, i18n_get_text(text), 20);
    (*label)->setAttribute(Qt::WA_TransparentForMouseEvents);
    return btn;
}

} // namespace

// ---- the picture button ----

player_icon_t::player_icon_t(QWidget *parent, const char *path, uint16_t pressed_tint, uint8_t pressed_opa)
    : QLabel(parent), img_path(path), tint(pressed_tint), tint_opa(pressed_opa)
{
    setAlignment(Qt::AlignCenter);
    show_tint(false);
}

void player_icon_t::set_path(const char *path)
{
    img_path = path;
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
    show_tint(false);
    if (rect().contains(event->position().toPoint()) && tap_cb)
        tap_cb(this);
}

namespace {

void player_build_header(player_t *rec, QWidget *page)
{
    QWidget *header = player_box(page, UI_FLEX_FLOW_ROW, UI_PCT(100), PLAYER_HEADER_H, 16);
    rec->back_btn = player_icon(header, PLAYER_IMG_BACK);

    auto *dd = new player_dropdown_t(header);
    dd->setFixedWidth(PLAYER_DD_W);
    dd->setFont(*res_font_get(32, false));
    QPalette pal = dd->palette();
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
        pal.setColor(role, ui_color(PLAYER_DD_BG));
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        pal.setColor(role, ui_color(UI_COLOR_WHITE));
    dd->setPalette(pal);
    for (const player_source_t &row : player_sources)
        dd->addItem(QString::fromUtf8(i18n_get_text(row.label)));
    QObject::connect(dd, &QComboBox::activated, dd, [](int row) { player_source_cb(row); });
    rec->source_dd = dd;
}

QWidget *player_make_list(QWidget *parent, slist_item_cb_t cb)
{
    QWidget *list = slist_create(parent);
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
    ui_set_grow(col, 1);
    ui_set_bg(col, PLAYER_PANEL_BG, UI_OPA_COVER);
    ui_set_radius(col, 8);
    ui_set_pad(col, 8);

    QWidget *path_row = player_box(col, UI_FLEX_FLOW_ROW, UI_PCT(100), PLAYER_HEADER_H, 8);
    rec->path_label = player_label(path_row, "/", 24);
    ui_set_grow(rec->path_label, 1);
    rec->path_label->setMinimumWidth(1);

    rec->counters = player_box(path_row, UI_FLEX_FLOW_COLUMN, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 2);
    rec->found_label = player_label(rec->counters, "0", 14);
    QWidget *line = ui_box_create(rec->counters);
    ui_set_box(line, 32, 1, 0, UI_OPA_COVER, UI_COLOR_WHITE, 0, 0);
    rec->total_label = player_label(rec->counters, "0", 14);
    for (QLabel *l : {rec->found_label, rec->total_label})
        l->setAlignment(Qt::AlignCenter);

    auto *refresh = new player_tap_box_t(path_row);
    ui_set_box(refresh, 48, 48, 0, UI_OPA_TRANSP, 0, 0, 0);
    rec->refresh_icon = new QLabel(refresh);
    rec->refresh_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->refresh_icon->setAlignment(Qt::AlignCenter);
    ui_set_floating(rec->refresh_icon, true);
    ui_set_size(rec->refresh_icon, UI_PCT(100), UI_PCT(100));
    rec->refresh_btn = refresh;
    rec->refresh_timer = new QTimer(rec->page);
    rec->refresh_timer->setInterval(static_cast<int>(PLAYER_REFRESH_MS));
    QObject::connect(rec->refresh_timer, &QTimer::timeout, rec->page, player_refresh_anim_cb);

    QWidget *sep = ui_box_create(col);
    ui_set_box(sep, UI_PCT(100), 1, 0, UI_OPA_COVER, PLAYER_PANEL_BORDER, 0, 0);

    // The three lists lie on top of each other, so that a hidden one keeps its size.
    QWidget *stack = ui_box_create(col);
    ui_set_box(stack, UI_PCT(100), 0, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_grow(stack, 1);
    rec->folder_list = player_make_list(stack, player_folder_clicked_cb);
    rec->standby_list = player_make_list(stack, player_folder_clicked_cb);
    rec->file_list = player_make_list(stack, player_file_clicked_cb);
    rec->standby_list->hide();
    rec->file_list->hide();
}

void player_build_right_column(player_t *rec, QWidget *view)
{
    QWidget *col = player_box(view, UI_FLEX_FLOW_COLUMN, PLAYER_RIGHT_W, UI_PCT(100), 8);
    rec->disc = disc_create(col);
    const QPixmap body = res_pixmap(res_path("res/media/img_disc_body.png"));
    ui_set_size(rec->disc, static_cast<int16_t>(body.width() + PLAYER_DISC_EXTRA_W),
                static_cast<int16_t>(body.height() + PLAYER_DISC_EXTRA_H));

    QWidget *pos_row = player_box(col, UI_FLEX_FLOW_ROW, UI_PCT(100), UI_SIZE_CONTENT, 8);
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
        ui_set_size(l, UI_PCT(50), UI_SIZE_CONTENT);
    }

    rec->progress = new bar_t(col);
    rec->progress->main_color = PLAYER_BAR_BG;
    rec->progress->ind_color = PLAYER_PRESSED_COLOR;
    ui_set_size(rec->progress, UI_PCT(100), 8);
    rec->progress->set_value(0);

    QWidget *transport = player_box(col, UI_FLEX_FLOW_ROW, UI_PCT(100), UI_SIZE_CONTENT, 0);
    ui_set_flex(transport, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_EVENLY, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                0);
    rec->prev_icon = player_icon(transport, PLAYER_IMG_PREV);
    rec->play_icon = player_icon(transport, PLAYER_IMG_PLAY);
    rec->next_icon = player_icon(transport, PLAYER_IMG_NEXT);
}

QWidget *player_build_player_view(player_t *rec)
{
    QWidget *view = player_box(rec->view_group, UI_FLEX_FLOW_ROW, UI_PCT(100), UI_PCT(100), 12);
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

QWidget *player_centre_view(player_t *rec, int16_t gap)
{
    QWidget *view = ui_box_create(rec->view_group);
    ui_set_flex(view, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, gap);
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
    for (size_t i = 0; i < paths.size(); ++i)
        rec->bt_icons[i] = player_icon(row, paths[i]);
    return view;
}

QWidget *player_build_image_view(player_t *rec, const char *path)
{
    QWidget *view = player_centre_view(rec, 0);
    auto *img = new QLabel(view);
    if (path)
        img->setPixmap(res_pixmap(res_path(path)));
    return view;
}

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
    auto *busy = new player_notice_t(page);
    ui_set_floating(busy, true);
    ui_set_box(busy, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, PLAYER_NOTICE_BG, 0, 0);
    ui_set_flex(busy, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    rec->busy_label =
        player_label(busy, i18n_get_text("The multimedia player is currently being used by another client."), 24);
    rec->busy_label->setAlignment(Qt::AlignCenter);
    rec->busy_label->setWordWrap(true);
    busy->hide();
    rec->busy = busy;
}

// A file's record out of a play list file object; false when a key is missing or mistyped.
bool player_file_from_json(const cJSON *obj, player_file_t *file)
{
    const cJSON *c = cJSON_GetObjectItem(obj, "c");
    const cJSON *n = cJSON_GetObjectItem(obj, "n");
    if (!cJSON_IsObject(obj) || !cJSON_IsString(c) || !cJSON_IsString(n))
        return false;
    file->id = player_parse_id(c->valuestring);
    player_copy_name(&file->name, n->valuestring);
    return true;
}

} // namespace

// ---- the play list cache ----

int32_t player_list_load(player_t *rec, const char *path)
{
    QElapsedTimer clock;
    clock.start();
    QFile f(QString::fromUtf8(path));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = f.size();
    std::printf("play list file size: %d\n", static_cast<int>(std::min<qint64>(size, INT32_MAX)));
    if (size < 1 || size > PLAYER_LIST_FILE_MAX)
        return 0;
    const QByteArray text = f.readAll();
    std::printf("parsing play list file...\n");
    const cjson_ptr_t root(cJSON_Parse(text.constData()));
    if (!root)
        return 0;
    int32_t loaded = 0;
    const cJSON *folders = cJSON_GetObjectItem(root.get(), "folders");
    if (cJSON_IsObject(root.get()) && cJSON_IsArray(folders)) {
        const cJSON *folder = nullptr;
        cJSON_ArrayForEach(folder, folders)
        {
            const cJSON *c = cJSON_GetObjectItem(folder, "c");
            const cJSON *n = cJSON_GetObjectItem(folder, "n");
            const cJSON *files = cJSON_GetObjectItem(folder, "files");
            if (!cJSON_IsObject(folder) || !cJSON_IsString(c) || !cJSON_IsString(n) || !cJSON_IsArray(files))
                continue;
            const int32_t row = player_add_folder(rec->standby_list, &rec->standby_folders, n->valuestring);
            player_folder_t *rec_files = rec->standby_folders.back().get();
            const cJSON *file = nullptr;
            cJSON_ArrayForEach(file, files)
            {
                player_file_t entry{};
                if (player_file_from_json(file, &entry))
                    rec_files->files.push_back(entry);
            }
            loaded += static_cast<int32_t>(rec_files->files.size());
            player_set_suffix(rec->standby_list, row);
        }
    }
    std::printf("parse play list file finished!  elapsed time: %ums\n", static_cast<unsigned>(clock.elapsed()));
    return loaded;
}

bool player_list_save(const player_t *rec, const char *path)
{
    const cjson_ptr_t root(cJSON_CreateObject());
    cJSON *folders = cJSON_CreateArray();
    cJSON_AddItemToObject(root.get(), "folders", folders);
    const int32_t count = slist_get_count(rec->folder_list);
    for (int32_t i = 0; i < count; ++i) {
        slist_item_t *item = slist_get_item(rec->folder_list, i);
        const auto *folder = static_cast<const player_folder_t *>(item->user);
        cJSON *obj = cJSON_CreateObject();
        cJSON_AddItemToArray(folders, obj);
        cJSON_AddStringToObject(obj, "c", "0");
        cJSON_AddStringToObject(obj, "n", item->text.data());
        cJSON *files = cJSON_CreateArray();
        cJSON_AddItemToObject(obj, "files", files);
        for (const player_file_t &file : folder->files) {
            char id[16];
            std::snprintf(id, sizeof id, "%u", static_cast<unsigned>(file.id));
            cJSON *fo = cJSON_CreateObject();
            cJSON_AddItemToArray(files, fo);
            cJSON_AddStringToObject(fo, "c", id);
            cJSON_AddStringToObject(fo, "n", file.name.data());
        }
    }
    const std::unique_ptr<char, cjson_text_free_t> text(cJSON_PrintUnformatted(root.get()));
    if (!text)
        return false;
    QSaveFile f(QString::fromUtf8(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const qint64 n = static_cast<qint64>(std::strlen(text.get()));
    if (f.write(text.get(), n) != n) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// ---- page slots ----

player_t *player_rec()
{
    return player_rec_ptr;
}

void player_create(QWidget *page, int32_t)
{
    player_t *rec = page_record_new<player_record_t>(page);
    if (!rec)
        return;
    player_rec_ptr = rec;
    rec->page = page;
    player_last_format = 0;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 8);

    player_build_busy(rec, page);
    player_build_header(rec, page);

    rec->view_group = child_group_create(page);
    rec->view_group->show();
    ui_set_size(rec->view_group, UI_PCT(100), 0);
    ui_set_grow(rec->view_group, 1);
    rec->player_view = player_build_player_view(rec);
    rec->recorder_view = player_build_recorder_view(rec);
    rec->bt_view = player_build_bt_view(rec);
    rec->usbaudio_view = player_build_image_view(rec, nullptr);
    rec->optical_view = player_build_image_view(rec, PLAYER_IMG_OPTICAL);
    rec->coax_view = player_build_image_view(rec, PLAYER_IMG_COAXIAL);
    for (QWidget *v : {rec->player_view, rec->recorder_view, rec->bt_view, rec->usbaudio_view, rec->optical_view,
                       rec->coax_view})
        child_group_add(rec->view_group, v);
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        rec->row_views[static_cast<size_t>(r)] = player_view_of(rec, player_sources[static_cast<size_t>(r)].code);
    child_group_select(rec->view_group, rec->player_view);

    rec->idle_timer = new QTimer(page);
    rec->idle_timer->setSingleShot(true);
    rec->idle_timer->setInterval(static_cast<int>(PLAYER_IDLE_MS));
    QObject::connect(rec->idle_timer, &QTimer::timeout, page, player_idle_timer_cb);
    rec->play_timer = new QTimer(page);
    rec->play_timer->setSingleShot(true);
    rec->play_timer->setInterval(static_cast<int>(PLAYER_PLAY_DELAY_MS));
    QObject::connect(rec->play_timer, &QTimer::timeout, page, player_play_timer_cb);

    player_refresh_anim_stop(rec);
    player_on_recorder_state(media_play_state());
    player_on_connection(media_bt_connected(), media_bt_playing());

    rec->cached_songs = player_list_load(rec, PLAYER_LIST_FILE);
    rec->busy->raise();
}

int32_t player_enter(QWidget *page)
{
    player_t *rec = page_record_get<player_record_t>(page);
    if (!rec)
        return 0;
    rec->up_label->setText(QString::fromUtf8(i18n_get_text("Back")));
    rec->pgup_label->setText(QString::fromUtf8(i18n_get_text("Pg Up")));
    rec->pgdn_label->setText(QString::fromUtf8(i18n_get_text("Pg Dn")));
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        rec->source_dd->setItemText(r, QString::fromUtf8(player_source_label(player_sources[static_cast<size_t>(r)].code)));
    toast_hide();

    const int32_t source = media_source();
    if (source == MEDIA_SOURCE_DIGITAL) {
        player_select_row(rec, player_row_of(media_play_state() * 256 + MEDIA_SOURCE_DIGITAL));
    } else if (source == MEDIA_SOURCE_NONE) {
        if (media_storage_state() == MEDIA_STORAGE_UDISK)
            media_cmd_a8();
        else
            media_cmd_c7();
        player_guard_start();
    }

    player_ours = media_player_is_ours() ? 1 : 0;
    if (player_ours) {
        rec->busy->hide();
        media_player_claim(1);
        if (!player_claim_timer_ptr) {
            player_claim_timer_ptr = new QTimer(page);
            player_claim_timer_ptr->setInterval(static_cast<int>(PLAYER_CLAIM_MS));
            QObject::connect(player_claim_timer_ptr, &QTimer::timeout, page, player_claim_timer_cb);
            player_claim_timer_ptr->start();
        }
    } else {
        player_show_busy(rec);
    }
    return 0;
}

int32_t player_message(QWidget *page, int32_t arg)
{
    player_t *rec = page_record_get<player_record_t>(page);
    if (!rec)
        return 0;
    if (media_source() == MEDIA_SOURCE_NONE)
        arg = PLAYER_CODE_PLAYER;
    if (arg == -1)
        return 0;
    // The row is shown for every code that has one, digital inputs included.
    player_select_row(rec, player_row_of(arg));
    if ((arg & 0xFF) != MEDIA_SOURCE_DIGITAL) {
        player_send_source(arg);
    } else {
        const int32_t sub = arg >> 8;
        if (sub == 0 || sub == 2)
            media_cmd_c3(sub);
    }
    player_guard_start();
    return 0;
}

void player_param_changed(QWidget *page, uint16_t id, uint16_t, uint8_t)
{
    player_t *rec = page_record_get<player_record_t>(page);
    if (!rec || id != PLAYER_PARAM_IN_USE)
        return;
    if (player_ours && !media_player_is_ours()) {
        player_ours = 0;
        player_show_busy(rec);
        delete player_claim_timer_ptr.data();
    }
}

void player_media_callbacks_install()
{
    media_set_callbacks(&player_callbacks);
}

int32_t player_get_source()
{
    const player_t *rec = player_rec_ptr;
    if (!rec)
        return 0;
    QWidget *shown = child_group_get_visible(rec->view_group);
    for (int32_t r = 0; r < PLAYER_SOURCE_ROWS; ++r)
        if (shown && rec->row_views[static_cast<size_t>(r)] == shown)
            return player_sources[static_cast<size_t>(r)].code;
    return 0;
}

// ---- user input ----

void player_source_cb(int32_t row)
{
    player_t *rec = player_rec_ptr;
    if (!rec || row < 0 || row >= PLAYER_SOURCE_ROWS)
        return;
    player_send_source(player_sources[static_cast<size_t>(row)].code);
    child_group_select(rec->view_group, rec->row_views[static_cast<size_t>(row)]);
    player_guard_start();
}

void player_button_cb(QWidget *control)
{
    player_t *rec = player_rec_ptr;
    if (!rec || !player_ours || !control)
        return;
    if (control == rec->refresh_btn) {
        if (!media_scan_running()) {
            player_scanned_total = 0;
            player_clear_view(rec);
            player_clear_standby_folders(rec);
        }
    } else if (control == rec->up_btn) {
        player_show_folder_list(rec);
        slist_scroll_to(rec->folder_list, slist_get_selected(rec->folder_list));
        player_idle_timer_start(rec);
    } else if (control == rec->pgup_btn || control == rec->pgdn_btn) {
        QWidget *list = rec->file_list->isVisible() ? rec->file_list : rec->folder_list;
        if (control == rec->pgup_btn)
            slist_page_up(list);
        else
            slist_page_down(list);
        player_idle_timer_start(rec);
    } else if (control == rec->repeat_icon) {
        media_cmd_repeat();
    } else if (control == rec->rec_btn) {
        media_cmd_record();
    } else if (control == rec->prev_icon || control == rec->bt_icons[0]) {
        media_cmd_prev();
    } else if (control == rec->next_icon || control == rec->bt_icons[2]) {
        media_cmd_next();
    } else if (control == rec->play_icon) {
        if (rec->playing)
            media_cmd_pause();
        else
            media_cmd_play();
    } else if (control == rec->bt_icons[1]) {
        media_cmd_bt_play();
    } else if (control == rec->back_btn) {
        page_open_layer_view(-1);
    }
}

// ---- timers ----

void player_claim_timer_cb()
{
    if (page_is_player() || media_scan_running()) {
        media_player_claim(1);
        return;
    }
    if (player_claim_timer_ptr)
        player_claim_timer_ptr->deleteLater();
    player_claim_timer_ptr.clear();
    media_player_claim(0);
}

void player_idle_timer_start(player_t *rec)
{
    rec->idle = 1;
    rec->idle_timer->start();
}

void player_idle_timer_cb()
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    rec->idle = 0;
    player_locate_playing(rec);
}

void player_play_timer_cb()
{
    if (player_t *rec = player_rec_ptr)
        media_play_item(rec->chosen_file);
}

void player_refresh_anim_cb()
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    rec->refresh_angle = (rec->refresh_angle + PLAYER_REFRESH_STEP) % PLAYER_FULL_TURN;
    player_refresh_icon_show(rec);
}

// ---- lists ----

void player_fill_file_list(player_t *rec)
{
    const int32_t sel = slist_get_selected(rec->folder_list);
    const player_folder_t *folder = player_folder_of(rec->folder_list, sel);
    // Shown first: a hidden list learns its height only when it is shown.
    player_show_file_list(rec);
    slist_clear(rec->file_list);
    if (folder) {
        int32_t pos = 0;
        int32_t playing_row = -1;
        for (const player_file_t &file : folder->files) {
            if (file.id == rec->playing_file && playing_row < 0)
                playing_row = pos;
            player_add_file_row(rec->file_list, ++pos, file);
        }
        if (playing_row >= 0) {
            slist_select(rec->file_list, playing_row);
            slist_scroll_to(rec->file_list, playing_row);
        }
    }
}

void player_show_file_list(player_t *rec)
{
    rec->folder_list->hide();
    rec->file_list->show();
    slist_item_t *item = slist_get_item(rec->folder_list, slist_get_selected(rec->folder_list));
    rec->path_label->setText(item ? QString::fromUtf8(item->text.data()) : QString());
}

void player_show_folder_list(player_t *rec)
{
    rec->file_list->hide();
    rec->folder_list->show();
    rec->path_label->setText(QStringLiteral("/"));
}

void player_clear_view(player_t *rec)
{
    player_clear_lists(rec);
    rec->file_list->hide();
    rec->folder_list->show();
    rec->path_label->setText(QStringLiteral("/"));
    for (QLabel *l : {rec->pos_label, rec->songs_label, rec->found_label, rec->total_label})
        l->setText(QStringLiteral("0"));
    rec->elapsed_label->setText(QStringLiteral("00:00"));
    rec->total_time_label->setText(QStringLiteral("00:00"));
    rec->progress->set_value(0);
}

void player_clear_lists(player_t *rec)
{
    slist_clear(rec->file_list);
    player_clear_folders(rec->folder_list, &rec->folders);
}

void player_clear_standby_folders(player_t *rec)
{
    player_clear_folders(rec->standby_list, &rec->standby_folders);
    rec->cached_songs = 0;
}

void player_locate_playing(player_t *rec)
{
    const int32_t folders = slist_get_count(rec->folder_list);
    int32_t fi = -1;
    int32_t ri = -1;
    for (int32_t i = 0; i < folders && fi < 0; ++i) {
        const player_folder_t *folder = player_folder_of(rec->folder_list, i);
        for (size_t k = 0; folder && k < folder->files.size(); ++k) {
            if (folder->files[k].id == rec->playing_file) {
                fi = i;
                ri = static_cast<int32_t>(k);
                break;
            }
        }
    }
    if (fi < 0)
        return;
    if (fi == slist_get_selected(rec->folder_list)) {
        if (slist_get_count(rec->file_list) == 0)
            player_fill_file_list(rec);
        slist_select(rec->file_list, ri);
    } else {
        slist_select(rec->folder_list, fi);
        player_fill_file_list(rec);
    }
    if (rec->file_list->isHidden())
        player_show_file_list(rec);
    slist_scroll_to(rec->file_list, ri);
}

// ---- media link handlers ----

void player_on_udisk_in()
{
    std::printf("==== usb disk plug in ====\n");
    player_scan_block = 0;
    player_disk_present = 1;
    player_scanned_total = 0;
}

void player_on_udisk_out()
{
    std::printf("==== usb disk pull out ====\n");
    player_scan_block = 1;
    player_disk_present = 0;
    player_scanned_total = 0;
    if (media_scan_running())
        media_scan_stop();
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    if (rec->cached_songs > 0 && slist_get_count(rec->folder_list) > 0) {
        player_swap_lists(rec);
        rec->standby_list->hide();
    }
    player_clear_view(rec);
}

void player_on_play_device(int32_t source)
{
    if (source != MEDIA_SOURCE_UDISK && media_scan_running())
        media_scan_stop();
    std::printf("play device: %s\n", media_source_name(source));
}

void player_on_recorder_state(int32_t state)
{
    player_t *rec = player_rec_ptr;
    if (state == MEDIA_PLAY_RECORDING) {
        player_recording = 1;
        if (rec)
            button_set_text(rec->rec_btn, i18n_get_text("stop"));
    } else if (state == MEDIA_PLAY_IDLE && player_recording) {
        player_recording = 0;
        if (rec) {
            button_set_text(rec->rec_btn, i18n_get_text("start"));
            rec->rec_time->setText(QStringLiteral("00:00"));
        }
    }
}

void player_on_connection(uint8_t connected, uint8_t playing)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    player_set_play_icon(rec->bt_icons[1], playing != 0);
    rec->bt_status->setText(QString::fromUtf8(i18n_get_text(connected ? "Connected" : "Disconnected")));
    ui_set_text_color(rec->bt_status, connected ? UI_COLOR_GREEN : UI_COLOR_WHITE);
}

void player_on_progress(uint16_t songs, uint16_t current, uint8_t minutes, uint8_t seconds, uint8_t format,
                        uint8_t repeat_one)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    if (media_source() == MEDIA_SOURCE_RECORDER) {
        if (player_recording)
            player_set_time(rec->rec_time, minutes, seconds);
        return;
    }
    rec->songs = songs;
    const int32_t play = media_play_state();
    if (play == MEDIA_PLAY_PLAYING || play == PLAYER_PLAY_STATE_PAUSED) {
        if (current != rec->current)
            std::printf("song change: %d\n", current);
        rec->current = current;
        rec->pos_label->setText(QString::number(current));
        rec->songs_label->setText(QString::number(songs));
        rec->total_label->setText(QString::number(songs));
    }
    rec->elapsed_min = minutes;
    rec->elapsed_sec = seconds;
    player_set_time(rec->elapsed_label, minutes, seconds);
    if (format != player_last_format) {
        player_last_format = format;
        rec->format_label->setText(format >= 1 && format <= PLAYER_FORMATS
                                       ? QString::fromLatin1(PLAYER_FORMAT_NAMES[format - 1u])
                                       : QString());
    }
    rec->repeat_icon->set_path(repeat_one ? PLAYER_IMG_REPEAT_ONE : PLAYER_IMG_REPEAT_ALL);

    if (!player_ours || player_scan_block || songs == 0 || media_scan_running())
        return;
    if (songs != rec->cached_songs) {
        if (songs != player_scanned_total)
            player_start_scan(rec);
    } else if (slist_get_count(rec->standby_list) > 0) {
        player_bring_cache_in(rec);
    }
}

void player_on_time(uint8_t seconds, uint8_t total_min, uint8_t total_sec, uint32_t file_id, uint32_t)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    if (rec->locate_pending || file_id != rec->playing_file) {
        rec->locate_pending = 0;
        rec->playing_file = file_id;
        player_locate_playing(rec);
    }
    if (seconds == 0 && player_last_second == 59 && rec->elapsed_min == player_last_minute)
        rec->elapsed_min = static_cast<uint8_t>(rec->elapsed_min + 1);
    player_last_minute = rec->elapsed_min;
    player_last_second = seconds;
    rec->elapsed_sec = seconds;
    rec->total_min = total_min;
    rec->total_sec = total_sec;
    player_set_time(rec->elapsed_label, rec->elapsed_min, seconds);
    const int32_t total = total_sec + total_min * 60;
    if (total != 0) {
        const int32_t elapsed = seconds + rec->elapsed_min * 60;
        rec->progress->set_value(std::clamp(elapsed * 100 / total, 0, 100));
    }
    player_set_time(rec->total_time_label, total_min, total_sec);
}

void player_on_play_state(const uint8_t *)
{
    surface_media_leds_update();
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    const uint8_t playing = media_play_state() == MEDIA_PLAY_PLAYING ? 1 : 0;
    if (playing != rec->playing) {
        rec->playing = playing;
        player_set_play_icon(rec->play_icon, playing != 0);
        if (playing)
            disc_play(rec->disc);
        else
            disc_stop(rec->disc);
    }
    player_sync_source_tab(rec);
}

void player_on_item_found(const media_node_t *folder, const char *name, uint32_t id, uint16_t, uint8_t first)
{
    player_t *rec = player_rec_ptr;
    if (!rec)
        return;
    if (first || rec->folders.empty())
        player_add_folder(rec->folder_list, &rec->folders, folder ? folder->name.c_str() : "");
    const int32_t last = slist_get_count(rec->folder_list) - 1;
    player_folder_t *files = rec->folders.back().get();
    player_file_t file{};
    file.id = id;
    player_copy_name(&file.name, name ? name : "");
    files->files.push_back(file);
    player_set_suffix(rec->folder_list, last);

    if (last == slist_get_selected(rec->folder_list)) {
        const int32_t row = slist_get_count(rec->file_list);
        player_add_file_row(rec->file_list, row + 1, file);
        if (id == rec->playing_file) {
            slist_select(rec->file_list, row);
            if (!rec->idle)
                slist_scroll_to(rec->file_list, row);
        }
    } else if (id == rec->playing_file && !rec->idle) {
        slist_select(rec->folder_list, last);
        player_fill_file_list(rec);
    }
    const int32_t found = media_state_get()->songs;
    rec->found_label->setText(QString::number(found));
    if (rec->songs > 0 && rec->songs < found && media_scan_running())
        media_scan_stop();
}

void player_on_scan_finished(int32_t count, int32_t code)
{
    std::printf("scan finished! count: %d    err: %d\n", count, code);
    player_t *rec = player_rec_ptr;
    if (rec) {
        rec->cached_songs = count;
        player_refresh_anim_stop(rec);
        std::printf("saving play list...\n");
        player_list_save(rec, PLAYER_LIST_FILE);
        std::printf("save play list finish!\n");
    }
    if (player_disk_present)
        player_scan_block = 0;
}

// ---- file-level state ----

bool player_is_ours()
{
    return player_ours != 0;
}

bool player_scan_blocked()
{
    return player_scan_block != 0;
}

bool player_is_recording()
{
    return player_recording != 0;
}

QTimer *player_claim_timer()
{
    return player_claim_timer_ptr.data();
}
