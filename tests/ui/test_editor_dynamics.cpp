// editor_dynamics: the compressor view shared by the input and bus editors: each channel
// type's words reach the view's buttons and both graphs, a drag step of the large graph and a
// tap on ON, handed over by the editor, write the words of the channel shown and no other.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>

#include "app/model/chan.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_step.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/value.h"
#include "app/pages/mixing/chan_editor.h"
#include "app/pages/mixing/editor_dynamics.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/dyn_graph.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"

namespace {

constexpr int32_t ED_INDEX = 3;

// The compressor's words of a channel type, as the mixer numbers them.
struct ed_words_t {
    uint8_t on, gain, threshold, ratio, attack, release;
};

struct ed_type_t {
    const char *name;
    uint8_t chan_type;
    const editor_comp_codes_t *codes; // what the editor of the type hands its view
    ed_words_t words;
    uint8_t other_type; // a type whose words the view must leave alone
    ed_words_t other_words;
};

constexpr ed_words_t ed_input_words = {INPUT_CODE_COMP_ON,        INPUT_CODE_COMP_GAIN,
                                       INPUT_CODE_COMP_THRESHOLD, INPUT_CODE_COMP_RATIO,
                                       INPUT_CODE_COMP_ATTACK,    INPUT_CODE_COMP_RELEASE};
constexpr ed_words_t ed_bus_words = {BUS_CODE_COMP_ON,        BUS_CODE_COMP_GAIN,   BUS_CODE_COMP_THRESHOLD,
                                     BUS_CODE_COMP_RATIO,     BUS_CODE_COMP_ATTACK, BUS_CODE_COMP_RELEASE};

const ed_type_t ed_types[] = {
    {"input", CHAN_TYPE_INPUT, &editor_comp_input_codes, ed_input_words, CHAN_TYPE_BUS, ed_bus_words},
    {"bus", CHAN_TYPE_BUS, &editor_comp_bus_codes, ed_bus_words, CHAN_TYPE_INPUT, ed_input_words},
};

class EditorCompTest : public editor_test_t {
protected:
    void SetUp() override
    {
        editor_test_t::SetUp();
        page->show();
    }

    // A compressor view of channel ED_INDEX of the type.
    void build(const ed_type_t &t)
    {
        ed.type = t.chan_type;
        ed.index = ED_INDEX;
        comp = {};
        comp.codes = t.codes;
        QWidget *view = ui_box_create(page);
        ui_set_box(view, UI_PCT(100), UI_PCT(100), 0, UI_OPA_TRANSP, 0, 0, 0);
        editor_comp_build_rows(&comp, view);
        comp.small = editor_comp_small_create(page);
        QCoreApplication::processEvents();
    }

    chan_editor_t ed{};
    editor_comp_t comp{};
};

TEST_F(EditorCompTest, WordsOfTheChannelTypeFillTheButtonsAndBothGraphs)
{
    for (const ed_type_t &t : ed_types) {
        SCOPED_TRACE(t.name);
        build(t);
        const ed_words_t &c = t.words;
        const struct {
            uint8_t code;
            button_t *btn;
        } values[] = {{c.gain, comp.gain},     {c.threshold, comp.threshold}, {c.ratio, comp.ratio},
                      {c.attack, comp.attack}, {c.release, comp.release}};
        for (const auto &v : values) {
            const uint16_t id = param_id(t.chan_type, ED_INDEX, v.code);
            param_step(id, 3, VALUE_STEP_MODE_VALUE);
            ASSERT_TRUE(editor_comp_show(&comp, id, param_get(id), v.code)) << int(v.code);
            EXPECT_EQ(button_get_text(v.btn), std::string(param_format(id))) << int(v.code);
        }
        for (const dyngraph_widget_t *g : {comp.graph, comp.small}) {
            EXPECT_NEAR(dyngraph_get_threshold(g), param_get_float(param_id(t.chan_type, ED_INDEX, c.threshold)), 1e-6);
            EXPECT_NEAR(dyngraph_get_ratio(g), param_get_float(param_id(t.chan_type, ED_INDEX, c.ratio)), 1e-6);
            EXPECT_NEAR(dyngraph_get_gain(g), param_get_float(param_id(t.chan_type, ED_INDEX, c.gain)), 1e-6);
        }
        for (uint16_t on : {1, 0}) {
            ASSERT_TRUE(editor_comp_show(&comp, param_id(t.chan_type, ED_INDEX, c.on), on, c.on));
            EXPECT_EQ(ui_is_checked(comp.on), on != 0);
            EXPECT_EQ(button_get_text(comp.on), std::string(on ? "ON" : "OFF"));
        }
        // The other type's compressor words are not this view's words.
        const ed_words_t &o = t.other_words;
        for (uint8_t code : {o.on, o.gain, o.threshold, o.ratio, o.attack, o.release})
            EXPECT_FALSE(editor_comp_show(&comp, param_id(t.other_type, ED_INDEX, code), 1, code)) << int(code);
    }
}

TEST_F(EditorCompTest, DragStepAndOnTapWriteTheWordsOfTheChannelShown)
{
    for (const ed_type_t &t : ed_types) {
        SCOPED_TRACE(t.name);
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        build(t);
        const ed_words_t &c = t.words;
        const uint16_t threshold = param_id(t.chan_type, ED_INDEX, c.threshold);
        const uint16_t ratio = param_id(t.chan_type, ED_INDEX, c.ratio);
        const uint16_t on = param_id(t.chan_type, ED_INDEX, c.on);
        const auto before = param_values;

        dyngraph_set_threshold(comp.graph, -30.0);
        dyngraph_set_ratio(comp.graph, 4.0);
        editor_comp_drag(&comp, &ed);
        EXPECT_NEAR(param_get_float(threshold), -30.0, 0.5);
        EXPECT_NEAR(param_get_float(ratio), 4.0, 0.5);

        const uint16_t was_on = param_get(on);
        EXPECT_FALSE(editor_comp_click(&comp, &ed, comp.gain));
        EXPECT_EQ(param_get(on), was_on);
        EXPECT_TRUE(editor_comp_click(&comp, &ed, comp.on));
        EXPECT_EQ(param_get(on), was_on == 0 ? 1 : 0);

        // Nothing but those three words changed.
        for (size_t id = 0; id < param_values.size(); ++id) {
            if (id != threshold && id != ratio && id != on) {
                EXPECT_EQ(param_values[id], before[id]) << "word " << id;
            }
        }
    }
}

} // namespace
