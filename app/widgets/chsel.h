// The channel-select button: a channel name between two arrow holders that step to the
// previous and the next channel. Taps of the arrows are reported through the user callback.
#pragma once

#include <QLabel>

#include "app/ui/widget_base.h"

extern const widget_class_t chsel_class;
extern const widget_class_t chsel_holder_class;

// An arrow holder: a tappable box with one arrow picture at its centre, sized by the picture.
class chsel_holder_t : public widget_base_t {
    Q_OBJECT
public:
    chsel_holder_t(QWidget *parent, const QImage *arrow);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage *arrow;
};

class chsel_t : public strip_base_t {
    Q_OBJECT
public:
    explicit chsel_t(QWidget *parent);

private:
    friend chsel_t *chsel_create(QWidget *parent);
    friend void chsel_set_text(chsel_t *chsel, const char *text);
    friend chsel_holder_t *chsel_get_holder(const chsel_t *chsel, uint8_t part);
    friend QLabel *chsel_get_label(const chsel_t *chsel);

    chsel_holder_t *left_holder = nullptr;
    chsel_holder_t *right_holder = nullptr;
    QLabel *label = nullptr;
};

chsel_t *chsel_create(QWidget *parent);
void chsel_set_text(chsel_t *chsel, const char *text);
// The arrow holder that reports a part (CHSEL_PART_LEFT or CHSEL_PART_RIGHT); nullptr for
// another part.
chsel_holder_t *chsel_get_holder(const chsel_t *chsel, uint8_t part);
// The label that shows the channel name.
QLabel *chsel_get_label(const chsel_t *chsel);
