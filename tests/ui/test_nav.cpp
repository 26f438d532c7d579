// Navigation helpers: the openers walk the page tree and the page tests read it back, with
// test pages registered under the real identifiers and holding the real containers.
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"

namespace {

using messages_t = std::vector<std::pair<int32_t, int32_t>>;

class NavTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    void SetUp() override
    {
        page_registry_init();
        // Stand-ins for the whole tree; the upper levels hold containers as the real pages do.
        standin_tree_register({
            {PAGE_ID_HOME, {PAGE_ID_BRIEF_CONT, PAGE_ID_EDIT_CONT}},
            {PAGE_ID_BRIEF_CONT, {PAGE_ID_BRIEF_CHANNEL, PAGE_ID_BRIEF_FADER, PAGE_ID_PLAYER, PAGE_ID_SETTING}},
            {PAGE_ID_EDIT_CONT, {PAGE_ID_EDIT_INPUT, PAGE_ID_EDIT_OUTPUT, PAGE_ID_EDIT_EFX, PAGE_ID_EDIT_DCA}},
            {PAGE_ID_BRIEF_CHANNEL},
            {PAGE_ID_BRIEF_FADER},
            {PAGE_ID_EDIT_INPUT},
            {PAGE_ID_EDIT_EFX},
            {PAGE_ID_EDIT_OUTPUT},
            {PAGE_ID_EDIT_DCA},
            {PAGE_ID_PLAYER},
            {PAGE_ID_SETTING},
        });
        ui_root_create();
        // A global outside the root, so it is set by hand: a layer left by another test would
        // change the argument that brief_cont is given.
        ui_layer = 0;
    }
    void TearDown() override
    {
        ui_root_destroy();
        ui_layer = 0;
    }

    struct flags_t {
        bool edit_input, edit_output, edit_efx, player, setting, mixing;
        bool operator==(const flags_t &) const = default;
    };
    // The order here must match the members of flags_t, since the tests give their expected values
    // as bare lists: in {true, false, false, false, false, true} the last value is mixing.
    static flags_t flags()
    {
        return {page_is_edit_input(), page_is_edit_output(), page_is_edit_efx(),
                page_is_player(),     page_is_setting(),     page_is_mixing()};
    }
};

TEST_F(NavTest, ChannelEditorOpensEditContThenTheTypesEditor)
{
    struct case_t {
        uint8_t type;
        uint8_t index;
        int32_t editor; // -1: none
        flags_t flags;
    };
    // The container is given the channel's slot, the editor its index within the type: type 1,
    // index 3 sends chan_slot_of(1, 3) to edit_cont, then 3 to edit_input. The flags have no
    // member for the DCA editor, so its row has just mixing true.
    const case_t cases[] = {
        {1, 3, PAGE_ID_EDIT_INPUT, {true, false, false, false, false, true}},
        {2, 1, PAGE_ID_EDIT_EFX, {false, false, true, false, false, true}},
        {3, 9, PAGE_ID_EDIT_OUTPUT, {false, true, false, false, false, true}},
        {4, 2, PAGE_ID_EDIT_DCA, {false, false, false, false, false, true}},
    };
    for (const case_t &c : cases) {
        standin_log_clear();
        page_open_chan_editor(c.type, c.index);
        EXPECT_EQ(standin_messages(), (messages_t{{PAGE_ID_EDIT_CONT, chan_slot_of(c.type, c.index)}, {c.editor, c.index}}))
            << "type " << int(c.type);
        EXPECT_EQ(flags(), c.flags) << "type " << int(c.type);
    }
}

TEST_F(NavTest, ChannelEditorOfAnUnknownTypeShowsOnlyEditCont)
{
    page_open_chan_editor(5, 1);
    EXPECT_EQ(standin_messages(), (messages_t{{PAGE_ID_EDIT_CONT, 0}}));
    // An editor could be built without being sent a message, so the builds are counted too.
    for (int32_t editor : {PAGE_ID_EDIT_INPUT, PAGE_ID_EDIT_OUTPUT, PAGE_ID_EDIT_EFX, PAGE_ID_EDIT_DCA})
        EXPECT_EQ(standin_count(editor, "create"), 0);
    EXPECT_EQ(flags(), (flags_t{false, false, false, false, false, true}));
}

