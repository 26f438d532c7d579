// asset_builder: draws the program's pictures and prepares the UI font for the resource system.
//
//   asset_builder --out DIR [--font SRC --font-out REL] NAME...
//       writes each named picture (a catalogue path such as "disk/RES/COMMON/IMG_BACK.PNG")
//       below DIR, and the first face of the font SRC as DIR/REL (a plain TrueType file);
//   asset_builder --font SRC --contact-sheet FILE
//       writes one PNG with every picture on the UI background, for review.
// Runs headless on the offscreen platform; exits with 1 on an unknown name or a write error.
#include "font_extract.h"
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

bool write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "asset_builder: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool write_png(const QString &path, const QImage &img)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "asset_builder: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Every picture on the UI background (RGB565 0x1209), in catalogue order, with its name.
QImage contact_sheet()
{
    int count = 0;
    const picture_t *all = pictures_all(&count);
    const int sheet_w = 1400;
    const int label_h = 26;
    struct cell_t { QImage img; QString name; QRect at; };
    std::vector<cell_t> cells;
    int x = 12, y = 12, row_h = 0;
    for (int i = 0; i < count; ++i) {
        const QImage img = pictures_render(all[i]);
        const int cw = std::max(img.width(), 180) + 12;
        if (x + cw > sheet_w) {
            x = 12;
            y += row_h + label_h + 12;
            row_h = 0;
        }
        cells.push_back({img, QString::fromLatin1(all[i].name).section('/', -1), QRect(x, y, cw, img.height())});
        x += cw + 8;
        row_h = std::max(row_h, img.height());
    }
    QImage sheet(sheet_w, y + row_h + label_h + 12, QImage::Format_ARGB32);
    sheet.fill(QColor(16, 65, 74));
    QPainter p(&sheet);
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    for (const cell_t &c : cells) {
        p.setPen(QColor(255, 255, 255, 40));
        p.drawRect(QRect(c.at.x() + (c.at.width() - c.img.width()) / 2 - 1, c.at.y() - 1, c.img.width() + 1,
                         c.img.height() + 1));
        p.drawImage(c.at.x() + (c.at.width() - c.img.width()) / 2, c.at.y(), c.img);
        p.setPen(QColor(0xD0, 0xDC, 0xE0));
        p.drawText(QRect(c.at.x(), c.at.bottom() + 4, c.at.width(), label_h - 6), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("%1 %2x%3").arg(c.name).arg(c.img.width()).arg(c.img.height()));
    }
    return sheet;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString out_dir, font_src, font_out, sheet;
    QStringList names;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--out" && has_value) out_dir = args[++i];
        else if (a == "--font" && has_value) font_src = args[++i];
        else if (a == "--font-out" && has_value) font_out = args[++i];
        else if (a == "--contact-sheet" && has_value) sheet = args[++i];
        else names << a;
    }

    QByteArray font;
    if (!font_src.isEmpty()) {
        QFile f(font_src);
        if (f.open(QIODevice::ReadOnly)) font = font_extract_first_face(f.readAll());
        if (font.isEmpty()) {
            std::fprintf(stderr, "asset_builder: cannot read the font %s\n", qPrintable(font_src));
            return 1;
        }
        const int id = QFontDatabase::addApplicationFontFromData(font);
        if (id >= 0) pictures_set_text_family(QFontDatabase::applicationFontFamilies(id).value(0));
    }

    if (!sheet.isEmpty()) return write_png(sheet, contact_sheet()) ? 0 : 1;

    if (out_dir.isEmpty()) {
        std::fprintf(stderr, "usage: asset_builder --out DIR [--font SRC --font-out REL] NAME...\n");
        return 1;
    }
    if (!font.isEmpty() && !font_out.isEmpty() && !write_file(out_dir + '/' + font_out, font)) return 1;
    for (const QString &name : names) {
        const picture_t *pic = pictures_find(name);
        if (!pic) {
            std::fprintf(stderr, "asset_builder: no picture named %s\n", qPrintable(name));
            return 1;
        }
        if (!write_png(out_dir + '/' + name, pictures_render(*pic))) return 1;
    }
    return 0;
}
