// Finding a page's controls in a test by the object name the page's builder gives them: the name
// of the control in the page's record, with "[i]" after it for the i-th of a row of controls.
#pragma once

#include <QString>
#include <QWidget>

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
