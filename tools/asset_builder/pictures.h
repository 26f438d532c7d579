// The catalogue of the program's pictures: each is drawn in code with QPainter at its own size.
#pragma once

#include <QImage>
#include <QString>

struct picture_t {
    const char *name;  // path below the output folder, e.g. "disk/RES/COMMON/IMG_BACK.PNG"
    int w;
    int h;
    void (*draw)(QPainter &p, int w, int h);
};

// Every picture the builder knows, in catalogue order.
const picture_t *pictures_all(int *count);
// The entry of a name, or nullptr.
const picture_t *pictures_find(const QString &name);
// Draws one picture onto a transparent image of its size.
QImage pictures_render(const picture_t &pic);
// The family used for the texts inside pictures (logo, splash, record label); empty = default.
void pictures_set_text_family(const QString &family);
