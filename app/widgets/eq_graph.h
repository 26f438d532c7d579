// The EQ response graph: the magnitude response of a channel's equaliser (a high-pass section,
// a low-pass section and any number of parametric bands) summed in dB over a logarithmic
// frequency axis from 14 Hz to 24 kHz and drawn as a filled curve over a labelled grid. Each
// section has a round handle at its frequency and gain; dragging a handle changes the section
// and reports it through the drag callback, and nothing else: the owner writes the parameters.
// In compact mode the graph is a bare thumbnail without labels and handles.
//
// Pages create the graph, give each section its frequency, gain, Q and design code from the
// parameters, and read back what a drag changed. Recomputation is deferred: a change marks its
// section dirty and wakes a 100 ms timer that recomputes, re-sums and redraws once, then pauses.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/eq_response.h"
#include "app/ui/palette.h"

// One section of a graph: a high-pass, a low-pass or a band; reached through the functions below.
struct eqgraph_section_t;
class eqgraph_widget_t;

// Drag callback: (graph, section that was dragged, user value).
using eqgraph_cb_t = void (*)(eqgraph_widget_t *graph, eqgraph_section_t *section, void *user);

// A line of the frequency or dB grid.
struct eqgraph_grid_t {
    double value;               // Hz or dB
    std::array<char, 8> label;  // empty for an unlabelled line
    int32_t offset;             // pixel offset, computed by the layout
};

constexpr int32_t EQGRAPH_FREQ_GRID_COUNT = 30;
constexpr int32_t EQGRAPH_DB_GRID_COUNT = 9;
extern const std::array<eqgraph_grid_t, EQGRAPH_FREQ_GRID_COUNT> eqgraph_freq_grid_default;
extern const std::array<eqgraph_grid_t, EQGRAPH_DB_GRID_COUNT> eqgraph_db_grid_default;

constexpr int16_t EQGRAPH_WIDTH = 304;
constexpr int16_t EQGRAPH_HEIGHT = 140;
constexpr int32_t EQGRAPH_REDRAW_MS = 100;

// The graph's record.
struct eqgraph_t {
    eqgraph_cb_t cb = nullptr;
    void *cb_user = nullptr;
    int32_t section_seq = 0;
    uint8_t compact = 0;      // no axis labels, no handles, no label space
    uint8_t solid_grid = 0;   // inner grid lines solid instead of dashed
    uint8_t line = 1;         // the curve as a connected line
    uint8_t fill = 1;         // fill between the curve and the 0 dB row
    uint8_t fill_opa = 102;
    uint16_t curve_color = UI_COLOR_TOMATO;
    std::array<int16_t, 4> margin = {2, 2, 2, 2}; // left, top, right, bottom
    int32_t label_w = 0;      // size of "888" in the graph's font (0 in compact mode)
    int32_t label_h = 0;
    int32_t axis_gap = 4;     // between the dB labels and the plot (0 in compact mode)
    int32_t plot_x = 0;       // the plot rectangle, relative to the graph
    int32_t plot_y = 0;
    int32_t plot_w = 0;       // also the number of columns
    int32_t plot_h = 0;
    int32_t zero_row = 0;     // row of 0 dB, counted up from the plot's bottom
    double f_min = 14.0;
    double f_max = 24000.0;
    double db_min = -12.0;    // first and last values of the dB grid
    double db_max = 12.0;
    double ln_f_max = std::log(24000.0);
    double ln_f_min = std::log(14.0);
    std::vector<eq_column_t> columns;
    std::vector<eqgraph_grid_t> freq_grid;
    int32_t freq_grid_count = 0;
    std::vector<eqgraph_grid_t> db_grid;
    int32_t db_grid_count = 0;
    std::unique_ptr<eqgraph_section_t> hpf;
    std::unique_ptr<eqgraph_section_t> lpf;
    std::vector<std::unique_ptr<eqgraph_section_t>> bands; // in the order they were added
    int32_t band_count = 0;
    std::vector<int16_t> curve; // summed response per column as a row up from the plot's bottom
    int32_t curve_len = 0;
    uint8_t pending = 0;        // a recompute is scheduled
    int32_t changed_event = -1; // the graph's own event type
    QTimer *timer = nullptr;    // the redraw timer
    eqgraph_section_t *dragged = nullptr; // the section whose handle was pressed
    uint8_t drag_active = 0;
};

class eqgraph_widget_t : public QWidget {
    Q_OBJECT
public:
    explicit eqgraph_widget_t(QWidget *parent);
    ~eqgraph_widget_t() override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The record, for the graph's own code (eq_graph.cpp, eq_graph_draw.cpp).
    friend eqgraph_t *eqgraph_rec(const eqgraph_widget_t *graph);

