// Texts a screen shows in English although the translation table translates them.
#include "tools/ui_review/screen_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>

#include <cstring>
#include <set>
#include <utility>

#include "app/model/chan.h"
#include "app/model/param_desc.h"
#include "app/pages/mixing/edit_cont.h"
#include "app/pages/mixing/navbar.h"
#include "app/ui/i18n.h"
#include "tools/ui_review/screen_check.h"

namespace {

// A key of the table with a translation of its own, and the texts it stands for.
struct screen_key_t {
    std::string key;
    QRegularExpression pattern; // the key with each printf conversion as a wildcard
};

QRegularExpression screen_key_pattern(const char *key)
{
    static const QRegularExpression conversion(QStringLiteral("%[-+ #0-9.lh]*([sdu])"));
    const QString text = QString::fromUtf8(key);
    QString pattern;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = conversion.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(text.mid(from, m.capturedStart() - from));
        pattern += m.captured(1) == QStringLiteral("s") ? QStringLiteral(".*") : QStringLiteral("-?[0-9]+");
        from = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(from));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

const std::vector<screen_key_t> &screen_keys()
{
    static const std::vector<screen_key_t> keys = [] {
        std::vector<screen_key_t> out;
        for (const i18n_phrase_t *row = i18n_zh_cn_singulars; row->key; ++row)
            if (row->text && std::strcmp(row->key, row->text) != 0)
                out.push_back({row->key, screen_key_pattern(row->key)});
        return out;
    }();
    return keys;
}

// The built-in names of every channel.
const std::set<QString> &screen_channel_names()
{
    static const std::set<QString> names = [] {
        // Each channel type and its number of channels.
        constexpr std::pair<uint8_t, uint8_t> types[] = {
            {CHAN_TYPE_INPUT, 26}, {CHAN_TYPE_FX, 2}, {CHAN_TYPE_BUS, 10}, {CHAN_TYPE_DCA, 4}};
        std::set<QString> out;
        for (const auto &[type, count] : types)
            for (uint8_t index = 0; index < count; ++index)
                out.insert(QString::fromUtf8(chan_default_name(type, index)));
        return out;
    }();
    return names;
}

// The texts a widget shows: a label's or a button's text, a drop-down list's options.
std::vector<QString> screen_widget_texts(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return {label->text()};
    if (const auto *btn = qobject_cast<const QAbstractButton *>(w))
        return {btn->text()};
    std::vector<QString> out;
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i));
    return out;
}

// Texts that stay in English on every screen: the navigation bar's and the channel editors'
// kind label.
bool screen_stays_english(const QWidget *w)
{
    if (w->objectName() == QLatin1String(EDIT_CONT_KIND_LABEL_NAME))
        return true;
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<const navbar_obj_t *>(p))
            return true;
    return false;
}

} // namespace

std::string screen_untranslated_key(const QString &text)
{
    if (text.isEmpty() || screen_channel_names().count(text))
        return {};
    for (const screen_key_t &k : screen_keys())
        if (k.pattern.match(text).hasMatch())
            return k.key;
    return {};
}

std::vector<screen_untranslated_t> screen_untranslated(const QWidget *root)
{
    std::vector<screen_untranslated_t> out;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || screen_stays_english(w))
            continue;
        for (const QString &text : screen_widget_texts(w)) {
            const std::string key = screen_untranslated_key(text);
            if (!key.empty())
                out.push_back({w, screen_widget_path(w), text.toStdString(), key});
        }
    }
    return out;
}
