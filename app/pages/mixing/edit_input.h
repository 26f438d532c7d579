// edit_input: the channel editor of one input channel: meters, gain, delay, 48 V, phase, HI-Z,
// pan and three small overview graphs on the left; the input selection with the recorder
// routing, parametric EQ, gate, compressor, fader bank and 48 V confirmation in the centre above
// the group, link and copy bar; the VOL strip and the twelve send tiles on the right. What
// others need of it: the page descriptor, the input shown and its input-selection view; the
// page's record and its parts are edit_input_internal.h.
#pragma once

#include <cstdint>

#include "app/ui/page.h"

extern const page_desc_t edit_input_page_desc;

// The input the editor shows; 0 before the page is built.
int32_t edit_input_get_channel();
// Shows the input selection view (CH1-CH16 only); nothing before the page is built.
void edit_input_show_input_select();
