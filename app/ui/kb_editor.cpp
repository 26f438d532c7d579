// The on-screen keyboard editor of the text entry: text area and keyboard.
#include "app/ui/kb_editor.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <array>
#include <cstring>
#include <string_view>

#include "app/ui/textentry.h"
#include "app/ui/ui_util.h"

namespace {

// Lets the user enter text into one shared text area, from on-screen keys or a real keyboard.
// kb_editor_create builds both widgets once and hidden, kb_editor_show sets mode, geometry and
// text before giving the focus, and kb_editor_hide puts them away. A key button passes its label
// to kb_editor_press, which edits the area, rebuilds the keyboard in another mode, or hands over
// to textentry_commit or textentry_close. Both widgets belong to the screen and are held by
// QPointers, which turn null when it is destroyed; the null tests rely on that.
constexpr std::string_view KB_KEY_BACKSPACE = "\u232B";
constexpr std::string_view KB_KEY_OK = "\u2713";
constexpr std::string_view KB_KEY_CLOSE = "\u2328";
constexpr std::string_view KB_KEY_NEW_LINE = "\u21B5";
constexpr std::string_view KB_KEY_LEFT = "\u25C0";
constexpr std::string_view KB_KEY_RIGHT = "\u25B6";
constexpr std::string_view KB_KEY_CASE = "ABC";
constexpr std::string_view KB_KEY_NUMBERS = "1#";
constexpr std::string_view KB_KEY_LETTERS = "abc";
constexpr std::string_view KB_KEY_SIGN = "+/-";
constexpr std::string_view KB_KEY_SPACE = " ";
constexpr int32_t KB_HEIGHT_PCT = 50;

using kb_map_t = std::array<std::array<std::string_view, 12>, 4>;

// An empty string leaves its grid cell without a button. A command key works only if its label
// equals the KB_KEY constant byte for byte, as "1#" and "ABC" do here; otherwise the label is
// typed into the text.
const kb_map_t kb_map_text = {{
    {"1#", "q", "w", "e", "r", "t", "y", "u", "i", "o", "p", KB_KEY_BACKSPACE},
    {"ABC", "a", "s", "d", "f", "g", "h", "j", "k", "l", KB_KEY_NEW_LINE, ""},
    {"_", "-", "z", "x", "c", "v", "b", "n", "m", ".", ",", ":"},
    {KB_KEY_CLOSE, KB_KEY_LEFT, KB_KEY_SPACE, KB_KEY_RIGHT, KB_KEY_OK, "", "", "", "", "", "", ""},
}};

const kb_map_t kb_map_number = {{
    {"1", "2", "3", KB_KEY_CLOSE, "", "", "", "", "", "", "", ""},
    {"4", "5", "6", KB_KEY_OK, "", "", "", "", "", "", "", ""},
    {"7", "8", "9", KB_KEY_BACKSPACE, "", "", "", "", "", "", "", ""},
    {KB_KEY_SIGN, "0", ".", KB_KEY_LEFT, KB_KEY_RIGHT, KB_KEY_LETTERS, "", "", "", "", "", ""},
}};

// The text area: at most TEXTENTRY_KB_MAX_CHARS characters; in one-line mode Enter commits.
class kb_text_area_t : public QPlainTextEdit {
public:
    explicit kb_text_area_t(QWidget *parent) : QPlainTextEdit(parent)
    {
        // Hanging the limit on textChanged cuts typed, pasted and programmatically set text alike.
        connect(this, &QPlainTextEdit::textChanged, this, [this] { limit(); });
    }

    bool one_line = true;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A committing Enter and Escape return before the base class sees them, so they leave no
        // trace in the text. In multi-line mode Enter falls through and inserts a line break.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (one_line) {
                textentry_commit();
                return;
            }
        } else if (event->key() == Qt::Key_Escape) {
            textentry_close();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    void limit()
    {
        const QString text = toPlainText();
        if (text.size() <= TEXTENTRY_KB_MAX_CHARS)
            return;
        // setPlainText emits textChanged, which would enter limit again from within itself.
        QSignalBlocker block(this);
        setPlainText(text.left(TEXTENTRY_KB_MAX_CHARS));
        // setPlainText puts the cursor at the start; without this the next character would land in
        // front of the text.
        moveCursor(QTextCursor::End);
    }
};

// The keyboard: a grid of keys from the current mode's map.
class kb_keyboard_t : public QWidget {
public:
    explicit kb_keyboard_t(QWidget *parent) : QWidget(parent)
    {
        ui_set_box(this, UI_PCT(100), UI_PCT(KB_HEIGHT_PCT), 4, UI_OPA_COVER, 0xDEFB, 0, 0);
        grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(4);
    }

