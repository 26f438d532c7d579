// Password fields of the access dialogs: a white value label that opens the text entry when
// tapped and shows one '*' per byte of the password it holds. The text entry masks what is
// typed into it while a password field is being edited.
#pragma once

#include <QLabel>

#include <cstdint>

#include "app/ui/palette.h"
#include "app/ui/textentry.h"

using secret_field_tap_cb_t = void (*)(QWidget *field);

constexpr int16_t SECRET_FIELD_PAD = 4;
constexpr int16_t SECRET_FIELD_RADIUS = 6;
constexpr uint16_t SECRET_FIELD_BG = UI_COLOR_WHITE;
constexpr uint16_t SECRET_FIELD_TEXT_COLOR = UI_COLOR_BLACK;

// A password field: a value label that reports a tap (a press and a release on it).
class secret_field_t : public QLabel {
    Q_OBJECT
public:
    explicit secret_field_t(QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend secret_field_t *secret_field_create(QWidget *parent, secret_field_tap_cb_t on_tap);

    secret_field_tap_cb_t on_tap = nullptr;
    bool pressed = false;
};

// A value label (padding 4, white background, radius 6, empty) that calls on_tap on a tap.
secret_field_t *secret_field_create(QWidget *parent, secret_field_tap_cb_t on_tap);
// Opens the text entry over a password field (or another value label holding a password) with
// an empty text and masked typing; the mask is lifted again when the entry closes, committed
// or not.
void secret_field_edit(QLabel *field, textentry_cb_t cb);
// Shows length '*' characters.
void secret_field_show(QLabel *field, size_t length);
