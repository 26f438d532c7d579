// The fader bank page inside a page tree of small stand-in containers: strip layout and
// channel map, what the message slot shows and re-notifies, how changes of the model reach
// the strips, what taps on a strip write or open, channel names and the page switch.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/brief_fader.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/shell/ui_start.h"
#include "app/ui/choice_group.h"
#include "app/ui/nav.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/ministrip.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/standin_pages.h"
#include "tests/support/ui_fixture.h"

namespace {

// Filled through the registered descriptor. Tests that call brief_fader_param_changed themselves
// go past the recorder and leave no entry.
std::vector<uint16_t> bf_notified; // identifiers that reached the fader bank

// Records every identifier that reaches the fader bank, then hands it on.
void bf_record_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer)
{
    bf_notified.push_back(id);
    brief_fader_param_changed(page, id, value, from_mixer);
}

// Looks at all identifiers, so a false result means that no parameter at all is waiting to be sent
// to the mixer.
bool bf_any_write_pending()
{
    for (int32_t id = 0; id < PARAM_COUNT; ++id) {
        if (sync_write_pending(static_cast<uint16_t>(id)))
            return true;
    }
    return false;
}

class BriefFaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_desc_init();
        chan_layers_init();
        res_fonts_init();
    }

    // Model defaults and names come first, then the registry, then the tree. The page draws from
    // the model as soon as it is shown, so the values must be there before that.
    void SetUp() override
    {
        core_reset();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        bf_notified.clear();
        const model_events_t events{.param_changed = top_page_param_changed};
        model_events_install(&events);
        page_registry_init();
        // The stand-in containers above and beside the fader bank.
        standin_tree_register({
            {PAGE_ID_HOME, {PAGE_ID_BRIEF_CONT, PAGE_ID_EDIT_CONT}},
            {PAGE_ID_BRIEF_CONT, {PAGE_ID_BRIEF_CHANNEL, PAGE_ID_BRIEF_FADER}},
            {PAGE_ID_BRIEF_CHANNEL},
            {PAGE_ID_EDIT_CONT, {PAGE_ID_EDIT_INPUT, PAGE_ID_EDIT_OUTPUT, PAGE_ID_EDIT_EFX, PAGE_ID_EDIT_DCA}},
            {PAGE_ID_EDIT_INPUT},
            {PAGE_ID_EDIT_OUTPUT},
            {PAGE_ID_EDIT_EFX},
            {PAGE_ID_EDIT_DCA},
        });
        // The recorder goes into a copy, so the shared descriptor is not changed. The copy is
        // registered by address and is therefore a member that outlives the pages.
        desc = brief_fader_page_desc;
        desc.param_changed = bf_record_param_changed;
        page_register(&desc);
        ui_root_create();
        window_screen()->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        QWidget *home = page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
        QWidget *brief = page_root_show(home, 0, PAGE_ID_BRIEF_CONT, PAGE_ARG_NONE);
        // Showing the page sends its first message, which names the strips and notifies their
        // words. The record of notifications is thus not empty when a test begins, and tests that
        // count clear it first.
        page = page_root_show(brief, 0, PAGE_ID_BRIEF_FADER, 1);
        rec = page_record_get<brief_fader_t>(page);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        ui_root_destroy();
        core_reset();
    }

    // Looks for the strip by its channel property, which holds the type in the high byte and the
    // index in the low one: FX2 is 0x201. It does not use the page's slot map, so that map can be
    // checked against it. Null means the channel has no strip.
    ministrip_t *strip_of(uint8_t type, uint8_t index) const
    {
        for (int32_t i = 0; i < rec->strip_count; ++i) {
            QWidget *s = rec->strips[static_cast<size_t>(i)];
            if (s->property(BRIEF_FADER_CHAN_PROP).toInt() == ((type << 8) | index))
                return qobject_cast<ministrip_t *>(s);
        }
        return nullptr;
    }

    static std::string name_of(const ministrip_t *s) { return button_get_text(ministrip_get_name_btn(s)); }

    // The page and its record belong to the page tree and are invalid after TearDown.
    page_desc_t desc{};
    QWidget *page = nullptr;
    brief_fader_t *rec = nullptr;
};

