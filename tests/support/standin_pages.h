// Stand-in pages for the page tests: a page that is not under test is registered as a stand-in
// that writes every call it gets into one log, with its page identifier. A stand-in may hold one
// container of its own (home, brief_cont, edit_cont do), so a test builds the part of the page
// tree around the real page it tests; such a stand-in passes key, encoder and model
// notifications on to the page its container shows, as the real containers do.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/page.h"

// One call a stand-in got: the page's identifier and the call as text, one of
// "create", "leave", "enter", "message ARG", "key KEY", "encoder ENC DELTA",
// "param ID VALUE FROM_MIXER", "chan_name INDEX NAME", "scene_name SCENE NAME".
struct standin_call_t {
    int32_t page;
    std::string what;
    bool operator==(const standin_call_t &) const = default;
};
using standin_calls_t = std::vector<standin_call_t>;

// A stand-in and the pages of its one container (none: it holds no container). With fill set,
// the page fills its parent and the container fills the page between two empty bands, the
// heights of the header and the bottom area the real page keeps around its container.
struct standin_page_t {
    int32_t id;
    std::vector<int32_t> children = {};
    bool fill = false;
    int16_t band_above = 0;
    int16_t band_below = 0;
};

// Registers a stand-in (without a container) for each identifier, or the stand-ins of a tree;
// empties the log. A page registered afterwards under the same identifier replaces the stand-in.
void standin_pages_register(std::initializer_list<int32_t> ids);
void standin_tree_register(std::initializer_list<standin_page_t> pages);
// The descriptor of the stand-in for an identifier (as registered last), e.g. to copy it.
const page_desc_t *standin_page_desc(int32_t id);

// Every call since the stand-ins were registered or the log was emptied, oldest first.
const standin_calls_t &standin_log();
void standin_log_clear();
// The log without the pages' life calls (create, leave, enter): the messages, keys, encoder
// steps and model notifications that reached the pages.
standin_calls_t standin_data_calls();
// (page, argument) of each "message" call, oldest first.
std::vector<std::pair<int32_t, int32_t>> standin_messages();
// How often a page got a call of one kind ("create", "enter", "message" …).
int standin_count(int32_t page, const std::string &kind);
