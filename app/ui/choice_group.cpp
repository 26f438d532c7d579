// Choice groups (radio behaviour over existing widgets) and child groups (one visible child).
#include "app/ui/choice_group.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"

namespace {

// Every live group; choice_group_delete releases one.
std::vector<std::unique_ptr<choice_group_t>> choice_groups;

// Turns a press and a release inside a plain widget into a short click (not after a long press).
class choice_tap_t : public QObject {
    Q_OBJECT
public:
    // The watched widget is also the parent, so the filter is deleted with it and owner does not
    // dangle.
    explicit choice_tap_t(QWidget *w) : QObject(w), owner(w) { w->installEventFilter(this); }

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (obj != owner)
            return false;
        // Press and release are consumed here, so the widget's own mouse handlers do not see them.
        if (event->type() == QEvent::MouseButtonPress) {
            held.start();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && held.isValid()) {
            const auto *me = static_cast<QMouseEvent *>(event);
            // A release outside the widget or after the long-press time gives no click, but still
            // ends the press.
            if (owner->rect().contains(me->position().toPoint()) && held.elapsed() < WIDGET_LONG_PRESS_MS)
                emit short_clicked();
            held.invalidate();
            return true;
        }
        return false;
    }

signals:
    void short_clicked();

private:
    QWidget *owner;
    QElapsedTimer held;
};

// Picks the click source by type: the widget's own short click, a button's clicked signal, or a
// tap filter for plain widgets. The widget is the context object, so its deletion drops the
// connection; the returned handle lets the group disconnect earlier.
QMetaObject::Connection choice_group_connect(choice_group_t *group, QWidget *obj)
{
    if (auto *w = qobject_cast<widget_base_t *>(obj))
        return QObject::connect(w, &widget_base_t::short_clicked, w, [group, w] { choice_group_click(group, w); });
    if (auto *b = qobject_cast<QAbstractButton *>(obj))
        return QObject::connect(b, &QAbstractButton::clicked, b, [group, b] { choice_group_click(group, b); });
    // A filter stays on the widget after its group is cleared, so it is reused. Qt runs the filter
    // installed last first, and that one would consume the press, leaving groups connected to the
    // older filter without clicks.
    auto *tap = obj->findChild<choice_tap_t *>(QString(), Qt::FindDirectChildrenOnly);
    if (!tap)
        tap = new choice_tap_t(obj);
    return QObject::connect(tap, &choice_tap_t::short_clicked, obj, [group, obj] { choice_group_click(group, obj); });
}

// Sets or clears the checked state, repaints and tells the widget its state changed.
void choice_group_mark(QWidget *obj, bool checked)
{
    ui_set_checked(obj, checked);
    obj->update();
    if (auto *w = qobject_cast<widget_base_t *>(obj))
        w->send_value_changed();
}

// Leaves the group with no slots, but keeps its callback and user data. The widgets keep their
// checked look, because choice_group_mark is not called.
void choice_group_clear(choice_group_t *group)
{
    for (QMetaObject::Connection &c : group->dscs)
        QObject::disconnect(c);
    group->items.clear();
    group->dscs.clear();
    group->count = 0;
    group->used = 0;
    group->selected = nullptr;
}

// The children of a child group, in the order they were added.
class child_group_t : public QWidget {
    Q_OBJECT
public:
    explicit child_group_t(QWidget *parent) : QWidget(parent) {}
    // A deleted child turns into a null entry instead of leaving the list, so the indexes of the
    // others do not shift.
    std::vector<QPointer<QWidget>> list;
};

child_group_t *child_group_of(QWidget *group)
{
    return qobject_cast<child_group_t *>(group);
}

} // namespace

// Makes one slot per entry of objs; null entries stay as free slots that choice_group_add can
// fill. With count 4 and two widgets, used is 2 and two slots are free. A negative count is taken
// as 0.
choice_group_t *choice_group_create(QWidget *const *objs, int32_t count)
{
    auto group = std::make_unique<choice_group_t>();
    choice_group_t *g = group.get();
    *g = {};
    g->count = std::max(count, 0);
    g->items.assign(static_cast<size_t>(g->count), nullptr);
    g->dscs.resize(static_cast<size_t>(g->count));
    for (int32_t i = 0; i < g->count; ++i) {
        if (!objs || !objs[i])
            continue;
        g->items[static_cast<size_t>(i)] = objs[i];
        g->dscs[static_cast<size_t>(i)] = choice_group_connect(g, objs[i]);
        ++g->used;
    }
    // Moving the unique_ptr does not move the group itself, so the pointer held by the click
    // handlers stays valid.
    choice_groups.push_back(std::move(group));
    return g;
}