// A slot on a layer makes that layer the screen's layer before brief_cont shows it, so that
// the tab brief_cont lights is the layer brief_channel lays out.
TEST_F(NavTest, LayerViewMakesTheSlotsLayerCurrentOrUsesUiLayer)
{
    const int32_t slot_on_layer = 30; // a bus: AUX layer
    const int8_t layer = chan_slot_layer_of(slot_on_layer);
    ASSERT_GE(layer, 0);
    // The layer must differ from the 2 set before each case, or an opener that left ui_layer alone
    // would pass.
    ASSERT_NE(layer, 2);
    struct case_t {
        int32_t slot;
        int32_t brief_arg; // also ui_layer afterwards
    };
    // The last two slots are out of range and have no layer, so brief_cont gets the current layer,
    // 2, and ui_layer stays. brief_channel still receives the slot as it was passed.
    const case_t cases[] = {{slot_on_layer, layer}, {-1, 2}, {CHAN_SLOT_COUNT + 5, 2}};
    for (const case_t &c : cases) {
        ui_layer = 2;
        standin_log_clear();
        page_open_layer_view(c.slot);
        EXPECT_EQ(standin_messages(), (messages_t{{PAGE_ID_BRIEF_CONT, c.brief_arg}, {PAGE_ID_BRIEF_CHANNEL, c.slot}}))
            << "slot " << c.slot;
        EXPECT_EQ(ui_layer, c.brief_arg) << "slot " << c.slot;
        EXPECT_EQ(flags(), (flags_t{false, false, false, false, false, true}));
    }
}

TEST_F(NavTest, PlayerAndSettingOpenThroughTheirTabs)
{
    page_open_player(3);
    EXPECT_EQ(standin_messages(), (messages_t{{PAGE_ID_BRIEF_CONT, NAV_BRIEF_TAB_MEDIA}, {PAGE_ID_PLAYER, 3}}));
    EXPECT_EQ(flags(), (flags_t{false, false, false, true, false, false}));
    EXPECT_EQ(standin_count(PAGE_ID_SETTING, "enter"), 0);

    standin_log_clear();
    page_open_setting();
    EXPECT_EQ(standin_messages(), (messages_t{{PAGE_ID_BRIEF_CONT, NAV_BRIEF_TAB_SYSTEM}}));
    // The settings page gets no message, so its single enter is what shows that it came on screen.
    EXPECT_EQ(standin_count(PAGE_ID_SETTING, "enter"), 1);
    EXPECT_EQ(flags(), (flags_t{false, false, false, false, true, false}));
}

TEST_F(NavTest, FaderBankCountsAsMixing)
{
    page_open_layer_view(0);
    QWidget *home = page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
    // Goes down the tree by hand: each call returns the page that the next one is shown in.
    QWidget *brief = page_root_show(home, 0, PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE);
    page_root_show(brief, 0, PAGE_ID_BRIEF_FADER, PAGE_ARG_NONE);
    EXPECT_EQ(flags(), (flags_t{false, false, false, false, false, true}));
}

TEST_F(NavTest, ReopeningThePathOnScreenOnlyRedeliversTheArguments)
{
    page_open_chan_editor(1, 4);
    // The first opening built the path; from here the log holds the calls of the second one alone.
    standin_log_clear();
    page_open_chan_editor(1, 5);
    // Nothing is built, left or entered again.
    EXPECT_EQ(standin_log(), (standin_calls_t{{PAGE_ID_EDIT_CONT, "message " + std::to_string(chan_slot_of(1, 5))},
                                              {PAGE_ID_EDIT_INPUT, "message 5"}}));
}

TEST_F(NavTest, StartUpBuildsThePlayerAheadAndShowsTheFirstChannelView)
{
    ui_first_pages();
    // Built but not shown: the create is logged, while the flags below answer mixing and not
    // player.
    EXPECT_EQ(standin_count(PAGE_ID_PLAYER, "create"), 1);
    EXPECT_EQ(flags(), (flags_t{false, false, false, false, false, true}));
    EXPECT_EQ(standin_messages().back(), (std::pair<int32_t, int32_t>{PAGE_ID_BRIEF_CHANNEL, 0}));
}

TEST_F(NavTest, WithoutPagesNothingOpensAndNoTestHolds)
{
    // Emptied after the root is created, so the openers run with a live root but find no page
    // behind any identifier.
    page_registry.fill(nullptr);
    page_open_chan_editor(1, 0);
    page_open_layer_view(0);
    page_open_player(0);
    page_open_setting();
    EXPECT_TRUE(standin_messages().empty());
    EXPECT_EQ(flags(), (flags_t{false, false, false, false, false, false}));
}

} // namespace
