// Device list: one discovery over the namespace's own adapter answered by a responder in this
// test, running beside the main loop, with Connect, Demo and re-opening. Broadcasts are sent
// only when the sole broadcast-capable adapter is the private namespace's lan0 (private_lan.h).
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/devlist.h"
#include "app/model/param_store.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/sync.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "platform/linux/window.h"
#include "tests/support/private_lan.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes reply(const std::string &name, uint16_t code = MSG_DEVICE_CODE, uint8_t type = MSG_DEVICE_TYPE,
            uint8_t msg = MSG_DEVICE_INFO)
{
    bytes p = {0, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), type, 0};
    p.insert(p.end(), name.begin(), name.end());
    uint8_t buf[300] = {};
    const int32_t n = frame_build(buf, sizeof buf, msg, p.data(), static_cast<uint8_t>(p.size()));
    return bytes(buf, buf + n);
}

uint32_t ip(const char *text)
{
    return inet_addr(text);
}

using DevlistDiscovery = private_lan_t;

// Answers one identity request on the link's port with scripted replies from given sources.
struct responder_t {
    struct answer_t {
        const char *from;
        bytes frame;
    };
    int sock = -1;
    std::thread thread;
    std::atomic<int> requests{0};

    explicit responder_t(std::vector<answer_t> answers)
    {
        sock = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(link_udp_port);
        bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof a);
        thread = std::thread([this, answers] {
            // Other tests of the run may send to this port on loopback (the local-engine
            // heartbeat): only an identity request is answered.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            uint8_t buf[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd pfd{sock, POLLIN, 0};
                if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                    return;
                len = sizeof from;
                const ssize_t n = recvfrom(sock, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
                if (n == 6 && bytes(buf, buf + 6) == bytes{0x80, 0x04, 0x00, 0x00, 0x25, 0x68})
                    break;
            }
            ++requests;
            for (const answer_t &ans : answers) {
                const int s = socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in src{};
                src.sin_family = AF_INET;
                src.sin_addr.s_addr = inet_addr(ans.from);
                bind(s, reinterpret_cast<sockaddr *>(&src), sizeof src);
                sendto(s, ans.frame.data(), ans.frame.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
                close(s);
            }
        });
    }
    ~responder_t()
    {
        thread.join();
        close(sock);
    }
};

QWidget *devlist_dialog()
{
    for (QWidget *w : window_screen()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->text() == "Device List:")
                return w;
    return nullptr;
}

button_t *dialog_button(QWidget *dlg, const char *text)
{
    for (button_t *b : dlg->findChildren<button_t *>())
        if (std::string(button_get_text(b)) == text)
            return b;
    return nullptr;
}

std::vector<QWidget *> rows(QWidget *dlg)
{
    std::vector<QWidget *> out;
    for (QWidget *w : dlg->findChildren<QWidget *>())
        if (w->property("devlist_ip").isValid())
            out.push_back(w);
    return out;
}

TEST_F(DevlistDiscovery, FindsConnectsAndWorksOffline)
{
    sync_link_send = [](const uint8_t *, int32_t) {};
    link_target_ip.store(ip("10.1.1.1"));
    param_request(5);

    responder_t mixer({{"127.0.0.2", reply("Desk")},
                       {"127.0.0.2", reply("Again")},
                       {"127.0.0.3", reply("unnamed")},
                       {"127.0.0.4", reply("")},
                       {"127.0.0.5", reply("Alien", 0xE002)}});
    devlist_open();
    EXPECT_TRUE(devlist_is_open());
    EXPECT_EQ(link_target_ip.load(), 0u) << "opening drops the target";
    EXPECT_EQ(sync_read_any, 0) << "and the pending traffic";
    QWidget *dlg = devlist_dialog();
    ASSERT_NE(dlg, nullptr);
    // The discovery runs beside the main loop: the screen answers while the replies come in,
    // and the list fills once they are collected.
    ASSERT_TRUE(QTest::qWaitFor([] { return devlist_is_searching(); }, 3000));
    EXPECT_TRUE(rows(dlg).empty());
    bool answered = false;
    QTimer::singleShot(0, dlg, [&answered] { answered = devlist_is_searching(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows(dlg).empty(); }, 3000));
    EXPECT_TRUE(answered) << "the main loop ran while the discovery collected its replies";
    EXPECT_FALSE(devlist_is_searching());
    EXPECT_EQ(mixer.requests.load(), 1);
    const auto found = rows(dlg);
    ASSERT_EQ(found.size(), 3u);
    std::vector<std::string> texts;
    for (QWidget *r : found) {
        std::string t;
        for (QLabel *l : r->findChildren<QLabel *>())
            t += (t.empty() ? "" : " ") + l->text().toStdString();
        texts.push_back(t);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Desk (127.0.0.2)", "Vellanto (127.0.0.3)", "127.0.0.4"}));

    QTest::mouseClick(dialog_button(dlg, "Connect"), Qt::LeftButton);
    EXPECT_EQ(link_target_ip.load(), 0u) << "Connect without a chosen row does nothing";
    QTest::mouseClick(found[1], Qt::LeftButton);
    QTest::mouseClick(found[0], Qt::LeftButton);
    QTest::mouseClick(found[0], Qt::LeftButton);
    EXPECT_TRUE(ui_is_checked(found[0])) << "a row stays checked when tapped again";
    EXPECT_FALSE(ui_is_checked(found[1])) << "one row at most is checked";
    devlist_open();
    EXPECT_EQ(rows(dlg).size(), 3u) << "re-opening raises and keeps the rows";
    QTest::mouseClick(found[0], Qt::LeftButton);
    QTest::mouseClick(dialog_button(dlg, "Connect"), Qt::LeftButton);
    EXPECT_EQ(link_target_ip.load(), ip("127.0.0.2"));
    EXPECT_NE(sync_read_any, 0) << "a full read starts";
    ASSERT_TRUE(QTest::qWaitFor([] { return !devlist_is_open(); }, 1000));

    devlist_open();
    ASSERT_TRUE(devlist_is_open());
    QTest::mouseClick(dialog_button(devlist_dialog(), "Refresh"), Qt::LeftButton);
    EXPECT_TRUE(devlist_is_searching()) << "the tap returns while the discovery goes on";
    QTest::mouseClick(dialog_button(devlist_dialog(), "Demo"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !devlist_is_open(); }, 1000));
    EXPECT_FALSE(devlist_is_searching()) << "the discovery ended with the dialog";
    EXPECT_EQ(link_target_ip.load(), 0u);
    sync_cancel_all();
    sync_link_send = link_send;
}

} // namespace
