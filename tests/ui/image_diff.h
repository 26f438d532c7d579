// Pixel comparison of two pictures for the drawing tests: empty when they are equal, else how
// many pixels differ and the first one that does.
#pragma once

#include <QImage>

#include <cstdio>
#include <string>

inline std::string image_diff(const QImage &got, const QImage &expected)
{
    if (got.size() != expected.size())
        return "sizes differ";
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            if (count++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, " first at (%d, %d): #%08x, expected #%08x", x, y, a.pixel(x, y),
                              b.pixel(x, y));
                first = text;
            }
        }
    }
    return count ? std::to_string(count) + " pixels differ," + first : std::string();
}