TEST_F(BriefFaderTest, StripsInCreationOrderAndChannelMap)
{
    ASSERT_NE(rec, nullptr);
    // Each value is type and index as in the strip property. There are 16 mono inputs, three
    // stereo strips, two FX and ten buses, 31 in all, so AUX1 is strip 21, LEFT is 29 and RIGHT is
    // 30.
    const int32_t expected[] = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109, 0x10A,
                                0x10B, 0x10C, 0x10D, 0x10E, 0x10F, 0x110, 0x112, 0x118, 0x200, 0x201, 0x300,
                                0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309};
    ASSERT_EQ(rec->strip_count, static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < rec->strip_count; ++i) {
        QWidget *s = rec->strips[static_cast<size_t>(i)];
        EXPECT_EQ(s->property(BRIEF_FADER_CHAN_PROP).toInt(), expected[i]) << "strip " << i;
        // Takes the property apart again to get the slot. For 0x112 that is type 1, index 18, so
        // slot 18 must lead to strip 17.
        const uint8_t slot = chan_slot_of(static_cast<uint8_t>(expected[i] >> 8), expected[i] & 0xFF);
        EXPECT_EQ(rec->chan_map[slot], i);
    }
    EXPECT_EQ(rec->main_l, rec->strips[29]);
    EXPECT_EQ(rec->main_r, rec->strips[30]);
    // Slots without a strip: right halves of the stereo pairs, inputs 20-23 and 25, DCAs.
    for (uint8_t slot : {17, 19, 20, 21, 22, 23, 25, 38, 39, 40, 41, 42, 59})
        EXPECT_EQ(rec->chan_map[slot], -1) << "slot " << int(slot);
    // Page 0 shows CH1-CH16; the stereo, FX and AUX strips wait on page 1.
    EXPECT_EQ(child_group_get_visible_index(rec->pager), 0);
    // isHidden tells just the widget's own flag. The strip's page in the pager is two parents up,
    // so both have to be asked to know whether the strip is on view.
    EXPECT_FALSE(strip_of(1, 0)->isHidden() || strip_of(1, 0)->parentWidget()->parentWidget()->isHidden());
    EXPECT_TRUE(strip_of(3, 0)->parentWidget()->parentWidget()->isHidden());
    // Columns line up: the FX1 strip stands above AUX5.
    EXPECT_EQ(strip_of(2, 0)->x(), strip_of(3, 4)->x());
    // CH17/18 stands above AUX1 in the same way. The upper row has fewer strips than the AUX row,
    // so its gaps must keep the columns in line.
    EXPECT_EQ(strip_of(1, 16)->x(), strip_of(3, 0)->x());
    EXPECT_NEAR(strip_of(1, 0)->width(), strip_of(1, 7)->width(), 1);
}

TEST_F(BriefFaderTest, MessageNamesStripsAndRenotifiesEveryWord)
{
    // Before the first message the main strips carry their short names.
    std::unique_ptr<QWidget> bare(page_root_create(nullptr));
    // Builds a second page outside the tree, so no message reaches it and the names from creation
    // can be seen. The unique_ptr deletes it with its strips.
    brief_fader_create(bare.get(), PAGE_ID_BRIEF_FADER);
    const brief_fader_t *bare_rec = page_record_get<brief_fader_t>(bare.get());
    ASSERT_NE(bare_rec, nullptr);
    EXPECT_EQ(name_of(qobject_cast<ministrip_t *>(bare_rec->main_l)), "L");
    EXPECT_EQ(name_of(qobject_cast<ministrip_t *>(bare_rec->main_r)), "R");

    // The name is set in the name table and the words go straight into the value array, without
    // any page notification, so it takes the next message to bring them onto the strips.
    names_chan_set(chan_slot_of(1, 4), "Kick");
    param_values[param_id(1, 2, PARAM_CODE_ON)] = 0;
    param_values[param_id(1, 2, PARAM_CODE_LEVEL)] = value_float_to_raw(VALUE_KIND_FADER, -10.0);
    // RIGHT shows its second solo word, the one right after the identifier for PARAM_CODE_SOLO.
    param_values[param_id(3, 9, PARAM_CODE_SOLO) + 1] = LEVEL_WORD_0DB;
    QWidget *brief = page->parentWidget()->parentWidget();
    // Goes to the neighbour and back, so the page receives its message through the container. The
    // list is cleared in between and holds what this one message notifies.
    page_root_show(brief, 0, PAGE_ID_BRIEF_CHANNEL, 0);
    bf_notified.clear();
    page_root_show(brief, 0, PAGE_ID_BRIEF_FADER, 0);

    EXPECT_EQ(name_of(strip_of(1, 4)), "Kick");
    EXPECT_EQ(name_of(strip_of(1, 24)), "DIGI");
    EXPECT_EQ(name_of(strip_of(3, 2)), "AUX3");
    EXPECT_EQ(name_of(strip_of(3, 8)), "LEFT");
    EXPECT_EQ(name_of(strip_of(3, 9)), "RIGHT");
    EXPECT_TRUE(ministrip_get_mute_btn(strip_of(1, 2))->isChecked());
    EXPECT_FALSE(ministrip_get_mute_btn(strip_of(1, 3))->isChecked());
    EXPECT_NEAR(fader_get_value(ministrip_get_fader(strip_of(1, 2))), -10.0f, 0.05f);
    EXPECT_TRUE(ministrip_get_solo_btn(strip_of(3, 9))->isChecked());

    // Three words for each of the 31 strips, in strip order; RIGHT's solo is its second word.
    ASSERT_EQ(bf_notified.size(), 93u);
    EXPECT_EQ(bf_notified[0], param_id(1, 0, PARAM_CODE_LEVEL));
    EXPECT_EQ(bf_notified[1], param_id(1, 0, PARAM_CODE_ON));
    EXPECT_EQ(bf_notified[2], param_id(1, 0, PARAM_CODE_SOLO));
    EXPECT_EQ(bf_notified[87], param_id(3, 8, PARAM_CODE_LEVEL));
    EXPECT_EQ(bf_notified[89], 2560u);
    EXPECT_EQ(bf_notified[92], 2670u);
}

