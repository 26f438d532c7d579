// edit_dca: the DCA group editor. Its PARAM view picks one of the four DCAs, switches each DCA
// on or off and edits the picked DCA's members (inputs, stereo inputs, FX returns, AUX buses);
// its FADER view shows the four DCA faders as channel strips. A long press on a DCA button
// renames that DCA. What others need of it is the page descriptor; the page's record and its
// handlers are edit_dca_internal.h.
#pragma once

#include "app/ui/page.h"

extern const page_desc_t edit_dca_page_desc;
