// The network page: the three reads on every show, replies applied to the labels and modes,
// the commands of the three groups and of the SSID list dialog, address checks and the AP
// password rule.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/system/network.h"
#include "app/protocol/msg_type.h"
#include "app/shell/page_table.h"
#include "app/ui/i18n.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"
#include "tests/ui/ink_probe.h"

namespace {

using sent_t = std::vector<std::pair<int, std::string>>;

// Every test starts from a registry that holds just the network page, shown once in its own
// container. Replies go in through network_on_reply, edits through commit and taps through tap;
// results are read back from the named controls and from the recorded frames. Whatever is recorded
// stays until recorder.clear(), so a test clears right before the action whose frames it compares.
class NetworkTest : public ::testing::Test {
protected:
    // The page is registered before the container is built from its id. A failed ASSERT in SetUp
    // makes gtest skip the test body, so a page without its controls fails here and not on a null
    // pointer later.
    void SetUp() override
    {
        page_registry_init();
        page_register(&network_page_desc);
        i18n_init(i18n_lang_pack);
        holder = ui_box_create(window_screen());
        ui_set_box(holder, WINDOW_WIDTH - 225, WINDOW_HEIGHT - 130, 0, UI_OPA_COVER, 0x2125, 0, 0);
        holder->show();
        static constexpr int32_t ids[] = {PAGE_ID_NETWORK};
        container = page_container_create(holder, ids, 1);
        page_container_show(container, PAGE_ID_NETWORK, 0);
        QCoreApplication::processEvents();
        ASSERT_NE(control("dlg"), nullptr);
    }
    // Toasts are direct children of the screen, not of holder, so deleting holder leaves them
    // behind; a toast from one test could then satisfy screen_shows in the next. findChildren
    // returns a finished list, so deleting inside the loop does not disturb it.
    void TearDown() override
    {
        textentry_close();
        delete holder;
        for (QWidget *w : window_screen()->findChildren<QWidget *>(NETWORK_TOAST_NAME, Qt::FindDirectChildrenOnly))
            delete w;
        page_registry_init();
    }
    static void tap(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    // Calls the callback that takes an edited value, with the label naming the field, so tests
    // need no text entry on the screen. The page's own checks still apply: a bad address leaves
    // the label as it was.
    static void commit(QLabel *label, const char *text)
    {
        network_value_done_cb(label, 0xFFFF, 0, nullptr, text);
    }
    // The page's controls, by name.
    QWidget *control(const char *name) const { return find_named(holder, name); }
    QLabel *label(const char *name) const { return find_named<QLabel>(holder, name); }
    // Index 0 is the address, 1 the netmask, 2 the gateway and 3 the DNS server, the order in
    // which the LAN group is written.
    QLabel *lan_value(size_t i) const { return find_named<QLabel>(holder, "lan_values", i); }
    QListWidget *ssid_list() const { return find_named<QListWidget>(holder, "dlg_list"); }
    // Taps a row of the SSID list.
    void tap_ssid(int row) const
    {
        // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
        // coordinates. The row must already be scrolled into view, or the point lies outside the
        // viewport.
        QListWidget *list = ssid_list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // Frames sent: (message type, payload as text).
    sent_t sent() const
    {
        // Holds the frames in sending order. Comparing the whole list also proves that nothing
        // else was sent.
        sent_t out;
        for (const frame_bytes_t &f : recorder.frames())
            out.emplace_back(frame_type(f), frame_text(f));
        return out;
    }
    static std::string text(const QLabel *l) { return l->text().toStdString(); }
    // Labels of the screen's children that show text (the page toasts).
    static bool screen_shows(const char *t)
    {
        // Searches at any depth and skips hidden labels, so a notice that has gone no longer
        // counts.
        for (QLabel *l : window_screen()->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == QString::fromUtf8(t))
                return true;
        return false;
    }

    // Members are constructed before SetUp runs, so the reads sent by the first show are already
    // recorded.
    send_recorder_t recorder;
    QWidget *holder = nullptr;
    QWidget *container = nullptr;
};

} // namespace

TEST_F(NetworkTest, EveryShowHidesTheDialogAndReadsAllSettings)
{
    // A read lists its keys with nothing after the equals sign. The frames are compared in order:
    // LAN, then access point and station names, then Wi-Fi mode and addresses.
    const sent_t reads = {
        {MSG_KV_READ, "ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n"},
        {MSG_KV_READ, "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n"},
        {MSG_KV_READ, "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n"},
    };
    // No clear comes before this: these are the frames of the show in SetUp.
    EXPECT_EQ(sent(), reads);
    EXPECT_TRUE(ui_is_checked(control("ap_check")));
    EXPECT_TRUE(control("ap_panel")->isVisible());
    EXPECT_FALSE(control("wifi_state_button")->isVisible());
    EXPECT_FALSE(lan_value(0)->isEnabled()) << "DHCP is on at first";

    // The button that opens the dialog is hidden in access point mode, so the station mode has to
    // come first.
    network_on_reply("WIFI_MODE", "sta");
    tap(control("wifi_state_button"));
    EXPECT_TRUE(control("dlg")->isVisible());
    // Opening the dialog sends a scan request, which must not be counted among the reads of the
    // second show.
    recorder.clear();
    page_container_show(container, PAGE_ID_NETWORK, 0);
    EXPECT_FALSE(control("dlg")->isVisible());
    EXPECT_EQ(sent(), reads);
}

// The share (0..1) of a check box's indicator whose grey level changes by more than a third
// of the scale between its unchecked and its checked picture: how much of it tells the two
// states apart at a glance.
double indicator_change(QAbstractButton *box)
{
    // The style places the indicator from the widget's rectangle, state and font, which initFrom
    // copies into the option.
    QStyleOptionButton option;
    option.initFrom(box);
    // Radio buttons and check boxes have separate style elements; asking for the wrong one would
    // measure the wrong area.
    const bool round = qobject_cast<QRadioButton *>(box) != nullptr;
    const QRect area = box->style()->subElementRect(
        round ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
    const bool was = box->isChecked();
    box->setChecked(false);
    // grab() paints the widget anew in its present state, so no event pass is needed between
    // setChecked and the picture.
    const QImage off = box->grab().toImage();
    box->setChecked(true);
    const QImage on = box->grab().toImage();
    box->setChecked(was);
    int changed = 0;
    // QRect's bottom and right are the last pixels inside, hence <=. A grey level going from 200
    // to 115 differs by exactly 85 and is not counted; 200 to 114 is.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += std::abs(qGray(on.pixel(x, y)) - qGray(off.pixel(x, y))) > 85;
    // The cast comes before the division, or every share below 1 would become 0. With a 20 by 20
    // indicator, 40 changed pixels give 0.1, which the test below still rejects because it asks
    // for more.
    return double(changed) / (area.width() * area.height());
}

// A checked box or radio can be told from an unchecked one at a glance (a tenth of the
// indicator changes strongly), and the indicators are as large as a line of their text; the
// Wi-Fi state button is shown whole in its row.
TEST_F(NetworkTest, CheckedIndicatorsStandOutAndTheStateButtonShowsWhole)
{
    const program_fonts_t fonts;
    for (QWidget *w : {control("lan_dhcp"), control("sta_dhcp"), control("ap_check"), control("sta_check")}) {
        auto *box = qobject_cast<QAbstractButton *>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_GT(indicator_change(box), 0.1) << box->text().toStdString();
        QStyleOptionButton option;
        option.initFrom(box);
        EXPECT_GE(box->style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, box),
                  QFontMetrics(box->font()).height())
            << box->text().toStdString();
    }
    network_on_reply("WIFI_MODE", "sta");
    // Lets pending layout work finish before the positions of the newly shown button and its
    // picture are checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(control("wifi_state_button")->isVisible());
    EXPECT_TRUE(shown_whole(control("wifi_state_button"), holder));
    EXPECT_TRUE(shown_whole(label("wifi_state_img"), holder));
}

TEST_F(NetworkTest, RepliesFillLabelsModesAndState)
{
    struct case_t {
        const char *key;
        const char *value;
        const char *label;
        const char *shown;
    };
    const case_t cases[] = {
        {"ETH_IP", "192.168.1.20", nullptr, nullptr},
        {"APIP", "10.0.0.1", "ap_ip", "IP: 10.0.0.1"},
        {"DOMAIN", "mixer.local", "ap_url", "URL: http://mixer.local/"},
        {"DOMAIN", "", "ap_url", "URL: "},
        {"AP_SSID", "Stage", "ap_ssid", "Stage"},
        {"STA_SSID", "Venue", "sta_ssid", "Venue"},
        {"AP_KEY", "secret", "ap_pwd", ""},
    };
    for (const case_t &c : cases) {
        network_on_reply(c.key, c.value);
        if (c.label) {
            EXPECT_EQ(text(label(c.label)), c.shown) << c.key;
        }
    }
    EXPECT_EQ(text(lan_value(0)), "192.168.1.20");
    network_on_reply("ETH_DHCP", "off");
    EXPECT_FALSE(ui_is_checked(control("lan_dhcp")));
    EXPECT_TRUE(lan_value(0)->isEnabled());
    network_on_reply("ETH_DHCP", "yes");
    EXPECT_TRUE(ui_is_checked(control("lan_dhcp"))) << "anything but off is on";

    network_on_reply("WIFI_MODE", "sta");
    EXPECT_TRUE(ui_is_checked(control("sta_check")));
    EXPECT_FALSE(ui_is_checked(control("ap_check")));
    EXPECT_TRUE(control("sta_panel")->isVisible());
    EXPECT_TRUE(control("wifi_state_button")->isVisible());
    // The picture is judged by its wifi_up property, so the test does not depend on how it is
    // drawn.
    network_on_reply("WIFI_STATE", "up");
    EXPECT_TRUE(label("wifi_state_img")->property("wifi_up").toBool());
    network_on_reply("WIFI_STATE", "down");
    EXPECT_FALSE(label("wifi_state_img")->property("wifi_up").toBool());
    network_on_reply("WIFI_MODE", "ap");
    EXPECT_TRUE(control("ap_panel")->isVisible());
    EXPECT_FALSE(control("wifi_state_button")->isVisible());
}

TEST_F(NetworkTest, LanAndStationOkSendTheirGroups)
{
    network_on_reply("ETH_DHCP", "off");
    commit(lan_value(0), "192.168.1.20");
    commit(lan_value(1), "255.255.255.0");
    commit(lan_value(2), "192.168.1.1");
    commit(lan_value(3), "192.168.1.300");
    recorder.clear();
    tap(control("lan_ok"));
    EXPECT_EQ(sent(), (sent_t{{MSG_KV_WRITE, "ETH_DHCP=off\nETH_IP=192.168.1.20\nETH_NETMASK=255.255.255.0\n"
                                           "ETH_GATEWAY=192.168.1.1\nETH_DNS=8.8.8.8\n"}}))
        << "an invalid address is dropped and the label keeps its text";

    // Nothing was entered in the station group, so this write shows its starting values. The
    // addresses are sent even while DHCP is on.
    network_on_reply("WIFI_MODE", "sta");
    recorder.clear();
    tap(control("sta_ok"));
    EXPECT_EQ(sent(), (sent_t{{MSG_KV_WRITE, "WIFI_MODE=sta\nWIFI_DHCP=on\nWIFI_IP=0.0.0.0\nWIFI_NETMASK=0.0.0.0\n"
                                           "WIFI_GATEWAY=0.0.0.0\nWIFI_DNS=8.8.8.8\n"}}));
}

TEST_F(NetworkTest, CheckingDhcpResetsTheAddressesAndUncheckingKeepsThem)
{
    network_on_reply("ETH_DHCP", "off");
    commit(lan_value(0), "10.1.1.5");
    tap(control("lan_dhcp"));
    EXPECT_TRUE(ui_is_checked(control("lan_dhcp")));
    // The DNS label is reset as well, although it starts as 8.8.8.8.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(text(lan_value(i)), "0.0.0.0") << i;
        EXPECT_FALSE(lan_value(i)->isEnabled()) << i;
    }
    tap(control("lan_dhcp"));
    EXPECT_FALSE(ui_is_checked(control("lan_dhcp")));
    EXPECT_EQ(text(lan_value(0)), "0.0.0.0");
    EXPECT_TRUE(lan_value(0)->isEnabled());
}

TEST_F(NetworkTest, ApPasswordNeedsEightBytes)
{
    commit(label("ap_ssid"), "Stage");
    struct case_t {
        const char *key;
        bool sent;
    };
    // Seven and eight bytes are the two sides of the limit. The short key goes first, so its
    // refusal cannot be the effect of an earlier accepted one.
    for (const case_t &c : {case_t{"1234567", false}, case_t{"12345678", true}}) {
        commit(label("ap_pwd"), c.key);
        // The label shows one star per byte while the write below carries the key itself, so the
        // typed key is kept apart from the label's text.
        EXPECT_EQ(text(label("ap_pwd")), std::string(std::strlen(c.key), '*'));
        recorder.clear();
        tap(control("ap_ok"));
        if (c.sent) {
            EXPECT_EQ(sent(),
                      (sent_t{{MSG_KV_WRITE, std::string("WIFI_MODE=ap\nAP_SSID=Stage\nAP_KEY=") + c.key + "\n"}}));
        } else {
            EXPECT_TRUE(recorder.frames().empty());
            EXPECT_TRUE(screen_shows("Password must be at least 8 characters!"));
        }
    }
}

TEST_F(NetworkTest, SsidListDialogJoinsTheCheckedNetwork)
{
    network_on_reply("WIFI_MODE", "sta");
    recorder.clear();
    tap(control("wifi_state_button"));
    // Opening the dialog is enough to ask for a scan; its payload is empty.
    EXPECT_EQ(sent(), (sent_t{{MSG_WIFI_SCAN, ""}}));
    // The names are separated by NUL bytes. sizeof also counts the NUL that ends the literal, so
    // 22 - 1 = 21 bytes are passed and "Guest" has no terminator within the given size.
    const char names[] = "Venue\0Backstage\0Guest";
    network_set_ssid_list(names, sizeof names - 1, 3);
    ASSERT_EQ(ssid_list()->count(), 3);
    EXPECT_EQ(ssid_list()->item(2)->text(), QStringLiteral("Guest")) << "the last name ends with the payload";

    recorder.clear();
    tap(control("dlg_ok"));
    EXPECT_TRUE(recorder.frames().empty()) << "no network checked: nothing is sent";
    EXPECT_FALSE(control("dlg")->isVisible());

    tap(control("wifi_state_button"));
    network_set_ssid_list(names, sizeof names - 1, 3);
    // Two rows are tapped one after the other; the write names only Backstage, so the later choice
    // replaces the earlier one.
    tap_ssid(0);
    tap_ssid(1);
    commit(label("dlg_pwd"), "letmein99");
    recorder.clear();
    tap(control("dlg_ok"));
    EXPECT_EQ(sent(), (sent_t{{MSG_KV_WRITE, "WIFI_MODE=sta\nSTA_SSID=Backstage\nSTA_KEY=letmein99\n"}}));
    // The station label takes the new name at once, without waiting for a reply.
    EXPECT_EQ(text(label("sta_ssid")), "Backstage");
    EXPECT_FALSE(control("dlg")->isVisible());

    tap(control("wifi_state_button"));
    // Fills the list again, so that refresh has something to empty.
    network_set_ssid_list(names, sizeof names - 1, 3);
    recorder.clear();
    tap(control("dlg_refresh"));
    EXPECT_EQ(ssid_list()->count(), 0) << "refresh empties the list before the new reply";
    EXPECT_EQ(sent(), (sent_t{{MSG_WIFI_SCAN, ""}}));
    tap(control("dlg_cancel"));
    EXPECT_FALSE(control("dlg")->isVisible());
}

// More networks answer than the list shows: the last one can be brought into view by a finger's
// drag (which checks no row) and by the wheel (which turns no encoder).
TEST_F(NetworkTest, EverySsidCanBeBroughtIntoView)
{
    // Static, so the lambda below can reach it without a capture. It also outlives the test, hence
    // the clear before use.
    static std::vector<uint32_t> encoder_keys;
    encoder_keys.clear();
    window_set_encoder_cb([](uint32_t key) { encoder_keys.push_back(key); });
    network_on_reply("WIFI_MODE", "sta");
    const int count = 40;
    std::string names;
    // Here every name ends with a NUL, the last one too. Names 1 to 9 take 6 bytes each and 10 to
    // 40 take 7, 271 in all, so the size must come from the string and not from strlen.
    for (int i = 1; i <= count; ++i)
        names += "Net " + std::to_string(i) + '\0';
    // The event pass lets the list lay out its rows before their rectangles are asked for.
    const auto open_list = [&] {
        tap(control("wifi_state_button"));
        network_set_ssid_list(names.data(), static_cast<int32_t>(names.size()), count);
        QCoreApplication::processEvents();
    };
    open_list();
    QListWidget *list = ssid_list();
    ASSERT_EQ(list->count(), count);
    QWidget *view = list->viewport();
    const auto last_in_view = [&] { return view->rect().contains(list->visualItemRect(list->item(count - 1))); };
    // Without this, a list tall enough for all rows would pass both loops without a single drag or
    // notch.
    ASSERT_FALSE(last_in_view());

    int drags = 0;
    const QPoint from = view->rect().center();
    // The cap of 100 turns a list that does not scroll into a failure instead of an endless loop.
    // Each drag moves up 120 pixels in 30 steps of 4, which pulls later rows into view.
    while (!last_in_view() && drags < 100) {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int dy = 4; dy <= 120; dy += 4)
            QTest::mouseMove(view, from - QPoint(0, dy));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from - QPoint(0, 120));
        ++drags;
    }
    EXPECT_TRUE(last_in_view()) << drags << " drags";
    // OK sends a write only when a network is checked, so an empty record proves that no drag was
    // taken for a tap.
    recorder.clear();
    tap(control("dlg_ok"));
    EXPECT_TRUE(recorder.frames().empty()) << "the drags checked no network";

    open_list();
    int notches = 0;
    while (!last_in_view() && notches < 100) {
        // An angle delta of 120 is one notch of a common wheel, and a negative one scrolls down.
        // The event goes straight to the viewport.
        QWheelEvent e(QPointF(from), QPointF(view->mapToGlobal(from)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
        ++notches;
    }
    EXPECT_TRUE(last_in_view()) << notches << " notches";
    EXPECT_TRUE(encoder_keys.empty()) << "the wheel over the list turns no encoder";
    // The wheel loop has left the last row in view, which tap_ssid needs. No password was entered,
    // so STA_KEY is written empty.
    tap_ssid(count - 1);
    recorder.clear();
    tap(control("dlg_ok"));
    EXPECT_EQ(sent(), (sent_t{{MSG_KV_WRITE, "WIFI_MODE=sta\nSTA_SSID=Net 40\nSTA_KEY=\n"}}));
    // The callback outlives the fixture, so it is taken out before other tests run.
    window_set_encoder_cb(nullptr);
}

TEST_F(NetworkTest, SavedNoticeLeavesThePageShown)
{
    network_show_saved();
    EXPECT_TRUE(screen_shows("Configuration saved!\nTake effect after reboot!"));
    // Gives any page change queued by the notice the chance to happen before the page is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(control("lan_ok")->isVisible());
}
