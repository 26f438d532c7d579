// Presses held while the screen gives their widgets another channel, identifier or layout,
// through the paths that do it in use: a front-panel key frame through the dispatcher (a layer
// key lays the strips page out for another layer, a strip's SELECT key shows another channel in
// the editor on screen) and a pushed change that points an editor's VOL fader at another word.
// Whatever the finger does after that writes nothing, neither to what the widget now shows nor
// to what it held before; the next press works on what the widget now shows.
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/group_words.h"
#include "app/model/param_codes.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/pages/mixing/brief_channel.h"
#include "app/pages/mixing/edit_efx_internal.h"
#include "app/pages/mixing/edit_input_internal.h"
#include "app/pages/mixing/edit_output_internal.h"
#include "app/protocol/dispatch.h"
#include "app/protocol/msg_type.h"
#include "app/protocol/surface.h"
#include "app/protocol/sync.h"
#include "app/protocol/sync_send.h"
#include "app/ui/choice_group.h"
#include "app/ui/nav.h"
#include "app/ui/page.h"
#include "app/ui/textentry.h"
#include "app/widgets/dyn_graph.h"
#include "app/widgets/eq_graph.h"
#include "app/widgets/fader.h"
#include "app/widgets/gate_graph.h"
#include "app/widgets/graph_plot.h"
#include "app/widgets/ovstrip.h"
#include "app/widgets/strip.h"
#include "platform/linux/window.h"
#include "tests/support/core_reset.h"
#include "tests/support/find.h"
#include "tests/support/frames.h"
#include "tests/support/send_recorder.h"
#include "tests/support/ui_fixture.h"

namespace {

// What the finger holds: the widget, where it takes hold of it now (a knob or a handle moves
// with the value the widget shows), and each move it makes; no move for a button held down.
struct hold_t {
    QWidget *widget = nullptr;
    std::function<QPoint()> grab;
    QPoint step;
};

// One row of the table: the screen and the widget held, what re-targets it while it is held,
// and the words the widget writes before (through a drag) and after (through a new press).
struct retarget_case_t {
    const char *name;
    std::function<hold_t()> hold;
    std::function<void()> retarget;
    uint16_t before; // PARAM_ID_NONE: the widget writes on its release, not while it is held
    uint16_t after;
};

uint16_t id_of(uint8_t type, uint8_t index, uint8_t code)
{
    return param_id(type, index, code);
}

void settle()
{
    QCoreApplication::processEvents();
}

// A frame as the link hands it over, through the dispatcher.
void receive(const frame_bytes_t &frame)
{
    sync_dispatch_frame(frame.data(), static_cast<int32_t>(frame.size()), 0);
    settle();
}

void panel_key(int32_t key)
{
    receive(pairs_frame(MSG_SURFACE_EVENT, {{SURFACE_ID_KEY, static_cast<uint16_t>(key)}}));
}

void pushed(uint16_t id, uint16_t value)
{
    receive(pairs_frame(MSG_PARAM_PUSH, {{id, value}}));
}

// The SELECT key of the panel's strip position that holds a channel on the panel's layer.
int32_t select_key_of(uint8_t type, uint8_t index)
{
    for (int32_t pos = 0; pos < SURFACE_STRIP_COUNT; ++pos) {
        uint8_t t = 0;
        uint8_t i = 0;
        if (chan_layer_entry(surface_layer, pos, &t, &i) && t == type && i == index)
            return SURFACE_KEY_SELECT_FIRST + pos;
    }
    ADD_FAILURE() << "no strip of the panel's layer holds " << int(type) << "/" << int(index);
    return SURFACE_KEY_SELECT_FIRST;
}

template <typename T> T *leaf_record()
{
    return page_record_get<T>(shown_leaf_page());
}

QPoint knob_of(fader_t *f)
{
    return fader_get_geometry(f).knob.center();
}

// Where the handle of an EQ section lies on its graph.
QPoint eq_handle(eqgraph_widget_t *g, eqgraph_section_t *section)
{
    const eqgraph_t *d = eqgraph_get(g);
    const double x = d->plot_w * (std::log(eqgraph_section_get_freq(section)) - d->ln_f_min) / (d->ln_f_max - d->ln_f_min);
    const double y = (eqgraph_section_get_gain(section) - d->db_min) * d->plot_h / (d->db_max - d->db_min);
    return {d->plot_x + static_cast<int32_t>(x), d->plot_y + d->plot_h - static_cast<int32_t>(std::lround(y))};
}

hold_t hold_fader(fader_t *f)
{
    return {f, [f] { return knob_of(f); }, QPoint(0, -25)};
}

hold_t hold_eq_band(eqgraph_widget_t *g)
{
    return {g, [g] { return eq_handle(g, eqgraph_get_band(g, 0)); }, QPoint(12, -10)};
}

hold_t hold_button(QWidget *w)
{
    return {w, [w] { return w->rect().center(); }, QPoint()};
}

class PressRetargetTest : public program_pages_test_t {
protected:
    void TearDown() override
    {
        textentry_close();
        program_pages_test_t::TearDown();
    }

