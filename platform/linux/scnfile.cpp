// Scene-file dialogs on the main thread, the cover over the screen while one is shown, and the
// worker thread that writes or reads the file. The worker hands its outcome back through one
// atomic value that the main thread takes by exchange on a short poll; an imported text goes
// through the scene-import slot, also by atomic exchange.
#include "platform/linux/scnfile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/linux/posix/scnfile_scramble.h"
#include "platform/linux/window.h"

namespace {

enum scnfile_stage_t : uint8_t {
    SCNFILE_IDLE = 0,
    SCNFILE_DIALOG = 1,   // a dialog is shown
    SCNFILE_WORKING = 2,  // the worker writes or reads; the main thread waits for its outcome
};

// The worker's outcome while it runs.
constexpr int32_t SCNFILE_PENDING = 1;

// The worker thread, joined by the main thread once its outcome arrived, or at the end of the
// run (so the process never ends in the middle of a write).
struct scnfile_worker_t {
    std::thread thread;
    scnfile_worker_t() = default;
    scnfile_worker_t(const scnfile_worker_t &) = delete;
    scnfile_worker_t &operator=(const scnfile_worker_t &) = delete;
    ~scnfile_worker_t()
    {
        if (thread.joinable())
            thread.join();
    }
};

// The cover over the window's screen while a dialog is shown: it takes every tap meant for the
// screen, as a modal dialog's owner would refuse them, and a tap on it brings the dialog to the
// front. It keeps the screen's size.
class scnfile_cover_t : public QWidget {
public:
    scnfile_cover_t(QWidget *screen, QWidget *shown) : QWidget(screen), dialog(shown)
    {
        setGeometry(screen->rect());
        screen->installEventFilter(this);
        window_modal_mark(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, SCNFILE_COVER_OPA));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (dialog) {
            dialog->raise();
            dialog->activateWindow();
        }
    }

private:
    QPointer<QWidget> dialog;
};

struct scnfile_state_t {
    scnfile_stage_t stage = SCNFILE_IDLE;  // main thread only
    bool exporting = false;                // main thread only
    std::string text;                      // the export's text until the worker takes it
    QPointer<QFileDialog> dialog;          // while shown
    QPointer<scnfile_cover_t> cover;       // while a dialog is shown
    QPointer<QTimer> poll;
    std::atomic<int32_t> outcome{SCNFILE_PENDING};  // an scnfile_io_t once the worker is done
    scnfile_worker_t worker;                        // last member: joined before the rest goes
};

scnfile_state_t scnfile;
void (*scnfile_outcome_handler)(scnfile_outcome_t) = nullptr;
// The imported text waiting for the scene page, nullptr when none.
std::atomic<char *> scnfile_import_text{nullptr};

scnfile_outcome_t outcome_of(bool exporting, scnfile_io_t io)
{
    if (exporting)
        return io == SCNFILE_IO_OK ? SCNFILE_EXPORTED : SCNFILE_EXPORT_FAILED;
    switch (io) {
    case SCNFILE_IO_OK:
        return SCNFILE_IMPORTED;
    case SCNFILE_IO_NOT_FILE:
    case SCNFILE_IO_TOO_LARGE:
        return SCNFILE_WRONG_FILE;
    default:
        return SCNFILE_IMPORT_FAILED;
    }
}

// The main thread's check: takes the worker's outcome once it is there, joins the worker and
// shows the outcome.
void poll_worker()
{
    const int32_t outcome = scnfile.outcome.exchange(SCNFILE_PENDING);
    if (outcome == SCNFILE_PENDING)
        return;
    scnfile.poll->stop();
    scnfile.worker.thread.join();
    scnfile.stage = SCNFILE_IDLE;
    if (scnfile_outcome_handler)
        scnfile_outcome_handler(outcome_of(scnfile.exporting, static_cast<scnfile_io_t>(outcome)));
}

