// Device list: one discovery over the namespace's own adapter answered by a responder in this
// test, running beside the main loop, with Connect, Demo and re-opening. Broadcasts are sent
// only when the sole broadcast-capable adapter is the private namespace's lan0 (private_lan.h).
// A list longer than the dialog shows, scrolled, with a search that sends nothing. A search on
// loopback beside a peer that sends junk, and one that finds nobody; rows whose names are too
// wide or not one line; a Connect that gets no answer.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/base/app_timer.h"
#include "app/dialogs/devlist.h"
#include "app/model/param_store.h"
#include "app/protocol/frame.h"
#include "app/protocol/link.h"
#include "app/protocol/link_events.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/notices.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/shell/shell_core.h"
#include "app/ui/overlay.h"
#include "app/ui/ui_scroll.h"
#include "app/ui/ui_util.h"
#include "app/watchdog.h"
#include "app/widgets/button.h"
#include "app/widgets/fit_label.h"
#include "platform/linux/posix/plat.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"
#include "tests/support/core_reset.h"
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

// The list holds more rows than it shows: every row can be brought into view by the wheel
// (which then turns no encoder), by a finger's drag (which taps no row) and by the bar, with a
// few devices and with a full table. The dialog's search sends nothing here and finds nobody;
// the rows go in after it, as a search puts them.
class DevlistScroll : public ::testing::Test {
protected:
    void SetUp() override
    {
        devlist_search_start = [] { return -1; };
        sync_link_send = [](const uint8_t *, int32_t) {};
    }
    void TearDown() override
    {
        devlist_search_start = discovery_start;
        window_set_encoder_cb(nullptr);
        sync_cancel_all();
        sync_link_send = link_send;
    }
};

std::vector<uint32_t> devlist_encoder_keys;

void devlist_record_encoder(uint32_t key)
{
    devlist_encoder_keys.push_back(key);
}

// True when the whole row lies in the visible part of the list.
bool row_in_view(QScrollArea *area, QWidget *row)
{
    const QRect r(row->mapTo(area->viewport(), QPoint(0, 0)), row->size());
    return area->viewport()->rect().contains(r);
}

void wheel_over(QWidget *w, int angle)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The row under the middle of the list's visible part.
QWidget *row_at_middle(QScrollArea *area)
{
    QWidget *w = area->viewport()->childAt(area->viewport()->rect().center());
    while (w && !w->property("devlist_ip").isValid())
        w = w->parentWidget();
    return w;
}

// A finger pressed on the middle of row that moves dy pixels on the screen, 4 px at a time, and
// lifts. The moves go to the row that took the press, wherever it has moved meanwhile.
void drag(QWidget *row, int dy)
{
    const QPoint from = row->mapToGlobal(row->rect().center());
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    const int step = dy < 0 ? -4 : 4;
    for (int d = step; std::abs(d) < std::abs(dy); d += step)
        QTest::mouseMove(row, row->mapFromGlobal(from + QPoint(0, d)));
    QTest::mouseMove(row, row->mapFromGlobal(from + QPoint(0, dy)));
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(from + QPoint(0, dy)));
}

