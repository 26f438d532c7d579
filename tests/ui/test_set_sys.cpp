// The system page: the DEVNAME/FW_VER read on enter, the menu and its panels with their hosted
// pages, parameter forwarding, the language written to the settings file, the device name
// sent as key=value text, the reply setters and a long device name shown whole.
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "app/pages/system/set_record.h"
#include "app/pages/system/set_sys.h"
#include "app/protocol/msg_type.h"
#include "app/shell/page_table.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/fit_label.h"
#include "app/widgets/matrix.h"
#include "platform/linux/posix/ini.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"
#include "tests/support/frames.h"
#include "tests/support/outside_file.h"
#include "tests/support/send_recorder.h"
#include "tests/support/standin_pages.h"
#include "tests/ui/ink_probe.h"

namespace {

using sent_t = std::vector<std::pair<int, std::string>>;

class SetSysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini_path = (dir.path() + "/nativecfg.ini").toStdString();
        // Settings reads and writes go to the temporary directory from here on. This has to come
        // before show(), because entering the page reads the language from that file.
        ini_set_path(ini_path.c_str());
        page_registry_init();
        page_register(&set_sys_page_desc);
        standin_pages_register({PAGE_ID_NETWORK, PAGE_ID_SET_RECORD, PAGE_ID_SET_PHONES});
        i18n_init(i18n_lang_pack);
        holder = ui_box_create(window_screen());
        ui_set_box(holder, WINDOW_WIDTH - 225, WINDOW_HEIGHT - 60, 0, UI_OPA_COVER, 0x2125, 0, 0);
        holder->show();
        static constexpr int32_t ids[] = {PAGE_ID_SET_SYS};
        container = page_container_create(holder, ids, 1);
        // Forgets frames sent during the setup, so that sent() after show() holds just what
        // entering the page sends.
        recorder.clear();
    }
    void TearDown() override
    {
        // The text entry is looked up under the window, not under holder, so it is closed by
        // itself rather than left to go with the page.
        textentry_close();
        // The controls are descendants of holder and Qt deletes children with their parent, so
        // container and every control pointer dangle after this.
        delete holder;
        page_registry_init();
        // Drops the path while ini_path and the temporary directory still exist; both are
        // destroyed with the fixture after TearDown.
        ini_set_path(nullptr);
    }
    void show()
    {
        page_container_show(container, PAGE_ID_SET_SYS, 0);
        // Lets posted layout events run, so that sizes and visibility are settled before a test
        // taps or measures.
        QCoreApplication::processEvents();
        ASSERT_NE(control("menu_panel"), nullptr);
    }
    static void tap(QWidget *w)
    {
        // QTest hands the click straight to w at its centre, whatever lies on top of it. A tap can
        // therefore reach a menu button behind an open panel, and it proves nothing about which
        // widget a user would hit; childAt() is used for that.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    // The page's controls, by name; the stand-in pages name none.
    QWidget *control(const char *name) const { return find_named(holder, name); }
    QLabel *label(const char *name) const { return find_named<QLabel>(holder, name); }
    QWidget *menu_button(int32_t action) const
    {
        // The menu buttons share one name and are told apart by position, so an action's value
        // must equal the place of its button in the menu.
        return find_named(holder, "menu_buttons", static_cast<size_t>(action));
    }
    // The panels are children of one group that shows one at a time; tests compare this pointer
    // with the panel they expect.
    QWidget *visible_panel() const { return child_group_get_visible(control("group")); }
    // Frames sent: (message type, payload as text).
    sent_t sent() const
    {
        // Keeps the order of sending and covers everything since the last recorder.clear().
        // Comparing the whole list thus also catches an extra or repeated frame.
        sent_t out;
        for (const frame_bytes_t &f : recorder.frames())
            out.emplace_back(frame_type(f), frame_text(f));
        return out;
    }
    // Types text into the entry a tap on label opens, and commits it.
    static void enter_text(QWidget *label, const std::string &text)
    {
        // A failed ASSERT here returns from this helper only, not from the calling test, which
        // goes on with its own checks.
        tap(label);
        ASSERT_TRUE(textentry_is_open());
        QLineEdit *edit = find_visible_line_edit(window_get());
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(text));
        // Committing is what hands the text to the page; textentry_close() is the way out used
        // when nothing is to be handed over.
        textentry_commit();
    }
    std::string ini_text() const
    {
        // The file is opened anew on each call, so the text is what has reached the file so far.
        // If it cannot be opened the result is an empty string, and a search for LANG= in it finds
        // nothing.
        std::ifstream in(ini_path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    QTemporaryDir dir;
    std::string ini_path;
    send_recorder_t recorder;
    QWidget *holder = nullptr;
    QWidget *container = nullptr;
};

} // namespace

