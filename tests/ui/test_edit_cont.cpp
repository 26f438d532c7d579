// edit_cont: the editor shown per channel type, header texts, tab highlight and the layers
// it sets, the tabs' memory of the last channel, channel stepping, the level bars, name
// changes, the link icon, the header buttons, the meter bridge's place and the forwarding to
// the editor. The editors and the overview pages are recording test pages.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/options.h"
#include "app/model/chan.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/pages/mixing/edit_cont_internal.h"
#include "app/pages/mixing/home.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/link.h"
#include "app/protocol/surface.h"
#include "app/protocol/surface_out.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/i18n.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/chsel.h"
#include "app/widgets/titlebtn.h"
#include "tests/support/core_reset.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/ink_probe.h"

namespace {

constexpr uint8_t EC_IN = CHAN_TYPE_INPUT;
constexpr uint8_t EC_FX = CHAN_TYPE_FX;
constexpr uint8_t EC_BUS = CHAN_TYPE_BUS;
constexpr uint8_t EC_DCA = CHAN_TYPE_DCA;
// Index of the MAIN tab, right after tabs 0 to 4, whose index equals the ui_layer they set. MAIN
// has no layer of its own: opening it leaves ui_layer as it was.
constexpr int32_t EC_MAIN_TAB = 5;

// Runs the real home, brief_cont and edit_cont pages, with recording pages in place of the
// editors, so a test acts on real widgets or page calls and then reads edit_cont's record, the
// global layer values and the log of what the editors received. The model and the layers are
// globals shared by the tests, which is why they are reset both before and after each test.
class EditContTest : public ::testing::Test {
protected:
    // The parameter descriptors and the channel layers are built once for the suite; the per-test
    // set-up doesn't build them again.
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
    }
    // The order matters: the registry is emptied before pages are registered, the pages are
    // registered before page_goto needs them, and the globals are set before home is built. The
    // log is cleared last, so calls made while home comes up don't count in a test.
    void SetUp() override
    {
        page_registry_init();
        page_register(&home_page_desc);
        page_register(&brief_cont_page_desc);
        page_register(&edit_cont_page_desc);
        standin_pages_register({PAGE_ID_BRIEF_CHANNEL, PAGE_ID_BRIEF_FADER, PAGE_ID_PLAYER, PAGE_ID_SETTING,
                                PAGE_ID_EDIT_INPUT, PAGE_ID_EDIT_EFX, PAGE_ID_EDIT_OUTPUT, PAGE_ID_EDIT_DCA});
        ui_root_create();
        core_reset();
        // Only the parameter event is connected; the other handlers stay null. The name test
        // therefore calls home's chan_name_changed itself.
        const model_events_t events{.param_changed = top_page_param_changed};
        model_events_install(&events);
        ui_layer = 0;
        surface_layer = 0;
        app_opt_take_over_panel = 1;
        app_link_alive = 0;
        param_values.fill(0);
        page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
        app_root->resize(1280, 800);
        standin_log_clear();
    }
    void TearDown() override
    {
        ui_root_destroy();
        core_reset();
        ui_layer = 0;
        surface_layer = 0;
        app_opt_take_over_panel = 0;
        app_link_alive = 0;
        param_values.fill(0);
    }

    // edit_cont's record while home shows it.
    static edit_cont_t *rec()
    {
        QWidget *home = nullptr;
        page_get_current(&home);
        QWidget *obj = nullptr;
        // Null while home is not the current page or shows something other than edit_cont. The
        // helpers below use the result unchecked, so a test has to call open() before it uses
        // them.
        return home && page_root_get_current(home, 0, &obj) == &edit_cont_page_desc ? page_record_get<edit_cont_t>(obj)
                                                                                     : nullptr;
    }
    static titlebtn_t *tab(int32_t i) { return rec()->tabs[static_cast<size_t>(i)]; }
    // Gives the first checked tab from the left, or -1 when none is checked.
    static int32_t checked_tab()
    {
        for (int32_t i = 0; i < rec()->tab_count; ++i)
            if (ui_is_checked(tab(i)))
                return i;
        return -1;
    }
    // Same lookup as rec(), one level further down: home holds edit_cont, and edit_cont holds the
    // editor. Gives 0 when no editor is shown.
    static int32_t editor()
    {
        QWidget *obj = nullptr;
        const page_desc_t *d = page_root_get_current(rec()->obj, 0, &obj);
        return d ? d->id : 0;
    }
    static std::string step_text() { return chsel_get_label(rec()->step_btn)->text().toStdString(); }
    static int32_t bar(int32_t t, int32_t i) { return titlebtn_get_bar(tab(t), i)->value(); }
    // Sends a real press and release to the widget's centre, so the page's own click wiring is
    // tested too, unlike the tests that call edit_cont_step_cb directly.
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Events posted while the page opens are handled before returning, so a test can read the
    // page's state right away.
    static void open(uint8_t type, uint8_t index)
    {
        page_open_chan_editor(type, index);
        QCoreApplication::processEvents();
    }
};

