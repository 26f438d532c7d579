// The flex layout's measuring (how often a box's size hint asks its children for theirs) and
// the style lookup it leans on.
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

#include "app/ui/ui_flex.h"
#include "app/ui/ui_util.h"

namespace {

// A label that counts the times it is asked for its size hint.
class hint_counter_t : public QLabel {
public:
    using QLabel::QLabel;
    mutable int asked = 0;

    QSize sizeHint() const override
    {
        ++asked;
        return QLabel::sizeHint();
    }
};

} // namespace

// A content-sized box nested in others, as on the pages (a page, its rows, a strip, its
// parts): the outermost box's hint asks each level once, so the innermost label once, however
// deep it lies; asked twice per level, its hint was measured 2^depth times.
TEST(UiFlex, NestedBoxesAskEachChildForItsHintOnce)
{
    constexpr int depth = 8;
    auto root = std::make_unique<ui_box_t>(nullptr);
    QWidget *box = root.get();
    for (int i = 0; i < depth; ++i) {
        ui_set_flex(box, UI_FLEX_FLOW_COLUMN, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 2);
        QWidget *inner = ui_box_create(box);
        ui_set_box(inner, UI_SIZE_CONTENT, UI_SIZE_CONTENT, 1, UI_OPA_TRANSP, 0, 0, 0);
        box = inner;
    }
    ui_set_flex(box, UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 2);
    auto *label = new hint_counter_t(QStringLiteral("CH 1"), box);

    label->asked = 0;
    const QSize hint = root->sizeHint();
    EXPECT_EQ(label->asked, 1);
    EXPECT_GE(hint.width(), label->QLabel::sizeHint().width() + 2 * depth);
}

// A child is asked for its hint only where a size value stands for it: a child sized in pixels
// or in shares of its parent both ways is measured by neither its parent's hint nor its room.
TEST(UiFlex, ChildrenAreAskedForTheirHintOnlyWhereASizeStandsForIt)
{
    struct case_t {
        const char *name;
        int16_t w, h;
        int asked; // by the parent's hint, and again by its minimum size
    };
    const case_t cases[] = {
        {"pixels both ways", 40, 20, 0},
        {"a share and pixels", UI_PCT(50), 20, 0},
        {"content width", UI_SIZE_CONTENT, 20, 1},
        {"unset height", 40, UI_SIZE_UNSET, 1},
        {"growing", -1, 20, 1},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        auto box = std::make_unique<ui_box_t>(nullptr);
        ui_set_flex(box.get(), UI_FLEX_FLOW_ROW, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, UI_FLEX_ALIGN_START, 0);
        auto *label = new hint_counter_t(QStringLiteral("GAIN"), box.get());
        ui_set_size(label, c.w, c.h);
        label->asked = 0;
        box->sizeHint();
        EXPECT_EQ(label->asked, c.asked);
        box->minimumSizeHint();
        EXPECT_EQ(label->asked, 2 * c.asked);
    }
}

// A widget's style goes with the widget: a label made where a deleted one lay (the allocator
// hands the same place out again) has none until it is given one.
TEST(UiStyleLookup, DeletedWidgetsLeaveNoStyleBehind)
{
    for (int16_t i = 1; i <= 20; ++i) {
        auto *styled = new QLabel;
        ui_set_size(styled, i, 7);
        ASSERT_NE(ui_style_find(styled), nullptr);
        EXPECT_EQ(ui_style_find(styled)->w, i);
        delete styled;
        const auto plain = std::make_unique<QLabel>();
        EXPECT_EQ(ui_style_find(plain.get()), nullptr);
    }
}