TEST_F(BriefFaderTest, MessageMovesTheMeterBridgeIntoTheBottomArea)
{
    std::unique_ptr<QWidget> elsewhere(ui_box_create(nullptr));
    QWidget *bridge = meterbridge_create(elsewhere.get());
    ASSERT_EQ(meterbridge_get(), bridge);
    // The bottom area has its height before the bridge is in it, so the strips above do not move
    // when the bridge arrives.
    EXPECT_EQ(rec->bottom->height(), meterbridge_height());
    brief_fader_message(page, 0);
    EXPECT_EQ(bridge->parentWidget(), rec->bottom);
    QCoreApplication::processEvents();
    EXPECT_EQ(bridge->width(), rec->bottom->width());
    // Qt hides a widget when its parent changes, so the page has to show the bridge again after
    // moving it.
    EXPECT_FALSE(bridge->isHidden());
    // Already there: left where it is.
    brief_fader_message(page, 0);
    EXPECT_EQ(bridge->parentWidget(), rec->bottom);
    // The bridge is now a child of the bottom area, so the box it was created in no longer deletes
    // it. It is removed here before the page tree is destroyed.
    delete bridge;
}

TEST_F(BriefFaderTest, ModelChangesReachOnlyTheirStrip)
{
    struct case_t {
        uint8_t type, index, code;
        uint16_t value;
        int32_t strip; // strip index that changes, -1 none
        char what;     // 'M' mute, 'S' solo, 'F' fader
        bool on;
    };
    const uint16_t active = LEVEL_WORD_0DB;
    // The rows run in order on one page and keep their effects. AUX1 gets solo from its first word
    // and loses it through the second, although the first is still active: for an AUX strip the
    // word notified last decides.
    const case_t cases[] = {
        {1, 5, 10, 0, 5, 'M', true},             // input ON word 0: muted
        {1, 5, 10, 1, 5, 'M', false},
        {2, 1, 172, 0, 20, 'M', true},           // FX return ON word
        {3, 3, 64, 0, 24, 'M', true},            // bus ON word
        {1, 16, 23, active, 16, 'S', true},      // first solo word of an input
        {1, 16, 23, active | LEVEL_WORD_SEND_OFF, 16, 'S', false},
        {2, 0, 183, active, 19, 'S', true},
        {3, 0, 74, active, 21, 'S', true},       // AUX: either solo word
        {3, 0, 75, 0, 21, 'S', false},
        {3, 8, 74, active, 29, 'S', true},       // LEFT follows its first word (2560)
        {3, 8, 75, 0, 29, 'S', true},            // ...and ignores its second
        {3, 9, 75, active, 30, 'S', true},       // RIGHT follows its second word (2670)
        {3, 9, 74, 0, 30, 'S', true},            // ...and ignores its first
        {1, 17, 10, 0, -1, 'M', true},           // right half of a stereo pair: no strip
        {1, 21, 10, 0, -1, 'M', true},           // inputs 20-23: no strip
        {1, 25, 10, 0, -1, 'M', true},
        {4, 1, 217, 0, -1, 'M', true},           // DCA: no strip
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << "/" << int(c.index) << " code " << int(c.code));
        const uint16_t id = param_id(c.type, c.index, c.code);
        ASSERT_NE(id, PARAM_ID_INVALID);
        // Lights S by hand before a word of 0 arrives that this side must ignore. Without this an
        // unlit button would look right even if the page had followed the word.
        if (c.type == 3 && c.index == 9 && c.code == 74)
            ministrip_get_solo_btn(strip_of(3, 9))->setChecked(true);
        if (c.type == 3 && c.index == 8 && c.code == 75)
            ministrip_get_solo_btn(strip_of(3, 8))->setChecked(true);
        // Takes two entries for each strip, mute at 2i and solo at 2i + 1, so strip 5 has entries
        // 10 and 11.
        std::vector<bool> before;
        for (int32_t i = 0; i < rec->strip_count; ++i) {
            auto *s = qobject_cast<ministrip_t *>(rec->strips[static_cast<size_t>(i)]);
            before.push_back(ministrip_get_mute_btn(s)->isChecked());
            before.push_back(ministrip_get_solo_btn(s)->isChecked());
        }
        // The value is stored as well as passed on, so the page finds the same word whether it
        // uses the argument or reads the model.
        param_values[id] = c.value;
        brief_fader_param_changed(page, id, c.value, 1);
        for (int32_t i = 0; i < rec->strip_count; ++i) {
            auto *s = qobject_cast<ministrip_t *>(rec->strips[static_cast<size_t>(i)]);
            // The expected state is the one from before with at most one lamp replaced. For rows
            // with strip -1 no index matches, so nothing at all may change.
            bool mute = before[static_cast<size_t>(2 * i)];
            bool solo = before[static_cast<size_t>(2 * i + 1)];
            if (i == c.strip && c.what == 'M')
                mute = c.on;
            if (i == c.strip && c.what == 'S')
                solo = c.on;
            EXPECT_EQ(ministrip_get_mute_btn(s)->isChecked(), mute) << "strip " << i;
            EXPECT_EQ(ministrip_get_solo_btn(s)->isChecked(), solo) << "strip " << i;
        }
    }

    // Level words move the fader to the stored level.
    const uint16_t level_id = param_id(3, 6, PARAM_CODE_LEVEL);
    param_values[level_id] = value_float_to_raw(VALUE_KIND_FADER, -20.0);
    brief_fader_param_changed(page, level_id, param_values[level_id], 1);
    EXPECT_NEAR(fader_get_value(ministrip_get_fader(strip_of(3, 6))), -20.0f, 0.05f);
    // AUX6 and AUX8 on either side had the same default level and must still agree, so the change
    // has moved AUX7 alone.
    EXPECT_NEAR(fader_get_value(ministrip_get_fader(strip_of(3, 7))), fader_get_value(ministrip_get_fader(strip_of(3, 5))), 0.001f);
}

