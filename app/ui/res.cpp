// Resources of the user interface: asset paths, pictures, UI fonts and off-screen drawing.
#include "app/ui/res.h"

#include "platform/linux/asset_store.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>

#include <array>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

// Turns files and built-in resources into pictures, fonts and pixmaps, and lends out a painter for
// off-screen images. Picture files are read, decoded and then stored twice by from_decoded, as
// packed display bytes and as a QImage; pixmaps go through Qt's pixmap cache instead. Fonts come
// from one font file, whose family is registered once and then used for each pixel size. The
// preload is optional, but it has to be finished before res_fonts_init to save that registration.
// The caches and buffers are unlocked statics, and of these the preload thread writes only to
// font_preload.
res_png_t res_logo = {RES_IMG_CF_TRUE_COLOR_ALPHA, 0, 0, 0, nullptr};

} // namespace

const QFont *res_font_10 = nullptr;
const QFont *res_font_12 = nullptr;
const QFont *res_font_14 = nullptr;
const QFont *res_font_16 = nullptr;
const QFont *res_font_20 = nullptr;
const QFont *res_font_22 = nullptr;
const QFont *res_font_24 = nullptr;
const QFont *res_font_32 = nullptr;

namespace {

// Shared by res_path and res_font_path, which both return it: the next call of either overwrites
// the earlier result, so a caller that needs it longer must copy it.
char path_buf[RES_PATH_SIZE];

// Fonts by pixel size 1..64; index 0 unused.
std::array<std::unique_ptr<QFont>, 65> res_font_cache;
// Font families already registered, by font file path.
QHash<QString, QString> font_families;
// The application's default font, given while res_font_20 does not exist yet.
QFont fallback_font;

// One drawing at a time: img is set from offscreen_begin to offscreen_end and marks the drawing as
// open. The canvas is declared before the painter so that it is destroyed after it.
struct offscreen_t {
    res_img_t *img = nullptr;
    QImage canvas;
    std::optional<QPainter> painter;
};
offscreen_t offscreen;

// The screen's text font: res_font_20 once it exists (start-up makes it the screen's font),
// before that the application's default font.
const QFont *default_font()
{
    if (res_font_20) return res_font_20;
    // Copied into a static so that the returned pointer stays valid after the call.
    fallback_font = QGuiApplication::font();
    return &fallback_font;
}

QString font_key(const char *path)
{
    // Lower case makes paths that differ only in case share one entry.
    return QString::fromUtf8(path).toLower();
}

// Reads the font file at path and registers it; its family, empty when it is not a usable font.
QString font_register(const char *path)
{
    QByteArray bytes;
    if (ffile_t *f = ffile_open(path, "rb")) {
        const long size = ffile_seek(f, 0, 2);
        ffile_seek(f, 0, 0);
        bytes.resize(size);
        // A short read drops the bytes, so a truncated font ends up as id -1, just like a file
        // that did not open.
        if (ffile_read(bytes.data(), 1, size_t(size), f) != size_t(size)) bytes.clear();
        ffile_close(f);
    }
    const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
    return id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
}

// The family of the font file at path, registered once; empty when it is not a usable font.
QString font_family(const char *path)
{
    const QString key = font_key(path);
    const auto hit = font_families.constFind(key);
    if (hit != font_families.constEnd()) return *hit;
    const QString family = font_register(path);
    // A failure is not remembered, so the next call tries the file again.
    if (!family.isEmpty()) font_families.insert(key, family);
    return family;
}

// The UI font being registered on a thread of its own: its path and family are written by that
// thread and read after it has been joined.
struct font_preload_t {
    // The thread has a path buffer of its own because path_buf may be rewritten by the main thread
    // meanwhile.
    std::thread thread;
    std::array<char, RES_PATH_SIZE> path{};
    QString family;
};
font_preload_t font_preload;

uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b)
{
    // Keeps the top 5, 6 and 5 bits. For 255, 153, 0 that is 31, 38 and 0, which makes 0xFCC0.
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

QRgb rgb888(uint16_t c)
{
    // The top bits are repeated in the freed low bits so that full scale stays full scale: 31
    // becomes 248 | 7 = 255, where a plain shift would stop at 248.
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// Fills data (3 bytes per pixel) from a non-premultiplied RGBA picture.
void pack_565_alpha(const QImage &rgba, std::vector<uint8_t> &data)
{
    // Each pixel is stored as low colour byte, high colour byte, alpha; opaque 0xFCC0 becomes C0
    // FC FF. The bytes are written by index, so data must already hold width * height * 3 of them.
    size_t o = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uint8_t *px = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, px += 4) {
            const uint16_t c = rgb565(px[0], px[1], px[2]);
            data[o++] = uint8_t(c & 0xFF);
            data[o++] = uint8_t(c >> 8);
            data[o++] = px[3];
        }
    }
}

