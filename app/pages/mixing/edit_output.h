// edit_output: the channel editor of one output bus (AUX1-AUX8, LEFT, RIGHT): meter, delay,
// polarity and two small overview graphs on the left; the seven-band parametric EQ, the
// compressor or a fader bank of the eight AUX buses in the centre above the group and copy bar
// (hidden for LEFT and RIGHT); the VOL strip on the right. What others need of it: the page
// descriptor and the bus shown; the page's record and its parts are edit_output_internal.h.
#pragma once

#include <cstdint>

#include "app/ui/page.h"

extern const page_desc_t edit_output_page_desc;

// The bus the editor shows; 0 before the page is built.
int32_t edit_output_get_channel();
