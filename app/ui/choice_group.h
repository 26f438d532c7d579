// Choice groups and child groups, out of which the pages build tab rows and pagers.
// A choice group makes existing widgets behave like radio buttons: one carries the checked
// state, a tap moves it there and the group's callback reports it. A child group is a plain
// container that shows exactly one of its children at a time.
#pragma once

#include <QMetaObject>
#include <QWidget>
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

struct choice_group_t;
using choice_group_cb_t = void (*)(choice_group_t *group, QWidget *obj);

// Items are any widgets: the project's widgets report their short click, other buttons their
// click, and plain widgets a press and release inside them. The group never creates, styles
// or deletes them; it only connects to their taps and sets and clears their checked state.
struct choice_group_t {
    std::vector<QWidget *> items;              // slots; NULL marks a free slot
    std::vector<QMetaObject::Connection> dscs; // each slot's tap connection
    int32_t count;                             // number of slots
    int32_t used;                              // number of non-NULL slots
    QWidget *selected;                         // the item that is checked; NULL when none
    choice_group_cb_t cb;
    void *user_data;
};

choice_group_t *choice_group_create(QWidget *const *objs, int32_t count);
// The same over an array of one widget class (buttons, tabs ...).
template <typename T>
    requires std::derived_from<T, QWidget>
choice_group_t *choice_group_create(T *const *objs, int32_t count)
{
    std::vector<QWidget *> items;
    if (objs)
        items.assign(objs, objs + std::max(count, 0));
    return choice_group_create(objs ? items.data() : nullptr, count);
}
// Adds the non-NULL objects to free slots (growing when needed); objs NULL or n 0 empties the group.
void choice_group_add(choice_group_t *group, QWidget *const *objs, int32_t n);
void choice_group_delete(choice_group_t *group);
void choice_group_set_cb(choice_group_t *group, choice_group_cb_t cb);
void choice_group_set_user_data(choice_group_t *group, void *p);
void *choice_group_get_user_data(const choice_group_t *group);
QWidget *choice_group_get_selected(const choice_group_t *group);
// Selects obj (NULL: nothing) without calling the callback.
void choice_group_select(choice_group_t *group, QWidget *obj);
// What a tap on an item does (also run when the selected item is tapped again).
void choice_group_click(choice_group_t *group, QWidget *obj);

// A choice group owned by the record that holds it, deleted with that record.
struct choice_group_free_t {
    void operator()(choice_group_t *group) const { choice_group_delete(group); }
};
using choice_group_ptr_t = std::unique_ptr<choice_group_t, choice_group_free_t>;

// Child group.
QWidget *child_group_create(QWidget *parent);
// Appends child (moved into the group when needed); returns its index.
int32_t child_group_add(QWidget *group, QWidget *child);
// Shows child and hides the others; all are hidden when child is not in the group.
void child_group_select(QWidget *group, QWidget *child);
// Shows the child at index and hides the others; an index beyond the last does nothing.
void child_group_select_index(QWidget *group, uint32_t index);
QWidget *child_group_get_visible(QWidget *group);
int32_t child_group_get_visible_index(QWidget *group);
