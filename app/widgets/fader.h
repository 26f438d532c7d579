// The vertical level fader of the channel strips and editors: a track with scale ticks, an
// optional column of dB labels, a coloured fill from the knob down to the bottom and a knob
// picture that the user drags. In dB-table mode (the default) the value is a level in dB placed
// on the track through a piecewise-linear law (dB values at equally spaced track positions); in
// linear mode it is an integer in [min, max] spread evenly over the track. The fader only shows
// and reports: a drag that changes the value emits value_changed, setters emit nothing.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>

#include "app/ui/widget_base.h"

extern const widget_class_t fader_class;

constexpr int32_t FADER_MODE_TABLE = 0;  // value in dB through the law
constexpr int32_t FADER_MODE_LINEAR = 1; // integer value in [min, max]

// Track positions run from 0 (bottom of the travel) to FADER_POS_MAX (top).
constexpr int32_t FADER_POS_MAX = 1000;
constexpr int32_t FADER_LAW_COUNT = 61;
constexpr int32_t FADER_MARK_COUNT = 10;

// The built-in law: dB at each of FADER_LAW_COUNT equally spaced positions, ascending.
// Its bottom, -120 dB, is shown as minus infinity.
extern const std::array<float, FADER_LAW_COUNT> fader_law;
// The scale marks in dB and their positions under the built-in law (filled by every fader's
// constructor, the same values each time).
extern const std::array<float, FADER_MARK_COUNT> fader_scale_marks;
extern std::array<int32_t, FADER_MARK_COUNT> fader_mark_pos;

class fader_t : public widget_base_t {
    Q_OBJECT
public:
    explicit fader_t(QWidget *parent);

    // The law: dB at each of law_count equally spaced positions (at least 2, ascending). A
    // caller's table is not copied: the caller keeps it alive while the fader uses it.
    const float *law = nullptr;
    int32_t law_count = 0;
    int32_t mode = FADER_MODE_TABLE;
    int32_t min = 0;
    int32_t max = 100;
    QByteArray knob_src;  // path of the knob picture
    QPixmap knob;         // the knob picture, null when it cannot be read
    int16_t knob_w = 0;   // knob picture size, 0 x 0 when it cannot be read
    int16_t knob_h = 0;
    QRect track;          // relative to the fader's top-left corner
    uint16_t track_color = 0;
    uint16_t fill_color = 0;
    int16_t track_width = 0;
    int16_t tick_len = 0;
    int16_t tick_gap_set = 0; // gap between track and ticks; negative: computed from the knob
    int16_t tick_gap = 0;     // the gap in use
    int16_t label_gap = 0;    // between a label's right edge and its tick
    uint16_t tick_color = 0;
    int16_t travel_top = 0;   // highest and lowest row of the knob's centre
    int16_t travel_bottom = 0;
    int32_t knob_radius = 0;  // corner radius of the halo around a dragged knob (glow)
    int16_t x_offset = 0;     // horizontal shift of the track centre
    uint8_t dragging = 0;
    uint8_t show_labels = 0;  // dB labels (dB-table mode with the built-in law only)
    uint8_t centred = 0;      // track at the horizontal centre, ignoring the label column
    uint8_t fill = 0;         // fill below the knob
    uint8_t glow = 0;         // shadow halo on the fill and the dragged knob
    float value = 0.0f;       // dB in dB-table mode; equals value_int in linear mode
    int32_t value_int = 0;
    QPoint last_point;        // last pointer position handled during a drag

    // Track position 0..FADER_POS_MAX of the current value.
    int32_t value_pos() const;
    // Row of a track position, relative to the fader.
    int32_t pos_row(int32_t pos) const;
    // The knob's rectangle at a track position, relative to the fader.
    QRect knob_area(int32_t pos) const;
    // Recomputes the track, the tick gap and the travel from the size, the knob and the mode.
    void layout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void press_lost() override;

private:
    void drag_step(QPoint point);
};

// A new fader with its own card style, 130 x 130, the built-in law and the default knob.
fader_t *fader_create(QWidget *parent);
// Loads the knob picture (0 x 0 when it cannot be read). The new size takes part in the layout
// at the next size change, fader_set_table or fader_set_range.
void fader_set_knob_image(QWidget *fader, const char *path);
// dB-table mode with table (n entries, kept by the caller), or the built-in law for nullptr.
// The value is kept.
void fader_set_table(QWidget *fader, const float *table, int32_t n);
// Linear mode over [min, max], the value limited to it; ignored when min >= max.
void fader_set_range(QWidget *fader, int32_t min, int32_t max);
// Sets the value (dB, or an integer limited to the range in linear mode); emits nothing.
void fader_set_value(QWidget *fader, float v);
float fader_get_value(QWidget *fader);
int32_t fader_get_value_int(QWidget *fader);
int32_t fader_get_mode(QWidget *fader);
// Track position 0..FADER_POS_MAX of a dB value under a law of n entries.
int32_t fader_db_to_pos(const float *law, int32_t n, float db);