TEST_F(BriefFaderTest, MuteTapTogglesTheOnWord)
{
    struct case_t {
        uint16_t stored;
        uint16_t written;
    };
    // A word of 5 counts as on, like 1, so the tap writes 0. Off is written back as plain 1.
    for (const case_t c : {case_t{0, 1}, case_t{1, 0}, case_t{5, 0}}) {
        const uint16_t id = param_id(1, 3, PARAM_CODE_ON);
        param_values[id] = c.stored;
        // Drops writes left over from the round before, so the pending check below can only be met
        // by this tap.
        sync_cancel_all();
        QTest::mouseClick(ministrip_get_mute_btn(strip_of(1, 3)), Qt::LeftButton);
        EXPECT_EQ(param_get(id), c.written) << "stored " << c.stored;
        EXPECT_TRUE(sync_write_pending(id));
        // The page redraws from the model: M is lit exactly when the channel is off.
        EXPECT_EQ(ministrip_get_mute_btn(strip_of(1, 3))->isChecked(), c.written == 0);
    }
}

TEST_F(BriefFaderTest, SoloTapAndFaderMoveWrite)
{
    // The button is read after each tap as well as the word, because the page has to redraw S from
    // the model in both directions.
    QTest::mouseClick(ministrip_get_solo_btn(strip_of(3, 1)), Qt::LeftButton);
    EXPECT_TRUE(chan_level_is_active(param_get(param_id(3, 1, PARAM_CODE_SOLO))));
    EXPECT_TRUE(ministrip_get_solo_btn(strip_of(3, 1))->isChecked());
    QTest::mouseClick(ministrip_get_solo_btn(strip_of(3, 1)), Qt::LeftButton);
    EXPECT_FALSE(chan_level_is_active(param_get(param_id(3, 1, PARAM_CODE_SOLO))));
    EXPECT_FALSE(ministrip_get_solo_btn(strip_of(3, 1))->isChecked());

    ministrip_t *fx = strip_of(2, 1);
    fader_set_value(ministrip_get_fader(fx), -6.5f);
    // Sends the change that a drag would cause. The page converts the position to a raw level word
    // and queues it for the mixer.
    ministrip_get_fader(fx)->send_value_changed();
    const uint16_t id = param_id(2, 1, PARAM_CODE_LEVEL);
    EXPECT_EQ(param_get(id), value_float_to_raw(VALUE_KIND_FADER, -6.5));
    EXPECT_TRUE(sync_write_pending(id));
}

