// The settings menu page: builds the menu column and the hosting container, keeps the chosen
// entry between visits and passes the page slots on to the page it hosts.
#include "app/pages/system/setting.h"

#include <QMouseEvent>
#include <QResizeEvent>


#include "app/base/options.h"
#include "app/protocol/surface_out.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

namespace {

// One menu entry; label and title are rewritten with the language's texts on every enter.
struct setting_menu_row_t {
    // Page shown for the row. It must also be among the ids given to page_container_create,
    // because setting_show_row asks the container for it by this id.
    int32_t page_id;
    const char *icon;    // asset path, or NULL
    const char *label;   // text key
    // Small second text in the row. NULL and an empty string both leave it out.
    const char *caption; // text key, or NULL
    // An empty string, not NULL, stands for no title: setting_show_row reads title[0] without a
    // null check.
    const char *title;   // text key; empty: no title bar
};

// The table is writable and shared by the whole file, so translated texts stay in it after a page
// is gone. A row's position is its index in rows, row_labels and seps too, and SETTING_FACTORY_ROW
// counts on the factory entry being at index 6.
std::array<setting_menu_row_t, SETTING_ROW_COUNT> setting_menu = {{
    {PAGE_ID_SET_SYS, nullptr, "SYSTEM", nullptr, ""},
    {PAGE_ID_SET_SCENE, nullptr, "SCENE", nullptr, ""},
    {PAGE_ID_SET_COPY, nullptr, "COPY", nullptr, ""},
    {PAGE_ID_SET_MUTE_GROUP, nullptr, "MUTE GROUP", nullptr, "MUTE GROUP"},
    {PAGE_ID_SET_PHANTOM_GROUP, nullptr, "PHANTOM GROUP", nullptr, "PHANTOM GROUP"},
    {PAGE_ID_SIGNAL, nullptr, "SIGNAL", nullptr, "SIGNAL"},
    {PAGE_ID_FACTORY_MODE, nullptr, "FACTORY", nullptr, "FACTORY"},
}};

// The record of the page while it exists, else NULL.
setting_t *setting_rec = nullptr;

constexpr uint16_t SETTING_BG = 0x2125;
constexpr uint16_t SETTING_ROW_CHECKED_BG = 0x032F;
constexpr uint8_t SETTING_SEP_OPA = 102;
constexpr int16_t SETTING_LEFT_W = 220;
constexpr int16_t SETTING_HEADER_H = 56;
constexpr int16_t SETTING_ROW_H = 64;
constexpr int16_t SETTING_TITLE_MIN_H = 48;
// Text key that setting_relabel looks up for the factory entry. It differs from the text the table
// starts with.
constexpr const char *SETTING_FACTORY_KEY = "工厂模式";

// The menu's header row: a tap on it asks for the header page.
class setting_header_t : public ui_box_t {
public:
    explicit setting_header_t(QWidget *parent) : ui_box_t(parent) {}

protected:
    // Accepting the press makes this widget the one that receives the matching release; an ignored
    // press would go on to the parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release position is local to the header, so a press that slides off before release
        // does nothing. setting_rec is tested because it is NULL until setting_create has finished
        // and again after the page is destroyed.
        if (rect().contains(event->position().toPoint()) && setting_rec)
            setting_header_clicked_cb(setting_rec);
    }
};

// A menu row: its label floats over the whole row, centred.
class setting_row_t : public ui_box_t {
public:
    explicit setting_row_t(QWidget *parent) : ui_box_t(parent) {}
    // NULL until setting_create has made the label; resizeEvent can run before that, while the row
    // is being sized.
    QLabel *label = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class handles the resize first, then the label is stretched over the row again,
        // since a floating label must be placed by hand.
        ui_box_t::resizeEvent(event);
        if (label)
            label->setGeometry(rect());
    }
};

QWidget *setting_box(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *box = ui_box_create(parent);
    ui_set_box(box, w, h, 0, UI_OPA_TRANSP, 0, 0, 0);
    // A child added to a parent that is already visible stays hidden in Qt until it is shown, so
    // the helpers here show what they create.
    box->show();
    return box;
}

QLabel *setting_label(QWidget *parent, const char *text, int32_t px)
{
    // The texts are UTF-8 bytes, some of them not ASCII, and QString keeps its own copy of them.
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setFont(*res_font_get(px, false));
    ui_set_text_color(label, UI_COLOR_WHITE);
    label->show();
    return label;
}

