// Navigation helpers: page openers by path and page tests.
#include "app/ui/nav.h"

#include <initializer_list>

#include "app/model/chan.h"
#include "app/protocol/surface_out.h"

namespace {

// True when the pages shown in container 0 of each level, from the top page down, carry these
// identifiers; a level without a page makes it false.
bool page_path_is(std::initializer_list<int32_t> ids)
{
    QWidget *obj = nullptr;
    const page_desc_t *desc = page_get_current(&obj);
    bool first = true;
    for (int32_t id : ids) {
        // The first identifier is compared with the top page fetched above, each later one with
        // the page inside the one before it, whose widget the previous step left in obj. Pages
        // below the last identifier are not looked at, so {home, edit_cont} holds whichever editor
        // is open inside.
        if (!first)
            desc = obj ? page_root_get_current(obj, 0, &obj) : nullptr;
        first = false;
        if (!desc || !obj || desc->id != id)
            return false;
    }
    return true;
}

// home, then brief_cont with arg, then page with page_arg; stops where a step yields no page.
void page_open_brief(int32_t arg, int32_t page, int32_t page_arg)
{
    QWidget *home = page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
    QWidget *brief = home ? page_root_show(home, 0, PAGE_ID_BRIEF_CONT, arg) : nullptr;
    if (brief)
        page_root_show(brief, 0, page, page_arg);
}

} // namespace

void page_open_chan_editor(uint8_t chan_type, uint8_t index)
{
    QWidget *home = page_goto(PAGE_ID_HOME, PAGE_ARG_NONE);
    QWidget *edit = home ? page_root_show(home, 0, PAGE_ID_EDIT_CONT, chan_slot_of(chan_type, index)) : nullptr;
    // The editors' identifiers must follow PAGE_ID_EDIT_CONT in the order of the types: type 2
    // opens PAGE_ID_EDIT_CONT + 2. Any other type stops at edit_cont.
    if (edit && chan_type >= 1 && chan_type <= 4)
        page_root_show(edit, 0, PAGE_ID_EDIT_CONT + chan_type, index);
}

void page_set_layer(int32_t layer)
{
    if (layer == ui_layer)
        return;
    // ui_layer takes any new layer, surface_layer only those the panel follows. On the last layer
    // the two therefore differ, and the panel stays where it was.
    ui_layer = layer;
    if (chan_layer_before_last(layer)) {
        surface_layer = layer;
        surface_leds_reset();
        surface_faders_send_all();
    }
}

void page_open_layer_view(int32_t slot)
{
    // A negative slot is not looked up. It, like a slot whose layer comes back negative, leaves
    // the screen's layer alone, and the page still opens.
    const int8_t layer = slot >= 0 ? chan_slot_layer_of(slot) : -1;
    if (layer >= 0)
        page_set_layer(layer);
    // ui_layer has to be read after page_set_layer, which may just have changed it.
    page_open_brief(ui_layer, PAGE_ID_BRIEF_CHANNEL, slot);
}

void page_open_player(int32_t source)
{
    page_open_brief(NAV_BRIEF_TAB_MEDIA, PAGE_ID_PLAYER, source);
}

void page_open_setting()
{
    page_open_brief(NAV_BRIEF_TAB_SYSTEM, PAGE_ID_SETTING, PAGE_ARG_NONE);
}

bool page_is_edit_input()
{
    return page_path_is({PAGE_ID_HOME, PAGE_ID_EDIT_CONT, PAGE_ID_EDIT_INPUT});
}

bool page_is_edit_output()
{
    return page_path_is({PAGE_ID_HOME, PAGE_ID_EDIT_CONT, PAGE_ID_EDIT_OUTPUT});
}

bool page_is_edit_efx()
{
    return page_path_is({PAGE_ID_HOME, PAGE_ID_EDIT_CONT, PAGE_ID_EDIT_EFX});
}

bool page_is_layer_view()
{
    return page_path_is({PAGE_ID_HOME, PAGE_ID_BRIEF_CONT, PAGE_ID_BRIEF_CHANNEL});
}

bool page_is_player()
{
    return page_path_is({PAGE_ID_HOME, PAGE_ID_BRIEF_CONT, PAGE_ID_PLAYER});
}

bool page_is_setting()
{
    return page_path_is({PAGE_ID_HOME, PAGE_ID_BRIEF_CONT, PAGE_ID_SETTING});
}

bool page_is_mixing()
{
    // The first path ends at edit_cont, so any page inside it counts; under brief_cont only the
    // channel and fader pages do.
    return page_path_is({PAGE_ID_HOME, PAGE_ID_EDIT_CONT}) || page_is_layer_view() ||
           page_path_is({PAGE_ID_HOME, PAGE_ID_BRIEF_CONT, PAGE_ID_BRIEF_FADER});
}
