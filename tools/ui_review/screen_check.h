// Checks of what a screen shows: every visible text fits the box it is drawn in, and every
// visible widget lies inside its parent (a parent cuts off what sticks out of it).
//   - A label's text (word wrap taken into account) against its contents rectangle, measured
//     with the label's own font; a button's, check box's, radio button's and drop-down list's
//     text against the text area the style gives it; each item of a list view against its row.
//   - Text that a widget of the program paints itself (graphs, faders, lists) against the
//     widget's own rectangle and the clip in force when it is drawn.
//   - A visible widget's rectangle against its parent's rectangle.
// Widgets inside a scrolling viewport and text fields are left out: they scroll by design.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

enum screen_issue_kind_t : int {
    SCREEN_ISSUE_TEXT = 0, // a text does not fit its box
    SCREEN_ISSUE_CLIP = 1, // a widget sticks out of its parent
};

struct screen_issue_t {
    screen_issue_kind_t kind;
    const QWidget *widget; // the widget concerned (valid while the screen stays as it is)
    std::string path;  // the widget: its classes (and object names) from the window down
    std::string cls;   // the widget's class
    std::string text;  // the text concerned (the widget's own text for a clip), may be empty
    QRect box;         // the box the text or widget must fit (window coordinates)
    QRect need;        // what the text or widget takes (window coordinates)
    std::string detail; // how much it overflows, in words
};

// Every issue of the widgets visible under root (the window and its layers, usually).
std::vector<screen_issue_t> screen_check(QWidget *root);
// One line for a failure message: kind, widget, text and overflow.
std::string screen_issue_describe(const screen_issue_t &issue);
// The path of a widget, as screen_issue_t::path gives it.
std::string screen_widget_path(const QWidget *w);
