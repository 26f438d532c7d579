// Presses held while a modal overlay or dialog comes over the window: the lock screen (the
// mixer's lock state, the front panel's lock key), the password and factory-reset dialogs, the
// device list and the scene-file dialog. The held press ends as the overlay appears; whatever
// the finger still does until it lifts writes nothing, and once the overlay is gone a new press
// works as usual. A text being typed closes without committing, and a scene-file dialog (a
// window of its own) closes as if cancelled; a text being typed into an overlay's own field
// closes uncommitted as the overlay goes. The lock keeps every scene-file transfer from the
// mixer (a dialog open, an import or export under way, a file read as the lock comes) and every
// scene call and save it has not answered; what it stopped is told below the lock screen's
// controls.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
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
#include "app/pages/system/scene_xfer.h"
#include "app/pages/system/set_scene.h"
#include "app/pages/system/setting.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/surface.h"
#include "app/protocol/sync.h"
#include "app/ui/nav.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/widgets/fader.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/secret_field.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/posix/scnfile_scramble.h"
#include "platform/linux/scnfile.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/find.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/scene_test_support.h"

namespace {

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
         [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 1}})); },
         [] { return is_ui_locked(); },
         [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 0}})); }},
        {"lock screen from the front panel's lock key",
         [] { ui_receive(pairs_frame(MSG_SURFACE_EVENT, {{SURFACE_ID_KEY, SURFACE_KEY_LOCK}})); },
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
             ui_settle();
         }},
        {"scene-file dialog", [] { ASSERT_TRUE(scnfile_import_start()); },
         [] { return shown_file_dialog() != nullptr; },
         [] {
             if (QFileDialog *d = shown_file_dialog())
                 d->reject();
             ui_settle();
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
        ui_settle();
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
        ui_settle();
        ASSERT_TRUE(c.shown()) << "the overlay is up";
        EXPECT_FALSE(fader_is_dragging(f)) << "the held press ended as the overlay appeared";
        const auto values = param_values;
        // The finger goes on with the button held, then lifts.
        for (int32_t i = 0; i < 4; ++i) {
            at += step;
            QTest::mouseMove(f, at);
        }
        QTest::mouseRelease(f, Qt::LeftButton, {}, at);
        ui_settle();
        EXPECT_EQ(core_pending_writes(), std::vector<uint16_t>{}) << "nothing written after the overlay appeared";
        EXPECT_TRUE(param_values == values) << "nothing stored after the overlay appeared";

        c.close();
        ui_settle();
        ASSERT_FALSE(c.shown()) << "the overlay is gone";
        // A new press works as usual.
        at = fader_get_geometry(f).knob.center();
        QTest::mousePress(f, Qt::LeftButton, {}, at);
        QTest::mouseMove(f, at + step);
        QTest::mouseRelease(f, Qt::LeftButton, {}, at + step);
        ui_settle();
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
        ui_settle();
        QWidget *strip = page_record_get<brief_channel_t>(shown_leaf_page())->strips[5];
        textentry_open(count_commit, nullptr, strip, 0xFFFF, TEXTENTRY_FLAG_TAP_COMMITS, nullptr, "CH6");
        ASSERT_TRUE(textentry_is_open());
        QLineEdit *edit = find_visible_line_edit(window_get());
        ASSERT_NE(edit, nullptr);

        c.open();
        ui_settle();
        ASSERT_TRUE(c.shown());
        EXPECT_FALSE(textentry_is_open()) << "the entry closed as the overlay appeared";
        EXPECT_FALSE(edit->isVisible());
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(commits, 0) << "nothing committed";
        c.close();
        ui_settle();
    }
}