TEST_F(DevlistScroll, EveryRowCanBeBroughtIntoViewByTheWheelADragAndTheBar)
{
    devlist_encoder_keys.clear();
    window_set_encoder_cb(devlist_record_encoder);
    for (const int32_t count : {6, DISCOVERY_MAX_DEVICES}) {
        SCOPED_TRACE(count);
        devlist_open();
        ASSERT_TRUE(QTest::qWaitFor([] { return devlist_is_searching(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([] { return !devlist_is_searching(); }, 3000));
        std::vector<devlist_entry_t> table(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            table[static_cast<size_t>(i)].ip = htonl(0x0A630000u + static_cast<uint32_t>(i));
            std::snprintf(table[static_cast<size_t>(i)].name, DISCOVERY_NAME_SIZE, "Mixer %d", i + 1);
        }
        devlist_add_rows(table);
        QWidget *dlg = devlist_dialog();
        ASSERT_NE(dlg, nullptr);
        auto *area = dlg->findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const std::vector<QWidget *> all = rows(dlg);
        ASSERT_EQ(all.size(), static_cast<size_t>(count));
        QWidget *first = all.front();
        QWidget *last = all.back();
        EXPECT_EQ(QString::fromUtf8(table.back().name), last->findChild<QLabel *>()->text());
        QScrollBar *bar = area->verticalScrollBar();
        EXPECT_TRUE(row_in_view(area, first));
        EXPECT_FALSE(row_in_view(area, last));

        // The bar: its range covers every row.
        EXPECT_EQ(bar->maximum(), last->geometry().bottom() + 1 - area->viewport()->height());
        bar->setValue(bar->maximum());
        EXPECT_TRUE(row_in_view(area, last));
        bar->setValue(0);

        // The wheel, turned towards the user over the rows.
        int notches = 0;
        while (!row_in_view(area, last) && notches < 1000) {
            wheel_over(row_at_middle(area), -120);
            ++notches;
        }
        EXPECT_TRUE(row_in_view(area, last)) << notches << " notches";
        EXPECT_TRUE(devlist_encoder_keys.empty()) << "the wheel over the list turns no encoder";
        wheel_over(row_at_middle(area), -120);
        EXPECT_TRUE(devlist_encoder_keys.empty()) << "not even at the list's end";
        wheel_over(row_at_middle(area), 120);
        EXPECT_LT(bar->value(), bar->maximum()) << "and back up";
        bar->setValue(0);

        // Drags: a finger pulls the rows up, 150 px at a time.
        int drags = 0;
        while (!row_in_view(area, last) && drags < 1000) {
            QWidget *row = row_at_middle(area);
            ASSERT_NE(row, nullptr);
            drag(row, -150);
            ++drags;
        }
        EXPECT_TRUE(row_in_view(area, last)) << drags << " drags";
        // A short drag that ends on the row it began on: the list follows the finger beyond the
        // dead zone, and the row is not tapped.
        QWidget *pulled = row_at_middle(area);
        ASSERT_NE(pulled, nullptr);
        const int32_t at_end = bar->value();
        drag(pulled, 16);
        EXPECT_EQ(bar->value(), at_end - (16 - UI_SCROLL_DRAG_LIMIT));
        for (QWidget *r : rows(dlg))
            EXPECT_FALSE(ui_is_checked(r)) << "a drag taps no row";

        // A finger that stays within the dead zone still taps the row.
        QWidget *row = row_at_middle(area);
        ASSERT_NE(row, nullptr);
        const int32_t value = bar->value();
        QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
        QTest::mouseMove(row, row->rect().center() + QPoint(0, 5));
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center() + QPoint(0, 5));
        EXPECT_TRUE(ui_is_checked(row));
        EXPECT_EQ(bar->value(), value);
        EXPECT_FALSE(area->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == area)
            << "the keypad stays with the window";

        QTest::mouseClick(dialog_button(dlg, "Demo"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return !devlist_is_open(); }, 1000));
    }
}

// A search on a socket of the test's own on loopback (nothing is broadcast): the mixers' replies
// and a peer's junk are sent to it from loopback addresses.
class DevlistLoopbackSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_port = 0;
        devlist_search_start = [] {
            const int sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = inet_addr("127.0.0.1");
            socklen_t len = sizeof a;
            if (sock < 0 || bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
                getsockname(sock, reinterpret_cast<sockaddr *>(&a), &len) != 0)
                return -1;
            search_port = a.sin_port;
            return sock;
        };
        sync_link_send = [](const uint8_t *, int32_t) {};
    }
    void TearDown() override
    {
        if (QWidget *dlg = devlist_dialog()) {
            QTest::mouseClick(dialog_button(dlg, "Demo"), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([] { return !devlist_is_open(); }, 1000));
        }
        devlist_search_start = discovery_start;
        sync_cancel_all();
        sync_link_send = link_send;
    }

    // Sends a datagram from a loopback address to the search's socket.
    static void send_to_search(const char *from, const bytes &datagram)
    {
        const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        src.sin_addr.s_addr = inet_addr(from);
        bind(s, reinterpret_cast<sockaddr *>(&src), sizeof src);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        to.sin_port = search_port;
        sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        close(s);
    }

    static QLabel *status(QWidget *dlg) { return dlg->findChild<QLabel *>(DEVLIST_STATUS_NAME); }

    // Opens the list and waits until its search has begun.
    static void open_searching(QWidget **dlg)
    {
        devlist_open();
        *dlg = devlist_dialog();
        ASSERT_NE(*dlg, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([] { return devlist_is_searching(); }, 3000));
    }

    static inline std::atomic<uint16_t> search_port{0};
};

