// The meter bridge: its columns, its screen, the even spreading of the meters and the 100 ms
// timer that requests the meter words and animates the meters.
#include "app/pages/mixing/meterbridge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <utility>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/protocol/link.h"
#include "app/ui/nav.h"
#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/label.h"
#include "app/widgets/meter.h"
#include "platform/linux/posix/plat.h"

// Shows a row of channel level meters with labels above them and keeps them moving.
// meterbridge_create fills the column table, builds a label and a meter per column and starts a
// timer; its callback asks for fresh meter words, reads the stored ones and sets the meters, which
// rise at once and sink step by step. A resize of the meter row spreads the meters and then queues
// the centring of the labels. The table and the widget pointers are file-level state, so the code
// serves one bridge at a time. A nonzero value here adds the bus fader to the bus levels.
uint8_t app_meter_post_fader = 1;

namespace {

// Columns from left to right. The widget pointers are null while there is no bridge, and the loops
// over the table skip such columns.
std::array<meterbridge_col_t, MB_COL_COUNT> meterbridge_cols{};
// Tick of the last pass of meter requests (milliseconds).
uint32_t meterbridge_req_tick = 0;

constexpr uint16_t MB_BG = UI_COLOR_NAVY;
constexpr uint16_t MB_BORDER = 0x5DFD;
constexpr uint16_t MB_LABEL_ROW_BG = 0x43F4;
constexpr uint16_t MB_LINE_COLOR = 0x4476;
constexpr uint16_t MB_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int16_t MB_RADIUS = 4;
constexpr int16_t MB_ROW_PAD = 4;
constexpr uint16_t MB_METER_BORDER = UI_COLOR_BLACK;
constexpr uint8_t MB_METER_BORDER_OPA = 178;
constexpr int32_t MB_LABEL_Y = -1;

QWidget *meterbridge_obj = nullptr;
QTimer *meterbridge_timer = nullptr;
QWidget *meterbridge_meter_row = nullptr;

// The bridge object; deleting it stops its timer and forgets it.
class meterbridge_obj_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;
    // Runs before the QWidget base deletes the child widgets and the timer, so the file-level
    // pointers are cleared while their objects still exist.
    ~meterbridge_obj_t() override
    {
        meterbridge_timer = nullptr;
        meterbridge_meter_row = nullptr;
        for (meterbridge_col_t &col : meterbridge_cols) {
            col.label_obj = nullptr;
            col.meter = nullptr;
        }
        if (meterbridge_obj == this)
            meterbridge_obj = nullptr;
    }
};

// The meter row: its size decides where the meters stand.
class meterbridge_row_t : public ui_box_t {
public:
    using ui_box_t::ui_box_t;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui_box_t::resizeEvent(event);
        meterbridge_size_cb(this);
    }
};

// How many composed pictures the bridge meters share: the lit and the unlit one at the size
// they have, and at the sizes a layout passes through.
constexpr size_t MB_COMPOSED_KEPT = 8;

// A bridge meter: the level meter with a thin dark rim drawn over its picture, its corners
// rounded off. Picture, corners and rim are composed once per picture and size, the corners in
// the colour of the bridge behind them, so that the meter covers its whole rectangle. The
// bridge's meters draw the same pictures at the same size: each composed picture is shared.
class meterbridge_meter_t : public meter_widget_t {
public:
    using meter_widget_t::meter_widget_t;

protected:
    QImage compose(const QImage &pic) const override
    {
        static std::deque<std::pair<QImage, QImage>> composed; // the picture, and it composed
        // QImage compares size and pixels, so a picture of another size gets its own entry. The
        // returned copy shares its pixel data with the stored one.
        for (const auto &[from, view] : composed)
            if (from == pic)
                return view;
        QImage view = compose_once(pic);
        composed.emplace_back(pic, view);
        // The oldest entry goes first. Views already handed out stay valid, since QImage data is
        // reference counted; a dropped picture is composed again when next asked for.
        if (composed.size() > MB_COMPOSED_KEPT)
            composed.pop_front();
        return view;
    }

private:
    static QImage compose_once(const QImage &pic)
    {
        QImage view(pic.size(), QImage::Format_RGB32);
        // The format has no alpha, and the clip set below keeps the picture out of the corners, so
        // they show this fill.
        view.fill(ui_color(MB_BG));
        QPainter p(&view);
        p.setClipRegion(ui_corner_region(view.size(), UI_RADIUS_CIRCLE));
        p.drawImage(QPoint(0, 0), pic);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ui_color(MB_METER_BORDER, MB_METER_BORDER_OPA), 1));
        p.setBrush(Qt::NoBrush);
        // A pen one pixel wide is centred on its path, so half a pixel of inset keeps the rim
        // inside the image. For a 20 x 100 picture the box is 19 x 99 and the radius 9.5, which
        // makes the short ends half circles.
        const QRectF box = QRectF(view.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = std::min(box.width(), box.height()) / 2;
        p.drawRoundedRect(box, r, r);
        return view;
    }
};

