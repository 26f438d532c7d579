// edit_cont: the frame of the channel editors. It shows the editor of one channel at a time
// (input, effect return, bus or DCA) under a header with a close button, the link icon, the
// channel's kind and name, layer tabs whose thin bars follow the layers' fader levels, a
// channel-step button through every editable channel, and the meter bridge along the bottom,
// and passes the model's and the panel's calls on to the editor shown. What others need of it:
// the page descriptor, the link icon, the title after a rename and what a tap on it does; the page's record and its
// handlers are edit_cont_internal.h.
#pragma once

#include <cstdint>

#include "app/ui/page.h"

extern const page_desc_t edit_cont_page_desc;

// Object name of the header's channel-kind label ("INPUT", "EFFECT", "OUTPUT", "DCA"), whose
// text stays in English in every language.
constexpr const char *EDIT_CONT_KIND_LABEL_NAME = "edit_cont_kind";

// What a tap on the header's channel title does: the input editor sets it to show its input
// selection; nothing until then.
void edit_cont_set_title_tap(void (*tap)());
// The link icon; nothing before edit_cont is built.
void edit_cont_set_wifi(uint8_t connected);
// The edited channel's name in the header and on the channel-step button, after an editor
// stored a new name; nothing before edit_cont is built or while no valid channel is edited.
void edit_cont_refresh_title();
