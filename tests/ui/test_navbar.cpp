// Navigation bar: its buttons and bars, which channel moves which bar and how far, the status
// icon, and what its taps open (layers, player, settings, device list) in the real home and
// brief_cont with recording test pages inside; its texts, the same on a Chinese screen; and in
// the program's own pages, its lit button naming the page on screen whatever led there.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/options.h"
#include "app/dialogs/devlist.h"
#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/value.h"
#include "app/pages/mixing/brief_channel.h"
#include "app/pages/mixing/edit_cont_internal.h"
#include "app/pages/mixing/home.h"
#include "app/pages/mixing/navbar.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_in.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/widgets/button.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/strip.h"
#include "app/widgets/titlebtn.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/find.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/user_steps.h"

namespace {

class NavbarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    void SetUp() override
    {
        page_registry_init();
        page_register(&home_page_desc);
        page_register(&brief_cont_page_desc);
        standin_pages_register(
            {PAGE_ID_BRIEF_CHANNEL, PAGE_ID_BRIEF_FADER, PAGE_ID_EDIT_CONT, PAGE_ID_PLAYER, PAGE_ID_SETTING});
        // The bar above the top container, lit by every page shown, as start-up builds it.
        app_opt_navbar = 1;
        ui_root_create();
        ui_layer = 0;
        surface_layer = 0;
        app_opt_take_over_panel = 1;
        core_reset();
        bar = app_navbar;
        ASSERT_NE(bar, nullptr);
        // Points into the bar's own object, so it must not be used once the root is destroyed.
        rec = &qobject_cast<navbar_obj_t *>(bar)->rec;
        page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
        app_root->resize(1280, 800);
        QCoreApplication::processEvents();
        // Drops what showing the home page logged, so that a test sees just the calls its own
        // steps cause.
        standin_log_clear();
    }
    void TearDown() override
    {
        ui_root_destroy();
        EXPECT_EQ(app_navbar, nullptr) << "the bar is forgotten with the root";
        ui_layer = 0;
        surface_layer = 0;
        app_opt_take_over_panel = 0;
        app_opt_navbar = 0;
        core_reset();
    }

    QWidget *bar = nullptr;
    navbar_t *rec = nullptr;

