// The EQ response graph: the record, deferred recomputation, the events, the hit test and
// handle drags, and the API; the layout and drawing are in eq_graph_draw.cpp.
#include "app/widgets/eq_graph.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/ui/i18n.h"
#include "app/ui/palette.h"
#include "app/ui/ui_util.h"
#include "app/ui/widget_base.h"
#include "app/widgets/eq_graph_draw.h"

// A graph record holds at most one high-pass and one low-pass section and a list of bands, each
// with its own response per plot column. Setters and handle drags change a section, mark it dirty
// and send the graph an event; the event starts a timer unless a refresh is already pending. The
// timer's run recomputes the dirty responses, adds them all into one curve of pixel rows, repaints
// and stops the timer. Many changes in quick succession therefore cost one recomputation. The API
// functions reach the record through eqgraph_rec, which passes a null graph on as a null record.
const std::array<eqgraph_grid_t, EQGRAPH_FREQ_GRID_COUNT> eqgraph_freq_grid_default = {{
    {14, {"Hz"}, 0},    {20, {"20"}, 0},     {30, {}, 0},        {40, {}, 0},     {50, {"50"}, 0},
    {60, {}, 0},        {70, {}, 0},         {80, {}, 0},        {90, {}, 0},     {100, {"100"}, 0},
    {200, {"200"}, 0},  {300, {}, 0},        {400, {}, 0},       {500, {"500"}, 0}, {600, {}, 0},
    {700, {}, 0},       {800, {}, 0},        {900, {}, 0},       {1000, {"1K"}, 0}, {2000, {"2K"}, 0},
    {3000, {}, 0},      {4000, {}, 0},       {5000, {"5K"}, 0},  {6000, {}, 0},   {7000, {}, 0},
    {8000, {}, 0},      {9000, {}, 0},       {10000, {"10K"}, 0}, {20000, {"20K"}, 0}, {24000, {}, 0},
}};

// The first and last values become db_min and db_max, so the last must be the greater one.
const std::array<eqgraph_grid_t, EQGRAPH_DB_GRID_COUNT> eqgraph_db_grid_default = {{
    {-12, {"dB"}, 0}, {-9, {}, 0}, {-6, {"-6"}, 0}, {-3, {}, 0}, {0, {"0"}, 0},
    {3, {}, 0},       {6, {"+6"}, 0}, {9, {}, 0},   {12, {"+12"}, 0},
}};

namespace {

constexpr uint16_t EQGRAPH_BG_COLOR = UI_COLOR_BLACK;
constexpr int16_t EQGRAPH_RADIUS = 3;
// Drag limits of the three kinds of section.
constexpr double EQGRAPH_BAND_FREQ_MIN = 19.700000762939453;
constexpr double EQGRAPH_BAND_FREQ_MAX = 20000;
constexpr double EQGRAPH_HPF_FREQ_MAX = 20000;
constexpr double EQGRAPH_LPF_FREQ_MIN = 19.700000762939453;
// Default bands: 50 Hz * 1.03^(i * EQGRAPH_BAND_SPREAD / n); i = n would give about 20 kHz.
constexpr double EQGRAPH_BAND_BASE_FREQ = 50;
constexpr double EQGRAPH_BAND_STEP = 1.0299999713897705;
constexpr double EQGRAPH_BAND_SPREAD = 202.69664949333225;
// Coordinates are kept far inside the int32 range whatever the values.
constexpr double EQGRAPH_COORD_LIMIT = 1 << 24;

// nearest(value * 100), the form in which setters compare values.
int32_t eqgraph_x100(double v)
{
    // The limit in eqgraph_nearest applies after the factor 100, so values beyond 167772.16 in
    // size all compare as equal.
    return eqgraph_nearest(v * 100);
}

// Handle position of a section: column from the plot's left, row up from the plot's bottom.
QPoint eqgraph_handle_pos(const eqgraph_t *g, const eqgraph_section_t *s)
{
    // Frequencies are spread logarithmically. In a range of 14 to 24000 Hz, 1000 Hz lies at (6.908
    // - 2.639) / (10.086 - 2.639) = 0.573 of the width, which is column 229 of 400.
    // eqgraph_column_freq does the reverse.
    const double x = g->plot_w * (std::log(s->freq) - g->ln_f_min) / (g->ln_f_max - g->ln_f_min);
    return {eqgraph_trunc(x), eqgraph_nearest((s->gain - g->db_min) * g->plot_h / (g->db_max - g->db_min))};
}

// Sends the change event synchronously: eqgraph_widget_t::event has handed it to
// eqgraph_changed_cb before this returns. An event type of -1 means none is registered, and
// nothing is sent.
void eqgraph_notify_changed(eqgraph_widget_t *graph)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    if (!g || g->changed_event == -1)
        return;
    QEvent ev(static_cast<QEvent::Type>(g->changed_event));
    QCoreApplication::sendEvent(graph, &ev);
}