// Home is up but edit_cont has not been opened, so there is no record. Both calls must cope with
// that and pass nothing on to another page.
TEST_F(EditContTest, NothingBeforeThePageExists)
{
    EXPECT_EQ(rec(), nullptr);
    edit_cont_set_wifi(1);
    edit_cont_refresh_title();
    EXPECT_TRUE(standin_log().empty());
}

TEST_F(EditContTest, EachTypeShowsItsEditorKindAndName)
{
    struct case_t {
        uint8_t type;
        uint8_t index;
        int32_t editor;
        const char *kind;
        int32_t tab; // the tab checked afterwards
        int32_t ui_layer;
    };
    // The rows build on each other. Bus 8 and bus 9 expect ui_layer 4 because the DCA row before
    // them set it and MAIN leaves it alone. Input 17 is on no tab, so MAIN stays checked from the
    // row before.
    const case_t cases[] = {
        {EC_IN, 3, PAGE_ID_EDIT_INPUT, "INPUT", 0, 0},      {EC_IN, 12, PAGE_ID_EDIT_INPUT, "INPUT", 1, 1},
        {EC_FX, 1, PAGE_ID_EDIT_EFX, "EFFECT", 2, 2},       {EC_BUS, 2, PAGE_ID_EDIT_OUTPUT, "OUTPUT", 3, 3},
        {EC_DCA, 0, PAGE_ID_EDIT_DCA, "DCA", 4, 4},         {EC_BUS, 8, PAGE_ID_EDIT_OUTPUT, "OUTPUT", EC_MAIN_TAB, 4},
        {EC_BUS, 9, PAGE_ID_EDIT_OUTPUT, "OUTPUT", EC_MAIN_TAB, 4},
        {EC_IN, 17, PAGE_ID_EDIT_INPUT, "INPUT", EC_MAIN_TAB, 4}, // on no layer: the highlight stays
    };
    for (const case_t &c : cases) {
        standin_log_clear();
        open(c.type, c.index);
        const std::string name = chan_name(c.type, c.index);
        EXPECT_EQ(editor(), c.editor) << name;
        EXPECT_EQ(rec()->channel, chan_slot_of(c.type, c.index)) << name;
        EXPECT_EQ(rec()->kind_label->text().toStdString(), c.kind) << name;
        EXPECT_EQ(rec()->name_label->text().toStdString(), name);
        EXPECT_EQ(step_text(), name);
        EXPECT_EQ(checked_tab(), c.tab) << name;
        EXPECT_EQ(ui_layer, c.ui_layer) << name;
        // The editor is told the index within the type, not the slot: bus 8 arrives as "message
        // 8", although its slot is 36.
        EXPECT_EQ(standin_data_calls().back(), (standin_call_t{c.editor, "message " + std::to_string(c.index)})) << name;
        // The channel is remembered under the tab that is checked afterwards, even when it doesn't
        // belong there: input 17 ends up as MAIN's last channel.
        EXPECT_EQ(rec()->tab_last[static_cast<size_t>(c.tab)], rec()->channel) << name;
    }
    EXPECT_TRUE(page_is_mixing());
}

