// Shared by the scene page and scene transfer tests: a recorder of the frames sent, a fake
// mixer that answers scene-transfer requests through the dispatcher, an injected tick, and
// the scene page built in a container of its own.
#pragma once

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/pages/system/scene_xfer.h"
#include "app/pages/system/set_scene.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/frame.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/request.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/res.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"

namespace scene_test {

using bytes = std::vector<uint8_t>;

inline uint32_t now = 0;
inline std::vector<bytes> sent;
inline std::deque<bytes> replies;
inline bool mixer_answers = true;

inline uint32_t tick()
{
    return now;
}

inline bytes frame(uint8_t type, const bytes &payload)
{
    uint8_t buf[300] = {};
    const int32_t n = frame_build(buf, sizeof buf, type, payload.data(), static_cast<uint8_t>(payload.size()));
    return bytes(buf, buf + n);
}

// The value the fake mixer holds for parameter id.
inline uint16_t mixer_value(int32_t id)
{
    return static_cast<uint16_t>(id * 7 + 1);
}

// Queues the fake mixer's answer to a transfer request f (nothing for other frames).
inline void answer(const bytes &f)
{
    if (!mixer_answers || f.size() < 6)
        return;
    const bytes p(f.begin() + 3, f.end() - 2);
    switch (f[2]) {
    case MSG_XFER_DATA_READ: {
        bytes r = p;
        const int32_t start = p[2] << 8 | p[3];
        for (int32_t i = 0; i < p[1]; ++i) {
            r.push_back(static_cast<uint8_t>(mixer_value(start + i) >> 8));
            r.push_back(static_cast<uint8_t>(mixer_value(start + i)));
        }
        replies.push_back(frame(f[2], r));
        break;
    }
    case MSG_XFER_TEXT_READ: {
        bytes r = p;
        const std::string t = "T" + std::to_string(p[1]);
        r.insert(r.end(), t.begin(), t.end());
        replies.push_back(frame(f[2], r));
        break;
    }
    case MSG_XFER_NAME_READ: {
        bytes r = {p[0]};
        const std::string t = "Stage \"A\"";
        r.insert(r.end(), t.begin(), t.end());
        replies.push_back(frame(f[2], r));
        break;
    }
    case MSG_XFER_DATA_WRITE:
        replies.push_back(frame(f[2], bytes(p.begin(), p.begin() + 4)));
        break;
    case MSG_XFER_TEXT_WRITE:
        replies.push_back(frame(f[2], bytes(p.begin(), p.begin() + 2)));
        break;
    case MSG_XFER_NAME_WRITE:
    case MSG_XFER_COMMIT:
        replies.push_back(frame(f[2], bytes{p[0]}));
        break;
    default:
        break;
    }
}

// Records a sent frame and queues the fake mixer's answer to transfer requests.
inline void record(const uint8_t *b, int32_t n)
{
    sent.emplace_back(b, b + n);
    answer(sent.back());
}

// Hands the queued answers to the dispatcher, one frame at a time.
inline void deliver()
{
    while (!replies.empty()) {
        const bytes r = replies.front();
        replies.pop_front();
        sync_dispatch_frame(r.data(), static_cast<int32_t>(r.size()), now);
    }
}

inline std::vector<bytes> sent_of(uint8_t type)
{
    std::vector<bytes> out;
    for (const bytes &f : sent)
        if (f[2] == type)
            out.push_back(f);
    return out;
}

// The visible toast's text, "" when none.
inline std::string toast_text()
{
    for (QLabel *l : window_get()->findChildren<QLabel *>())
        if (l->isVisible() && l->parentWidget() && l->parentWidget()->parentWidget() == window_get())
            return l->text().toStdString();
    return "";
}

struct scene_fixture : ::testing::Test {
    QWidget *container = nullptr;

    void SetUp() override
    {
        res_fonts_init();
        if (!busy_overlay)
            busy_create();
        now = 500000;
        plat_tick_set_source(tick);
        sent.clear();
        replies.clear();
        mixer_answers = true;
        sync_link_send = record;
        scene_xfer_done = 0;
        scene_xfer_num = 0;
        scene_call_num = scene_save_num = 0;
        scene_call_ok = scene_save_ok = 0;
        toast_hide();
        page_register(&set_scene_page_desc);
        const int32_t ids[] = {PAGE_ID_SET_SCENE};
        container = page_container_create(window_screen(), ids, 1);
        container->setGeometry(window_screen()->rect());
        container->show();
        page_container_show(container, PAGE_ID_SET_SCENE, PAGE_ARG_NONE);
        ASSERT_NE(set_scene_rec(), nullptr);
    }
    void TearDown() override
    {
        delete set_scene_result_timer();
        set_scene_popup_hide_cb();
        delete container;
        toast_hide();
        sync_link_send = link_send_ignored;
        plat_tick_set_source(nullptr);
    }
    static void link_send_ignored(const uint8_t *, int32_t) {}
};

} // namespace scene_test