void eqgraph_changed_cb(eqgraph_widget_t *graph)
{
    eqgraph_t *g = eqgraph_rec(graph);
    // A further change while a refresh is pending must not restart the timer, or a steady drag
    // would keep putting the redraw off.
    if (g->pending)
        return;
    g->pending = 1;
    g->timer->start();
}

// Recomputes only the sections marked dirty, but always the whole sum, since the sum keeps no
// share per section. Clearing pending at the end lets the next change start the timer again.
void eqgraph_refresh(eqgraph_widget_t *graph)
{
    eqgraph_t *g = eqgraph_rec(graph);
    for (eqgraph_section_t *s : {g->hpf.get(), g->lpf.get()})
        if (s && s->dirty)
            eqgraph_section_compute(s);
    for (const auto &band : g->bands)
        if (band->dirty)
            eqgraph_section_compute(band.get());
    eqgraph_sum_curve(g);
    graph->update();
    g->pending = 0;
}

void eqgraph_timer_cb(eqgraph_widget_t *graph)
{
    eqgraph_refresh(graph);
    // The timer repeats by itself, so it is stopped after each run and rests until the next
    // change.
    eqgraph_rec(graph)->timer->stop();
}

// The first section whose handle square (half-side label_h) holds the point.
eqgraph_section_t *eqgraph_hit(const eqgraph_t *g, QPoint pt)
{
    const auto hit = [g, pt](const eqgraph_section_t *s) {
        const QPoint c = eqgraph_handle_center(g, s);
        // The edges count as inside. Where squares overlap, the high-pass wins over the low-pass,
        // and both win over the bands, which are tried in the order they were added.
        return std::abs(pt.x() - c.x()) <= g->label_h && std::abs(pt.y() - c.y()) <= g->label_h;
    };
    if (g->hpf && hit(g->hpf.get()))
        return g->hpf.get();
    if (g->lpf && hit(g->lpf.get()))
        return g->lpf.get();
    for (const auto &band : g->bands)
        if (hit(band.get()))
            return band.get();
    return nullptr;
}

// Turns a pointer position into a frequency and a gain for the grabbed section. It uses the
// setters, so the change takes the same path to a redraw as one made through the API.
void eqgraph_drag(eqgraph_widget_t *graph, QPoint pt)
{
    eqgraph_t *g = eqgraph_rec(graph);
    eqgraph_section_t *s = g->dragged;
    // Besides the missing grab, an empty plot must end here: it would give std::clamp a reversed
    // range for the column and a division by zero for the gain.
    if (!s || g->plot_w <= 0 || g->plot_h <= 0)
        return;
    const int32_t column = std::clamp(pt.x() - g->plot_x + 1, 0, g->plot_w - 1);
    // Rows count up from the plot's bottom, so the pointer's y is mirrored; a finger outside the
    // plot is held at its edge.
    const int32_t row = std::clamp(g->plot_y + g->plot_h - pt.y(), 0, g->plot_h);
    const double freq = g->columns[static_cast<size_t>(column)].freq;
    double gain = 0;
    double new_freq = freq;
    if (s->kind == EQ_SECTION_BAND) {
        // With -12 to 12 dB on 240 rows, row 180 gives -12 + 24 * 180 / 240 = 6 dB. The two
        // filters keep a gain of 0, so their handles move only sideways.
        gain = g->db_min + (g->db_max - g->db_min) * row / g->plot_h;
        new_freq = std::clamp(freq, EQGRAPH_BAND_FREQ_MIN, EQGRAPH_BAND_FREQ_MAX);
    } else if (s->kind == EQ_SECTION_HPF) {
        new_freq = std::clamp(freq, EQ_RESPONSE_HPF_OFF, EQGRAPH_HPF_FREQ_MAX);
    } else {
        new_freq = std::clamp(freq, EQGRAPH_LPF_FREQ_MIN, EQ_RESPONSE_LPF_OFF);
    }
    eqgraph_section_set_freq(s, new_freq);
    eqgraph_section_set_gain(s, gain);
    // The dirty mark lasts until the next recomputation, so moves made before it are reported too,
    // even if they change nothing themselves.
    if (s->dirty && g->cb)
        g->cb(graph, s, g->cb_user);
}