// Any modal overlay that comes while a scene-file dialog is shown closes the dialog as if
// cancelled: the dialog, a window of its own, would otherwise stay above the overlay and go on
// working.
TEST_F(PressModalTest, AnOverlayClosesAShownSceneFileDialogAsCancelled)
{
    for (const overlay_case_t &c : overlay_cases()) {
        if (std::string_view(c.name) == "scene-file dialog")
            continue; // a second dialog is refused while one is shown
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(scnfile_export_start("{}"));
        ASSERT_NE(shown_file_dialog(), nullptr) << "the dialog's own cover leaves it open";

        c.open();
        ui_settle();
        ASSERT_TRUE(c.shown());
        EXPECT_EQ(shown_file_dialog(), nullptr) << "the dialog closed as the overlay appeared";
        EXPECT_FALSE(scnfile_busy()) << "as if cancelled: the transfer is over";
        c.close();
        ui_settle();
        ASSERT_TRUE(scnfile_import_start()) << "nothing of the closed dialog is left";
        shown_file_dialog()->reject();
        ui_settle();
    }
}

// The keyboard's focus on a page's control (the player's source) as each overlay comes: it moves
// onto the overlay, the keys reach the control no more, and it comes back to the control once the
// overlay is gone, hidden or deleted.
TEST_F(PressModalTest, TheKeyboardFocusMovesOntoEachOverlayAndComesBackWhenItGoes)
{
    page_open_player(0);
    ui_settle();
    QComboBox *source = nullptr;
    for (QComboBox *box : window_get()->findChildren<QComboBox *>())
        if (box->isVisible())
            source = box;
    ASSERT_NE(source, nullptr);
    for (const overlay_case_t &c : overlay_cases()) {
        SCOPED_TRACE(c.name);
        source->setFocus(Qt::MouseFocusReason);
        const int chosen = source->currentIndex();
        c.open();
        ui_settle();
        ASSERT_TRUE(c.shown());
        EXPECT_NE(window_get()->focusWidget(), source) << "the focus left the page";
        QTest::keyClick(window_get()->windowHandle(), Qt::Key_Down);
        QTest::keyClick(source, Qt::Key_Down);
        EXPECT_EQ(source->currentIndex(), chosen) << "no key reached the page";
        c.close();
        ui_settle();
        ASSERT_FALSE(c.shown());
        EXPECT_EQ(window_get()->focusWidget(), source) << "the focus came back";
    }
}

// An overlay that goes by itself while its own field is being typed in (the mixer unlocked from
// the panel or another screen; the password dialog closed by the mixer's answer): the entry
// closes without committing, and nothing typed reaches the hidden dialog afterwards.
TEST_F(PressModalTest, AnOverlayThatGoesClosesTheEntryOfItsFieldUncommitted)
{
    struct field_case_t {
        const char *name;
        std::function<void()> open;
        std::function<void()> go;
    };
    const field_case_t cases[] = {
        {"lock screen, unlocked by the mixer", [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 1}})); },
         [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 0}})); }},
        {"password dialog, closed by the mixer's answer", [] { pwddlg_open(shown_leaf_page()); },
         [] { pwddlg_close(); }},
    };
    for (const field_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        page_open_layer_view(0);
        ui_settle();
        c.open();
        ui_settle();
        secret_field_t *field = nullptr;
        for (secret_field_t *f : window_get()->findChildren<secret_field_t *>())
            if (f->isVisible() && !field)
                field = f;
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ui_settle();
        ASSERT_TRUE(textentry_is_open());
        QLineEdit *edit = find_visible_line_edit(window_get());
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "abc");

        c.go();
        ASSERT_FALSE(field->isVisible()) << "the overlay is gone";
        EXPECT_FALSE(textentry_is_open()) << "the entry closed with its overlay";
        EXPECT_FALSE(edit->isVisible()) << "nothing of it stays over the page";
        EXPECT_FALSE(textentry_get_catcher()->isVisible()) << "a tap on the page reaches the page";
        QTest::keyClick(edit, Qt::Key_Return);
        ui_settle();
        EXPECT_TRUE(field->text().isEmpty()) << "nothing committed into the hidden dialog";
        textentry_close();
    }
}

