// Tests of the UI resources: asset paths, the pictures the pages show, PNG decoding into the
// display's byte layout, off-screen drawing and the UI fonts.
#include "app/ui/res.h"
#include "platform/linux/asset_store.h"
#include "platform/linux/splash.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every asset path the pages use.
const char *const PAGE_PICTURES[] = {
    "res/common/img_arrow_right.png", "res/common/img_back.png", "res/common/img_close.png",
    "res/common/img_next_page.png", "res/common/img_prev_page.png", "res/common/img_offline.png",
    "res/common/img_online.png", "res/common/img_phase_negative.png", "res/common/img_phase_positive.png",
    "res/common/img_slider_normal.png", "res/common/img_slider_small.png", "res/common/img_slider_smallest.png",
    "res/media/img_bluetooth.png", "res/media/img_coaxial.png", "res/media/img_optical.png",
    "res/media/img_usb_music.png", "res/media/img_disc_body.png", "res/media/img_disc_mask.png",
    "res/media/img_disc_tonearm.png", "res/media/png_icon_leave_folder.png", "res/media/png_icon_next_song.png",
    "res/media/png_icon_prev_song.png", "res/media/png_icon_pagedown.png", "res/media/png_icon_pageup.png",
    "res/media/png_icon_pause.png", "res/media/png_icon_play.png", "res/media/png_icon_refresh.png",
    "res/media/png_icon_repeat_all.png", "res/media/png_icon_repeat_one.png", "res/setting/png_icon_copy.png",
    "res/setting/png_icon_paste.png", "res/setting/png_icon_setting.png", "res/setting/png_icon_wifi_conn.png",
    "res/setting/png_icon_wifi_disconn.png",
};

// Encodes in memory through a QBuffer, so the decoder tests need no file. The buffer writes
// straight into bytes, which is declared first and so outlives it.
QByteArray png_of(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Returns the size at once, so the shared path buffer may be reused by the next call. A picture
// that fails to load has size 0x0, which meets any upper limit; the loading itself is checked by
// the test that walks PAGE_PICTURES.
QSize pixmap_size(const char *rel)
{
    return res_pixmap(res_path(rel)).size();
}

}  // namespace

TEST(ResPath, FormatsIntoOneSharedBuffer)
{
    // A pointer from res_path stays meaningful only until the next call. Code that needs two paths
    // at once must copy the first.
    const char *first = res_path("res/common/img_back.png");
    EXPECT_STREQ(first, "0:res/common/img_back.png");
    EXPECT_EQ(std::strncmp(first, RES_DRIVE, 2), 0);
    const char *second = res_path("res/media/png_icon_play.png");
    // EXPECT_EQ on two char pointers compares addresses, while EXPECT_STREQ compares the text;
    // together they show the same storage with new content.
    EXPECT_EQ(first, second) << "one buffer";
    EXPECT_STREQ(first, "0:res/media/png_icon_play.png") << "the second call overwrites the first";
    // With the drive prefix this path needs 402 characters and a terminator, more than the buffer
    // takes. The expected length is one less than the buffer size because the last byte stays the
    // terminator.
    const std::string longest(400, 'a');
    EXPECT_EQ(std::strlen(res_path(longest.c_str())), RES_PATH_SIZE - 1) << "cut to the buffer";
}

TEST(ResPictures, EveryPagePictureLoadsIgnoringCase)
{
    for (const char *rel : PAGE_PICTURES) {
        const QPixmap pm = res_pixmap(res_path(rel));
        // ASSERT ends the test at the first picture that does not load, since the size checks
        // below would say nothing useful about a null pixmap.
        ASSERT_FALSE(pm.isNull()) << rel;
        EXPECT_GE(pm.width(), 16) << rel;
        EXPECT_GE(pm.height(), 16) << rel;
        EXPECT_LE(pm.width(), 320) << rel;
        EXPECT_LE(pm.height(), 320) << rel;
        // The upper-case name is passed without res_path, so it also has no "0:" in front. Equal
        // sizes therefore show two things: letter case does not matter, and the drive prefix may
        // be left out.
        const std::string upper = QString::fromLatin1(rel).toUpper().toStdString();
        EXPECT_EQ(res_pixmap(upper.c_str()).size(), pm.size()) << upper;
    }
}