    // The buttons that carry level bars. A position here is not an index into rec->buttons: 4 is
    // LR here, but the media button there.
    std::vector<navbar_button_obj_t *> level_buttons() const
    {
        return {rec->btn_in1_8, rec->btn_in9_16, rec->btn_st_fx, rec->btn_aux1_8, rec->btn_lr};
    }
    // Every bar's value, button by button.
    std::vector<int32_t> bar_values() const
    {
        std::vector<int32_t> v;
        for (navbar_button_obj_t *b : level_buttons())
            for (level_bar_t *s : b->rec.bars)
                v.push_back(s->value());
        return v;
    }
    int32_t checked() const
    {
        for (int32_t i = 0; i < rec->button_count; ++i)
            if (ui_is_checked(rec->buttons[static_cast<size_t>(i)]))
                return i;
        return -1;
    }
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

TEST_F(NavbarTest, NullBarIsIgnored)
{
    // A level of 0 would raise a real bar above its lowest point, so bars still at 0 show that
    // nothing moved.
    navbar_set_level(nullptr, CHAN_TYPE_INPUT, 0, 0.0f);
    navbar_set_online(nullptr, 1);
    const std::vector<int32_t> zero(bar_values().size(), 0);
    EXPECT_EQ(bar_values(), zero);
}

TEST_F(NavbarTest, ButtonsBarsAndStartState)
{
    const std::vector<std::string> labels = {"IN1-8", "IN9-16", "ST-FX", "AUX1-8", "LR"};
    const std::vector<int32_t> counts = {8, 8, 5, 8, 2};
    // The bars count in fader points, so their maximum is the point nearest to a level of 10.
    const int32_t top = value_nearest_point(VALUE_KIND_FADER, 10.0);
    for (size_t i = 0; i < labels.size(); ++i) {
        navbar_button_obj_t *b = level_buttons()[i];
        EXPECT_EQ(b->rec.label->text().toStdString(), labels[i]);
        EXPECT_EQ(b->rec.bar_count, counts[i]);
        ASSERT_EQ(b->rec.bars.size(), static_cast<size_t>(counts[i]));
        for (level_bar_t *s : b->rec.bars) {
            EXPECT_EQ(s->value(), 0);
            EXPECT_EQ(s->max(), top);
        }
    }
    EXPECT_EQ(rec->button_count, NAVBAR_GROUP_COUNT);
    EXPECT_EQ(checked(), 0) << "CH1-8's strips are on screen";
    // A second bar, which no page has lit; the fixture's own was lit when home was shown. The
    // unique_ptr deletes it before its parent, the root, goes.
    const std::unique_ptr<QWidget> fresh(navbar_create(app_root));
    const navbar_t &fresh_rec = qobject_cast<navbar_obj_t *>(fresh.get())->rec;
    EXPECT_EQ(choice_group_get_selected(fresh_rec.group.get()), nullptr) << "a new bar lights nothing";
    EXPECT_EQ(bar->height(), NAVBAR_H);
    EXPECT_EQ(rec->btn_in1_8->width(), NAVBAR_BUTTON_W);
    EXPECT_EQ(rec->btn_lr->width(), NAVBAR_LR_W);
    EXPECT_EQ(rec->status_img->pixmap().toImage(),
              res_pixmap_recolor(res_path(NAVBAR_OFFLINE_IMG), NAVBAR_OFFLINE_COLOR, 255).toImage());
}

// The bar's texts are not translated: a Chinese screen shows the same English texts.
TEST_F(NavbarTest, TextsAreTheSameOnAChineseScreen)
{
    i18n_init(i18n_lang_pack);
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    ASSERT_STRNE(i18n_get_text("MEDIA"), "MEDIA") << "the table translates the words the bar keeps";
    const std::unique_ptr<QWidget> zh_bar(navbar_create(app_root));
    // The bar was created under the Chinese locale, so English can come back before its texts are
    // read.
    i18n_set_locale("en");
    std::vector<std::string> texts;
    for (const QLabel *l : zh_bar->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts.push_back(l->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"IN1-8", "IN9-16", "ST-FX", "AUX1-8", "LR", "MEDIA", "SYSTEM"}));
    const navbar_t &zh = qobject_cast<navbar_obj_t *>(zh_bar.get())->rec;
    EXPECT_NE(find_label(zh.btn_media, "MEDIA"), nullptr);
    EXPECT_NE(find_label(zh.btn_system, "SYSTEM"), nullptr);
}

