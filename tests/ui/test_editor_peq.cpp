// editor_peq: the parametric-EQ view shared by the input, effect-return and bus editors. For
// each channel type, as the mixer numbers its words: the words reach the view's buttons and
// both graphs, and the taps and drags the editor hands over write that channel's words only.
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
#include "app/pages/mixing/editor_peq.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/eq_graph.h"
#include "platform/linux/window.h"
#include "tests/support/ui_fixture.h"

namespace {

// Runs the same checks over a table of channel types, whose rows give the code set, the band count
// and the expected word numbers. The helper id turns a word number into the store index for
// channel EP_INDEX, and show hands the stored value to the view. One test goes from the store to
// the widgets, the other from taps and drags to the store. build has to run before a show or a
// click, since SetUp creates no view.
constexpr uint8_t EP_INDEX = 1;

// The word numbers are stated here independently of codes, so a wrong entry in the view's code set
// cannot cancel itself out in the checks.
struct ep_type_t {
    const char *name;
    uint8_t chan_type;
    const editor_peq_codes_t *codes; // what the editor of the type hands its view
    int32_t bands;
    // Bands take four words each from band1_freq on, with frequency, gain and Q at offsets 0, 1
    // and 2. For the input row, band 2 starts at 43 + 4 * 2 = 51. reset_last is the last word
    // RESET restores, and level is a word the view has to refuse.
    uint8_t eq_on, low_cut, low_cut_freq, high_cut, high_cut_freq, band1_freq, reset_last, level;
};

const ep_type_t ep_types[] = {
    {"input", CHAN_TYPE_INPUT, &editor_peq_input_codes, 4, 36, 38, 39, 40, 41, 43, 61, 12},
    {"fx", CHAN_TYPE_FX, &editor_peq_fx_codes, 4, 185, 187, 188, 189, 190, 192, 210, 171},
    {"bus", CHAN_TYPE_BUS, &editor_peq_bus_codes, 7, 77, 79, 80, 81, 82, 84, 113, 62},
};

class EditorPeqTest : public editor_test_t {
protected:
    void SetUp() override
    {
        editor_test_t::SetUp();
        page->show();
    }

    // A view of channel EP_INDEX of the type, with a large and a compact graph of four bands.
    void build(const ep_type_t &t)
    {
        ed.type = t.chan_type;
        ed.index = EP_INDEX;
        // The tests build once per channel type, so pointers to the previous type's widgets are
        // dropped first. This must come before the init and the widget creation below, or it would
        // wipe their results.
        peq = {};
        editor_peq_init(&peq, t.codes, t.bands);
        // Looping over the addresses of the members fills both graphs in place and lets the
        // address tell which one gets the compact style.
        for (eqgraph_widget_t **g : {&peq.graph, &peq.small}) {
            *g = eqgraph_create(page, nullptr, 0, nullptr, 0);
            editor_peq_graph_style(*g, t.bands, g == &peq.small);
        }
        for (button_t **b : {&peq.bypass, &peq.reset, &peq.lc_freq, &peq.lc_type, &peq.lc_slope, &peq.hc_freq,
                            &peq.hc_type, &peq.hc_slope})
            *b = button_create(page);
        for (button_t *&b : peq.band_btns)
            b = button_create(page);
        QCoreApplication::processEvents();
    }
    uint16_t id(const ep_type_t &t, int32_t code) const
    {
        // A parameter id is also the index into param_values, which expect_only relies on when it
        // compares whole stores.
        return param_id(t.chan_type, EP_INDEX, static_cast<uint8_t>(code));
    }
    bool show(const ep_type_t &t, int32_t code)
    {
        // The result tells whether the view took the word as one of its own.
        return editor_peq_show(&peq, &ed, id(t, code), param_get(id(t, code)), static_cast<uint8_t>(code));
    }