// Fills free slots from the lowest up and keeps the widgets already there. A null array or n of 0
// or less empties the group instead.
void choice_group_add(choice_group_t *group, QWidget *const *objs, int32_t n)
{
    if (!objs || n <= 0) {
        choice_group_clear(group);
        return;
    }
    group->used = static_cast<int32_t>(std::count_if(group->items.begin(), group->items.end(),
                                                     [](QWidget *w) { return w != nullptr; }));
    // With 4 slots, 3 of them used, and n = 2, the group grows to 5. Null entries count in n too,
    // so slots may stay free afterwards.
    if (group->used + n > group->count) {
        group->count = group->used + n;
        group->items.resize(static_cast<size_t>(group->count), nullptr);
        group->dscs.resize(static_cast<size_t>(group->count));
    }
    int32_t next = 0;
    for (size_t slot = 0; slot < group->items.size(); ++slot) {
        if (group->items[slot])
            continue;
        while (next < n && !objs[next])
            ++next;
        if (next >= n)
            break;
        group->items[slot] = objs[next];
        group->dscs[slot] = choice_group_connect(group, objs[next]);
        ++group->used;
        ++next;
    }
}

void choice_group_delete(choice_group_t *group)
{
    if (!group)
        return;
    // The click handlers hold the raw group pointer, so they must be disconnected before the group
    // is freed.
    choice_group_clear(group);
    std::erase_if(choice_groups, [group](const std::unique_ptr<choice_group_t> &g) { return g.get() == group; });
}

void choice_group_set_cb(choice_group_t *group, choice_group_cb_t cb)
{
    group->cb = cb;
}

void choice_group_set_user_data(choice_group_t *group, void *p)
{
    group->user_data = p;
}

void *choice_group_get_user_data(const choice_group_t *group)
{
    return group->user_data;
}

QWidget *choice_group_get_selected(const choice_group_t *group)
{
    return group->selected;
}

// Selection from code: unlike choice_group_click it does not run the callback, and it does nothing
// when obj is already selected. A null obj clears the selection.
void choice_group_select(choice_group_t *group, QWidget *obj)
{
    if (obj == group->selected)
        return;
    if (group->selected)
        choice_group_mark(group->selected, false);
    if (obj)
        choice_group_mark(obj, true);
    group->selected = obj;
}

// A click on the selected widget is not skipped: it is unmarked, marked again and reported again.
void choice_group_click(choice_group_t *group, QWidget *obj)
{
    if (group->selected)
        choice_group_mark(group->selected, false);
    choice_group_mark(obj, true);
    // Set before the callback, so choice_group_get_selected already returns the new widget there.
    group->selected = obj;
    if (group->cb)
        group->cb(group, obj);
}

QWidget *child_group_create(QWidget *parent)
{
    auto *group = new child_group_t(parent);
    ui_set_pad(group, 0);
    ui_set_border(group, 0, 0, UI_OPA_TRANSP);
    ui_set_bg(group, 0, UI_OPA_TRANSP);
    ui_set_radius(group, 0);
    return group;
}

int32_t child_group_add(QWidget *group, QWidget *child)
{
    child_group_t *g = child_group_of(group);
    if (!g || !child)
        return -1;
    g->list.emplace_back(child);
    if (child->parentWidget() != g) {
        // setParent hides a widget, so its state is saved and put back. isHidden reads the child's
        // own flag, whereas isVisible would also be false under a parent not yet shown.
        const bool hidden = child->isHidden();
        child->setParent(g);
        child->setVisible(!hidden);
    }
    ui_style_t *s = ui_style(child);
    s->border_w = 0;
    s->main.bg_opa = UI_OPA_TRANSP;
    s->radius = 0;
    ui_set_size(child, UI_PCT(100), UI_PCT(100));
    // The first child is shown at once; later ones keep the state they came with until a selection
    // is made. Deleted children still count in the size.
    if (g->list.size() == 1)
        child->show();
    return static_cast<int32_t>(g->list.size()) - 1;
}

// A null child, or one that is not in the list, hides all the children.
void child_group_select(QWidget *group, QWidget *child)
{
    child_group_t *g = child_group_of(group);
    if (!g)
        return;
    for (const QPointer<QWidget> &w : g->list) {
        if (w)
            w->setVisible(w == child);
    }
}

void child_group_select_index(QWidget *group, uint32_t index)
{
    child_group_t *g = child_group_of(group);
    // An index out of range leaves the display as it is, while one whose child was deleted hides
    // the rest.
    if (!g || index >= g->list.size())
        return;
    for (size_t i = 0; i < g->list.size(); ++i) {
        if (g->list[i])
            g->list[i]->setVisible(i == index);
    }
}

QWidget *child_group_get_visible(QWidget *group)
{
    const int32_t index = child_group_get_visible_index(group);
    // A non-negative index implies that group is a child group, so the cast result needs no check.
    return index < 0 ? nullptr : child_group_of(group)->list[static_cast<size_t>(index)].data();
}

int32_t child_group_get_visible_index(QWidget *group)
{
    child_group_t *g = child_group_of(group);
    if (!g)
        return -1;
    for (size_t i = 0; i < g->list.size(); ++i) {
        // Tests the child's own flag, so the answer is right even while the group itself is not on
        // screen. If several are shown, the lowest index wins.
        if (g->list[i] && !g->list[i]->isHidden())
            return static_cast<int32_t>(i);
    }
    return -1;
}

#include "choice_group.moc"
