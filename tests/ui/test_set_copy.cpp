// set_copy: the channel copiers (which words they copy, which they leave alone, stereo pairs,
// LEFT onto RIGHT, memberships, the busy flag) and the copy page (texts, target taps, the
// COPY buttons, the refusal while busy, the status texts) with a rendering for review.
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/system/set_copy.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/ui_hooks.h"
#include "app/widgets/button.h"
#include "platform/linux/window.h"

namespace {

std::vector<uint16_t> sc_notified;
std::vector<uint16_t> sc_fed;

void sc_record_param(uint16_t id, uint16_t, uint8_t)
{
    sc_notified.push_back(id);
}

void sc_record_level(uint8_t chan_type, uint8_t index, float)
{
    sc_fed.push_back(static_cast<uint16_t>(chan_type << 8 | index));
}

bool sc_pending(uint16_t id)
{
    return sync_bit_test(sync_write_bits, id);
}

class SetCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        sync_cancel_all();
        sync_read_bits.fill(0);
        copy_busy = false;
        sc_notified.clear();
        sc_fed.clear();
        saved_events = model_events();
        model_events_t events = saved_events;
        events.param_changed = sc_record_param;
        events.level_changed = sc_record_level;
        model_events_install(&events);
    }
    void TearDown() override
    {
        delete parent;
        model_events_install(&saved_events);
        copy_busy = false;
        sync_cancel_all();
        page_registry_init();
    }

    // Gives every code of a channel a distinct stored value (marks nothing).
    static void fill(uint8_t type, uint8_t index, int32_t first, int32_t last, uint16_t base)
    {
        for (int32_t code = first; code <= last; ++code) {
            const param_id_t id = param_id(type, index, static_cast<uint8_t>(code));
            if (own(id, type, index, static_cast<uint8_t>(code)))
                param_store(id, static_cast<uint16_t>(base + code));
        }
    }

    // The identifier is the channel's own word for the code.
    static bool own(param_id_t id, uint8_t type, uint8_t index, uint8_t code)
    {
        return id != PARAM_ID_INVALID && param_chan_type(id) == type && param_chan_index(id) == index &&
               param_code(id) == code;
    }

    set_copy_t *show()
    {
        page_registry_init();
        EXPECT_TRUE(page_register(&set_copy_page_desc));
        parent = ui_box_create(window_screen());
        ui_set_box(parent, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        parent->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        parent->show();
        const int32_t ids[] = {PAGE_ID_SET_COPY};
        QWidget *container = page_container_create(parent, ids, 1);
        page_container_show(container, PAGE_ID_SET_COPY, PAGE_ARG_NONE);
        return page_record_get<set_copy_t>(page_container_get_current_obj(container));
    }
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

    model_events_t saved_events{};
    QWidget *parent = nullptr;
};

// Copies every code of the range and nothing outside it, for each of the three copiers.
TEST_F(SetCopyTest, CopiersWriteTheirCodesAndNothingElse)
{
    struct case_t {
        void (*copier)(uint8_t, uint8_t);
        uint8_t type, dest, src;
        int32_t first, last;
    };
    const case_t cases[] = {
        {set_copy_input_channel, CHAN_TYPE_INPUT, 3, 0, 0, 61},
        {set_copy_output_bus, CHAN_TYPE_BUS, 5, 1, 62, 170},
        {set_copy_fx_return, CHAN_TYPE_FX, 1, 0, 171, 216},
    };
    for (const case_t &c : cases) {
        sync_cancel_all();
        copy_busy = false;
        fill(c.type, c.src, c.first, c.last, 300);
        fill(c.type, c.dest, 0, 233, 2000);
        c.copier(c.dest, c.src);
        EXPECT_TRUE(copy_busy);
        int32_t copied = 0;
        for (int32_t code = 0; code <= 233; ++code) {
            const auto k = static_cast<uint8_t>(code);
            const param_id_t target = param_id(c.type, c.dest, k);
            const param_id_t source = param_id(c.type, c.src, k);
            if (code >= c.first && code <= c.last) {
                ++copied;
                EXPECT_EQ(param_get(target), param_get(source)) << int(c.type) << " code " << code;
                EXPECT_TRUE(sc_pending(target)) << int(c.type) << " code " << code;
                EXPECT_FALSE(sc_pending(source)) << int(c.type) << " code " << code;
            } else if (own(target, c.type, c.dest, k)) {
                EXPECT_EQ(param_get(target), 2000 + code) << int(c.type) << " code " << code;
                EXPECT_FALSE(sc_pending(target)) << int(c.type) << " code " << code;
            }
        }
        EXPECT_EQ(copied, c.last - c.first + 1);
    }
}

