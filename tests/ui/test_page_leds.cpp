// The panel's page LEDs in the program's own pages: whatever route shows a page (brief_cont's
// tabs, the navigation bar, the panel's keys, the link icon, a strip's SELECT key), the LED
// frame that follows lights the setting LED for the settings, the player LED for the player and
// the select LED of the open editor's channel, and none of them for any other page.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

#include "app/base/options.h"
#include "app/model/chan.h"
#include "app/pages/mixing/navbar.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_in.h"
#include "app/protocol/surface_out.h"
#include "app/shell/ui_start.h"
#include "app/ui/nav.h"
#include "tests/support/send_recorder.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/user_steps.h"

namespace {

using namespace user_steps;

class PageLedsTest : public program_pages_test_t {
protected:
    void SetUp() override
    {
        app_opt_navbar = 1;
        app_opt_take_over_panel = 1;
        program_pages_test_t::SetUp();
        ASSERT_NE(app_navbar, nullptr);
        // The panel starts with the whole picture.
        surface_leds_reset();
        send_frames();
    }
    void TearDown() override
    {
        close_devlist();
        program_pages_test_t::TearDown();
        app_opt_take_over_panel = 0;
        app_opt_navbar = 0;
    }

    // The LED frame that follows (the flush timer's work), taken into the panel's words.
    void send_frames()
    {
        QCoreApplication::processEvents();
        recorder.clear();
        surface_leds_flush();
        for (const frame_bytes_t &f : recorder.frames()) {
            if (frame_type(f) != MSG_SURFACE_UPDATE)
                continue;
            for (const frame_pair_t &p : frame_pairs(f))
                if (p.id >= SURFACE_ID_LED_WORD_FIRST && p.id < SURFACE_ID_LED_WORD_FIRST + SURFACE_LED_WORD_COUNT)
                    panel[static_cast<size_t>(p.id - SURFACE_ID_LED_WORD_FIRST)] = p.value;
        }
    }
    // The page and select LEDs the panel shows lit.
    std::set<int32_t> page_leds_lit() const
    {
        std::set<int32_t> lit;
        for (int32_t n : {int32_t{SURFACE_LED_PLAYER}, int32_t{SURFACE_LED_SETTING}})
            if (on(n))
                lit.insert(n);
        for (int32_t n = SURFACE_LED_SELECT_FIRST; n <= SURFACE_LED_SELECT_RIGHT; ++n)
            if (on(n))
                lit.insert(n);
        return lit;
    }
    bool on(int32_t n) const { return (panel[static_cast<size_t>(n / 16)] >> (n % 16)) & 1u; }

    static void tap_bar(int32_t i) { tap(qobject_cast<navbar_obj_t *>(app_navbar)->rec.buttons[static_cast<size_t>(i)]); }
    static void key(int32_t k) { surface_on_key(static_cast<surface_key_code>(k)); }

    send_recorder_t recorder;
    std::array<uint16_t, SURFACE_LED_WORD_COUNT> panel{};
};

TEST_F(PageLedsTest, TheLitPageLedNamesThePageShownByEveryRoute)
{
    constexpr int32_t DCA_TAB = CHAN_LAYER_COUNT - 1;
    constexpr int32_t FADER_TAB = CHAN_LAYER_COUNT;
    const std::function<void()> to_player = [] { tap_tab(NAV_BRIEF_TAB_MEDIA); };
    const std::function<void()> to_setting = [] { tap_tab(NAV_BRIEF_TAB_SYSTEM); };
    // The player, and a status of the media unit after it (which sets the media LEDs).
    const std::function<void()> to_player_told = [] {
        tap_tab(NAV_BRIEF_TAB_MEDIA);
        surface_media_leds_update();
    };
    const std::function<void()> stay = [] {};
    const std::set<int32_t> player = {SURFACE_LED_PLAYER};
    const std::set<int32_t> setting = {SURFACE_LED_SETTING};
    const std::set<int32_t> none = {};
    struct case_t {
        const char *name;
        std::function<void()> from;  // the page shown first
        std::function<void()> step;  // the route under test
        std::set<int32_t> lit;       // the page and select LEDs lit after it
    };
    const case_t cases[] = {
        {"SYSTEM's tab", stay, [] { tap_tab(NAV_BRIEF_TAB_SYSTEM); }, setting},
        {"MEDIA's tab", stay, [] { tap_tab(NAV_BRIEF_TAB_MEDIA); }, player},
        {"FADER's tab from the player", to_player, [] { tap_tab(FADER_TAB); }, none},
        {"FADER's tab from the player after a media status", to_player_told, [] { tap_tab(FADER_TAB); }, none},
        {"SYSTEM's tab from the player after a media status", to_player_told,
         [] { tap_tab(NAV_BRIEF_TAB_SYSTEM); }, setting},
        {"SYSTEM's tab from the player", to_player, [] { tap_tab(NAV_BRIEF_TAB_SYSTEM); }, setting},
        {"MEDIA's tab from the settings", to_setting, [] { tap_tab(NAV_BRIEF_TAB_MEDIA); }, player},
        {"a layer tab from the settings", to_setting, [] { tap_tab(1); }, none},
        {"DCA1-4's tab from the player", to_player, [] { tap_tab(DCA_TAB); }, none},
        {"the bar's SYSTEM", to_player, [] { tap_bar(NAVBAR_LIT_SYSTEM); }, setting},
        {"the bar's MEDIA", to_setting, [] { tap_bar(NAVBAR_LIT_MEDIA); }, player},
        {"the bar's layer button from the player", to_player, [] { tap_bar(2); }, none},
        {"the panel's SETTING key", to_player, [] { key(SURFACE_KEY_SETTING); }, setting},
        {"the panel's PLAYER key", to_setting, [] { key(SURFACE_KEY_PLAYER); }, player},
        {"a panel layer key from the settings", to_setting, [] { key(SURFACE_KEY_LAYER_FIRST + 1); }, none},
        {"the link icon from the player", to_player, tap_link_icon, none},
        {"a strip's SELECT key from the settings", to_setting, [] { key(SURFACE_KEY_SELECT_FIRST + 2); },
         {SURFACE_LED_SELECT_FIRST + 2}},
        {"the SYSTEM tab from an editor", [] { tap_strip_name(0); }, [] { tap_bar(NAVBAR_LIT_SYSTEM); }, setting},
        {"closing an editor", [] { tap_strip_name(3); }, close_editor, none},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        page_open_layer_view(0);
        c.from();
        send_frames();
        c.step();
        send_frames();
        EXPECT_EQ(page_leds_lit(), c.lit);
    }
}

} // namespace