TEST_F(BriefFaderTest, NameTapOpensTheEditorAndOtherPartsDoNothing)
{
    // Calls the strip callback with part numbers that stand for no action. They must neither write
    // a parameter nor leave the mixing page.
    for (uint8_t part : {0, 5, 9, 255})
        brief_fader_strip_cb(strip_of(1, 0), part, rec);
    EXPECT_FALSE(bf_any_write_pending());
    EXPECT_TRUE(page_is_mixing());

    // Opening the tree in SetUp has already logged messages, so the log is emptied before the tap.
    standin_log_clear();
    QTest::mouseClick(ministrip_get_name_btn(strip_of(3, 4)), Qt::LeftButton);
    EXPECT_TRUE(page_is_edit_output());
    // The editor container gets the slot of AUX5, the bus base plus 4. It then opens the output
    // editor, which receives the index within the buses, 4, and not the slot.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{PAGE_ID_EDIT_CONT, CHAN_SLOT_BUS + 4},
                                                               {PAGE_ID_EDIT_OUTPUT, 4}};
    EXPECT_EQ(standin_messages(), expected);
}

TEST_F(BriefFaderTest, ChannelNamesAndEmptyNames)
{
    struct case_t {
        uint8_t type, index;
        const char *builtin;
    };
    for (const case_t c : {case_t{1, 4, "CH5"}, case_t{1, 24, "DIGI"}, case_t{3, 2, "AUX3"}, case_t{3, 8, "LEFT"},
                           case_t{2, 0, "FX1"}}) {
        const uint8_t slot = chan_slot_of(c.type, c.index);
        // The percent sign must come out as typed, so the name may not be used as a format string
        // on its way to the button.
        brief_fader_chan_name_changed(page, slot, "Vox 100%");
        EXPECT_EQ(name_of(strip_of(c.type, c.index)), "Vox 100%");
        brief_fader_chan_name_changed(page, slot, "");
        EXPECT_EQ(name_of(strip_of(c.type, c.index)), c.builtin);
    }
    // A slot without a strip renames nothing.
    const std::string right = name_of(strip_of(3, 9));
    // Both slots have -1 in the channel map. The handler has to stop there, as -1 would be an
    // index in front of the strip array.
    brief_fader_chan_name_changed(page, 40, "Drums");
    brief_fader_chan_name_changed(page, 17, "Drums");
    for (int32_t i = 0; i < rec->strip_count; ++i)
        EXPECT_NE(name_of(qobject_cast<ministrip_t *>(rec->strips[static_cast<size_t>(i)])), "Drums");
}

TEST_F(BriefFaderTest, HeaderSwitchesPagesAndNamesTheOther)
{
    // Builds the expected arrow with the same colouring as the header. The pictures are compared
    // as images, whose pixels can be compared directly.
    auto image_of = [](const char *rel) { return res_pixmap_recolor(res_path(rel), 0xFFFF, 255).toImage(); };
    auto *header = static_cast<widget_base_t *>(rec->header_box);
    // The header names the page that a tap leads to and not the one on view: while CH1-CH16 is
    // shown it reads STEREO-FX-AUX8, with the arrow pointing onward.
    EXPECT_EQ(rec->header_label->text().toStdString(), "STEREO-FX-AUX8");
    EXPECT_EQ(rec->header_img->pixmap().toImage(), image_of("res/common/img_next_page.png"));

    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), 1);
    EXPECT_EQ(rec->header_label->text().toStdString(), "CH1-CH16");
    EXPECT_EQ(rec->header_img->pixmap().toImage(), image_of("res/common/img_prev_page.png"));

    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), 0);
    EXPECT_EQ(rec->header_label->text().toStdString(), "STEREO-FX-AUX8");

    // The pager keeps its page while another page of the container is shown.
    QTest::mouseClick(header, Qt::LeftButton);
    // The message on the way back carries slot 0, which is CH1 on the first pager page. It must
    // not turn the pager back from the second.
    QWidget *brief = page->parentWidget()->parentWidget();
    page_root_show(brief, 0, PAGE_ID_BRIEF_CHANNEL, 0);
    page_root_show(brief, 0, PAGE_ID_BRIEF_FADER, 0);
    EXPECT_EQ(child_group_get_visible_index(rec->pager), 1);
}

} // namespace
