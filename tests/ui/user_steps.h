// A user's steps on the program's own pages, as the page tests take them: taps on the tabs,
// the link icon, a strip's name, the main label, a DCA's edit button and the editor's close
// button, and closing the device list through its Demo button; with the strips page and the
// editors' frame on screen.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/pages/mixing/brief_channel.h"
#include "app/pages/mixing/edit_cont_internal.h"
#include "app/pages/mixing/home.h"
#include "app/ui/nav.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/strip.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"

namespace user_steps {

inline void tap(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Closes the device list through its Demo button before its search starts (nothing is
// broadcast).
inline void close_devlist()
{
    for (button_t *b : window_screen()->findChildren<button_t *>())
        if (std::string(button_get_text(b)) == "Demo")
            emit b->short_clicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The strips page on screen, or nullptr.
inline brief_channel_t *strips_page() { return page_record_get<brief_channel_t>(shown_leaf_page()); }

// The editors' frame on screen, or nullptr.
inline edit_cont_t *editor_frame()
{
    QWidget *home = nullptr;
    page_get_current(&home);
    QWidget *obj = nullptr;
    if (home)
        page_root_get_current(home, 0, &obj);
    return page_record_get<edit_cont_t>(obj);
}

inline void tap_tab(int32_t i) { tap(brief_cont_get_tab(i)); }

inline void tap_link_icon()
{
    tap(app_root->findChild<QWidget *>(BRIEF_CONT_WIFI_BTN_NAME));
    close_devlist();
}

inline void tap_strip_name(int32_t pos)
{
    brief_channel_t *rec = strips_page();
    ASSERT_NE(rec, nullptr);
    tap(ovstrip_get_name_btn(rec->strips[static_cast<size_t>(pos)]));
}

inline void tap_main_label()
{
    brief_channel_t *rec = strips_page();
    ASSERT_NE(rec, nullptr);
    tap(rec->main_label);
}

inline void tap_dca_edit(int32_t dca)
{
    brief_channel_t *rec = strips_page();
    ASSERT_NE(rec, nullptr);
    tap(strip_get_enter_btn(rec->dca_strips[static_cast<size_t>(dca)]));
}

inline void close_editor()
{
    edit_cont_t *rec = editor_frame();
    ASSERT_NE(rec, nullptr);
    tap(rec->close_btn);
}

}
