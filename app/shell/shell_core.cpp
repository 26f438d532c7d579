// The notice table and the lock report: what the screen shows for what the core reports.
#include "app/shell/shell_core.h"

#include <array>

#include "app/dialogs/lockdlg.h"
#include "app/dialogs/pwddlg.h"
#include "app/dialogs/resetdlg.h"
#include "app/pages/system/network.h"
#include "app/ui/i18n.h"
#include "app/ui/overlay.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"

namespace {

constexpr uint32_t SHELL_NOTICE_MS = 1500;
constexpr uint32_t SHELL_NOTICE_RESET_MS = 5000;

// One notice: the toast (key translated; nullptr for none) in colour (RGB565) for ms, then the
// action (nullptr for none).
struct shell_notice_row_t {
    const char *key;
    uint16_t color;
    uint32_t ms;
    void (*then)();
};

// In the order of app_notice_t.
constexpr std::array<shell_notice_row_t, APP_NOTICE_COUNT> SHELL_NOTICES = {{
    {"CHANGE PASSWORD SUCCESS!", UI_COLOR_GREEN, SHELL_NOTICE_MS, pwddlg_close},
    {"CHANGE PASSWORD FAIL!", UI_COLOR_RED, SHELL_NOTICE_MS, nullptr},
    {"fail!", UI_COLOR_RED, SHELL_NOTICE_MS, nullptr},
    {"Factory settings restored successfully!\nThe device will restart automatically.", UI_COLOR_GREEN,
     SHELL_NOTICE_RESET_MS, resetdlg_close},
    {nullptr, 0, 0, network_show_saved},
    {nullptr, 0, 0, model_mismatch_notice},
}};

} // namespace

void shell_notice(app_notice_t what)
{
    if (what >= APP_NOTICE_COUNT)
        return;
    const shell_notice_row_t &row = SHELL_NOTICES[what];
    if (row.key)
        toast_show(i18n_get_text(row.key), row.color, row.ms, res_font_get(SHELL_NOTICE_FONT_PX, false), true);
    if (row.then)
        row.then();
}

void shell_lock_state(uint8_t locked)
{
    if (locked)
        lockdlg_open(0, 0);
    else
        lockdlg_close();
}
