// Presses held while a modal overlay or dialog comes over the window: the lock screen (the
// mixer's lock state, the front panel's lock key), the password and factory-reset dialogs, the
// device list and the scene-file dialog. The held press ends as the overlay appears; whatever
// the finger still does until it lifts writes nothing, and once the overlay is gone a new press
// works as usual. A text being typed closes without committing.
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/dialogs/devlist.h"
#include "app/dialogs/lockdlg.h"
#include "app/dialogs/pwddlg.h"
#include "app/dialogs/resetdlg.h"
#include "app/model/chan.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/pages/mixing/brief_channel.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/surface.h"
#include "app/protocol/sync.h"
#include "app/ui/nav.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/widgets/fader.h"
#include "app/widgets/ovstrip.h"
#include "platform/linux/scnfile.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/find.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"
#include "tests/support/ui_fixture.h"

namespace {

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A frame as the link hands it over, through the dispatcher.
void receive(const frame_bytes_t &frame)
{
    sync_dispatch_frame(frame.data(), static_cast<int32_t>(frame.size()), 0);
    settle();
}

// The scene-file dialog on screen, or NULL.
QFileDialog *shown_file_dialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The device list's search during these tests: it sends nothing and finds nobody.
int no_search()
{
    return -1;
}

// One overlay: how it comes over the window, what shows it is there, and how it goes.
struct overlay_case_t {
    const char *name;
    std::function<void()> open;
    std::function<bool()> shown;
    std::function<void()> close;
};

// The overlays, each opened as the program opens it.
std::vector<overlay_case_t> overlay_cases()
{
    const auto visible_button = [](const char *text) {
        button_t *b = find_button(window_get(), text);
        return b && b->isVisible();
    };
    return {
        {"lock screen from the mixer's lock state",
         [] { receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 1}})); },
         [] { return is_ui_locked(); },
         [] { receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 0}})); }},
        {"lock screen from the front panel's lock key",
         [] { receive(pairs_frame(MSG_SURFACE_EVENT, {{SURFACE_ID_KEY, SURFACE_KEY_LOCK}})); },
         [] { return is_ui_locked(); }, [] { lockdlg_close(); }},
        {"password dialog", [] { pwddlg_open(shown_leaf_page()); },
         [] {
             QLabel *title = find_label(window_get(), "Change Password");
             return title && title->isVisible();
         },
         [] { pwddlg_close(); }},
        {"factory-reset dialog", [] { resetdlg_open(window_screen()); },
         [visible_button] { return visible_button("CANCEL"); }, [] { resetdlg_close(); }},
        {"device list", [] { devlist_open(); }, [] { return devlist_is_open(); },
         [] {
             QTest::mouseClick(find_button(window_get(), "Demo"), Qt::LeftButton);
             settle();
         }},
        {"scene-file dialog", [] { ASSERT_TRUE(scnfile_import_start()); },
         [] { return shown_file_dialog() != nullptr; },
         [] {
             if (QFileDialog *d = shown_file_dialog())
                 d->reject();
             settle();
         }},
    };
}

class PressModalTest : public program_pages_test_t {
protected:
    void SetUp() override
    {
        program_pages_test_t::SetUp();
        devlist_search_start = no_search;
    }
    void TearDown() override
    {
        devlist_search_start = discovery_start;
        textentry_close();
        program_pages_test_t::TearDown();
    }

    send_recorder_t sent;
};

TEST_F(PressModalTest, AnOverlayEndsTheHeldFaderAndNothingIsWrittenUntilTheRelease)
{
    const uint16_t ch6_level = param_id(CHAN_TYPE_INPUT, 5, INPUT_CODE_LEVEL);
    for (const overlay_case_t &c : overlay_cases()) {
        SCOPED_TRACE(c.name);
        page_open_layer_view(0);
        settle();
        fader_t *f = ovstrip_get_fader(page_record_get<brief_channel_t>(shown_leaf_page())->strips[5]);
        ASSERT_TRUE(f->isVisible());
        fader_set_value(f, -30.0f); // room to move up in every case
        const QPoint step(0, -10);
        QPoint at = fader_get_geometry(f).knob.center();
        QTest::mousePress(f, Qt::LeftButton, {}, at);
        at += step;
        QTest::mouseMove(f, at);
        ASSERT_TRUE(sync_write_pending(ch6_level)) << "the drag writes CH6's level";
        sync_cancel_all();

        c.open();
        settle();
        ASSERT_TRUE(c.shown()) << "the overlay is up";
        EXPECT_FALSE(fader_is_dragging(f)) << "the held press ended as the overlay appeared";
        const auto values = param_values;
        // The finger goes on with the button held, then lifts.
        for (int32_t i = 0; i < 4; ++i) {
            at += step;
            QTest::mouseMove(f, at);
        }
        QTest::mouseRelease(f, Qt::LeftButton, {}, at);
        settle();
        EXPECT_EQ(core_pending_writes(), std::vector<uint16_t>{}) << "nothing written after the overlay appeared";
        EXPECT_TRUE(param_values == values) << "nothing stored after the overlay appeared";

        c.close();
        settle();
        ASSERT_FALSE(c.shown()) << "the overlay is gone";
        // A new press works as usual.
        at = fader_get_geometry(f).knob.center();
        QTest::mousePress(f, Qt::LeftButton, {}, at);
        QTest::mouseMove(f, at + step);
        QTest::mouseRelease(f, Qt::LeftButton, {}, at + step);
        settle();
        EXPECT_TRUE(sync_write_pending(ch6_level)) << "a new press writes again";
        sync_cancel_all();
    }
}

} // namespace

// A text being typed when an overlay comes: the entry closes without committing, and nothing
// the keyboard does afterwards reaches it.
TEST_F(PressModalTest, AnOverlayClosesAnOpenTextEntryWithoutCommitting)
{
    static int32_t commits = 0;
    commits = 0;
    const auto count_commit = [](QWidget *, uint16_t, uint8_t, void *, const char *) { ++commits; };
    for (const overlay_case_t &c : overlay_cases()) {
        SCOPED_TRACE(c.name);
        page_open_layer_view(0);
        settle();
        QWidget *strip = page_record_get<brief_channel_t>(shown_leaf_page())->strips[5];
        textentry_open(count_commit, nullptr, strip, 0xFFFF, TEXTENTRY_FLAG_TAP_COMMITS, nullptr, "CH6");
        ASSERT_TRUE(textentry_is_open());
        QLineEdit *edit = find_visible_line_edit(window_get());
        ASSERT_NE(edit, nullptr);

        c.open();
        settle();
        ASSERT_TRUE(c.shown());
        EXPECT_FALSE(textentry_is_open()) << "the entry closed as the overlay appeared";
        EXPECT_FALSE(edit->isVisible());
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(commits, 0) << "nothing committed";
        c.close();
        settle();
    }
}
