// editor_bank: the fader-bank strips shared by the channel editors. For an input, a bus and an
// effect return: their on, level and solo words reach the strip, touching the strip writes them,
// the echo of a bank fader's own write does not move that fader back, and the strip follows
// its channel's name; a strip of no channel writes nothing.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/editor_bank.h"
#include "app/ui/ui_util.h"
#include "app/widgets/fader.h"
#include "app/widgets/strip.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"

namespace {

struct eb_chan_t {
    const char *name;
    uint8_t type;
    uint8_t index;
    uint8_t on, level, solo; // the type's own codes
};

const eb_chan_t eb_chans[] = {
    {"input", CHAN_TYPE_INPUT, 5, 10, 12, 23},
    {"bus", CHAN_TYPE_BUS, 3, 64, 62, 74},
    {"fx", CHAN_TYPE_FX, 1, 172, 171, 183},
};

// The strip under test and its bank; every stored change reaches the strip as on a page.
editor_bank_t *eb_bank = nullptr;
strip_t *eb_strip = nullptr;

void eb_forward(uint16_t id, uint16_t value, uint8_t)
{
    editor_bank_show(eb_bank, eb_strip, id, value, param_code(id));
}

class EditorBankTest : public editor_test_t {
protected:
    void SetUp() override
    {
        editor_test_t::SetUp();
        strip = strip_create(page);
        strip->setGeometry(0, 0, 80, 400);
        page->show();
        editor_bank_init(&bank);
        eb_bank = &bank;
        eb_strip = strip;
        const model_events_t events{.param_changed = eb_forward};
        model_events_install(&events);
    }
    void TearDown() override
    {
        eb_bank = nullptr;
        eb_strip = nullptr;
        editor_test_t::TearDown();
    }

    strip_t *strip = nullptr;
    editor_bank_t bank{};
};

TEST_F(EditorBankTest, OnLevelAndSoloWordsReachTheStrip)
{
    for (const eb_chan_t &c : eb_chans) {
        SCOPED_TRACE(c.name);
        const uint16_t on = param_id(c.type, c.index, c.on);
        const uint16_t level = param_id(c.type, c.index, c.level);
        editor_bank_show(&bank, strip, on, 0, c.on);
        EXPECT_TRUE(ui_is_checked(strip_get_mute_btn(strip)));
        editor_bank_show(&bank, strip, on, 1, c.on);
        EXPECT_FALSE(ui_is_checked(strip_get_mute_btn(strip)));
        param_store(level, value_float_to_raw(VALUE_KIND_FADER, -12.0));
        editor_bank_show(&bank, strip, level, param_get(level), c.level);
        EXPECT_NEAR(fader_get_value(strip_get_fader(strip)), param_get_float(level), 0.01);
        for (bool active : {true, false}) {
            const uint16_t word = active ? 1 : 0;
            editor_bank_show(&bank, strip, param_id(c.type, c.index, c.solo), word, c.solo);
            EXPECT_EQ(ui_is_checked(strip_get_solo_btn(strip)), chan_level_is_active(word));
        }
    }
}

TEST_F(EditorBankTest, TouchesWriteTheChannelAndTheFaderIgnoresItsOwnEcho)
{
    for (const eb_chan_t &c : eb_chans) {
        SCOPED_TRACE(c.name);
        const uint16_t on = param_id(c.type, c.index, c.on);
        const uint16_t level = param_id(c.type, c.index, c.level);
        const uint16_t was_on = param_get(on);
        editor_bank_set_chan(strip, c.type, c.index);
        editor_bank_strip(&bank, strip, STRIP_PART_MUTE);
        EXPECT_EQ(param_get(on), was_on == 0 ? 1 : 0);
        EXPECT_EQ(ui_is_checked(strip_get_mute_btn(strip)), param_get(on) == 0) << "the echo shows the new on word";

        // The fader's position goes out as a raw step; the echo of that step must not snap the
        // fader back onto the step's value.
        fader_set_value(strip_get_fader(strip), -10.37f);
        editor_bank_strip(&bank, strip, STRIP_PART_FADER);
        EXPECT_EQ(param_get(level), value_float_to_raw(VALUE_KIND_FADER, -10.37));
        EXPECT_FLOAT_EQ(fader_get_value(strip_get_fader(strip)), -10.37f);
        EXPECT_EQ(bank.dragging, 0);
        EXPECT_EQ(bank.drag_id, PARAM_ID_NONE);
        // A later change of the same word from elsewhere moves it again.
        param_set(level, value_float_to_raw(VALUE_KIND_FADER, -20.0));
        EXPECT_NEAR(fader_get_value(strip_get_fader(strip)), param_get_float(level), 0.01);
    }
}

TEST_F(EditorBankTest, StripOfNoChannelWritesNothing)
{
    editor_bank_set_chan(strip, CHAN_TYPE_BUS, 2);
    editor_bank_set_chan(strip, 0, 0);
    uint8_t type = 9;
    uint8_t index = 9;
    EXPECT_FALSE(editor_bank_chan(strip, &type, &index));
    const auto before = param_values;
    fader_set_value(strip_get_fader(strip), -3.0f);
    for (uint8_t part : {STRIP_PART_MUTE, STRIP_PART_SOLO, STRIP_PART_FADER})
        editor_bank_strip(&bank, strip, part);
    EXPECT_EQ(param_values, before);
}

TEST_F(EditorBankTest, StripFollowsTheNameOfItsChannel)
{
    names_init();
    for (const eb_chan_t &c : eb_chans) {
        SCOPED_TRACE(c.name);
        editor_bank_set_chan(strip, c.type, c.index);
        uint8_t type = 0;
        uint8_t index = 0;
        ASSERT_TRUE(editor_bank_chan(strip, &type, &index));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(index, c.index);
        const uint8_t slot = chan_slot_of(c.type, c.index);
        editor_bank_name_changed(strip, slot, "Vox");
        EXPECT_EQ(strip_get_name_label(strip)->text().toStdString(), "Vox");
        editor_bank_name_changed(strip, static_cast<uint8_t>(slot + 1), "Other");
        EXPECT_EQ(strip_get_name_label(strip)->text().toStdString(), "Vox") << "another channel's name";
        editor_bank_name_changed(strip, slot, "");
        EXPECT_EQ(strip_get_name_label(strip)->text().toStdString(), chan_default_name(c.type, c.index));
        names_chan_set(slot, "Keys");
        editor_bank_show_name(strip);
        EXPECT_EQ(strip_get_name_label(strip)->text().toStdString(), "Keys");
    }
    names_init();
}

} // namespace