TEST(ResPictures, SizesFitWhereThePagesShowThem)
{
    // Fader knobs: taller than wide, each size smaller than the one before.
    const QSize normal = pixmap_size("res/common/img_slider_normal.png");
    const QSize small = pixmap_size("res/common/img_slider_small.png");
    const QSize smallest = pixmap_size("res/common/img_slider_smallest.png");
    EXPECT_GT(normal.height(), normal.width());
    EXPECT_GT(small.height(), small.width());
    EXPECT_GT(smallest.height(), smallest.width());
    EXPECT_GT(normal.height(), small.height());
    EXPECT_GT(small.height(), smallest.height());
    EXPECT_LE(normal.width(), 48) << "fits the 80 px volume column beside its labels";

    // Icons in the 64 px navigation bar and the 60 px close button.
    for (const char *rel : {"res/setting/png_icon_setting.png", "res/media/img_usb_music.png",
                            "res/common/img_online.png", "res/common/img_offline.png", "res/common/img_close.png"})
        EXPECT_LE(pixmap_size(rel).height(), 48) << rel;

    // The pictures of a pair share one size, so that swapping them does not move the layout.
    const char *const pairs[][2] = {
        {"res/common/img_online.png", "res/common/img_offline.png"},
        {"res/common/img_phase_positive.png", "res/common/img_phase_negative.png"},
        {"res/common/img_prev_page.png", "res/common/img_next_page.png"},
        {"res/media/png_icon_play.png", "res/media/png_icon_pause.png"},
        {"res/media/png_icon_repeat_all.png", "res/media/png_icon_repeat_one.png"},
        {"res/setting/png_icon_wifi_conn.png", "res/setting/png_icon_wifi_disconn.png"},
        {"res/media/img_disc_body.png", "res/media/img_disc_mask.png"},
    };
    // QSize equality covers width and height together, so a pair that differs in just one of them
    // fails too.
    for (const auto &pair : pairs) EXPECT_EQ(pixmap_size(pair[0]), pixmap_size(pair[1])) << pair[0];

    // The record is round and square; the refresh icon turns about its centre.
    const QSize disc = pixmap_size("res/media/img_disc_body.png");
    EXPECT_EQ(disc.width(), disc.height());
    // Together with the general limit of 320 px for page pictures, this keeps the record between
    // 200 and 320 px wide.
    EXPECT_GE(disc.width(), 200);
    const QSize refresh = pixmap_size("res/media/png_icon_refresh.png");
    EXPECT_EQ(refresh.width(), refresh.height());
}

TEST(ResPictures, ToneArmTurnsAboutItsBearing)
{
    const std::unique_ptr<res_img_t> arm = res_img_load(res_path("res/media/img_disc_tonearm.png"));
    ASSERT_NE(arm, nullptr);
    // Pixel coordinates run from 0 to w - 1 and h - 1, so the arm must be wider than 89 and higher
    // than 12 before pixel (89, 12) may be read.
    ASSERT_GT(arm->w, 89);
    ASSERT_GT(arm->h, 12);
    EXPECT_EQ(qAlpha(arm->image.pixel(89, 12)), 255) << "the pivot point lies on the bearing";
    const std::unique_ptr<res_img_t> body = res_img_load(res_path("res/media/img_disc_body.png"));
    ASSERT_NE(body, nullptr);
    // Unturned, the stylus end (bottom left of the arm) lies over the record's grooves.
    const int cx = body->w / 2, top = 0;
    // Offsets are measured from the record's centre, with y growing downwards. In x the centre
    // cancels out and leaves 62; in y the result is 174 - h / 2. For a record of 240 x 240 that is
    // (62, 54), and r2 = 3844 + 2916 = 6760.
    const int stylus_x = cx + 42 + 20 - cx, stylus_y = top + 2 + 172 - body->h / 2;
    const int r2 = stylus_x * stylus_x + stylus_y * stylus_y;
    // Squared distances are compared, so no square root or rounding is involved. For the 240 px
    // record the limits are 116 * 116 = 13456 outside and 2500 inside, and 6760 lies between them.
    EXPECT_LT(r2, (body->w / 2 - 4) * (body->w / 2 - 4));
    EXPECT_GT(r2, 50 * 50);
}

