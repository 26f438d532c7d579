// set_phones and set_record: the rows and labels of the headphone page, its taps from the
// solo words, the writes of row and header taps with the coalesced refresh; the recorder
// routing's value rule, the matrices from the stored routing, APPLY with its multiplexing
// check, RECOVER, and renderings for review.
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "app/model/chan.h"
#include "app/model/group.h"
#include "app/model/model_events.h"
#include "app/model/names.h"
#include "app/model/param_desc.h"
#include "app/model/param_store.h"
#include "app/model/preset.h"
#include "app/model/sync_state.h"
#include "app/pages/system/set_phones.h"
#include "app/pages/system/set_record.h"
#include "app/shell/page_table.h"
#include "app/ui/overlay.h"
#include "app/ui/page.h"
#include "app/ui/ui_util.h"
#include "app/widgets/button.h"
#include "app/widgets/matrix.h"
#include "platform/linux/window.h"
#include "tests/support/find.h"

namespace {

// Target of pr_forward. The show helpers set both pointers, and TearDown clears them before it
// deletes the widgets, so a change reported with no page up is dropped instead of reaching a
// deleted page.
QWidget *pr_page = nullptr;
const page_desc_t *pr_desc = nullptr;

// Stands in for the program's own param_changed event while a test runs: SetUp installs it, and it
// hands each reported change to the param_changed function of the page under test.
void pr_forward(uint16_t id, uint16_t value, uint8_t pushed)
{
    if (pr_page && pr_desc)
        pr_desc->param_changed(pr_page, id, value, pushed);
}

// The visible toast's text, "" when none.
std::string toast_text()
{
    // The toast is recognised by its depth alone: a visible label whose grandparent is the window.
    // Labels nested deeper, such as those inside the pages, do not match.
    for (QLabel *l : window_get()->findChildren<QLabel *>())
        if (l->isVisible() && l->parentWidget() && l->parentWidget()->parentWidget() == window_get())
            return l->text().toStdString();
    return "";
}

// Indexes count from 0, so solo_id(1, 3) is the word behind the fourth row of CH1-8. The code is
// passed only where a test needs another word of the channel, as in solo_id(3, 9, 75).
uint16_t solo_id(uint8_t type, uint8_t index, uint8_t code = PARAM_CODE_SOLO)
{
    return param_id(type, index, code);
}

// The text colour of a button's label.
QColor text_color(QWidget *btn)
{
    // Reads the palette of the label inside the button, so nothing has to be rendered. The widget
    // must be a button_t, since the cast gives null for other types.
    return button_get_label(qobject_cast<button_t *>(btn))->palette().color(QPalette::WindowText);
}

// Holds both pages in one container over a model with default values. A test stores the values it
// needs, calls show_phones or show_record, and only then uses the finders, because they search
// below pr_page.
class PhonesRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        param_desc_init();
        chan_layers_init();
        preset_build_defaults(param_values.data(), PARAM_COUNT);
        names_init();
        // Cleared so that a write bit found set later comes from what happened after this point.
        sync_write_bits.fill(0);
        // The current events are copied and only param_changed is replaced, so the other handlers
        // keep working; TearDown installs the saved copy again.
        saved_events = model_events();
        model_events_t events = saved_events;
        events.param_changed = pr_forward;
        model_events_install(&events);
        page_registry_init();
        // A failed ASSERT here leaves SetUp with parent still null and skips the test body.
        // TearDown runs all the same and copes, since deleting a null pointer does nothing.
        ASSERT_TRUE(page_register(&set_phones_page_desc));
        ASSERT_TRUE(page_register(&set_record_page_desc));
        parent = ui_box_create(window_screen());
        ui_set_box(parent, UI_PCT(100), UI_PCT(100), 0, UI_OPA_COVER, 0x0000, 0, 0);
        parent->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        parent->show();
        // The container is told its pages by id only, so both descriptors are registered before it
        // is created.
        const int32_t ids[] = {PAGE_ID_SET_PHONES, PAGE_ID_SET_RECORD};
        container = page_container_create(parent, ids, 2);
        container->setGeometry(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
    }
    void TearDown() override
    {
        // The toast hangs from the window and not from parent, so deleting parent would leave it
        // visible for the next test's toast_text.
        toast_hide();
        pr_page = nullptr;
        pr_desc = nullptr;
        // The pages go down with parent, and with them a refresh timer that is still running,
        // because the timer is a child of its page. Tests may therefore end with a refresh
        // pending.
        delete parent;
        model_events_install(&saved_events);
        page_registry_init();
    }

