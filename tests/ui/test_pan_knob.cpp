// Pan knob: class and sizes, the value's limits, and which columns of the picture are shown
// in colour, dimmed or under the marker for values across the range.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "app/ui/res.h"
#include "app/ui/ui_util.h"
#include "app/widgets/pan_knob.h"

namespace {

class PanKnobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 400, 300, 0, UI_OPA_COVER, 0x0000, 0, 0);
    }

    std::unique_ptr<ui_box_t> screen;
};

// The colour of a picture pixel drawn over black.
QColor over_black(QRgb premultiplied)
{
    return {qRed(premultiplied), qGreen(premultiplied), qBlue(premultiplied)};
}

int32_t distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

TEST_F(PanKnobTest, ClassSizeAndValueLimits)
{
    pan_t *pan = pan_create(screen.get());
    EXPECT_TRUE(widget_is_class(pan, &pan_class));
    EXPECT_EQ(pan->size(), QSize(88, 48));
    const pan_state_t st = pan_get_state(pan);
    EXPECT_EQ(st.min, -100);
    EXPECT_EQ(st.max, 100);
    EXPECT_EQ(st.value, 0);
    EXPECT_EQ(st.marker_width, 4);
    struct row_t {
        int32_t in;
        int32_t stored;
    };
    const row_t rows[] = {{250, 100}, {-250, -100}, {100, 100}, {-100, -100}, {37, 37}, {0, 0}, {-1, -1}};
    for (const row_t &row : rows) {
        pan_set_value(pan, row.in);
        EXPECT_EQ(pan_get_state(pan).value, row.stored) << row.in;
    }
    pan_set_value(nullptr, 10); // no knob: ignored
    EXPECT_EQ(pan_get_state(nullptr).value, 0);
}

TEST_F(PanKnobTest, ContentSizeAndPictureArea)
{
    pan_t *pan = pan_create(screen.get());
    // The card style: border 2, padding 20; the 60 x 26 picture is centred in the 44 x 4 content box.
    EXPECT_EQ(pan_picture_area(pan), QRect(14, 11, 60, 26));
    EXPECT_EQ(pan->sizeHint(), QSize(64 + 2 * (2 + 20), 26 + 2 * (2 + 20)));
    ui_set_box(pan, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_TRANSP, 0x0000, 0, 0);
    EXPECT_EQ(pan->size(), QSize(64, 26));
    EXPECT_EQ(pan_picture_area(pan), QRect(2, 0, 60, 26));
}

TEST_F(PanKnobTest, DimColour)
{
    EXPECT_EQ(pan_color_change_lightness(0xF93F, 127), 0xF93F);
    // 0xF93F at lightness 51: each channel at 103/255, rounded.
    EXPECT_EQ(pan_color_change_lightness(0xF93F, PAN_DIM_LIGHTNESS), (13 << 11) | (4 << 5) | 13);
    EXPECT_EQ(pan_color_change_lightness(0xF93F, 0), 0x0000);
    EXPECT_EQ(pan_color_change_lightness(0x0000, 191), 0x8410);
    EXPECT_EQ(pan_color_change_lightness(0x0000, 255), 0xFFFF);
}

TEST_F(PanKnobTest, ColouredColumns)
{
    const res_png_t png = res_builtin_png("pan_scale");
    const std::unique_ptr<res_img_t> pic = res_png_decode(png.data, png.data_size);
    ASSERT_TRUE(pic);
    const QImage src = pic->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int32_t row = 12; // every column of the picture has ink on its middle rows
    const QColor dim = ui_color(pan_color_change_lightness(PAN_MARKER_COLOR, PAN_DIM_LIGHTNESS));

    pan_t *pan = pan_create(screen.get());
    ui_set_box(pan, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 0, UI_OPA_COVER, 0x0000, 0, 0);
    screen->show();
    const QRect area = pan_picture_area(pan);
    const int32_t x1 = area.left();
    const int32_t c = x1 + 30;

    struct row_t {
        int32_t value;
        int32_t first;  // coloured widget columns first .. last (first > last for none)
        int32_t last;
        int32_t shift;  // source column offset of the coloured part (left side drawn one column left)
        int32_t marker; // first marker column
    };
    const row_t rows[] = {
        {0, 1, 0, 0, c - 2},
        {100, c, c + 29, 0, c + 26},
        {50, c, c + 14, 0, c + 11},
        {-100, c - 31, c - 1, 1, c - 32},
        {-50, c - 16, c - 1, 1, c - 17},
        {1, 1, 0, 0, c - 2}, // 0.3 of a column: none
        {4, c, c, 0, c - 3}, // one column, under the marker
    };
    for (const row_t &r : rows) {
        pan_set_value(pan, r.value);
        const QImage img = pan->grab().toImage();
        int32_t coloured = 0;
        for (int32_t x = x1 - 1; x <= area.right(); ++x) {
            if (x >= r.marker && x < r.marker + pan_get_state(pan).marker_width) {
                // The marker: its colour, full height.
                EXPECT_LT(distance(img.pixelColor(x, area.top() + 13), ui_color(PAN_MARKER_COLOR)), 120)
                    << r.value << " x " << x;
                continue;
            }
            const QColor got = img.pixelColor(x, area.top() + row);
            const bool on_picture = x >= x1;
            const qreal a = on_picture ? qAlpha(src.pixel(x - x1, row)) / 255.0 : 0.0;
            const QColor dimmed(qRound(dim.red() * a), qRound(dim.green() * a), qRound(dim.blue() * a));
            if (x >= r.first && x <= r.last) {
                // The picture in its own colours over the dimmed one.
                ++coloured;
                const QRgb top = src.pixel(x - x1 + r.shift, row);
                const qreal rest = 1.0 - qAlpha(top) / 255.0;
                const QColor want(qRound(qRed(top) + dimmed.red() * rest), qRound(qGreen(top) + dimmed.green() * rest),
                                  qRound(qBlue(top) + dimmed.blue() * rest));
                EXPECT_LT(distance(got, want), 12) << r.value << " x " << x;
            } else if (on_picture) {
                EXPECT_LT(distance(got, dimmed), 12) << r.value << " x " << x;
                if (a > 0.8) {
                    EXPECT_GT(distance(got, over_black(src.pixel(x - x1, row))), 30) << r.value << " x " << x;
                }
            }
        }
        const int32_t shown = r.last - r.first + 1;
        const int32_t hidden = std::max(0, std::min(r.last, r.marker + 3) - std::max(r.first, r.marker) + 1);
        EXPECT_EQ(coloured, std::max(0, shown) - hidden) << r.value;
    }
}
