// The UI hook table, empty until the UI fills it.
#include "app/ui_hooks.h"

app_ui_hooks_t app_ui{};

const char *app_ui_text(const char *key)
{
    return app_ui.i18n_get_text ? app_ui.i18n_get_text(key) : key;
}