// The kind label and the layer tabs' names stay in English on a Chinese screen; MAIN goes
// through the translation table as every other text.
TEST_F(EditContTest, KindLabelAndLayerNamesAreNotTranslated)
{
    // The destructor runs i18n_init again however the test ends, also when an ASSERT returns
    // early, so the Chinese locale doesn't carry over into later tests.
    struct english_after_t {
        ~english_after_t() { i18n_init(i18n_lang_pack); }
    } english_after;
    i18n_init(i18n_lang_pack);
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    // Without a differing translation the checks below would pass even if the label went through
    // the table.
    ASSERT_STRNE(i18n_get_text("INPUT"), "INPUT") << "the table translates INPUT for the other pages";
    const std::pair<uint8_t, const char *> kinds[] = {
        {EC_IN, "INPUT"}, {EC_FX, "EFFECT"}, {EC_BUS, "OUTPUT"}, {EC_DCA, "DCA"}};
    for (const auto &[type, kind] : kinds) {
        open(type, 0);
        EXPECT_EQ(rec()->kind_label->text().toStdString(), kind);
    }
    for (int32_t i = 0; i < CHAN_LAYER_COUNT; ++i)
        EXPECT_EQ(titlebtn_get_title_label(tab(i))->text().toStdString(), chan_layer_table[static_cast<size_t>(i)].name);
    EXPECT_EQ(titlebtn_get_title_label(tab(EC_MAIN_TAB))->text().toStdString(), i18n_get_text("MAIN"));
}

// ui_layer is the layer on screen, surface_layer the one on the panel. A DCA changes the first and
// leaves the second.
TEST_F(EditContTest, EditingSetsThePanelLayerButNotForDcas)
{
    struct case_t {
        uint8_t type;
        uint8_t index;
        int32_t ui_layer;
        int32_t surface_layer;
        bool faders_sent;
    };
    // Faders are sent only when surface_layer changes. Bus 4 takes it from 0 to 3 and sends; bus 5
    // is on the same layer and doesn't; DCA 2 moves ui_layer to 4 while the panel stays on 3;
    // input 8 takes the panel from 3 to 1 and sends again.
    const case_t cases[] = {
        {EC_BUS, 4, 3, 3, true},  {EC_BUS, 5, 3, 3, false}, {EC_DCA, 2, 4, 3, false},
        {EC_IN, 20, 4, 3, false}, // on no layer
        {EC_IN, 8, 1, 1, true},
    };
    for (const case_t &c : cases) {
        // Cleared for each row, since bits left by an earlier row would look like a new send.
        sync_fader_bits = 0;
        open(c.type, c.index);
        EXPECT_EQ(ui_layer, c.ui_layer) << int(c.type) << "/" << int(c.index);
        EXPECT_EQ(surface_layer, c.surface_layer) << int(c.type) << "/" << int(c.index);
        EXPECT_EQ(sync_fader_bits != 0, c.faders_sent) << int(c.type) << "/" << int(c.index);
    }
}

TEST_F(EditContTest, StepWalksTheThirtyFiveChannelsBothWays)
{
    open(EC_IN, 0);
    std::vector<int32_t> forward;
    chsel_holder_t *right = chsel_get_holder(rec()->step_btn, CHSEL_PART_RIGHT);
    chsel_holder_t *left = chsel_get_holder(rec()->step_btn, CHSEL_PART_LEFT);
    for (int32_t i = 0; i < EDIT_CONT_CYCLE_COUNT; ++i) {
        // The slot is noted before the tap, so the list starts with slot 0 and the last tap must
        // wrap from 37 back to 0.
        forward.push_back(rec()->channel);
        tap(right);
    }
    EXPECT_EQ(rec()->channel, 0);
    // The cycle is not in plain slot order: 17, 19 to 23 and 25 are left out, and the main outputs
    // 36 and 37 come after the DCAs 38 to 41.
    const std::vector<int32_t> expect = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18,
                                         24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38, 39, 40, 41, 36, 37};
    EXPECT_EQ(forward, expect);
    std::vector<int32_t> backward;
    for (int32_t i = 0; i < EDIT_CONT_CYCLE_COUNT; ++i) {
        tap(left);
        // Here the slot is noted after the tap and put in front. The first tap goes from 0 to 37,
        // which ends up last, so a correct walk back gives the same list as the walk forward.
        backward.insert(backward.begin(), rec()->channel);
    }
    EXPECT_EQ(backward, expect);
    EXPECT_EQ(editor(), PAGE_ID_EDIT_INPUT);
}