TEST_F(SetCopyTest, SameChannelCopiesNothing)
{
    set_copy_input_channel(2, 2);
    set_copy_output_bus(4, 4);
    set_copy_fx_return(1, 1);
    EXPECT_FALSE(copy_busy);
    EXPECT_EQ(sync_write_any, 0);
    for (uint32_t word : sync_write_bits)
        EXPECT_EQ(word, 0u);
}

TEST_F(SetCopyTest, LinkedPairsAndThePan)
{
    const param_id_t pan5 = param_id(CHAN_TYPE_INPUT, 5, 11);
    const param_id_t pan4 = param_id(CHAN_TYPE_INPUT, 4, 11);
    chan_input_link_set(4, 1);
    sync_cancel_all();
    fill(CHAN_TYPE_INPUT, 2, 0, 61, 300);
    param_store(pan4, 0);
    param_store(pan5, 200);

    // The two halves of a linked pair: nothing at all.
    set_copy_input_channel(5, 4);
    EXPECT_FALSE(copy_busy);
    for (uint32_t word : sync_write_bits)
        EXPECT_EQ(word, 0u);

    // Another channel onto a linked half: everything but the pan, mirrored to the partner.
    set_copy_input_channel(5, 2);
    EXPECT_TRUE(copy_busy);
    EXPECT_EQ(param_get(pan5), 200);
    EXPECT_EQ(param_get(pan4), 0);
    EXPECT_FALSE(sc_pending(pan5));
    const param_id_t gain5 = param_id(CHAN_TYPE_INPUT, 5, 0);
    EXPECT_EQ(param_get(gain5), param_get(param_id(CHAN_TYPE_INPUT, 2, 0)));
    EXPECT_TRUE(sc_pending(gain5));

    // Unlinked: the pan goes along.
    chan_input_link_set(4, 0);
    set_copy_input_channel(5, 2);
    EXPECT_EQ(param_get(pan5), param_get(param_id(CHAN_TYPE_INPUT, 2, 11)));
}

TEST_F(SetCopyTest, LeftOntoRightTakesTheBalanceAndClearsRightsOwnQuietly)
{
    const uint8_t left = chan_main_left();
    const uint8_t right = chan_main_right();
    const param_id_t left74 = param_id(CHAN_TYPE_BUS, left, 74);
    const param_id_t right74 = param_id(CHAN_TYPE_BUS, right, 74);
    const param_id_t right75 = param_id(CHAN_TYPE_BUS, right, 75);
    EXPECT_EQ(left74, 2560);
    EXPECT_EQ(right74, 2669);
    EXPECT_EQ(right75, 2670);
    param_store(left74, 77);
    param_store(param_id(CHAN_TYPE_BUS, left, 75), 55);
    param_store(right74, 99);
    set_copy_output_bus(right, left);
    EXPECT_EQ(param_get(right75), 77);
    EXPECT_EQ(param_get(right74), 0);
    EXPECT_TRUE(sc_pending(right74));
    EXPECT_TRUE(sc_pending(right75));
    EXPECT_EQ(std::count(sc_notified.begin(), sc_notified.end(), right74), 0);
    EXPECT_GT(std::count(sc_notified.begin(), sc_notified.end(), right75), 0);

    // Other bus pairs copy both codes straight.
    param_store(param_id(CHAN_TYPE_BUS, 1, 74), 11);
    param_store(param_id(CHAN_TYPE_BUS, 1, 75), 22);
    set_copy_output_bus(2, 1);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 2, 74)), 11);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 2, 75)), 22);
}

