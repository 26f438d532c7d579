// The program's pages, as the page registry learns them at start. The demo page is built but
// not registered; the monitor page is registered but no container holds it.
#include "app/shell/page_table.h"

#include <array>

#include "app/pages/mixing/brief_channel.h"
#include "app/pages/mixing/brief_fader.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/edit_dca.h"
#include "app/pages/mixing/edit_efx.h"
#include "app/pages/mixing/edit_input.h"
#include "app/pages/mixing/edit_output.h"
#include "app/pages/mixing/home.h"
#include "app/pages/system/factory_mode.h"
#include "app/pages/system/network.h"
#include "app/pages/system/player.h"
#include "app/pages/system/set_copy.h"
#include "app/pages/system/set_group.h"
#include "app/pages/system/set_monitor.h"
#include "app/pages/system/set_phones.h"
#include "app/pages/system/set_record.h"
#include "app/pages/system/set_scene.h"
#include "app/pages/system/set_sys.h"
#include "app/pages/system/setting.h"
#include "app/pages/system/signal.h"

namespace {

// Keeps a constant table of pointers to page descriptors and hands it to the page registry at
// start. page_registry_init empties the registry, then walks the table through page_table and
// registers the entries in the order written here. The array's size must equal the number of
// entries: a larger size would compile and pass null pointers to page_register at the end of the
// walk, a smaller one does not compile.
const std::array<const page_desc_t *, 22> page_descs = {
    &home_page_desc,
    &brief_cont_page_desc,
    &brief_channel_page_desc,
    &brief_fader_page_desc,
    &edit_cont_page_desc,
    &edit_input_page_desc,
    &edit_efx_page_desc,
    &edit_output_page_desc,
    &edit_dca_page_desc,
    &player_page_desc,
    &setting_page_desc,
    &set_scene_page_desc,
    &set_copy_page_desc,
    &set_mute_group_page_desc,
    &set_phantom_group_page_desc,
    &set_record_page_desc,
    &set_phones_page_desc,
    &set_monitor_page_desc,
    &network_page_desc,
    &signal_page_desc,
    &set_sys_page_desc,
    &factory_mode_page_desc,
};

} // namespace

std::span<const page_desc_t *const> page_table()
{
    // The array has static storage, so the span stays valid for the whole run.
    return page_descs;
}

void page_registry_init()
{
    // Emptying first keeps entries of an earlier call from staying beside the new ones.
    page_registry.fill(nullptr);
    for (const page_desc_t *desc : page_table())
        page_register(desc);
}
