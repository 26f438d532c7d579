// Page manager: the order of the slots on a switch, re-entrant shows, the refusals, page
// deletion and page records, with recording test pages.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/page_table.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"

namespace {

// Shows, leaves and deletes pages in a container and compares what the slots logged, and what the
// container then reports, with the expected order. The create slot stores the page's identifier on
// the widget as a property, and the other slots read it back to log lines such as "leave:3 shown".
// The log, the container and the redirect are shared at file level because the slots are plain
// functions handed little more than the page widget; the fixture resets them before a test. Most
// tests show a page, clear the log and then make the request they check. Pages are deleted later
// by the event loop, so tests about deletion send the pending DeferredDelete events themselves.
constexpr const char *PAGE_TEST_ID = "page_test_id";

std::vector<std::string> page_log;
// The enter slot reads this to ask which page is current, so its "current" note is about the
// fixture's container even when the page belongs to another one.
QWidget *page_test_container = nullptr;
int32_t page_test_enter_redirect = -1; // page shown from inside an enter slot (-1: none)

// A widget without the property reads as 0, which is also a valid page identifier, so create has
// to set it first.
int32_t page_test_id_of(QWidget *page)
{
    return page->property(PAGE_TEST_ID).toInt();
}

std::string page_test_line(const char *what, QWidget *page)
{
    return std::string(what) + ":" + std::to_string(page_test_id_of(page));
}

void page_test_create(QWidget *page, int32_t id)
{
    // Set before the log line, which already reads the identifier back from the widget.
    page->setProperty(PAGE_TEST_ID, id);
    page_log.push_back(page_test_line("create", page));
}

void page_test_leave(QWidget *page)
{
    // Records whether the page was still unhidden when leave ran; "shown" proves that leave comes
    // before the hide.
    page_log.push_back(page_test_line("leave", page) + (page->isHidden() ? " hidden" : " shown"));
}

int32_t page_test_enter(QWidget *page)
{
    // The container already names the new page as current, and the old page is hidden.
    QWidget *cur = page_container_get_current_obj(page_test_container);
    std::string line = page_test_line("enter", page) + (cur == page ? " current" : " not-current");
    // The hide has no slot of its own, so its place in the order is checked here: a sibling page
    // still visible on entry adds " other-visible" and breaks the expected line. Children that are
    // not widgets are skipped.
    for (QObject *child : page_test_container->children()) {
        auto *other = qobject_cast<QWidget *>(child);
        if (other && other != page && other->isVisible())
            line += " other-visible";
    }
    page_log.push_back(line);
    // The identifier test ends the recursion: with a redirect of 14, entering page 4 shows 14 from
    // inside this slot, and entering 14 then shows nothing more. The line above is logged first,
    // so the outer enter precedes everything the inner show logs.
    if (page_test_enter_redirect >= 0 && page_test_id_of(page) != page_test_enter_redirect)
        page_container_show(page_test_container, page_test_enter_redirect, PAGE_ARG_NONE);
    return 0;
}

int32_t page_test_message(QWidget *page, int32_t arg)
{
    page_log.push_back(page_test_line("message", page) + "=" + std::to_string(arg));
    return 0;
}

// The registry keeps the address of a descriptor, not a copy, so the result must be stored
// somewhere that outlives its registration.
constexpr page_desc_t page_desc_full(int32_t id)
{
    return {.id = id,
            .name = "test",
            .create = page_test_create,
            .leave = page_test_leave,
            .enter = page_test_enter,
            .message = page_test_message};
}

const page_desc_t PAGE_A = page_desc_full(3);
const page_desc_t PAGE_B = page_desc_full(4);
const page_desc_t PAGE_C = page_desc_full(14);
// A page with nothing but create (every other slot empty).
const page_desc_t PAGE_BARE = {.id = 15, .name = "bare", .create = page_test_create};
// A page that can never be shown.
const page_desc_t PAGE_NO_CREATE = {
    .id = 16, .name = "no_create", .leave = page_test_leave, .enter = page_test_enter, .message = page_test_message};

class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the test pages: identifier 17 stays unregistered.
        page_registry.fill(nullptr);
        // PAGE_NO_CREATE registers successfully too; it is showing it that is refused.
        for (const page_desc_t *d : {&PAGE_A, &PAGE_B, &PAGE_C, &PAGE_BARE, &PAGE_NO_CREATE})
            ASSERT_TRUE(page_register(d));
        parent = ui_box_create(window_screen());
        ui_set_box(parent, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
        // isVisible() is true only when the ancestors are visible as well, so the parent has to be
        // shown for the visibility checks to mean anything.
        parent->show();
        // The order gives the entry indexes, so entries[0] is page 3. 16 and 17 are listed so that
        // their refusal comes from the missing create slot and the missing registration, not from
        // being absent here. 5 is left out on purpose.
        const int32_t ids[] = {3, 4, 14, 15, 16, 17};
        page_test_container = page_container_create(parent, ids, 6);
        page_log.clear();
        page_test_enter_redirect = -1;
    }
    void TearDown() override
    {
        // The container and its pages are descendants of this widget and go with it. The registry
        // is then filled again with the program's own pages for the tests that follow.
        delete parent;
        page_test_container = nullptr;
        page_registry_init();
    }