TEST_F(EditContTest, StepEdgesAndOtherParts)
{
    struct case_t {
        int32_t from;
        uint8_t part;
        int32_t to;
    };
    // Slots 17 and 25 are not in the cycle, so a step from them goes to slot 0 in either
    // direction. Part 2 is neither arrow and must leave the channel at 5.
    const case_t cases[] = {
        {37, CHSEL_PART_RIGHT, 0}, {0, CHSEL_PART_LEFT, 37}, {17, CHSEL_PART_RIGHT, 0},
        {17, CHSEL_PART_LEFT, 0},  {25, CHSEL_PART_LEFT, 0}, {36, CHSEL_PART_RIGHT, 37},
        {41, CHSEL_PART_RIGHT, 36}, {5, 2, 5},
    };
    open(EC_IN, 0);
    for (const case_t &c : cases) {
        // Sets the starting slot directly, which also reaches slots that stepping can't land on.
        edit_cont_message(rec()->obj, c.from);
        edit_cont_step_cb(rec()->step_btn, c.part, rec());
        EXPECT_EQ(rec()->channel, c.to) << c.from << " part " << int(c.part);
    }
}

// Each tab remembers the channel last edited under it, whether it was reached by a tap or by
// stepping, and a later tap on the tab opens that channel again.
TEST_F(EditContTest, TabsReopenTheirLastChannel)
{
    open(EC_IN, 2);
    standin_log_clear();
    tap(tab(2)); // ST-FX, nothing edited under it: the layer's first entry
    EXPECT_EQ(rec()->channel, chan_slot_of(EC_IN, 16));
    EXPECT_EQ(ui_layer, 2);
    edit_cont_step_cb(rec()->step_btn, CHSEL_PART_RIGHT, rec()); // CH19/20
    edit_cont_step_cb(rec()->step_btn, CHSEL_PART_RIGHT, rec()); // DIGI
    EXPECT_EQ(rec()->channel, chan_slot_of(EC_IN, 24));
    tap(tab(0));
    EXPECT_EQ(rec()->channel, 2);
    tap(tab(2));
    EXPECT_EQ(rec()->channel, chan_slot_of(EC_IN, 24));
    EXPECT_EQ(checked_tab(), 2);

    tap(tab(EC_MAIN_TAB)); // first tap on MAIN: LEFT
    EXPECT_EQ(rec()->channel, chan_slot_of(EC_BUS, 8));
    EXPECT_EQ(editor(), PAGE_ID_EDIT_OUTPUT);
    EXPECT_EQ(standin_data_calls().back(), (standin_call_t{PAGE_ID_EDIT_OUTPUT, "message 8"}));
    // This step has to update MAIN's memory from bus 8 to bus 9; the second tap on MAIN below
    // depends on it.
    edit_cont_step_cb(rec()->step_btn, CHSEL_PART_RIGHT, rec()); // RIGHT
    tap(tab(4));
    EXPECT_EQ(rec()->channel, chan_slot_of(EC_DCA, 0));
    tap(tab(EC_MAIN_TAB));
    EXPECT_EQ(rec()->channel, chan_slot_of(EC_BUS, 9));
    EXPECT_EQ(checked_tab(), EC_MAIN_TAB);
}

TEST_F(EditContTest, TabTapsSetTheLayers)
{
    open(EC_IN, 0);
    struct case_t {
        int32_t tab;
        int32_t ui_layer;
        int32_t surface_layer;
        bool faders_sent;
    };
    // The rows run in order. The second tap on tab 3 finds the panel already on layer 3 and sends
    // no faders. The DCA tab changes ui_layer alone, and MAIN changes neither layer.
    const case_t cases[] = {
        {3, 3, 3, true}, {3, 3, 3, false}, {4, 4, 3, false}, {EC_MAIN_TAB, 4, 3, false}, {1, 1, 1, true},
    };
    for (const case_t &c : cases) {
        sync_fader_bits = 0;
        // Lights an LED that the refresh must clear, so the refresh is proved for each tap,
        // including those that change no layer.
        surface_led_set(0, true);
        tap(tab(c.tab));
        EXPECT_EQ(ui_layer, c.ui_layer) << c.tab;
        EXPECT_EQ(surface_layer, c.surface_layer) << c.tab;
        EXPECT_EQ(sync_fader_bits != 0, c.faders_sent) << c.tab;
        EXPECT_EQ(surface_led_words[0] & 1u, 0u) << c.tab; // the panel LEDs were refreshed
        EXPECT_EQ(checked_tab(), c.tab);
    }
}

