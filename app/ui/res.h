// Resources of the user interface: asset paths, pictures, the UI fonts at fixed pixel sizes and
// off-screen drawing into picture buffers.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPixmap>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// Drive prefix of every asset path: "0:" followed by a path relative to the asset tree's root.
constexpr const char *RES_DRIVE = "0:";
// Size of the shared path buffer of res_path and res_font_path.
constexpr size_t RES_PATH_SIZE = 288;

// Colour formats of res_img_t.
constexpr uint8_t RES_IMG_CF_TRUE_COLOR = 4;        // RGB565, low byte first: 2 bytes per pixel
constexpr uint8_t RES_IMG_CF_TRUE_COLOR_ALPHA = 5;  // RGB565 low byte, high byte, alpha: 3 bytes

// A decoded or off-screen picture. `data` holds the pixels in the display's byte layout;
// `image` holds the same picture for QPainter (for decoded pictures at the source's full
// colour depth, premultiplied ARGB32; for off-screen pictures a copy made by offscreen_end).
struct res_img_t {
    uint8_t cf;
    uint16_t w;
    uint16_t h;
    uint32_t data_size;  // w * h * 2 or w * h * 3
    std::vector<uint8_t> data;
    QImage image;
};

// A PNG picture kept in the program's data (not on the asset tree).
struct res_png_t {
    uint8_t cf;          // RES_IMG_CF_TRUE_COLOR_ALPHA
    uint16_t w;
    uint16_t h;
    uint32_t data_size;  // length of the PNG data
    const uint8_t *data; // the PNG bytes; nullptr when the picture is missing
};

// The embedded 140 x 36 logo; its width and height are 0 until res_init.
res_png_t res_get_logo();

// Pictures of the program itself (Qt resource paths).
constexpr const char *RES_WINDOW_ICON = ":/app/window_icon.png";

// Small PNG pictures built into the program for the widgets that decode them with
// res_png_decode: "chsel_left", "chsel_right" (16 x 16 arrows of the channel-select button) and
// "pan_scale" (60 x 26, the pan knob's picture). All fields 0 / nullptr for an unknown name.
res_png_t res_builtin_png(const char *name);

// The UI fonts, filled by res_fonts_init: pointers to fonts owned by the font cache, alive for
// the whole run. res_font_20 is the screen's default text font.
extern const QFont *res_font_10;
extern const QFont *res_font_12;
extern const QFont *res_font_14;
extern const QFont *res_font_16;
extern const QFont *res_font_20;
extern const QFont *res_font_22;
extern const QFont *res_font_24;
extern const QFont *res_font_32;

// "0:" followed by rel, in the shared path buffer (overwritten by the next call).
const char *res_path(const char *rel);
// The path of the first ".ttf" file of the folder "font", in the shared path buffer; the buffer
// is left as it was when the folder holds none.
const char *res_font_path();
// At start, before any page is built: reads the logo's width and height from its PNG header.
void res_init();
// The UI font at px pixels, made on first use and cached by size alone (the first style asked
// for a size wins). px outside 1..64, or a font that cannot be loaded, gives the screen's text
// font: res_font_20 once res_fonts_init has made it, before that the application's default font.
const QFont *res_font_get(int32_t px, bool bold);
// Reading and registering the UI font takes tens of milliseconds: start-up has it done on a
// thread of its own while the splash is shown. Between start and finish nothing else may use the
// asset store; finish waits for the thread and keeps the font's family for res_font_get.
void res_font_preload_start();
void res_font_preload_finish();
// Makes res_font_10 ... res_font_22 (regular) in the order 10, 12, 14, 16, 24, 32, 20, 22.
void res_fonts_init();

// Reads and decodes an asset picture into a new image (colour format with alpha); nullptr on
// any failure. Pictures drawn again and again are loaded once and kept.
std::unique_ptr<res_img_t> res_img_load(const char *path);
// res_img_load in two steps: reading the file (nothing when it cannot be read whole), then
// decoding its bytes, which touches no shared state and may run on any thread.
std::optional<QByteArray> res_img_read(const char *path);
std::unique_ptr<res_img_t> res_img_decode(const QByteArray &bytes);
// Decodes PNG data held in memory into a new image with alpha; nullptr on a decoding error.
std::unique_ptr<res_img_t> res_png_decode(const uint8_t *png, uint32_t size);

// An asset picture for a label or button, decoded on first use and kept in the pixmap cache;
// a null pixmap when the file does not exist or is not a picture.
QPixmap res_pixmap(const char *path);
// The same picture recoloured: every pixel's colour mixed toward color (RGB565) by opa
// (0..255), its alpha kept. opa 255 gives a silhouette in color.
QPixmap res_pixmap_recolor(const char *path, uint16_t color, uint8_t opa);

// A new zero-filled off-screen picture of w x h pixels, true colour or true colour with alpha.
std::unique_ptr<res_img_t> offscreen_img_create(int16_t w, int16_t h, bool alpha);
// Starts drawing into img's pixels; returns the painter to draw with, or nullptr when a drawing
// is already open or img is empty. Only one off-screen drawing can be open at a time.
QPainter *offscreen_begin(res_img_t *img);
// Ends the drawing: the pixels are in img->data, and img->image shows them.
void offscreen_end(QPainter *painter);
