// The flat selector button with its colour schemes and its green level bar.
#include "app/widgets/toggle.h"

#include <array>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

// Makes the flat button and colours its highlighted state from a table of eight schemes; the
// resting colours stay as toggle_create sets them. toggle_create applies scheme 0 at once, so a
// border colour is in place before a scheme that keeps the old one is chosen. The level bar goes
// through button_show_bar with one fixed look.
const widget_class_t toggle_class = {"toggle", 80, 40};

namespace {

// Height 8, an opaque gunmetal main part, a green indicator.
constexpr button_bar_look_t TOGGLE_BAR_LOOK = {8, UI_COLOR_GUNMETAL, UI_OPA_COVER, UI_COLOR_GREEN};

struct toggle_scheme_t {
    uint16_t bg;
    uint16_t border;
    uint8_t keep_border; // 1: the border colour set before stays
};

// The index is the kind given to toggle_set_scheme, so the order matters. Where keep_border is 1
// the border entry is not read.
constexpr std::array<toggle_scheme_t, 8> toggle_schemes = {{
    {UI_COLOR_AZURE, UI_COLOR_CYAN, 0},
    {UI_COLOR_CRIMSON, 0, 1},
    {UI_COLOR_AMBER, 0, 1},
    {UI_COLOR_EMERALD, 0, 1},
    {UI_COLOR_LEAF, 0, 1},
    {0x12E3, 0x1E26, 0},
    {0x8050, 0xC8D9, 0},
    {UI_COLOR_GOLDENROD, UI_COLOR_LEMON, 0},
}};

} // namespace

toggle_t::toggle_t(QWidget *parent) : button_t(parent, &toggle_class)
{
}

toggle_t *toggle_create(QWidget *parent)
{
    auto *btn = new toggle_t(parent);
    ui_set_pad(btn, 0);
    ui_set_radius(btn, 4);
    ui_set_bg(btn, UI_COLOR_GREY_36, UI_OPA_COVER);
    ui_style_t *s = ui_style(btn);
    ui_set_border(btn, 1, s->main.border_color, 102);
    toggle_set_scheme(btn, 0);
    return btn;
}

void toggle_set_scheme(toggle_t *btn, uint32_t kind)
{
    if (!btn)
        return;
    // A kind of 8 or more falls back to scheme 0.
    const toggle_scheme_t &scheme = toggle_schemes[kind < toggle_schemes.size() ? kind : 0];
    ui_set_active_bg(btn, scheme.bg);
    // Schemes 1 to 4 show whichever border came before: cyan after scheme 0, 0x1E26 after scheme
    // 5.
    const uint16_t border = scheme.keep_border ? ui_style(btn)->active.border_color : scheme.border;
    ui_set_active_border(btn, border, UI_OPA_COVER);
}

void toggle_set_bar(toggle_t *btn, int32_t value)
{
    button_show_bar(btn, TOGGLE_BAR_LOOK, value);
}
