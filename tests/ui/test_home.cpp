// home and brief_cont: the page tree they build, the forwarding of slots to the page they
// show, the tab row (layers with the panel's layer, FADER, MEDIA, SYSTEM), the tab highlight
// of the message, and the link icon. The pages inside are recording test pages.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/options.h"
#include "app/dialogs/devlist.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/pages/mixing/home.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_out.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/widgets/button.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/user_steps.h"

namespace {

// A page with no slot but create: forwarding to it must do nothing.
void home_bare_create(QWidget *, int32_t) {}
// It takes the id of the fader page, so once a test has registered it, showing PAGE_ID_BRIEF_FADER
// builds this page and not the recording one.
const page_desc_t HOME_BARE_BRIEF_FADER = {.id = PAGE_ID_BRIEF_FADER, .name = "bare", .create = home_bare_create};

// Runs the real home and brief_cont over recording pages. The layers, the LEDs and the fader bits
// are globals, so SetUp and TearDown both reset them to keep one test's state out of the next.
class HomePageTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; the tests only read what these two calls
    // prepare.
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    void SetUp() override
    {
        // The registry is initialised before it is filled, and filled before a page is shown by
        // its id. Only home and brief_cont are real here.
        page_registry_init();
        page_register(&home_page_desc);
        page_register(&brief_cont_page_desc);
        standin_pages_register(
            {PAGE_ID_BRIEF_CHANNEL, PAGE_ID_BRIEF_FADER, PAGE_ID_EDIT_CONT, PAGE_ID_PLAYER, PAGE_ID_SETTING});
        ui_root_create();
        ui_layer = 0;
        surface_layer = 0;
        // On for each test and back to 0 in TearDown, so the results for surface_layer, the LEDs
        // and the fader bits hold for this setting.
        app_opt_take_over_panel = 1;
        core_reset();
        surface_leds_clear();
    }
    void TearDown() override
    {
        ui_root_destroy();
        ui_layer = 0;
        surface_layer = 0;
        app_opt_take_over_panel = 0;
        core_reset();
        surface_leds_clear();
    }

    // Builds home (and with it brief_cont and brief_channel) and lays the screen out.
    QWidget *show_home()
    {
        QWidget *home = page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
        // The size and the event pass give the widgets their geometry. The width and position
        // checks and the clicks at a widget's centre depend on it.
        app_root->resize(1280, 800);
        QCoreApplication::processEvents();
        return home;
    }

    // Null past the last tab and while brief_cont does not exist; checked_tab needs that null to
    // end its loop.
    static QWidget *tab(int32_t i) { return brief_cont_get_tab(i); }
    // Walks up from tab 0 and returns the first lit index, or -1 when no tab is lit.
    static int32_t checked_tab()
    {
        for (int32_t i = 0; tab(i); ++i)
            if (ui_is_checked(tab(i)))
                return i;
        return -1;
    }
    // home's page object, and brief_cont's while home shows it.
    static QWidget *home_obj()
    {
        QWidget *obj = nullptr;
        // The object is handed out only if the descriptor matches, so another page on top gives
        // null.
        return page_get_current(&obj) == &home_page_desc ? obj : nullptr;
    }
    static QWidget *brief_obj()
    {
        QWidget *obj = nullptr;
        QWidget *home = home_obj();
        // The test of home comes first, so no null root is passed on. While home shows edit_cont
        // the descriptor differs and the result is null.
        return home && page_root_get_current(home, 0, &obj) == &brief_cont_page_desc ? obj : nullptr;
    }
    // The page shown in brief_cont's container.
    static int32_t brief_page()
    {
        QWidget *obj = nullptr;
        // Needs brief_cont on the screen, because the result of brief_obj is passed on untested.
        // An empty container gives 0.
        const page_desc_t *d = page_root_get_current(brief_obj(), 0, &obj);
        return d ? d->id : 0;
    }
    static QWidget *wifi_btn() { return app_root->findChild<QWidget *>(BRIEF_CONT_WIFI_BTN_NAME); }
    static QLabel *wifi_img() { return app_root->findChild<QLabel *>(BRIEF_CONT_WIFI_IMG_NAME); }
    // Sends a real press and release to the widget, so its own click handling runs and not a
    // shortcut into the page code.
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // A LED that only a reset switches off: set it before, test it after.
    static void mark_leds() { surface_led_set(0, true); }
    // Bit 0 of word 0 belongs to LED 0, the one mark_leds switches on.
    static bool leds_were_reset() { return (surface_led_words[0] & 1u) == 0; }
};