QWidget *setting_separator(QWidget *parent, int16_t w, int16_t h)
{
    QWidget *sep = setting_box(parent, w, h);
    ui_set_bg(sep, UI_COLOR_GREY_61, SETTING_SEP_OPA);
    return sep;
}

// Finds a row by pointer. NULL, which stands for no selection, matches no row and gives -1, so
// callers test the result before using it as an index.
int32_t setting_row_index(const setting_t *rec, const QWidget *row)
{
    for (int32_t i = 0; i < SETTING_ROW_COUNT; ++i)
        if (rec->rows[static_cast<size_t>(i)] == row)
            return i;
    return -1;
}

// Shows the row's page in the container with its title, the title bar only for a title.
void setting_show_row(setting_t *rec, int32_t index)
{
    // The index must be within 0 to SETTING_ROW_COUNT - 1, as it is not checked here. Index 3
    // shows the mute group page under its title; index 0 has an empty title, so the system page
    // gets the full height without a title bar.
    const setting_menu_row_t &row = setting_menu[static_cast<size_t>(index)];
    rec->title_label->setText(QString::fromUtf8(row.title));
    page_container_show(rec->container, row.page_id, 0);
    rec->title_bar->setVisible(row.title[0] != '\0');
}

// The hosted page's descriptor and object, NULL when no page is shown.
const page_desc_t *setting_hosted(QWidget *page, QWidget **obj)
{
    // Shared by the slot functions below. The object is cleared first, so each early exit leaves a
    // defined NULL for the caller to hand on to page_forward.
    const setting_t *rec = page_record_get<setting_t>(page);
    *obj = nullptr;
    if (!rec)
        return nullptr;
    const page_desc_t *desc = page_container_get_current(rec->container, obj);
    // The descriptor is given out only together with an object, so a slot is never forwarded for a
    // page that does not exist.
    return *obj ? desc : nullptr;
}

// Names the controls after their places in the record, rows with their index: a name only,
// by which a control can be found.
void setting_name_controls(setting_t *rec)
{
    ui_set_names({
        {rec->left, "left"},
        {rec->header, "header"},
        {rec->header_label, "header_label"},
        {rec->menu, "menu"},
        {rec->right, "right"},
        {rec->title_bar, "title_bar"},
        {rec->title_label, "title_label"},
        {rec->cont_obj, "cont_obj"},
        {rec->container, "container"},
    });
    ui_set_row_names(rec->rows, "rows");
    ui_set_row_names(rec->row_labels, "row_labels");
    ui_set_row_names(rec->seps, "seps");
}

} // namespace

setting_t *setting_get_rec()
{
    return setting_rec;
}

