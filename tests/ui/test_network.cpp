// The network page: the three reads on every show, replies applied to the labels and modes,
// the commands of the three groups and of the SSID list dialog, address checks and the AP
// password rule.
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/system/network.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/sync.h"
#include "app/shell/page_table.h"
#include "app/ui/i18n.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"
#include "platform/linux/window.h"
#include "tests/ui/ink_probe.h"

namespace {

std::vector<std::pair<int, std::string>> sent;
void record(const uint8_t *bytes, int32_t length)
{
    if (length >= 5)
        sent.emplace_back(bytes[2], std::string(reinterpret_cast<const char *>(bytes + 3), bytes[1] - 3));
}
using sent_t = std::vector<std::pair<int, std::string>>;

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_send = sync_link_send;
        sync_link_send = record;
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
        ASSERT_NE(network_rec, nullptr);
        rec = network_rec;
    }
    void TearDown() override
    {
        textentry_close();
        delete holder;
        for (QWidget *w : window_screen()->findChildren<QWidget *>(NETWORK_TOAST_NAME, Qt::FindDirectChildrenOnly))
            delete w;
        page_registry_init();
        sync_link_send = saved_send;
    }
    static void tap(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    static void commit(QLabel *label, const char *text)
    {
        network_value_done_cb(label, 0xFFFF, 0, network_rec, text);
    }
    static std::string text(const QLabel *l) { return l->text().toStdString(); }
    // Labels of the screen's children that show text (the page toasts).
    static bool screen_shows(const char *t)
    {
        for (QLabel *l : window_screen()->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == QString::fromUtf8(t))
                return true;
        return false;
    }

    void (*saved_send)(const uint8_t *, int32_t) = nullptr;
    QWidget *holder = nullptr;
    QWidget *container = nullptr;
    network_t *rec = nullptr;
};

} // namespace

TEST_F(NetworkTest, EveryShowHidesTheDialogAndReadsAllSettings)
{
    const sent_t reads = {
        {MSG_KV_READ, "ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n"},
        {MSG_KV_READ, "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n"},
        {MSG_KV_READ, "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n"},
    };
    EXPECT_EQ(sent, reads);
    EXPECT_TRUE(ui_is_checked(rec->ap_check));
    EXPECT_TRUE(rec->ap_panel->isVisible());
    EXPECT_FALSE(rec->wifi_state_button->isVisible());
    EXPECT_FALSE(rec->lan_values[0]->isEnabled()) << "DHCP is on at first";

    network_on_reply("WIFI_MODE", "sta");
    tap(rec->wifi_state_button);
    EXPECT_TRUE(rec->dlg->isVisible());
    sent.clear();
    page_container_show(container, PAGE_ID_NETWORK, 0);
    EXPECT_FALSE(rec->dlg->isVisible());
    EXPECT_EQ(sent, reads);
}