    void show_phones()
    {
        // No page is the target while the container switches, so changes reported during the
        // switch are not forwarded.
        pr_page = nullptr;
        page_container_show(container, PAGE_ID_SET_PHONES, 0);
        pr_page = page_container_get_current_obj(container);
        pr_desc = &set_phones_page_desc;
        QCoreApplication::processEvents();
        // Finding the first PRE button proves that the page has built its rows before a test looks
        // for them.
        ASSERT_NE(pre(SET_PHONES_SECTION_CH1_8, 0), nullptr);
    }
    void show_record()
    {
        page_container_show(container, PAGE_ID_SET_RECORD, PAGE_ARG_NONE);
        pr_page = page_container_get_current_obj(container);
        pr_desc = &set_record_page_desc;
        set_record_message(pr_page, 0);
        QCoreApplication::processEvents();
        ASSERT_NE(matrix(SET_RECORD_IN), nullptr);
    }
    // The headphone page's controls, by name: section s and its row k.
    static std::string section_name(int32_t s, const char *field = "")
    {
        // Builds the object name of a control: section_name(0, ".pre") gives "sections[0].pre".
        // The controls of all rows in a section share that name, so the finders take the row k as
        // a separate argument.
        return "sections[" + std::to_string(s) + "]" + field;
    }
    static QWidget *section(int32_t s) { return find_named(pr_page, section_name(s)); }
    static QLabel *header(int32_t s) { return find_named<QLabel>(pr_page, section_name(s, ".header")); }
    static QWidget *header_pre(int32_t s) { return find_named(pr_page, section_name(s, ".header_pre")); }
    static QWidget *header_post(int32_t s) { return find_named(pr_page, section_name(s, ".header_post")); }
    static QLabel *row_label(int32_t s, size_t k)
    {
        return find_named<QLabel>(pr_page, section_name(s, ".labels"), k);
    }
    // Gives null for a row past the last one, which lets a test count the rows of a section by
    // walking until null.
    static QWidget *pre(int32_t s, size_t k) { return find_named(pr_page, section_name(s, ".pre"), k); }
    static QWidget *post(int32_t s, size_t k) { return find_named(pr_page, section_name(s, ".post"), k); }
    // The recorder page's controls, by name: block m.
    static matrix_t *matrix(int32_t m)
    {
        // m is SET_RECORD_IN or SET_RECORD_OUT; the result is null until the recorder page is
        // shown.
        return find_named<matrix_t>(pr_page, "blocks[" + std::to_string(m) + "].matrix");
    }
    static QWidget *block_button(int32_t m, const char *which)
    {
        return find_named(pr_page, "blocks[" + std::to_string(m) + "]." + which);
    }
    // The shown page's pending refresh timer; NULL when no refresh is due.
    static QTimer *refresh_timer()
    {
        // A timer that has fired stays among the page's children, so its existence says nothing;
        // only an active one means that a refresh is due.
        for (QTimer *t : pr_page->findChildren<QTimer *>(QStringLiteral("refresh_timer")))
            if (t->isActive())
                return t;
        return nullptr;
    }
    void tap(QWidget *w)
    {
        // Events queued by the click are processed before returning, so stored values can be
        // checked at once. The refresh comes later, and tests rely on seeing the state before it.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Waits for a pending refresh to run.
    void settle()
    {
        // Also checks that the action before it really scheduled a refresh; without this the wait
        // below would succeed at once and hide a missing one.
        ASSERT_NE(refresh_timer(), nullptr);
        // Runs the event loop until the timer is no longer active. A single-shot timer stops when
        // it fires, so a null result means the refresh has run; the 10 seconds are only an upper
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(refresh_timer() == nullptr, 10000);
    }

    model_events_t saved_events{};
    QWidget *parent = nullptr;
    QWidget *container = nullptr;
};

// ---- set_phones ----

TEST_F(PhonesRecordTest, PhonesSectionsLabelTheirChannelsByBuiltInNames)
{
    names_chan_set(chan_slot_of(CHAN_TYPE_INPUT, 0), "Kick"); // user names are not shown
    show_phones();
    struct case_t {
        int32_t section;
        int32_t row;
        const char *label;
        // Worked values: 0x07010000 is index 7 of type 1, the row CH8. 0x10010000 is index 16, the
        // first channel of the pair 17/18, and the next pair starts at 0x12010000, index 18.
        uint32_t chan; // (index << 24) | (type << 16)
    };
    // A null label means that the row's label must be hidden: row 0 of MAIN reads "L MAIN R" and
    // serves both sides, so row 1 shows no text.
    const case_t cases[] = {
        {SET_PHONES_SECTION_CH1_8, 0, "CH1", 0x00010000},   {SET_PHONES_SECTION_CH1_8, 7, "CH8", 0x07010000},
        {SET_PHONES_SECTION_CH9_16, 7, "CH16", 0x0F010000}, {SET_PHONES_SECTION_ST_FX, 0, "17/18", 0x10010000},
        {SET_PHONES_SECTION_ST_FX, 1, "19/20", 0x12010000}, {SET_PHONES_SECTION_ST_FX, 3, "FX1", 0x00020000},
        {SET_PHONES_SECTION_ST_FX, 4, "FX2", 0x01020000},   {SET_PHONES_SECTION_AUX, 7, "AUX8", 0x07030000},
        {SET_PHONES_SECTION_MAIN, 0, "L MAIN R", 0x08030000}, {SET_PHONES_SECTION_MAIN, 1, nullptr, 0x09030000},
    };
    for (const case_t &c : cases) {
        const auto k = static_cast<size_t>(c.row);
        ASSERT_NE(pre(c.section, k), nullptr) << c.section << "/" << c.row;
        if (c.label)
            EXPECT_EQ(row_label(c.section, k)->text().toStdString(), c.label);
        else
            EXPECT_FALSE(row_label(c.section, k)->isVisible());
        // A button carries its channel and its tap in one value: PRE has SET_PHONES_PRE_FLAG added
        // to the channel, POST has the channel alone. A tap handler can thus tell both from the
        // button.
        EXPECT_EQ(set_phones_button_chan(pre(c.section, k)), c.chan | SET_PHONES_PRE_FLAG) << c.section << "/" << c.row;
        EXPECT_EQ(set_phones_button_chan(post(c.section, k)), c.chan);
        EXPECT_EQ(pre(c.section, k)->size(), QSize(SET_PHONES_BUTTON_SIZE, SET_PHONES_BUTTON_SIZE));
    }
    EXPECT_EQ(row_label(SET_PHONES_SECTION_ST_FX, 2)->text().toStdString(),
              std::string(chan_default_name(CHAN_TYPE_INPUT, 24)));
    const char *heads[] = {"CH1-8", "CH9-16", "ST-FX", "AUX1-8"};
    // SET_PHONES_SECTION_MAIN doubles as the number of sections with a header, which holds while
    // MAIN comes right after the other four; a new section needs a new entry in heads.
    for (int32_t s = 0; s < SET_PHONES_SECTION_MAIN; ++s)
        EXPECT_EQ(header(s)->text().toStdString(), heads[s]);
    EXPECT_EQ(header_pre(SET_PHONES_SECTION_MAIN), nullptr);
    // The MAIN channels sit in the CH9-16 section, and every section lies inside the page.
    EXPECT_TRUE(section(SET_PHONES_SECTION_CH9_16)->isAncestorOf(pre(SET_PHONES_SECTION_MAIN, 0)));
    for (int32_t s = 0; s < SET_PHONES_SECTION_MAIN; ++s) {
        QWidget *sec = section(s);
        EXPECT_TRUE(pr_page->rect().contains(sec->geometry())) << s;
        // The header's PRE and POST line up with the rows' PRE and POST.
        const QRect head_pre(header_pre(s)->mapTo(sec, QPoint(0, 0)), header_pre(s)->size());
        const QRect head_post(header_post(s)->mapTo(sec, QPoint(0, 0)), header_post(s)->size());
        EXPECT_EQ(head_pre.size(), QSize(SET_PHONES_BUTTON_SIZE, SET_PHONES_BUTTON_SIZE));
        EXPECT_FALSE(head_pre.intersects(head_post)) << s;
        // QRect::bottom() is top + height - 1, hence the - 1: a button 40 high at y 100 ends at
        // 139. The header's POST must end level with the POST of row 0.
        EXPECT_EQ(head_post.bottom(), post(s, 0)->mapTo(sec, QPoint(0, 0)).y() + SET_PHONES_BUTTON_SIZE - 1) << s;
    }
}

// Each case leaves the tap bit in a single word and then looks at one row, which shows exactly
// which word the row reads.
TEST_F(PhonesRecordTest, PhonesShowTheTapBitOfEachRowsSoloWord)
{
    struct case_t {
        int32_t section;
        int32_t row;
        uint16_t id; // the word carrying the tap
        bool shown;  // the row shows PRE
    };
    // Row and index differ for stereo pairs: ST-FX row 1 reads index 18. The third case sets the
    // bit on index 17, the right half of 17/18, and row 0 must still show POST.
    const case_t cases[] = {
        {SET_PHONES_SECTION_CH1_8, 3, solo_id(1, 3), true},
        {SET_PHONES_SECTION_ST_FX, 1, solo_id(1, 18), true},
        {SET_PHONES_SECTION_ST_FX, 0, solo_id(1, 17), false}, // the second channel is not read
        {SET_PHONES_SECTION_ST_FX, 4, solo_id(2, 1), true},
        {SET_PHONES_SECTION_MAIN, 0, solo_id(3, 8), true},    // LEFT: code 236 (its code 74)
        {SET_PHONES_SECTION_MAIN, 1, solo_id(3, 9, 75), true}, // RIGHT: code 75
    };
    for (const case_t &c : cases) {
        show_phones();
        // Every word used in the cases loses its tap bit first, otherwise a bit from the defaults
        // or the previous case could light the row. The mask keeps the other bits of the level
        // word.
        for (uint16_t id : {solo_id(1, 3), solo_id(1, 18), solo_id(1, 17), solo_id(2, 1), solo_id(3, 8),
                            solo_id(3, 9), solo_id(3, 9, 75)})
            param_store(id, static_cast<uint16_t>(param_get(id) & ~LEVEL_WORD_TAP));
        param_store(c.id, static_cast<uint16_t>(param_get(c.id) | LEVEL_WORD_TAP));
        // Entering the page again makes the rows read the words just stored.
        set_phones_enter(pr_page);
        const auto k = static_cast<size_t>(c.row);
        // PRE and POST are always opposite, and the checked one has black text, the other white.
        EXPECT_EQ(ui_is_checked(pre(c.section, k)), c.shown) << c.id;
        EXPECT_EQ(ui_is_checked(post(c.section, k)), !c.shown) << c.id;
        EXPECT_EQ(text_color(pre(c.section, k)), c.shown ? QColor(Qt::black) : QColor(Qt::white));
        EXPECT_EQ(text_color(post(c.section, k)), c.shown ? QColor(Qt::white) : QColor(Qt::black));
    }
    // RIGHT does not follow its code 74 word.
    show_phones();
    param_store(solo_id(3, 9, 75), 0);
    param_store(solo_id(3, 9, 74), LEVEL_WORD_TAP);
    set_phones_enter(pr_page);
    EXPECT_FALSE(ui_is_checked(pre(SET_PHONES_SECTION_MAIN, 1)));
}

// Follows one header tap through its stages: the words change at once, the rows stay as they were,
// and the refresh then brings the rows in line with the words.
TEST_F(PhonesRecordTest, HeaderPreSetsTheWholeSectionAfterTheEcho)
{
    show_phones();
    // Sixteen channels are cleared, not eight, so that CH9-16 starts on POST too and can later be
    // shown to be untouched.
    for (uint8_t i = 0; i < 16; ++i)
        param_store(solo_id(1, i), 0);
    set_phones_enter(pr_page);
    const int32_t ch = SET_PHONES_SECTION_CH1_8;
    tap(header_pre(ch));
    for (uint8_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(chan_level_tap(param_get(solo_id(1, i)))) << int(i);
        // A channel has two solo words, at the id and at id + 1, and the tap must reach both.
        EXPECT_TRUE(chan_level_tap(param_get(static_cast<uint16_t>(solo_id(1, i) + 1)))) << "second solo word";
        EXPECT_FALSE(ui_is_checked(pre(ch, i))) << "not before the echo";
    }
    // Index 8 is the first channel beyond the section, so this catches a loop that runs one too
    // far.
    EXPECT_FALSE(chan_level_tap(param_get(solo_id(1, 8))));
    EXPECT_FALSE(ui_is_checked(header_pre(ch))) << "header buttons are not checkable";
    settle();
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(ui_is_checked(pre(ch, i)));
        EXPECT_FALSE(ui_is_checked(post(ch, i)));
        EXPECT_FALSE(ui_is_checked(pre(SET_PHONES_SECTION_CH9_16, i)));
    }
    // Header POST of ST-FX: the three stereo inputs and the two effect returns.
    const int32_t st = SET_PHONES_SECTION_ST_FX;
    size_t rows = 0;
    // Taps every row to PRE first, so that the header's POST has bits to clear; pre() returns null
    // after the last row and ends the loop.
    for (; pre(st, rows); ++rows)
        tap(pre(st, rows));
    EXPECT_EQ(rows, 5U);
    tap(header_post(st));
    // Stereo inputs are given by the index of their first channel: 16, 18 and 24. The words are
    // checked without settle, since the tap writes them at once.
    for (auto [t, i] : {std::pair{1, 16}, {1, 18}, {1, 24}, {2, 0}, {2, 1}})
        EXPECT_FALSE(chan_level_tap(param_get(solo_id(static_cast<uint8_t>(t), static_cast<uint8_t>(i)))));
}