namespace {

constexpr uint8_t LOCK_TEST_SCENE = 3;
constexpr uint32_t LOCK_TEST_RUN_MS = 4000; // beyond the transfers' 3 s time-out
constexpr uint16_t LOCK_TEST_UNDER_WAY = 600; // values written or read before the lock (ten blocks)

// The frames of a scene transfer (scene data, texts and name, read or written, and the commit)
// among those sent from index from on.
size_t transfer_frames(const send_recorder_t &sent, size_t from)
{
    size_t n = 0;
    for (size_t i = from; i < sent.frames().size(); ++i) {
        switch (sent.frames()[i][2]) {
        case MSG_XFER_DATA_READ:
        case MSG_XFER_DATA_WRITE:
        case MSG_XFER_TEXT_READ:
        case MSG_XFER_TEXT_WRITE:
        case MSG_XFER_NAME_READ:
        case MSG_XFER_NAME_WRITE:
        case MSG_XFER_COMMIT:
            ++n;
            break;
        default:
            break;
        }
    }
    return n;
}

// Whether a label showing text is on screen.
bool label_shown(const char *text)
{
    for (QLabel *l : window_get()->findChildren<QLabel *>())
        if (l->isVisible() && l->text() == QString::fromUtf8(text))
            return true;
    return false;
}

// Whether a tap on the lock screen's Unlock button reaches it: nothing lies above the lock screen.
bool lock_screen_on_top()
{
    button_t *unlock = find_button(window_get(), "Unlock");
    if (!unlock || !unlock->isVisible())
        return false;
    const QWidget *at = window_get()->childAt(unlock->mapTo(window_get(), unlock->rect().center()));
    return at && (at == unlock || unlock->isAncestorOf(at));
}

// Whether the toast showing text leaves the lock screen's password field and Unlock button
// uncovered.
bool toast_clear_of_lock_screen(const char *text)
{
    const auto rect_in_window = [](const QWidget *w) { return QRect(w->mapTo(window_get(), QPoint()), w->size()); };
    button_t *unlock = find_button(window_get(), "Unlock");
    const QLabel *toast = nullptr;
    for (QLabel *l : window_get()->findChildren<QLabel *>())
        if (l->isVisible() && l->text() == QString::fromUtf8(text))
            toast = l;
    const secret_field_t *field = nullptr;
    for (secret_field_t *f : window_get()->findChildren<secret_field_t *>())
        if (f->isVisible())
            field = f;
    if (!unlock || !unlock->isVisible() || !toast || !field)
        return false;
    const QRect box = rect_in_window(toast);
    return !box.intersects(rect_in_window(unlock)) && !box.intersects(rect_in_window(field)) &&
           window_get()->rect().contains(box);
}

// Scene-file transfers when the mixer locks, on the scene page with scene 3 chosen; the mixer
// answers every transfer request at once, on the program's tick. Public: the cases' steps use it.
class SceneLockTest : public PressModalTest {
public:
    void SetUp() override
    {
        PressModalTest::SetUp();
        scene_test::now = 500000;
        scene_test::replies.clear();
        scene_test::mixer_answers = true;
        plat_tick_set_source(scene_test::tick);
        ASSERT_FALSE(folder.path().empty());
        for (size_t i = 0; i < scene_xfer_values.size(); ++i)
            scene_xfer_values[i] = static_cast<uint16_t>(i);
        doc = scene_xfer_doc_build(LOCK_TEST_SCENE);
        const std::string file = folder.path() + "/scene.scn";
        ASSERT_EQ(scnfile_write_file(file.c_str(), doc.data(), doc.size()), SCNFILE_IO_OK);

        page_open_setting();
        ui_settle();
        ASSERT_NE(setting_get_rec(), nullptr);
        tap(setting_get_rec()->rows[1]);
        rec = set_scene_rec();
        ASSERT_NE(rec, nullptr);
        tap(rec->rows[LOCK_TEST_SCENE - 1].row);
    }
    void TearDown() override
    {
        if (QFileDialog *d = shown_file_dialog())
            d->reject();
        EXPECT_TRUE(QTest::qWaitFor([] { return !scnfile_busy(); }, 5000));
        scnfile_take_import_text();
        toast_hide();
        plat_tick_set_source(nullptr);
        PressModalTest::TearDown();
    }

    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        ui_settle();
    }
    // The mixer's answers to what was sent since the last call, handed to the dispatcher.
    void answer_sent()
    {
        for (; answered < sent.frames().size(); ++answered)
            scene_test::answer(sent.frames()[answered]);
        scene_test::deliver();
    }
    // The page's import poll and the transfer machines, stepped for ms of the program's tick.
    void run(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += SCENE_XFER_STEP_MS) {
            scene_test::now += SCENE_XFER_STEP_MS;
            set_scene_import_poll(&rec->xfer);
            if (rec->xfer.export_timer)
                set_scene_export_step(&rec->xfer);
            if (rec->xfer.import_timer)
                set_scene_import_step(&rec->xfer);
            answer_sent();
        }
    }
    // Every transfer of the table below, at each way the lock comes.
    void lock_every_transfer();
    // Runs until done; false when it did not come within the transfers' time.
    bool run_until(const std::function<bool()> &done)
    {
        for (uint32_t t = 0; t < 60000 && !done(); t += SCENE_XFER_STEP_MS)
            run(SCENE_XFER_STEP_MS);
        return done();
    }

    temp_dir_t folder{"vellanto-scenelock"};
    std::string doc; // a scene document for this mixer, also in folder/scene.scn
    set_scene_t *rec = nullptr;
    size_t answered = 0;
};