    QWidget *parent = nullptr;
};

using log_t = std::vector<std::string>;

// With no page shown before, there is nothing to leave, and the argument 7 arrives after enter.
TEST_F(PageTest, FirstShowCreatesEntersAndMessagesWithoutLeave)
{
    page_container_show(page_test_container, 3, 7);
    EXPECT_EQ(page_log, (log_t{"create:3", "enter:3 current", "message:3=7"}));
    QWidget *obj = nullptr;
    EXPECT_EQ(page_container_get_current(page_test_container, &obj), &PAGE_A);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->isVisible());
    EXPECT_EQ(obj->geometry(), page_test_container->rect()) << "a page fills its container";
}

TEST_F(PageTest, SwitchOrderIsCreateLeaveHideShowEnterMessage)
{
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    page_log.clear();
    page_container_show(page_test_container, 4, 9);
    EXPECT_EQ(page_log, (log_t{"create:4", "leave:3 shown", "enter:4 current", "message:4=9"}));
    QWidget *a = nullptr;
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    page_container_get_current(page_test_container, &a);
    EXPECT_EQ(page_log.back(), "enter:3 current") << "a page built before is only entered again";
    // The log was cleared after page 3 was first built, so a count of 0 covers both later
    // switches.
    EXPECT_EQ(std::count(page_log.begin(), page_log.end(), "create:3"), 0);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(PageTest, ShowingTheCurrentPageOnlyRedeliversTheMessage)
{
    page_container_show(page_test_container, 3, 1);
    page_log.clear();
    page_container_show(page_test_container, 3, 2);
    EXPECT_EQ(page_log, (log_t{"message:3=2"}));
    page_log.clear();
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    EXPECT_TRUE(page_log.empty());
}

// Both fates of an open entry are checked: an accepted request closes it, a refused one leaves it
// open, and in neither case is the text committed.
TEST_F(PageTest, EveryAcceptedRequestClosesTheTextEntryWithoutCommitting)
{
    // The callback captures nothing, so it can count only in a static; that outlives a run, hence
    // the reset on the next line.
    static int commits = 0;
    commits = 0;
    auto commit = [](QWidget *, uint16_t, uint8_t, void *, const char *) { ++commits; };
    const QRect area(10, 10, 200, 40);
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    struct case_t {
        int32_t id;
        int32_t arg;
        bool closes;
    };
    // The rows run in order on one container: the second switches to page 4, so the refusals are
    // made with page 4 shown.
    const case_t cases[] = {
        {3, PAGE_ARG_NONE, true}, // the page shown, no message: still closed
        {4, 1, true},             // a switch
        {5, 1, false},            // refused: not in the container
        {16, 1, false},           // refused: no create slot
    };
    for (const case_t &c : cases) {
        textentry_open(commit, &area, parent, 0xFFFF, 0xC000, nullptr, "text");
        page_container_show(page_test_container, c.id, c.arg);
        EXPECT_EQ(textentry_is_open(), !c.closes) << "page " << c.id;
        // Closes the entry a refused request left open, so that the next row starts afresh; the
        // count after the loop shows that this does not commit either.
        textentry_close();
    }
    EXPECT_EQ(commits, 0);
}

TEST_F(PageTest, RequestsThatCannotBeMetChangeNothing)
{
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    page_log.clear();
    struct refusal_t {
        int32_t id;
        const char *why;
    };
    // 99 and -1 lie outside the registry's range of 0 to 39, so they also check that the lookup
    // copes with such values.
    const refusal_t cases[] = {
        {5, "not in the container"},
        {17, "not registered"},
        {16, "no create slot"},
        {99, "identifier outside the registry"},
        {-1, "negative identifier"},
    };
    for (const refusal_t &c : cases) {
        // Sent with a message, so a refusal that wrongly reached the current page would log
        // "message:3=1".
        page_container_show(page_test_container, c.id, 1);
        QWidget *obj = nullptr;
        EXPECT_EQ(page_container_get_current(page_test_container, &obj), &PAGE_A) << c.why;
        EXPECT_TRUE(page_log.empty()) << c.why;
    }
}

// Page 15 gets a message and is later left, yet logs only its create.
TEST_F(PageTest, EmptySlotsAreSkipped)
{
    page_container_show(page_test_container, 15, 4);
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    EXPECT_EQ(page_log, (log_t{"create:15", "create:3", "enter:3 current"}));
}

// The inner show runs to its end inside the outer enter, and then the outer one goes on to deliver
// its message. So page 4 receives 5 although 14 is already current, and 14 gets none because the
// redirect passes PAGE_ARG_NONE.
TEST_F(PageTest, ReentrantShowFromEnterEndsOnTheInnerPage)
{
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    page_log.clear();
    page_test_enter_redirect = 14;
    page_container_show(page_test_container, 4, 5);
    EXPECT_EQ(page_log, (log_t{"create:4", "leave:3 shown", "enter:4 current", "create:14", "leave:4 shown",
                               "enter:14 current", "message:4=5"}));
    QWidget *obj = nullptr;
    EXPECT_EQ(page_container_get_current(page_test_container, &obj), &PAGE_C);
    int visible = 0;
    for (QObject *child : page_test_container->children())
        visible += qobject_cast<QWidget *>(child) && static_cast<QWidget *>(child)->isVisible();
    EXPECT_EQ(visible, 1) << "exactly one page of a container is visible";
}

// Both entries name page 3, but the widget is built in entries[1] and entries[0] stays empty. The
// log is not compared, since the enter slot looks at the fixture's container and not at this one.
TEST_F(PageTest, DuplicateIdentifiersShowTheLaterEntry)
{
    const int32_t ids[] = {3, 3};
    QWidget *twin = page_container_create(parent, ids, 2);
    page_container_show(twin, 3, PAGE_ARG_NONE);
    auto *c = qobject_cast<page_container_obj *>(twin);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rec.entries[0].obj, nullptr);
    EXPECT_NE(c->rec.entries[1].obj, nullptr);
    EXPECT_EQ(c->rec.cur_obj, c->rec.entries[1].obj);
}

