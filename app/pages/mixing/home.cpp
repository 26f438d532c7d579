// home and brief_cont: the outer container pages, their forwarders, the overview's tab row
// and its link icon.
#include "app/pages/mixing/home.h"

#include <QMouseEvent>

#include "app/dialogs/devlist.h"
#include "app/model/chan.h"
#include "app/protocol/surface.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/res.h"
#include "app/ui/widget_base.h"
#include "app/widgets/button.h"

namespace {

// The records of the built pages; NULL before the page is built and after it is deleted.
home_t *home_rec = nullptr;
brief_cont_t *brief_cont_rec = nullptr;

// The page ids handed to home's container. home_create shows PAGE_ID_BRIEF_CONT, the overview, as
// the starting page.
constexpr int32_t HOME_PAGES[] = {PAGE_ID_BRIEF_CONT, PAGE_ID_EDIT_CONT};
constexpr int32_t BRIEF_CONT_PAGES[] = {PAGE_ID_BRIEF_CHANNEL, PAGE_ID_BRIEF_FADER, PAGE_ID_PLAYER,
                                        PAGE_ID_SETTING};
constexpr int16_t HOME_GAP = 8;
constexpr int16_t BRIEF_CONT_GAP = 4;
constexpr int16_t BRIEF_CONT_ROW_GAP = 4;
constexpr int16_t BRIEF_CONT_WIFI_RADIUS = 4;
constexpr int16_t BRIEF_CONT_WIFI_PAD_HOR = 8;
constexpr int16_t BRIEF_CONT_WIFI_GAP = 8;
// brief_channel lays out ui_layer without focusing a channel.
constexpr int32_t BRIEF_CHANNEL_ARG_LAYER = -1;
// The order must match brief_cont_tab_cb, which picks these tabs by their distance from the end of
// the row: n - 1 is SYSTEM, n - 2 MEDIA, n - 3 FADER. If BRIEF_CONT_EXTRA_TABS grows without a new
// text here, the array ends in a null pointer that brief_cont_create hands to i18n_get_text.
constexpr const char *BRIEF_CONT_EXTRA_TEXTS[BRIEF_CONT_EXTRA_TABS] = {"FADER", "MEDIA", "SYSTEM"};

// Calls a slot of the page shown in container 0 of page, when there is one and it has the slot.
template <auto slot, typename... A> void home_forward(QWidget *page, A... args)
{
    QWidget *obj = nullptr;
    // The lookup runs anew on each call, so nothing here goes stale when the container changes its
    // page. Whatever the slot returns is dropped.
    const page_desc_t *desc = page_root_get_current(page, 0, &obj);
    page_forward<slot>(desc, obj, args...);
}

// Clears a file-level record pointer when its page object goes, unless a newer page took it.
template <typename T> void home_clear_on_delete(QWidget *page, T **slot)
{
    // The record must already be stored in *slot at this point, since its address is what the
    // deletion handler compares. The handler uses rec for that comparison and does not read
    // through it, so it does not matter whether the record still exists by then. If a second page
    // has replaced the record meanwhile, the two differ and the newer pointer stays.
    T *rec = *slot;
    QObject::connect(page, &QObject::destroyed, [slot, rec] {
        if (*slot == rec)
            *slot = nullptr;
    });
}

void brief_cont_show(brief_cont_t *rec, int32_t id, int32_t arg)
{
    page_root_show(rec->obj, 0, id, arg);
}

} // namespace

// The slots hold the same forwarders that brief_cont uses. They keep no state and work on the page
// they are given, so one function can serve several levels of containers.
const page_desc_t home_page_desc = {
    .id = PAGE_ID_HOME,
    .name = "home",
    .create = home_create,
    .message = home_message,
    .key = edit_cont_key,
    .encoder = brief_cont_encoder,
    .param_changed = brief_cont_param_changed,
    .chan_name_changed = brief_cont_chan_name_changed,
    .scene_name_changed = brief_cont_scene_name_changed,
};

// There is no key slot here, unlike in home_page_desc, so a panel key that home passes down ends
// at brief_cont and does not reach the page inside it.
const page_desc_t brief_cont_page_desc = {
    .id = PAGE_ID_BRIEF_CONT,
    .name = "brief_cont",
    .create = brief_cont_create,
    .message = brief_cont_message,
    .encoder = brief_cont_encoder,
    .param_changed = brief_cont_param_changed,
    .chan_name_changed = brief_cont_chan_name_changed,
    .scene_name_changed = brief_cont_scene_name_changed,
};

home_tap_box_t::home_tap_box_t(QWidget *parent) : ui_box_t(parent)
{
}

void home_tap_box_t::mousePressEvent(QMouseEvent *event)
{
    // The timer starts at the press and is read at the release. Accepting the event keeps the
    // press from going on to the parent widget, and Qt then delivers the release to this box too.
    held.start();
    event->accept();
}