    kb_editor_mode_t mode = KB_EDITOR_MODE_TEXT_LOWER;

    void set_mode(kb_editor_mode_t m)
    {
        mode = m;
        // A key may be switching the mode from its own click: its button goes later.
        while (QLayoutItem *item = grid->takeAt(0)) {
            // takeAt gives up the layout item but leaves the button a child of the keyboard.
            // Hiding it at once keeps old and new keys from overlapping until the deferred delete.
            item->widget()->hide();
            item->widget()->deleteLater();
            delete item;
        }
        const kb_map_t &map = mode == KB_EDITOR_MODE_NUMBER ? kb_map_number : kb_map_text;
        for (size_t r = 0; r < map.size(); ++r) {
            for (size_t c = 0; c < map[r].size(); ++c) {
                if (map[r][c].empty())
                    continue;
                const QByteArray key(map[r][c].data(), static_cast<qsizetype>(map[r][c].size()));
                QString label = QString::fromUtf8(key);
                // Only one-byte labels change case: "q" becomes "Q", while "ABC" and the arrow,
                // three UTF-8 bytes each, stay as they are and still match in kb_editor_press.
                if (mode == KB_EDITOR_MODE_TEXT_UPPER && key.size() == 1)
                    label = label.toUpper();
                auto *btn = new QPushButton(label, this);
                // The text area keeps the focus while keys are tapped, so its cursor stays active
                // and a real keyboard goes on working.
                btn->setFocusPolicy(Qt::NoFocus);
                ui_set_font_px(btn, KB_EDITOR_KEY_FONT_PX);
                // The lambda holds its own copy of the label, already in upper case where that
                // applies, so the character typed is the one shown.
                connect(btn, &QPushButton::clicked, this, [label] { kb_editor_press(label.toUtf8().constData()); });
                grid->addWidget(btn, static_cast<int>(r), static_cast<int>(c));
            }
        }
    }

private:
    QGridLayout *grid;
};

QPointer<kb_text_area_t> kb_ta;
QPointer<kb_keyboard_t> kb_board;

void kb_move_cursor(QTextCursor::MoveOperation op)
{
    // textCursor returns a copy; the visible cursor moves only when the copy is set back.
    QTextCursor cursor = kb_ta->textCursor();
    cursor.movePosition(op);
    kb_ta->setTextCursor(cursor);
}

} // namespace

void kb_editor_create(QWidget *screen)
{
    if (kb_ta || !screen)
        return;
    kb_ta = new kb_text_area_t(screen);
    ui_set_font_px(kb_ta, KB_EDITOR_TA_FONT_PX);
    kb_ta->setMinimumSize(KB_EDITOR_TA_MIN_W, KB_EDITOR_TA_MIN_H);
    auto *shadow = new QGraphicsDropShadowEffect(kb_ta);
    shadow->setColor(ui_color(KB_EDITOR_SHADOW_COLOR));
    shadow->setBlurRadius(KB_EDITOR_SHADOW_WIDTH);
    shadow->setOffset(0, 0);
    // The text area takes ownership of the effect. With a zero offset the blurred shadow becomes
    // an even glow on all sides.
    kb_ta->setGraphicsEffect(shadow);
    QTextOption option = kb_ta->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    kb_ta->document()->setDefaultTextOption(option);
    ui_set_floating(kb_ta, true);
    kb_ta->hide();

    kb_board = new kb_keyboard_t(screen);
    ui_set_floating(kb_board, true);
    kb_board->set_mode(KB_EDITOR_MODE_NUMBER);
    kb_board->hide();
}

