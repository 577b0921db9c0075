// TimeCodeSpin's typing: a whole timecode typed in one go is taken as a whole.
#include "app/timecode_spin.h"

#include "core/timecode.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace torvix {

namespace {

constexpr qsizetype LONGEST_TYPED = 16;  // past any whole timecode; keeps the record short

bool is_modifier(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<QString> TimeCodeSpin::typed_whole(QString& typed, const QKeyEvent* key) {
    const QString text = key->text();
    if (text.isEmpty() && is_modifier(key->key())) {
        return std::nullopt;  // Shift for the colon, and the like: still the same run
    }
    const bool timecode_char =
        text.size() == 1 && (text[0].isDigit() || text[0] == u':' || text[0] == u'：');
    const bool plain = (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    if (!timecode_char || !plain) {
        typed.clear();  // a cursor key, an edit key or a shortcut starts a new run
        return std::nullopt;
    }
    typed += text;
    if (typed.size() > LONGEST_TYPED) {
        typed.remove(0, typed.size() - LONGEST_TYPED);
    }
    return whole_typed_timecode(typed);
}

void TimeCodeSpin::keyPressEvent(QKeyEvent* event) {
    // The field's edit keeps the spin box as its focus proxy: its keys arrive here.
    if (const std::optional<QString> whole = typed_whole(typed_, event); whole && isEnabled()) {
        QLineEdit* edit = lineEdit();
        setValue(parse_timecode(*whole).value_or(value_));
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TimeCodeSpin::focusInEvent(QFocusEvent* event) {
    typed_.clear();
    QAbstractSpinBox::focusInEvent(event);
}

void TimeCodeSpin::focusOutEvent(QFocusEvent* event) {
    typed_.clear();
    QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace torvix
