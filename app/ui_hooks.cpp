// The UI hook table, empty until the UI fills it.
#include "app/ui_hooks.h"

app_ui_hooks_t app_ui{};
