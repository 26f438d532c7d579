// Translation of the user interface's texts: English keys, an English and a Simplified
// Chinese language pack, chosen once at start from the settings file.
#pragma once

#include <array>
#include <cstdint>

struct i18n_phrase_t {
    const char *key;  // the English text
    const char *text; // its translation
};

constexpr int32_t I18N_PLURAL_CATEGORIES = 6; // zero, one, two, few, many, other
constexpr uint8_t I18N_PLURAL_ONE = 1;
constexpr uint8_t I18N_PLURAL_OTHER = 5;

struct i18n_lang_t {
    const char *locale_name;
    const i18n_phrase_t *singulars; // NULL when the keys are the texts
    std::array<const i18n_phrase_t *, I18N_PLURAL_CATEGORIES> plurals;
    uint8_t (*plural_fn)(int32_t n);
};

constexpr int32_t I18N_ZH_CN_COUNT = 214;

// The Chinese rows, ended by a pair of two NULLs: the 204 of the mixer's screen, then this
// program's own (the settings file's write error, the factory reset the mixer did not confirm,
// a scene-file transfer, call or save the mixer's lock stopped, the device list's search, a mixer
// that did not answer the Connect).
extern const i18n_phrase_t i18n_zh_cn_singulars[I18N_ZH_CN_COUNT + 1];
extern const i18n_lang_t i18n_lang_en;
extern const i18n_lang_t i18n_lang_zh_cn;
// {English, Chinese, NULL}; the first pack is the default.
extern const i18n_lang_t *const i18n_lang_pack[3];

// -1 when packs or packs[0] is NULL; otherwise packs[0] becomes current and 0 is returned.
int32_t i18n_init(const i18n_lang_t *const *packs);
// Makes current the first pack named exactly locale; -1 (nothing changed) when there is none.
int32_t i18n_set_locale(const char *locale);
// The text to show for key; key itself when there is no translation. NULL only for NULL.
const char *i18n_get_text(const char *key);

// Start-up: both packs, the language of the settings file (LANG), and the core's
// translation hook.
void i18n_start();
