// The drop-down list of the pages. Closed, it is a box that shows the chosen option (cut with
// an ellipsis where it is too long) and a down arrow as large as its text. Tapped, it opens
// its options in the window above everything: 24-pixel options, padding 12, no radius, a
// 1-pixel border, a background at opacity 229 and a shadow of 20 pixels offset by 4 and 4. (A
// popup window of its own shows neither a see-through background nor a shadow without a
// compositing desktop, and the desktop style paints its options in the closed box's font.) A
// tap on an option chooses it as the desktop list does (activated is sent); a tap beside the
// list closes it. A box that a modal overlay covers (the lock screen) opens no list.
#pragma once

#include <QComboBox>
#include <QPointer>
#include <QString>

class dropdown_t : public QComboBox {
public:
    // list_name: the object name of the open list.
    dropdown_t(QWidget *parent, const char *list_name);
    ~dropdown_t() override;

    void showPopup() override;
    void hidePopup() override;
    // Closes the list and chooses option row, as a tap on it does.
    void choose(int row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString list_name;
    QPointer<QWidget> catcher; // the full-window holder of the open list, NULL while closed
};

// Where the closed box draws the chosen option and the arrow.
QRect dropdown_text_rect(const dropdown_t *dd);
QRect dropdown_arrow_rect(const dropdown_t *dd);
