// The vertical level fader of the channel strips and editors: a track with scale ticks, an
// optional column of dB labels, a coloured fill from the knob down to the bottom and a knob
// picture that the user drags. In dB-table mode (the default) the value is a level in dB placed
// on the track through a piecewise-linear law (dB values at equally spaced track positions); in
// linear mode it is an integer in [min, max] spread evenly over the track. The fader only shows
// and reports: a drag that changes the value emits value_changed, setters emit nothing.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>

#include "app/ui/ui_paint_memo.h"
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
// The scale marks in dB.
extern const std::array<float, FADER_MARK_COUNT> fader_scale_marks;

// How the scale and track look: set by strips and pages right after fader_create.
struct fader_look_t {
    uint16_t track_color;
    uint16_t fill_color;
    uint16_t tick_color;   // ticks and labels
    int16_t track_width;
    int16_t tick_len;
    int16_t tick_gap_set;  // gap between track and ticks; negative: computed from the knob
    int16_t label_gap;     // between a label's right edge and its tick
    int16_t x_offset;      // horizontal shift of the track centre
    int32_t knob_radius;   // corner radius of the halo around a dragged knob (glow)
    bool show_labels;      // dB labels (dB-table mode with the built-in law only)
    bool centred;          // track at the horizontal centre, ignoring the label column
    bool fill;             // fill below the knob
    bool glow;             // shadow halo on the fill and the dragged knob

    bool operator==(const fader_look_t &) const = default;
};

// Where the parts lie now, relative to the fader's top-left corner.
struct fader_geometry_t {
    QRect track;
    int16_t tick_gap;      // the gap in use
    int16_t travel_top;    // highest and lowest row of the knob's centre
    int16_t travel_bottom;
    QRect knob;            // the knob's rectangle at the current value; empty without a picture
};

class fader_t : public widget_base_t {
    Q_OBJECT
public:
    explicit fader_t(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void press_lost() override;

private:
    friend fader_t *fader_create(QWidget *parent);
    friend void fader_set_knob_image(fader_t *fader, const char *path);
    friend void fader_set_table(fader_t *fader, const float *table, int32_t n);
    friend void fader_set_range(fader_t *fader, int32_t min, int32_t max);
    friend void fader_set_value(fader_t *fader, float v);
    friend float fader_get_value(const fader_t *fader);
    friend int32_t fader_get_value_int(const fader_t *fader);
    friend int32_t fader_get_mode(const fader_t *fader);
    friend void fader_set_look(fader_t *fader, const fader_look_t &look);
    friend fader_look_t fader_get_look(const fader_t *fader);
    friend const float *fader_get_law(const fader_t *fader, int32_t *count);
    friend int32_t fader_get_min(const fader_t *fader);
    friend int32_t fader_get_max(const fader_t *fader);
    friend const QByteArray &fader_get_knob_src(const fader_t *fader);
    friend fader_geometry_t fader_get_geometry(const fader_t *fader);
    friend int32_t fader_get_pos(const fader_t *fader);
    friend int32_t fader_pos_row(const fader_t *fader, int32_t pos);
    friend bool fader_is_dragging(const fader_t *fader);

    // Track position 0..FADER_POS_MAX of the current value.
    int32_t value_pos() const;
    // Row of a track position, relative to the fader.
    int32_t pos_row(int32_t pos) const;
    // The knob's rectangle at a track position, relative to the fader.
    QRect knob_area(int32_t pos) const;
    // Recomputes the track, the tick gap and the travel from the size, the knob and the mode.
    void layout();
    void drag_step(QPoint point);
    // Draws track, scale, fill and knob.
    void draw(const QRect &exposed);

    // Everything the drawing reads.
    struct paint_key_t {
        QSize size;
        QRect track;
        int16_t tick_gap;
        int16_t travel_top;
        int16_t travel_bottom;
        fader_look_t look;
        bool labels;
        QFont font;
        int32_t pos;
        bool dragging;
        qint64 knob;

        bool operator==(const paint_key_t &) const = default;
    };
    bool labels_shown() const;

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
    fader_look_t look = {};
    int16_t tick_gap = 0; // the gap in use
    int16_t travel_top = 0;
    int16_t travel_bottom = 0;
    bool dragging = false;
    float value = 0.0f;   // dB in dB-table mode; equals value_int in linear mode
    int32_t value_int = 0;
    QPoint last_point;    // last pointer position handled during a drag
    ui_paint_memo_t<paint_key_t> memo; // the last drawing, copied while nothing it reads changed; let go when hidden
};

// A new fader with its own card style, 130 x 130, the built-in law and the default knob.
fader_t *fader_create(QWidget *parent);
// Loads the knob picture (0 x 0 when it cannot be read). The new size takes part in the layout
// at the next size change, fader_set_table, fader_set_range or fader_set_look.
void fader_set_knob_image(fader_t *fader, const char *path);
// dB-table mode with table (n entries, kept by the caller), or the built-in law for nullptr.
// The value is kept. A drag in progress ends (widget_retarget): the knob now means another value.
void fader_set_table(fader_t *fader, const float *table, int32_t n);
// Linear mode over [min, max], the value limited to it; ignored when min >= max. A drag in
// progress ends, as with fader_set_table.
void fader_set_range(fader_t *fader, int32_t min, int32_t max);
// Sets the value (dB, or an integer limited to the range in linear mode); emits nothing.
void fader_set_value(fader_t *fader, float v);
float fader_get_value(const fader_t *fader);
int32_t fader_get_value_int(const fader_t *fader);
int32_t fader_get_mode(const fader_t *fader);
// The look; setting it recomputes the layout and repaints.
void fader_set_look(fader_t *fader, const fader_look_t &look);
fader_look_t fader_get_look(const fader_t *fader);
// The scale of the look: tick length, gap between track and ticks (negative: computed from the
// knob) and gap between a label and its tick.
void fader_set_ticks(fader_t *fader, int16_t len, int16_t gap, int16_t label_gap);
// The law in use and its number of entries.
const float *fader_get_law(const fader_t *fader, int32_t *count);
// The range of linear mode.
int32_t fader_get_min(const fader_t *fader);
int32_t fader_get_max(const fader_t *fader);
// Path of the knob picture.
const QByteArray &fader_get_knob_src(const fader_t *fader);
fader_geometry_t fader_get_geometry(const fader_t *fader);
// Track position 0..FADER_POS_MAX of the current value, and the row of a track position.
int32_t fader_get_pos(const fader_t *fader);
int32_t fader_pos_row(const fader_t *fader, int32_t pos);
// A drag of the knob is in progress.
bool fader_is_dragging(const fader_t *fader);
// Track position 0..FADER_POS_MAX of a dB value under a law of n entries.
int32_t fader_db_to_pos(const float *law, int32_t n, float db);
// The scale marks' positions under the built-in law, where every fader draws its ticks (filled
// by every fader's constructor, the same values each time; zeros before the first fader).
const std::array<int32_t, FADER_MARK_COUNT> &fader_get_mark_pos();