// Stores a section of the given kind and returns a pointer the graph keeps owning. A filter takes
// the place of an existing one of its kind, so callers check for that first; bands are appended.
eqgraph_section_t *eqgraph_new_section(eqgraph_widget_t *graph, int32_t kind, double freq, double gain, double q)
{
    eqgraph_t *g = eqgraph_rec(graph);
    auto s = std::make_unique<eqgraph_section_t>();
    // One counter numbers the sections of all kinds, so an id is unique within its graph.
    s->id = ++g->section_seq;
    s->graph = graph;
    s->kind = kind;
    s->freq = freq;
    s->gain = gain;
    s->q = q;
    s->shape = EQ_SHAPE_PEAK;
    s->freq_x100 = eqgraph_x100(freq);
    s->gain_x100 = eqgraph_x100(gain);
    s->q_x100 = eqgraph_x100(q);
    // Marked dirty from the start so that the next refresh computes its first response.
    s->dirty = 1;
    // The section lives on the heap, so this pointer stays valid after the move and when the list
    // of bands grows.
    eqgraph_section_t *raw = s.get();
    if (kind == EQ_SECTION_HPF) {
        g->hpf = std::move(s);
    } else if (kind == EQ_SECTION_LPF) {
        g->lpf = std::move(s);
    } else {
        g->bands.push_back(std::move(s));
        g->band_count = static_cast<int32_t>(g->bands.size());
    }
    eqgraph_notify_changed(graph);
    return raw;
}

// A stored value and its rounded copy: changes both and schedules a redraw when the new
// value differs in the second decimal.
void eqgraph_section_set(eqgraph_section_t *section, double *value, int32_t *x100, double v)
{
    // Infinities and not-a-number are refused, leaving the old value in place.
    if (!section || !std::isfinite(v))
        return;
    const int32_t r = eqgraph_x100(v);
    // Comparing hundredths ignores tiny changes: 1000.001 and 1000.004 both round to 100000, so
    // going from one to the other neither stores the value nor redraws.
    if (r == *x100)
        return;
    *value = v;
    *x100 = r;
    section->dirty = 1;
    eqgraph_notify_changed(section->graph);
}

std::vector<eqgraph_grid_t> eqgraph_grid_copy(const eqgraph_grid_t *grid, int32_t count, const eqgraph_grid_t *def,
                                              int32_t def_count)
{
    // A missing table or one with fewer than two entries cannot span an axis, so the default is
    // copied. Either way the graph has its own copy of the entries.
    if (!grid || count < 2)
        return {def, def + def_count};
    return {grid, grid + count};
}

} // namespace

// nearest() (halves away from zero) and trunc() as whole numbers; not-a-number gives 0.
int32_t eqgraph_nearest(double v)
{
    if (std::isnan(v))
        return 0;
    // Limiting comes before the conversion because converting a double outside the int32 range is
    // undefined. The logarithm of a zero frequency, minus infinity, thus ends at the lower limit.
    return static_cast<int32_t>(std::round(std::clamp(v, -EQGRAPH_COORD_LIMIT, EQGRAPH_COORD_LIMIT)));
}

