// A vertical scroll area for a column of widgets that the flex layout places (a list of rows
// built from widgets): transparent and frameless, no horizontal bar, a slim vertical bar shown
// while the column is taller than the area. Every row can be brought into view three ways: a
// finger drags the column (after a dead zone, like the scrolling list; a drag taps nothing),
// the wheel scrolls it (the window gives the wheel over a scroll area to it, not to the
// encoder), and the bar.
#pragma once

#include <QScrollArea>

#include <cstdint>

// Finger travel before a press on the column becomes a drag, in pixels.
constexpr int32_t UI_SCROLL_DRAG_LIMIT = 10;

// The scroll area under parent over content (which it takes as its child). The area's size and
// box are the caller's.
QScrollArea *ui_scroll_create(QWidget *parent, QWidget *content);
// The same bar and finger drag for another scroll area (a list view's rows); a list view is
// switched to scrolling by pixels, so that the rows follow the finger. The area takes no
// keyboard focus.
void ui_scroll_enable(QAbstractScrollArea *area);