TEST(ResPictures, MissingPictureGivesNothing)
{
    EXPECT_TRUE(res_pixmap(res_path("res/common/no_such_picture.png")).isNull());
    // Recolouring has to pass the failed load on as a null pixmap instead of painting a blank one
    // in the new colour.
    EXPECT_TRUE(res_pixmap_recolor(res_path("res/common/no_such_picture.png"), 0xF800, 255).isNull());
    EXPECT_EQ(res_img_load(res_path("res/common/no_such_picture.png")), nullptr);
    EXPECT_EQ(res_img_load(res_path("res/common")), nullptr) << "a folder";
    char font[288];
    // The font is a file that really exists in the asset store, so the two refusals below come
    // from its content and not from a missing path. The ASSERT keeps an unfilled name buffer from
    // being used.
    ASSERT_GT(ffile_find_by_ext("0:font", ".ttf", font, sizeof font), 0u);
    EXPECT_EQ(res_img_load(font), nullptr) << "not a picture";
    EXPECT_TRUE(res_pixmap(font).isNull());
}

TEST(ResPictures, ImageLoadGivesTheDisplayLayoutAndAPaintableCopy)
{
    const std::unique_ptr<res_img_t> img = res_img_load(res_path("res/media/img_disc_body.png"));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->cf, RES_IMG_CF_TRUE_COLOR_ALPHA);
    // Three bytes per pixel: two of RGB565 colour and one of alpha. The cast makes the whole
    // product unsigned 32-bit, the type of data_size.
    EXPECT_EQ(img->data_size, uint32_t(img->w) * img->h * 3);
    EXPECT_EQ(img->data.size(), img->data_size);
    EXPECT_EQ(img->image.size(), QSize(img->w, img->h));
    // Byte 2 is the alpha of the first pixel, the top left corner.
    EXPECT_EQ(img->data[2], 0) << "the corner outside the record is transparent";
    // Byte offset of the pixel 60 px right of the centre on the middle row. For a 240 x 240 record
    // it is (120 * 240 + 120 + 60) * 3 = 86940, with the alpha at 86942. The record must be wider
    // than 120 px or the offset would run into the next row.
    const size_t centre_ring = (size_t(img->h / 2) * img->w + img->w / 2 + 60) * 3;
    EXPECT_EQ(img->data[centre_ring + 2], 255) << "the grooves are opaque";
}

TEST(ResPictures, RecolourGivesASilhouetteAtFullOpacity)
{
    const QImage plain = res_pixmap(res_path("res/setting/png_icon_wifi_conn.png")).toImage();
    // 0xF800 is pure red in RGB565. The result is converted to ARGB32 so that the colour channels
    // are read as plain values, not as values multiplied by alpha.
    const QImage red =
        res_pixmap_recolor(res_path("res/setting/png_icon_wifi_conn.png"), 0xF800, 255).toImage().convertToFormat(
            QImage::Format_ARGB32);
    // The loop reads both images at the same coordinates, so differing sizes must end the test
    // here.
    ASSERT_EQ(red.size(), plain.size());
    int opaque = 0;
    for (int y = 0; y < red.height(); ++y) {
        for (int x = 0; x < red.width(); ++x) {
            const QRgb c = red.pixel(x, y);
            ASSERT_EQ(qAlpha(c), qAlpha(plain.pixel(x, y)));
            // Colours of translucent pixels can shift by rounding when they are multiplied by
            // alpha and divided again, so exact colour is demanded of opaque pixels alone. Alpha
            // has already been compared for this pixel.
            if (qAlpha(c) < 255) continue;
            ++opaque;
            EXPECT_EQ(qRed(c), 255);
            EXPECT_EQ(qGreen(c), 0);
            EXPECT_EQ(qBlue(c), 0);
        }
    }
    // Without this count a picture with no opaque pixel would pass, because the colour checks
    // above would never run.
    EXPECT_GT(opaque, 20);
    const QImage unchanged = res_pixmap_recolor(res_path("res/setting/png_icon_wifi_conn.png"), 0xF800, 0).toImage();
    EXPECT_EQ(unchanged, plain) << "opacity 0 keeps the picture";
}