TEST_F(NavbarTest, EachChannelMovesItsBar)
{
    struct case_t {
        uint8_t type;
        uint8_t index;
        int32_t button; // -1: no bar moves
        int32_t bar;
    };
    std::vector<case_t> cases;
    // Inputs 0 to 15 fill the first two buttons, eight bars each, and buses 0 to 7 the AUX button:
    // input 11 is button 1, bar 3.
    for (uint8_t i = 0; i < 8; ++i) {
        cases.push_back({CHAN_TYPE_INPUT, i, 0, i});
        cases.push_back({CHAN_TYPE_INPUT, static_cast<uint8_t>(8 + i), 1, i});
        cases.push_back({CHAN_TYPE_BUS, i, 3, i});
    }
    // The ST-FX button mixes types: inputs 16 and 18 are its bars 0 and 1, FX 0 and 1 its bars 2
    // and 3, input 24 its bar 4. Buses 8 and 9 are the two bars of LR.
    cases.insert(cases.end(), {
                                  {CHAN_TYPE_INPUT, 16, 2, 0},
                                  {CHAN_TYPE_INPUT, 18, 2, 1},
                                  {CHAN_TYPE_FX, 0, 2, 2},
                                  {CHAN_TYPE_FX, 1, 2, 3},
                                  {CHAN_TYPE_INPUT, 24, 2, 4},
                                  {CHAN_TYPE_BUS, 8, 4, 0},
                                  {CHAN_TYPE_BUS, 9, 4, 1},
                              });
    // These inputs, and the DCAs after them, have no bar and must leave the whole list at 0.
    for (uint8_t i : {17, 19, 20, 21, 22, 23, 25})
        cases.push_back({CHAN_TYPE_INPUT, i, -1, 0});
    for (uint8_t i = 0; i < 4; ++i)
        cases.push_back({CHAN_TYPE_DCA, i, -1, 0});

    const int32_t pos = value_nearest_point(VALUE_KIND_FADER, -10.0);
    // The bars are reset to 0 before each case, so a target of 0 could not tell a moved bar from
    // one that stayed.
    ASSERT_GT(pos, 0);
    for (const case_t &c : cases) {
        for (navbar_button_obj_t *b : level_buttons())
            for (level_bar_t *s : b->rec.bars)
                s->set_value(0);
        navbar_set_level(bar, c.type, c.index, -10.0f);
        std::vector<int32_t> expect(bar_values().size(), 0);
        if (c.button >= 0) {
            // The list runs button by button, so a bar's place is the bar counts of the buttons
            // before it plus its own number: bus 9 is button 4, bar 1, at 8 + 8 + 5 + 8 + 1 = 30,
            // the last of 31.
            size_t offset = 0;
            for (int32_t b = 0; b < c.button; ++b)
                offset += level_buttons()[static_cast<size_t>(b)]->rec.bars.size();
            expect[offset + static_cast<size_t>(c.bar)] = pos;
        }
        // Comparing the whole list also catches a second bar that moved along with the right one.
        EXPECT_EQ(bar_values(), expect) << int(c.type) << "/" << int(c.index);
    }
}

TEST_F(NavbarTest, TopAndBottomOfTheFaderLaw)
{
    level_bar_t *s = rec->btn_lr->rec.bars[0];
    navbar_set_level(bar, CHAN_TYPE_BUS, 8, 10.0f);
    EXPECT_EQ(s->value(), s->max());
    navbar_set_level(bar, CHAN_TYPE_BUS, 8, 0.0f);
    // A level of 0 is not the bottom of the bar: it lies strictly between the two ends, while -inf
    // below gives 0.
    EXPECT_EQ(s->value(), value_nearest_point(VALUE_KIND_FADER, 0.0));
    EXPECT_GT(s->value(), 0);
    EXPECT_LT(s->value(), s->max());
    // The stored level word of -inf, as the model feeds it.
    const uint16_t left = param_id(CHAN_TYPE_BUS, 8, PARAM_CODE_LEVEL);
    param_store(left, 0);
    navbar_set_level(bar, CHAN_TYPE_BUS, 8, static_cast<float>(param_get_float(left)));
    EXPECT_EQ(s->value(), 0);
    // No fader point is nearest to an infinite level by plain distance, yet the bar must end at
    // its bottom.
    navbar_set_level(bar, CHAN_TYPE_BUS, 8, -INFINITY);
    EXPECT_EQ(s->value(), 0);
}

TEST_F(NavbarTest, StatusIconFollowsTheLink)
{
    const QImage online = res_pixmap_recolor(res_path(NAVBAR_ONLINE_IMG), NAVBAR_ONLINE_COLOR, 255).toImage();
    const QImage offline = res_pixmap_recolor(res_path(NAVBAR_OFFLINE_IMG), NAVBAR_OFFLINE_COLOR, 255).toImage();
    // Two null images compare equal, so a picture that failed to load must stop the test here.
    ASSERT_FALSE(online.isNull());
    navbar_set_online(bar, 1);
    EXPECT_EQ(rec->status_img->pixmap().toImage(), online);
    navbar_set_online(bar, 0);
    EXPECT_EQ(rec->status_img->pixmap().toImage(), offline);
}

