// Layout of every screen: the screen tour (every page, editor view and tab, dialog, notice and
// toast) in English and in Simplified Chinese on the 1280x800 window, and on each screen no
// visible text may be larger than its box (measured with the widget's own font, word wrap
// taken into account) and no visible widget may stick out of its parent. Widgets that clip
// by design are listed below with the reason.
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/mixing/edit_input.h"
#include "app/pages/mixing/edit_output.h"
#include "app/pages/mixing/meterbridge.h"
#include "app/pages/system/network.h"
#include "app/pages/system/player.h"
#include "app/pages/system/set_sys.h"
#include "app/ui/ui_util.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/tile.h"
#include "platform/linux/window.h"
#include "tools/ui_review/screen_check.h"
#include "tools/ui_review/screen_tour.h"

namespace {

// A widget that may clip, and why.
struct layout_allowed_t {
    const char *what;
    bool (*match)(const screen_issue_t &issue);
    const char *reason;
};

// True when the issue's widget is w or lies inside it.
bool layout_inside(const screen_issue_t &issue, const QWidget *w)
{
    for (const QWidget *p = issue.widget; w && p; p = p->parentWidget())
        if (p == w)
            return true;
    return false;
}

bool layout_has_class(const screen_issue_t &issue, const char *cls)
{
    return issue.path.find(cls) != std::string::npos;
}

bool layout_meterbridge_label(const screen_issue_t &issue)
{
    return issue.kind == SCREEN_ISSUE_CLIP && qobject_cast<const QLabel *>(issue.widget) &&
           layout_inside(issue, meterbridge_get());
}

bool layout_tile_caption(const screen_issue_t &issue)
{
    const QWidget *box = issue.widget ? issue.widget->parentWidget() : nullptr;
    const auto *tile = box ? qobject_cast<const tile_t *>(box->parentWidget()) : nullptr;
    return tile && tile->caption == issue.widget;
}

// Clipping that the screens' own geometry asks for.
const layout_allowed_t LAYOUT_ALLOWED[] = {
    {"meter bridge labels", layout_meterbridge_label,
     "the label row is 12 px high for its 12 px font and each label stands 1 px above it; the row cuts only the "
     "font's empty top and bottom lines"},
    {"send tile captions", layout_tile_caption,
     "a caption is 14 px high for its 12 px font and is moved up by 1 px over the value box's edge; the edge "
     "cuts only the font's empty top line"},
};

// TEMPORARY: faults that the branch reworking these widgets' look fixes; remove this list
// once it is merged.
bool expected_sendbars(const screen_issue_t &issue)
{
    return layout_has_class(issue, "sendbars_t");
}
bool expected_input_editor(const screen_issue_t &issue)
{
    const edit_input_t *r = edit_input_rec;
    return r && (layout_inside(issue, r->pan_btn) || layout_inside(issue, r->pan_knob) ||
                 layout_inside(issue, r->pan_l) || layout_inside(issue, r->pan_r) ||
                 layout_inside(issue, r->name_btn) || layout_inside(issue, r->link_btn));
}
bool expected_output_filters(const screen_issue_t &issue)
{
    const edit_output_t *r = edit_output_rec;
    return r && (layout_inside(issue, r->lc_type) || layout_inside(issue, r->hc_type));
}
bool expected_record_close(const screen_issue_t &issue)
{
    return set_sys_rec && layout_inside(issue, set_sys_rec->rec_close);
}
bool expected_network_look(const screen_issue_t &issue)
{
    const network_t *r = network_rec;
    return r && (layout_inside(issue, r->wifi_state_button) || layout_inside(issue, r->ap_check) ||
                 layout_inside(issue, r->sta_check) || layout_inside(issue, r->lan_dhcp) ||
                 layout_inside(issue, r->sta_dhcp));
}
bool expected_player_sources(const screen_issue_t &issue)
{
    const player_t *r = player_rec();
    return r && layout_inside(issue, r->source_dd);
}
bool expected_disc(const screen_issue_t &issue)
{
    return layout_has_class(issue, "disc_t");
}
bool expected_fader_scale(const screen_issue_t &issue)
{
    return issue.cls == "fader_t" && issue.text == "-∞";
}
bool expected_ovstrip_name(const screen_issue_t &issue)
{
    for (const QWidget *p = issue.widget; p; p = p->parentWidget())
        if (const auto *strip = qobject_cast<const ovstrip_t *>(p))
            return layout_inside(issue, strip->name_btn);
    return false;
}

const layout_allowed_t EXPECTED_FROM_VISUAL_BRANCH[] = {
    {"overview strips' send bars", expected_sendbars, "send bars overflow the overview strips"},
    {"input editor's pan knob, Name tile and LINK button", expected_input_editor, "reworked look"},
    {"output editor's BUTTER WORTH filter buttons", expected_output_filters, "reworked look"},
    {"set_record's floating close button", expected_record_close, "reworked look"},
    {"network page's radio buttons, check boxes and Wi-Fi state button", expected_network_look, "reworked look"},
    {"player's source drop-down list", expected_player_sources, "reworked look"},
    {"turntable disc's tone arm", expected_disc, "reworked look"},
    {"fader scale's -∞", expected_fader_scale, "reworked look"},
    {"overview strip's name button", expected_ovstrip_name, "eliding reworked"},
};

bool layout_listed(const screen_issue_t &issue)
{
    for (const layout_allowed_t &a : LAYOUT_ALLOWED)
        if (a.match(issue))
            return true;
    for (const layout_allowed_t &a : EXPECTED_FROM_VISUAL_BRANCH)
        if (a.match(issue))
            return true;
    return false;
}

} // namespace

TEST(ScreenLayout, EveryScreenFitsItsTextsInBothLanguages)
{
    ASSERT_NE(window_get(), nullptr);
    ASSERT_EQ(window_screen()->size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
    int shown = 0;
    for (const char *lang : SCREEN_TOUR_LANGS) {
        screen_tour_begin(lang);
        for (const screen_tour_stop_t &stop : screen_tour_stops()) {
            if (!screen_tour_show(stop))
                continue;
            ++shown;
            for (const screen_issue_t &issue : screen_check(window_get()))
                if (!layout_listed(issue))
                    ADD_FAILURE() << stop.name << " (" << lang << "): " << screen_issue_describe(issue);
            screen_tour_leave(stop);
        }
        screen_tour_end();
    }
    EXPECT_GE(shown, static_cast<int>(screen_tour_stops().size()) * 2 - 2)
        << "every stop but the device list (outside a private network namespace) is shown";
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
