// Translation: the Chinese table (size, order, exact rows, formats), the lookup rules of the
// runtime, locale switching and the start-up from the settings file.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/model/translator.h"
#include "app/ui/i18n.h"
#include "platform/linux/posix/ini.h"

namespace {

// The current locale, the settings path and app_lang_en outlive a test, so TearDown puts them
// back. Initialising with i18n_lang_pack makes English current, which is where each test starts.
class I18nTest : public ::testing::Test {
protected:
    void SetUp() override { i18n_init(i18n_lang_pack); }
    void TearDown() override
    {
        i18n_init(i18n_lang_pack);
        // The start-up test points this path into a temporary directory that is gone by now.
        ini_set_path(nullptr);
        app_lang_en = 1;
    }
};

// The printf conversions of a text, in order ("%s", "%d", "%u" ...).
std::vector<std::string> conversions(const char *text)
{
    std::vector<std::string> out;
    // Flags, width, precision and the length letters l and h are kept in the result: "%-3d" yields
    // "%-3d" and "%ld" yields "%ld". An escaped "%%" is read as a pair and left out, so its second
    // sign does not start a conversion.
    for (const char *p = text; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        std::string conv = "%";
        while (*p && std::string_view("-+ #0123456789.lh").find(*p) != std::string_view::npos)
            conv += *p++;
        // The text ended inside a conversion. p already stands on the terminator, and the loop's
        // own increment would step past it.
        if (!*p)
            break;
        conv += *p;
        if (conv != "%%")
            out.push_back(conv);
    }
    return out;
}

bool utf8_valid(const char *s)
{
    // QString replaces malformed bytes with U+FFFD, so finding that character means the text did
    // not decode.
    return !QString::fromUtf8(s).contains(QChar::ReplacementCharacter);
}

} // namespace

TEST_F(I18nTest, TableHas214UniqueRowsEndedByNulls)
{
    int count = 0;
    std::set<std::string> keys;
    // The table carries no length; the row with the null key ends the walk. The rows stand at 0 to
    // 213 and the end row at 214.
    for (const i18n_phrase_t *row = i18n_zh_cn_singulars; row->key; ++row) {
        // This one is an ASSERT because the next checks read through the pointer.
        ASSERT_NE(row->text, nullptr) << row->key;
        EXPECT_NE(row->text[0], '\0') << row->key;
        EXPECT_TRUE(utf8_valid(row->text)) << row->key;
        // insert reports false in second when the key is already in the set.
        EXPECT_TRUE(keys.insert(row->key).second) << "duplicate key " << row->key;
        ++count;
    }
    EXPECT_EQ(count, I18N_ZH_CN_COUNT);
    EXPECT_EQ(count, 214);
    EXPECT_EQ(i18n_zh_cn_singulars[214].text, nullptr);
    // Keys checked at fixed indexes pin the order: a row inserted or moved ahead of them shifts
    // them and fails here.
    EXPECT_STREQ(i18n_zh_cn_singulars[210].key, "SAVE SCENE STOPPED: MIXER LOCKED!");
    EXPECT_STREQ(i18n_zh_cn_singulars[213].key, "The mixer did not answer.\nStill trying to connect.");
    EXPECT_STREQ(i18n_zh_cn_singulars[0].key, "Local Scene");
    EXPECT_STREQ(i18n_zh_cn_singulars[203].key, "LOCK MIX1-6");
    EXPECT_STREQ(i18n_zh_cn_singulars[204].key, "Language not saved: the settings file cannot be written.");
    EXPECT_STREQ(i18n_zh_cn_singulars[206].key, "CLOSE");
    EXPECT_STREQ(i18n_zh_cn_singulars[208].key, "EXPORT SCENE STOPPED: MIXER LOCKED!");
    EXPECT_EQ(count, 214);
    EXPECT_EQ(i18n_zh_cn_singulars[214].text, nullptr);
    EXPECT_STREQ(i18n_zh_cn_singulars[210].key, "SAVE SCENE STOPPED: MIXER LOCKED!");
    EXPECT_STREQ(i18n_zh_cn_singulars[213].key, "The mixer did not answer.\nStill trying to connect.");
    EXPECT_STREQ(i18n_zh_cn_singulars[47].key, "Phone: %s");
}