// A peer that sends anything every 100 ms beside a mixer that answers at once: the search
// still ends within its bound and lists the mixer. The list says meanwhile that it searches.
TEST_F(DevlistLoopbackSearch, AChatteringPeerDoesNotHideTheMixer)
{
    QWidget *dlg = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_searching(&dlg));
    QElapsedTimer since_requests;
    since_requests.start();
    ASSERT_NE(status(dlg), nullptr);
    EXPECT_TRUE(status(dlg)->isVisible());
    EXPECT_EQ(status(dlg)->text().toStdString(), "Searching...");

    send_to_search("127.0.0.2", reply("Desk"));
    std::atomic<bool> chatter{true};
    std::thread peer([&chatter] {
        const bytes junk = {0x80, 0x04, 0x06, 0x00};
        for (int i = 0; i < 100 && chatter.load(); ++i) {
            send_to_search("127.0.0.3", junk);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const bool listed = QTest::qWaitFor([dlg] { return !rows(dlg).empty(); }, DEVLIST_SEARCH_MAX_MS + 1000);
    const qint64 took = since_requests.elapsed();
    chatter.store(false);
    peer.join();
    ASSERT_TRUE(listed) << "the junk kept the search going";
    EXPECT_LE(took, DEVLIST_SEARCH_MAX_MS + 200);
    EXPECT_FALSE(devlist_is_searching());
    const std::vector<QWidget *> found = rows(dlg);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->property("devlist_ip").toUInt(), ip("127.0.0.2"));
    EXPECT_FALSE(status(dlg)->isVisible()) << "the rows found replace the search's line";
}

// Mixers that keep answering, a new one every 100 ms: the search still ends within its bound
// and lists those that answered by then.
TEST_F(DevlistLoopbackSearch, MixersThatKeepComingEndWithinTheBound)
{
    QWidget *dlg = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_searching(&dlg));
    QElapsedTimer since_requests;
    since_requests.start();
    std::atomic<bool> answering{true};
    std::thread mixers([&answering] {
        for (int i = 0; i < 100 && answering.load(); ++i) {
            const std::string from = "127.0.1." + std::to_string(i + 1);
            send_to_search(from.c_str(), reply("Mixer " + std::to_string(i + 1)));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const bool ended = QTest::qWaitFor([] { return !devlist_is_searching(); }, DEVLIST_SEARCH_MAX_MS + 1000);
    const qint64 took = since_requests.elapsed();
    answering.store(false);
    mixers.join();
    ASSERT_TRUE(ended) << "new mixers kept the search going";
    // The bound, and a few of the main loop's turns of a loaded machine (the suite runs one test
    // per core).
    constexpr qint64 SLACK_MS = 500;
    EXPECT_LE(took, DEVLIST_SEARCH_MAX_MS + SLACK_MS);
    const size_t listed = rows(dlg).size();
    EXPECT_GE(listed, 10u) << "the mixers that answered in time are listed";
    EXPECT_LE(listed, static_cast<size_t>((DEVLIST_SEARCH_MAX_MS + SLACK_MS) / 100 + 1));
}

// A search that finds nobody says so; Refresh searches again and says that too.
TEST_F(DevlistLoopbackSearch, ASearchThatFindsNobodySaysSo)
{
    QWidget *dlg = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_searching(&dlg));
    ASSERT_TRUE(QTest::qWaitFor([] { return !devlist_is_searching(); }, DEVLIST_SEARCH_MAX_MS + 1000));
    EXPECT_TRUE(rows(dlg).empty());
    EXPECT_TRUE(status(dlg)->isVisible());
    EXPECT_EQ(status(dlg)->text().toStdString(), "No mixer found");
    QTest::mouseClick(dialog_button(dlg, "Refresh"), Qt::LeftButton);
    EXPECT_EQ(status(dlg)->text().toStdString(), "Searching...");
    EXPECT_TRUE(status(dlg)->isVisible());
}

// Rows of a search that sends nothing, filled as a search fills them.
class DevlistRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        devlist_search_start = [] { return -1; };
        sync_link_send = [](const uint8_t *, int32_t) {};
        devlist_open();
        dlg = devlist_dialog();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([] { return devlist_is_searching(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([] { return !devlist_is_searching(); }, 3000));
    }
    void TearDown() override
    {
        if (devlist_dialog()) {
            QTest::mouseClick(dialog_button(devlist_dialog(), "Demo"), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([] { return !devlist_is_open(); }, 1000));
        }
        devlist_search_start = discovery_start;
        sync_cancel_all();
        sync_link_send = link_send;
    }

    void add(std::vector<std::pair<const char *, std::string>> devices)
    {
        std::vector<devlist_entry_t> table;
        for (const auto &[addr, name] : devices) {
            devlist_entry_t e{ip(addr), {}};
            std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
            table.push_back(e);
        }
        devlist_add_rows(table);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QWidget *dlg = nullptr;
};

// Every row shows its whole address however long the name: a name too wide for the row ends
// with an ellipsis; a name is one line, its control characters shown as spaces, its text never
// read as markup.
TEST_F(DevlistRows, EveryRowShowsItsWholeAddressOnOneLine)
{
    const std::string wide(31, 'W');
    add({{"10.77.0.21", wide},
         {"10.77.0.22", wide},
         {"10.77.0.23", "Stage\nLeft\tB\x1b"},
         {"10.77.0.24", "<b>FOH</b>"},
         {"10.77.0.25", "Desk"}});
    const std::vector<QWidget *> found = rows(dlg);
    ASSERT_EQ(found.size(), 5u);
    struct shown_t {
        std::string name;
        std::string addr;
    };
    std::vector<shown_t> shown;
    for (QWidget *row : found) {
        const auto labels = row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 2);
        QLabel *name = labels[0];
        QLabel *addr = labels[1];
        SCOPED_TRACE(addr->text().toStdString());
        EXPECT_GE(addr->width(), addr->sizeHint().width()) << "the address is not cut";
        EXPECT_TRUE(row->contentsRect().contains(addr->geometry())) << "the address lies within its row";
        EXPECT_LT(name->geometry().right(), addr->geometry().left()) << "the name ends before the address";
        EXPECT_LT(name->sizeHint().height(), 2 * QFontMetrics(name->font()).lineSpacing()) << "one line";
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        shown.push_back({fit_label_shown_text(name).toStdString(), addr->text().toStdString()});
    }
    EXPECT_NE(shown[0].name, wide);
    EXPECT_EQ(shown[0].name.substr(shown[0].name.size() - 3), "\u2026") << "a name too wide ends with an ellipsis";
    EXPECT_EQ(shown[0].addr, "(10.77.0.21)");
    EXPECT_EQ(shown[1].addr, "(10.77.0.22)");
    EXPECT_EQ(shown[2].name, "Stage Left B ");
    EXPECT_EQ(shown[3].name, "<b>FOH</b>");
    EXPECT_EQ(shown[4].name, "Desk");
    EXPECT_EQ(shown[4].addr, "(10.77.0.25)");
    EXPECT_LE(found[4]->findChildren<QLabel *>()[1]->geometry().left() -
                  found[4]->findChildren<QLabel *>()[0]->geometry().right(),
              8)
        << "a short name keeps its address right after it";
}

uint32_t fake_now = 0;

// Connect to a listed mixer that has gone: the dialog closes, and once the link's limit has
// passed without an answer a notice says so, without taking the taps meant for the page; the
// link goes on asking, and the mixer that comes back brings it up.
TEST_F(DevlistRows, AConnectThatGetsNoAnswerIsTold)
{
    fake_now = 100000;
    plat_tick_set_source([] { return fake_now; });
    const app_notices_t notices{.notice = shell_notice};
    app_notices_install(&notices);
    static std::vector<uint8_t> icons;
    icons.clear();
    const link_events_t events{.state_changed = [](uint8_t online) { icons.push_back(online); },
                               .discovery_open = devlist_is_open};
    link_events_install(&events);
    toast_hide();

    add({{"127.0.0.9", "Gone"}});
    const std::vector<QWidget *> found = rows(dlg);
    ASSERT_EQ(found.size(), 1u);
    QTest::mouseClick(found[0], Qt::LeftButton);
    QTest::mouseClick(dialog_button(dlg, "Connect"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !devlist_is_open(); }, 1000));
    EXPECT_EQ(link_target_ip.load(), ip("127.0.0.9"));

    // The watchdog's runs, one a second, the first 100 ms after the Connect.
    fake_now += 100;
    for (int run = 0; run < 5; ++run, fake_now += 1000) {
        app_link_watchdog_cb(nullptr);
        EXPECT_EQ(find_shown_toast(window_get()), nullptr) << "not before the link's limit, run " << run;
    }
    app_link_watchdog_cb(nullptr);
    QLabel *toast = find_shown_toast(window_get());
    ASSERT_NE(toast, nullptr) << "told at the first run past the limit";
    EXPECT_EQ(toast->text().toStdString(), "The mixer did not answer.\nStill trying to connect.");
    QWidget *holder = toast;
    while (holder->parentWidget() != window_get())
        holder = holder->parentWidget();
    EXPECT_TRUE(holder->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the page below still takes taps";
    toast_hide();
    fake_now += 1000;
    app_link_watchdog_cb(nullptr);
    EXPECT_EQ(find_shown_toast(window_get()), nullptr) << "told once";

    EXPECT_EQ(link_target_ip.load(), ip("127.0.0.9")) << "the link goes on asking";
    app_link_alive = 1;
    app_link_tick = fake_now;
    fake_now += 1000;
    app_link_watchdog_cb(nullptr);
    EXPECT_EQ(icons, std::vector<uint8_t>{1}) << "the mixer back at that address is connected";

    link_target_ip.store(0);
    app_link_alive = 0;
    core_reset();
    app_timers_clear();
    plat_tick_set_source(nullptr);
}

} // namespace