int32_t eqgraph_trunc(double v)
{
    if (std::isnan(v))
        return 0;
    // The conversion drops the fraction towards zero, so both 0.9 and -0.9 give 0.
    return static_cast<int32_t>(std::clamp(v, -EQGRAPH_COORD_LIMIT, EQGRAPH_COORD_LIMIT));
}

// Pixel row of a level in dB, counted up from the plot's bottom, limited to the int16 range.
int16_t eqgraph_db_row(const eqgraph_t *g, double db)
{
    const int32_t row = eqgraph_nearest((db - g->db_min) * g->plot_h / (g->db_max - g->db_min));
    return static_cast<int16_t>(std::clamp<int32_t>(row, INT16_MIN, INT16_MAX));
}

// The handle's centre relative to the graph.
QPoint eqgraph_handle_center(const eqgraph_t *g, const eqgraph_section_t *s)
{
    const QPoint pos = eqgraph_handle_pos(g, s);
    return {g->plot_x + pos.x(), g->plot_y + g->plot_h - pos.y()};
}

// The summed curve with both filters included.
void eqgraph_sum_curve(eqgraph_t *g)
{
    const auto add = [](int32_t *total, const eqgraph_section_t *s, int32_t i) {
        // A section not yet computed, or computed for a narrower plot, adds nothing in the columns
        // it lacks.
        if (s && i < s->response_len)
            *total += s->response[static_cast<size_t>(i)];
    };
    for (int32_t i = 0; i < g->curve_len; ++i) {
        int32_t total = 0;
        add(&total, g->hpf.get(), i);
        add(&total, g->lpf.get(), i);
        for (const auto &band : g->bands)
            add(&total, band.get(), i);
        // Responses are in hundredths of a dB. Values of 250 and -100 add up to 150, or 1.5 dB,
        // which is row 135 on a plot of 240 rows from -12 to 12 dB.
        g->curve[static_cast<size_t>(i)] = eqgraph_db_row(g, total / 100.0);
    }
}

eqgraph_widget_t::eqgraph_widget_t(QWidget *parent) : QWidget(parent), rec(std::make_unique<eqgraph_t>()) {}

eqgraph_widget_t::~eqgraph_widget_t() = default;

bool eqgraph_widget_t::event(QEvent *event)
{
    // This is the receiving end of eqgraph_notify_changed. The event is consumed here, as the base
    // class has no use for it.
    if (rec->changed_event != -1 && event->type() == rec->changed_event) {
        eqgraph_changed_cb(this);
        return true;
    }
    // A drag whose press is reported lost ends here; otherwise the section would stay grabbed
    // until a later press or release. The event still goes on to the base class.
    if (widget_press_lost(event) && rec->dragged)
        end_drag();
    return QWidget::event(event);
}

// Forgets the grabbed section and repaints, but leaves a pending refresh alone, so the last drag
// step still reaches the curve.
void eqgraph_widget_t::end_drag()
{
    rec->dragged = nullptr;
    rec->drag_active = 0;
    update();
}

void eqgraph_widget_t::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        eqgraph_relayout(this);
}

void eqgraph_widget_t::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    eqgraph_relayout(this);
}

void eqgraph_widget_t::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // QWidget's own handler ignores the press, so accepting must come after it; an ignored press
    // would hand the press to the parent.
    event->accept();
    rec->dragged = eqgraph_hit(rec.get(), event->position().toPoint());
    rec->drag_active = rec->dragged ? 1 : 0;
    update();
}

void eqgraph_widget_t::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    event->accept();
    // Does nothing while no handle is grabbed, so a press beside the handles followed by a move
    // changes no section.
    eqgraph_drag(this, event->position().toPoint());
}

void eqgraph_widget_t::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    event->accept();
    end_drag();
}