// How the lock comes, and how it goes again.
struct lock_route_t {
    const char *name;
    std::function<void()> lock;
    std::function<void()> unlock;
};

const lock_route_t LOCK_ROUTES[] = {
    {"the mixer's lock state", [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 1}})); },
     [] { ui_receive(pairs_frame(MSG_PARAM_PUSH, {{LOCKDLG_LOCK_PARAM, 0}})); }},
    {"the front panel's lock key",
     [] { ui_receive(pairs_frame(MSG_SURFACE_EVENT, {{SURFACE_ID_KEY, SURFACE_KEY_LOCK}})); }, [] { lockdlg_close(); }},
};

// One transfer as the lock finds it: how it got there, what the user (or the file worker) still
// does once the lock screen is up, and what is told (nullptr: nothing, as a cancelled dialog).
struct lock_case_t {
    const char *name;
    std::function<void(SceneLockTest &)> before;
    std::function<void(SceneLockTest &)> after;
    const char *toast;
    const char *line;
};

void SceneLockTest::lock_every_transfer()
{
    constexpr const char *IMPORT_STOPPED = "IMPORT SCENE STOPPED: MIXER LOCKED!";
    constexpr const char *EXPORT_STOPPED = "EXPORT SCENE STOPPED: MIXER LOCKED!";
    constexpr const char *IMPORT_LINE = "import scene 3 stopped: the mixer is locked!\n";
    constexpr const char *EXPORT_LINE = "export scene 3 stopped: the mixer is locked!\n";
    const auto nothing = [](SceneLockTest &) {};
    // The user goes on with a dialog still shown: a scene file to import, a new file to export to.
    const auto choose_in_dialog = [](SceneLockTest &t) {
        if (QFileDialog *d = shown_file_dialog()) {
            const bool open = d->acceptMode() == QFileDialog::AcceptOpen;
            d->setDirectory(QString::fromStdString(t.folder.path()));
            // The dialog's name box takes a chosen name only while it is not being typed in.
            if (QWidget *typing = QApplication::focusWidget())
                typing->clearFocus();
            d->selectFile(open ? "scene.scn" : "out.scn");
            QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
            EXPECT_TRUE(QTest::qWaitFor([] { return !scnfile_busy(); }, 5000));
        }
        t.run(LOCK_TEST_RUN_MS);
    };
    const auto go_on = [](SceneLockTest &t) { t.run(LOCK_TEST_RUN_MS); };
    const lock_case_t cases[] = {
        {"import dialog open",
         [](SceneLockTest &t) {
             t.tap(t.rec->import_btn);
             ASSERT_NE(shown_file_dialog(), nullptr);
         },
         choose_in_dialog, nullptr, nullptr},
        {"export read, its save dialog open",
         [](SceneLockTest &t) {
             t.tap(t.rec->export_btn);
             ASSERT_TRUE(t.run_until([] { return shown_file_dialog() != nullptr; }));
         },
         choose_in_dialog, nullptr, nullptr},
        {"import under way",
         [](SceneLockTest &t) {
             scnfile_set_import_text(t.doc.c_str(), 1);
             ASSERT_TRUE(t.run_until(
                 [&t] { return t.rec->xfer.import_timer && t.rec->xfer.block_start >= LOCK_TEST_UNDER_WAY; }));
         },
         go_on, IMPORT_STOPPED, IMPORT_LINE},
        {"export under way",
         [](SceneLockTest &t) {
             t.tap(t.rec->export_btn);
             ASSERT_TRUE(t.run_until(
                 [&t] { return t.rec->xfer.export_timer && t.rec->xfer.block_start >= LOCK_TEST_UNDER_WAY; }));
         },
         go_on, EXPORT_STOPPED, EXPORT_LINE},
        {"import file read as the lock comes", nothing,
         [](SceneLockTest &t) {
             scnfile_set_import_text(t.doc.c_str(), 1); // as the file's worker hands it over
             t.run(LOCK_TEST_RUN_MS);
         },
         IMPORT_STOPPED, IMPORT_LINE},
        {"export asked for while locked", nothing,
         [](SceneLockTest &t) {
             EXPECT_FALSE(set_scene_export_start(&t.rec->xfer));
             t.run(LOCK_TEST_RUN_MS);
         },
         EXPORT_STOPPED, EXPORT_LINE},
    };
    for (const lock_route_t &route : LOCK_ROUTES) {
        for (const lock_case_t &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", locked by " + route.name);
            c.before(*this);
            if (HasFatalFailure())
                return;
            const size_t at_lock = sent.frames().size();
            // From the lock on: the machine's own step timer may run as the lock's events are handled.
            testing::internal::CaptureStdout();
            route.lock();
            const bool locked = is_ui_locked();
            const bool on_top = lock_screen_on_top();
            const bool dialog_shown = shown_file_dialog() != nullptr;
            c.after(*this);
            const std::string console = testing::internal::GetCapturedStdout();
            if (HasFailure())
                std::fputs(console.c_str(), stdout); // what failed while the console was taken
            ASSERT_TRUE(locked);
            EXPECT_TRUE(on_top) << "nothing stays above the lock screen";
            EXPECT_FALSE(dialog_shown) << "the dialog closed as the lock screen appeared";
            if (HasFatalFailure())
                return;
            EXPECT_EQ(transfer_frames(sent, at_lock), 0u) << "nothing of the transfer sent after the lock";
            EXPECT_FALSE(scene_xfer_running(&rec->xfer));
            EXPECT_FALSE(scnfile_busy());
            EXPECT_EQ(shown_file_dialog(), nullptr);
            EXPECT_FALSE(std::filesystem::exists(folder.path() + "/out.scn")) << "no export file written";
            EXPECT_FALSE(busy_overlay->isVisible());
            EXPECT_TRUE(lock_screen_on_top());
            if (c.toast) {
                EXPECT_TRUE(label_shown(c.toast)) << "the lock's stop is told";
                EXPECT_TRUE(toast_clear_of_lock_screen(c.toast)) << "told beside the lock screen's controls";
                EXPECT_NE(console.find(c.line), std::string::npos) << console;
            } else {
                EXPECT_FALSE(label_shown(IMPORT_STOPPED) || label_shown(EXPORT_STOPPED)) << "nothing told";
                EXPECT_EQ(console.find("stopped"), std::string::npos) << console;
            }
            EXPECT_FALSE(label_shown("IMPORT SCENE SUCCESS!") || label_shown("EXPORT SCENE SUCCESS!"));

            route.unlock();
            ASSERT_FALSE(is_ui_locked());
            toast_hide();
            scnfile_take_import_text();
        }
    }
}

} // namespace

