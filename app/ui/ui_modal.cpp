// The appearance of a modal overlay: held presses end, an open text entry closes, open lists
// beneath it close, a scene-file dialog closes; its hiding: the entry of one of its fields closes.
#include "app/ui/ui_modal.h"

#include <QComboBox>

#include "app/ui/textentry.h"
#include "app/ui/widget_base.h"
#include "platform/linux/scnfile.h"
#include "platform/linux/window.h"

namespace {

bool ui_modal_holds(const QWidget *overlay, const QWidget *w)
{
    return w && (w == overlay || overlay->isAncestorOf(w));
}

} // namespace

void ui_modal_shown(QWidget *overlay)
{
    textentry_close();
    widget_retarget(window_get());
    for (QComboBox *box : window_get()->findChildren<QComboBox *>())
        if (!ui_modal_holds(overlay, box))
            box->hidePopup();
    scnfile_overlay_shown(overlay);
}

void ui_modal_hidden(QWidget *overlay)
{
    if (textentry_is_open() && ui_modal_holds(overlay, textentry_get_target()))
        textentry_close();
}