TEST_F(SetSysTest, EnterReadsNameAndFirmwareAndStartsAtTheMenu)
{
    show();
    // One read request carries all three keys, one to a line with nothing after the equals sign.
    EXPECT_EQ(sent(), (sent_t{{MSG_KV_READ, "DEVNAME=\nFW_VER=\nFW_BUILD="}}));
    EXPECT_EQ(visible_panel(), control("menu_panel"));
    // The place is given as a plain number, so moving LANGUAGE in the menu fails here even if the
    // action constants move along with it.
    EXPECT_STREQ(button_get_text(qobject_cast<button_t *>(menu_button(5))), "LANGUAGE");

    tap(menu_button(SET_SYS_ACTION_NETWORK));
    ASSERT_EQ(visible_panel(), control("net_panel"));
    recorder.clear();
    // Calls the enter slot directly on the page that is already shown. The open NETWORK panel may
    // hold a page root too, but findChild meets the outer root first, since the hosted one lies
    // below it.
    set_sys_page_desc.enter(container->findChild<page_root_obj *>());
    EXPECT_EQ(visible_panel(), control("menu_panel")) << "every visit starts at the menu";
    EXPECT_EQ(sent(), (sent_t{{MSG_KV_READ, "DEVNAME=\nFW_VER=\nFW_BUILD="}}));
}

TEST_F(SetSysTest, MenuButtonsOpenTheirPanelsAndCloseReturns)
{
    show();
    struct case_t {
        int32_t action;
        const char *panel;
        const char *close;
        int32_t hosted; // 0: none
    };
    // Each hosted page is opened for the first time in this loop, so its log must start with
    // create, then enter, then message 0. The rows with 0 must leave the log empty.
    const case_t cases[] = {
        {SET_SYS_ACTION_NETWORK, "net_panel", "net_close", PAGE_ID_NETWORK},
        {SET_SYS_ACTION_LOCK, "lock_panel", "lock_close", 0},
        {SET_SYS_ACTION_RECORD, "rec_panel", "rec_close", PAGE_ID_SET_RECORD},
        {SET_SYS_ACTION_PHONES, "phones_panel", "phones_close", PAGE_ID_SET_PHONES},
        {SET_SYS_ACTION_LANGUAGE, "lang_panel", "lang_close", 0},
        {SET_SYS_ACTION_VERSION, "ver_panel", "ver_close", 0},
    };
    for (const case_t &c : cases) {
        standin_log_clear();
        tap(menu_button(c.action));
        QCoreApplication::processEvents();
        EXPECT_EQ(visible_panel(), control(c.panel)) << "action " << c.action;
        if (c.hosted) {
            EXPECT_EQ(standin_log(),
                      (standin_calls_t{{c.hosted, "create"}, {c.hosted, "enter"}, {c.hosted, "message 0"}}))
                << "action " << c.action;
        } else {
            EXPECT_TRUE(standin_log().empty()) << "action " << c.action;
        }
        QWidget *close = control(c.close);
        ASSERT_TRUE(close->isVisible()) << "action " << c.action;
        tap(close);
        EXPECT_EQ(visible_panel(), control("menu_panel")) << "action " << c.action;
    }
    // The network page was created by the loop above, so opening its panel again must give neither
    // create nor enter.
    standin_log_clear();
    tap(menu_button(SET_SYS_ACTION_NETWORK));
    EXPECT_EQ(standin_log(), (standin_calls_t{{PAGE_ID_NETWORK, "message 0"}}))
        << "the network page is kept and shown again";
}

