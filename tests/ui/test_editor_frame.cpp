// The editors' frame with the program's own editors in it: a tap on the frame's channel title
// reaches the input editor, and a name stored in any of the four editors shows in the frame's
// title at once. The program's pages as start-up installs them, offline.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/pages/mixing/edit_cont_internal.h"
#include "app/pages/mixing/edit_dca_internal.h"
#include "app/pages/mixing/edit_efx_internal.h"
#include "app/pages/mixing/edit_input_internal.h"
#include "app/pages/mixing/edit_output_internal.h"
#include "app/ui/nav.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "tests/support/ui_fixture.h"
#include "tests/ui/user_steps.h"

namespace {

class EditorFrameTest : public program_pages_test_t {
protected:

    // The editor of a channel on screen, as a tap on a strip's name opens it.
    static QWidget *open_editor(uint8_t type, uint8_t index)
    {
        page_open_chan_editor(type, index);
        QCoreApplication::processEvents();
        return shown_leaf_page();
    }
    // The frame around the editor on screen, or nullptr.
    static edit_cont_t *frame() { return user_steps::editor_frame(); }
    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
};

TEST_F(EditorFrameTest, TitleTapShowsTheInputSelectionOfTheInputEditor)
{
    auto *rec = page_record_get<edit_input_t>(open_editor(CHAN_TYPE_INPUT, 2));
    ASSERT_NE(rec, nullptr);
    child_group_select(rec->pager, rec->view_peq);
    ASSERT_EQ(child_group_get_visible(rec->pager), rec->view_peq);
    ASSERT_NE(frame(), nullptr);
    tap(frame()->title_btn);
    EXPECT_EQ(child_group_get_visible(rec->pager), rec->view_input);
}

TEST_F(EditorFrameTest, ANameStoredInAnEditorShowsInTheFrameTitle)
{
    struct case_t {
        const char *name;
        uint8_t type;
        uint8_t index;
        std::function<void(QWidget *page, const char *text)> rename;
    };
    const case_t cases[] = {
        {"input", CHAN_TYPE_INPUT, 4,
         [](QWidget *page, const char *text) {
             edit_input_rename_done_cb(nullptr, 0xFFFF, 0, page_record_get<edit_input_t>(page), text);
         }},
        {"bus", CHAN_TYPE_BUS, 1,
         [](QWidget *page, const char *text) {
             edit_output_rename_done_cb(nullptr, 0xFFFF, 0, page_record_get<edit_output_t>(page), text);
         }},
        {"effect return", CHAN_TYPE_FX, 1,
         [](QWidget *page, const char *text) {
             edit_efx_rename_done_cb(nullptr, 0xFFFF, 0, page_record_get<edit_efx_t>(page), text);
         }},
        {"DCA", CHAN_TYPE_DCA, 0,
         [](QWidget *page, const char *text) {
             auto *rec = page_record_get<edit_dca_t>(page);
             edit_dca_rename_done_cb(rec->dca_btns[0], 0xFFFF, 0, rec, text);
         }},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *page = open_editor(c.type, c.index);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(frame(), nullptr);
        c.rename(page, "Renamed");
        EXPECT_EQ(frame()->name_label->text().toStdString(), "Renamed");
    }
}

} // namespace