TEST_F(SetCopyTest, MembershipsFollowTheSourceAndFxReturnsHaveNone)
{
    struct case_t {
        void (*copier)(uint8_t, uint8_t);
        uint8_t type, dest, src;
        bool memberships;
    };
    const case_t cases[] = {
        {set_copy_input_channel, CHAN_TYPE_INPUT, 7, 6, true},
        {set_copy_output_bus, CHAN_TYPE_BUS, 3, 2, true},
        {set_copy_fx_return, CHAN_TYPE_FX, 1, 0, false},
    };
    for (const case_t &c : cases) {
        const int32_t s = chan_slot_of(c.type, c.src);
        const int32_t d = chan_slot_of(c.type, c.dest);
        for (uint8_t g = 0; g < 4; ++g) {
            const uint8_t on = g % 2;
            chan_mute_member_set(g, s, on);
            chan_mute_member_set(g, d, !on);
            chan_phantom_member_set(g, s, !on);
            chan_phantom_member_set(g, d, on);
            chan_dca_member_set(g, s, on);
            chan_dca_member_set(g, d, !on);
        }
        c.copier(c.dest, c.src);
        for (uint8_t g = 0; g < 4; ++g) {
            if (c.memberships) {
                EXPECT_EQ(chan_mute_member_get(g, d), chan_mute_member_get(g, s)) << int(c.type) << " " << int(g);
                EXPECT_EQ(chan_phantom_member_get(g, d), chan_phantom_member_get(g, s)) << int(c.type);
                EXPECT_EQ(chan_dca_member_get(g, d), chan_dca_member_get(g, s)) << int(c.type);
            } else {
                EXPECT_NE(chan_mute_member_get(g, d), chan_mute_member_get(g, s)) << int(c.type);
            }
        }
    }
}

TEST_F(SetCopyTest, FaderWordsAreFedToTheNavbarAndDrainingClearsBusy)
{
    set_copy_output_bus(6, 0);
    std::vector<uint16_t> expected;
    for (int32_t code = 62; code <= 170; ++code) {
        const param_id_t id = param_id(CHAN_TYPE_BUS, 6, static_cast<uint8_t>(code));
        if (id != PARAM_ID_INVALID && param_kind(id) == VALUE_KIND_FADER)
            expected.push_back(static_cast<uint16_t>(CHAN_TYPE_BUS << 8 | 6));
    }
    ASSERT_FALSE(expected.empty());
    // param_set's notification feeds the navbar once, the copier once more after the write.
    EXPECT_EQ(sc_fed.size(), 2 * expected.size());
    for (uint16_t fed : sc_fed)
        EXPECT_EQ(fed, CHAN_TYPE_BUS << 8 | 6);
    EXPECT_TRUE(copy_busy);
    set_copy_writes_drained();
    EXPECT_FALSE(copy_busy);
}

TEST_F(SetCopyTest, EnterSetsTextsNamesAndRequestsTheWord)
{
    set_copy_t *rec = show();
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(sync_bit_test(sync_read_bits, SET_COPY_REQUEST_ID));
    EXPECT_EQ(rec->in_title->text().toStdString(), "INPUT CHANNELS");
    EXPECT_EQ(rec->out_title->text().toStdString(), "OUTPUT CHANNELS");
    EXPECT_EQ(rec->in_src_caption->text().toStdString(), "SOURCE");
    EXPECT_EQ(rec->out_tgt_caption->text().toStdString(), "TARGET");
    EXPECT_EQ(std::string(button_get_text(rec->in_copy)), "COPY");
    ASSERT_EQ(rec->in_src->count(), SET_COPY_INPUT_TARGETS);
    ASSERT_EQ(rec->out_src->count(), SET_COPY_OUTPUT_TARGETS);
    for (int32_t i = 0; i < SET_COPY_INPUT_TARGETS; ++i) {
        const std::string name = chan_name(CHAN_TYPE_INPUT, static_cast<uint8_t>(i));
        EXPECT_EQ(rec->in_src->itemText(i).toStdString(), name);
        EXPECT_EQ(std::string(button_get_text(rec->in_targets[static_cast<size_t>(i)])), name);
    }
    for (int32_t i = 0; i < SET_COPY_OUTPUT_TARGETS; ++i)
        EXPECT_EQ(rec->out_src->itemText(i).toStdString(), chan_name(CHAN_TYPE_BUS, static_cast<uint8_t>(i)));
}