    send_recorder_t sent; // the echoes of the frames received

    // An editor on screen as a tap on a strip's name opens it.
    template <typename T> static T *open_editor(uint8_t type, uint8_t index)
    {
        page_open_chan_editor(type, index);
        settle();
        T *rec = leaf_record<T>();
        EXPECT_NE(rec, nullptr);
        return rec;
    }

    static void tap(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }

    static void run(const retarget_case_t &c)
    {
        SCOPED_TRACE(c.name);
        const hold_t h = c.hold();
        ASSERT_NE(h.widget, nullptr);
        ASSERT_TRUE(h.widget->isVisible());
        sync_cancel_all();
        const bool drags = !h.step.isNull();
        QPoint at = h.grab();
        QTest::mousePress(h.widget, Qt::LeftButton, {}, at);
        auto *button = qobject_cast<widget_base_t *>(h.widget);
        if (drags) {
            at += h.step;
            QTest::mouseMove(h.widget, at);
            ASSERT_TRUE(sync_write_pending(c.before)) << "the drag writes what the widget holds";
        } else {
            ASSERT_TRUE(button && button->long_press_armed()) << "the button is held";
        }
        sync_cancel_all();

        c.retarget();
        const auto values = param_values;
        if (button) {
            EXPECT_FALSE(button->long_press_armed()) << "no long press of the press that ended";
        }
        // The finger goes on and lifts.
        for (int32_t i = 0; i < 3 && drags; ++i) {
            at += h.step;
            QTest::mouseMove(h.widget, at);
        }
        QTest::mouseRelease(h.widget, Qt::LeftButton, {}, at);
        settle();
        EXPECT_EQ(core_pending_writes(), std::vector<uint16_t>{}) << "nothing written after the re-target";
        EXPECT_TRUE(param_values == values) << "nothing stored after the re-target";

        // A new press acts on what the widget shows now.
        if (c.after == PARAM_ID_NONE)
            return;
        at = h.grab();
        QTest::mousePress(h.widget, Qt::LeftButton, {}, at);
        if (drags)
            QTest::mouseMove(h.widget, at + h.step);
        QTest::mouseRelease(h.widget, Qt::LeftButton, {}, at + h.step);
        settle();
        EXPECT_TRUE(sync_write_pending(c.after)) << "the next press writes " << c.after;
        sync_cancel_all();
    }
};

// The strips page: a layer key lays the same eight overview strips out for another layer.
TEST_F(PressRetargetTest, LayerKeyEndsThePressOfAnOverviewStrip)
{
    const auto strip0 = [] { return leaf_record<brief_channel_t>()->strips[0]; };
    const auto layer_key = [] { panel_key(SURFACE_KEY_LAYER_FIRST + 1); };
    const retarget_case_t cases[] = {
        {"fader", [&] { return hold_fader(ovstrip_get_fader(strip0())); }, layer_key,
         id_of(CHAN_TYPE_INPUT, 0, INPUT_CODE_LEVEL), id_of(CHAN_TYPE_INPUT, 8, INPUT_CODE_LEVEL)},
        {"M button", [&] { return hold_button(ovstrip_get_mute_btn(strip0())); }, layer_key, PARAM_ID_NONE,
         id_of(CHAN_TYPE_INPUT, 8, INPUT_CODE_ON)},
    };
    for (const retarget_case_t &c : cases) {
        page_open_layer_view(0);
        settle();
        run(c);
        ASSERT_EQ(brief_channel_strip_pos(chan_slot_of(CHAN_TYPE_INPUT, 8)), 0) << "CH9 took the first strip";
    }
}

// The DCA layer's name labels take a long press for renaming; a layer key that lays another
// layer out under the held finger ends it: no rename opens.
TEST_F(PressRetargetTest, LayerKeyEndsTheRenamePressOfADcaName)
{
    ui_layer = CHAN_LAYER_COUNT - 1;
    page_open_layer_view(-1);
    settle();
    QLabel *label = strip_get_name_label(leaf_record<brief_channel_t>()->dca_strips[0]);
    ASSERT_TRUE(label->isVisible());
    const auto long_press_runs = [label] {
        for (const QTimer *t : label->findChildren<QTimer *>())
            if (t->isActive())
                return true;
        return false;
    };
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    ASSERT_TRUE(long_press_runs());
    panel_key(SURFACE_KEY_LAYER_FIRST);
    EXPECT_FALSE(long_press_runs()) << "the rename's long press ended with the DCA layer";
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(find_visible_line_edit(window_get()), nullptr);
}

// The channel editors: the panel's SELECT key of another strip shows that channel on the same
// widgets; every control the finger can drag or hold lets go.
TEST_F(PressRetargetTest, SelectKeyEndsThePressOfAnEditorControl)
{
    const uint8_t in = CHAN_TYPE_INPUT;
    const auto ch2_key = [] { panel_key(select_key_of(CHAN_TYPE_INPUT, 1)); };
    // Gate and compressor on, so that their graphs take the finger.
    for (uint8_t index : {0, 1}) {
        param_values[id_of(in, index, INPUT_CODE_GATE_ON)] = 1;
        param_values[id_of(in, index, INPUT_CODE_COMP_ON)] = 1;
        param_values[id_of(CHAN_TYPE_BUS, index, BUS_CODE_COMP_ON)] = 1;
    }
    const retarget_case_t cases[] = {
        {"input VOL fader on the level",
         [&] { return hold_fader(open_editor<edit_input_t>(in, 0)->vol_fader); }, ch2_key,
         id_of(in, 0, INPUT_CODE_LEVEL), id_of(in, 1, INPUT_CODE_LEVEL)},
        {"input VOL fader on the AUX1 send",
         [&] {
             edit_input_t *rec = open_editor<edit_input_t>(in, 0);
             tap(rec->sends[0]);
             return hold_fader(rec->vol_fader);
         },
         ch2_key, id_of(in, 0, INPUT_CODE_AUX1), id_of(in, 1, INPUT_CODE_LEVEL)},
        {"input PEQ band handle",
         [&] {
             edit_input_t *rec = open_editor<edit_input_t>(in, 0);
             tap(rec->peq_tile);
             return hold_eq_band(rec->peq.graph);
         },
         ch2_key, id_of(in, 0, INPUT_CODE_BAND1_FREQ), id_of(in, 1, INPUT_CODE_BAND1_FREQ)},
        {"input gate attack handle",
         [&] {
             edit_input_t *rec = open_editor<edit_input_t>(in, 0);
             tap(rec->gate_tile);
             gategraph_widget_t *g = rec->gate.graph;
             return hold_t{g, [g] { return gategraph_get_points(g)[GATEGRAPH_DRAG_ATTACK]; }, QPoint(6, -12)};
         },
         ch2_key, id_of(in, 0, INPUT_CODE_GATE_THRESHOLD), id_of(in, 1, INPUT_CODE_GATE_THRESHOLD)},
        {"input compressor threshold handle",
         [&] {
             edit_input_t *rec = open_editor<edit_input_t>(in, 0);
             tap(rec->comp_tile);
             dyngraph_widget_t *g = rec->comp.graph;
             return hold_t{g, [g] { return dyngraph_get_handles(g)[0]; }, QPoint(-15, 0)};
         },
         ch2_key, id_of(in, 0, INPUT_CODE_COMP_THRESHOLD), id_of(in, 1, INPUT_CODE_COMP_THRESHOLD)},
        {"input fader-bank strip, its page laid out for CH2",
         [&] {
             edit_input_t *rec = open_editor<edit_input_t>(in, 0);
             tap(rec->fader_btn);
             return hold_fader(strip_get_fader(rec->strips[0]));
         },
         ch2_key, id_of(in, 0, INPUT_CODE_LEVEL), id_of(in, 0, INPUT_CODE_LEVEL)},
        {"input send tile held for its long press",
         [&] { return hold_button(open_editor<edit_input_t>(in, 0)->sends[0]); }, ch2_key, PARAM_ID_NONE,
         PARAM_ID_NONE},
        {"output VOL fader",
         [&] {
             panel_key(SURFACE_KEY_LAYER_FIRST + 3); // the panel on AUX1-8
             return hold_fader(open_editor<edit_output_t>(CHAN_TYPE_BUS, 0)->vol_fader);
         },
         [] { panel_key(select_key_of(CHAN_TYPE_BUS, 1)); }, id_of(CHAN_TYPE_BUS, 0, BUS_CODE_LEVEL),
         id_of(CHAN_TYPE_BUS, 1, BUS_CODE_LEVEL)},
        {"output PEQ band handle",
         [&] {
             panel_key(SURFACE_KEY_LAYER_FIRST + 3);
             return hold_eq_band(open_editor<edit_output_t>(CHAN_TYPE_BUS, 0)->peq.graph);
         },
         [] { panel_key(select_key_of(CHAN_TYPE_BUS, 1)); }, id_of(CHAN_TYPE_BUS, 0, BUS_CODE_BAND1_FREQ),
         id_of(CHAN_TYPE_BUS, 1, BUS_CODE_BAND1_FREQ)},
        {"output compressor threshold handle",
         [&] {
             panel_key(SURFACE_KEY_LAYER_FIRST + 3);
             edit_output_t *rec = open_editor<edit_output_t>(CHAN_TYPE_BUS, 0);
             tap(rec->comp_tile);
             dyngraph_widget_t *g = rec->comp.graph;
             return hold_t{g, [g] { return dyngraph_get_handles(g)[0]; }, QPoint(-15, 0)};
         },
         [] { panel_key(select_key_of(CHAN_TYPE_BUS, 1)); }, id_of(CHAN_TYPE_BUS, 0, BUS_CODE_COMP_THRESHOLD),
         id_of(CHAN_TYPE_BUS, 1, BUS_CODE_COMP_THRESHOLD)},
        {"effect-return VOL fader",
         [&] {
             panel_key(SURFACE_KEY_LAYER_FIRST + 2); // the panel on ST-FX
             return hold_fader(open_editor<edit_efx_t>(CHAN_TYPE_FX, 0)->vol_fader);
         },
         [] { panel_key(select_key_of(CHAN_TYPE_FX, 1)); }, id_of(CHAN_TYPE_FX, 0, FX_CODE_LEVEL),
         id_of(CHAN_TYPE_FX, 1, FX_CODE_LEVEL)},
        {"effect-return PEQ band handle",
         [&] {
             panel_key(SURFACE_KEY_LAYER_FIRST + 2);
             edit_efx_t *rec = open_editor<edit_efx_t>(CHAN_TYPE_FX, 0);
             tap(rec->peq_tile);
             return hold_eq_band(rec->peq.graph);
         },
         [] { panel_key(select_key_of(CHAN_TYPE_FX, 1)); }, id_of(CHAN_TYPE_FX, 0, FX_CODE_BAND1_FREQ),
         id_of(CHAN_TYPE_FX, 1, FX_CODE_BAND1_FREQ)},
    };
    for (const retarget_case_t &c : cases) {
        run(c);
        panel_key(SURFACE_KEY_LAYER_FIRST);
    }
}

// A pushed change that takes the selected control away from the input editor (CH1 and CH2
// linked while PAN is selected) points the VOL fader back at the level: a drag of the pan ends.
TEST_F(PressRetargetTest, PushedChangeThatResetsTheTargetEndsTheVolFaderDrag)
{
    const uint8_t in = CHAN_TYPE_INPUT;
    const retarget_case_t c = {
        "VOL fader on the pan",
        [&] {
            edit_input_t *rec = open_editor<edit_input_t>(in, 0);
            choice_group_click(rec->knob_group.get(), rec->pan_btn);
            settle();
            return hold_fader(rec->vol_fader);
        },
        [] {
            pushed(CHAN_INPUT_LINK_ID, 1);
            ASSERT_TRUE(chan_input_link_get(0)) << "CH1 and CH2 are linked";
        },
        id_of(in, 0, INPUT_CODE_PAN), id_of(in, 0, INPUT_CODE_LEVEL)};
    run(c);
    EXPECT_EQ(leaf_record<edit_input_t>()->enc_target, id_of(in, 0, INPUT_CODE_LEVEL));
}

} // namespace