TEST_F(PhonesRecordTest, RowTapsWriteTheTapAndTheRowFollowsTheStoredWord)
{
    show_phones();
    const int32_t main = SET_PHONES_SECTION_MAIN;
    // Row 1 of MAIN is the right side, so its tap has to land in the code 75 word and not in the
    // default solo code.
    tap(pre(main, 1));
    EXPECT_TRUE(chan_level_tap(param_get(solo_id(3, 9, 75))));
    settle();
    EXPECT_TRUE(ui_is_checked(pre(main, 1)));
    // A second tap on the PRE already shown unchecks it for a moment; the echo checks it again.
    tap(pre(main, 1));
    EXPECT_FALSE(ui_is_checked(pre(main, 1)));
    settle();
    EXPECT_TRUE(ui_is_checked(pre(main, 1)));
    EXPECT_FALSE(ui_is_checked(post(main, 1)));
    tap(post(SET_PHONES_SECTION_AUX, 2));
    EXPECT_FALSE(chan_level_tap(param_get(solo_id(3, 2))));
}

TEST_F(PhonesRecordTest, PhonesRefreshOnlyForSoloAndSendWordsOfChannels)
{
    show_phones();
    // The second and third kinds of word show both halves of the filter: an ON word fails by its
    // code although the channel has a row, and type 4 fails although the word is a level.
    struct case_t {
        uint16_t id;
        bool refresh;
    };
    const case_t cases[] = {
        {solo_id(1, 5), true},
        {solo_id(3, 9, 75), true},
        {param_id(1, 5, PARAM_CODE_ON), false},
        {param_id(4, 0, PARAM_CODE_LEVEL), false}, // a DCA's level word
    };
    for (const case_t &c : cases) {
        // The handler is called directly with value 0, so the decision can rest on the id alone.
        set_phones_param_changed(pr_page, c.id, 0, 0);
        EXPECT_EQ(refresh_timer() != nullptr, c.refresh) << c.id;
        // Lets the timer run out, or the next case would find it still active and fail when it
        // expects no refresh.
        if (refresh_timer())
            settle();
    }
    // A burst keeps one timer that starts again with each change.
    set_phones_param_changed(pr_page, solo_id(1, 1), 0, 0);
    QTimer *first = refresh_timer();
    ASSERT_NE(first, nullptr);
    set_phones_param_changed(pr_page, solo_id(1, 2), 0, 0);
    // The same timer object for both changes means that the burst ends in one refresh of the rows.
    EXPECT_EQ(refresh_timer(), first);
    EXPECT_EQ(pr_page->findChildren<QTimer *>(QStringLiteral("refresh_timer")).size(), 1) << "one timer";
    EXPECT_EQ(first->interval(), SET_PHONES_REFRESH_MS);
    EXPECT_TRUE(first->isSingleShot());
}

