// Layout of every screen: the screen tour (every page, editor view and tab, dialog, notice and
// toast) in English and in Simplified Chinese on the 1280x800 window, and on each screen no
// visible text may be larger than its box (measured with the widget's own font, word wrap
// taken into account) and no visible widget may stick out of its parent. Widgets that clip
// by design are listed with the reason in the shared allow-list.
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/pages/system/set_sys.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"
#include "tools/ui_review/screen_allowed.h"
#include "tools/ui_review/screen_check.h"
#include "tools/ui_review/screen_tour.h"

TEST(ScreenLayout, EveryScreenFitsItsTextsInBothLanguages)
{
    ASSERT_NE(window_get(), nullptr);
    ASSERT_EQ(window_screen()->size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
    for (const char *lang : SCREEN_TOUR_LANGS) {
        screen_tour_begin(lang);
        for (const screen_tour_stop_t &stop : screen_tour_stops()) {
            screen_tour_show(stop);
            for (const screen_issue_t &issue : screen_check(window_get()))
                if (!screen_issue_allowed(issue))
                    ADD_FAILURE() << stop.name << " (" << lang << "): " << screen_issue_describe(issue);
            screen_tour_leave(stop);
        }
        screen_tour_end();
    }
}

// The tour takes its language the way the program does, from LANG of the settings file, so the
// language page shows the tour's language chosen; the user's ./nativecfg.ini stays as it was.
TEST(ScreenTour, TakesItsLanguageFromTheSettingsFileAsTheProgramDoes)
{
    const auto user_settings = [] {
        QFile f("nativecfg.ini");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QByteArray before = user_settings();
    const screen_tour_stop_t *language = nullptr;
    for (const screen_tour_stop_t &stop : screen_tour_stops())
        if (std::string(stop.name) == "set_sys.language")
            language = &stop;
    ASSERT_NE(language, nullptr);
    std::vector<std::string> titles;
    for (const char *lang : SCREEN_TOUR_LANGS) {
        SCOPED_TRACE(lang);
        const bool english = std::string(lang) == "en";
        screen_tour_begin(lang);
        screen_tour_show(*language);
        const set_sys_t *rec = nullptr;
        for (QWidget *w : window_screen()->findChildren<QWidget *>())
            if (!rec)
                rec = page_record_get<set_sys_t>(w);
        ASSERT_NE(rec, nullptr);
        EXPECT_TRUE(rec->lang_panel->isVisible());
        EXPECT_EQ(ui_is_checked(rec->english_button), english);
        EXPECT_EQ(ui_is_checked(rec->chinese_button), !english);
        EXPECT_EQ(app_lang_en, english ? 1 : 0);
        titles.push_back(rec->lang_title->text().toStdString());
        screen_tour_leave(*language);
        screen_tour_end();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"LANGUAGE", "语言"})) << "the page's texts in the tour's language";
    EXPECT_EQ(user_settings(), before);
}

// The checks themselves: each kind of fault on a small screen of its own, and a screen without
// faults that passes.
TEST(ScreenCheck, FindsTextsThatDoNotFitAndWidgetsCutOff)
{
    struct case_t {
        const char *name;
        void (*build)(QWidget *top);
        const char *expect; // a part of the one issue found, or NULL for none
    };
    const case_t cases[] = {
        {"label fits",
         [](QWidget *top) { (new QLabel("OK", top))->setGeometry(10, 10, 100, 40); }, nullptr},
        {"label too narrow",
         [](QWidget *top) { (new QLabel("IMPORT SCENE FAIL!", top))->setGeometry(10, 10, 30, 40); },
         "px too wide"},
        {"wrapped label too low",
         [](QWidget *top) {
             auto *l = new QLabel("one two three four five six seven", top);
             l->setWordWrap(true);
             l->setGeometry(10, 10, 60, 20);
         },
         "px too tall"},
        {"padding takes the room",
         [](QWidget *top) {
             auto *l = new QLabel("WIDE TEXT", top);
             l->setGeometry(10, 10, 120, 40);
             ui_set_pad_sides(l, 48, 48, 0, 0);
         },
         "px too wide"},
        {"rounded corners cut the text",
         [](QWidget *top) {
             auto *l = new QLabel("IMPORT FAIL!", top);
             ui_set_radius(l, 12);
             ui_set_border(l, 1, 0xFFFF, UI_OPA_COVER);
             l->adjustSize();
             l->move(10, 10);
         },
         "rounded corners"},
        {"child out of its parent",
         [](QWidget *top) {
             QWidget *box = ui_box_create(top);
             box->setGeometry(10, 10, 50, 50);
             ui_box_create(box)->setGeometry(40, 0, 20, 20);
         },
         "10 px out at the right"},
        {"painted text out of its widget",
         [](QWidget *top) {
             class painter_t : public QWidget {
             public:
                 using QWidget::QWidget;
                 void paintEvent(QPaintEvent *) override
                 {
                     QPainter p(this);
                     p.drawText(QPoint(width() - 5, 20), "-120");
                 }
             };
             (new painter_t(top))->setGeometry(10, 10, 60, 30);
         },
         "painted"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget top;
        top.resize(300, 200);
        c.build(&top);
        top.show();
        const std::vector<screen_issue_t> issues = screen_check(&top);
        if (!c.expect) {
            EXPECT_TRUE(issues.empty()) << screen_issue_describe(issues.front());
            continue;
        }
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_NE(screen_issue_describe(issues.front()).find(c.expect), std::string::npos)
            << screen_issue_describe(issues.front());
    }
}
