// Choice groups over the project's widgets (taps, re-taps, selection by the program, slots)
// and child groups (which child is visible).
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ui/choice_group.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/tile.h"
#include "app/widgets/toggle.h"

namespace {

// The items the callback received, in order. It is a global because the callback gets only the
// group and the item; SetUp empties it for each test.
std::vector<QWidget *> choice_calls;

// Checks on each call that the group already reports the new item, so a callback may rely on
// choice_group_get_selected.
void choice_record(choice_group_t *group, QWidget *obj)
{
    EXPECT_EQ(choice_group_get_selected(group), obj) << "the selection is made before the callback";
    choice_calls.push_back(obj);
}

// Four toggles in a row, 100 pixels apart. Each test builds its own group over some of them, so a
// toggle left out serves as an item from outside.
class ChoiceGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ui_box_t>(nullptr);
        ui_set_box(screen.get(), 600, 300, 0, UI_OPA_COVER, 0x0000, 0, 0);
        for (int i = 0; i < 4; ++i) {
            toggle_t *t = toggle_create(screen.get());
            t->move(i * 100, 0);
            items.push_back(t);
        }
        screen->show();
        choice_calls.clear();
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the group is deleted while its widgets still
        // exist. A null group is accepted, which covers a test that has already deleted its own.
        choice_group_delete(group);
    }
    void tap(int i) { QTest::mouseClick(items[static_cast<size_t>(i)], Qt::LeftButton); }

    std::unique_ptr<ui_box_t> screen;
    // Plain pointers: the toggles are children of the screen, which deletes them.
    std::vector<QWidget *> items;
    choice_group_t *group = nullptr;
};

} // namespace

TEST_F(ChoiceGroupTest, FreeSlotIsFilledWithoutGrowing)
{
    // A null entry still takes a slot, giving a count of 3 with 2 used. The gap in the middle is
    // what the next add has to fill.
    QWidget *objs[] = {items[0], nullptr, items[2]};
    group = choice_group_create(objs, 3);
    EXPECT_EQ(group->count, 3);
    EXPECT_EQ(group->used, 2);
    EXPECT_EQ(choice_group_get_selected(group), nullptr);
    EXPECT_FALSE(ui_is_checked(items[0])) << "creation touches no state";

    QWidget *more[] = {items[1]};
    choice_group_add(group, more, 1);
    EXPECT_EQ(group->count, 3);
    EXPECT_EQ(group->used, 3);
    EXPECT_EQ(group->items[1], items[1]);

    // The group is full, so it grows from 3 to 5 slots. The toggle takes the first new slot, 3,
    // although it comes second in the array, and the null entry leaves slot 4 free.
    QWidget *last[] = {nullptr, items[3]};
    choice_group_add(group, last, 2);
    EXPECT_EQ(group->count, 5) << "a full group grows by n, NULL entries included";
    EXPECT_EQ(group->used, 4);
    EXPECT_EQ(group->items[3], items[3]);
    EXPECT_EQ(group->items[4], nullptr);
    EXPECT_EQ(group->items[0], items[0]) << "slots keep their index";
}

TEST_F(ChoiceGroupTest, TapMovesTheSelectionAndReTapCallsAgain)
{
    // Only the first three toggles belong to the group; the fourth is tapped at the end as an
    // outsider.
    group = choice_group_create(items.data(), 3);
    choice_group_set_cb(group, choice_record);
    int owner = 0;
    choice_group_set_user_data(group, &owner);
    EXPECT_EQ(choice_group_get_user_data(group), &owner);

    tap(1);
    EXPECT_TRUE(ui_is_checked(items[1]));
    tap(2);
    EXPECT_FALSE(ui_is_checked(items[1]));
    EXPECT_TRUE(ui_is_checked(items[2]));

    // Connected after the first two taps, so it counts only what the re-tap causes. The cast is
    // needed because the signal belongs to widget_base_t and the list holds QWidget pointers.
    QSignalSpy changes(static_cast<widget_base_t *>(items[2]), &widget_base_t::value_changed);
    tap(2);
    EXPECT_TRUE(ui_is_checked(items[2])) << "the selected item stays checked";
    EXPECT_EQ(changes.count(), 2) << "cleared and set again";
    EXPECT_EQ(choice_calls, (std::vector<QWidget *>{items[1], items[2], items[2]}));

    tap(3);
    EXPECT_EQ(choice_calls.size(), 3u) << "an item outside the group is not part of it";
    EXPECT_EQ(choice_group_get_selected(group), items[2]);
}

