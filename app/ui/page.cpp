// The page manager: registry, page containers, page roots and the top-level page wrappers.
#include "app/ui/page.h"

#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"

// Routes a show request to the page that has to appear. page_goto passes it through page_root_show
// to page_container_show, which finds the entry by identifier, takes the descriptor from the
// registry, builds the object if there is none yet, swaps it with the visible page and hands over
// the argument. A page has to be registered before it is asked for, since a request without a
// descriptor changes nothing. The registry, app_root and the shown callback are globals shared by
// these functions, without any locking.
std::array<const page_desc_t *, PAGE_REGISTRY_SIZE> page_registry{};
QWidget *app_root = nullptr;
QWidget *app_top_container = nullptr;

namespace {

void (*page_shown_cb)() = nullptr;

page_container_t *page_container_rec(QWidget *container)
{
    // The cast yields NULL for a null pointer as well as for a widget of another class, so callers
    // only test the result.
    auto *c = qobject_cast<page_container_obj *>(container);
    return c ? &c->rec : nullptr;
}

page_root_obj *page_root_of(QWidget *root)
{
    return qobject_cast<page_root_obj *>(root);
}

const page_desc_t *page_desc_of(int32_t id)
{
    // The range test comes before the indexing: -1 and 40 give NULL, as does an identifier in
    // range that was not registered.
    return id >= 0 && id < PAGE_REGISTRY_SIZE ? page_registry[static_cast<size_t>(id)] : nullptr;
}

// A page object: a page root that fills its container.
QWidget *page_obj_create(QWidget *container)
{
    QWidget *obj = page_root_create(container);
    ui_set_box(obj, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    obj->show();
    return obj;
}

// Hands a page the argument of a show request. A message lays the page out for its argument
// (another channel, layer or view on the same widgets), so a press held on the page ends first:
// nothing the finger still does reaches what the page shows next.
void page_message(const page_desc_t *desc, QWidget *obj, int32_t arg)
{
    if (arg == PAGE_ARG_NONE || !desc->message)
        return;
    widget_retarget(obj);
    desc->message(obj, arg);
}

} // namespace

page_container_obj::page_container_obj(QWidget *parent) : QWidget(parent) {}

page_root_obj::page_root_obj(QWidget *parent) : QWidget(parent)
{
    resize(PAGE_ROOT_DEFAULT_W, PAGE_ROOT_DEFAULT_H);
}

page_root_obj::~page_root_obj()
{
    // Called from the destructor's body, while the object still counts as a page_root_obj, so the
    // cast in page_record_free_cb succeeds. Child widgets are deleted later, by QWidget's
    // destructor, so the record goes before them.
    page_record_free_cb(this);
}

bool page_register(const page_desc_t *desc)
{
    if (!desc || desc->id < 0 || desc->id >= PAGE_REGISTRY_SIZE)
        return false;
    // Only the pointer is kept, so the descriptor must outlive its use; registering the same
    // identifier again replaces the earlier one.
    page_registry[static_cast<size_t>(desc->id)] = desc;
    return true;
}

QWidget *page_container_create(QWidget *parent, const int32_t *ids, int32_t count)
{
    auto *container = new page_container_obj(parent);
    ui_set_box(container, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_border(container, 0, 0, UI_OPA_TRANSP);
    for (int32_t i = 0; i < count; ++i)
        container->rec.entries.push_back(page_entry_t{nullptr, ids[i], 0});
    container->rec.count = count;
    container->show();
    return container;
}

void page_container_show(QWidget *container, int32_t id, int32_t arg)
{
    page_container_t *rec = page_container_rec(container);
    if (!rec)
        return;
    page_entry_t *entry = nullptr;
    for (page_entry_t &e : rec->entries)
        if (e.id == id)
            entry = &e;
    if (!entry)
        return;
    const page_desc_t *desc = page_desc_of(id);
    if (!desc || !desc->create)
        return;

    // Reached only by a request that can be carried out, and before a page is built, left or
    // hidden.
    textentry_clear_target();
    textentry_close();

    // The object is stored in the entry before create runs, so a show of the same page from inside
    // create does not build it twice.
    if (!entry->obj) {
        QWidget *obj = page_obj_create(container);
        entry->obj = obj;
        desc->create(obj, id);
    }
    QWidget *obj = entry->obj;

    // The page is already on screen: leave and enter are skipped, but the argument and the
    // callback are still delivered.
    if (obj == rec->cur_obj) {
        page_message(desc, obj, arg);
        if (page_shown_cb)
            page_shown_cb();
        return;
    }

    if (rec->cur_obj) {
        if (const page_desc_t *cur = page_desc_of(rec->cur_id)) {
            QWidget *old = rec->cur_obj;
            if (cur->leave)
                cur->leave(old);
            old->hide();
            for (const page_entry_t &e : rec->entries) {
                if (e.obj == old) {
                    if (e.del_on_leave) {
                        // Cleared first because page_container_delete_page refuses the current
                        // object. The deletion itself is deferred.
                        rec->cur_obj = nullptr;
                        page_container_delete_page(container, e.id);
                    }
                    break;
                }
            }
        }
    }

    obj->show();
    // Recorded before enter and message run, so a slot that asks for the current page gets this
    // one.
    rec->cur_obj = obj;
    rec->cur_id = id;

    if (desc->enter)
        desc->enter(obj);
    page_message(desc, obj, arg);
    if (page_shown_cb)
        page_shown_cb();
}

const page_desc_t *page_container_get_current(QWidget *container, QWidget **out_obj)
{
    page_container_t *rec = page_container_rec(container);
    // out_obj is left untouched here, so a caller sets it to NULL beforehand, as page_top_forward
    // does.
    if (!rec || !rec->cur_obj)
        return nullptr;
    if (out_obj)
        *out_obj = rec->cur_obj;
    return page_desc_of(rec->cur_id);
}

QWidget *page_container_get_current_obj(QWidget *container)
{
    page_container_t *rec = page_container_rec(container);
    return rec ? rec->cur_obj : nullptr;
}

void page_container_delete_page(QWidget *container, int32_t id)
{
    page_container_t *rec = page_container_rec(container);
    if (!rec)
        return;
    for (page_entry_t &e : rec->entries) {
        if (e.id != id)
            continue;
        // deleteLater leaves the object alive until the event loop runs, so code still working on
        // it can finish. Clearing the entry at once lets the next show build a new object even
        // before then.
        if (e.obj && e.obj != rec->cur_obj) {
            e.obj->deleteLater();
            e.obj = nullptr;
        }
        return;
    }
}

QWidget *page_root_create(QWidget *parent)
{
    auto *root = new page_root_obj(parent);
    ui_theme_apply(root);
    return root;
}

bool page_root_set_containers(QWidget *root, QWidget *const *containers, int32_t count)
{
    page_root_obj *r = page_root_of(root);
    if (!r)
        return false;
    r->containers.assign(containers, containers + count);
    r->container_count = count;
    return true;
}

QWidget *page_root_show(QWidget *root, int32_t index, int32_t id, int32_t arg)
{
    page_root_obj *r = page_root_of(root);
    if (!r || index < 0 || index >= r->container_count)
        return nullptr;
    QWidget *container = r->containers[static_cast<size_t>(index)];
    page_container_show(container, id, arg);
    // Asks the container afterwards instead of trusting the request: for an identifier it does not
    // hold, the result is the page still shown.
    return page_container_get_current_obj(container);
}

const page_desc_t *page_root_get_current(QWidget *root, int32_t index, QWidget **out_obj)
{
    page_root_obj *r = page_root_of(root);
    if (!r || index < 0 || index >= r->container_count) {
        if (out_obj)
            *out_obj = nullptr;
        return nullptr;
    }
    return page_container_get_current(r->containers[static_cast<size_t>(index)], out_obj);
}

void page_set_shown_cb(void (*cb)())
{
    page_shown_cb = cb;
}

QWidget *page_goto(int32_t id, int32_t arg)
{
    // While app_root is NULL, the cast in page_root_show fails and the result is NULL.
    return page_root_show(app_root, 0, id, arg);
}

const page_desc_t *page_get_current(QWidget **out_obj)
{
    return page_root_get_current(app_root, 0, out_obj);
}

void page_record_free_cb(QWidget *page)
{
    if (auto *root = page_root_of(page))
        root->record.reset();
}