struct page_test_record_t {
    int32_t value;
    int *freed;
    // A record starts zero-filled, so the pointer is null until the test sets it, and destroying
    // the record before then counts nothing.
    ~page_test_record_t()
    {
        if (freed)
            ++*freed;
    }
};

TEST_F(PageTest, DeletedHiddenPageIsBuiltAgainAndItsRecordFreed)
{
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    QWidget *a = page_container_get_current_obj(page_test_container);
    int freed = 0;
    page_test_record_t *rec = page_record_new<page_test_record_t>(a);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->value, 0) << "records start zero-filled";
    rec->freed = &freed;
    EXPECT_EQ(page_record_get<page_test_record_t>(a), rec);

    // Page 3 must be left first, because the page being shown is not deleted.
    page_container_show(page_test_container, 4, PAGE_ARG_NONE);
    page_container_delete_page(page_test_container, 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(freed, 1);

    page_log.clear();
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    EXPECT_EQ(page_log.front(), "create:3");
}

TEST_F(PageTest, DeletingTheShownPageIsRefused)
{
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    // A QPointer turns null when its widget is destroyed, so it can be tested without touching a
    // deleted object.
    QPointer<QWidget> a = page_container_get_current_obj(page_test_container);
    page_container_delete_page(page_test_container, 3);
    // Gives a deletion that was wrongly scheduled the chance to happen before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(page_container_get_current_obj(page_test_container), a.data());
    EXPECT_TRUE(a->isVisible());
    page_log.clear();
    page_container_show(page_test_container, 3, 1);
    EXPECT_EQ(page_log, (log_t{"message:3=1"}));
}