TEST_F(ChoiceGroupTest, SelectByProgramCallsNothing)
{
    group = choice_group_create(items.data(), 4);
    choice_group_set_cb(group, choice_record);
    choice_group_select(group, items[0]);
    EXPECT_TRUE(ui_is_checked(items[0]));
    choice_group_select(group, items[3]);
    EXPECT_FALSE(ui_is_checked(items[0]));
    EXPECT_TRUE(ui_is_checked(items[3]));

    // A re-tap clears and sets the item again, but selecting it again from code must emit no
    // change at all.
    QSignalSpy changes(static_cast<widget_base_t *>(items[3]), &widget_base_t::value_changed);
    choice_group_select(group, items[3]);
    EXPECT_EQ(changes.count(), 0) << "selecting the selected item does nothing";

    // Null is a valid choice: it unchecks the current item and leaves the group without a
    // selection.
    choice_group_select(group, nullptr);
    EXPECT_FALSE(ui_is_checked(items[3]));
    EXPECT_EQ(choice_group_get_selected(group), nullptr);
    EXPECT_TRUE(choice_calls.empty());
}

TEST_F(ChoiceGroupTest, EmptiedGroupForgetsItsItems)
{
    group = choice_group_create(items.data(), 2);
    choice_group_set_cb(group, choice_record);
    tap(0);
    // An add with no array and a count of 0 empties the group. It drops the slots and the
    // selection and stops listening to the former items.
    choice_group_add(group, nullptr, 0);
    EXPECT_EQ(group->count, 0);
    EXPECT_EQ(group->used, 0);
    EXPECT_EQ(choice_group_get_selected(group), nullptr);

    // The call list still holds the tap made before the emptying, so its size has to stay at 1.
    tap(1);
    EXPECT_EQ(choice_calls.size(), 1u) << "a former item's tap does nothing";
    EXPECT_FALSE(ui_is_checked(items[1]));

    QWidget *again[] = {items[2], items[3]};
    // The emptied group can be used again, and its slots start from index 0.
    choice_group_add(group, again, 2);
    EXPECT_EQ(group->count, 2);
    EXPECT_EQ(group->items[0], items[2]);
    tap(3);
    EXPECT_EQ(choice_calls.back(), items[3]);
}

TEST_F(ChoiceGroupTest, OneSelectionAcrossRowsOfMixedWidgets)
{
    tile_t *tile = tile_create(screen.get());
    tile->move(0, 100);
    tile->show();
    auto *push = new QPushButton(QStringLiteral("x"), screen.get());
    push->setGeometry(200, 100, 80, 40);
    push->show();
    // A box that is no button, so the group itself has to recognise a tap on it.
    QWidget *plain = ui_box_create(screen.get());
    ui_set_box(plain, 80, 40, 0, UI_OPA_COVER, 0x001F, 0, 0);
    plain->move(300, 100);
    plain->show();

    QWidget *row1[] = {items[0], items[1]};
    QWidget *row2[] = {tile, push, plain};
    group = choice_group_create(row1, 2);
    // The second row joins the same group, so selecting an item in one row clears the item in the
    // other.
    choice_group_add(group, row2, 3);
    choice_group_set_cb(group, choice_record);

    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(ui_is_checked(tile_get_value_box(tile))) << "the tile's value box follows its selection";
    QTest::mouseClick(push, Qt::LeftButton);
    EXPECT_TRUE(push->isChecked());
    EXPECT_FALSE(tile->isChecked());
    EXPECT_FALSE(ui_is_checked(tile_get_value_box(tile)));
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_TRUE(ui_is_checked(plain)) << "a plain widget is tapped too";
    EXPECT_FALSE(push->isChecked());
    // The press lands inside the box, but x = 200 is beyond its width of 80, so the release falls
    // outside. The box must not be reported a second time.
    QTest::mousePress(plain, Qt::LeftButton);
    QTest::mouseRelease(plain, Qt::LeftButton, {}, QPoint(200, 10));
    tap(0);
    EXPECT_FALSE(ui_is_checked(plain));
    EXPECT_EQ(choice_calls, (std::vector<QWidget *>{tile, push, plain, items[0]})) << "a release outside is no tap";
}