void home_tap_box_t::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the pressed widget even when the pointer has left it, so the
    // position, given in the box's own coordinates, has to be tested.
    const bool inside = rect().contains(event->position().toPoint());
    // A release without a press finds the timer invalid, as it is at construction and after the
    // previous release. A press held for exactly WIDGET_LONG_PRESS_MS no longer counts as a tap.
    if (held.isValid() && inside && held.elapsed() < WIDGET_LONG_PRESS_MS)
        emit tapped();
    held.invalidate();
    event->accept();
}

void home_create(QWidget *page, int32_t)
{
    home_t *rec = page_record_new<home_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    // Stored before home_clear_on_delete, which reads the pointer through the slot.
    home_rec = rec;
    home_clear_on_delete(page, &home_rec);

    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, HOME_GAP);

    QWidget *container = page_container_create(page, HOME_PAGES, std::size(HOME_PAGES));
    ui_set_width(container, UI_PCT(100));
    ui_set_grow(container, 1);
    // Registers the container as number 0, the index that page_root_show below, home_show and
    // home_forward use.
    page_root_set_containers(page, &container, 1);
    page_root_show(page, 0, PAGE_ID_BRIEF_CONT, 0);
}

int32_t home_message(QWidget *page, int32_t arg)
{
    // The shown page's own answer is not passed back; the caller gets 0.
    home_forward<&page_desc_t::message>(page, arg);
    return 0;
}

void edit_cont_key(QWidget *page, int32_t key)
{
    home_forward<&page_desc_t::key>(page, key);
}

void brief_cont_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    home_forward<&page_desc_t::encoder>(page, encoder, delta);
}

void brief_cont_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer)
{
    // Passes the change down one level per call. Called with home, it finds brief_cont, whose slot
    // is this same function; called again with brief_cont, it finds the page behind the selected
    // tab.
    home_forward<&page_desc_t::param_changed>(page, id, value, from_mixer);
}

void brief_cont_chan_name_changed(QWidget *page, uint8_t index, const char *name)
{
    home_forward<&page_desc_t::chan_name_changed>(page, index, name);
}

void brief_cont_scene_name_changed(QWidget *page, uint8_t scene, const char *name)
{
    home_forward<&page_desc_t::scene_name_changed>(page, scene, name);
}

QWidget *home_show(int32_t id, int32_t arg)
{
    // Acts on home's own container. The pages behind the tabs are switched by brief_cont_show
    // instead.
    return home_rec ? page_root_show(home_rec->obj, 0, id, arg) : nullptr;
}

QPixmap home_wifi_pixmap(uint8_t connected)
{
    // Any nonzero value counts as connected. The states differ in both image and colour.
    return connected ? res_pixmap_recolor(res_path(HOME_WIFI_CONN_IMG), HOME_WIFI_CONN_COLOR, UI_OPA_COVER)
                     : res_pixmap_recolor(res_path(HOME_WIFI_DISCONN_IMG), HOME_WIFI_DISCONN_COLOR, UI_OPA_COVER);
}

void brief_cont_set_wifi(uint8_t connected)
{
    // The state is not kept when brief_cont is not built: a new page starts with the disconnected
    // icon until the next call.
    if (brief_cont_rec)
        brief_cont_rec->wifi_img->setPixmap(home_wifi_pixmap(connected));
}

QWidget *brief_cont_get_tab(int32_t i)
{
    if (!brief_cont_rec || i < 0 || i >= brief_cont_rec->tab_count)
        return nullptr;
    return brief_cont_rec->tabs[static_cast<size_t>(i)];
}