void start_worker(const QString &file)
{
    const std::string path = QFile::encodeName(file).toStdString();
    scnfile.stage = SCNFILE_WORKING;
    scnfile.outcome.store(SCNFILE_PENDING);
    if (scnfile.exporting) {
        scnfile.worker.thread = std::thread([path, text = std::move(scnfile.text)] {
            scnfile.outcome.store(scnfile_write_file(path.c_str(), text.data(), text.size()));
        });
    } else {
        scnfile.worker.thread = std::thread([path] {
            std::string text;
            const scnfile_io_t io = scnfile_read_file(path.c_str(), text);
            if (io == SCNFILE_IO_OK)
                scnfile_set_import_text(text.c_str(), 1);
            scnfile.outcome.store(io);
        });
    }
    scnfile.text.clear();
    if (!scnfile.poll) {
        scnfile.poll = new QTimer(QCoreApplication::instance());
        scnfile.poll->setInterval(SCNFILE_POLL_MS);
        QObject::connect(scnfile.poll, &QTimer::timeout, poll_worker);
    }
    scnfile.poll->start();
}

// The dialog was answered, cancelled or closed: the screen is uncovered.
void drop_cover()
{
    delete scnfile.cover;
}

// Opens the dialog of the transfer without waiting for it, its own window over the program's
// window, and covers the screen; its answer starts the worker, a cancel ends the transfer. Not
// modal to the program's window: a window blocked by a modal dialog would never hear that the
// user closes it.
void open_dialog()
{
    auto *dialog = new QFileDialog(window_get());
    scnfile.dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilters({QString::fromUtf8(SCNFILE_FILTER_SCN), QString::fromUtf8(SCNFILE_FILTER_ALL)});
    dialog->selectNameFilter(QString::fromUtf8(SCNFILE_FILTER_SCN));
    dialog->setDefaultSuffix(QString::fromUtf8(SCNFILE_DEFAULT_SUFFIX));
    if (scnfile.exporting) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);  // replacing a file is confirmed first
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog](int result) {
        drop_cover();
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
            start_worker(files.first());
            return;
        }
        scnfile.text.clear();
        scnfile.stage = SCNFILE_IDLE;
    });
    scnfile.stage = SCNFILE_DIALOG;
    if (QWidget *screen = window_screen()) {
        scnfile.cover = new scnfile_cover_t(screen, dialog);
        scnfile.cover->show();
        scnfile.cover->raise();
    }
    dialog->show();
}

} // namespace

void scnfile_set_outcome_handler(void (*handler)(scnfile_outcome_t outcome))
{
    scnfile_outcome_handler = handler;
}

bool scnfile_export_start(const char *text)
{
    if (!text || scnfile.stage != SCNFILE_IDLE)
        return false;
    scnfile.exporting = true;
    scnfile.text = text;
    open_dialog();
    return true;
}

bool scnfile_import_start()
{
    if (scnfile.stage != SCNFILE_IDLE)
        return false;
    scnfile.exporting = false;
    scnfile.text.clear();
    open_dialog();
    return true;
}

bool scnfile_busy()
{
    return scnfile.stage != SCNFILE_IDLE;
}

void scnfile_overlay_shown(const QWidget *overlay)
{
    if (scnfile.stage == SCNFILE_DIALOG && scnfile.dialog && overlay != scnfile.cover)
        scnfile.dialog->reject();
}

void scnfile_shutdown()
{
    delete scnfile.dialog;
    drop_cover();
    if (scnfile.poll)
        scnfile.poll->stop();
    if (scnfile.worker.thread.joinable())
        scnfile.worker.thread.join();
    scnfile.stage = SCNFILE_IDLE;
    scnfile.text.clear();
    scnfile_take_import_text();
}

void scnfile_set_import_text(const char *text, int32_t status)
{
    (void)status;
    std::unique_ptr<char[]> copy;
    if (text) {
        const size_t n = std::strlen(text);
        copy = std::make_unique<char[]>(n + 1);
        std::memcpy(copy.get(), text, n + 1);
    }
    std::unique_ptr<char[]> displaced(scnfile_import_text.exchange(copy.release()));
}

std::unique_ptr<char[]> scnfile_take_import_text()
{
    return std::unique_ptr<char[]>(scnfile_import_text.exchange(nullptr));
}