// Builds a picture with alpha from a decoded image.
std::unique_ptr<res_img_t> from_decoded(const QImage &decoded)
{
    // Data that could not be decoded arrives here as a null image. The limit of 2047 is the
    // largest value in 11 bits, the same range that png_dimension keeps.
    if (decoded.isNull() || decoded.width() > 2047 || decoded.height() > 2047) return nullptr;
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    auto img = std::make_unique<res_img_t>();
    img->cf = RES_IMG_CF_TRUE_COLOR_ALPHA;
    img->w = uint16_t(rgba.width());
    img->h = uint16_t(rgba.height());
    img->data_size = uint32_t(img->w) * img->h * 3;
    img->data.resize(img->data_size);
    pack_565_alpha(rgba, img->data);
    // Made from the decoded picture and not from the packed bytes, so it keeps 8 bits per channel.
    img->image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

QString cache_key(const char *path)
{
    QString p = QString::fromUtf8(path);
    // Drops a drive prefix, so "0:IMG/A.png" and "img/a.png" share the key "res:img/a.png".
    if (p.size() >= 2 && p[1] == QLatin1Char(':')) p = p.mid(2);
    return QStringLiteral("res:") + p.toLower();
}

uint16_t png_dimension(const uint8_t *png, size_t at)
{
    // PNG stores width and height as 4-byte big-endian numbers at offsets 16 and 20. Callers pass
    // 18 and 22 to read the low halves: bytes 01 40 give 320.
    return uint16_t(((png[at] << 8) | png[at + 1]) & 0x7FF);
}

}  // namespace

const char *res_path(const char *rel)
{
    std::snprintf(path_buf, sizeof path_buf, "%c:%s", '0', rel ? rel : "");
    return path_buf;
}

const char *res_font_path()
{
    char folder[16];
    std::snprintf(folder, sizeof folder, "%c:font", '0');
    ffile_find_by_ext(folder, ".ttf", path_buf, sizeof path_buf);
    return path_buf;
}

res_png_t res_builtin_png(const char *name)
{
    const QResource r(QStringLiteral(":/app/%1.png").arg(QString::fromUtf8(name)));
    // The data is handed out in place, so it must be stored uncompressed. 24 bytes are the least
    // that lets the height at offsets 22 and 23 be read.
    if (!r.isValid() || r.compressionAlgorithm() != QResource::NoCompression || r.size() < 24) return {};
    const auto *data = r.data();
    return {RES_IMG_CF_TRUE_COLOR_ALPHA, png_dimension(data, 18), png_dimension(data, 22), uint32_t(r.size()), data};
}

res_png_t res_get_logo()
{
    return res_logo;
}

void res_init()
{
    const res_png_t logo = res_builtin_png("logo");
    res_logo.data = logo.data;
    res_logo.data_size = logo.data_size;
    // Without the resource, data is NULL and the size 0, and width and height are left as they
    // are.
    if (logo.data) {
        res_logo.w = png_dimension(logo.data, 18);
        res_logo.h = png_dimension(logo.data, 22);
    }
}

