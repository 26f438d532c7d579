// factory_mode and set_demo: the levels and sends the two service buttons write (quietly,
// flags cleared, in order, again on a second press) and the demo frames the other page sends.
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/crc16.h"
#include "app/model/chan.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/pages/system/factory_mode.h"
#include "app/pages/system/set_demo.h"
#include "app/protocol/frame.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"
#include "tests/support/send_recorder.h"

namespace {

// Presses the buttons of two service pages inside a page container and checks what reaches the
// parameter store, the write queue and the recorded frames. The fixture builds default values,
// swaps the parameter-changed event for a recorder that fills this list, and registers both pages
// before it creates the container. The level test compares store and queue with a computed list of
// identifiers and empties the queue before each tap. The demo test compares whole frames. Events,
// page registry and queue outlive a test, so teardown resets them.
std::vector<uint16_t> fm_notified;

void fm_record_param(uint16_t id, uint16_t, uint8_t)
{
    fm_notified.push_back(id);
}

// The expected identifiers in write order.
std::vector<uint16_t> fm_expected_ids()
{
    std::vector<uint16_t> ids;
    const auto add = [&ids](uint8_t type, uint8_t index, std::initializer_list<uint8_t> codes) {
        for (uint8_t code : codes)
            ids.push_back(param_id(type, index, code));
    };
    for (uint8_t i = 0; i < 26; ++i)
        add(CHAN_TYPE_INPUT, i, {234, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26});
    for (uint8_t i = 0; i < 2; ++i)
        add(CHAN_TYPE_FX, i, {234, 173, 174, 175, 176, 177, 178, 179, 180});
    for (uint8_t i = 0; i < 8; ++i)
        add(CHAN_TYPE_BUS, i, {234});
    for (uint8_t i = 0; i < 4; ++i)
        add(CHAN_TYPE_DCA, i, {234});
    add(CHAN_TYPE_BUS, chan_main_left(), {234});
    add(CHAN_TYPE_BUS, chan_main_right(), {234});
    return ids;
}

class FactoryModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        sync_cancel_all();
        fm_notified.clear();
        // The saved copy supplies the other handlers, so param_changed is the one entry that
        // differs while a test runs.
        saved_events = model_events();
        model_events_t events = saved_events;
        events.param_changed = fm_record_param;
        model_events_install(&events);
        page_registry_init();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a
        // page unregistered.
        ASSERT_TRUE(page_register(&factory_mode_page_desc));
        ASSERT_TRUE(page_register(&set_demo_page_desc));
        parent = ui_box_create(window_screen());
        ui_set_box(parent, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        parent->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        parent->show();
        const int32_t ids[] = {PAGE_ID_FACTORY_MODE, PAGE_ID_SET_DEMO};
        container = page_container_create(parent, ids, 2);
    }
    void TearDown() override
    {
        // The widgets go first, while the events and page registry they were created with are
        // still in place.
        delete parent;
        model_events_install(&saved_events);
        page_registry_init();
        sync_cancel_all();
    }
    QWidget *show(int32_t id)
    {
        page_container_show(container, id, PAGE_ARG_NONE);
        return page_container_get_current_obj(container);
    }
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }
    static int32_t pending_count()
    {
        int32_t n = 0;
        // The counter is wider than an identifier: a uint16_t would wrap and never end the loop if
        // PARAM_COUNT were 65536.
        for (int32_t id = 0; id < PARAM_COUNT; ++id)
            n += sync_write_pending(static_cast<uint16_t>(id)) ? 1 : 0;
        return n;
    }

    model_events_t saved_events{};
    // As a member it exists before SetUp runs, so a frame sent while a page is built or opened
    // would show up in the comparison too.
    send_recorder_t recorder;
    QWidget *parent = nullptr;
    QWidget *container = nullptr;
};

