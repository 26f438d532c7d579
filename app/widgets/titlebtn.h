// The title button: a gradient button with a title and, below it, a row of thin vertical
// level bars spread evenly across its width (the channel tabs of the channel editor).
#pragma once

#include <QLabel>
#include <cstdint>
#include <vector>

#include "app/ui/widget_base.h"
#include "app/widgets/level_bar.h"

extern const widget_class_t titlebtn_class;

class titlebtn_t : public widget_base_t {
    Q_OBJECT
public:
    explicit titlebtn_t(QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend titlebtn_t *titlebtn_create(QWidget *parent);
    friend void titlebtn_set_title(titlebtn_t *btn, const char *text);
    friend void titlebtn_set_bar_count(titlebtn_t *btn, int32_t n);
    friend void titlebtn_set_bar(titlebtn_t *btn, int32_t index, int32_t value);
    friend void titlebtn_layout_bars(titlebtn_t *btn);
    friend QLabel *titlebtn_get_title_label(const titlebtn_t *btn);
    friend int32_t titlebtn_get_bar_count(const titlebtn_t *btn);
    friend level_bar_t *titlebtn_get_bar(const titlebtn_t *btn, int32_t index);
    friend QWidget *titlebtn_get_bar_row(const titlebtn_t *btn);

    // Places the bars on the next pass of the event loop (skipped once the button is gone).
    void schedule_layout();

    QLabel *title_label = nullptr;
    std::vector<level_bar_t *> bars; // empty when there are no bars
    int32_t bar_count = 0;
    QWidget *bar_row = nullptr;      // holds the bars; they are placed by titlebtn_layout_bars
};

titlebtn_t *titlebtn_create(QWidget *parent);
void titlebtn_set_title(titlebtn_t *btn, const char *text);
// Replaces the bars by n new ones at 50; n <= 0 leaves none.
void titlebtn_set_bar_count(titlebtn_t *btn, int32_t n);
// Sets bar index to value (0 to 100); an index outside 0 .. bar count - 1 does nothing.
void titlebtn_set_bar(titlebtn_t *btn, int32_t index, int32_t value);
// Spreads the bars across the row: equal gaps between them, half a gap at either end.
void titlebtn_layout_bars(titlebtn_t *btn);
QLabel *titlebtn_get_title_label(const titlebtn_t *btn);
int32_t titlebtn_get_bar_count(const titlebtn_t *btn);
// Bar index; NULL for an index outside 0 .. bar count - 1.
level_bar_t *titlebtn_get_bar(const titlebtn_t *btn, int32_t index);
// The row that holds the bars.
QWidget *titlebtn_get_bar_row(const titlebtn_t *btn);