void kb_editor_show(bool text_mode, const char *text)
{
    if (!kb_ta)
        return;
    QWidget *screen = kb_ta->parentWidget();
    kb_board->set_mode(text_mode ? KB_EDITOR_MODE_TEXT_LOWER : KB_EDITOR_MODE_NUMBER);
    // one_line and the wrap mode belong together: a number is one unwrapped line that Enter
    // commits, while text wraps and accepts line breaks.
    kb_ta->one_line = !text_mode;
    kb_ta->setLineWrapMode(text_mode ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // A share of the screen width with a lower bound: 1280 gives 384, while 800 gives 240 and is
    // raised to 256.
    const int32_t w = std::max(screen->width() * KB_EDITOR_TA_WIDTH_PCT / 100, KB_EDITOR_TA_MIN_W);
    const int32_t h = text_mode ? KB_EDITOR_TA_TEXT_H : KB_EDITOR_TA_NUMBER_H;
    kb_ta->setGeometry((screen->width() - w) / 2, KB_EDITOR_TA_TOP, w, h);
    // The keyboard is anchored to the bottom edge: on a screen 800 high it is 400 tall and starts
    // at 400.
    const int32_t kb_h = screen->height() * KB_HEIGHT_PCT / 100;
    kb_board->setGeometry(0, screen->height() - kb_h, screen->width(), kb_h);
    kb_ta->show();
    kb_board->show();
    kb_ta->raise();
    kb_board->raise();
    // The starting text passes through limit too, so an overlong one is cut. The cursor then goes
    // to the end, ready for appending.
    kb_ta->setPlainText(QString::fromUtf8(text ? text : ""));
    kb_move_cursor(QTextCursor::End);
    kb_ta->setFocus(Qt::OtherFocusReason);
}

void kb_editor_hide()
{
    if (!kb_ta)
        return;
    kb_ta->hide();
    kb_board->hide();
    kb_ta->clearFocus();
}

bool kb_editor_is_shown()
{
    // isHidden reads the widget's own state, so the answer does not depend on whether its parent
    // is visible.
    return kb_ta && !kb_ta->isHidden();
}

kb_editor_mode_t kb_editor_mode()
{
    return kb_board ? kb_board->mode : KB_EDITOR_MODE_NUMBER;
}

QPlainTextEdit *kb_editor_text_area()
{
    return kb_ta;
}

QWidget *kb_editor_keyboard()
{
    return kb_board;
}

void kb_editor_get_text(char *buf, int32_t size)
{
    if (!buf || size <= 0)
        return;
    const QByteArray utf8 = kb_ta ? kb_ta->toPlainText().toUtf8() : QByteArray();
    // One byte is kept for the terminator. If the first byte left out is a continuation byte
    // (10xxxxxx), the cut lies inside a character, and n steps back to its lead byte to drop it
    // whole. For "aé" (3 bytes) and size 3, n starts at 2, byte 2 is a continuation, and n ends at
    // 1, leaving "a".
    int32_t n = std::min(static_cast<int32_t>(utf8.size()), size - 1);
    if (n < utf8.size()) {
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buf, utf8.constData(), static_cast<size_t>(n));
    buf[n] = '\0';
}

void kb_editor_press(const char *key)
{
    if (!kb_ta || !key)
        return;
    const std::string_view k(key);
    if (k == KB_KEY_OK) {
        textentry_commit();
    } else if (k == KB_KEY_CLOSE) {
        textentry_close();
    } else if (k == KB_KEY_BACKSPACE) {
        // Removes the selection if there is one, otherwise the character before the cursor.
        kb_ta->textCursor().deletePreviousChar();
    } else if (k == KB_KEY_LEFT) {
        kb_move_cursor(QTextCursor::PreviousCharacter);
    } else if (k == KB_KEY_RIGHT) {
        kb_move_cursor(QTextCursor::NextCharacter);
    } else if (k == KB_KEY_NEW_LINE) {
        // The same rule as for a real Enter key in keyPressEvent.
        if (kb_ta->one_line)
            textentry_commit();
        else
            kb_ta->insertPlainText(QStringLiteral("\n"));
    } else if (k == KB_KEY_CASE) {
        // Only lower case leads to upper case; from either other mode this goes to lower case.
        kb_board->set_mode(kb_board->mode == KB_EDITOR_MODE_TEXT_LOWER ? KB_EDITOR_MODE_TEXT_UPPER
                                                                        : KB_EDITOR_MODE_TEXT_LOWER);
    } else if (k == KB_KEY_NUMBERS) {
        kb_board->set_mode(KB_EDITOR_MODE_NUMBER);
    } else if (k == KB_KEY_LETTERS) {
        kb_board->set_mode(KB_EDITOR_MODE_TEXT_LOWER);
    } else if (k == KB_KEY_SIGN) {
        // Toggles a leading minus: "12" becomes "-12" and then "12" again, and an empty text
        // becomes "-". Setting the text resets the cursor, hence the move to the end.
        QString text = kb_ta->toPlainText();
        text = text.startsWith('-') ? text.mid(1) : QStringLiteral("-") + text;
        kb_ta->setPlainText(text);
        kb_move_cursor(QTextCursor::End);
    } else {
        kb_ta->insertPlainText(QString::fromUtf8(key));
    }
}