TEST_F(EditContTest, LevelChangesMoveTheTabsBars)
{
    open(EC_IN, 0);
    struct case_t {
        uint8_t type;
        uint8_t index;
        uint8_t code;
        int32_t tab; // -1: no bar moves
        int32_t bar;
    };
    // The code that moves a bar depends on the type: 12 for inputs, 171 for effects, 62 for buses,
    // 218 for DCAs. Codes 11 and 63 move none, nor does input 17, which has no tab. Bar order is
    // not step order: input 24 is the third stop on tab 2 but has bar 4.
    const case_t cases[] = {
        {EC_IN, 3, 12, 0, 3},      {EC_IN, 9, 12, 1, 1},       {EC_IN, 18, 12, 2, 1},
        {EC_FX, 1, 171, 2, 3},     {EC_IN, 24, 12, 2, 4},      {EC_BUS, 6, 62, 3, 6},
        {EC_DCA, 2, 218, 4, 2},    {EC_BUS, 8, 62, EC_MAIN_TAB, 0}, {EC_BUS, 9, 62, EC_MAIN_TAB, 1},
        {EC_IN, 17, 12, -1, 0},    {EC_IN, 3, 11, -1, 0},      {EC_BUS, 3, 63, -1, 0},
    };
    QWidget *top = nullptr;
    const page_desc_t *home = page_get_current(&top);
    for (const case_t &c : cases) {
        const uint16_t id = param_id(c.type, c.index, c.code);
        ASSERT_NE(id, PARAM_ID_INVALID);
        std::vector<int32_t> before;
        for (int32_t t = 0; t < rec()->tab_count; ++t)
            for (int32_t i = 0; i < titlebtn_get_bar_count(tab(t)); ++i)
                before.push_back(bar(t, i));
        param_store(id, 0);
        // Cleared after the store, so the log holds just what the direct call below passes on.
        standin_log_clear();
        home->param_changed(top, id, 0, 1);
        // The open editor gets the change as it came, also when it concerns another channel or
        // type: the input editor is told about effect, bus and DCA parameters too.
        EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_EDIT_INPUT, "param " + std::to_string(id) + " 0 1"}}));
        std::vector<int32_t> after;
        for (int32_t t = 0; t < rec()->tab_count; ++t)
            for (int32_t i = 0; i < titlebtn_get_bar_count(tab(t)); ++i)
                after.push_back(bar(t, i));
        // Comparing the bars of all tabs shows that no other bar moved in place of the missing
        // one.
        if (c.tab < 0) {
            EXPECT_EQ(after, before) << id;
            continue;
        }
        EXPECT_EQ(bar(c.tab, c.bar), param_position(id)) << id;
        EXPECT_NE(bar(c.tab, c.bar), 50) << id;
    }
}

TEST_F(EditContTest, EnterRefreshesEveryBarAndTheLinkIcon)
{
    open(EC_IN, 0);
    // Leaves the editor so that the levels and the link state change while it is not shown. Coming
    // back must read them afresh, as edit_cont_set_wifi is not called for the new link state.
    home_show(PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE);
    const uint16_t in5 = param_id(EC_IN, 5, PARAM_CODE_LEVEL);
    const uint16_t right = param_id(EC_BUS, 9, PARAM_CODE_LEVEL);
    param_store(in5, 1200);
    param_store(right, 1200);
    app_link_alive = 1;
    home_show(PAGE_ID_EDIT_CONT, PAGE_ARG_NONE);
    EXPECT_EQ(bar(0, 5), param_position(in5));
    EXPECT_EQ(bar(EC_MAIN_TAB, 1), param_position(right));
    // Input 0 and DCA 3 still hold the 0 from the set-up, so their bars stand at the bottom.
    EXPECT_EQ(bar(0, 0), 0);
    EXPECT_EQ(bar(4, 3), 0);
    const QImage conn = res_pixmap_recolor(res_path(HOME_WIFI_CONN_IMG), HOME_WIFI_CONN_COLOR, 255).toImage();
    const QImage disconn =
        res_pixmap_recolor(res_path(HOME_WIFI_DISCONN_IMG), HOME_WIFI_DISCONN_COLOR, 255).toImage();
    EXPECT_EQ(rec()->wifi_img->pixmap().toImage(), conn);
    edit_cont_set_wifi(0);
    EXPECT_EQ(rec()->wifi_img->pixmap().toImage(), disconn);
}

