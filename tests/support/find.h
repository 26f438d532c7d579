// Finding a page's controls in a test: by the object name the page's builder gives them (the
// name of the control in the page's record, with "[i]" after it for the i-th of a row of
// controls), or by the text a button or label shows.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "app/widgets/button.h"

#include <cstddef>
#include <string_view>

// The descendant of root named name, of type T; NULL when root holds none.
template <typename T = QWidget> T *find_named(const QWidget *root, std::string_view name)
{
    if (!root)
        return nullptr;
    return root->findChild<T *>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// The i-th of the row of controls named name.
template <typename T = QWidget> T *find_named(const QWidget *root, std::string_view name, size_t i)
{
    if (!root)
        return nullptr;
    const QString full = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                         QStringLiteral("[%1]").arg(i);
    return root->findChild<T *>(full);
}

// The button under root that shows text; NULL when root holds none.
inline button_t *find_button(const QWidget *root, std::string_view text)
{
    if (!root)
        return nullptr;
    for (button_t *b : root->findChildren<button_t *>()) {
        const char *shown = button_get_text(b);
        if (shown && text == shown)
            return b;
    }
    return nullptr;
}

// The label under root that shows text; NULL when root holds none.
inline QLabel *find_label(const QWidget *root, std::string_view text)
{
    if (!root)
        return nullptr;
    const QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == wanted)
            return l;
    return nullptr;
}

// The line edit under root that is on screen (the text entry's edit box while it is open);
// NULL when none is.
inline QLineEdit *find_visible_line_edit(const QWidget *root)
{
    if (!root)
        return nullptr;
    QLineEdit *found = nullptr;
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (e->isVisible())
            found = e;
    return found;
}

// The label of the toast shown in the window root, or NULL: a toast's holder is a layer of the
// window with its hide-check timer.
inline QLabel *find_shown_toast(const QWidget *root)
{
    if (!root)
        return nullptr;
    for (QWidget *layer : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (layer->isVisible() && layer->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            if (QLabel *label = layer->findChild<QLabel *>())
                return label;
    return nullptr;
}