const QFont *res_font_get(int32_t px, bool bold)
{
    // Also guards the index into the cache, which has slots up to 64.
    if (px < 1 || px > 64) return default_font();
    if (res_font_cache[px]) return res_font_cache[px].get();
    const QString family = font_family(res_font_path());
    // The fallback is not put into the cache, so a later call can still get the real font.
    if (family.isEmpty()) return default_font();
    auto font = std::make_unique<QFont>(family);
    font->setPixelSize(px);
    font->setBold(bold);
    // A filled slot is not replaced, so pointers returned earlier stay valid.
    res_font_cache[px] = std::move(font);
    return res_font_cache[px].get();
}

void res_font_preload_start()
{
    // Joinable means started and not yet joined. Assigning a new thread over such a one would
    // terminate the program.
    if (font_preload.thread.joinable()) return;
    font_preload.thread = std::thread([] {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%c:font", '0');
        if (ffile_find_by_ext(folder, ".ttf", font_preload.path.data(), font_preload.path.size()) > 0)
            font_preload.family = font_register(font_preload.path.data());
    });
}

void res_font_preload_finish()
{
    if (!font_preload.thread.joinable()) return;
    // Only after the join may path and family be read here. A started thread has to be joined
    // before the program exits, because destroying a joinable std::thread terminates it.
    font_preload.thread.join();
    // Uses the same key as font_family, so its lookup for this path hits and the file is not
    // registered a second time.
    if (!font_preload.family.isEmpty())
        font_families.insert(font_key(font_preload.path.data()), font_preload.family);
}

void res_fonts_init()
{
    // If no font file is usable, all eight pointers end up at the same fallback font.
    res_font_10 = res_font_get(10, false);
    res_font_12 = res_font_get(12, false);
    res_font_14 = res_font_get(14, false);
    res_font_16 = res_font_get(16, false);
    res_font_24 = res_font_get(24, false);
    res_font_32 = res_font_get(32, false);
    res_font_20 = res_font_get(20, false);
    res_font_22 = res_font_get(22, false);
}

std::optional<QByteArray> res_img_read(const char *path)
{
    ffile_t *f = ffile_open(path, "rb");
    if (!f) return std::nullopt;
    const long size = ffile_seek(f, 0, 2);
    ffile_seek(f, 0, 0);
    QByteArray bytes(size, '\0');
    // Callers get the whole file or nothing; a short read counts as a failure.
    const bool complete = ffile_read(bytes.data(), 1, size_t(size), f) == size_t(size);
    ffile_close(f);
    if (!complete) return std::nullopt;
    return bytes;
}

std::unique_ptr<res_img_t> res_img_decode(const QByteArray &bytes)
{
    // Without a format name, Qt recognises the type from the content. Unusable bytes give a null
    // image, and from_decoded turns that into nullptr.
    return from_decoded(QImage::fromData(bytes));
}

std::unique_ptr<res_img_t> res_img_load(const char *path)
{
    const std::optional<QByteArray> bytes = res_img_read(path);
    return bytes ? res_img_decode(*bytes) : nullptr;
}

std::unique_ptr<res_img_t> res_png_decode(const uint8_t *png, uint32_t size)
{
    if (!png || size == 0) return nullptr;
    return from_decoded(QImage::fromData(png, int(size), "PNG"));
}

QPixmap res_pixmap(const char *path)
{
    const QString key = cache_key(path);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    const std::optional<QByteArray> bytes = asset_store_read(path);
    // A failure returns an empty pixmap and is not cached, so the next call reads again.
    if (!bytes || !pm.loadFromData(*bytes)) return {};
    QPixmapCache::insert(key, pm);
    return pm;
}