// The share (0..1) of a check box's indicator whose grey level changes by more than a third
// of the scale between its unchecked and its checked picture: how much of it tells the two
// states apart at a glance.
double indicator_change(QAbstractButton *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const bool round = qobject_cast<QRadioButton *>(box) != nullptr;
    const QRect area = box->style()->subElementRect(
        round ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
    const bool was = box->isChecked();
    box->setChecked(false);
    const QImage off = box->grab().toImage();
    box->setChecked(true);
    const QImage on = box->grab().toImage();
    box->setChecked(was);
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += std::abs(qGray(on.pixel(x, y)) - qGray(off.pixel(x, y))) > 85;
    return double(changed) / (area.width() * area.height());
}

// A checked box or radio can be told from an unchecked one at a glance (a tenth of the
// indicator changes strongly), and the indicators are as large as a line of their text; the
// Wi-Fi state button is shown whole in its row.
TEST_F(NetworkTest, CheckedIndicatorsStandOutAndTheStateButtonShowsWhole)
{
    const program_fonts_t fonts;
    for (QWidget *w : {rec->lan_dhcp, rec->sta_dhcp, rec->ap_check, rec->sta_check}) {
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
    QCoreApplication::processEvents();
    ASSERT_TRUE(rec->wifi_state_button->isVisible());
    EXPECT_TRUE(shown_whole(rec->wifi_state_button, holder));
    EXPECT_TRUE(shown_whole(rec->wifi_state_img, holder));
}

TEST_F(NetworkTest, RepliesFillLabelsModesAndState)
{
    struct case_t {
        const char *key;
        const char *value;
        QLabel *network_t::*label;
        const char *shown;
    };
    const case_t cases[] = {
        {"ETH_IP", "192.168.1.20", nullptr, nullptr},
        {"APIP", "10.0.0.1", &network_t::ap_ip, "IP: 10.0.0.1"},
        {"DOMAIN", "mixer.local", &network_t::ap_url, "URL: http://mixer.local/"},
        {"DOMAIN", "", &network_t::ap_url, "URL: "},
        {"AP_SSID", "Stage", &network_t::ap_ssid, "Stage"},
        {"STA_SSID", "Venue", &network_t::sta_ssid, "Venue"},
        {"AP_KEY", "secret", &network_t::ap_pwd, ""},
    };
    for (const case_t &c : cases) {
        network_on_reply(c.key, c.value);
        if (c.label) {
            EXPECT_EQ(text(rec->*c.label), c.shown) << c.key;
        }
    }
    EXPECT_EQ(text(rec->lan_values[0]), "192.168.1.20");
    network_on_reply("ETH_DHCP", "off");
    EXPECT_FALSE(ui_is_checked(rec->lan_dhcp));
    EXPECT_TRUE(rec->lan_values[0]->isEnabled());
    network_on_reply("ETH_DHCP", "yes");
    EXPECT_TRUE(ui_is_checked(rec->lan_dhcp)) << "anything but off is on";

    network_on_reply("WIFI_MODE", "sta");
    EXPECT_TRUE(ui_is_checked(rec->sta_check));
    EXPECT_FALSE(ui_is_checked(rec->ap_check));
    EXPECT_TRUE(rec->sta_panel->isVisible());
    EXPECT_TRUE(rec->wifi_state_button->isVisible());
    network_on_reply("WIFI_STATE", "up");
    EXPECT_TRUE(rec->wifi_state_img->property("wifi_up").toBool());
    network_on_reply("WIFI_STATE", "down");
    EXPECT_FALSE(rec->wifi_state_img->property("wifi_up").toBool());
    network_on_reply("WIFI_MODE", "ap");
    EXPECT_TRUE(rec->ap_panel->isVisible());
    EXPECT_FALSE(rec->wifi_state_button->isVisible());
}

TEST_F(NetworkTest, LanAndStationOkSendTheirGroups)
{
    network_on_reply("ETH_DHCP", "off");
    commit(rec->lan_values[0], "192.168.1.20");
    commit(rec->lan_values[1], "255.255.255.0");
    commit(rec->lan_values[2], "192.168.1.1");
    commit(rec->lan_values[3], "192.168.1.300");
    sent.clear();
    tap(rec->lan_ok);
    EXPECT_EQ(sent, (sent_t{{MSG_KV_WRITE, "ETH_DHCP=off\nETH_IP=192.168.1.20\nETH_NETMASK=255.255.255.0\n"
                                           "ETH_GATEWAY=192.168.1.1\nETH_DNS=8.8.8.8\n"}}))
        << "an invalid address is dropped and the label keeps its text";

    network_on_reply("WIFI_MODE", "sta");
    sent.clear();
    tap(rec->sta_ok);
    EXPECT_EQ(sent, (sent_t{{MSG_KV_WRITE, "WIFI_MODE=sta\nWIFI_DHCP=on\nWIFI_IP=0.0.0.0\nWIFI_NETMASK=0.0.0.0\n"
                                           "WIFI_GATEWAY=0.0.0.0\nWIFI_DNS=8.8.8.8\n"}}));
}

TEST_F(NetworkTest, CheckingDhcpResetsTheAddressesAndUncheckingKeepsThem)
{
    network_on_reply("ETH_DHCP", "off");
    commit(rec->lan_values[0], "10.1.1.5");
    tap(rec->lan_dhcp);
    EXPECT_TRUE(ui_is_checked(rec->lan_dhcp));
    for (QLabel *l : rec->lan_values) {
        EXPECT_EQ(text(l), "0.0.0.0");
        EXPECT_FALSE(l->isEnabled());
    }
    tap(rec->lan_dhcp);
    EXPECT_FALSE(ui_is_checked(rec->lan_dhcp));
    EXPECT_EQ(text(rec->lan_values[0]), "0.0.0.0");
    EXPECT_TRUE(rec->lan_values[0]->isEnabled());
}

TEST_F(NetworkTest, ApPasswordNeedsEightBytes)
{
    commit(rec->ap_ssid, "Stage");
    struct case_t {
        const char *key;
        bool sent;
    };
    for (const case_t &c : {case_t{"1234567", false}, case_t{"12345678", true}}) {
        commit(rec->ap_pwd, c.key);
        EXPECT_EQ(text(rec->ap_pwd), std::string(std::strlen(c.key), '*'));
        sent.clear();
        tap(rec->ap_ok);
        if (c.sent) {
            EXPECT_EQ(sent, (sent_t{{MSG_KV_WRITE, std::string("WIFI_MODE=ap\nAP_SSID=Stage\nAP_KEY=") + c.key + "\n"}}));
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(screen_shows("Password must be at least 8 characters!"));
        }
    }
}

TEST_F(NetworkTest, SsidListDialogJoinsTheCheckedNetwork)
{
    network_on_reply("WIFI_MODE", "sta");
    sent.clear();
    tap(rec->wifi_state_button);
    EXPECT_EQ(sent, (sent_t{{MSG_WIFI_SCAN, ""}}));
    const char names[] = "Venue\0Backstage\0Guest";
    network_set_ssid_list(names, sizeof names - 1, 3);
    ASSERT_EQ(rec->dlg_list->count(), 3);
    EXPECT_EQ(rec->dlg_list->item(2)->text(), QStringLiteral("Guest")) << "the last name ends with the payload";

    sent.clear();
    tap(rec->dlg_ok);
    EXPECT_TRUE(sent.empty()) << "no network checked: nothing is sent";
    EXPECT_FALSE(rec->dlg->isVisible());

    tap(rec->wifi_state_button);
    network_set_ssid_list(names, sizeof names - 1, 3);
    network_ssid_clicked_cb(rec, rec->dlg_list->item(0));
    network_ssid_clicked_cb(rec, rec->dlg_list->item(1));
    commit(rec->dlg_pwd, "letmein99");
    sent.clear();
    tap(rec->dlg_ok);
    EXPECT_EQ(sent, (sent_t{{MSG_KV_WRITE, "WIFI_MODE=sta\nSTA_SSID=Backstage\nSTA_KEY=letmein99\n"}}));
    EXPECT_EQ(text(rec->sta_ssid), "Backstage");
    EXPECT_FALSE(rec->dlg->isVisible());

    tap(rec->wifi_state_button);
    network_set_ssid_list(names, sizeof names - 1, 3);
    sent.clear();
    tap(rec->dlg_refresh);
    EXPECT_EQ(rec->dlg_list->count(), 0) << "refresh empties the list before the new reply";
    EXPECT_EQ(sent, (sent_t{{MSG_WIFI_SCAN, ""}}));
    tap(rec->dlg_cancel);
    EXPECT_FALSE(rec->dlg->isVisible());
}

TEST_F(NetworkTest, SavedNoticeLeavesThePageShown)
{
    network_show_saved();
    EXPECT_TRUE(screen_shows("Configuration saved!\nTake effect after reboot!"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rec->lan_ok->isVisible());
}