TEST_F(HomePageTest, NothingBeforeHomeIsBuilt)
{
    // SetUp has created the root but no page. The two calls that return a pointer must give null,
    // and the icon call must return without an icon to change.
    EXPECT_EQ(brief_cont_get_tab(0), nullptr);
    EXPECT_EQ(home_show(PAGE_ID_EDIT_CONT, 3), nullptr);
    brief_cont_set_wifi(1);
    EXPECT_TRUE(standin_data_calls().empty());
}

TEST_F(HomePageTest, HomeBuildsBriefContWhichShowsBriefChannel)
{
    QWidget *home = show_home();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home_obj(), home);
    ASSERT_NE(brief_obj(), nullptr);
    EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_BRIEF_CHANNEL, "message 0"}}));

    // Tab 7 present and tab 8 null fix the count at eight: layers at 0 to 4, then FADER at 5,
    // MEDIA at 6 and SYSTEM at 7.
    ASSERT_NE(tab(7), nullptr);
    EXPECT_EQ(tab(8), nullptr);
    const char *texts[] = {"CH1-8", "CH9-16", "ST-FX", "AUX1-8", "DCA1-4", "FADER", "MEDIA", "SYSTEM"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_STREQ(button_get_text(qobject_cast<button_t *>(tab(i))), texts[i]) << i;
    EXPECT_EQ(checked_tab(), 0);

    // The tabs share the row's width; the link icon stands at its right end.
    EXPECT_EQ(tab(0)->width(), tab(7)->width());
    EXPECT_EQ(tab(0)->height(), BRIEF_CONT_ROW_H);
    ASSERT_NE(wifi_btn(), nullptr);
    // Both positions are mapped to home, so they compare in one coordinate system whatever the
    // direct parents are.
    EXPECT_GT(wifi_btn()->mapTo(home, QPoint(0, 0)).x(), tab(7)->mapTo(home, QPoint(0, 0)).x());
}

TEST_F(HomePageTest, HomeShowSwitchesHomesContainer)
{
    show_home();
    QWidget *brief = brief_obj();
    ASSERT_NE(brief, nullptr);
    // Building the pages has already logged a message; without this the comparison below would see
    // it too.
    standin_log_clear();
    QWidget *edit = home_show(PAGE_ID_EDIT_CONT, 31);
    ASSERT_NE(edit, nullptr);
    QWidget *shown = nullptr;
    EXPECT_EQ(page_root_get_current(home_obj(), 0, &shown), standin_page_desc(PAGE_ID_EDIT_CONT));
    EXPECT_EQ(edit, shown);
    EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_EDIT_CONT, "message 31"}}));
    EXPECT_TRUE(page_is_mixing());
    // The same pointer as at the start: home keeps brief_cont while edit_cont is shown and brings
    // it back without building a new one.
    EXPECT_EQ(home_show(PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE), brief);
}

TEST_F(HomePageTest, SlotsReachTheVisiblePageThroughHomeAndBriefCont)
{
    show_home();
    QWidget *top = nullptr;
    // The calls enter at home's own descriptor, so each has to pass through home, and through
    // brief_cont too while that is shown.
    const page_desc_t *home = page_get_current(&top);
    ASSERT_EQ(home, &home_page_desc);

    constexpr int32_t CH = PAGE_ID_BRIEF_CHANNEL;
    constexpr int32_t ED = PAGE_ID_EDIT_CONT;
    struct case_t {
        bool edit_cont_shown;
        void (*call)(const page_desc_t *, QWidget *);
        standin_calls_t expect; // empty: the call goes nowhere
    };
    // The first five rows go two levels down to brief_channel, the last four one level to
    // edit_cont. Key 60 is in both groups: it logs nothing under brief_cont and "key 60" under
    // edit_cont.
    const case_t cases[] = {
        {false, [](const page_desc_t *d, QWidget *o) { d->param_changed(o, 1234, 99, 1); }, {{CH, "param 1234 99 1"}}},
        {false, [](const page_desc_t *d, QWidget *o) { d->chan_name_changed(o, 7, "Kick"); }, {{CH, "chan_name 7 Kick"}}},
        {false,
         [](const page_desc_t *d, QWidget *o) { d->scene_name_changed(o, 3, "Show"); },
         {{CH, "scene_name 3 Show"}}},
        {false, [](const page_desc_t *d, QWidget *o) { d->encoder(o, 2, -3); }, {{CH, "encoder 2 -3"}}},
        // brief_cont's key slot is empty: panel keys stop there.
        {false, [](const page_desc_t *d, QWidget *o) { d->key(o, 60); }, {}},
        {true, [](const page_desc_t *d, QWidget *o) { d->key(o, 60); }, {{ED, "key 60"}}},
        {true, [](const page_desc_t *d, QWidget *o) { d->encoder(o, 0, 1); }, {{ED, "encoder 0 1"}}},
        {true, [](const page_desc_t *d, QWidget *o) { d->param_changed(o, 12, 5, 0); }, {{ED, "param 12 5 0"}}},
        {true, [](const page_desc_t *d, QWidget *o) { d->message(o, 9); }, {{ED, "message 9"}}},
    };
    for (const case_t &c : cases) {
        home_show(c.edit_cont_shown ? PAGE_ID_EDIT_CONT : PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE);
        // Cleared after home_show, because showing a page can log a message of its own and the
        // whole log is compared.
        standin_log_clear();
        c.call(home, top);
        EXPECT_EQ(standin_log(), c.expect) << (c.expect.empty() ? "" : c.expect[0].what);
    }
}

