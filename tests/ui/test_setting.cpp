// The settings menu: rows, titles and the hosted pages, the forwarding of page slots, the
// factory row behind SHIFT, the language of the labels and the header tap.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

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
#include "tests/support/standin_pages.h"

namespace {

class SettingTest : public ::testing::Test {
protected:
    // These tables are shared by the whole suite and are built once, before any page is created.
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    void SetUp() override
    {
        page_registry_init();
        page_register(&setting_page_desc);
        // Stand-ins for the pages the menu hosts, and for a page beside it in the outer container.
        standin_pages_register({PAGE_ID_SET_SYS, PAGE_ID_SET_SCENE, PAGE_ID_SET_COPY, PAGE_ID_SET_MUTE_GROUP,
                                PAGE_ID_SET_PHANTOM_GROUP, PAGE_ID_SIGNAL, PAGE_ID_FACTORY_MODE, PAGE_ID_SET_DEMO});
        i18n_init(i18n_lang_pack);
        app_opt_shift_held = 0;
        holder = ui_box_create(window_screen());
        ui_set_box(holder, WINDOW_WIDTH, WINDOW_HEIGHT, 0, UI_OPA_COVER, 0, 0, 0);
        holder->show();
        // The second page gives a test somewhere to go, so that the setting page can be left and
        // entered again.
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
    // All rows carry the same name; the index picks one from the top, and labels and separators
    // are numbered the same way.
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
    EXPECT_EQ(standin_log(), (standin_calls_t{{PAGE_ID_SET_SYS, "create"},
                                              {PAGE_ID_SET_SYS, "enter"},
                                              {PAGE_ID_SET_SYS, "message 0"},
                                              {PAGE_ID_SET_SYS, "message 0"}}))
        << "built and shown with 0, then the menu's own message 0 is passed on";
    EXPECT_TRUE(ui_is_checked(row(0)));
    EXPECT_FALSE(control("title_bar")->isVisible());
    EXPECT_EQ(label_text(label("header_label")), "") << "the header text shows only until the first enter";
    for (int32_t i = 0; i < SETTING_ROW_COUNT; ++i)
        EXPECT_EQ(row(i)->isVisible(), i != SETTING_FACTORY_ROW) << "row " << i;
    // The factory row's separator has the row's own index and must be hidden with it, or a stray
    // line would remain.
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
    // Rows with and without a title take turns, so the title bar has to appear and disappear at
    // every step. A bar or text left over from the row before would fail.
    const case_t cases[] = {
        {3, PAGE_ID_SET_MUTE_GROUP, "MUTE GROUP"}, {1, PAGE_ID_SET_SCENE, nullptr},
        {4, PAGE_ID_SET_PHANTOM_GROUP, "PHANTOM GROUP"}, {2, PAGE_ID_SET_COPY, nullptr},
        {5, PAGE_ID_SIGNAL, "SIGNAL"}, {0, PAGE_ID_SET_SYS, nullptr},
    };
    for (const case_t &c : cases) {
        standin_log_clear();
        tap(row(c.row));
        QWidget *obj = nullptr;
        // This asks the inner container of the menu, not the fixture's outer one, whose current
        // page stays the setting page throughout.
        const page_desc_t *shown = page_container_get_current(control("container"), &obj);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(shown->id, c.page) << "row " << c.row;
        EXPECT_TRUE(ui_is_checked(row(c.row)));
        EXPECT_EQ(control("title_bar")->isVisible(), c.title != nullptr) << "row " << c.row;
        if (c.title) {
            EXPECT_EQ(label_text(label("title_label")), c.title);
        }
        ASSERT_FALSE(standin_log().empty());
        // Only the last call is compared, because a first visit logs more calls ahead of it than a
        // return to a page already built, such as row 0.
        EXPECT_EQ(standin_log().back(), (standin_call_t{c.page, "message 0"}));
    }
}

TEST_F(SettingTest, TappingTheSelectedRowAgainSendsMessageZero)
{
    show_setting();
    tap(row(5));
    // Drops the calls of the first tap. What remains is the second one, which must neither leave
    // nor enter the page again.
    standin_log_clear();
    tap(row(5));
    EXPECT_EQ(standin_log(), (standin_calls_t{{PAGE_ID_SIGNAL, "message 0"}}));
}

TEST_F(SettingTest, LeaveAndEnterReachTheHostedPageAndTheRowIsKept)
{
    show_setting();
    tap(row(1));
    standin_log_clear();
    page_container_show(container, PAGE_ID_SET_DEMO, PAGE_ARG_NONE);
    // The new page is created before the old one is left, and entered after that. The leave
    // arrives at the scene page because the setting page passes it on.
    EXPECT_EQ(standin_log(), (standin_calls_t{{PAGE_ID_SET_DEMO, "create"},
                                              {PAGE_ID_SET_SCENE, "leave"},
                                              {PAGE_ID_SET_DEMO, "enter"}}));
    standin_log_clear();
    page_container_show(container, PAGE_ID_SETTING, 0);
    // The scene page was built earlier and its row is still selected, so no create appears here.
    EXPECT_EQ(standin_log(), (standin_calls_t{{PAGE_ID_SET_DEMO, "leave"},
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
    // Also fetches the setting page's root object, which every slot below takes as its first
    // argument.
    ASSERT_EQ(page_container_get_current(container, &obj), &setting_page_desc);
    ASSERT_NE(obj, nullptr);
    standin_log_clear();
    setting_page_desc.param_changed(obj, 1234, 0xBEEF, 1);
    setting_page_desc.encoder(obj, 2, -3);
    setting_page_desc.scene_name_changed(obj, 7, "Live");
    setting_page_desc.message(obj, 9);
    // Goes through page_forward instead of calling the slot directly; no entry for the key may
    // appear in the log.
    page_forward<&page_desc_t::key>(&setting_page_desc, obj, int32_t{5});
    setting_page_desc.leave(obj);
    EXPECT_EQ(standin_log(), (standin_calls_t{{PAGE_ID_SET_SCENE, "param 1234 48879 1"},
                                              {PAGE_ID_SET_SCENE, "encoder 2 -3"},
                                              {PAGE_ID_SET_SCENE, "scene_name 7 Live"},
                                              {PAGE_ID_SET_SCENE, "message 9"},
                                              {PAGE_ID_SET_SCENE, "leave"}}))
        << "keys and channel names are not forwarded";
    EXPECT_EQ(setting_page_desc.chan_name_changed, nullptr);
}

TEST_F(SettingTest, ShiftAtStartRevealsTheFactoryRow)
{
    // Must be set before the page is shown, as the page decides then whether the factory row is
    // visible.
    app_opt_shift_held = 1;
    show_setting();
    EXPECT_TRUE(row(SETTING_FACTORY_ROW)->isVisible());
    EXPECT_TRUE(find_named(holder, "seps", SETTING_FACTORY_ROW)->isVisible());
    // The factory label is Chinese in either language; LabelsFollowTheLanguageOnEnter expects the
    // same text.
    EXPECT_EQ(label_text(row_label(SETTING_FACTORY_ROW)), "工厂模式");
    tap(row(SETTING_FACTORY_ROW));
    EXPECT_TRUE(control("title_bar")->isVisible());
    EXPECT_EQ(label_text(label("title_label")), "工厂模式");
    QWidget *obj = nullptr;
    const page_desc_t *shown = page_container_get_current(control("container"), &obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(shown->id, PAGE_ID_FACTORY_MODE);
}

TEST_F(SettingTest, LabelsFollowTheLanguageOnEnter)
{
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    show_setting();
    EXPECT_EQ(label_text(row_label(0)), i18n_get_text("SYSTEM"));
    // Guards the check above, which would also pass if the lookup merely handed its key back.
    EXPECT_NE(label_text(row_label(0)), "SYSTEM");
    EXPECT_EQ(label_text(row_label(3)), i18n_get_text("MUTE GROUP"));
    EXPECT_EQ(label_text(row_label(SETTING_FACTORY_ROW)), "工厂模式");
    tap(row(3));
    EXPECT_EQ(label_text(label("title_label")), i18n_get_text("MUTE GROUP"));
}

TEST_F(SettingTest, HeaderTapResetsThePanelLedsAndStaysOnThePage)
{
    show_setting();
    // Lights every LED in the shared words first, so that a cleared bit can only come from the
    // tap.
    surface_led_words.fill(0xFFFF);
    tap(control("header"));
    // Each word holds 16 LEDs: number 21, for example, would be bit 5 of word 1, since 21 / 16 is
    // 1 and 21 % 16 is 5.
    EXPECT_EQ(surface_led_words[SURFACE_LED_SETTING / 16] & (1u << (SURFACE_LED_SETTING % 16)), 0u)
        << "stale LEDs are cleared";
    // The reset does not leave everything dark; this LED must be lit afterwards.
    EXPECT_NE(surface_led_words[SURFACE_LED_ALWAYS / 16] & (1u << (SURFACE_LED_ALWAYS % 16)), 0u);
    QWidget *obj = nullptr;
    EXPECT_EQ(page_container_get_current(container, &obj), &setting_page_desc);
}