TEST_F(FactoryModeTest, ButtonsWriteEveryLevelAndSendQuietly)
{
    QWidget *page = show(PAGE_ID_FACTORY_MODE);
    QWidget *open_btn = find_button(page, "打开所有音量");
    QWidget *close_btn = find_button(page, "关闭所有音量");
    ASSERT_NE(open_btn, nullptr);
    ASSERT_NE(close_btn, nullptr);
    const std::vector<uint16_t> ids = fm_expected_ids();
    // 26 inputs x 11 codes + 2 FX x 9 codes + 8 buses + 4 DCAs + 2 main sides = 286 + 18 + 8 + 4 +
    // 2 = 318. A code added to the list above changes this number.
    ASSERT_EQ(ids.size(), 318u);
    for (uint16_t id : ids)
        ASSERT_NE(id, PARAM_ID_INVALID);

    // Flags held in the words (send off, tap) are cleared too.
    const uint16_t send0 = param_id(CHAN_TYPE_INPUT, 0, 13);
    // The low part holds 300, a level that neither button writes, so the word has to change for
    // both the level and the flags.
    param_store(send0, 0xC000 | 300);
    const uint16_t other = param_id(CHAN_TYPE_INPUT, 0, 0); // the gain is left alone
    const uint16_t other_before = param_get(other);

    struct case_t {
        QWidget *btn;
        uint16_t value;
    };
    // Closing twice covers the press that changes no value: the levels are already 0, yet each
    // write must be queued again.
    for (const case_t &c : {case_t{open_btn, 1200}, case_t{close_btn, 0}, case_t{close_btn, 0}}) {
        // Without this, writes left from the press before would satisfy the pending check.
        sync_cancel_all();
        tap(c.btn);
        for (uint16_t id : ids) {
            EXPECT_EQ(param_get(id), c.value) << id;
            EXPECT_TRUE(sync_write_pending(id)) << id;
        }
        // Together with the loop above, the equal count shows that nothing outside the list was
        // queued and that the list holds no identifier twice.
        EXPECT_EQ(pending_count(), static_cast<int32_t>(ids.size()));
        EXPECT_EQ(param_get(other), other_before);
    }
    EXPECT_TRUE(fm_notified.empty()) << "no page is told";
}

TEST_F(FactoryModeTest, DemoButtonsSendTheirFrames)
{
    QWidget *page = show(PAGE_ID_SET_DEMO);
    // Each button shows its text in a label of its own.
    const QLabel *start_label = find_label(page, "Demo Start");
    const QLabel *stop_label = find_label(page, "Demo Stop");
    ASSERT_NE(start_label, nullptr);
    ASSERT_NE(stop_label, nullptr);
    QWidget *start_btn = start_label->parentWidget();
    QWidget *stop_btn = stop_label->parentWidget();
    // A label placed straight on the page would have the page as its parent, and the tap would
    // then land in the middle of the page instead of on a button.
    ASSERT_NE(start_btn, page);
    ASSERT_NE(stop_btn, page);
    // The checksum covers the first 7 bytes and is stored high byte first: 0xFC, 0xC7 reads as
    // 0xFCC7.
    for (const set_demo_frame_t *f : {&SET_DEMO_START_FRAME, &SET_DEMO_STOP_FRAME})
        EXPECT_EQ(frame_crc16(f->data(), 7), (*f)[7] << 8 | (*f)[8]);
    tap(start_btn);
    tap(stop_btn);
    // The second start must produce a full frame again, equal to the first.
    tap(start_btn);
    const std::vector<std::vector<uint8_t>> expected = {
        {0x80, 0x07, 0x26, 0x13, 0x01, 0x00, 0x00, 0xFC, 0xC7},
        {0x80, 0x07, 0x26, 0x13, 0x00, 0x00, 0x00, 0x3C, 0x96},
        {0x80, 0x07, 0x26, 0x13, 0x01, 0x00, 0x00, 0xFC, 0xC7},
    };
    EXPECT_EQ(recorder.frames(), expected);
    // The demo frames go out without leaving a parameter write in the queue.
    EXPECT_EQ(pending_count(), 0);
}

} // namespace