// The tables and the dB range must be in place before the layout runs. The widget belongs to
// parent as usual in Qt, and the timer belongs to the widget.
eqgraph_widget_t *eqgraph_create(QWidget *parent, const eqgraph_grid_t *freq_grid, int32_t freq_count,
                                  const eqgraph_grid_t *db_grid, int32_t db_count)
{
    auto *graph = new eqgraph_widget_t(parent);
    ui_set_box(graph, EQGRAPH_WIDTH, EQGRAPH_HEIGHT, 0, UI_OPA_COVER, EQGRAPH_BG_COLOR, EQGRAPH_RADIUS, 0);
    eqgraph_t *g = eqgraph_rec(graph);
    g->freq_grid = eqgraph_grid_copy(freq_grid, freq_count, eqgraph_freq_grid_default.data(),
                                     EQGRAPH_FREQ_GRID_COUNT);
    g->db_grid = eqgraph_grid_copy(db_grid, db_count, eqgraph_db_grid_default.data(), EQGRAPH_DB_GRID_COUNT);
    // The dB span is a divisor in the row calculations, so an empty or falling range is replaced
    // by the default table. Written with a negation, the test also catches not-a-number.
    if (!(g->db_grid.back().value > g->db_grid.front().value))
        g->db_grid.assign(eqgraph_db_grid_default.begin(), eqgraph_db_grid_default.end());
    g->freq_grid_count = static_cast<int32_t>(g->freq_grid.size());
    g->db_grid_count = static_cast<int32_t>(g->db_grid.size());
    g->db_min = g->db_grid.front().value;
    g->db_max = g->db_grid.back().value;
    eqgraph_relayout(graph);

    // One event type serves every graph: each graph receives its own copy of the event.
    static const int changed_type = QEvent::registerEventType();
    g->changed_event = changed_type;
    g->timer = new QTimer(graph);
    g->timer->setInterval(EQGRAPH_REDRAW_MS);
    QObject::connect(g->timer, &QTimer::timeout, graph, [graph] { eqgraph_timer_cb(graph); });
    // The first run comes without any change, so that a graph without sections gets its curve too.
    g->timer->start();
    return graph;
}

// The rectangle is empty unless a handle is being dragged and the graph is not compact.
QRect eqgraph_info_rect(eqgraph_widget_t *graph)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    if (!g || !g->dragged || !g->drag_active || g->compact)
        return {};
    return eqgraph_info_box(g, eqgraph_handle_center(g, g->dragged));
}

eqgraph_t *eqgraph_rec(const eqgraph_widget_t *graph)
{
    // A const graph still gives a record that can be changed, as the pointer's constness does not
    // extend to what it points to; eqgraph_get is the read-only way in.
    return graph ? graph->rec.get() : nullptr;
}

const eqgraph_t *eqgraph_get(const eqgraph_widget_t *graph)
{
    return eqgraph_rec(graph);
}

int32_t eqgraph_add_hpf(eqgraph_widget_t *graph, double freq, int32_t design)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    if (!g || g->hpf)
        return -1;
    eqgraph_section_t *s = eqgraph_new_section(graph, EQ_SECTION_HPF, freq, 0, 0);
    // Setting the design after the section was announced is early enough, because the announcement
    // only starts the timer and the response is computed later. A second high-pass is refused with
    // -1.
    s->design = design;
    return s->id;
}

int32_t eqgraph_add_lpf(eqgraph_widget_t *graph, double freq, int32_t design)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    if (!g || g->lpf)
        return -1;
    eqgraph_section_t *s = eqgraph_new_section(graph, EQ_SECTION_LPF, freq, 0, 0);
    s->design = design;
    return s->id;
}

int32_t eqgraph_add_band(eqgraph_widget_t *graph, double freq, double gain, double q)
{
    if (!eqgraph_rec(graph))
        return -1;
    return eqgraph_new_section(graph, EQ_SECTION_BAND, freq, gain, q)->id;
}

void eqgraph_add_default_bands(eqgraph_widget_t *graph, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // The bands are evenly spaced on a logarithmic scale. For n = 10 they start at 50 Hz, the
        // next is at about 91 Hz and the last at about 11 kHz. With n of 0 or less the loop does
        // not run, so nothing is divided by zero.
        const double freq = EQGRAPH_BAND_BASE_FREQ * std::pow(EQGRAPH_BAND_STEP, i * EQGRAPH_BAND_SPREAD / n);
        // The remainder is 0 to 240, which gives gains from -12.0 to 12.0 dB in steps of 0.1.
        const double gain = ((std::rand() % 241) - 120) / 10.0;
        eqgraph_add_band(graph, freq, gain, 1.0);
    }
}