TEST_F(SetCopyTest, CopyButtonCopiesOntoTheCheckedTargetsOnly)
{
    set_copy_t *rec = show();
    ASSERT_NE(rec, nullptr);
    const auto gain = [](uint8_t ch) { return param_id(CHAN_TYPE_INPUT, ch, 0); };
    param_store(gain(2), 123);

    // Only the source checked: nothing.
    rec->in_src->setCurrentIndex(2);
    tap(rec->in_targets[2]);
    EXPECT_TRUE(ui_is_checked(rec->in_targets[2]));
    tap(rec->in_copy);
    EXPECT_FALSE(copy_busy);
    EXPECT_TRUE(rec->in_status->text().isEmpty());

    // The source and two others: onto the others.
    tap(rec->in_targets[9]);
    tap(rec->in_targets[12]);
    tap(rec->in_copy);
    EXPECT_TRUE(copy_busy);
    EXPECT_EQ(param_get(gain(9)), 123);
    EXPECT_EQ(param_get(gain(12)), 123);
    EXPECT_NE(param_get(gain(11)), 123);
    EXPECT_FALSE(sc_pending(gain(2)));
    EXPECT_EQ(rec->in_status->text().toStdString(), "COPYING...");
    EXPECT_TRUE(ui_is_checked(rec->in_targets[9])) << "targets stay checked";
    ASSERT_NE(rec->wait_timer, nullptr);
    EXPECT_EQ(rec->wait_timer->interval(), SET_COPY_WAIT_MS);

    // Busy: a second COPY is ignored.
    param_store(gain(2), 124);
    tap(rec->in_copy);
    EXPECT_EQ(param_get(gain(9)), 123);

    // The wait timer waits for the drain, then shows the confirmation, then clears.
    set_copy_wait_timer_cb(rec, rec->in_status);
    EXPECT_EQ(rec->in_status->text().toStdString(), "COPYING...");
    set_copy_writes_drained();
    set_copy_wait_timer_cb(rec, rec->in_status);
    EXPECT_EQ(rec->wait_timer, nullptr);
    EXPECT_EQ(rec->in_status->text().toStdString(), "COPY FINISHED!");
    EXPECT_EQ(rec->in_status->palette().color(QPalette::WindowText), ui_color(0x07E0));
    EXPECT_TRUE(QTest::qWaitFor([rec] { return rec->in_status->text().isEmpty(); }, 3000));
}

TEST_F(SetCopyTest, OutputSectionCopiesBuses)
{
    set_copy_t *rec = show();
    ASSERT_NE(rec, nullptr);
    const param_id_t src = param_id(CHAN_TYPE_BUS, 4, 62);
    param_store(src, 321);
    rec->out_src->setCurrentIndex(4);
    tap(rec->out_targets[0]);
    tap(rec->out_targets[7]);
    tap(rec->out_copy);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 0, 62)), 321);
    EXPECT_EQ(param_get(param_id(CHAN_TYPE_BUS, 7, 62)), 321);
    EXPECT_NE(param_get(param_id(CHAN_TYPE_BUS, 3, 62)), 321);
    EXPECT_EQ(rec->out_status->text().toStdString(), "COPYING...");
    EXPECT_TRUE(rec->in_status->text().isEmpty());
}

TEST_F(SetCopyTest, LinkedInputTogglesMoveTogether)
{
    chan_input_link_set(6, 1);
    set_copy_t *rec = show();
    ASSERT_NE(rec, nullptr);
    tap(rec->in_targets[7]);
    EXPECT_TRUE(ui_is_checked(rec->in_targets[6]));
    EXPECT_TRUE(ui_is_checked(rec->in_targets[7]));
    tap(rec->in_targets[6]);
    EXPECT_FALSE(ui_is_checked(rec->in_targets[6]));
    EXPECT_FALSE(ui_is_checked(rec->in_targets[7]));
    tap(rec->in_targets[8]);
    EXPECT_TRUE(ui_is_checked(rec->in_targets[8]));
    EXPECT_FALSE(ui_is_checked(rec->in_targets[9])) << "unlinked pair";
    chan_input_link_set(6, 0);
}

TEST_F(SetCopyTest, TargetsBecomeSquareAndRender)
{
    set_copy_t *rec = show();
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [rec] {
            return !rec->square_timer && rec->in_targets[0]->height() == rec->in_targets[0]->width() &&
                   rec->out_targets[0]->height() == rec->out_targets[0]->width();
        },
        3000));
    EXPECT_LE(rec->in_targets[0]->width(), 96);
    EXPECT_EQ(rec->in_targets[15]->height(), rec->in_targets[0]->width());
    tap(rec->in_targets[3]);
    tap(rec->out_targets[1]);
}

} // namespace