TEST_F(HomePageTest, ForwardingToAPageWithoutTheSlotDoesNothing)
{
    page_register(&HOME_BARE_BRIEF_FADER);
    show_home();
    page_root_show(brief_obj(), 0, PAGE_ID_BRIEF_FADER, PAGE_ARG_NONE);
    standin_log_clear();
    QWidget *top = nullptr;
    const page_desc_t *home = page_get_current(&top);
    // These three slots are empty in the bare page, so the forwarding has to test a slot before
    // calling through it; a call through a null pointer would crash.
    home->param_changed(top, 1, 2, 0);
    home->encoder(top, 0, 1);
    home->chan_name_changed(top, 1, "x");
    // An empty log also shows that the calls did not go to brief_channel, which the container
    // showed before.
    EXPECT_TRUE(standin_data_calls().empty());
}

TEST_F(HomePageTest, FaderMediaAndSystemTabsShowTheirPages)
{
    show_home();
    struct case_t {
        int32_t tab;
        int32_t page;
    };
    // Tab 5 comes twice: the second tap returns to a page that was already shown, and it must get
    // "message 0" again.
    const case_t cases[] = {{5, PAGE_ID_BRIEF_FADER}, {6, PAGE_ID_PLAYER}, {7, PAGE_ID_SETTING}, {5, PAGE_ID_BRIEF_FADER}};
    for (const case_t &c : cases) {
        standin_log_clear();
        // LED 0 is lit before each tap, so a reset by the tap would be seen. These tabs must leave
        // the layers and the panel alone.
        mark_leds();
        tap(tab(c.tab));
        EXPECT_EQ(brief_page(), c.page) << c.tab;
        EXPECT_EQ(standin_data_calls(), (standin_calls_t{{c.page, "message 0"}})) << c.tab;
        EXPECT_EQ(checked_tab(), c.tab);
        EXPECT_EQ(ui_layer, 0);
        EXPECT_FALSE(leds_were_reset());
        EXPECT_EQ(sync_fader_bits, 0u);
    }
    EXPECT_FALSE(page_is_player());
    EXPECT_TRUE(page_is_mixing());
}

TEST_F(HomePageTest, LayerTabsSetTheLayersAndShowTheStrips)
{
    show_home();
    struct case_t {
        int32_t tab;
        int32_t ui_layer;
        int32_t surface_layer;
        bool panel_updated; // LEDs reset and motor faders sent
    };
    // The rows build on each other, as home is not rebuilt between them. After tab 2 both layers
    // are 2; tab 4 then moves ui_layer to 4 while surface_layer stays 2, and tab 0 brings both to
    // 0.
    const case_t cases[] = {
        {2, 2, 2, true},
        {2, 2, 2, false}, // the current layer: nothing for the panel, the strips get -1 again
        {4, 4, 2, false}, // DCA1-4: not a panel layer
        {0, 0, 0, true},
        {3, 3, 3, true},
    };
    for (const case_t &c : cases) {
        standin_log_clear();
        mark_leds();
        // Cleared before the tap, so a bit found afterwards was set by this tap.
        sync_fader_bits = 0;
        tap(tab(c.tab));
        EXPECT_EQ(ui_layer, c.ui_layer) << c.tab;
        EXPECT_EQ(surface_layer, c.surface_layer) << c.tab;
        EXPECT_EQ(leds_were_reset(), c.panel_updated) << c.tab;
        EXPECT_EQ(sync_fader_bits != 0, c.panel_updated) << c.tab;
        EXPECT_EQ(brief_page(), PAGE_ID_BRIEF_CHANNEL);
        EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_BRIEF_CHANNEL, "message -1"}})) << c.tab;
        EXPECT_EQ(checked_tab(), c.tab);
    }
}

