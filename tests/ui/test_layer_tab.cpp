// The lit layer tab names the layer whose strips are on screen, whatever led there: the layer
// tabs, the link icon, closing a channel editor, a strip's SELECT key pressed again on the
// panel. The program's own pages and panel handling, offline.
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/options.h"
#include "app/model/chan.h"
#include "app/pages/mixing/brief_channel.h"
#include "app/pages/mixing/brief_fader.h"
#include "app/pages/mixing/edit_cont_internal.h"
#include "app/pages/mixing/home.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_in.h"
#include "app/ui/nav.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/ministrip.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/strip.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/user_steps.h"

namespace {

using namespace user_steps;

const int32_t LT_DCA_LAYER = CHAN_LAYER_COUNT - 1;
constexpr int32_t LT_FADER_TAB = CHAN_LAYER_COUNT;

class LayerTabTest : public program_pages_test_t {
protected:
    void SetUp() override
    {
        app_opt_take_over_panel = 1;
        program_pages_test_t::SetUp();
    }
    void TearDown() override
    {
        close_devlist();
        program_pages_test_t::TearDown();
        app_opt_take_over_panel = 0;
    }

    // The lit tab of brief_cont's row, -1 for none.
    static int32_t lit_tab()
    {
        for (int32_t i = 0; brief_cont_get_tab(i); ++i)
            if (ui_is_checked(brief_cont_get_tab(i)))
                return i;
        return -1;
    }
    // The layer whose strips the strips page shows: the DCA bank, or the layer of the channel on
    // its first strip; -1 when the strips page is not on screen.
    static int32_t layer_on_screen()
    {
        brief_channel_t *rec = strips_page();
        if (!rec)
            return -1;
        if (!rec->dca_bank->isHidden())
            return LT_DCA_LAYER;
        const brief_channel_strip_rec_t &s = rec->strip_recs[0];
        if (!s.shown || rec->strips[0]->isHidden())
            return -1;
        return chan_slot_layer_of(chan_slot_of(static_cast<uint8_t>(s.type), static_cast<uint8_t>(s.index)));
    }
    // A strip's SELECT key on the panel, at strip position pos of the panel's layer.
    static void select_key(int32_t pos)
    {
        surface_on_key(static_cast<surface_key_code>(SURFACE_KEY_SELECT_FIRST + pos));
    }
};

TEST_F(LayerTabTest, TheLitTabNamesTheLayerOnScreen)
{
    struct case_t {
        const char *name;
        std::vector<std::function<void()>> steps;
        int32_t layer; // the layer on screen at the end
    };
    const case_t cases[] = {
        {"the link icon after DCA1-4", {[] { tap_tab(LT_DCA_LAYER); }, tap_link_icon}, 0},
        {"the link icon after AUX1-8", {[] { tap_tab(3); }, tap_link_icon}, 0},
        {"closing a DCA's editor", {[] { tap_tab(LT_DCA_LAYER); }, [] { tap_dca_edit(1); }, close_editor},
         LT_DCA_LAYER},
        {"closing LEFT's editor after DCA1-4",
         {[] { tap_tab(LT_DCA_LAYER); }, tap_main_label, close_editor}, LT_DCA_LAYER},
        {"closing an editor opened on the link icon's strips",
         {[] { tap_tab(LT_DCA_LAYER); }, tap_link_icon, [] { tap_strip_name(2); }, close_editor}, 0},
        {"closing LEFT's editor opened on the link icon's strips",
         {[] { tap_tab(LT_DCA_LAYER); }, tap_link_icon, tap_main_label, close_editor}, 0},
        {"closing an editor opened from the fader bank",
         {[] { tap_tab(LT_DCA_LAYER); }, [] { tap_tab(LT_FADER_TAB); },
          [] {
              auto *rec = page_record_get<brief_fader_t>(shown_leaf_page());
              ASSERT_NE(rec, nullptr);
              tap(ministrip_get_name_btn(rec->strips[9]));
          },
          close_editor},
         1},
        {"a SELECT key pressed twice after DCA1-4",
         {[] { tap_tab(LT_DCA_LAYER); }, [] { select_key(2); }, [] { select_key(2); }}, 0},
        {"a SELECT key pressed twice on another panel layer",
         {[] { tap_tab(LT_DCA_LAYER); },
          [] { surface_on_key(static_cast<surface_key_code>(SURFACE_KEY_LAYER_FIRST + 3)); },
          [] { tap_tab(LT_DCA_LAYER); }, [] { select_key(0); }, [] { select_key(0); }},
         3},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        page_open_layer_view(0);
        tap_tab(0);
        ASSERT_EQ(layer_on_screen(), 0);
        for (const auto &step : c.steps) {
            step();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(layer_on_screen(), c.layer);
        EXPECT_EQ(lit_tab(), layer_on_screen()) << "the lit tab names the strips shown";
        EXPECT_EQ(ui_layer, layer_on_screen());
    }
}

} // namespace
