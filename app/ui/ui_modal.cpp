// The appearance of a modal overlay: held presses end, an open text entry closes.
#include "app/ui/ui_modal.h"

#include "app/ui/textentry.h"
#include "app/ui/widget_base.h"
#include "platform/linux/window.h"

void ui_modal_shown()
{
    textentry_close();
    widget_retarget(window_get());
}
