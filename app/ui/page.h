// The page manager. Every screen is a page: a static descriptor with the page's identifier,
// name and slots. Descriptors are registered by identifier; a page container holds a fixed
// list of pages, builds each on its first show and switches between them (leave, hide, show,
// enter, message). Page objects are page roots that may hold containers of their own, so
// pages nest; the model, the front panel and the link reach the page shown at the top through
// its slots.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The argument of a show request that carries no message.
constexpr int32_t PAGE_ARG_NONE = INT32_MIN;
constexpr int32_t PAGE_REGISTRY_SIZE = 40;
// Default size of a page root before a layout or a container sizes it.
constexpr int32_t PAGE_ROOT_DEFAULT_W = 80;
constexpr int32_t PAGE_ROOT_DEFAULT_H = 40;

// Page identifiers.
enum page_id_t : int32_t {
    PAGE_ID_HOME = 1,
    PAGE_ID_BRIEF_CONT = 2,
    PAGE_ID_BRIEF_CHANNEL = 3,
    PAGE_ID_BRIEF_FADER = 4,
    PAGE_ID_EDIT_CONT = 5,
    PAGE_ID_EDIT_INPUT = 6,
    PAGE_ID_EDIT_EFX = 7,
    PAGE_ID_EDIT_OUTPUT = 8,
    PAGE_ID_EDIT_DCA = 9,
    PAGE_ID_PLAYER = 14,
    PAGE_ID_SETTING = 15,
    PAGE_ID_SET_SCENE = 16,
    PAGE_ID_SET_COPY = 17,
    PAGE_ID_SET_MUTE_GROUP = 19,
    PAGE_ID_SET_PHANTOM_GROUP = 20,
    PAGE_ID_SET_RECORD = 21,
    PAGE_ID_SET_PHONES = 22,
    PAGE_ID_SET_MONITOR = 23,
    PAGE_ID_NETWORK = 24,
    PAGE_ID_SIGNAL = 25,
    PAGE_ID_SET_DEMO = 27,
    PAGE_ID_SET_SYS = 28,
    PAGE_ID_FACTORY_MODE = 30,
};

// Filled with designated initialisers; a slot the page does not have stays empty.
struct page_desc_t {
    int32_t id = 0;             // 0..39, the index into page_registry
    const char *name = nullptr; // the page's name
    // Builds the page's widgets into the page object; once, on the first show.
    void (*create)(QWidget *page, int32_t id) = nullptr;
    // The page is about to be hidden because another page of its container is shown.
    void (*leave)(QWidget *page) = nullptr;
    // The page has just been made visible; the result is ignored.
    int32_t (*enter)(QWidget *page) = nullptr;
    // The argument of a show request (never PAGE_ARG_NONE); the result is ignored.
    int32_t (*message)(QWidget *page, int32_t arg) = nullptr;
    // A front-panel key that the panel input did not consume.
    void (*key)(QWidget *page, int32_t key) = nullptr;
    // An encoder or mouse-wheel step.
    void (*encoder)(QWidget *page, uint16_t encoder, int16_t delta) = nullptr;
    // A parameter's stored value changed; from_mixer is 1 when the mixer pushed the change.
    void (*param_changed)(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer) = nullptr;
    // A channel name (index 0-59) was stored.
    void (*chan_name_changed)(QWidget *page, uint8_t index, const char *name) = nullptr;
    // A scene name (scene 1-16) was stored.
    void (*scene_name_changed)(QWidget *page, uint8_t scene, const char *name) = nullptr;
};

extern std::array<const page_desc_t *, PAGE_REGISTRY_SIZE> page_registry;

struct page_entry_t {
    QWidget *obj;         // the page object; NULL until the page is first shown
    int32_t id;           // page identifier
    uint8_t del_on_leave; // delete the page object right after the page is hidden
};

struct page_container_t {
    std::vector<page_entry_t> entries; // in the order of the identifiers given at creation
    int32_t count;
    QWidget *cur_obj; // the page object now shown; NULL until the first show
    int32_t cur_id;
};

