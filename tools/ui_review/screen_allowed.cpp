// The widgets whose clipping the screens' own geometry asks for, each with its reason; the
// layout test and the review tool leave them out.
#include "tools/ui_review/screen_allowed.h"

#include <QFontMetrics>
#include <QLabel>

#include "app/pages/mixing/meterbridge.h"
#include "app/pages/system/set_scene.h"
#include "app/widgets/fit_label.h"
#include "app/widgets/tile.h"

#include <algorithm>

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
    return tile && tile_get_caption(tile) == issue.widget;
}

// A send-bar title or number whose ink fits its box: the send bars size their rows from the
// strip's height and place each text by its ink, so a row may be lower than the font's line.
bool layout_sendbars_ink(const screen_issue_t &issue)
{
    const auto *label = qobject_cast<const QLabel *>(issue.widget);
    if (!label || !layout_has_class(issue, "sendbars_t"))
        return false;
    const QRect ink = QFontMetrics(label->font()).tightBoundingRect(label->text());
    return ink.width() <= issue.box.width() && ink.height() <= issue.box.height();
}

// A scene name as long as its slot allows (31 bytes) is wider than its row: it is cut with an
// ellipsis, never silently.
bool layout_scene_name(const screen_issue_t &issue)
{
    const set_scene_t *rec = set_scene_rec();
    if (!rec || issue.kind != SCREEN_ISSUE_TEXT || !dynamic_cast<const fit_label_t *>(issue.widget))
        return false;
    return std::any_of(rec->rows.begin(), rec->rows.end(),
                       [&issue](const set_scene_row_t &r) { return r.name == issue.widget; });
}

// A device's name too wide for its row beside the whole address: cut with an ellipsis.
bool layout_device_name(const screen_issue_t &issue)
{
    return issue.kind == SCREEN_ISSUE_TEXT && dynamic_cast<const fit_label_t *>(issue.widget) &&
           layout_has_class(issue, "devlist_name_t");
}

// Clipping that the screens' own geometry asks for.
const layout_allowed_t LAYOUT_ALLOWED[] = {
    {"meter bridge labels", layout_meterbridge_label,
     "the label row is 12 px high for its 12 px font and each label stands 1 px above it; the row cuts only the "
     "font's empty top and bottom lines"},
    {"send tile captions", layout_tile_caption,
     "a caption is 14 px high for its 12 px font and is moved up by 1 px over the value box's edge; the edge "
     "cuts only the font's empty top line"},
    {"send-bar titles and numbers", layout_sendbars_ink,
     "rows are sized from the strip's height and each text is placed by its ink, which fits; the row may be "
     "lower than the font's line"},
    {"long scene names", layout_scene_name, "a name too long for its row ends with an ellipsis"},
    {"long device names", layout_device_name,
     "a mixer's name too long for its row ends with an ellipsis, so that its address shows whole"},
};


} // namespace

const char *screen_issue_allowed(const screen_issue_t &issue)
{
    for (const layout_allowed_t &a : LAYOUT_ALLOWED)
        if (a.match(issue))
            return a.reason;
    return nullptr;
}
