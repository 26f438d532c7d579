// The settings menu: rows, titles and the hosted pages, the forwarding of page slots, the
// factory row behind SHIFT, the language of the labels and the header tap.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/base/options.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/pages/system/setting.h"
#include "app/protocol/surface_out.h"
#include "app/shell/page_table.h"
#include "app/ui/i18n.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"

namespace {

constexpr const char *SETTING_TEST_ID = "setting_test_id";

// What the hosted test pages were called with, in order: (page id, slot and arguments).
std::vector<std::pair<int32_t, std::string>> calls;

int32_t hosted_id(QWidget *page)
{
    return page->property(SETTING_TEST_ID).toInt();
}
void hosted_create(QWidget *page, int32_t id)
{
    page->setProperty(SETTING_TEST_ID, id);
    calls.emplace_back(id, "create");
}
void hosted_leave(QWidget *page)
{
    calls.emplace_back(hosted_id(page), "leave");
}
int32_t hosted_enter(QWidget *page)
{
    calls.emplace_back(hosted_id(page), "enter");
    return 0;
}
int32_t hosted_message(QWidget *page, int32_t arg)
{
    calls.emplace_back(hosted_id(page), "message " + std::to_string(arg));
    return 0;
}
void hosted_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    calls.emplace_back(hosted_id(page), "encoder " + std::to_string(encoder) + " " + std::to_string(delta));
}
void hosted_param(QWidget *page, uint16_t id, uint16_t value, uint8_t pushed)
{
    calls.emplace_back(hosted_id(page),
                       "param " + std::to_string(id) + " " + std::to_string(value) + " " + std::to_string(pushed));
}
void hosted_key(QWidget *page, int32_t key)
{
    calls.emplace_back(hosted_id(page), "key " + std::to_string(key));
}
void hosted_chan_name(QWidget *page, uint8_t index, const char *)
{
    calls.emplace_back(hosted_id(page), "chan " + std::to_string(index));
}
void hosted_scene_name(QWidget *page, uint8_t scene, const char *name)
{
    calls.emplace_back(hosted_id(page), "scene " + std::to_string(scene) + " " + name);
}

#define HOSTED(page_id)                                                                                                \
    {.id = page_id, .name = #page_id, .create = hosted_create, .leave = hosted_leave, .enter = hosted_enter,           \
     .message = hosted_message, .key = hosted_key, .encoder = hosted_encoder, .param_changed = hosted_param,           \
     .chan_name_changed = hosted_chan_name, .scene_name_changed = hosted_scene_name}
const page_desc_t HOSTED_PAGES[] = {
    HOSTED(PAGE_ID_SET_SYS),    HOSTED(PAGE_ID_SET_SCENE), HOSTED(PAGE_ID_SET_COPY),
    HOSTED(PAGE_ID_SET_MUTE_GROUP), HOSTED(PAGE_ID_SET_PHANTOM_GROUP), HOSTED(PAGE_ID_SIGNAL),
    HOSTED(PAGE_ID_FACTORY_MODE), HOSTED(PAGE_ID_SET_DEMO),
};
#undef HOSTED

using calls_t = std::vector<std::pair<int32_t, std::string>>;

class SettingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    void SetUp() override
    {
        page_registry_init();
        page_register(&setting_page_desc);
        for (const page_desc_t &d : HOSTED_PAGES)
            page_register(&d);
        i18n_init(i18n_lang_pack);
        app_opt_shift_held = 0;
        calls.clear();
        holder = ui_box_create(window_screen());
        ui_set_box(holder, WINDOW_WIDTH, WINDOW_HEIGHT, 0, UI_OPA_COVER, 0, 0, 0);
        holder->show();
        static constexpr int32_t ids[] = {PAGE_ID_SETTING, PAGE_ID_SET_DEMO};
        container = page_container_create(holder, ids, 2);
    }
    void TearDown() override
    {
        delete holder;
        page_registry_init();
        i18n_init(i18n_lang_pack);
        app_opt_shift_held = 0;
    }

    void show_setting()
    {
        page_container_show(container, PAGE_ID_SETTING, 0);
        QCoreApplication::processEvents();
        ASSERT_NE(control("menu"), nullptr);
    }
    static void tap(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    // The setting page's controls, by name; the stand-in pages name none.
    QWidget *control(const char *name) const { return find_named(holder, name); }
    QLabel *label(const char *name) const { return find_named<QLabel>(holder, name); }
    QWidget *row(int32_t i) const { return find_named(holder, "rows", static_cast<size_t>(i)); }
    QLabel *row_label(int32_t i) const { return find_named<QLabel>(holder, "row_labels", static_cast<size_t>(i)); }
    static std::string label_text(const QLabel *l) { return l->text().toStdString(); }

    QWidget *holder = nullptr;
    QWidget *container = nullptr;
};

} // namespace

