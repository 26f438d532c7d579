// Check of the language a screen shows: with a language other than English, no visible text
// may still be an English key of the translation table that has a translation of its own (a
// text shown without passing through the lookup). A key that is a printf format ("Volume\n%s")
// matches every text it formats to. Channel names are names, shown as they stand: a text that
// is a channel's built-in name ("DIGI") is not counted, nor the navigation bar, whose texts are
// the same on every screen, nor the channel editors' kind label, which stays in English.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

struct screen_untranslated_t {
    const QWidget *widget; // the widget that shows the text
    std::string path;      // the widget's path, as screen_widget_path gives it
    std::string text;      // the text shown
    std::string key;       // the table's key it shows untranslated
};

// Every visible text under root (labels, buttons, drop-down lists' items) that shows a key of
// the translation table in English.
std::vector<screen_untranslated_t> screen_untranslated(const QWidget *root);
// The table's key that text shows untranslated, or empty when it shows none.
std::string screen_untranslated_key(const QString &text);
