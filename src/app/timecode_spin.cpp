#include "app/timecode_spin.h"

#include "core/timecode.h"
#include "palette/palette.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

namespace torvix {

namespace {

constexpr int SPIN_WIDTH = 112;

// Rules in order: the frame with the field's text, the states, the buttons, the arrows drawn as
// border triangles (grey when the control is locked, or "off" at a bound where stepping that way
// is not possible). Qt styles a spin box's own field through the spin box's rule and draws it
// without a frame or background of its own, so the field's text settings sit in that rule.
// The sides of a triangle are a clear white, not the keyword `transparent`: Qt does not mitre a
// corner against a `transparent` edge and would draw a bar instead of a triangle.
const char* const SPIN_STYLE =
    "QAbstractSpinBox{border:1.5px solid " PAL_SLATE_200 ";border-radius:9px;background:" PAL_WHITE
    ";"
    "padding:2px 6px 2px 4px;min-height:30px;"
    "font-size:13px;font-weight:600;color:" PAL_SLATE_800
    ";}"
    "QAbstractSpinBox:focus{border:1.5px solid " PAL_INDIGO_500
    ";}"
    "QAbstractSpinBox:hover:!focus{border:1.5px solid " PAL_INDIGO_200
    ";}"
    "QAbstractSpinBox:disabled{background:" PAL_SLATE_L96_4 ";border:1.5px solid " PAL_SLATE_L95
    ";color:" PAL_GREY_L46
    ";}"
    "QAbstractSpinBox::up-button,QAbstractSpinBox::down-button{width:17px;border:none;"
    "background:transparent;}"
    "QAbstractSpinBox::up-arrow{width:0px;height:0px;border-left:4px solid rgba(255,255,255,0);"
    "border-right:4px solid rgba(255,255,255,0);border-bottom:5px solid " PAL_SLATE_500
    ";}"
    "QAbstractSpinBox::down-arrow{width:0px;height:0px;border-left:4px solid rgba(255,255,255,0);"
    "border-right:4px solid rgba(255,255,255,0);border-top:5px solid " PAL_SLATE_500
    ";}"
    "QAbstractSpinBox::up-arrow:disabled,QAbstractSpinBox::up-arrow:off{"
    "border-bottom-color:" PAL_SLATE_300
    ";}"
    "QAbstractSpinBox::down-arrow:disabled,QAbstractSpinBox::down-arrow:off{"
    "border-top-color:" PAL_SLATE_300 ";}";

}  // namespace

TimeCodeSpin::TimeCodeSpin(QWidget* parent, double value) : QAbstractSpinBox(parent) {
    auto* edit = new QLineEdit(this);
    edit->setInputMask(QString::fromLatin1(TIMECODE_INPUT_MASK));
    edit->setAlignment(Qt::AlignCenter);
    edit->setCursorPosition(0);
    setLineEdit(edit);

    setAccelerated(true);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setFixedWidth(SPIN_WIDTH);
    setToolTip(tr("时间码 分:秒:毫秒（例 01:30:500 = 1 分 30.5 秒），最大 ") +
               fmt_timecode(TIMECODE_MAX_SECS) +
               tr("；点击输入框可放大输入，↑↓ 步进跟随光标所在字段"));

    connect(edit, &QLineEdit::textEdited, this, &TimeCodeSpin::live_commit);
    edit->installEventFilter(this);

    setValue(value);
    setStyleSheet(QString::fromUtf8(SPIN_STYLE));
}

TimeCodeSpin::~TimeCodeSpin() {
    // The magnifier is a top-level window without a parent: it goes with its control, quietly.
    QWidget* window = mag_;
    mag_ = nullptr;
    mag_edit_ = nullptr;
    delete window;
}

void TimeCodeSpin::setValue(double seconds) {
    const double v = normalised_timecode(seconds);
    const bool changed = std::abs(v - value_) > 1e-9;
    value_ = v;
    QLineEdit* edit = lineEdit();
    const QString text = fmt_timecode(v);
    if (edit->text() != text) {
        const int cursor = edit->cursorPosition();
        const QSignalBlocker block(edit);
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
    if (changed) {
        emit valueChanged(value_);
    }
}

void TimeCodeSpin::commit() {
    commit_text(lineEdit()->text());
}

void TimeCodeSpin::commit_text(const QString& text) {
    setValue(parse_timecode(text).value_or(value_));
}

void TimeCodeSpin::live_commit(const QString& text) {
    const std::optional<double> parsed = parse_timecode(text);
    if (!parsed) {
        return;  // half-typed nonsense keeps the value until it reads again
    }
    QLineEdit* edit = lineEdit();
    const int cursor = edit->cursorPosition();
    setValue(*parsed);
    edit->setCursorPosition(cursor);
}

void TimeCodeSpin::stepBy(int steps) {
    const int cursor = lineEdit()->cursorPosition();
    const double step = cursor <= 2 ? 60.0 : (cursor <= 5 ? 1.0 : 0.1);
    setValue(value_ + steps * step);
}

QAbstractSpinBox::StepEnabled TimeCodeSpin::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value_ > 0.0) {
        enabled |= StepDownEnabled;
    }
    if (value_ < TIMECODE_MAX_SECS) {
        enabled |= StepUpEnabled;
    }
    return enabled;
}

QValidator::State TimeCodeSpin::validate(QString& input, int& /*pos*/) const {
    return parse_timecode(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TimeCodeSpin::fixup(QString& input) const {
    input = fmt_timecode(parse_timecode(input).value_or(0.0));
}

bool TimeCodeSpin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            typed_.clear();  // typing starts again where the click put the cursor
        }
        if (event->type() == QEvent::MouseButtonPress && isEnabled()) {
            show_magnifier();  // the press still reaches the field
        }
    } else if (mag_edit_ != nullptr && watched == mag_edit_.data()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::FocusIn:
                mag_typed_.clear();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    // As the hint says: Return keeps the length and closes, whatever the field
                    // holds (the field's own Return does nothing while a digit is missing), so
                    // the next field's digits never land in this window.
                    hide_magnifier(true);
                    return true;
                }
                if (const std::optional<QString> whole = typed_whole(mag_typed_, key)) {
                    mag_edit_->setText(*whole);  // shown as typed; Return or closing commits
                    mag_edit_->setCursorPosition(static_cast<int>(whole->size()));
                    return true;
                }
                break;
            }
            default:
                break;
        }
    } else if (mag_ != nullptr && watched == mag_.data()) {
        if (event->type() == QEvent::Hide) {
            // A pop-up hides when the user clicks outside it: that confirms.
            hide_magnifier(true);
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hide_magnifier(false);
            return true;
        }
    }
    return QAbstractSpinBox::eventFilter(watched, event);
}

}  // namespace torvix
