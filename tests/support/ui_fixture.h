// What the page and editor tests set up alike: the root the shell builds and its removal, the
// model's parameter changes handed to the page on top, a fixture for the editor views and one
// for the program's whole page tree.
#pragma once

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>

#include "app/ui/page.h"
#include "tests/support/frames.h"

// The model's parameter and channel-name changes handed to the page shown on top, as start-up
// installs them.
inline constexpr auto top_page_param_changed = page_top_forward<&page_desc_t::param_changed, uint16_t, uint16_t, uint8_t>;
inline constexpr auto top_page_chan_name_changed = page_top_forward<&page_desc_t::chan_name_changed, int32_t, const char *>;

// The page at the third level of the page tree (inside brief_cont or edit_cont, inside home):
// the page shown by container 0 of the page that container 0 of the top page shows; NULL when a
// level has no page.
QWidget *shown_leaf_page();

// The events posted so far handled, and the widgets deleted later deleted.
void ui_settle();
// A frame as the link hands it over, through the dispatcher, and then the events it posted.
void ui_receive(const frame_bytes_t &frame);

// Deletes the app root (with the page tree in it) and the busy overlay that ui_root_create
// built, and empties the page registry.
void ui_root_destroy();

// The model's tables at their start values (descriptors, layers, factory defaults, nothing
// pending) and a page box the size of the window's screen for the views under test, not yet
// shown, deleted after each test.
class editor_test_t : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QWidget *page = nullptr;
};

// The program's pages and the core's hooks into them as start-up installs them, on the model's
// start values (factory defaults, layer 0 on screen and on the panel), the layer view of layer 0
// shown; the root deleted and the core reset after each test.
class program_pages_test_t : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
};
