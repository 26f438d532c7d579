// Translation runtime: a list of language packs, the current pack and the lookup of texts.
#include "app/ui/i18n.h"

#include <cstring>

#include "app/app.h"
#include "app/model/translator.h"
#include "platform/linux/posix/ini.h"

namespace {

// Chooses one language pack at start and turns English keys into the texts to show. i18n_start
// installs the pack list, reads the stored language, selects its pack and hands i18n_get_text to
// the translator hook. Lookups then work from two shared pointers, the list and the current pack,
// and fall back to the key itself, so a missing row still shows English.
constexpr int32_t I18N_LANG_SIZE = 12;

const i18n_lang_t *const *i18n_packs = nullptr;
const i18n_lang_t *i18n_current = nullptr;

uint8_t i18n_plural_en(int32_t n)
{
    return n == 1 || n == -1 ? I18N_PLURAL_ONE : I18N_PLURAL_OTHER;
}

uint8_t i18n_plural_zh(int32_t)
{
    return I18N_PLURAL_OTHER;
}

// The first row of table for key with a text, or NULL.
const char *i18n_lookup(const i18n_phrase_t *table, const char *key)
{
    // The search runs up to the row with a NULL key. A row without a text is passed over, so a
    // later row with the same key can still supply one.
    for (const i18n_phrase_t *row = table; row->key; ++row) {
        if (row->text && std::strcmp(row->key, key) == 0)
            return row->text;
    }
    return nullptr;
}

} // namespace

const i18n_lang_t i18n_lang_en = {"en", nullptr, {}, i18n_plural_en};
const i18n_lang_t i18n_lang_zh_cn = {"zh-cn", i18n_zh_cn_singulars, {}, i18n_plural_zh};
const i18n_lang_t *const i18n_lang_pack[3] = {&i18n_lang_en, &i18n_lang_zh_cn, nullptr};

int32_t i18n_init(const i18n_lang_t *const *packs)
{
    if (!packs || !packs[0])
        return -1;
    i18n_packs = packs;
    i18n_current = packs[0];
    return 0;
}

int32_t i18n_set_locale(const char *locale)
{
    if (!i18n_packs || !locale)
        return -1;
    for (const i18n_lang_t *const *p = i18n_packs; *p; ++p) {
        if (std::strcmp((*p)->locale_name, locale) == 0) {
            i18n_current = *p;
            return 0;
        }
    }
    return -1;
}

const char *i18n_get_text(const char *key)
{
    if (!key || !i18n_current)
        return key;
    const i18n_phrase_t *table = i18n_current->singulars;
    // A pack without a table borrows the default pack's. The default itself has nothing to borrow,
    // so with English current the key comes back unsearched.
    if (!table && i18n_current != i18n_packs[0])
        table = i18n_packs[0]->singulars;
    const char *text = table ? i18n_lookup(table, key) : nullptr;
    return text ? text : key;
}

void i18n_start()
{
    i18n_init(i18n_lang_pack);
    char lang[I18N_LANG_SIZE];
    ini_read_lang(lang, sizeof lang);
    // A language without a pack changes nothing here: the first pack, made current by i18n_init,
    // stays.
    i18n_set_locale(lang);
    app_lang_en = std::strcmp(lang, "en") == 0;
    const translator_t translator{.get_text = i18n_get_text};
    translator_install(&translator);
}
