// The factory-reset dialog: the question, the reset command, the seconds counter shown while
// the mixer resets, and the way out when it does not confirm.
#include "app/dialogs/resetdlg.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include "app/protocol/request.h"
#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

namespace {

constexpr int16_t RESETDLG_PANEL_PAD = 12;
constexpr int16_t RESETDLG_PANEL_RADIUS = 12;
constexpr int16_t RESETDLG_PANEL_GAP = 32;
constexpr int16_t RESETDLG_BUTTON_ROW_PAD = 8;
constexpr int16_t RESETDLG_BUTTON_GAP = 24;
constexpr int16_t RESETDLG_BUTTON_H = 48;
constexpr int32_t RESETDLG_TEXT_PX = 24;
constexpr int32_t RESETDLG_PROGRESS_SIZE = 160;
constexpr const char *RESETDLG_QUESTION_TEXT = "Restore Factory Settings?";
constexpr const char *RESETDLG_WAIT_TEXT = "Factory reset in progress...\nPlease wait a moment.";
// Used as a printf format after translation, so each translation must keep exactly one %u.
constexpr const char *RESETDLG_PROGRESS_FMT = "Factory reset in progress...\nPlease wait for a few seconds.(%u)";

// One record for the question, the count and the unconfirmed notice, which share a panel and
// differ in what is shown. The timer exists only during a count, and as a child of root it goes
// with the dialog.
struct resetdlg_t {
    QPointer<QWidget> root;
    QWidget *panel;
    QLabel *question;
    QLabel *progress;
    QWidget *ok;
    QWidget *cancel;
    QWidget *close;  // shown once the mixer did not confirm in time
    QPointer<QTimer> timer;
    // Counts the runs of resetdlg_progress_cb and is only displayed; the time limit is measured
    // from start_tick.
    uint32_t counter;
    uint32_t start_tick;  // when the count started (OK)
};

resetdlg_t resetdlg{};

// Also from the timer's own run: the timer goes once the run is over.
void resetdlg_stop_timer()
{
    if (!resetdlg.timer)
        return;
    resetdlg.timer->stop();
    resetdlg.timer->deleteLater();
    // Cleared at once, because the object itself lives until the event loop deletes it; the next
    // resetdlg_start then sees no timer and creates a new one.
    resetdlg.timer = nullptr;
}

// Centres the progress label in the panel by hand, since it floats outside the panel's layout. In
// a panel 400 wide the centre is x 199, so a label 100 wide starts at 150.
void resetdlg_place_progress()
{
    // The size must follow the current text before the rectangle is read, or the label would be
    // centred with its old width.
    resetdlg.progress->adjustSize();
    const QRect area = resetdlg.panel->rect();
    QRect r = resetdlg.progress->rect();
    r.moveCenter(area.center());
    resetdlg.progress->setGeometry(r);
}

// Swaps the question for the progress text, sends the reset and starts the count.
void resetdlg_start()
{
    resetdlg.progress->show();
    resetdlg.question->hide();
    resetdlg.ok->hide();
    resetdlg.cancel->hide();
    resetdlg_place_progress();
    req_factory_reset();
    // A count already running goes on with its counter and start tick; the time limit is not
    // extended.
    if (resetdlg.timer)
        return;
    resetdlg.counter = 0;
    resetdlg.start_tick = plat_tick_ms();
    auto *timer = new QTimer(resetdlg.root);
    timer->setInterval(static_cast<int>(RESETDLG_PROGRESS_MS));
    // The timer is its own context object, so the connection ends with it.
    QObject::connect(timer, &QTimer::timeout, timer, resetdlg_progress_cb);
    resetdlg.timer = timer;
    timer->start();
    // Shows the count of 0 right away instead of after the first interval; it also replaces the
    // waiting text set at build time.
    resetdlg_progress_cb();
}

void resetdlg_button_cb(QWidget *obj)
{
    if (obj == resetdlg.ok) {
        resetdlg_start();
    } else if (obj == resetdlg.cancel || obj == resetdlg.close) {
        // Cancel before the reset and CLOSE after the time limit take the same way out.
        resetdlg_close();
    }
}

// No confirmation in time: the count stops, the dialog says so and offers CLOSE.
void resetdlg_unconfirmed()
{
    resetdlg_stop_timer();
    resetdlg.progress->hide();
    // The question label is reused for this notice, which is why resetdlg_open sets the question
    // text again. OK and CANCEL were already hidden by resetdlg_start.
    resetdlg.question->setText(QString::fromUtf8(i18n_get_text(RESETDLG_UNCONFIRMED_TEXT)));
    resetdlg.question->show();
    resetdlg.close->show();
}

QWidget *resetdlg_add_button(QWidget *row, const char *key)
{
    button_t *btn = button_create(row);
    button_set_text(btn, i18n_get_text(key));
    ui_set_height(btn, RESETDLG_BUTTON_H);
    ui_set_grow(btn, 1);
    QObject::connect(btn, &widget_base_t::short_clicked, btn, [btn] { resetdlg_button_cb(btn); });
    return btn;
}

QLabel *resetdlg_add_text(QWidget *panel, const char *key)
{
    auto *label = new QLabel(QString::fromUtf8(i18n_get_text(key)), panel);
    ui_set_text_color(label, UI_COLOR_WHITE);
    label->setFont(*res_font_get(RESETDLG_TEXT_PX, false));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Creates the widgets of all stages at once; resetdlg_open then chooses which are visible, so it
// must follow each build.
void resetdlg_build(QWidget *parent)
{
    QWidget *root = ui_box_create(parent);
    ui_set_floating(root, true);
    ui_set_box(root, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, RESETDLG_BG, 0, 0);
    ui_set_flex(root, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);
    root->setAttribute(Qt::WA_NoMousePropagation);
    window_modal_mark(root);
    resetdlg.root = root;

    QWidget *panel = ui_box_create(root);
    ui_set_box(panel, UI_PCT(50), UI_PCT(50), RESETDLG_PANEL_PAD, UI_OPA_COVER, RESETDLG_PANEL_BG,
               RESETDLG_PANEL_RADIUS, 0);
    ui_set_flex(panel, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                RESETDLG_PANEL_GAP);
    resetdlg.panel = panel;
    resetdlg.question = resetdlg_add_text(panel, RESETDLG_QUESTION_TEXT);
    resetdlg.progress = resetdlg_add_text(panel, RESETDLG_WAIT_TEXT);
    // Floating lets the progress text sit in the middle of the panel without moving the question
    // or the buttons.
    ui_set_floating(resetdlg.progress, true);

    QWidget *buttons = ui_box_create(panel);
    ui_set_box(buttons, UI_PCT(80), UI_SIZE_CONTENT, RESETDLG_BUTTON_ROW_PAD, UI_OPA_TRANSP, UI_COLOR_BLACK, 0, 0);
    ui_set_flex(buttons, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER,
                RESETDLG_BUTTON_GAP);
    resetdlg.ok = resetdlg_add_button(buttons, "OK");
    resetdlg.cancel = resetdlg_add_button(buttons, "CANCEL");
    resetdlg.close = resetdlg_add_button(buttons, "CLOSE");
}

} // namespace

void resetdlg_open(QWidget *parent)
{
    // An existing dialog is reused and parent ignored; without one, a null parent means nothing
    // opens.
    if (!resetdlg.root) {
        if (!parent)
            return;
        resetdlg_build(parent);
    }
    resetdlg.root->show();
    // Restores the opening stage in full, as an earlier run may have left the notice and CLOSE
    // showing.
    resetdlg.question->setText(QString::fromUtf8(i18n_get_text(RESETDLG_QUESTION_TEXT)));
    resetdlg.question->show();
    resetdlg.ok->show();
    resetdlg.cancel->show();
    resetdlg.close->hide();
    resetdlg.progress->hide();
    resetdlg.root->raise();
}

void resetdlg_close()
{
    if (resetdlg.root)
        resetdlg.root->hide();
    // Stopping is needed even though the dialog is hidden: a running timer would keep counting and
    // end in the unconfirmed notice.
    resetdlg_stop_timer();
}

// Runs once directly from resetdlg_start and then on each timeout. It checks the limit before
// drawing, so the run that reaches it shows the notice and no further number.
void resetdlg_progress_cb()
{
    if (!resetdlg.root)
        return;
    // Elapsed time comes from the tick clock rather than the counter, so late timeouts do not
    // stretch the limit.
    if (plat_tick_ms() - resetdlg.start_tick >= RESETDLG_CONFIRM_LIMIT_MS) {
        resetdlg_unconfirmed();
        return;
    }
    char text[RESETDLG_PROGRESS_SIZE];
    // snprintf cuts a translation that is too long for the buffer instead of overrunning it.
    std::snprintf(text, sizeof text, i18n_get_text(RESETDLG_PROGRESS_FMT), resetdlg.counter);
    resetdlg.progress->setText(QString::fromUtf8(text));
    // The text's width changes with the count, for example from 9 to 10, so the label is centred
    // anew each time.
    resetdlg_place_progress();
    ++resetdlg.counter;
}
