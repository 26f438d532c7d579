// The text-edit box of the text entry, on a line editor that is a child of the program's window.
#include "platform/linux/editbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <algorithm>
#include <cstring>

#include "platform/linux/window.h"

namespace {

// Refuses an edit that would make the text longer than EDITBOX_MAX_BYTES of UTF-8, or than the
// text the box was shown with when that was longer already (so it can still be shortened).
class editbox_limit : public QValidator {
public:
    int32_t shown_bytes = 0;

    State validate(QString &input, int &) const override
    {
        const auto bytes = static_cast<int32_t>(input.toUtf8().size());
        return bytes <= std::max(EDITBOX_MAX_BYTES, shown_bytes) ? Acceptable : Invalid;
    }
};

// The owner's answers to Enter and Esc.
void (*editbox_commit)() = nullptr;
void (*editbox_cancel)() = nullptr;

class editbox_widget : public QLineEdit {
public:
    editbox_widget(QWidget *parent, const QFont *font) : QLineEdit(parent)
    {
        setAlignment(Qt::AlignCenter);
        setContextMenuPolicy(Qt::NoContextMenu);
        if (font)
            setFont(*font);
        setValidator(&limit);
        hide();
    }

    editbox_limit limit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (editbox_commit)
                editbox_commit();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (editbox_cancel)
                editbox_cancel();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

QPointer<editbox_widget> editbox;

bool utf8_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

bool editbox_create(const QFont *font)
{
    if (editbox)
        return true;
    QWidget *window = window_get();
    if (!window)
        return false;
    editbox = new editbox_widget(window, font);
    return true;
}

void editbox_set_callbacks(void (*commit)(), void (*cancel)())
{
    editbox_commit = commit;
    editbox_cancel = cancel;
}

void editbox_show(int32_t x, int32_t y, int32_t width, int32_t height, const char *text)
{
    if (!editbox)
        return;
    const int32_t min_height = editbox->minimumSizeHint().height();
    const QString s = QString::fromUtf8(text ? text : "");
    editbox->setGeometry(x, y, width, std::max(height, min_height));
    editbox->limit.shown_bytes = static_cast<int32_t>(s.toUtf8().size());
    editbox->setText(s);
    editbox->selectAll();
    editbox->show();
    editbox->raise();
    editbox->setFocus(Qt::OtherFocusReason);
}

void editbox_hide()
{
    if (editbox)
        editbox->hide();
}

void editbox_get_text(char *buf, int32_t size)
{
    if (!buf || size <= 0)
        return;
    const QByteArray utf8 = editbox ? editbox->text().toUtf8() : QByteArray();
    int32_t n = std::min(static_cast<int32_t>(utf8.size()), size - 1);
    if (n < utf8.size())
        while (n > 0 && utf8_continuation(utf8[n]))
            --n;
    std::memcpy(buf, utf8.constData(), static_cast<size_t>(n));
    buf[n] = '\0';
}

void editbox_set_password(bool on)
{
    if (editbox)
        editbox->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}