TEST(ResPngDecode, GivesRgb565LowByteFirstThenAlpha)
{
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(255, 0, 0, 255));
    src.setPixel(1, 0, qRgba(0, 0, 255, 128));
    // The byte array must stay alive during the decode, which reads through constData() and is
    // given no copy.
    const QByteArray png = png_of(src);
    const std::unique_ptr<res_img_t> img = res_png_decode(reinterpret_cast<const uint8_t *>(png.constData()),
                                                          uint32_t(png.size()));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->cf, RES_IMG_CF_TRUE_COLOR_ALPHA);
    EXPECT_EQ(img->w, 2);
    EXPECT_EQ(img->h, 1);
    EXPECT_EQ(img->data_size, 6u);
    // Red becomes 31 << 11 = 0xF800, stored as 00 F8, then alpha FF. Blue becomes 0x001F, stored
    // as 1F 00, then alpha 80, which is 128.
    EXPECT_EQ(img->data, (std::vector<uint8_t>{0x00, 0xF8, 0xFF, 0x1F, 0x00, 0x80}));
    EXPECT_EQ(img->image.size(), QSize(2, 1));

    // Mid colours keep their top bits: (0x84, 0x82, 0x81) → 0x8410.
    QImage grey(1, 1, QImage::Format_ARGB32);
    // 0x84 >> 3 = 16 gives 0x8000, 0x82 >> 2 = 32 gives 0x0400 and 0x81 >> 3 = 16 gives 0x0010.
    // The low alpha of 7 shows that the colour is not scaled by alpha on the way.
    grey.setPixel(0, 0, qRgba(0x84, 0x82, 0x81, 7));
    const QByteArray grey_png = png_of(grey);
    const auto g = res_png_decode(reinterpret_cast<const uint8_t *>(grey_png.constData()), uint32_t(grey_png.size()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->data, (std::vector<uint8_t>{0x10, 0x84, 0x07}));
}

TEST(ResPngDecode, RejectsWhatIsNoPng)
{
    // The first four bytes are those of a real PNG signature and the rest is not, so a check of
    // the letters alone would not be enough to refuse it.
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(res_png_decode(junk, sizeof junk), nullptr);
    // A null pointer comes with a length above zero here, so the pointer itself has to be checked
    // before reading.
    EXPECT_EQ(res_png_decode(nullptr, 10), nullptr);
    QImage jpeg_src(4, 4, QImage::Format_RGB32);
    jpeg_src.fill(Qt::red);
    // A complete BMP that Qt itself has written: the refusal must come from its format, not from
    // damaged data.
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    jpeg_src.save(&buf, "BMP");
    EXPECT_EQ(res_png_decode(reinterpret_cast<const uint8_t *>(bmp.constData()), uint32_t(bmp.size())), nullptr)
        << "another format is refused";
}

TEST(ResBuiltIn, LogoAndProgramPictures)
{
    res_init();
    const res_png_t logo_png = res_get_logo();
    EXPECT_EQ(logo_png.cf, RES_IMG_CF_TRUE_COLOR_ALPHA);
    EXPECT_EQ(logo_png.w, 140);
    EXPECT_EQ(logo_png.h, 36);
    ASSERT_NE(logo_png.data, nullptr);
    // The descriptor carries width and height beside the PNG bytes. Decoding the bytes and
    // comparing catches a descriptor that no longer agrees with its picture.
    const auto logo = res_png_decode(logo_png.data, logo_png.data_size);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(QSize(logo->w, logo->h), QSize(140, 36));

    struct builtin_t { const char *name; int w; int h; };
    for (const builtin_t &b : {builtin_t{"chsel_left", 16, 16}, builtin_t{"chsel_right", 16, 16},
                               builtin_t{"pan_scale", 60, 26}}) {
        const res_png_t png = res_builtin_png(b.name);
        ASSERT_NE(png.data, nullptr) << b.name;
        EXPECT_EQ(png.w, b.w) << b.name;
        EXPECT_EQ(png.h, b.h) << b.name;
        const auto img = res_png_decode(png.data, png.data_size);
        ASSERT_NE(img, nullptr) << b.name;
        EXPECT_EQ(QSize(img->w, img->h), QSize(b.w, b.h)) << b.name;
    }
    // An unknown name yields a descriptor whose data is null, so callers test data before
    // decoding.
    EXPECT_EQ(res_builtin_png("no_such").data, nullptr);

    // The arrows point opposite ways: a triangle's base half carries more of its area.
    const auto alpha_mass = [](const char *name, bool left_half) {
        const res_png_t png = res_builtin_png(name);
        const auto img = res_png_decode(png.data, png.data_size);
        // Adds up the alpha bytes, at offset 2 of each three-byte pixel, over one half of the
        // picture. A 16 px arrow is split into columns 0 to 7 and 8 to 15; a half sums to at most
        // 8 * 16 * 255 = 32640.
        int sum = 0;
        for (int y = 0; y < img->h; ++y)
            for (int x = left_half ? 0 : img->w / 2; x < (left_half ? img->w / 2 : img->w); ++x)
                sum += img->data[(size_t(y) * img->w + x) * 3 + 2];
        return sum;
    };
    // An arrow pointing left has its tip in the left half and its base in the right one, so the
    // right half must weigh more. The other arrow is the mirror case.
    EXPECT_GT(alpha_mass("chsel_left", false), alpha_mass("chsel_left", true));
    EXPECT_GT(alpha_mass("chsel_right", true), alpha_mass("chsel_right", false));

    EXPECT_EQ(QImage(SPLASH_PICTURE).size(), QSize(480, 160));
    const QImage icon(RES_WINDOW_ICON);
    EXPECT_EQ(icon.width(), icon.height());
    // A failed load would give 0x0, which passes as square; this lower limit is what catches it.
    EXPECT_GE(icon.width(), 64);
}