QPixmap res_pixmap_recolor(const char *path, uint16_t color, uint8_t opa)
{
    // Colour and opacity are part of the key, so each variant is cached separately from the plain
    // picture.
    const QString key = cache_key(path) + QStringLiteral("#%1/%2").arg(color).arg(opa);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    const QPixmap plain = res_pixmap(path);
    if (plain.isNull()) return {};
    // Not premultiplied, so the colour channels can be mixed without regard to alpha.
    QImage img = plain.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb to = rgb888(color);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            // Weighted mean of target a and original b: with opa 51, 200 over 100 gives (10200 +
            // 20400) / 255 = 120. An opa of 255 gives the pure target colour, 0 the original; the
            // pixel's alpha is kept, so the shape does not change.
            const auto mix = [opa](int a, int b) { return (a * opa + b * (255 - opa)) / 255; };
            line[x] = qRgba(mix(qRed(to), qRed(c)), mix(qGreen(to), qGreen(c)), mix(qBlue(to), qBlue(c)), qAlpha(c));
        }
    }
    pm = QPixmap::fromImage(img);
    QPixmapCache::insert(key, pm);
    return pm;
}

std::unique_ptr<res_img_t> offscreen_img_create(int16_t w, int16_t h, bool alpha)
{
    if (w <= 0 || h <= 0) return nullptr;
    auto img = std::make_unique<res_img_t>();
    img->cf = alpha ? RES_IMG_CF_TRUE_COLOR_ALPHA : RES_IMG_CF_TRUE_COLOR;
    img->w = uint16_t(w);
    img->h = uint16_t(h);
    // 3 bytes per pixel with alpha, 2 without: 100 x 50 takes 15000 or 10000 bytes. Zero filling
    // makes the picture transparent or black.
    img->data_size = uint32_t(h) * uint32_t(w) * (alpha ? 3 : 2);
    img->data.assign(img->data_size, 0);
    img->image = QImage(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB16);
    img->image.fill(0);
    return img;
}

QPainter *offscreen_begin(res_img_t *img)
{
    // Refuses a second drawing while one is open, and a picture whose buffer is shorter than its
    // stated size.
    if (offscreen.img || !img || img->w == 0 || img->h == 0 || img->data.size() < img->data_size) return nullptr;
    // The row length is passed explicitly because QImage would otherwise assume rows padded to 4
    // bytes: a width of 101 takes 202 bytes here, not 204. As the canvas only wraps the buffer,
    // img and its data must stay in place until offscreen_end.
    if (img->cf == RES_IMG_CF_TRUE_COLOR) {
        // The display's own format: the painter writes straight into the pixel bytes.
        offscreen.canvas = QImage(img->data.data(), img->w, img->h, qsizetype(img->w) * 2, QImage::Format_RGB16);
    } else {
        // A picture with alpha is unpacked into a canvas of its own, so what is drawn reaches data
        // only in offscreen_end.
        offscreen.canvas = QImage(img->w, img->h, QImage::Format_ARGB32);
        const uint8_t *px = img->data.data();
        for (int y = 0; y < img->h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(offscreen.canvas.scanLine(y));
            for (int x = 0; x < img->w; ++x, px += 3) {
                const QRgb c = rgb888(uint16_t(px[0] | (px[1] << 8)));
                line[x] = qRgba(qRed(c), qGreen(c), qBlue(c), px[2]);
            }
        }
        offscreen.canvas.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    offscreen.img = img;
    // The painter refers to this canvas, so the canvas must be complete before this and not be
    // replaced while the painter exists.
    offscreen.painter.emplace(&offscreen.canvas);
    return &*offscreen.painter;
}

void offscreen_end(QPainter *painter)
{
    // A painter that is not the open one is ignored, and the drawing stays open.
    if (!offscreen.img || !offscreen.painter || painter != &*offscreen.painter) return;
    // Ends painting before the canvas is read and released.
    offscreen.painter.reset();
    res_img_t *img = offscreen.img;
    if (img->cf == RES_IMG_CF_TRUE_COLOR) {
        // A deep copy, because the canvas only wraps data and the image must not depend on that
        // buffer.
        img->image = offscreen.canvas.copy();
    } else {
        // The canvas owns its pixels here, so sharing them is enough; data is then repacked to
        // match the drawing.
        img->image = offscreen.canvas;
        pack_565_alpha(offscreen.canvas.convertToFormat(QImage::Format_RGBA8888), img->data);
    }
    offscreen.canvas = QImage();
    // Allows the next offscreen_begin.
    offscreen.img = nullptr;
}
