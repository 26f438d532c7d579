// The compact strip of the fader bank: name button, M and S, fader.
#include "app/widgets/ministrip.h"

#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/strip.h"

// Builds the strip as one column, from the top: a name button, a row with M and S, and a holder
// with the fader. ministrip_create stores each part as it makes it and ties it to a part code for
// the user callback, so the later calls only go through the stored pointers. The setters pass the
// strip on to the strip_parts_ helpers; as strip_parts_t is a private base, these functions have
// to be friends of the class.
const widget_class_t ministrip_class = {"ministrip", 76, 274};

namespace {

constexpr int32_t MINISTRIP_FONT_PX = 16;
constexpr int32_t MINISTRIP_ROW_FONT_PX = 12;
constexpr uint32_t MINISTRIP_SCHEME_RED = 1;
constexpr uint32_t MINISTRIP_SCHEME_GREEN = 3;

constexpr strip_fader_opts_t MINISTRIP_FADER_OPTS = {"res/common/img_slider_small.png", 1, 4, 4, 4};

} // namespace

ministrip_t::ministrip_t(QWidget *parent) : strip_base_t(parent, &ministrip_class)
{
}

ministrip_t *ministrip_create(QWidget *parent)
{
    auto *strip = new ministrip_t(parent);
    ui_set_pad(strip, 4);
    strip_apply_look(strip);
    // Uses the shared 16 px font when there is one, else fetches one by size. The row of M and S
    // gets its own 12 px font below.
    strip->setFont(res_font_16 ? *res_font_16 : *res_font_get(MINISTRIP_FONT_PX, false));
    ui_set_flex(strip, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 4);

    strip->name_btn = button_create(strip);
    ui_set_size(strip->name_btn, UI_PCT(100), UI_PCT(13));
    button_set_text(strip->name_btn, "CHx");
    strip->report_taps(strip->name_btn, MINISTRIP_PART_NAME);

    QWidget *row = ui_box_create(strip);
    ui_set_box(row, UI_PCT(100), UI_PCT(12), 0, UI_OPA_TRANSP, 0, 0, 0);
    ui_set_flex(row, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 2);
    ui_set_font_px(row, MINISTRIP_ROW_FONT_PX);
    strip->mute_btn = strip_row_button(strip, row, MINISTRIP_SCHEME_RED, "M", MINISTRIP_PART_MUTE);
    strip->solo_btn = strip_row_button(strip, row, MINISTRIP_SCHEME_GREEN, "S", MINISTRIP_PART_SOLO);

    QWidget *holder = strip_fader_holder_create(strip);
    strip->fader = strip_fader_create(strip, holder, MINISTRIP_FADER_OPTS, MINISTRIP_PART_FADER);
    return strip;
}

void ministrip_set_name(ministrip_t *strip, const char *text)
{
    strip_parts_set_name(strip, text);
}

void ministrip_set_value(ministrip_t *strip, float db)
{
    strip_parts_set_value(strip, db);
}

void ministrip_set_mute(ministrip_t *strip, bool on)
{
    strip_parts_set_mute(strip, on);
}

void ministrip_set_solo(ministrip_t *strip, bool on)
{
    strip_parts_set_solo(strip, on);
}

// Like the other getters and the setters here, this takes a strip that exists: there is no null
// check on this path.
button_t *ministrip_get_name_btn(const ministrip_t *strip)
{
    return strip->name_btn;
}

button_t *ministrip_get_mute_btn(const ministrip_t *strip)
{
    return strip->mute_btn;
}

button_t *ministrip_get_solo_btn(const ministrip_t *strip)
{
    return strip->solo_btn;
}

fader_t *ministrip_get_fader(const ministrip_t *strip)
{
    return strip->fader;
}
