// Language of every screen: the screen tour in Simplified Chinese, with switches both on and
// off, shows no English text that the translation table translates (but the navigation bar's,
// which stay English); and the check itself.
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/navbar.h"
#include "app/pages/system/signal.h"
#include "platform/linux/window.h"
#include "tools/ui_review/screen_texts.h"
#include "tools/ui_review/screen_tour.h"

TEST(ScreenTexts, NoScreenShowsATranslatedKeyInEnglish)
{
    ASSERT_NE(window_get(), nullptr);
    screen_tour_begin("zh-cn");
    // The generator and DCA2 on, the other DCAs off: both texts of the ON/OFF switches show.
    param_set_quiet(SIGNAL_ID_ON, 1);
    param_set_quiet(param_id(CHAN_TYPE_DCA, 1, DCA_CODE_ON), 1);
    for (const screen_tour_stop_t &stop : screen_tour_stops()) {
        screen_tour_show(stop);
        for (const screen_untranslated_t &u : screen_untranslated(window_get()))
            ADD_FAILURE() << stop.name << ": \"" << u.text << "\" (key \"" << u.key << "\") on " << u.path;
        screen_tour_leave(stop);
    }
    screen_tour_end();
}

TEST(ScreenTexts, FindsKeysShownInEnglish)
{
    struct case_t {
        const char *text;
        const char *key; // "" for a text that is not flagged
    };
    const case_t cases[] = {
        {"OFF", "OFF"},
        {"VOL:", "VOL:"},
        {"Frequency\n1kHz", "Frequency\n%s"},
        {"CALLING SCENE 12...", "CALLING SCENE %d..."},
        {"CALLING SCENE x...", ""},
        {"关", ""},
        {"频率\n1kHz", ""},
        {"New Password:", ""}, // translated to itself
        {"DIGI", ""},          // a channel's built-in name
        {"LEFT", ""},          // not in the table
        {"", ""},
    };
    for (const case_t &c : cases)
        EXPECT_EQ(screen_untranslated_key(QString::fromUtf8(c.text)), c.key) << c.text;

    QWidget top;
    auto *shown = new QLabel(QStringLiteral("CLEAR"), &top);
    auto *hidden = new QLabel(QStringLiteral("PARAM"), &top);
    auto *combo = new QComboBox(&top);
    combo->addItems({QStringLiteral("CH1"), QStringLiteral("Player")});
    navbar_create(&top); // "MEDIA" and "SYSTEM" in English on every screen
    auto *kind = new QLabel(QStringLiteral("INPUT"), &top); // the channel editors' kind label stays English
    kind->setObjectName(QString::fromLatin1(EDIT_CONT_KIND_LABEL_NAME));
    hidden->hide();
    top.show();
    const std::vector<screen_untranslated_t> found = screen_untranslated(&top);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].widget, shown);
    EXPECT_EQ(found[0].key, "CLEAR");
    EXPECT_EQ(found[1].widget, combo);
    EXPECT_EQ(found[1].key, "Player");
}