TEST_F(HomePageTest, MessageMovesOnlyTheHighlight)
{
    QWidget *home = show_home();
    QWidget *brief = page_root_show(home, 0, PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE);
    struct case_t {
        int32_t ui_layer;
        int32_t arg;
        int32_t checked;
    };
    // An arg of 5, 6 or 7 lights that tab; with another arg the tab of ui_layer is lit, so layer 3
    // with arg 2 gives tab 3. The order matters: the last two rows expect 4 because the row before
    // them left tab 4 lit.
    const case_t cases[] = {
        {1, 6, 6}, {1, 7, 7}, {1, 5, 5}, {3, 0, 3}, {3, 2, 3}, {2, 8, 2}, {4, -1, 4},
        {-1, 0, 4}, // a ui_layer off the table leaves the highlight
        {9, 3, 4},
    };
    for (const case_t &c : cases) {
        ui_layer = c.ui_layer;
        standin_log_clear();
        page_root_show(home, 0, PAGE_ID_BRIEF_CONT, c.arg);
        EXPECT_EQ(checked_tab(), c.checked) << c.arg;
        EXPECT_TRUE(standin_data_calls().empty());
        // The page shown does not follow the highlight: with arg 6 the MEDIA tab is lit while
        // brief_channel stays in the container.
        EXPECT_EQ(brief_page(), PAGE_ID_BRIEF_CHANNEL);
    }
    EXPECT_EQ(brief_cont_message(brief, 6), 0);
}

TEST_F(HomePageTest, LinkIconStartsDisconnectedAndFollowsTheWatchdog)
{
    show_home();
    const auto shown = [] { return wifi_img()->pixmap().toImage(); };
    const QImage conn = res_pixmap_recolor(res_path(HOME_WIFI_CONN_IMG), HOME_WIFI_CONN_COLOR, 255).toImage();
    const QImage disconn =
        res_pixmap_recolor(res_path(HOME_WIFI_DISCONN_IMG), HOME_WIFI_DISCONN_COLOR, 255).toImage();
    ASSERT_FALSE(conn.isNull());
    // If the two images were equal, the comparisons below could not tell one state from the other.
    ASSERT_NE(conn, disconn);
    EXPECT_EQ(shown(), disconn);
    brief_cont_set_wifi(1);
    EXPECT_EQ(shown(), conn);
    brief_cont_set_wifi(0);
    EXPECT_EQ(shown(), disconn);
}

TEST_F(HomePageTest, LinkIconTapShowsTheFirstLayerAndOpensTheDeviceList)
{
    show_home();
    ui_layer = 3;
    surface_layer = 3;
    // Leaves brief_channel for the MEDIA page and starts from layer 3, so that the return to both
    // is visible after the icon is tapped.
    tap(tab(6));
    // The list must be closed here, or finding it open at the end would prove nothing about the
    // icon.
    user_steps::close_devlist();
    ASSERT_FALSE(devlist_is_open());
    standin_log_clear();
    mark_leds();
    sync_fader_bits = 0;
    tap(wifi_btn());
    EXPECT_EQ(brief_page(), PAGE_ID_BRIEF_CHANNEL);
    // The page gets 0 here, whereas a tap on a layer tab sends it -1.
    EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_BRIEF_CHANNEL, "message 0"}}));
    // Slot 0's layer becomes the screen's (and the panel's) layer, and its tab is lit.
    EXPECT_EQ(ui_layer, 0);
    EXPECT_EQ(surface_layer, 0);
    EXPECT_TRUE(leds_were_reset());
    EXPECT_TRUE(sync_fader_bits != 0) << "the panel's faders go to the new layer";
    EXPECT_EQ(checked_tab(), 0);
    EXPECT_TRUE(devlist_is_open());
    user_steps::close_devlist();
    EXPECT_FALSE(devlist_is_open());
}

TEST_F(HomePageTest, RecordPointersClearWhenThePagesGo)
{
    show_home();
    // Qt deletes the child widgets along with their parent, so the pages go without a call to
    // ui_root_destroy.
    delete app_root;
    // A plain delete leaves the global pointing at freed memory, and TearDown still calls
    // ui_root_destroy.
    app_root = nullptr;
    app_top_container = nullptr;
    // From here the calls must behave as they do before home is first built, which fails if a
    // pointer to a deleted page is kept.
    EXPECT_EQ(brief_cont_get_tab(0), nullptr);
    brief_cont_set_wifi(1);
    EXPECT_EQ(home_show(PAGE_ID_EDIT_CONT, 0), nullptr);
}

} // namespace