void setting_create(QWidget *page, int32_t)
{
    // The record is tied to the page here; the slot functions get it back with page_record_get
    // from the page pointer alone.
    setting_t *rec = page_record_new<setting_t>(page);
    rec->page = page;
    ui_set_box(page, UI_PCT(100), UI_PCT(100), 4, UI_OPA_COVER, SETTING_BG, 0, 0);
    ui_set_pad_sides(page, 0, 4, 4, 4);
    ui_set_flex(page, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);

    // The page is a flex row filled in creation order: the fixed-width menu column, a thin
    // separator, then the hosting side.
    rec->left = setting_box(page, SETTING_LEFT_W, UI_PCT(100));
    ui_set_flex(rec->left, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 4);

    rec->header = new setting_header_t(rec->left);
    ui_set_box(rec->header, UI_PCT(100), SETTING_HEADER_H, 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_pad_sides(rec->header, 12, 0, 0, 0);
    ui_set_flex(rec->header, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
    rec->header->show();
    rec->header_label = setting_label(rec->header, i18n_get_text("Setting"), 32);

    rec->menu = setting_box(rec->left, UI_PCT(100), -1);
    ui_set_flex(rec->menu, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    // This line above the first row is not kept in the record. Each row then adds its own line
    // below itself, which is the one stored in seps.
    setting_separator(rec->menu, UI_PCT(100), 1);
    for (size_t i = 0; i < SETTING_ROW_COUNT; ++i) {
        const setting_menu_row_t &row = setting_menu[i];
        auto *obj = new setting_row_t(rec->menu);
        ui_set_box(obj, UI_PCT(100), SETTING_ROW_H, 0, UI_OPA_TRANSP, 0, 0, 0);
        obj->show();
        ui_set_pad_sides(obj, 12, 8, 0, 0);
        ui_set_flex(obj, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 8);
        ui_style_t *s = ui_style(obj);
        // Look of the chosen row. Colour and opacity are stored and also flagged in active_set; a
        // further property of the active look needs its flag as well.
        s->active.bg_color = SETTING_ROW_CHECKED_BG;
        s->active.bg_opa = UI_OPA_COVER;
        s->active_set |= UI_LOOK_BG_COLOR | UI_LOOK_BG_OPA;
        if (row.icon) {
            auto *icon = new QLabel(obj);
            icon->setPixmap(res_pixmap_recolor(res_path(row.icon), UI_COLOR_WHITE, UI_OPA_COVER));
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            icon->show();
        }
        QLabel *label = setting_label(obj, row.label, 22);
        label->setAlignment(Qt::AlignCenter);
        // The label covers the whole row, so it has to let mouse events through for the tap to
        // land on the row, which is what the choice group knows.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Floating takes the label out of the row's flex layout, which would otherwise place it
        // beside an icon or caption instead of across the row.
        ui_set_floating(label, true);
        obj->label = label;
        // The row already has a size by now, and resizeEvent could not place the label before it
        // was assigned, so it is placed once here.
        label->setGeometry(obj->rect());
        if (row.caption && row.caption[0] != '\0') {
            QLabel *caption = setting_label(obj, i18n_get_text(row.caption), 16);
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        rec->rows[i] = obj;
        rec->row_labels[i] = label;
        rec->seps[i] = setting_separator(rec->menu, UI_PCT(100), 1);
    }
    // The factory row is built like the others and merely hidden, so the indexes stay the same
    // whether it is visible or not. Its separator goes with it, or two lines would meet at the end
    // of the menu.
    rec->rows[SETTING_FACTORY_ROW]->hide();
    rec->seps[SETTING_FACTORY_ROW]->hide();

    setting_separator(page, 1, UI_PCT(100));

    rec->right = setting_box(page, -1, UI_PCT(100));
    ui_set_pad_sides(rec->right, 4, 0, 0, 0);
    ui_set_flex(rec->right, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
    rec->title_bar = setting_box(rec->right, UI_PCT(100), UI_SIZE_CONTENT);
    ui_style(rec->title_bar)->min_h = SETTING_TITLE_MIN_H;
    ui_set_flex(rec->title_bar, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                0);
    rec->title_label = setting_label(rec->title_bar, "Title", 32);
    rec->cont_obj = setting_box(rec->right, UI_PCT(100), -1);
    // Holds the page id of each menu row. An entry added to setting_menu needs its id here too.
    static constexpr int32_t ids[SETTING_ROW_COUNT] = {PAGE_ID_SET_SYS,           PAGE_ID_SET_SCENE,
                                                       PAGE_ID_SET_COPY,          PAGE_ID_SET_MUTE_GROUP,
                                                       PAGE_ID_SET_PHANTOM_GROUP, PAGE_ID_SIGNAL,
                                                       PAGE_ID_FACTORY_MODE};
    rec->container = page_container_create(rec->cont_obj, ids, SETTING_ROW_COUNT);
    page_root_set_containers(page, &rec->container, 1);

    // The group is given the finished row array, so it can only be created after the loop. The
    // record is set as user data before the callback, because setting_menu_select_cb reads it at
    // once.
    rec->group.reset(choice_group_create(rec->rows.data(), SETTING_ROW_COUNT));
    choice_group_set_user_data(rec->group.get(), rec);
    choice_group_set_cb(rec->group.get(), setting_menu_select_cb);
    setting_name_controls(rec);
    // Published last, so that setting_get_rec and the header's tap handler never see a half-built
    // record.
    setting_rec = rec;
    // The record pointer is only compared here, never followed, so it does not matter whether the
    // record has already been freed. The comparison keeps the pointer intact when a newer page has
    // replaced it in the meantime.
    QObject::connect(page, &QObject::destroyed, [rec] {
        if (setting_rec == rec)
            setting_rec = nullptr;
    });
}

void setting_relabel(setting_t *rec)
{
    rec->header_label->setText(QString());
    for (size_t i = 0; i < SETTING_ROW_COUNT; ++i) {
        setting_menu_row_t &row = setting_menu[i];
        // The keys are written out here because the table's own label is overwritten by its
        // translation: after one pass it could no longer serve as a key when the language changes.
        switch (row.page_id) {
        case PAGE_ID_SET_SYS:
            row.label = i18n_get_text("SYSTEM");
            row.title = "";
            break;
        case PAGE_ID_SET_SCENE:
            row.label = i18n_get_text("SCENE");
            row.title = "";
            break;
        case PAGE_ID_SET_COPY:
            row.label = i18n_get_text("COPY");
            row.title = "";
            break;
        case PAGE_ID_SET_MUTE_GROUP:
            row.label = row.title = i18n_get_text("MUTE GROUP");
            break;
        case PAGE_ID_SET_PHANTOM_GROUP:
            row.label = row.title = i18n_get_text("PHANTOM GROUP");
            break;
        case PAGE_ID_SIGNAL:
            row.label = row.title = i18n_get_text("SIGNAL");
            break;
        case PAGE_ID_FACTORY_MODE:
            row.label = row.title = i18n_get_text(SETTING_FACTORY_KEY);
            break;
        default:
            break;
        }
        rec->row_labels[i]->setText(QString::fromUtf8(row.label));
    }
    // The title on screen belongs to the selected row and has to follow the language as well. With
    // nothing selected it is left alone.
    const int32_t selected = setting_row_index(rec, choice_group_get_selected(rec->group.get()));
    if (selected >= 0)
        rec->title_label->setText(QString::fromUtf8(setting_menu[static_cast<size_t>(selected)].title));
}

// Only the hosted page is told. The selection stays in the group, which is how setting_enter finds
// the same entry again on the next visit.
void setting_leave(QWidget *page)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = setting_hosted(page, &obj);
    page_forward<&page_desc_t::leave>(desc, obj);
}

int32_t setting_enter(QWidget *page)
{
    setting_t *rec = page_record_get<setting_t>(page);
    if (!rec)
        return 0;
    QWidget *obj = nullptr;
    const page_desc_t *desc = setting_hosted(page, &obj);
    // The page still hosted from the last visit gets its enter before the menu is relabelled; on a
    // visit with nothing hosted the pair is NULL.
    page_forward<&page_desc_t::enter>(desc, obj);
    setting_relabel(rec);
    // The entry chosen last time is kept. With no selection the index is -1 and becomes 0, the
    // SYSTEM row.
    int32_t index = setting_row_index(rec, choice_group_get_selected(rec->group.get()));
    if (index < 0)
        index = 0;
    choice_group_select(rec->group.get(), rec->rows[static_cast<size_t>(index)]);
    // Called directly, so the page and title are shown whether or not selecting the row runs the
    // callback. It follows setting_relabel because it copies the title from the table.
    setting_show_row(rec, index);
    // The row is only ever revealed here; nothing hides it again while the page exists.
    if (app_opt_shift_held) {
        rec->rows[SETTING_FACTORY_ROW]->show();
        rec->seps[SETTING_FACTORY_ROW]->show();
    }
    return 0;
}

// The answer is 0 whatever the hosted page does with the message.
int32_t setting_message(QWidget *page, int32_t arg)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = setting_hosted(page, &obj);
    page_forward<&page_desc_t::message>(desc, obj, arg);
    return 0;
}

void setting_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = setting_hosted(page, &obj);
    page_forward<&page_desc_t::encoder>(desc, obj, encoder, delta);
}

// The menu shows no parameters itself, so changes go straight to the hosted page.
void setting_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = setting_hosted(page, &obj);
    page_forward<&page_desc_t::param_changed>(desc, obj, id, value, from_mixer);
}

void setting_scene_name_changed(QWidget *page, uint8_t scene, const char *name)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = setting_hosted(page, &obj);
    page_forward<&page_desc_t::scene_name_changed>(desc, obj, scene, name);
}

// Runs when a menu entry is chosen. A row that is not in the record, NULL included, leaves the
// current page and title in place.
void setting_menu_select_cb(choice_group_t *group, QWidget *row)
{
    auto *rec = static_cast<setting_t *>(choice_group_get_user_data(group));
    const int32_t index = setting_row_index(rec, row);
    if (index >= 0)
        setting_show_row(rec, index);
}

// The record is not needed, since the target page is a constant.
void setting_header_clicked_cb(setting_t *)
{
    page_goto(SETTING_HEADER_PAGE, -1);
    surface_leds_reset();
}

const page_desc_t setting_page_desc = {
    .id = PAGE_ID_SETTING,
    .name = "setting",
    .create = setting_create,
    .leave = setting_leave,
    .enter = setting_enter,
    .message = setting_message,
    .encoder = setting_encoder,
    .param_changed = setting_param_changed,
    .scene_name_changed = setting_scene_name_changed,
};