TEST(ResOffscreen, CreateSizesBuffers)
{
    const auto alpha = offscreen_img_create(8, 100, true);
    ASSERT_NE(alpha, nullptr);
    // 8 * 100 pixels take 3 bytes each with alpha and 2 without, hence 2400 here and 1600 below.
    EXPECT_EQ(alpha->data_size, 2400u);
    EXPECT_EQ(alpha->cf, RES_IMG_CF_TRUE_COLOR_ALPHA);
    const auto plain = offscreen_img_create(8, 100, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->data_size, 1600u);
    EXPECT_EQ(plain->cf, RES_IMG_CF_TRUE_COLOR);
    EXPECT_EQ(plain->data, std::vector<uint8_t>(1600, 0));
    // An empty area is refused with null, so a caller has to check the result before drawing.
    EXPECT_EQ(offscreen_img_create(0, 10, false), nullptr);
}

TEST(ResOffscreen, DrawsIntoThePixelBytes)
{
    // QImage normally pads its rows to a multiple of four bytes, which would make these 12 bytes
    // long. The odd width reveals any such padding left in the packed data.
    const auto img = offscreen_img_create(5, 4, false);  // odd width: rows of 10 bytes
    ASSERT_NE(img, nullptr);
    QPainter *p = offscreen_begin(img.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(offscreen_begin(img.get()), nullptr) << "one drawing at a time";
    p->fillRect(QRect(0, 2, 5, 2), QColor(0xD0, 0xA0, 0x10));  // rows 2 and 3
    offscreen_end(p);
    // 0xD0 >> 3 = 26, 0xA0 >> 2 = 40 and 0x10 >> 3 = 2 combine to 0xD000 + 0x0500 + 0x0002 =
    // 0xD502.
    const uint16_t expect = uint16_t(((0xD0 >> 3) << 11) | ((0xA0 >> 2) << 5) | (0x10 >> 3));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Rows follow each other without gaps: the last pixel, x = 4 and y = 3, starts at byte
            // (15 + 4) * 2 = 38 of 40.
            const size_t o = size_t(y * 5 + x) * 2;
            const uint16_t c = uint16_t(img->data[o] | (img->data[o + 1] << 8));
            EXPECT_EQ(c, y >= 2 ? expect : 0) << x << "," << y;
        }
    }
    // The paintable image must match the bytes once offscreen_end has run. Two pixels inside the
    // filled rows are equal, and one above them differs.
    EXPECT_EQ(img->image.size(), QSize(5, 4));
    EXPECT_EQ(img->image.pixel(0, 3), img->image.pixel(4, 2));
    EXPECT_NE(img->image.pixel(0, 0), img->image.pixel(0, 3));

    const auto alpha = offscreen_img_create(3, 2, true);
    ASSERT_NE(alpha, nullptr);
    p = offscreen_begin(alpha.get());
    ASSERT_NE(p, nullptr);
    p->fillRect(QRect(1, 0, 1, 1), QColor(0, 255, 0));
    offscreen_end(p);
    // The first row is 3 pixels of 3 bytes. Full green is 63 << 5 = 0x07E0, stored as E0 07 with
    // alpha FF, and the untouched neighbours stay zero in colour and alpha.
    EXPECT_EQ(std::vector<uint8_t>(alpha->data.begin(), alpha->data.begin() + 9),
              (std::vector<uint8_t>{0, 0, 0, 0xE0, 0x07, 0xFF, 0, 0, 0}));
    EXPECT_EQ(qAlpha(alpha->image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(alpha->image.pixel(1, 0)), 255);
}

