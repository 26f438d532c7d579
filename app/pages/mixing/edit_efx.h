// edit_efx: the editor of one effect return (FX1 or FX2): the return's meter, the EFFECT TYPES
// button and a small PEQ picture on the left; the effect view (sixteen effect types and the two
// effect parameters), the PEQ view or a fader bank of DIGI, FX1 and FX2 in the centre above the
// DCA and mute-group buttons and the PARAM/FADER switch; the VOL strip and the ten send tiles on
// the right. What others need of it: the page descriptor and the return shown; the page's record
// and its parts are edit_efx_internal.h.
#pragma once

#include <cstdint>

#include "app/ui/page.h"

extern const page_desc_t edit_efx_page_desc;

// The effect return the editor shows; 0 when the page was never built.
int32_t edit_efx_get_channel();