TEST_F(PhonesRecordTest, PhonesButtonTextTurnsBlackWhilePressedOrChecked)
{
    show_phones();
    QWidget *btn = post(SET_PHONES_SECTION_AUX, 0);
    ui_set_checked(btn, false);
    // The style callback is called by hand after the state is forced, so that the text colour
    // matches the unchecked state before it is read.
    set_phones_button_style_cb(btn, false);
    EXPECT_EQ(text_color(btn), QColor(Qt::white));
    // Press and release are sent separately, because the colour has to be read while the button is
    // held and not yet checked. The release then checks it, and the text stays black for that
    // reason.
    QTest::mousePress(btn, Qt::LeftButton, Qt::NoModifier, btn->rect().center());
    EXPECT_EQ(text_color(btn), QColor(Qt::black));
    QTest::mouseRelease(btn, Qt::LeftButton, Qt::NoModifier, btn->rect().center());
    EXPECT_TRUE(ui_is_checked(btn));
    EXPECT_EQ(text_color(btn), QColor(Qt::black));
    ui_set_checked(btn, false);
    set_phones_button_style_cb(btn, false);
    EXPECT_EQ(text_color(btn), QColor(Qt::white));
}

// ---- set_record ----

TEST_F(PhonesRecordTest, RecordValueRuleBetweenColumnsAndValues)
{
    struct col_case_t {
        int32_t col;
        uint16_t value;
    };
    // Columns 0 to 15 hold the column number plus one, so column 15 gives 16. The two columns
    // after them jump to 25 and 26, and 17 to 24 are never produced.
    for (const col_case_t &c : {col_case_t{0, 1}, {15, 16}, {16, 25}, {17, 26}})
        EXPECT_EQ(set_record_column_value(c.col), c.value) << c.col;
    struct value_case_t {
        uint16_t value;
        int32_t cols;
        int32_t col;
    };
    // 25 and 26 land in the last two columns of the matrix, whatever its width: with 18 columns 25
    // is column 16, with 16 columns it is column 14. Values outside the rule, such as 0, 17, 24,
    // 27 and 300, fall back to column 0.
    const value_case_t cases[] = {
        {1, 18, 0},  {16, 18, 15}, {25, 18, 16}, {26, 18, 17}, {0, 18, 0}, {17, 18, 0}, {24, 18, 0},
        {27, 18, 0}, {300, 18, 0}, {25, 16, 14}, {26, 16, 15}, {27, 16, 0}, {5, 16, 4},
    };
    for (const value_case_t &c : cases)
        EXPECT_EQ(set_record_value_column(c.value, c.cols), c.col) << c.value << " in " << c.cols;
}