// With the recording page in the RECORD panel: the close button, floating at the panel's top
// right, keeps its taps but covers no part of either matrix (their column heads included), and
// at every crossing of a matrix's first row a tap reaches the matrix, not the title row
// floating over it.
TEST_F(SetSysTest, RecordPanelCloseButtonLeavesTheMatricesFree)
{
    page_registry_init();
    page_register(&set_sys_page_desc);
    page_register(&set_record_page_desc);
    show();
    tap(menu_button(SET_SYS_ACTION_RECORD));
    // Handling one layout event can post others for nested widgets, so several passes run before
    // any geometry is read.
    for (int32_t i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    QWidget *screen = window_screen();
    const QWidget *close = control("rec_close");
    ASSERT_TRUE(close->isVisible());
    // The button and the matrices have different parents, so all rectangles are mapped to the
    // screen widget before they are compared.
    const QRect close_area(close->mapTo(screen, QPoint()), close->size());
    // childAt() gives the topmost widget at a point, which a direct click from tap() would not
    // reveal.
    EXPECT_EQ(screen->childAt(close_area.center()), close) << "the close button keeps its taps";
    const QList<matrix_t *> matrices = control("rec_container")->findChildren<matrix_t *>();
    // Without two matrices the loop below would check too little, or nothing at all, and still
    // pass.
    ASSERT_EQ(matrices.size(), 2);
    for (const matrix_t *m : matrices) {
        ASSERT_TRUE(m->isVisible());
        const QRect area(m->mapTo(screen, QPoint()), m->size());
        int32_t cols = 0;
        matrix_get_size(m, nullptr, &cols);
        EXPECT_FALSE(close_area.intersects(area)) << cols << " columns";
        const matrix_geometry_t g = matrix_get_geometry(m);
        for (int32_t col = 0; col < cols; ++col) {
            // The crossings are in the matrix's own coordinates. Row 0 is the one the floating
            // title row could cover, so only its crossings are probed, one per column.
            const QPoint crossing = m->mapTo(screen, QPoint(g.col_x[static_cast<size_t>(col)], g.row_y[0]));
            EXPECT_EQ(screen->childAt(crossing), m) << cols << " columns, column " << col;
        }
    }
}

TEST_F(SetSysTest, ParameterChangesReachOnlyTheHostedPageOfTheVisiblePanel)
{
    show();
    QWidget *page = container->findChild<page_root_obj *>();
    // Panels with and without a hosted page alternate. When LANGUAGE is open the network page
    // already exists, so a change wrongly passed to a page that is merely built would show in the
    // log.
    const struct {
        int32_t action;
        int32_t hosted; // 0: dropped
    } cases[] = {
        {SET_SYS_ACTION_NETWORK, PAGE_ID_NETWORK}, {SET_SYS_ACTION_LANGUAGE, 0},
        {SET_SYS_ACTION_RECORD, PAGE_ID_SET_RECORD}, {SET_SYS_ACTION_VERSION, 0},
        {SET_SYS_ACTION_PHONES, PAGE_ID_SET_PHONES}, {SET_SYS_ACTION_LOCK, 0},
    };
    for (const auto &c : cases) {
        tap(menu_button(c.action));
        // Cleared after the tap, because opening the panel itself logs create, enter and message
        // 0.
        standin_log_clear();
        set_sys_page_desc.param_changed(page, 700, 1200, 1);
        if (c.hosted) {
            EXPECT_EQ(standin_log(), (standin_calls_t{{c.hosted, "param 700 1200 1"}})) << "action " << c.action;
        } else {
            EXPECT_TRUE(standin_log().empty()) << "action " << c.action;
        }
    }
}

TEST_F(SetSysTest, LanguageIsReadOnEnterAndWrittenOnEveryTap)
{
    ASSERT_TRUE(ini_write_lang("zh-cn"));
    show();
    EXPECT_TRUE(ui_is_checked(control("chinese_button")));
    EXPECT_FALSE(ui_is_checked(control("english_button")));
    tap(menu_button(SET_SYS_ACTION_LANGUAGE));
    EXPECT_FALSE(label("restart_notice")->isVisible());

    tap(control("english_button"));
    EXPECT_NE(ini_text().find("LANG=en"), std::string::npos);
    EXPECT_TRUE(label("restart_notice")->isVisible());
    tap(control("chinese_button"));
    EXPECT_NE(ini_text().find("LANG=zh-cn"), std::string::npos);
    tap(control("chinese_button"));
    EXPECT_NE(ini_text().find("LANG=zh-cn"), std::string::npos) << "the selected language is written again";
    EXPECT_TRUE(label("restart_notice")->isVisible());
    // The single frame is the read sent on enter; the three language taps added none.
    EXPECT_TRUE(recorder.frames().size() == 1u) << "the language is not sent to the mixer";
}

// A language that could not be saved (no file can grow, or the user made the settings file
// read-only) is not announced as coming at the next start: an error toast in the error colour
// says so, in the language in use, and the toggles show the language the settings file still
// holds.
TEST_F(SetSysTest, LanguageThatCannotBeSavedShowsAnErrorInsteadOfTheRestartNotice)
{
    // Saved while the file can still be written; this is the value that must survive every failed
    // tap below.
    ASSERT_TRUE(ini_write_lang("zh-cn"));
    show();
    tap(menu_button(SET_SYS_ACTION_LANGUAGE));
    struct case_t {
        const char *locale;
        const char *text;
    };
    const case_t cases[] = {
        {"en", "Language not saved: the settings file cannot be written."},
        {"zh-cn", "语言未保存: 无法写入设置文件."},
    };
    // The full disk comes first because its guard ends with the round, while the read-only mode
    // set in the second round stays until the end of the test.
    for (const bool read_only : {false, true}) {
        // Either way the settings file stays readable.
        std::optional<outside_full_disk_t> full;
        if (read_only) {
            ASSERT_EQ(chmod(ini_path.c_str(), 0444), 0);
        } else {
            full.emplace();
        }
        for (const case_t &c : cases) {
            SCOPED_TRACE(std::string(read_only ? "read-only file, " : "full disk, ") + c.locale);
            // The locale is set before the tap, since the error text is chosen when the save
            // fails.
            ASSERT_EQ(i18n_set_locale(c.locale), 0);
            // Removes the toast of the previous round, so a visible match can only come from this
            // tap.
            toast_hide();
            tap(control("english_button"));
            QWidget *toast = nullptr;
            for (QLabel *l : window_get()->findChildren<QLabel *>())
                if (l->isVisible() && l->text() == QString::fromUtf8(c.text))
                    toast = l;
            ASSERT_NE(toast, nullptr) << "the error toast shows";
            EXPECT_EQ(toast->palette().color(QPalette::WindowText), ui_color(0xF800));
            EXPECT_FALSE(label("restart_notice")->isVisible());
            // The tapped button is English, so the page must turn the toggles back to Chinese
            // after the failed save.
            EXPECT_TRUE(ui_is_checked(control("chinese_button")));
            EXPECT_FALSE(ui_is_checked(control("english_button")));
            EXPECT_NE(ini_text().find("LANG=zh-cn"), std::string::npos);
        }
    }
    toast_hide();
    // The locale is shared by the whole program and outlives this fixture.
    i18n_set_locale("en");
}

TEST_F(SetSysTest, UnknownLanguageLeavesTheTogglesAlone)
{
    {
        // The inner block closes the stream, which puts the text in the file before show() reads
        // it.
        std::ofstream out(ini_path);
        out << "[app]\nLANG=fr\n";
    }
    show();
    EXPECT_FALSE(ui_is_checked(control("chinese_button")));
    EXPECT_FALSE(ui_is_checked(control("english_button")));
}

TEST_F(SetSysTest, DeviceNameUpToThirtyTwoBytesIsSent)
{
    show();
    tap(menu_button(SET_SYS_ACTION_VERSION));
    tap(label("devname_value"));
    EXPECT_TRUE(textentry_is_open());
    textentry_close();

    const std::string name32(32, 'N');
    const std::string name33(33, 'N');
    struct case_t {
        std::string text;
        bool sent;
    };
    // The limit counts bytes: 10, 32 and 0 are sent, 33 is not. An empty name is valid and goes
    // out as DEVNAME= with nothing after it.
    const case_t cases[] = {{"Stage Left", true}, {name32, true}, {name33, false}, {"", true}};
    for (const case_t &c : cases) {
        recorder.clear();
        // For the refused name this is the 32-byte name of the case before it, which the label
        // must keep.
        const QString before = label("devname_value")->text();
        enter_text(label("devname_value"), c.text);
        if (c.sent) {
            EXPECT_EQ(sent(), (sent_t{{MSG_KV_WRITE, "DEVNAME=" + c.text}})) << c.text.size() << " bytes";
            EXPECT_EQ(label("devname_value")->text().toStdString(), c.text);
        } else {
            EXPECT_TRUE(recorder.frames().empty());
            EXPECT_EQ(label("devname_value")->text(), before);
        }
    }
}

TEST_F(SetSysTest, ReplySettersFillTheVersionPanel)
{
    // With no page built yet the setters have nowhere to put their text and it is not kept for
    // later, as the labels after show() prove.
    set_sys_set_device_name("ignored");
    set_sys_set_firmware("ignored");
    show();
    EXPECT_EQ(label("devname_value")->text(), QStringLiteral("Vellanto"));
    EXPECT_EQ(label("fw_value")->text(), QString());
    set_sys_set_device_name("FOH Mixer");
    set_sys_set_firmware("1.2.3");
    EXPECT_EQ(label("devname_value")->text(), QStringLiteral("FOH Mixer"));
    EXPECT_EQ(label("fw_value")->text(), QStringLiteral("1.2.3"));
}


// A device name as long as the name slot holds (31 bytes) is shown whole under VERSION: the
// label breaks it into lines at its width (inside a word where one is longer than a line),
// grows to their height, and its row grows with it, above the firmware row.
TEST_F(SetSysTest, LongDeviceNameWrapsAndIsShownWhole)
{
    const program_fonts_t fonts;
    show();
    tap(menu_button(SET_SYS_ACTION_VERSION));
    // The names break in different ways: at hyphens, nowhere but inside a word, at spaces, and
    // between Chinese characters. The last has ten characters of three bytes each plus one letter,
    // 31 bytes in all.
    const char *names[] = {"MAIN-HALL-CONSOLE-STAGE-LEFT-01", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                           "Front of house console, Hall B2", "主扩调音台舞台左侧一A"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(std::string(name).size(), 31u);
        set_sys_set_device_name(name);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        QLabel *value = label("devname_value");
        EXPECT_EQ(value->text(), QString::fromUtf8(name));
        EXPECT_TRUE(shown_whole(value, holder));
        const QRect area = value->contentsRect();
        const int one_line = QFontMetrics(value->font()).horizontalAdvance(value->text());
        // A name that fits on one line needs no wrapping, and shown_whole() has already covered
        // it.
        if (one_line <= area.width())
            continue;
        ASSERT_NE(dynamic_cast<wrap_label_t *>(value), nullptr) << "a name wider than its label wraps";
        // The lines the name breaks into at the label's width, stacked.
        QTextLayout layout(value->text(), value->font());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line is measured; it decides how much text the line
            // takes and where the next one starts.
            line.setLineWidth(area.width());
            EXPECT_LE(line.naturalTextWidth(), area.width());
            height += line.height();
        }
        layout.endLayout();
        // Line heights can be fractions while widgets have whole pixels, so a sum of 40.5 needs
        // 41.
        EXPECT_GE(area.height(), static_cast<int>(std::ceil(height)));
        const QWidget *fw_row = label("fw_value")->parentWidget();
        // geometry() is relative to the parent, so this comparison relies on both rows having the
        // same one.
        EXPECT_FALSE(value->parentWidget()->geometry().intersects(fw_row->geometry()));
    }
}