void meterbridge_set_col(int32_t i, int32_t chan_type, uint8_t index, const char *fmt, int32_t a, int32_t b)
{
    meterbridge_col_t &col = meterbridge_cols[static_cast<size_t>(i)];
    // The arguments that fmt does not use are ignored: "%d" takes a alone, "DIGI" neither. A label
    // too long for the field is cut off.
    std::snprintf(col.label, sizeof col.label, fmt, a, b);
    col.chan_type = chan_type;
    col.index = index;
    col.no_label = 0;
    col.label_obj = nullptr;
    col.meter = nullptr;
}

void meterbridge_fill_cols()
{
    // Writes 16 + 3 + 2 + 8 + 2 = 31 columns, so MB_COL_COUNT must not be smaller. Indexes count
    // from 0 and labels from 1: input index 0 is labelled "1".
    int32_t i = 0;
    for (uint8_t in = 0; in < 16; ++in, ++i)
        meterbridge_set_col(i, CHAN_TYPE_INPUT, in, "%d", in + 1, 0);
    // A column for two channels carries the index of the first, here 16 for the label "17/18".
    meterbridge_set_col(i++, CHAN_TYPE_INPUT, 16, "%d/%d", 17, 18);
    meterbridge_set_col(i++, CHAN_TYPE_INPUT, 18, "%d/%d", 19, 20);
    meterbridge_set_col(i++, CHAN_TYPE_INPUT, 24, "DIGI", 0, 0);
    for (uint8_t fx = 0; fx < 2; ++fx, ++i)
        meterbridge_set_col(i, CHAN_TYPE_FX, fx, "FX%d", fx + 1, 0);
    for (uint8_t bus = 0; bus < 8; ++bus, ++i)
        meterbridge_set_col(i, CHAN_TYPE_BUS, bus, "A%d", bus + 1, 0);
    meterbridge_set_col(i++, CHAN_TYPE_BUS, chan_main_left(), "L", 0, 0);
    meterbridge_set_col(i, CHAN_TYPE_BUS, chan_main_right(), "R", 0, 0);
}

meter_widget_t *meterbridge_meter_create(QWidget *row)
{
    auto *meter = new meterbridge_meter_t(row);
    ui_set_box(meter, MB_METER_W, UI_PCT(100), 0, UI_OPA_TRANSP, 0, UI_RADIUS_CIRCLE, 0);
    meter->setAttribute(Qt::WA_TransparentForMouseEvents);
    meter_set_range(meter, 0, MB_METER_MAX);
    meter_set_value(meter, 0);
    return meter;
}

} // namespace

QWidget *meterbridge_create(QWidget *parent)
{
    // Must come before the widgets are created, because filling a column resets its label and
    // meter pointers to null.
    meterbridge_fill_cols();
    auto *bridge = new meterbridge_obj_t(parent);
    ui_set_box(bridge, UI_PCT(100), MB_HEIGHT, 0, UI_OPA_COVER, MB_BG, MB_RADIUS, 1);
    ui_set_border(bridge, 1, MB_BORDER, UI_OPA_COVER);
    ui_style(bridge)->clip_corner = 1;
    ui_set_flex(bridge, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);

    QWidget *label_row = ui_box_create(bridge);
    ui_set_box(label_row, UI_PCT(100), MB_LABEL_ROW_H, 0, UI_OPA_COVER, MB_LABEL_ROW_BG, 0, 0);
    ui_set_pad_sides(label_row, MB_ROW_PAD, MB_ROW_PAD, 0, 0);
    ui_set_text_color(label_row, MB_TEXT_COLOR);
    label_row->setFont(*res_font_get(MB_LABEL_FONT_PX, false));

    QWidget *line = ui_box_create(bridge);
    ui_set_box(line, UI_PCT(100), 1, 0, UI_OPA_COVER, MB_LINE_COLOR, 0, 0);

    auto *meter_row = new meterbridge_row_t(bridge);
    ui_set_box(meter_row, UI_PCT(100), -1, MB_ROW_PAD, UI_OPA_TRANSP, 0, 0, 0);
    meterbridge_meter_row = meter_row;

    for (meterbridge_col_t &col : meterbridge_cols) {
        if (!col.no_label) {
            col.label_obj = new label_t(label_row);
            col.label_obj->setTextFormat(Qt::PlainText);
            col.label_obj->setAttribute(Qt::WA_TransparentForMouseEvents);
            ui_set_text_color(col.label_obj, MB_TEXT_COLOR);
            col.label_obj->setText(QString::fromUtf8(col.label));
            // The label gets its size here; its position follows from meterbridge_center_labels
            // once the meters have been placed.
            col.label_obj->adjustSize();
        }
        col.meter = meterbridge_meter_create(meter_row);
    }

    meterbridge_timer = new QTimer(bridge);
    // The bridge is both the timer's parent and the context of the connection, so deleting the
    // bridge ends the ticks.
    QObject::connect(meterbridge_timer, &QTimer::timeout, bridge, [] { meterbridge_timer_cb(); });
    meterbridge_timer->start(MB_TIMER_MS);
    meterbridge_obj = bridge;
    return bridge;
}