TEST_F(PhonesRecordTest, RecordMatricesShowTheStoredRouting)
{
    for (int32_t r = 0; r < SET_RECORD_ROWS; ++r) {
        // Starts one to one, value r + 1 for row r, so that the rows changed below stand out and
        // row 5, left alone with value 6, must show column 5.
        param_store(static_cast<uint16_t>(SET_RECORD_IN_FIRST + r), static_cast<uint16_t>(r + 1));
        param_store(static_cast<uint16_t>(SET_RECORD_OUT_FIRST + r), static_cast<uint16_t>(r + 1));
    }
    param_store(SET_RECORD_IN_FIRST + 0, 25);
    // 0 is no valid value. Row 1 must fall back to column 0, which differs from the column 1 it
    // would show one to one.
    param_store(SET_RECORD_IN_FIRST + 1, 0);
    param_store(SET_RECORD_IN_FIRST + 2, 26);
    param_store(SET_RECORD_OUT_FIRST + 3, 9);
    show_record();
    const matrix_t *in = matrix(SET_RECORD_IN);
    const matrix_t *out = matrix(SET_RECORD_OUT);
    ASSERT_NE(out, nullptr);
    int32_t rows = 0;
    int32_t cols = 0;
    matrix_get_size(in, &rows, &cols);
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(cols, 18);
    matrix_get_size(out, &rows, &cols);
    EXPECT_EQ(cols, 16);
    EXPECT_STREQ(matrix_get_column_label(in, 16), "L");
    EXPECT_STREQ(matrix_get_column_label(in, 17), "R");
    EXPECT_EQ(matrix_get_dot_color(out), SET_RECORD_OUT_DOT_COLOR);
    EXPECT_EQ(matrix_get_route(in, 0), 16);
    EXPECT_EQ(matrix_get_route(in, 1), 0);
    EXPECT_EQ(matrix_get_route(in, 2), 17);
    EXPECT_EQ(matrix_get_route(in, 5), 5);
    EXPECT_EQ(matrix_get_route(out, 3), 8);
    // A routing change from the mixer shows after the coalesced refresh.
    param_set(SET_RECORD_OUT_FIRST + 3, 2);
    set_record_param_changed(pr_page, 100, 0, 0);
    settle();
    EXPECT_EQ(matrix_get_route(out, 3), 1);
}