// A page container: its pages fill it; exactly one is visible after the first show.
class page_container_obj : public QWidget {
    Q_OBJECT
public:
    explicit page_container_obj(QWidget *parent);
    page_container_t rec{};
};

// The record that a page keeps in its page object, freed with the object.
struct page_record_holder_t {
    virtual ~page_record_holder_t() = default;
};
template <typename T> struct page_record_box_t : page_record_holder_t {
    T value{};
};

// A page root: an object that may hold page containers; every page object is one.
class page_root_obj : public QWidget {
    Q_OBJECT
public:
    explicit page_root_obj(QWidget *parent);
    ~page_root_obj() override;
    std::vector<QWidget *> containers;
    int32_t container_count = 0;
    std::unique_ptr<page_record_holder_t> record;
};

// The application's page root on the active screen and its one container, which holds home.
extern QWidget *app_root;
extern QWidget *app_top_container;

// Stores a descriptor at its identifier; false (nothing stored) for an identifier out of range.
bool page_register(const page_desc_t *desc);

QWidget *page_container_create(QWidget *parent, const int32_t *ids, int32_t count);
void page_container_show(QWidget *container, int32_t id, int32_t arg);
// The descriptor of the page shown (its object through out_obj), NULL before the first show.
const page_desc_t *page_container_get_current(QWidget *container, QWidget **out_obj);
QWidget *page_container_get_current_obj(QWidget *container);
// Deletes a hidden page's object (deferred) so that its next show builds it again. The page
// that is shown is never deleted.
void page_container_delete_page(QWidget *container, int32_t id);

QWidget *page_root_create(QWidget *parent);
// Gives a page root its containers (copied); false for an object that is not a page root.
bool page_root_set_containers(QWidget *root, QWidget *const *containers, int32_t count);
// Shows a page in the root's container index; the page shown there afterwards, or NULL for
// an index out of range.
QWidget *page_root_show(QWidget *root, int32_t index, int32_t id, int32_t arg);
const page_desc_t *page_root_get_current(QWidget *root, int32_t index, QWidget **out_obj);

// Called after every show request of a container has run (the page built, shown and given its
// message), whichever way the request came; a show that runs others inside it is reported after
// each of them and last after itself. What names the page on screen outside the page tree (the
// navigation bar's lit button) follows the screen from here. NULL: nothing is called.
void page_set_shown_cb(void (*cb)());

// Shows a page of the top container (which holds home); the page shown there afterwards.
QWidget *page_goto(int32_t id, int32_t arg);
// The page shown in the top container and its object.
const page_desc_t *page_get_current(QWidget **out_obj);

// Calls a slot of a page when there is a page object and the slot is not empty (what enter and
// message return is dropped): how container pages pass their notifications down.
template <auto slot, typename... A> void page_forward(const page_desc_t *desc, QWidget *obj, A... args)
{
    if (desc && obj && desc->*slot)
        (desc->*slot)(obj, args...);
}
// The same for the page shown in the top container.
template <auto slot, typename... A> void page_top_forward(A... args)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    page_forward<slot>(desc, obj, args...);
}

// Frees the record a page keeps in its page object (the page object's destructor does it).
void page_record_free_cb(QWidget *page);
// Attaches a zero-filled record of type T to a page object and returns it (a record that was
// there before is freed); NULL when the object is not a page root.
template <typename T> T *page_record_new(QWidget *page)
{
    auto *root = qobject_cast<page_root_obj *>(page);
    if (!root)
        return nullptr;
    auto box = std::make_unique<page_record_box_t<T>>();
    T *value = &box->value;
    root->record = std::move(box);
    return value;
}
// The record of type T attached to a page object, or NULL.
template <typename T> T *page_record_get(QWidget *page)
{
    auto *root = qobject_cast<page_root_obj *>(page);
    auto *box = root ? dynamic_cast<page_record_box_t<T> *>(root->record.get()) : nullptr;
    return box ? &box->value : nullptr;
}