TEST_F(I18nTest, FormatRowsKeepTheirConversions)
{
    int formats = 0;
    for (const i18n_phrase_t *row = i18n_zh_cn_singulars; row->key; ++row) {
        const std::vector<std::string> conv = conversions(row->key);
        // Callers pass the translated text to printf with the arguments meant for the key. A
        // conversion missing, changed or in another order would read the wrong argument.
        EXPECT_EQ(conversions(row->text), conv) << row->key;
        formats += conv.empty() ? 0 : 1;
    }
    // These are the nine rows with a conversion that the next test lists with their exact texts.
    EXPECT_EQ(formats, 9);
}

TEST_F(I18nTest, TellingRowsAreExact)
{
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    // Several keys may share one text, as Solo, SOLO and PHONES do, and a row may repeat its key,
    // as the two password rows do.
    const std::pair<const char *, const char *> rows[] = {
        {"Phone: %s", "监听: %s"},
        {"Factory reset in progress...\nPlease wait for a few seconds.(%u)", "正在恢复出厂设置.\n请稍候...(%u)"},
        {"CALLING SCENE %d...", "调用场景%d..."},
        {"SAVING TO SCENE %d...", "保存到场景%d..."},
        {"IMPORT TO SCENE %d...", "导入到场景%d..."},
        {"EXPORT FROM SCENE %d...", "从场景%d导出..."},
        {"Name:%s", "通道名:%s"},
        {"Frequency\n%s", "频率\n%s"},
        {"Volume\n%s", "音量\n%s"},
        {"New Password:", "New Password:"},
        {"Confirm Password:", "Confirm Password:"},
        {"Solo", "监听"},
        {"SOLO", "监听"},
        {"PHONES", "监听"},
        {"IN1", "通道1"},
        {"Player", "U盘播放"},
        {"BUTTER\nWORTH", "巴特沃斯"},
        {"Device List:", "设备列表"},
        {"LOCK MIX1-6", "锁定 MIX1-6"},
        {"Searching...", "正在搜索..."},
        {"No mixer found", "未找到调音台"},
        {"The mixer did not answer.\nStill trying to connect.", "调音台没有应答.\n仍在尝试连接."},
    };
    for (const auto &[key, text] : rows)
        EXPECT_STREQ(i18n_get_text(key), text) << key;
}

TEST_F(I18nTest, ChineseFallsBackToTheKey)
{
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    EXPECT_STREQ(i18n_get_text("SOLO"), "监听");
    EXPECT_STREQ(i18n_get_text("Solo"), "监听");
    EXPECT_STREQ(i18n_get_text("solo"), "solo") << "keys are case-sensitive";
    const char *enter = "ENTER";
    // EXPECT_EQ compares the addresses here, so the caller must get its own pointer back and not a
    // copy of the text.
    EXPECT_EQ(i18n_get_text(enter), enter) << "a missing key shows the key itself";
    EXPECT_EQ(i18n_get_text(nullptr), nullptr);

    char buf[64];
    // Uses the translation as the format, the way a caller would: the %d has to survive in the
    // Chinese text to take the 3.
    std::snprintf(buf, sizeof buf, i18n_get_text("CALLING SCENE %d..."), 3);
    EXPECT_STREQ(buf, "调用场景3...");
}

TEST_F(I18nTest, EnglishReturnsEveryKeyItself)
{
    ASSERT_EQ(i18n_set_locale("en"), 0);
    // Again a comparison of pointers: under English the lookup hands back the key it was given,
    // even for keys that have a Chinese row.
    for (const i18n_phrase_t *row = i18n_zh_cn_singulars; row->key; ++row)
        EXPECT_EQ(i18n_get_text(row->key), row->key);
    EXPECT_STREQ(i18n_get_text("Name:%s"), "Name:%s");
}

