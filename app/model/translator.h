// Translation of the texts the model writes (effect types, their parameters, filter types)
// and of the core's notices: the user interface installs its lookup at start. Until then, and
// with an empty slot, a key stands for itself.
#pragma once

struct translator_t {
    // The text of an English key in the current language.
    const char *(*get_text)(const char *key) = nullptr;
};

// Copies the record; nullptr removes the lookup.
void translator_install(const translator_t *translator);
// The translated text of a key, or the key itself while no lookup is installed.
const char *translator_text(const char *key);