QWidget *meterbridge_get()
{
    return meterbridge_obj;
}

const meterbridge_col_t *meterbridge_col(int32_t i)
{
    if (i < 0 || i >= MB_COL_COUNT)
        return nullptr;
    return &meterbridge_cols[static_cast<size_t>(i)];
}

int32_t meterbridge_height()
{
    return MB_HEIGHT;
}

void meterbridge_timer_cb()
{
    const uint32_t now = plat_tick_ms();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFB to 5 gives 10.
    const uint32_t elapsed = now - meterbridge_req_tick;
    // The tick moves on even when the link is down or another screen is shown, so the pace of the
    // passes does not depend on whether requests go out.
    if (elapsed >= MB_REQUEST_MS)
        meterbridge_req_tick = now;
    const bool request = elapsed >= MB_REQUEST_MS && app_link_alive && page_is_mixing();

    for (const meterbridge_col_t &col : meterbridge_cols) {
        if (!col.meter)
            continue;
        const auto type = static_cast<uint8_t>(col.chan_type);
        uint8_t half = 0;
        const uint16_t id = chan_meter_ref(type, col.index, &half);
        if (request)
            param_request(id);
        // Takes what the store holds now, without waiting for an answer to the request above.
        const uint16_t word = param_get(id);
        // The word packs two signed levels, the low byte first: 0xF6D8 gives -40 and -10. half
        // says which of them belongs to this channel.
        int8_t level[2] = {static_cast<int8_t>(word & 0xFF), static_cast<int8_t>(word >> 8)};
        if (type == CHAN_TYPE_BUS && app_meter_post_fader)
            level[half] = chan_level_add_db(level[half], chan_level_trimmed(param_id(CHAN_TYPE_BUS, col.index,
                                                                                     PARAM_CODE_LEVEL)));
        // A paired input shows the louder of the two levels, so -40 and -10 give -10.
        if (type == CHAN_TYPE_INPUT && chan_has_partner(type, col.index))
            level[half] = std::max(level[0], level[1]);
        // A louder level shows at once, while a quieter one lowers the meter by at most
        // MB_METER_FALL per tick. Without a link the meters stand still at their last value.
        if (app_link_alive)
            meter_set_value(col.meter, std::max(chan_meter_segments(level[half]) * 10,
                                                meter_get_value(col.meter) - MB_METER_FALL));
    }
}

void meterbridge_size_cb(QWidget *row)
{
    const QMargins pad = row->contentsMargins();
    const ui_style_t *style = ui_style_find(row);
    const int32_t border = style ? style->border_w : 0;
    int32_t meters = 0;
    int32_t widths = 0;
    for (const meterbridge_col_t &col : meterbridge_cols) {
        if (!col.meter)
            continue;
        ++meters;
        widths += col.meter->width();
    }
    // The row can be resized before it has meters; leaving here avoids a division by zero.
    if (meters == 0)
        return;
    const int32_t free = row->width() - pad.left() - pad.right() - 2 * border - widths;
    // Half a gap goes before the first meter and half remains after the last. With 200 pixels
    // inside the row and four meters of 20, free is 120 and the gap 30, so the meters stand at 15,
    // 65, 115 and 165 and 15 pixels remain at the right.
    const float gap = static_cast<float>(free) / static_cast<float>(meters);
    const int32_t height = std::max(row->height() - pad.top() - pad.bottom(), 0);
    float p = 0.0f;
    bool first = true;
    for (const meterbridge_col_t &col : meterbridge_cols) {
        if (!col.meter)
            continue;
        const float x = p + (first ? gap / 2.0f : gap);
        first = false;
        // The position is cut to whole pixels here, while p keeps the fraction, so rounding errors
        // do not add up along the row.
        col.meter->setGeometry(pad.left() + static_cast<int32_t>(x), pad.top(), col.meter->width(), height);
        p = x + static_cast<float>(col.meter->width());
    }
    // Runs when control is back in the event loop, and is dropped if the row is deleted before
    // that.
    QTimer::singleShot(0, row, [] { meterbridge_center_labels(); });
}

void meterbridge_center_labels()
{
    if (!meterbridge_meter_row)
        return;
    const int32_t meter_pad = meterbridge_meter_row->contentsMargins().left();
    for (const meterbridge_col_t &col : meterbridge_cols) {
        if (!col.label_obj || !col.meter)
            continue;
        const QFontMetrics fm(col.label_obj->font());
        const int32_t text_w = fm.horizontalAdvance(QString::fromUtf8(col.label));
        const int32_t meter_x = col.meter->x() - meter_pad;
        const int32_t label_pad = col.label_obj->parentWidget()->contentsMargins().left();
        // Centres the text on its meter. With both paddings 4, a meter 20 wide at x 69 and a text
        // 30 wide, the label goes to 4 + 65 - 5 = 64, and both centres lie at 79.
        col.label_obj->move(label_pad + meter_x - (text_w - col.meter->width()) / 2, MB_LABEL_Y);
    }
}