TEST_F(EditContTest, NameChangesOfTheEditedChannel)
{
    open(EC_IN, 4);
    QWidget *top = nullptr;
    const page_desc_t *home = page_get_current(&top);
    struct case_t {
        uint8_t slot;
        const char *name;
        const char *shown;     // the header's name afterwards
        const char *forwarded; // the name the editor gets
    };
    const std::string builtin = chan_default_name(EC_IN, 4);
    // An empty name is replaced by the built-in one only for the edited slot 4, both in the header
    // and for the editor. Names of other slots leave the header alone and are passed on unchanged,
    // so slot 6 arrives empty.
    const case_t cases[] = {
        {4, "Vox", "Vox", "Vox"},
        {5, "Gtr", "Vox", "Gtr"},
        {4, "", builtin.c_str(), builtin.c_str()},
        {6, "", builtin.c_str(), ""},
    };
    for (const case_t &c : cases) {
        standin_log_clear();
        home->chan_name_changed(top, c.slot, c.name);
        EXPECT_EQ(rec()->name_label->text().toStdString(), c.shown) << int(c.slot) << c.name;
        EXPECT_EQ(step_text(), c.shown);
        EXPECT_EQ(standin_data_calls(),
                  (standin_calls_t{{PAGE_ID_EDIT_INPUT, "chan_name " + std::to_string(c.slot) + " " + c.forwarded}}));
    }
    // The rows above passed names as arguments. This one goes into the name store, and
    // edit_cont_refresh_title has to fetch it from there.
    names_chan_set(4, "Lead");
    edit_cont_refresh_title();
    EXPECT_EQ(rec()->name_label->text().toStdString(), chan_name(EC_IN, 4));
    EXPECT_EQ(step_text(), chan_name(EC_IN, 4));
    names_chan_set(4, "");
}

// A long name of the edited channel shows its beginning in the header instead of being
// centred and cut on both sides.
TEST_F(EditContTest, ALongNameShowsItsBeginningInTheHeader)
{
    const program_fonts_t fonts;
    // Set before the page opens, so the header has to take the long name from the store while it
    // is being shown.
    names_chan_set(4, "Kick%d drum");
    open(EC_IN, 4);
    // Handling one round of events can post more, so a few rounds run before the label's place is
    // measured.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(shown_whole(rec()->name_label, rec()->title_btn));
    EXPECT_TRUE(shows_beginning(rec()->name_label, QStringLiteral("Kick%d drum")));
    names_chan_set(4, "");
}

// The key goes from home through edit_cont to the editor on show, here the DCA one, and arrives
// there once.
TEST_F(EditContTest, KeysReachTheEditor)
{
    open(EC_DCA, 1);
    standin_log_clear();
    QWidget *top = nullptr;
    const page_desc_t *home = page_get_current(&top);
    home->key(top, 70);
    EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_EDIT_DCA, "key 70"}}));
}

TEST_F(EditContTest, CloseShowsTheStripsOnTheEditedChannel)
{
    open(EC_BUS, 5);
    ui_layer = 0;
    standin_log_clear();
    tap(rec()->close_btn);
    // The strips page is given the slot, not the index the editors get: bus 5 is slot 33, as the
    // buses start at 28.
    EXPECT_EQ(standin_data_calls(), (standin_calls_t{{PAGE_ID_BRIEF_CHANNEL, "message 33"}}));
    EXPECT_FALSE(page_is_edit_output());
    EXPECT_TRUE(page_is_mixing());
    open(EC_IN, 1);
    standin_log_clear();
    tap(rec()->title_btn); // the input editor here is a test page: nothing happens
    EXPECT_TRUE(page_is_edit_input());
    EXPECT_EQ(standin_log(), standin_calls_t{});
}

TEST_F(EditContTest, TheMeterBridgeMovesIntoTheBottomArea)
{
    // The bridge starts under a hidden parent elsewhere, so it can be seen in edit_cont only if
    // opening the page moves it.
    QWidget *other = ui_box_create(app_root);
    other->hide();
    QWidget *bridge = meterbridge_create(other);
    ASSERT_EQ(meterbridge_get(), bridge);
    open(EC_IN, 0);
    EXPECT_EQ(bridge->parentWidget(), rec()->bottom);
    // Qt hides a widget when its parent changes, so the page must show the bridge again after
    // moving it. isVisibleTo judges this relative to the page, whether or not the window itself is
    // on screen.
    EXPECT_TRUE(bridge->isVisibleTo(rec()->obj));
    EXPECT_EQ(rec()->bottom->height(), MB_HEIGHT);
}

} // namespace