void brief_cont_create(QWidget *page, int32_t)
{
    brief_cont_t *rec = page_record_new<brief_cont_t>(page);
    if (!rec)
        return;
    rec->obj = page;
    brief_cont_rec = rec;
    home_clear_on_delete(page, &brief_cont_rec);

    ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START,
                BRIEF_CONT_GAP);

    QWidget *row = ui_box_create(page);
    ui_set_box(row, UI_PCT(100), BRIEF_CONT_ROW_H, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                BRIEF_CONT_ROW_GAP);
    row->setFont(*res_font_get(BRIEF_CONT_TAB_FONT_PX, false));

    // Tabs share the width left beside the link icon equally, and the order of the calls fixes
    // their index in rec->tabs.
    const auto add_tab = [rec, row](const char *text) {
        button_t *tab = button_create(row);
        ui_set_height(tab, UI_PCT(100));
        ui_set_grow(tab, 1);
        button_set_text(tab, text);
        rec->tabs.push_back(tab);
    };
    // Layers come first so that the tab index equals the layer index, which brief_cont_tab_cb and
    // brief_cont_message rely on.
    for (const chan_layer_t &layer : chan_layer_table)
        add_tab(layer.name);
    for (const char *text : BRIEF_CONT_EXTRA_TEXTS)
        add_tab(i18n_get_text(text));
    rec->tab_count = static_cast<int32_t>(rec->tabs.size());

    QWidget *wifi_box = ui_box_create(row);
    ui_set_box(wifi_box, UI_SIZE_CONTENT, UI_PCT(100), 0, UI_OPA_COVER, BRIEF_CONT_WIFI_BOX_BG,
               BRIEF_CONT_WIFI_RADIUS, 0);
    ui_set_pad_sides(wifi_box, BRIEF_CONT_WIFI_PAD_HOR, BRIEF_CONT_WIFI_PAD_HOR, 0, 0);
    ui_set_flex(wifi_box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                BRIEF_CONT_WIFI_GAP);
    auto *wifi_btn = new home_tap_box_t(wifi_box);
    ui_set_box(wifi_btn, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(wifi_btn, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    wifi_btn->setObjectName(QString::fromLatin1(BRIEF_CONT_WIFI_BTN_NAME));
    rec->wifi_btn = wifi_btn;
    rec->wifi_img = new QLabel(wifi_btn);
    rec->wifi_img->setObjectName(QString::fromLatin1(BRIEF_CONT_WIFI_IMG_NAME));
    // Lets presses on the icon fall through to wifi_btn, which times them and tests the release
    // against its own rectangle.
    rec->wifi_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    rec->wifi_img->setPixmap(home_wifi_pixmap(0));

    QWidget *container = page_container_create(page, BRIEF_CONT_PAGES, std::size(BRIEF_CONT_PAGES));
    ui_set_width(container, UI_PCT(100));
    ui_set_grow(container, 1);
    page_root_set_containers(page, &container, 1);
    page_root_show(page, 0, PAGE_ID_BRIEF_CHANNEL, 0);

    // The group takes the tab array with its count, so it is created once the row is complete.
    rec->tab_group.reset(choice_group_create(rec->tabs.data(), rec->tab_count));
    choice_group_select(rec->tab_group.get(), rec->tabs[0]);
    for (QWidget *tab : rec->tabs) {
        auto *w = qobject_cast<widget_base_t *>(tab);
        // The tab is also the context object, so the connection ends when the tab is deleted.
        QObject::connect(w, &widget_base_t::short_clicked, w, [rec, tab] { brief_cont_tab_cb(rec, tab); });
    }
    QObject::connect(wifi_btn, &home_tap_box_t::tapped, wifi_btn, [rec] { brief_cont_wifi_cb(rec); });
}

int32_t brief_cont_message(QWidget *page, int32_t arg)
{
    brief_cont_t *rec = page_record_get<brief_cont_t>(page);
    if (!rec)
        return 0;
    // Moves the tab highlight without showing a page. With four layers and seven tabs, arg 5
    // selects MEDIA, while arg 0 with ui_layer 2 selects tab 2: an arg below the layer count is
    // not taken as a tab index. If ui_layer is out of range as well, index stays -1 and the
    // selection is left alone.
    const int32_t layers = rec->tab_count - BRIEF_CONT_EXTRA_TABS;
    int32_t index = -1;
    if (arg >= layers && arg < rec->tab_count)
        index = arg;
    else if (ui_layer >= 0 && ui_layer < layers)
        index = ui_layer;
    if (index >= 0)
        choice_group_select(rec->tab_group.get(), rec->tabs[static_cast<size_t>(index)]);
    return 0;
}

void brief_cont_tab_cb(brief_cont_t *rec, QWidget *tab)
{
    const int32_t n = rec->tab_count;
    if (tab == rec->tabs[static_cast<size_t>(n - 1)]) {
        brief_cont_show(rec, PAGE_ID_SETTING, 0);
        return;
    }
    if (tab == rec->tabs[static_cast<size_t>(n - 2)]) {
        brief_cont_show(rec, PAGE_ID_PLAYER, 0);
        return;
    }
    if (tab == rec->tabs[static_cast<size_t>(n - 3)]) {
        brief_cont_show(rec, PAGE_ID_BRIEF_FADER, 0);
        return;
    }
    for (int32_t i = 0; i < n - BRIEF_CONT_EXTRA_TABS; ++i) {
        if (tab != rec->tabs[static_cast<size_t>(i)])
            continue;
        // The layer is set before the page is shown, because brief_channel lays out the current
        // layer when it gets this argument.
        page_set_layer(i);
        brief_cont_show(rec, PAGE_ID_BRIEF_CHANNEL, BRIEF_CHANNEL_ARG_LAYER);
        return;
    }
}

void brief_cont_wifi_cb(brief_cont_t *)
{
    // The view is switched first, and the device list is opened after that.
    page_open_layer_view(0);
    devlist_open();
}