    // Stands in for a full editor: build sets just type and index, the rest stays zero.
    chan_editor_t ed{};
    editor_peq_t peq{};
};

TEST_F(EditorPeqTest, WordsOfTheChannelTypeFillTheButtonsAndBothGraphs)
{
    for (const ep_type_t &t : ep_types) {
        SCOPED_TRACE(t.name);
        build(t);
        // Bypass is the inverse of the stored word. Ending with 1 leaves the EQ on for the checks
        // that follow.
        for (uint16_t eq_on : {0, 1}) {
            param_store(id(t, t.eq_on), eq_on);
            ASSERT_TRUE(show(t, t.eq_on));
            EXPECT_EQ(ui_is_checked(peq.bypass), eq_on == 0);
        }
        for (bool low : {true, false}) {
            const int32_t code = low ? t.low_cut : t.high_cut;
            param_step(id(t, code), 1, VALUE_STEP_MODE_TYPE);
            ASSERT_TRUE(show(t, code));
            const char *text = param_format(id(t, code));
            const std::string type_text = text;
            // The formatted value is two strings back to back, so the slope starts one past the
            // terminator of the type. With a type text of 2 characters it begins at text + 3. Both
            // are copied before param_format is called again.
            const std::string slope_text = text + type_text.size() + 1;
            EXPECT_EQ(button_get_text(low ? peq.lc_type : peq.hc_type), type_text);
            EXPECT_EQ(button_get_text(low ? peq.lc_slope : peq.hc_slope), slope_text);
            const int32_t freq_code = low ? t.low_cut_freq : t.high_cut_freq;
            param_step(id(t, freq_code), 5, VALUE_STEP_MODE_VALUE);
            ASSERT_TRUE(show(t, freq_code));
            EXPECT_EQ(button_get_text(low ? peq.lc_freq : peq.hc_freq), std::string(param_format(id(t, freq_code))));
            // The two graphs own separate sections, so a word that reached just one of them would
            // fail here.
            for (eqgraph_widget_t *g : {peq.graph, peq.small}) {
                const eqgraph_section_t *s = low ? eqgraph_get_hpf(g) : eqgraph_get_lpf(g);
                EXPECT_EQ(eqgraph_section_get_type(s), param_get(id(t, code)));
                EXPECT_NEAR(eqgraph_section_get_freq(s), param_get_float(id(t, freq_code)), 0.01);
            }
        }
        // Band 2: frequency, gain, Q words; the buttons hold gain, frequency, Q of each band.
        const int32_t freq = t.band1_freq + 4 * 2;
        const int32_t parts[3] = {freq + 1, freq, freq + 2};
        // For the input row this steps words 52, 51 and 53, which have to appear on buttons 6, 7
        // and 8.
        for (int32_t part = 0; part < 3; ++part) {
            param_step(id(t, parts[part]), 3, VALUE_STEP_MODE_VALUE);
            ASSERT_TRUE(show(t, parts[part]));
            EXPECT_EQ(button_get_text(peq.band_btns[static_cast<size_t>(3 * 2 + part)]),
                      std::string(param_format(id(t, parts[part]))));
        }
        for (eqgraph_widget_t *g : {peq.graph, peq.small}) {
            const eqgraph_section_t *s = eqgraph_get_band(g, 2);
            EXPECT_NEAR(eqgraph_section_get_freq(s), param_get_float(id(t, freq)), 0.01);
            EXPECT_NEAR(eqgraph_section_get_gain(s), param_get_float(id(t, freq + 1)), 0.01);
            EXPECT_NEAR(eqgraph_section_get_q(s), param_get_float(id(t, freq + 2)), 0.01);
        }
        // The channel's level is not the view's word.
        EXPECT_FALSE(show(t, t.level));
    }
}

TEST_F(EditorPeqTest, TapsAndDragsWriteTheWordsOfTheChannelShown)
{
    for (const ep_type_t &t : ep_types) {
        SCOPED_TRACE(t.name);
        // Values written for the previous channel type are still in the store, so it goes back to
        // the defaults before the snapshot.
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        build(t);
        auto before = param_values;
        // Only the words of `changed` differ from `before`.
        auto expect_only = [&](std::initializer_list<int32_t> changed) {
            for (size_t i = 0; i < param_values.size(); ++i) {
                bool listed = false;
                for (int32_t code : changed)
                    listed = listed || i == id(t, code);
                if (listed) {
                    EXPECT_NE(param_values[i], before[i]) << "word " << i;
                } else {
                    EXPECT_EQ(param_values[i], before[i]) << "word " << i;
                }
            }
            // Moving the snapshot on makes the next call cover just the steps made since this one.
            before = param_values;
        };

        // A tap on a frequency button is not handled by the view: it reports false and writes
        // nothing.
        EXPECT_FALSE(editor_peq_click(&peq, &ed, peq.lc_freq));
        expect_only({});
        // Type and slope share one word, so both taps have to change low_cut, the second one
        // relative to the result of the first.
        for (QWidget *w : {peq.lc_type, peq.lc_slope}) {
            ASSERT_TRUE(editor_peq_click(&peq, &ed, w));
            expect_only({t.low_cut});
        }
        for (QWidget *w : {peq.hc_type, peq.hc_slope}) {
            ASSERT_TRUE(editor_peq_click(&peq, &ed, w));
            expect_only({t.high_cut});
        }
        ui_set_checked(peq.bypass, true);
        ASSERT_TRUE(editor_peq_click(&peq, &ed, peq.bypass));
        EXPECT_EQ(param_get(id(t, t.eq_on)), 0);

        eqgraph_section_t *hpf = eqgraph_get_hpf(peq.graph);
        eqgraph_section_set_freq(hpf, 200.0);
        // The bypass tap was not followed by expect_only, so the snapshot is retaken here.
        // Otherwise the eq_on word could count as an unlisted change.
        before = param_values;
        editor_peq_drag(&peq, &ed, peq.graph, hpf);
        EXPECT_NEAR(param_get_float(id(t, t.low_cut_freq)), 200.0, 20.0);
        expect_only({t.low_cut_freq});
        eqgraph_section_t *band = eqgraph_get_band(peq.graph, 1);
        eqgraph_section_set_freq(band, 2000.0);
        eqgraph_section_set_gain(band, -6.0);
        // Band index 1 lies four words after band1_freq, so for the input row the drag writes
        // words 47 and 48. The Q word, 49, is not listed below and has to keep its value.
        editor_peq_drag(&peq, &ed, peq.graph, band);
        EXPECT_NEAR(param_get_float(id(t, t.band1_freq + 4)), 2000.0, 200.0);
        EXPECT_NEAR(param_get_float(id(t, t.band1_freq + 5)), -6.0, 0.5);
        expect_only({t.band1_freq + 4, t.band1_freq + 5});

        // RESET: the factory values of the EQ words, the word after them left alone.
        for (int32_t code = t.eq_on; code <= t.reset_last + 1; ++code)
            param_store(id(t, code), static_cast<uint16_t>(preset_factory_get(id(t, code)) ^ 1));
        // The loop above flipped the lowest bit of the factory values, so words that already held
        // them cannot make this pass. For the input row words 36 to 62 were altered, and RESET has
        // to restore 36 to 61.
        ASSERT_TRUE(editor_peq_click(&peq, &ed, peq.reset));
        for (int32_t code = t.eq_on; code <= t.reset_last; ++code)
            EXPECT_EQ(param_get(id(t, code)), preset_factory_get(id(t, code))) << "code " << code;
        EXPECT_NE(param_get(id(t, t.reset_last + 1)), preset_factory_get(id(t, t.reset_last + 1)));
    }
}

} // namespace