    // Lets go of the dragged handle (a release, or a press the graph can no longer follow).
    void end_drag();

    std::unique_ptr<eqgraph_t> rec;
};

// A new 304 x 140 graph; null tables (or tables with fewer than two entries, or a dB table
// whose last value is not above its first) select the built-in grids.
eqgraph_widget_t *eqgraph_create(QWidget *parent, const eqgraph_grid_t *freq_grid, int32_t freq_count,
                                  const eqgraph_grid_t *db_grid, int32_t db_count);
// The graph's record, to read: layout, grids, look, summed curve, drag state and redraw timer;
// NULL for no graph.
const eqgraph_t *eqgraph_get(const eqgraph_widget_t *graph);

// Section ids; -1 when the graph already has that filter (or is not a graph).
int32_t eqgraph_add_hpf(eqgraph_widget_t *graph, double freq, int32_t design);
int32_t eqgraph_add_lpf(eqgraph_widget_t *graph, double freq, int32_t design);
int32_t eqgraph_add_band(eqgraph_widget_t *graph, double freq, double gain, double q);
// Appends n bands spread from 50 Hz towards 20 kHz with random gains and Q 1.
void eqgraph_add_default_bands(eqgraph_widget_t *graph, int32_t n);

eqgraph_section_t *eqgraph_get_hpf(eqgraph_widget_t *graph);
eqgraph_section_t *eqgraph_get_lpf(eqgraph_widget_t *graph);
// NULL when index is outside 0 ... band count - 1.
eqgraph_section_t *eqgraph_get_band(eqgraph_widget_t *graph, int32_t index);
int32_t eqgraph_get_band_count(eqgraph_widget_t *graph);

// Setters change a section only when the value differs from the stored one in the second
// decimal; values that are not finite are ignored. A change marks the section dirty and
// schedules a redraw; nothing is reported to the drag callback.
void eqgraph_section_set_freq(eqgraph_section_t *section, double hz);
void eqgraph_section_set_gain(eqgraph_section_t *section, double db);
void eqgraph_section_set_q(eqgraph_section_t *section, double q);
void eqgraph_section_set_type(eqgraph_section_t *section, int32_t design);
// Section getters give 0 for no section.
// The id the section got when it was added.
int32_t eqgraph_section_get_id(const eqgraph_section_t *section);
double eqgraph_section_get_freq(const eqgraph_section_t *section);
double eqgraph_section_get_gain(const eqgraph_section_t *section);
double eqgraph_section_get_q(const eqgraph_section_t *section);
// The design code of a high- or low-pass section.
int32_t eqgraph_section_get_type(const eqgraph_section_t *section);
// The response waits for the next recompute.
bool eqgraph_section_is_dirty(const eqgraph_section_t *section);

void eqgraph_set_callback(eqgraph_widget_t *graph, eqgraph_cb_t cb, void *user);
void eqgraph_set_compact(eqgraph_widget_t *graph, bool on);
void eqgraph_set_solid_grid(eqgraph_widget_t *graph, bool on);
void eqgraph_set_curve_color(eqgraph_widget_t *graph, uint16_t color);
void eqgraph_set_line(eqgraph_widget_t *graph, bool on);
void eqgraph_set_fill_opa(eqgraph_widget_t *graph, uint8_t opa);

// Layout figures and the column table.
int32_t eqgraph_get_columns(eqgraph_widget_t *graph);
int32_t eqgraph_get_plot_height(eqgraph_widget_t *graph);
double eqgraph_get_db_min(eqgraph_widget_t *graph);
double eqgraph_get_db_max(eqgraph_widget_t *graph);
// Frequency of a column (limited to the last column) with the sine and cosine of its angular
// frequency, read from the column table (cached) or computed the same way.
double eqgraph_column_freq(eqgraph_widget_t *graph, int32_t column, double *sin_w, double *cos_w, bool cached);

// Recomputes the section's response for its graph's columns and clears dirty.
void eqgraph_section_compute(eqgraph_section_t *section);
// Copies the response into out (room for the graph's columns); returns its length.
int32_t eqgraph_section_get_response(const eqgraph_section_t *section, int16_t *out);
// Where the info box of the dragged handle is drawn (before clipping to the plot); an empty
// rectangle while no handle is being dragged.
QRect eqgraph_info_rect(eqgraph_widget_t *graph);
// The handle's info text ("F:1.5k", and for a band also a gain and a Q line), in a shared
// buffer that the next call overwrites.
const char *eqgraph_section_format_info(const eqgraph_section_t *section);
