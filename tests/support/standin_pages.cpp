// Stand-in pages that log their calls and may hold a container of their own.
#include "tests/support/standin_pages.h"

#include <array>
#include <cstddef>

#include "app/ui/ui_util.h"

namespace {

constexpr const char *STANDIN_ID = "standin_page_id";

// Indexed by page id. Static storage matters for the descriptors: page_register() is given their
// addresses, which must stay valid while pages are in use.
std::array<standin_page_t, PAGE_REGISTRY_SIZE> standin_shapes;
std::array<page_desc_t, PAGE_REGISTRY_SIZE> standin_descs;
standin_calls_t standin_calls;

int32_t standin_id(QWidget *page)
{
    return page->property(STANDIN_ID).toInt();
}

void standin_note(QWidget *page, std::string what)
{
    standin_calls.push_back({standin_id(page), std::move(what)});
}

// Passes a call on to the page the stand-in's container shows, when it holds one.
template <auto slot, typename... A> void standin_pass_on(QWidget *page, A... args)
{
    if (standin_shapes[static_cast<size_t>(standin_id(page))].children.empty())
        return;
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_root_get_current(page, 0, &obj);
    page_forward<slot>(desc, obj, args...);
}

// An empty band across the page, as tall as a header or bottom area of the real page.
void standin_band(QWidget *page, int16_t h)
{
    if (h > 0)
        ui_set_box(ui_box_create(page), UI_PCT(100), h, 0, UI_OPA_TRANSP, 0, 0, 0);
}

void standin_create(QWidget *page, int32_t id)
{
    // Set before the container is built, since every later callback finds its log id and shape
    // through this property.
    page->setProperty(STANDIN_ID, id);
    standin_calls.push_back({id, "create"});
    const standin_page_t &shape = standin_shapes[static_cast<size_t>(id)];
    if (shape.children.empty())
        return;
    // Band, container and band are made from top to bottom, the container growing into the height
    // the bands leave. Without fill the band heights are ignored.
    if (shape.fill) {
        ui_set_box(page, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
        ui_set_flex(page, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
        standin_band(page, shape.band_above);
    }
    QWidget *container =
        page_container_create(page, shape.children.data(), static_cast<int32_t>(shape.children.size()));
    if (shape.fill) {
        ui_set_size(container, UI_PCT(100), UI_SIZE_UNSET);
        ui_set_grow(container, 1);
        standin_band(page, shape.band_below);
    }
    // Makes the container the one standin_pass_on later looks up at index 0.
    page_root_set_containers(page, &container, 1);
}

void standin_leave(QWidget *page)
{
    standin_note(page, "leave");
}

int32_t standin_enter(QWidget *page)
{
    standin_note(page, "enter");
    return 0;
}

int32_t standin_message(QWidget *page, int32_t arg)
{
    // Only logged: unlike keys, encoder turns, parameters and names, a message is not passed on to
    // the child page, and neither are enter and leave.
    standin_note(page, "message " + std::to_string(arg));
    return 0;
}

void standin_key(QWidget *page, int32_t key)
{
    // Noted before it is passed on, so the log shows the outer page's entry ahead of the one from
    // the page inside it.
    standin_note(page, "key " + std::to_string(key));
    standin_pass_on<&page_desc_t::key>(page, key);
}

void standin_encoder(QWidget *page, uint16_t encoder, int16_t delta)
{
    standin_note(page, "encoder " + std::to_string(encoder) + " " + std::to_string(delta));
    standin_pass_on<&page_desc_t::encoder>(page, encoder, delta);
}

void standin_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer)
{
    // to_string prints the uint8_t as a number, not as a character: id 12, value 300, from the
    // mixer gives "param 12 300 1".
    standin_note(page, "param " + std::to_string(id) + " " + std::to_string(value) + " " + std::to_string(from_mixer));
    standin_pass_on<&page_desc_t::param_changed>(page, id, value, from_mixer);
}

void standin_chan_name_changed(QWidget *page, uint8_t index, const char *name)
{
    standin_note(page, "chan_name " + std::to_string(index) + " " + name);
    standin_pass_on<&page_desc_t::chan_name_changed>(page, index, name);
}

void standin_scene_name_changed(QWidget *page, uint8_t scene, const char *name)
{
    standin_note(page, "scene_name " + std::to_string(scene) + " " + name);
    standin_pass_on<&page_desc_t::scene_name_changed>(page, scene, name);
}

void standin_register(const standin_page_t &shape)
{
    // An id outside the registry is dropped without a sign; it would index past both arrays.
    if (shape.id < 0 || shape.id >= PAGE_REGISTRY_SIZE)
        return;
    const auto at = static_cast<size_t>(shape.id);
    // Copied because the caller's list is gone by the time standin_create reads the shape.
    // Registering an id again replaces its shape and descriptor in place.
    standin_shapes[at] = shape;
    standin_descs[at] = {.id = shape.id,
                         .name = "standin",
                         .create = standin_create,
                         .leave = standin_leave,
                         .enter = standin_enter,
                         .message = standin_message,
                         .key = standin_key,
                         .encoder = standin_encoder,
                         .param_changed = standin_param_changed,
                         .chan_name_changed = standin_chan_name_changed,
                         .scene_name_changed = standin_scene_name_changed};
    page_register(&standin_descs[at]);
}

} // namespace

void standin_pages_register(std::initializer_list<int32_t> ids)
{
    for (int32_t id : ids)
        standin_register({.id = id});
    // Each registration starts with an empty log, so tests should register first and act
    // afterwards.
    standin_calls.clear();
}

void standin_tree_register(std::initializer_list<standin_page_t> pages)
{
    for (const standin_page_t &shape : pages)
        standin_register(shape);
    standin_calls.clear();
}

const page_desc_t *standin_page_desc(int32_t id)
{
    if (id < 0 || id >= PAGE_REGISTRY_SIZE)
        return nullptr;
    return &standin_descs[static_cast<size_t>(id)];
}

const standin_calls_t &standin_log()
{
    // The live log, not a snapshot: later calls add to it and clearing or registering empties it,
    // so copy it to compare before and after.
    return standin_calls;
}

void standin_log_clear()
{
    standin_calls.clear();
}

standin_calls_t standin_data_calls()
{
    standin_calls_t calls;
    // Drops the page life cycle and keeps the rest in order, messages included.
    for (const standin_call_t &c : standin_calls)
        if (c.what != "create" && c.what != "leave" && c.what != "enter")
            calls.push_back(c);
    return calls;
}

std::vector<std::pair<int32_t, int32_t>> standin_messages()
{
    constexpr std::string_view MESSAGE = "message ";
    std::vector<std::pair<int32_t, int32_t>> messages;
    // "message 7" logged by page 3 becomes {3, 7}. Only standin_message writes this prefix, always
    // followed by a number, so stoi has digits to read.
    for (const standin_call_t &c : standin_calls)
        if (c.what.starts_with(MESSAGE))
            messages.emplace_back(c.page, std::stoi(c.what.substr(MESSAGE.size())));
    return messages;
}

int standin_count(int32_t page, const std::string &kind)
{
    int n = 0;
    // The added space makes kind match whole words: "param 1" counts "param 1 20 0" but not "param
    // 12 20 0", and "key" counts every key whatever its number.
    for (const standin_call_t &c : standin_calls)
        if (c.page == page && (c.what == kind || c.what.starts_with(kind + " ")))
            ++n;
    return n;
}
