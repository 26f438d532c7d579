// The installed translation lookup of the core's texts.
#include "app/model/translator.h"

#include "app/base/slots.h"

namespace {

const char *translator_none(const char *key)
{
    return key;
}

constinit translator_t translator_now{.get_text = translator_none};

} // namespace

void translator_install(const translator_t *translator)
{
    // A null record and an empty slot take the same path to translator_none, so translator_text
    // can call the slot without testing it first.
    translator_now.get_text = slot_or_none(translator ? translator->get_text : nullptr, translator_none);
}

const char *translator_text(const char *key)
{
    return translator_now.get_text(key);
}
