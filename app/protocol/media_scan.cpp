// Remote folder scanner: a pre-order walk of the USB disk's folders, one request and one list
// record at a time. A folder's items are read completely (files reported, subfolders queued as
// its children), then its subfolders are walked one by one, each freed when it is done.
#include "app/protocol/media_scan.h"

#include <new>
#include <utility>

#include "app/protocol/media.h"
#include "app/protocol/media_log.h"
#include "platform/linux/posix/plat.h"

int32_t media_scan_node_limit = MEDIA_SCAN_NODE_LIMIT;

namespace {

int32_t node_count = 0;

// How media_poll drives a running walk.
constexpr media_scan_driver_t MEDIA_SCAN_DRIVER{media_scan_step, media_scan_watchdog};

// A new folder node, or nullptr when the node limit is reached or memory runs out.
std::unique_ptr<media_node_t> make_node(media_node_t *parent, uint32_t id, uint16_t index, const char *name)
{
    if (node_count >= media_scan_node_limit)
        return nullptr;
    try {
        auto node = std::make_unique<media_node_t>();
        node->parent = parent;
        node->id = id;
        node->index = index;
        node->name = name;
        return node;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void send_enter(uint32_t id)
{
    const media_cmd_unit_t units[] = {
        {static_cast<uint16_t>(id >> 16), MEDIA_TAG_ID_HIGH},
        {static_cast<uint16_t>(id & 0xFFFF), MEDIA_TAG_ID_LOW},
        {MEDIA_CODE_ENTER_FOLDER, MEDIA_TAG_CODE},
    };
    media_send(units, 3);
}

// Queues the record's folder as the last child of the current folder; false (scan finished)
// when no node could be made.
bool add_folder(media_state_t &st)
{
    std::unique_ptr<media_node_t> node = make_node(st.cur, st.id, st.index, st.name.data());
    if (!node) {
        media_log(MEDIA_LOG_ERROR, "alloc node fail!\n");
        media_scan_finish(MEDIA_SCAN_NO_MEMORY);
        return false;
    }
    st.cur->children.push_back(std::move(node));
    return true;
}

// Reports the record's file; false when the player stopped the scan from its handler.
bool report_file(media_state_t &st)
{
    ++st.songs;
    const media_callbacks_t &cb = media_callbacks();
    if (cb.item_found)
        cb.item_found(st.cur, st.name.data(), st.id, st.index, st.first);
    st.first = 0;
    return media_scan_running();
}

void read_next(media_state_t &st)
{
    st.scan_state = MEDIA_SCAN_READING;
    media_scan_read_item(st.index);
}

// The current folder's listing is complete: descend into its first queued subfolder, or
// wait for the pacing before moving on.
void listing_over(media_state_t &st)
{
    if (!st.cur->children.empty()) {
        st.scan_state = MEDIA_SCAN_ENTERING;
        st.cur = st.cur->children.front().get();
        media_scan_enter_folder();
        return;
    }
    st.done_tick = plat_tick_ms();
    st.countdown = 1;
    st.scan_state = MEDIA_SCAN_FOLDER_END;
}

// The answer to an item: go on reading, or end the listing after its last item.
void after_item(media_state_t &st)
{
    if (st.last_item)
        listing_over(st);
    else
        read_next(st);
}

// First answer of a folder: its first item, or an end record for an empty folder.
void step_entering(media_state_t &st)
{
    if (st.kind == MEDIA_KIND_END) {
        listing_over(st);
        return;
    }
    st.first = 1;
    if (!st.is_file) {
        if (!add_folder(st))
            return;
        media_log(MEDIA_LOG_INFO, "got first folder: %s\n", st.name.data());
    } else {
        media_log(MEDIA_LOG_INFO, "got first file: %s\n", st.name.data());
        if (!report_file(st))
            return;
    }
    after_item(st);
}

// A following item. An end record here (the listing ran out without a last-item flag) ends
// the listing like the last item does.
void step_reading(media_state_t &st)
{
    if (st.kind == MEDIA_KIND_END) {
        listing_over(st);
        return;
    }
    if (!st.is_file) {
        if (!add_folder(st))
            return;
        media_log(MEDIA_LOG_INFO, "got next folder: %s\n", st.name.data());
    } else {
        media_log(MEDIA_LOG_INFO, "got next file: %s\n", st.name.data());
        if (!report_file(st))
            return;
    }
    after_item(st);
}

// Depth-first continuation after a folder is done: free it and every finished ancestor, then
// enter the next queued sibling; at the root the walk is complete.
void step_folder_end(media_state_t &st)
{
    for (;;) {
        media_node_t *parent = st.cur->parent;
        if (!parent) {
            media_scan_finish(MEDIA_SCAN_DONE);
            return;
        }
        media_log(MEDIA_LOG_INFO, "exit folder: %s\n", st.cur->name.c_str());
        parent->children.pop_front();  // the current folder is always its parent's front child
        if (!parent->children.empty()) {
            st.scan_state = MEDIA_SCAN_ENTERING;
            st.cur = parent->children.front().get();
            media_scan_enter_folder();
            return;
        }
        st.cur = parent;
    }
}

} // namespace

media_node_t::media_node_t()
{
    ++node_count;
}

media_node_t::~media_node_t()
{
    --node_count;
}

int32_t media_scan_node_count()
{
    return node_count;
}

void media_scan_start()
{
    media_state_t &st = *media_state_get();
    if (st.cur) {
        media_log(MEDIA_LOG_WARNING, "scanner is working!\n");
        return;
    }
    st.root = make_node(nullptr, 0, 0, "ROOT");
    if (!st.root) {
        media_log(MEDIA_LOG_ERROR, "alloc node fail!\n");
        return;
    }
    st.status_tick = plat_tick_ms();
    st.scan_state = MEDIA_SCAN_ENTERING;
    st.first = 1;
    st.cur = st.root.get();
    st.songs = 0;
    st.retries = 0;
    st.cmd_hold = 0;
    st.countdown = 0;
    media_set_scan_driver(&MEDIA_SCAN_DRIVER);
    media_scan_enter_folder();
}

void media_scan_stop()
{
    media_scan_finish(MEDIA_SCAN_STOPPED);
}

void media_scan_step()
{
    media_state_t &st = *media_state_get();
    if (!st.cur)
        return;
    switch (st.scan_state) {
    case MEDIA_SCAN_ENTERING:
        step_entering(st);
        break;
    case MEDIA_SCAN_READING:
        step_reading(st);
        break;
    default:
        step_folder_end(st);
        break;
    }
}

void media_scan_read_item(uint16_t index)
{
    media_log(MEDIA_LOG_INFO, "query item: %d\n", index);
    media_state_get()->request_tick = plat_tick_ms();
    const media_cmd_unit_t units[] = {
        {index, MEDIA_TAG_ID_HIGH},
        {MEDIA_CODE_READ_ITEM, MEDIA_TAG_CODE},
    };
    media_send(units, 2);
}

void media_scan_enter_folder()
{
    media_state_t &st = *media_state_get();
    media_log(MEDIA_LOG_INFO, "enter folder: %s\n", st.cur->name.c_str());
    st.request_tick = plat_tick_ms();
    send_enter(st.cur->id);
}

void media_scan_finish(int32_t code)
{
    media_state_t &st = *media_state_get();
    const bool running = st.cur != nullptr;
    st.cur = nullptr;
    st.root.reset();
    if (st.list_ring)
        ringbuf_clear(st.list_ring.get());
    if (!running)
        return;
    media_log(MEDIA_LOG_INFO, "finished!\n");
    media_log(MEDIA_LOG_INFO, "memory leak count: %d\n", node_count);
    media_log(MEDIA_LOG_INFO, "song count: %d\n", st.songs);
    const media_callbacks_t &cb = media_callbacks();
    if (cb.scan_finished)
        cb.scan_finished(st.songs, code);
}

bool media_scan_watchdog(uint32_t now)
{
    media_state_t &st = *media_state_get();
    if (!st.cur)
        return true;
    if (st.retries >= MEDIA_SCAN_RETRIES) {
        media_scan_finish(MEDIA_SCAN_TIMEOUT);
        return false;
    }
    if (now - st.request_tick <= MEDIA_SCAN_ANSWER_MS)
        return true;
    if (st.scan_state == MEDIA_SCAN_READING) {
        ++st.retries;
        media_log(MEDIA_LOG_INFO, "#### retry read item ####\n");
        media_scan_read_item(st.index);
    } else if (st.scan_state == MEDIA_SCAN_ENTERING) {
        ++st.retries;
        media_log(MEDIA_LOG_INFO, "#### retry enter folder ####\n");
        media_scan_enter_folder();
    }
    return true;
}