TEST_F(NavbarTest, TapsOpenLayersPlayerAndSettings)
{
    struct case_t {
        // Null stands for btn_in9_16, whose member has another pointer type and cannot be held in
        // this one.
        QWidget *navbar_t::*button;
        int32_t checked;
        standin_calls_t log;
        int32_t ui_layer;
        int32_t surface_layer;
        bool faders_sent;
    };
    // The rows run in order on one bar, each starting where the last one ended. The first tap
    // moves both layers from 0 to 1 and marks faders to send; the same tap again still messages
    // brief_channel but marks none, as the layer is already 1. Media and system then move the
    // light to 4 and 5 and leave both layers at 1.
    const case_t cases[] = {
        {nullptr, 1, {{PAGE_ID_BRIEF_CHANNEL, "message -1"}}, 1, 1, true},
        {nullptr, 1, {{PAGE_ID_BRIEF_CHANNEL, "message -1"}}, 1, 1, false},
        {&navbar_t::btn_media, 4, {{PAGE_ID_PLAYER, "message -1"}}, 1, 1, false},
        {&navbar_t::btn_system, 5, {}, 1, 1, false},
    };
    for (const case_t &c : cases) {
        QWidget *target = c.button ? rec->*c.button : rec->btn_in9_16;
        standin_log_clear();
        // Cleared before each tap, so that bits left by an earlier one do not count.
        sync_fader_bits = 0;
        tap(target);
        EXPECT_EQ(checked(), c.checked);
        EXPECT_EQ(standin_data_calls(), c.log);
        EXPECT_EQ(ui_layer, c.ui_layer);
        EXPECT_EQ(surface_layer, c.surface_layer);
        EXPECT_EQ(sync_fader_bits != 0, c.faders_sent);
    }
    EXPECT_TRUE(page_is_setting());
    // From the settings page, with ui_layer still 1, a layer button must bring back the mixing
    // pages and light the matching tab in brief_cont as well.
    tap(rec->btn_aux1_8);
    EXPECT_EQ(ui_layer, 3);
    EXPECT_TRUE(page_is_mixing());
    EXPECT_TRUE(ui_is_checked(brief_cont_get_tab(3)));
}

TEST_F(NavbarTest, LrTapDoesNothing)
{
    ASSERT_EQ(checked(), 0);
    tap(rec->btn_lr);
    EXPECT_EQ(checked(), 0) << "the lit button stays on the page shown";
    EXPECT_TRUE(standin_data_calls().empty());
    EXPECT_EQ(ui_layer, 0);
}

TEST_F(NavbarTest, StatusTapOpensTheDeviceList)
{
    ui_layer = 2;
    // Moves away from the start page, then closes any list that this opened, so that the list
    // found open below comes from the status tap.
    tap(brief_cont_get_tab(7));
    user_steps::close_devlist();
    ASSERT_FALSE(devlist_is_open());
    standin_log_clear();
    tap(rec->status_btn);
    // The tap shows brief_channel from slot 0, whatever layer was current before; here ui_layer
    // had been set to 2.
    EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_BRIEF_CHANNEL, "message 0"}}));
    EXPECT_TRUE(devlist_is_open());
    user_steps::close_devlist();
    EXPECT_FALSE(devlist_is_open());
}

using namespace user_steps;

// The program's own pages with the bar: its lit button names the page on screen, whichever way
// the page came (the bar, brief_cont's tabs, the link icon, the panel's keys, the editors and
// their close button).
class NavbarOnScreenTest : public program_pages_test_t {
protected:
    void SetUp() override
    {
        // Both options come before the base set-up, during which the bar asserted below is made.
        app_opt_navbar = 1;
        app_opt_take_over_panel = 1;
        program_pages_test_t::SetUp();
        ASSERT_NE(app_navbar, nullptr);
    }
    void TearDown() override
    {
        // A step may have left the list open, so it is closed while the pages still exist.
        close_devlist();
        program_pages_test_t::TearDown();
        app_opt_take_over_panel = 0;
        app_opt_navbar = 0;
    }

    // Looked up at each call, so no pointer into a bar outlives the test that made it.
    static navbar_t *bar() { return &qobject_cast<navbar_obj_t *>(app_navbar)->rec; }
    // The lit button's index in the group, -1 for none.
    static int32_t lit()
    {
        for (int32_t i = 0; i < bar()->button_count; ++i)
            if (ui_is_checked(bar()->buttons[static_cast<size_t>(i)]))
                return i;
        return -1;
    }
    static void tap_bar(int32_t i) { tap(bar()->buttons[static_cast<size_t>(i)]); }
    // Calls the panel's key handler directly, with no frame to build or decode.
    static void key(int32_t k) { surface_on_key(static_cast<surface_key_code>(k)); }
};

