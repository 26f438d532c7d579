// The tile: a small panel with a title, a value box, an optional "P" badge and an optional
// caption. Title and value box follow the tile's highlight (pressed or checked).
#pragma once

#include <QLabel>

#include "app/ui/widget_base.h"

extern const widget_class_t tile_class;

class tile_t : public widget_base_t {
    Q_OBJECT
public:
    explicit tile_t(QWidget *parent);

    QWidget *header = nullptr;
    QLabel *title = nullptr;
    QWidget *value_box = nullptr;
    QLabel *value_label = nullptr;
    QLabel *badge = nullptr;   // made on first use
    QLabel *caption = nullptr; // made on first use

    // Title and value box take the tile's highlight.
    void follow_state();
    void place_children();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

tile_t *tile_create(QWidget *parent);
void tile_set_title(QWidget *tile, const char *text);
// An empty text hides the value label.
void tile_set_value(QWidget *tile, const char *text);
void tile_set_badge_hidden(QWidget *tile, bool hide);
// NULL or empty hides the caption.
void tile_set_caption(QWidget *tile, const char *text);