TEST_F(SettingTest, FirstEnterShowsSystemWithoutTitleBar)
{
    show_setting();
    EXPECT_EQ(calls, (calls_t{{PAGE_ID_SET_SYS, "create"},
                              {PAGE_ID_SET_SYS, "enter"},
                              {PAGE_ID_SET_SYS, "message 0"},
                              {PAGE_ID_SET_SYS, "message 0"}}))
        << "built and shown with 0, then the menu's own message 0 is passed on";
    EXPECT_TRUE(ui_is_checked(row(0)));
    EXPECT_FALSE(control("title_bar")->isVisible());
    EXPECT_EQ(label_text(label("header_label")), "") << "the header text shows only until the first enter";
    for (int32_t i = 0; i < SETTING_ROW_COUNT; ++i)
        EXPECT_EQ(row(i)->isVisible(), i != SETTING_FACTORY_ROW) << "row " << i;
    EXPECT_FALSE(find_named(holder, "seps", SETTING_FACTORY_ROW)->isVisible());
}

TEST_F(SettingTest, ChoosingARowShowsItsPageAndTitle)
{
    show_setting();
    struct case_t {
        int32_t row;
        int32_t page;
        const char *title; // nullptr: no title bar
    };
    const case_t cases[] = {
        {3, PAGE_ID_SET_MUTE_GROUP, "MUTE GROUP"}, {1, PAGE_ID_SET_SCENE, nullptr},
        {4, PAGE_ID_SET_PHANTOM_GROUP, "PHANTOM GROUP"}, {2, PAGE_ID_SET_COPY, nullptr},
        {5, PAGE_ID_SIGNAL, "SIGNAL"}, {0, PAGE_ID_SET_SYS, nullptr},
    };
    for (const case_t &c : cases) {
        calls.clear();
        tap(row(c.row));
        QWidget *obj = nullptr;
        page_container_get_current(control("container"), &obj);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->property(SETTING_TEST_ID).toInt(), c.page) << "row " << c.row;
        EXPECT_TRUE(ui_is_checked(row(c.row)));
        EXPECT_EQ(control("title_bar")->isVisible(), c.title != nullptr) << "row " << c.row;
        if (c.title) {
            EXPECT_EQ(label_text(label("title_label")), c.title);
        }
        EXPECT_EQ(calls.back(), (std::pair<int32_t, std::string>{c.page, "message 0"}));
    }
}

TEST_F(SettingTest, TappingTheSelectedRowAgainSendsMessageZero)
{
    show_setting();
    tap(row(5));
    calls.clear();
    tap(row(5));
    EXPECT_EQ(calls, (calls_t{{PAGE_ID_SIGNAL, "message 0"}}));
}

