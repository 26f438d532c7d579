// set_copy: the copy page (texts, target taps, the COPY buttons, the refusal while the copiers
// are busy, the status texts) with a rendering for review.
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/chan.h"
#include "app/model/chan_copier.h"
#include "app/model/group.h"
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
#include "app/widgets/button.h"
#include "platform/linux/window.h"

namespace {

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
    }
    void TearDown() override
    {
        delete parent;
        copy_busy = false;
        sync_cancel_all();
        page_registry_init();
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

    QWidget *parent = nullptr;
};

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