TEST_F(PhonesRecordTest, RecordApplyRefusesAChannelOnTwoInputs)
{
    show_record();
    matrix_t *in = matrix(SET_RECORD_IN);
    // Rows 0 and 1 both point at column 4, the one thing APPLY does not accept on the input matrix
    // here.
    matrix_set_route(in, 0, 4);
    matrix_set_route(in, 1, 4);
    // Cleared after the routes are set, so only APPLY itself could set a bit. All sixteen rows are
    // checked, because a refusal must come before the first write and not halfway through.
    sync_write_bits.fill(0);
    tap(block_button(SET_RECORD_IN, "apply"));
    EXPECT_EQ(toast_text(), "ERROR! Channel multiplexing not supported.");
    for (int32_t r = 0; r < SET_RECORD_ROWS; ++r)
        EXPECT_FALSE(sync_bit_test(sync_write_bits, SET_RECORD_IN_FIRST + r)) << r;
}

TEST_F(PhonesRecordTest, RecordApplyWritesTheRoutesWithTheMainColumns)
{
    show_record();
    matrix_t *in = matrix(SET_RECORD_IN);
    // The checks below expect value r + 1 for rows 0 to 13, so this call has to leave the matrix
    // one to one before two rows are moved.
    matrix_set_route(in, -1, -1);
    // Columns 16 and 17 are used by no other row, so the multiplexing check passes. They must be
    // stored as 25 and 26, not as 17 and 18.
    matrix_set_route(in, 14, 16);
    matrix_set_route(in, 15, 17);
    tap(block_button(SET_RECORD_IN, "apply"));
    EXPECT_EQ(toast_text(), "Recording settings are active!");
    for (int32_t r = 0; r < 14; ++r)
        EXPECT_EQ(param_get(static_cast<uint16_t>(SET_RECORD_IN_FIRST + r)), r + 1);
    EXPECT_EQ(param_get(SET_RECORD_IN_FIRST + 14), 25);
    EXPECT_EQ(param_get(SET_RECORD_IN_FIRST + 15), 26);
}