eqgraph_section_t *eqgraph_get_hpf(eqgraph_widget_t *graph)
{
    eqgraph_t *g = eqgraph_rec(graph);
    return g ? g->hpf.get() : nullptr;
}

eqgraph_section_t *eqgraph_get_lpf(eqgraph_widget_t *graph)
{
    eqgraph_t *g = eqgraph_rec(graph);
    return g ? g->lpf.get() : nullptr;
}

eqgraph_section_t *eqgraph_get_band(eqgraph_widget_t *graph, int32_t index)
{
    eqgraph_t *g = eqgraph_rec(graph);
    // An index outside the list gives null, as a missing graph does.
    if (!g || index < 0 || index >= g->band_count)
        return nullptr;
    return g->bands[static_cast<size_t>(index)].get();
}

int32_t eqgraph_get_band_count(eqgraph_widget_t *graph)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    return g ? g->band_count : 0;
}

void eqgraph_section_set_freq(eqgraph_section_t *section, double hz)
{
    if (section)
        eqgraph_section_set(section, &section->freq, &section->freq_x100, hz);
}

void eqgraph_section_set_gain(eqgraph_section_t *section, double db)
{
    if (section)
        eqgraph_section_set(section, &section->gain, &section->gain_x100, db);
}

void eqgraph_section_set_q(eqgraph_section_t *section, double q)
{
    if (section)
        eqgraph_section_set(section, &section->q, &section->q_x100, q);
}

void eqgraph_section_set_type(eqgraph_section_t *section, int32_t design)
{
    // The design is a whole number, so it is compared directly, without the rounding used for the
    // other values.
    if (!section || section->design == design)
        return;
    section->design = design;
    section->dirty = 1;
    eqgraph_notify_changed(section->graph);
}

int32_t eqgraph_section_get_id(const eqgraph_section_t *section)
{
    return section ? section->id : 0;
}

double eqgraph_section_get_freq(const eqgraph_section_t *section)
{
    return section ? section->freq : 0;
}

double eqgraph_section_get_gain(const eqgraph_section_t *section)
{
    return section ? section->gain : 0;
}

double eqgraph_section_get_q(const eqgraph_section_t *section)
{
    return section ? section->q : 0;
}

int32_t eqgraph_section_get_type(const eqgraph_section_t *section)
{
    return section ? section->design : 0;
}

bool eqgraph_section_is_dirty(const eqgraph_section_t *section)
{
    return section && section->dirty;
}

void eqgraph_set_callback(eqgraph_widget_t *graph, eqgraph_cb_t cb, void *user)
{
    if (eqgraph_t *g = eqgraph_rec(graph)) {
        g->cb = cb;
        g->cb_user = user;
    }
}

void eqgraph_set_compact(eqgraph_widget_t *graph, bool on)
{
    if (eqgraph_t *g = eqgraph_rec(graph)) {
        // This mode goes through a full layout, whereas the setters for colour, line and fill
        // below only repaint.
        g->compact = on ? 1 : 0;
        eqgraph_relayout(graph);
    }
}

void eqgraph_set_solid_grid(eqgraph_widget_t *graph, bool on)
{
    if (eqgraph_t *g = eqgraph_rec(graph)) {
        g->solid_grid = on ? 1 : 0;
        eqgraph_relayout(graph);
    }
}

void eqgraph_set_curve_color(eqgraph_widget_t *graph, uint16_t color)
{
    if (eqgraph_t *g = eqgraph_rec(graph)) {
        g->curve_color = color;
        graph->update();
    }
}

void eqgraph_set_line(eqgraph_widget_t *graph, bool on)
{
    if (eqgraph_t *g = eqgraph_rec(graph)) {
        g->line = on ? 1 : 0;
        graph->update();
    }
}

void eqgraph_set_fill_opa(eqgraph_widget_t *graph, uint8_t opa)
{
    if (eqgraph_t *g = eqgraph_rec(graph)) {
        g->fill_opa = opa;
        graph->update();
    }
}

int32_t eqgraph_get_columns(eqgraph_widget_t *graph)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    return g ? g->plot_w : 0;
}