TEST_F(SettingTest, LeaveAndEnterReachTheHostedPageAndTheRowIsKept)
{
    show_setting();
    tap(row(1));
    calls.clear();
    page_container_show(container, PAGE_ID_SET_DEMO, PAGE_ARG_NONE);
    EXPECT_EQ(calls, (calls_t{{PAGE_ID_SET_DEMO, "create"}, {PAGE_ID_SET_SCENE, "leave"}, {PAGE_ID_SET_DEMO, "enter"}}));
    calls.clear();
    page_container_show(container, PAGE_ID_SETTING, 0);
    EXPECT_EQ(calls, (calls_t{{PAGE_ID_SET_DEMO, "leave"},
                              {PAGE_ID_SET_SCENE, "enter"}, {PAGE_ID_SET_SCENE, "message 0"},
                              {PAGE_ID_SET_SCENE, "message 0"}}))
        << "the hosted page is entered, re-shown with 0, then the setting message passes 0 on";
    EXPECT_TRUE(ui_is_checked(row(1)));
}

TEST_F(SettingTest, SlotsAreForwardedToTheHostedPage)
{
    show_setting();
    tap(row(1));
    QWidget *obj = nullptr;
    page_container_get_current(container, &obj);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->property(SETTING_TEST_ID).toInt(), 0) << "obj is the setting page itself";
    calls.clear();
    setting_page_desc.param_changed(obj, 1234, 0xBEEF, 1);
    setting_page_desc.encoder(obj, 2, -3);
    setting_page_desc.scene_name_changed(obj, 7, "Live");
    setting_page_desc.message(obj, 9);
    page_forward<&page_desc_t::key>(&setting_page_desc, obj, int32_t{5});
    setting_page_desc.leave(obj);
    EXPECT_EQ(calls, (calls_t{{PAGE_ID_SET_SCENE, "param 1234 48879 1"},
                              {PAGE_ID_SET_SCENE, "encoder 2 -3"},
                              {PAGE_ID_SET_SCENE, "scene 7 Live"},
                              {PAGE_ID_SET_SCENE, "message 9"},
                              {PAGE_ID_SET_SCENE, "leave"}}))
        << "keys and channel names are not forwarded";
    EXPECT_EQ(setting_page_desc.chan_name_changed, nullptr);
}

TEST_F(SettingTest, ShiftAtStartRevealsTheFactoryRow)
{
    app_opt_shift_held = 1;
    show_setting();
    EXPECT_TRUE(row(SETTING_FACTORY_ROW)->isVisible());
    EXPECT_TRUE(find_named(holder, "seps", SETTING_FACTORY_ROW)->isVisible());
    EXPECT_EQ(label_text(row_label(SETTING_FACTORY_ROW)), "工厂模式");
    tap(row(SETTING_FACTORY_ROW));
    EXPECT_TRUE(control("title_bar")->isVisible());
    EXPECT_EQ(label_text(label("title_label")), "工厂模式");
    QWidget *obj = nullptr;
    page_container_get_current(control("container"), &obj);
    EXPECT_EQ(obj->property(SETTING_TEST_ID).toInt(), PAGE_ID_FACTORY_MODE);
}

TEST_F(SettingTest, LabelsFollowTheLanguageOnEnter)
{
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    show_setting();
    EXPECT_EQ(label_text(row_label(0)), i18n_get_text("SYSTEM"));
    EXPECT_NE(label_text(row_label(0)), "SYSTEM");
    EXPECT_EQ(label_text(row_label(3)), i18n_get_text("MUTE GROUP"));
    EXPECT_EQ(label_text(row_label(SETTING_FACTORY_ROW)), "工厂模式");
    tap(row(3));
    EXPECT_EQ(label_text(label("title_label")), i18n_get_text("MUTE GROUP"));
}

TEST_F(SettingTest, HeaderTapResetsThePanelLedsAndStaysOnThePage)
{
    show_setting();
    surface_led_words.fill(0xFFFF);
    tap(control("header"));
    EXPECT_EQ(surface_led_words[SURFACE_LED_SETTING / 16] & (1u << (SURFACE_LED_SETTING % 16)), 0u)
        << "stale LEDs are cleared";
    EXPECT_NE(surface_led_words[SURFACE_LED_ALWAYS / 16] & (1u << (SURFACE_LED_ALWAYS % 16)), 0u);
    QWidget *obj = nullptr;
    EXPECT_EQ(page_container_get_current(container, &obj), &setting_page_desc);
}