TEST_F(ChoiceGroupTest, DeleteDisconnectsAndToleratesNull)
{
    group = choice_group_create(items.data(), 2);
    choice_group_set_cb(group, choice_record);
    // The widgets outlive the group, so a connection left behind would still reach the callback on
    // the tap below.
    choice_group_delete(group);
    group = nullptr;
    tap(0);
    EXPECT_TRUE(choice_calls.empty());
    choice_group_delete(nullptr);
}

TEST(ChildGroup, OnlyTheFirstAddShowsAndSelectChoosesOne)
{
    ui_box_t screen(nullptr);
    ui_set_box(&screen, 300, 200, 0, UI_OPA_COVER, 0, 0, 0);
    QWidget *group = child_group_create(&screen);
    // Full percentages follow the parent, so the group takes the screen's 300 by 200, and the
    // pages below are expected to have the same size.
    ui_set_size(group, UI_PCT(100), UI_PCT(100));
    EXPECT_EQ(group->contentsMargins(), QMargins(0, 0, 0, 0));

    std::vector<QWidget *> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(ui_box_create(group));
        // An add returns the index of the new child, counted from 0 in the order of adding.
        EXPECT_EQ(child_group_add(group, pages.back()), i);
    }
    screen.show();
    for (QWidget *p : pages) {
        EXPECT_TRUE(p->isVisible()) << "only the first add changes visibility";
        EXPECT_EQ(p->size(), QSize(300, 200)) << "children fill the group";
        EXPECT_EQ(ui_style(p)->main.bg_opa, UI_OPA_TRANSP);
        EXPECT_EQ(ui_style(p)->border_w, 0);
    }
    // All three pages are visible here, and index 0 is reported. The group shows a single page
    // only after a selection has been made.
    EXPECT_EQ(child_group_get_visible_index(group), 0);

    // The valid indexes are 0 to 2. Index 3 leaves the visibility of the pages as it was, unlike
    // an unknown widget, which hides them all.
    child_group_select_index(group, 3);
    EXPECT_TRUE(pages[1]->isVisible()) << "an index beyond the last does nothing";
    child_group_select_index(group, 2);
    EXPECT_EQ(child_group_get_visible(group), pages[2]);
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_FALSE(pages[1]->isVisible());

    child_group_select(group, pages[1]);
    EXPECT_EQ(child_group_get_visible_index(group), 1);

    // Never added to the group, so it matches no child and every page ends up hidden.
    ui_box_t stranger(nullptr);
    child_group_select(group, &stranger);
    EXPECT_EQ(child_group_get_visible_index(group), -1) << "an unknown child hides all";
    EXPECT_EQ(child_group_get_visible(group), nullptr);
}

TEST(ChildGroup, ChildFromElsewhereIsMovedIn)
{
    ui_box_t screen(nullptr);
    ui_set_box(&screen, 300, 200, 0, UI_OPA_COVER, 0, 0, 0);
    QWidget *group = child_group_create(&screen);
    ui_set_size(group, 200, 100);
    QWidget *other = ui_box_create(&screen);
    QWidget *hidden = ui_box_create(&screen);
    // Hidden before it is added, so that the second add can be seen to leave that state alone.
    hidden->hide();
    screen.show();

    // Qt hides a widget when its parent changes, so the first add has to show the child again
    // after moving it.
    EXPECT_EQ(child_group_add(group, other), 0);
    EXPECT_EQ(other->parentWidget(), group);
    EXPECT_EQ(other->size(), QSize(200, 100));
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(child_group_add(group, hidden), 1);
    EXPECT_TRUE(hidden->isHidden()) << "later children keep their visibility";
    EXPECT_EQ(child_group_get_visible_index(group), 0);
}