int32_t eqgraph_get_plot_height(eqgraph_widget_t *graph)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    return g ? g->plot_h : 0;
}

double eqgraph_get_db_min(eqgraph_widget_t *graph)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    return g ? g->db_min : 0;
}

double eqgraph_get_db_max(eqgraph_widget_t *graph)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    return g ? g->db_max : 0;
}

// Gives the frequency of a plot column and the sine and cosine that go with it, either from the
// table or computed afresh. Both output pointers must be valid, also when there is no graph; then
// they get 0 and 1, the values for an angle of zero.
double eqgraph_column_freq(eqgraph_widget_t *graph, int32_t column, double *sin_w, double *cos_w, bool cached)
{
    const eqgraph_t *g = eqgraph_rec(graph);
    if (!g || g->plot_w <= 0) {
        *sin_w = 0;
        *cos_w = 1;
        return 0;
    }
    // A column outside the plot is taken as the nearest one inside. The formula divides by plot_w,
    // so the last column lies just short of the upper end of the range.
    column = std::clamp(column, 0, g->plot_w - 1);
    eq_column_t col;
    if (cached)
        col = g->columns[static_cast<size_t>(column)];
    else
        col = eq_response_column(
            std::exp(g->ln_f_min + (static_cast<double>(column) / g->plot_w) * (g->ln_f_max - g->ln_f_min)));
    *sin_w = col.sin_w;
    *cos_w = col.cos_w;
    return col.freq;
}

// Brings one section's response up to date with its values and the plot's width, then clears its
// dirty mark. The summed curve is not touched; eqgraph_sum_curve must follow for the change to
// show.
void eqgraph_section_compute(eqgraph_section_t *section)
{
    if (!section)
        return;
    const eqgraph_t *g = eqgraph_rec(section->graph);
    const int32_t count = g ? g->plot_w : 0;
    // The response has one entry per plot column, so a changed width needs a new buffer. With a
    // width of 0 it becomes empty and the computation is skipped.
    if (section->response_len != count) {
        section->response.assign(static_cast<size_t>(count), 0);
        section->response_len = count;
    }
    const eq_filter_t filter = {section->kind, section->freq,  section->gain,
                                section->q,    section->shape, section->design};
    if (count > 0)
        eq_response_compute(&filter, g->columns.data(), count, section->response.data());
    section->dirty = 0;
}

int32_t eqgraph_section_get_response(const eqgraph_section_t *section, int16_t *out)
{
    if (!section)
        return 0;
    // The caller's buffer must hold response_len values. They come from the last computation, so a
    // section still marked dirty gives its earlier response.
    std::copy(section->response.begin(), section->response.begin() + section->response_len, out);
    return section->response_len;
}

const char *eqgraph_section_format_info(const eqgraph_section_t *section)
{
    // The buffer is shared by all calls, so the text must be used or copied before the next call.
    static char buf[64];
    if (!section)
        return "";
    const double f = section->freq;
    int n;
    // The precision depends on the size: 440 gives F:440, 2500 gives F:2.5k and 12000 gives
    // F:12.0k. With two significant digits below 10000, 9990 appears as F:10k.
    if (f < 20)
        n = std::snprintf(buf, sizeof(buf), "%s", i18n_get_text("OFF"));
    else if (f < 100)
        n = std::snprintf(buf, sizeof(buf), "F:%.1f", f);
    else if (f < 1000)
        n = std::snprintf(buf, sizeof(buf), "F:%d", static_cast<int>(eqgraph_nearest(f)));
    else if (f < 10000)
        n = std::snprintf(buf, sizeof(buf), "F:%.2gk", f / 1000);
    else
        n = std::snprintf(buf, sizeof(buf), "F:%.1fk", f / 1000);
    // snprintf returns the length the full text would have had, which for a long translation can
    // exceed the buffer. The test keeps buf + n inside it and also rules out a negative error
    // result.
    if (section->kind == EQ_SECTION_BAND && n >= 0 && static_cast<size_t>(n) < sizeof(buf))
        std::snprintf(buf + n, sizeof(buf) - static_cast<size_t>(n), "\nG:%.1f\nQ:%.2g", section->gain, section->q);
    return buf;
}
