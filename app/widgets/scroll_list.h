// A touch-scrolled list of one-line text rows of equal height, drawn by the widget itself so
// that long folder and file lists stay cheap however many rows they hold. A finger drags the
// list after a small dead zone, a flick glides on and slows down, a pull past either end
// bounces back, and a tap selects a row. The wheel over the list scrolls it as over the
// program's other lists (the window hands it the wheel instead of turning the encoder): a
// notch moves the desktop's wheel lines in rows, within the ends. Pages can also select rows,
// scroll a row into view and page up and down. Selection changes emit value_changed; a tapped
// row also calls the item callback.
#pragma once

#include <QVariantAnimation>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ui/palette.h"
#include "app/ui/ui_util.h"

constexpr int32_t SLIST_TEXT_SIZE = 64;   // at most 63 bytes of text and a NUL
constexpr int32_t SLIST_SUFFIX_SIZE = 12; // at most 11 bytes of suffix and a NUL
// Finger travel before a press becomes a drag, in pixels.
constexpr int32_t SLIST_SCROLL_LIMIT = 10;
// Pace of the glide: one velocity's worth of movement every SLIST_ANIM_STEP_MS.
constexpr int32_t SLIST_ANIM_STEP_MS = 30;
constexpr int32_t SLIST_BOUNCE_MS = 200;
constexpr int32_t SLIST_SETTLE_MS = 500;
constexpr int32_t SLIST_MOMENTUM_MS = 1000;
constexpr int32_t SLIST_TEXT_INDENT = 4;
constexpr uint16_t SLIST_SELECTED_COLOR = 0x5C7C;
constexpr uint16_t SLIST_SEPARATOR_COLOR = UI_COLOR_GREY_61; // grey
constexpr uint8_t SLIST_SEPARATOR_OPA = 102;

// One row. The text is shown immediately followed by the suffix; the caller may rewrite the
// suffix of a row at any time and repaint the list.
struct slist_item_t {
    std::array<char, SLIST_TEXT_SIZE> text;
    void *user;
    std::array<char, SLIST_SUFFIX_SIZE> suffix;
    int32_t index; // position in the list, kept by the list
};

class slist_widget_t;

// Called when a row is tapped: (list, row index, row).
using slist_item_cb_t = void (*)(slist_widget_t *list, int32_t index, slist_item_t *item);

// The list's state.
struct slist_t {
    slist_item_cb_t item_cb;
    int16_t view_height;  // content height - 1
    int16_t item_height;  // row height in pixels
    std::vector<std::unique_ptr<slist_item_t>> items;
    int32_t count;
    int32_t selected;     // -1 for none
    int32_t scroll;       // row 0's top relative to the content top
    int32_t press_scroll; // scroll at the press
    slist_item_t *first_item; // first (partly) visible row, nullptr for none
    int32_t first_index;  // its index, -1 for none
    int32_t first_offset; // its top relative to the content top
    uint8_t dragging;
    int32_t drag_dist;    // drag distance beyond the dead zone
    int32_t dead_zone;    // the signed dead zone that was crossed
    int32_t velocity;     // last vertical movement of the finger, per SLIST_ANIM_STEP_MS
};

// The kinds of the list's one animation.
enum slist_anim_kind_t : uint8_t {
    SLIST_ANIM_SCROLL,   // moves scroll from its value to a rest position
    SLIST_ANIM_MOMENTUM, // adds a falling velocity to scroll
};

// The list's animation now.
struct slist_anim_state_t {
    bool running;
    int32_t duration_ms;
    slist_anim_kind_t kind;
};

class slist_widget_t : public ui_box_t {
    Q_OBJECT
public:
    explicit slist_widget_t(QWidget *parent);

signals:
    void value_changed();

protected:
    // A press the list can no longer follow (widget_press_lost) ends without a tap: a drag is
    // let go as by a release without speed, so a list pulled past an end still bounces back.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Takes every wheel event, also at the ends and with no rows; nothing while a finger holds
    // the list.
    void wheelEvent(QWheelEvent *event) override;

private:
    friend slist_t *slist_get(slist_widget_t *list);
    friend void slist_clear(slist_widget_t *list);
    friend slist_anim_state_t slist_get_anim(const slist_widget_t *list);
    friend void slist_set_anim_time(slist_widget_t *list, int32_t ms);

    void anim_start(slist_anim_kind_t kind, int32_t from, int32_t to, int32_t ms);
    // Ends the running animation as a touch does: a glide stops where it is, a bounce lands.
    void anim_end();
    void anim_step(const QVariant &v);
    void release_drag();

    bool pressed = false;    // a press is being followed
    int32_t press_y = 0;     // finger row at the press, in window coordinates
    int32_t last_y = 0;      // finger row at the last move
    quint64 last_ms = 0;     // time of the press or the last move
    int32_t anim_last_ms = 0;
    double momentum_rest = 0.0; // glide movement not yet applied (below one pixel)
    double wheel_rest = 0.0;    // wheel movement not yet applied (below one pixel)

    std::unique_ptr<slist_t> rec;
    // The bounce and glide animation; replaced (restarted) by each release after a drag.
    QVariantAnimation anim;
    slist_anim_kind_t anim_kind = SLIST_ANIM_SCROLL;
};

slist_widget_t *slist_create(QWidget *parent);
void slist_set_callback(slist_widget_t *list, slist_item_cb_t cb);
// Row height in pixels (1 or more; other heights are refused).
void slist_set_item_height(slist_widget_t *list, int16_t h);
// Inserts a row before the row at index, or appends it (index negative or past the end); the
// text is cut to 63 bytes at a whole UTF-8 character. Returns the row's index.
int32_t slist_add(slist_widget_t *list, int32_t index, const char *text, void *user);
slist_item_t *slist_get_item(slist_widget_t *list, int32_t index);
slist_item_t *slist_next_item(slist_widget_t *list, slist_item_t *item);
int32_t slist_get_count(slist_widget_t *list);
int32_t slist_get_selected(slist_widget_t *list);
// Removes every row; nothing selected, at the top; emits value_changed. A press on the list
// ends first (widget_retarget): its release selects nothing of what the list shows next.
void slist_clear(slist_widget_t *list);
// Selects a row (emits value_changed, no item callback); out of range does nothing.
void slist_select(slist_widget_t *list, int32_t index);
// Brings a row that is not visible to the top (the list's end staying at the bottom).
void slist_scroll_to(slist_widget_t *list, int32_t index);
void slist_page_up(slist_widget_t *list);
void slist_page_down(slist_widget_t *list);
// The list's state, nullptr for no list.
slist_t *slist_get(slist_widget_t *list);
slist_anim_state_t slist_get_anim(const slist_widget_t *list);
// Moves the running animation to ms after its start (its end or beyond finishes it), as the
// passing time would.
void slist_set_anim_time(slist_widget_t *list, int32_t ms);
