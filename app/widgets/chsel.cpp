// The channel-select button: two arrow holders around a channel name.
#include "app/widgets/chsel.h"

#include <QLayout>
#include <QPainter>
#include <memory>

#include "app/ui/palette.h"
#include "app/ui/res.h"
#include "app/ui/ui_util.h"

// Composes a row of two tappable arrow holders with a label between them. The first chsel_create
// decodes and recolours the arrow pictures; each holder then keeps only a pointer to one of them,
// measures itself by it and paints it. Taps go through report_taps of the base class with the
// holder's part number, and the label lets the mouse through. The displayed name changes only
// through chsel_set_text; a tap does not alter it here.
const widget_class_t chsel_class = {"chsel", 120, 60};
const widget_class_t chsel_holder_class = {"chsel_holder", 32, 60};

namespace {

constexpr uint16_t CHSEL_BG = UI_COLOR_GREY_36;
constexpr uint16_t CHSEL_GRAD = UI_COLOR_GREY_19;
constexpr uint16_t CHSEL_ACTIVE = UI_COLOR_COBALT;
constexpr uint8_t CHSEL_BORDER_OPA = 102;
constexpr uint16_t CHSEL_TEXT_COLOR = UI_COLOR_WHITE;
constexpr int16_t CHSEL_HOLDER_PAD = 8;
constexpr uint16_t CHSEL_HOLDER_BG = UI_COLOR_WHITE;
constexpr uint8_t CHSEL_HOLDER_BG_OPA = 25;
constexpr uint16_t CHSEL_ARROW_COLOR = UI_COLOR_WHITE;

// The two arrows, decoded on the first chsel_create and shared by every channel-select button
// for the whole run, already recoloured.
struct chsel_arrows_t {
    QImage left;
    QImage right;
};
// Holders point into this object, so it must not be replaced or freed while a channel-select
// button exists.
std::unique_ptr<chsel_arrows_t> chsel_arrows;

// A built-in arrow picture recoloured to color at full opacity, its alpha kept.
QImage chsel_arrow_decode(const char *name, uint16_t color)
{
    const res_png_t png = res_builtin_png(name);
    const std::unique_ptr<res_img_t> img = res_png_decode(png.data, png.data_size);
    // A picture that cannot be decoded becomes a null QImage. Its holder then draws nothing and
    // asks only for its margins.
    if (!img)
        return {};
    QImage out = img->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn replaces the colour of the pixels but scales it by the alpha already there, so the
    // arrow's soft edges survive. The image needs an alpha channel for this, hence the conversion
    // above.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), ui_color(color));
    return out;
}

chsel_holder_t *chsel_holder_create(chsel_t *chsel, const QImage *arrow, uint8_t part)
{
    auto *holder = new chsel_holder_t(chsel, arrow);
    ui_set_box(holder, UI_SIZE_CONTENT, UI_PCT(100), CHSEL_HOLDER_PAD, CHSEL_HOLDER_BG_OPA, CHSEL_HOLDER_BG, 0, 0);
    ui_set_active_bg(holder, CHSEL_ACTIVE);
    // The idle background is nearly transparent (opacity 25), so the active look needs an opacity
    // of its own to show its colour in full. The value and its UI_LOOK_BG_OPA bit are set
    // together.
    ui_style(holder)->active.bg_opa = UI_OPA_COVER;
    ui_style(holder)->active_set |= UI_LOOK_BG_OPA;
    chsel->report_taps(holder, part);
    return holder;
}

} // namespace

chsel_holder_t::chsel_holder_t(QWidget *parent, const QImage *arrow_image)
    : widget_base_t(parent, &chsel_holder_class), arrow(arrow_image)
{
}

// The picture plus the margins: an arrow 16 wide with margins of 8 on both sides asks for 32.
QSize chsel_holder_t::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {arrow->width() + m.left() + m.right(), arrow->height() + m.top() + m.bottom()};
}

void chsel_holder_t::paintEvent(QPaintEvent *)
{
    if (arrow->isNull())
        return;
    QPainter p(this);
    const QRect content = contentsRect();
    // Centred by whole pixels: an arrow 20 high in a content area of 44 starts 12 below its top.
    p.drawImage(content.left() + (content.width() - arrow->width()) / 2,
                content.top() + (content.height() - arrow->height()) / 2, *arrow);
}

// Leaves the holders and the label null. chsel_create fills them in, and chsel_set_text relies on
// the label being there, so buttons are to be made through chsel_create.
chsel_t::chsel_t(QWidget *parent) : strip_base_t(parent, &chsel_class)
{
}

chsel_t *chsel_create(QWidget *parent)
{
    // Runs once even if a decode fails, as the object exists from then on. It must come before the
    // holders are made, because they take the addresses of its two images.
    if (!chsel_arrows) {
        chsel_arrows = std::make_unique<chsel_arrows_t>();
        chsel_arrows->left = chsel_arrow_decode("chsel_left", CHSEL_ARROW_COLOR);
        chsel_arrows->right = chsel_arrow_decode("chsel_right", CHSEL_ARROW_COLOR);
    }
    auto *chsel = new chsel_t(parent);
    ui_set_pad(chsel, 0);
    ui_set_radius(chsel, 4);
    ui_set_bg(chsel, CHSEL_BG, UI_OPA_COVER);
    ui_set_grad(chsel, CHSEL_GRAD);
    ui_set_border(chsel, 1, ui_style(chsel)->main.border_color, CHSEL_BORDER_OPA);
    ui_set_active_bg(chsel, CHSEL_ACTIVE);
    ui_set_active_grad(chsel, CHSEL_ACTIVE);
    ui_set_flex(chsel, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_SPACE_BETWEEN, UI_FLEX_ALIGN_CENTER, UI_FLEX_ALIGN_CENTER, 0);

    chsel->left_holder = chsel_holder_create(chsel, &chsel_arrows->left, CHSEL_PART_LEFT);
    chsel->label = new QLabel(chsel);
    chsel->label->setTextFormat(Qt::PlainText);
    chsel->label->setAlignment(Qt::AlignCenter);
    chsel->label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_set_text_color(chsel->label, CHSEL_TEXT_COLOR);
    // Shown until the first chsel_set_text.
    chsel->label->setText(QStringLiteral("CH1"));
    chsel->right_holder = chsel_holder_create(chsel, &chsel_arrows->right, CHSEL_PART_RIGHT);
    return chsel;
}

void chsel_set_text(chsel_t *chsel, const char *text)
{
    if (!chsel)
        return;
    chsel->label->setText(QString::fromUtf8(text ? text : ""));
    // A new name can change the label's width. The layout is told to drop its cached sizes so that
    // the row is arranged for the new text.
    chsel->label->updateGeometry();
    if (chsel->layout())
        chsel->layout()->invalidate();
}

chsel_holder_t *chsel_get_holder(const chsel_t *chsel, uint8_t part)
{
    if (!chsel)
        return nullptr;
    if (part == CHSEL_PART_LEFT)
        return chsel->left_holder;
    return part == CHSEL_PART_RIGHT ? chsel->right_holder : nullptr;
}

QLabel *chsel_get_label(const chsel_t *chsel)
{
    return chsel ? chsel->label : nullptr;
}
