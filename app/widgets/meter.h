// The level meter: a narrow vertical bar lit from the bottom up to the current level, green
// up to the first zone, amber up to the second and red above, with soft transitions. Both
// looks of the bar (nothing lit, fully lit) are rendered once per size into off-screen
// pictures, so a redraw only copies two strips of rows. A meter with its pictures covers its
// whole rectangle: it repaints alone, without the widgets behind it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/ui/res.h"

// Default geometry and range of a new meter.
constexpr int16_t METER_WIDTH_DEF = 8;
constexpr int16_t METER_HEIGHT_DEF = 100;
constexpr int32_t METER_MIN_DEF = 0;
constexpr int32_t METER_MAX_DEF = 120;
constexpr int32_t METER_ZONE1_DEF = 70;
constexpr int32_t METER_ZONE2_DEF = 110;

struct meter_t {
    std::unique_ptr<res_img_t> unlit_img; // nothing lit (black), at the meter's size
    std::unique_ptr<res_img_t> lit_img;   // fully lit in the zone colours
    int32_t min = METER_MIN_DEF;          // value shown as empty
    int32_t max = METER_MAX_DEF;          // value shown as full
    int32_t value = 0;                    // always within [min, max]
    int32_t zone1 = METER_ZONE1_DEF;      // where the green zone ends
    int32_t zone2 = METER_ZONE2_DEF;      // where the amber zone ends
};

// The meter object: a plain box that keeps its record and draws from the two pictures.
class meter_widget_t : public QWidget {
    Q_OBJECT
public:
    explicit meter_widget_t(QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The look of one picture on the screen, which a redraw copies rows of: by default the
    // picture itself in the screen's pixel format. A meter that draws more over its pictures
    // (a rim) makes it here, once per size (at the first paint after a size change).
    virtual QImage compose(const QImage &pic) const;

private:
    friend void meter_set_range(meter_widget_t *meter, int32_t min, int32_t max);
    friend void meter_set_value(meter_widget_t *meter, int32_t v);
    friend const meter_t *meter_get_record(const meter_widget_t *meter);

    void render_pictures();

    meter_t rec;

    QImage unlit_view; // the unlit and the lit picture as composed; null until composed
    QImage lit_view;
};

// An 8 x 100 meter, range 0 to 120, value 0.
meter_widget_t *meter_create(QWidget *parent);
// min < max: stores the range, clamps the value and puts the zones' ends 7/12 and 11/12 of
// the way from min to max; otherwise nothing. The pictures follow at the next size change.
void meter_set_range(meter_widget_t *meter, int32_t min, int32_t max);
// Clamps v into the range; repaints only when the value changes.
void meter_set_value(meter_widget_t *meter, int32_t v);
// 0 for no meter.
int32_t meter_get_value(const meter_widget_t *meter);
// The meter's record, to read: range, value, zones and pictures; nullptr for no meter.
const meter_t *meter_get_record(const meter_widget_t *meter);