TEST_F(SceneLockTest, NothingOfASceneFileTransferReachesALockedMixer)
{
    lock_every_transfer();
}

// A scene call or save that the mixer has not answered when it locks: no try goes out once the
// program knows of the lock (the mixer's lock state, or the panel's lock key), neither a first
// one nor a retry; the page's watch ends and the stop is told, as for the scene-file transfers.
TEST_F(SceneLockTest, NoSceneCallOrSaveGoesOutOnceTheMixerIsKnownLocked)
{
    struct command_t {
        const char *name;
        QWidget *set_scene_t::*button;
        uint8_t type;
        const char *toast;
        const char *line;
    };
    const command_t commands[] = {
        {"call", &set_scene_t::call, MSG_SCENE_CALL, "CALL SCENE STOPPED: MIXER LOCKED!",
         "call scene 3 stopped: the mixer is locked!\n"},
        {"save", &set_scene_t::save, MSG_SCENE_SAVE, "SAVE SCENE STOPPED: MIXER LOCKED!",
         "save scene 3 stopped: the mixer is locked!\n"},
    };
    // The 20 ms runs of the senders before the lock: none (it comes before the first try), the
    // first try out, the second try out.
    const int32_t runs_before[] = {0, 1, SCENE_CMD_COUNTDOWN + 2};
    const auto runs = [](int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            sync_send_scene_call();
            sync_send_scene_save();
        }
    };
    const auto scene_frames = [this](uint8_t type, size_t from) {
        size_t n = 0;
        for (size_t i = from; i < sent.frames().size(); ++i)
            n += sent.frames()[i][2] == type ? 1 : 0;
        return n;
    };
    for (const lock_route_t &route : LOCK_ROUTES) {
        for (const command_t &cmd : commands) {
            for (int32_t before : runs_before) {
                SCOPED_TRACE(std::string(cmd.name) + " after " + std::to_string(before) + " runs, locked by " +
                             route.name);
                sent.clear();
                tap(rec->*cmd.button);
                ASSERT_NE(set_scene_result_timer(), nullptr) << "the page watches the command";
                runs(before);
                EXPECT_EQ(scene_frames(cmd.type, 0), before == 0 ? 0u : before == 1 ? 1u : 2u);
                const size_t at_lock = sent.frames().size();
                testing::internal::CaptureStdout();
                route.lock();
                runs(SCENE_CMD_TRIES * (SCENE_CMD_COUNTDOWN + 1) + 1);
                const std::string console = testing::internal::GetCapturedStdout();
                ASSERT_TRUE(is_ui_locked());
                EXPECT_EQ(scene_frames(cmd.type, at_lock), 0u) << "no try after the lock";
                EXPECT_EQ(scene_call_pending() + scene_save_pending(), 0u) << "nothing left to send";
                EXPECT_TRUE(label_shown(cmd.toast)) << "the stop is told";
                EXPECT_TRUE(toast_clear_of_lock_screen(cmd.toast)) << "beside the lock screen's controls";
                EXPECT_NE(console.find(cmd.line), std::string::npos) << console;
                EXPECT_EQ(set_scene_result_timer(), nullptr) << "the watch ended";
                EXPECT_FALSE(busy_overlay->isVisible());
                EXPECT_TRUE(lock_screen_on_top());
                route.unlock();
                ASSERT_FALSE(is_ui_locked());
                toast_hide();
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// The same where the dialog is a window of the X server's own.
TEST_F(SceneLockTest, NothingOfASceneFileTransferReachesALockedMixerOnX11)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under Xvfb by the ui_tests_on_x11 test)";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_get()));
    lock_every_transfer();
}