TEST(ResFonts, SizesAndTheCacheBySize)
{
    res_fonts_init();
    // The font pointers are copied into this table, so res_fonts_init has to run before it is
    // built.
    const struct { const QFont *font; int px; } fonts[] = {
        {res_font_10, 10}, {res_font_12, 12}, {res_font_14, 14}, {res_font_16, 16},
        {res_font_20, 20}, {res_font_22, 22}, {res_font_24, 24}, {res_font_32, 32},
    };
    for (const auto &f : fonts) {
        ASSERT_NE(f.font, nullptr) << f.px;
        EXPECT_EQ(f.font->pixelSize(), f.px);
        EXPECT_EQ(f.font->family(), res_font_20->family());
        EXPECT_FALSE(f.font->bold());
    }
    // Bold is asked for first and still returns the very same object. Bold therefore cannot be had
    // through this cache for a size that already exists in normal weight.
    EXPECT_EQ(res_font_get(20, true), res_font_20) << "the cache is keyed by size alone";
    EXPECT_EQ(res_font_get(20, false), res_font_20);

    // QRawFont looks at the one font file behind the QFont. Ordinary text drawing may borrow
    // missing glyphs from other fonts and would hide a gap.
    const QRawFont raw = QRawFont::fromFont(*res_font_20);
    EXPECT_TRUE(raw.supportsCharacter(QChar('A')));
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x8C03))) << "调: Simplified Chinese glyphs";
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x53F0))) << "台";
}

TEST(ResFonts, OutOfRangeSizesGiveTheScreenFont)
{
    res_fonts_init();
    // Zero, a negative size and 65 are refused; 64 is the largest size the fallback test below
    // tries. The caller gets a usable font, never null.
    for (int px : {0, -3, 65}) EXPECT_EQ(res_font_get(px, false), res_font_20) << px;
}

TEST(ResFonts, FontPathIsTheFirstTrueTypeFileOfTheFontFolder)
{
    // The expected name is that of the file shipped in the font folder, so replacing the font
    // means changing this text too.
    EXPECT_STREQ(res_font_path(), "0:font/wqy-microhei.ttf");
}

TEST(ResFonts, MissingOrBrokenFontFallsBackWithoutCaching)
{
    QTemporaryDir empty, broken;
    ASSERT_TRUE(QDir(empty.path()).mkpath("font"));
    ASSERT_TRUE(QDir(broken.path()).mkpath("font"));
    QFile junk(broken.filePath("font/broken.ttf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a font at all");
    // Closing writes the buffered bytes out before the font loader opens the file.
    junk.close();

    // Under a tree without a font, a size made before still comes from the cache; the test
    // works with the largest size that nothing has made yet. The screen uses no size above 32,
    // so those are this test's own: each run of it makes one.
    ASSERT_TRUE(asset_store_mount(empty.path().toUtf8().constData()));
    // Called for its side effect: it puts a known text into the shared buffer, which the next
    // check expects to find unchanged when no font file exists.
    res_path("res/common/img_back.png");
    EXPECT_STREQ(res_font_path(), "0:res/common/img_back.png") << "the buffer is left as it was";
    // Size 0 is out of range and so returns the screen font. This pointer serves below as the sign
    // that a request fell back.
    const QFont *screen = res_font_get(0, false);
    // Goes down from 64 until a size falls back, which means it is not in the cache. If an earlier
    // run in the same process has made 64, the search stops at 63.
    int px = 64;
    while (px > 32 && res_font_get(px, false) != screen) --px;
    // The real assets are mounted again before the ASSERT below can leave the test; otherwise
    // later tests would run on the empty tree.
    if (px == 32) asset_store_mount(ASSET_STORE_ROOT);
    ASSERT_GT(px, 32) << "every size above 32 is made already: something other than this test makes them";
    EXPECT_NE(screen->pixelSize(), px);

    ASSERT_TRUE(asset_store_mount(broken.path().toUtf8().constData()));
    EXPECT_STREQ(res_font_path(), "0:font/broken.ttf");
    // The same size is asked for again, now with a font file that exists but cannot be parsed.
    // Both kinds of failure must give the screen font.
    EXPECT_EQ(res_font_get(px, false), screen);

    ASSERT_TRUE(asset_store_mount(ASSET_STORE_ROOT));
    // With the real font back, the size that failed twice must now be made. Had the fallback been
    // stored under px, this would still return the screen font. The new font stays cached, which
    // is why the search above cannot use a fixed size.
    const QFont *real = res_font_get(px, false);
    EXPECT_NE(real, screen);
    EXPECT_EQ(real->pixelSize(), px) << "the failed size was not cached";
}