TEST_F(I18nTest, SwitchingLocales)
{
    ASSERT_EQ(i18n_set_locale("zh-cn"), 0);
    EXPECT_STREQ(i18n_get_text("OK"), "确定");
    EXPECT_EQ(i18n_set_locale("EN"), -1) << "names are compared exactly";
    EXPECT_EQ(i18n_set_locale("zh"), -1);
    EXPECT_EQ(i18n_set_locale(nullptr), -1);
    EXPECT_STREQ(i18n_get_text("OK"), "确定") << "a refused locale changes nothing";
    EXPECT_EQ(i18n_set_locale("en"), 0);
    EXPECT_STREQ(i18n_get_text("OK"), "OK");
}

TEST_F(I18nTest, InitRefusesMissingPacks)
{
    EXPECT_EQ(i18n_init(nullptr), -1);
    // A list that begins with its null end mark holds no pack and is refused like a missing list.
    const i18n_lang_t *const none[] = {nullptr};
    EXPECT_EQ(i18n_init(none), -1);
    EXPECT_EQ(i18n_init(i18n_lang_pack), 0);
    EXPECT_STREQ(i18n_get_text("OK"), "OK") << "the first pack is current after init";
}

TEST_F(I18nTest, PackWithoutTableUsesTheDefaultPacksTable)
{
    // The first pack is the default, so Chinese stands first here. English has no table of its own
    // and borrows that one: "OK" stays Chinese after the switch, while "ENTER" has no row and
    // comes back as the key.
    const i18n_lang_t *const packs[] = {&i18n_lang_zh_cn, &i18n_lang_en, nullptr};
    ASSERT_EQ(i18n_init(packs), 0);
    EXPECT_STREQ(i18n_get_text("OK"), "确定");
    ASSERT_EQ(i18n_set_locale("en"), 0);
    EXPECT_STREQ(i18n_get_text("OK"), "确定");
    EXPECT_STREQ(i18n_get_text("ENTER"), "ENTER");
}

TEST_F(I18nTest, PluralCategories)
{
    struct row_t {
        int32_t n;
        uint8_t en, zh;
    };
    // English puts 1 and -1 in one category and the other tested numbers in a second; Chinese
    // gives the same category for all five.
    for (const row_t &row : {row_t{1, 1, 5}, row_t{-1, 1, 5}, row_t{0, 5, 5}, row_t{2, 5, 5}, row_t{11, 5, 5}}) {
        EXPECT_EQ(i18n_lang_en.plural_fn(row.n), row.en) << row.n;
        EXPECT_EQ(i18n_lang_zh_cn.plural_fn(row.n), row.zh) << row.n;
    }
    for (const i18n_phrase_t *p : i18n_lang_zh_cn.plurals)
        EXPECT_EQ(p, nullptr);
}

TEST_F(I18nTest, StartReadsTheLanguageFromTheSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QDir(dir.path()).filePath("nativecfg.ini").toStdString();
    struct row_t {
        const char *lang; // nullptr: no LANG line
        const char *ok_text;
        uint8_t lang_en;
    };
    // Only "en" or a missing line sets app_lang_en to 1. "EN" and "fr" give 0, yet the text
    // remains English, because names are matched exactly and an unknown one does not change the
    // locale.
    const row_t rows[] = {{"zh-cn", "确定", 0}, {"en", "OK", 1}, {"EN", "OK", 0}, {"fr", "OK", 0}, {nullptr, "OK", 1}};
    for (const row_t &row : rows) {
        {
            // The inner block closes the stream at its end, so the file is fully written before
            // the start-up reads it.
            std::ofstream ini(path);
            ini << "[app]\nDEBUG=no\n";
            if (row.lang)
                ini << "LANG=" << row.lang << "\n";
        }
        ini_set_path(path.c_str());
        // Removes the translator installed for the row before, so the text checked below comes
        // from this row's start.
        translator_install(nullptr);
        i18n_start();
        EXPECT_STREQ(translator_text("OK"), row.ok_text) << (row.lang ? row.lang : "(none)");
        EXPECT_EQ(app_lang_en, row.lang_en) << (row.lang ? row.lang : "(none)");
    }
}
