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

    // Places the badge and the caption on their boxes.
    void place_children();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend tile_t *tile_create(QWidget *parent);
    friend void tile_set_title(tile_t *tile, const char *text);
    friend void tile_set_value(tile_t *tile, const char *text);
    friend void tile_set_badge_hidden(tile_t *tile, bool hide);
    friend void tile_set_caption(tile_t *tile, const char *text);
    friend QWidget *tile_get_header(const tile_t *tile);
    friend QLabel *tile_get_title(const tile_t *tile);
    friend QWidget *tile_get_value_box(const tile_t *tile);
    friend QLabel *tile_get_value_label(const tile_t *tile);
    friend QLabel *tile_get_badge(const tile_t *tile);
    friend QLabel *tile_get_caption(const tile_t *tile);

    // Title and value box take the tile's highlight.
    void follow_state();

    QWidget *header = nullptr;
    QLabel *title = nullptr;
    QWidget *value_box = nullptr;
    QLabel *value_label = nullptr;
    QLabel *badge = nullptr;   // made on first use
    QLabel *caption = nullptr; // made on first use
};

tile_t *tile_create(QWidget *parent);
void tile_set_title(tile_t *tile, const char *text);
// An empty text hides the value label.
void tile_set_value(tile_t *tile, const char *text);
void tile_set_badge_hidden(tile_t *tile, bool hide);
// NULL or empty hides the caption.
void tile_set_caption(tile_t *tile, const char *text);
QWidget *tile_get_header(const tile_t *tile);
QLabel *tile_get_title(const tile_t *tile);
QWidget *tile_get_value_box(const tile_t *tile);
QLabel *tile_get_value_label(const tile_t *tile);
// NULL until the badge or the caption is first set.
QLabel *tile_get_badge(const tile_t *tile);
QLabel *tile_get_caption(const tile_t *tile);
