// The appearance of a modal overlay: held presses end, an open text entry closes, a scene-file
// dialog closes.
#include "app/ui/ui_modal.h"

#include "app/ui/textentry.h"
#include "app/ui/widget_base.h"
#include "platform/linux/scnfile.h"
#include "platform/linux/window.h"

void ui_modal_shown(QWidget *overlay)
{
    textentry_close();
    widget_retarget(window_get());
    scnfile_overlay_shown(overlay);
}