TEST_F(PhonesRecordTest, RecordRecoverRestoresOneToOneOnItsMatrixOnly)
{
    for (int32_t r = 0; r < SET_RECORD_ROWS; ++r) {
        // The outputs are stored in reverse: 16 - r equals r + 1 for no whole r, so every row has
        // to change and every write bit has to be set.
        param_store(static_cast<uint16_t>(SET_RECORD_OUT_FIRST + r), static_cast<uint16_t>(16 - r));
        // The inputs all hold 3, a routing that RECOVER would visibly change if it touched the
        // wrong matrix.
        param_store(static_cast<uint16_t>(SET_RECORD_IN_FIRST + r), 3);
    }
    show_record();
    sync_write_bits.fill(0);
    tap(block_button(SET_RECORD_OUT, "recover"));
    EXPECT_EQ(toast_text(), "Recording settings are active!");
    for (int32_t r = 0; r < SET_RECORD_ROWS; ++r) {
        const auto out = static_cast<uint16_t>(SET_RECORD_OUT_FIRST + r);
        // RECOVER stores the routing itself; no APPLY is needed after it.
        EXPECT_EQ(param_get(out), r + 1);
        EXPECT_TRUE(sync_bit_test(sync_write_bits, out));
        EXPECT_EQ(param_get(static_cast<uint16_t>(SET_RECORD_IN_FIRST + r)), 3);
        EXPECT_FALSE(sync_bit_test(sync_write_bits, SET_RECORD_IN_FIRST + r));
    }
}

} // namespace
