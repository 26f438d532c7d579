// Password fields of the access dialogs: the tappable value label and the masked text entry.
#include "app/widgets/secret_field.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include "app/ui/ui_util.h"
#include "platform/linux/editbox.h"
#include "platform/linux/window.h"

secret_field_t::secret_field_t(QWidget *parent) : QLabel(parent)
{
}

void secret_field_t::mousePressEvent(QMouseEvent *event)
{
    pressed = event->button() == Qt::LeftButton;
}

void secret_field_t::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed = false;
    if (tap && on_tap)
        on_tap(this);
}

namespace {

// Lifts the edit box's mask whenever the box is hidden (commit, cancel or page switch).
class secret_field_unmask_t : public QObject {
public:
    explicit secret_field_unmask_t(QObject *box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Hide)
            editbox_set_password(false);
        return false;
    }
};

QPointer<secret_field_unmask_t> secret_field_unmask;

// The text entry's edit box: the line editor that is a direct child of the window.
QLineEdit *secret_field_editbox()
{
    QWidget *window = window_get();
    return window ? window->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

secret_field_t *secret_field_create(QWidget *parent, secret_field_tap_cb_t on_tap)
{
    auto *field = new secret_field_t(parent);
    field->on_tap = on_tap;
    ui_set_pad(field, SECRET_FIELD_PAD);
    ui_set_bg(field, SECRET_FIELD_BG, UI_OPA_COVER);
    ui_set_radius(field, SECRET_FIELD_RADIUS);
    ui_set_text_color(field, SECRET_FIELD_TEXT_COLOR);
    return field;
}

void secret_field_edit(QLabel *field, textentry_cb_t cb)
{
    textentry_init();
    editbox_set_password(true);
    textentry_open(cb, nullptr, field, 0xFFFF, TEXTENTRY_FLAG_TAP_COMMITS | TEXTENTRY_FLAG_ALLOW_EMPTY, nullptr, "");
    QLineEdit *box = secret_field_editbox();
    if (!box || !box->isVisible())
        editbox_set_password(false);
    else if (!secret_field_unmask)
        secret_field_unmask = new secret_field_unmask_t(box);
}

void secret_field_show(QLabel *field, size_t length)
{
    if (field)
        field->setText(QString(static_cast<qsizetype>(length), QChar('*')));
}