TEST_F(NavbarOnScreenTest, TheLitButtonNamesThePageOnScreen)
{
    // The tabs of brief_cont begin with the channel layers, DCA the last of them, and FADER
    // follows.
    constexpr int32_t DCA_TAB = CHAN_LAYER_COUNT - 1;
    constexpr int32_t FADER_TAB = CHAN_LAYER_COUNT;
    struct case_t {
        const char *name;
        // Differs from the expected light in every row, so a bar that stayed as the first tap left
        // it would fail.
        int32_t first;                          // the bar's button tapped first
        std::vector<std::function<void()>> steps;
        int32_t lit;                            // the lit button at the end
    };
    // For example, closing LEFT's editor starts with button 3 lit, CH1-8's tab moves the light to
    // 0, the editor puts it out, and closing must light 0 again. A channel's editor keeps its
    // layer's button lit, while the DCA layer has no button, so closing a DCA's editor leaves the
    // bar dark.
    const case_t cases[] = {
        {"the bar's own button", 0, {[] { tap_bar(1); }}, 1},
        {"CH1-8's tab", 1, {[] { tap_tab(0); }}, 0},
        {"CH9-16's tab", 3, {[] { tap_tab(1); }}, 1},
        {"ST-FX's tab", 1, {[] { tap_tab(2); }}, 2},
        {"AUX1-8's tab", 1, {[] { tap_tab(3); }}, 3},
        {"DCA1-4's tab", 1, {[] { tap_tab(DCA_TAB); }}, NAVBAR_LIT_NONE},
        {"FADER's tab", 1, {[] { tap_tab(FADER_TAB); }}, NAVBAR_LIT_NONE},
        {"MEDIA's tab", 1, {[] { tap_tab(NAV_BRIEF_TAB_MEDIA); }}, NAVBAR_LIT_MEDIA},
        {"SYSTEM's tab", 1, {[] { tap_tab(NAV_BRIEF_TAB_SYSTEM); }}, NAVBAR_LIT_SYSTEM},
        {"the link icon", 3, {tap_link_icon}, 0},
        {"a panel layer key", 1, {[] { key(SURFACE_KEY_LAYER_FIRST + 2); }}, 2},
        {"the panel's SETTING key", 1, {[] { key(SURFACE_KEY_SETTING); }}, NAVBAR_LIT_SYSTEM},
        {"the panel's PLAYER key", 1, {[] { key(SURFACE_KEY_PLAYER); }}, NAVBAR_LIT_MEDIA},
        {"a channel's editor", 3, {[] { tap_tab(1); }, [] { tap_strip_name(2); }}, 1},
        {"an editor's layer tab", 1, {[] { tap_strip_name(0); }, [] { tap(editor_frame()->tabs[3]); }}, 3},
        {"LEFT's editor", 1, {[] { tap_tab(0); }, tap_main_label}, NAVBAR_LIT_NONE},
        {"a DCA's editor", 1, {[] { tap_tab(DCA_TAB); }, [] { tap_dca_edit(0); }}, NAVBAR_LIT_NONE},
        {"closing LEFT's editor", 3, {[] { tap_tab(0); }, tap_main_label, close_editor}, 0},
        {"closing a DCA's editor", 1, {[] { tap_tab(DCA_TAB); }, [] { tap_dca_edit(1); }, close_editor},
         NAVBAR_LIT_NONE},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves whatever page or editor the previous row ended on, so that each row starts from
        // the same view.
        page_open_layer_view(0);
        tap_bar(c.first);
        ASSERT_EQ(lit(), c.first);
        for (const auto &step : c.steps) {
            step();
            // Lets the events a step has queued run before the next step looks for its target or
            // the light is read.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(lit(), c.lit);
    }
}

} // namespace