TEST_F(PageTest, DeleteOnLeaveDropsThePageAfterItIsHidden)
{
    page_container_show(page_test_container, 3, PAGE_ARG_NONE);
    auto *c = qobject_cast<page_container_obj *>(page_test_container);
    c->rec.entries[0].del_on_leave = 1;
    QPointer<QWidget> a = c->rec.entries[0].obj;
    page_container_show(page_test_container, 4, PAGE_ARG_NONE);
    // The entry is emptied during the switch itself, so a later show would build the page anew;
    // the widget's end is checked after the pending events are sent.
    EXPECT_EQ(c->rec.entries[0].obj, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(c->rec.cur_id, 4);
}

TEST_F(PageTest, PageRootsReachTheirContainersByIndex)
{
    QWidget *root = page_root_create(parent);
    // The parent is a plain box, so handing it containers must fail.
    EXPECT_FALSE(page_root_set_containers(parent, &page_test_container, 1)) << "not a page root";
    ASSERT_TRUE(page_root_set_containers(root, &page_test_container, 1));

    // The root has one container, so index 1 is just past the end; a bad index gives null and runs
    // no slot.
    EXPECT_EQ(page_root_show(root, 1, 3, PAGE_ARG_NONE), nullptr);
    EXPECT_EQ(page_root_show(root, -1, 3, PAGE_ARG_NONE), nullptr);
    EXPECT_TRUE(page_log.empty());

    QWidget *shown = page_root_show(root, 0, 3, PAGE_ARG_NONE);
    EXPECT_EQ(shown, page_container_get_current_obj(page_test_container));
    EXPECT_EQ(page_root_show(root, 0, 5, 1), shown) << "a refused request returns the page shown before";

    // Starts non-null, so the null found afterwards proves that a bad index clears the output.
    QWidget *out = parent;
    EXPECT_EQ(page_root_get_current(root, 1, &out), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(page_root_get_current(root, 0, &out), &PAGE_A);
    EXPECT_EQ(out, shown);
}

TEST_F(PageTest, RegistryTakesIdentifiersZeroToThirtyNine)
{
    const page_desc_t low = page_desc_full(0);
    const page_desc_t high = page_desc_full(39);
    const page_desc_t outside = page_desc_full(40);
    EXPECT_TRUE(page_register(&low));
    EXPECT_TRUE(page_register(&high));
    EXPECT_FALSE(page_register(&outside));
    EXPECT_FALSE(page_register(nullptr));
    EXPECT_EQ(page_registry[39], &high);
    // Also drops the pointers to this test's local descriptors before they go out of scope.
    page_registry_init();
    EXPECT_EQ(page_registry[39], nullptr) << "init starts from an empty registry";
    EXPECT_EQ(page_registry[0], nullptr);
    for (const page_desc_t *desc : page_table())
        EXPECT_EQ(page_registry[static_cast<size_t>(desc->id)], desc) << desc->name;
}

TEST_F(PageTest, GotoShowsInTheTopContainer)
{
    const page_desc_t home = page_desc_full(1);
    page_register(&home);
    // page_goto and page_get_current take no container, so the test sets up the program's global
    // root and top container itself.
    app_root = page_root_create(parent);
    const int32_t top_ids[] = {1};
    app_top_container = page_container_create(app_root, top_ids, 1);
    page_root_set_containers(app_root, &app_top_container, 1);

    QWidget *obj = nullptr;
    EXPECT_EQ(page_get_current(&obj), nullptr);
    QWidget *home_obj = page_goto(1, PAGE_ARG_NONE);
    ASSERT_NE(home_obj, nullptr);
    page_log.clear();
    EXPECT_EQ(page_goto(10, 3), home_obj) << "page 10 has no page: the screen stays";
    EXPECT_TRUE(page_log.empty());
    EXPECT_EQ(page_get_current(&obj), &home);
    EXPECT_EQ(obj, home_obj);
    // Both objects belong to the fixture's parent, which TearDown deletes, so the globals are
    // cleared first and do not dangle.
    app_root = nullptr;
    app_top_container = nullptr;
}

} // namespace
