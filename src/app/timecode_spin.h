#pragma once

#include <QAbstractSpinBox>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QLineEdit;

namespace torvix {

// Every digit position requires a digit; the colons are fixed.
inline constexpr char TIMECODE_INPUT_MASK[] = "99:99:999";

// Input for the head and tail cut lengths: minutes, seconds and milliseconds as "MM:SS:mmm",
// exposed to the rest of the program only as seconds. Every keystroke is committed at once, so a
// typed length is never lost when the user goes straight to the start button; a press on the
// small field opens the magnifier, a large pop-up editor for the same value.
//
// A whole timecode typed in one go ("00:02:500", or its seven digits) is taken as a whole in
// either field, wherever the text cursor happened to stand: overtyping the mask from the middle
// of the field would otherwise store a different length than the one typed.
class TimeCodeSpin : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TimeCodeSpin(QWidget* parent = nullptr, double value = 0.0);
    ~TimeCodeSpin() override;

    // Seconds: a whole number of milliseconds between 0 and TIMECODE_MAX_SECS.
    double value() const { return value_; }
    // Clamps to 0..TIMECODE_MAX_SECS and rounds to whole milliseconds; emits valueChanged only
    // when the value changes.
    void setValue(double seconds);  // NOLINT(readability-identifier-naming): QDoubleSpinBox's name
    // Commits whatever the field shows (unreadable text keeps the value) and rewrites the text
    // in normal form. The scheduler calls it before a batch starts.
    void commit();

    // The small field; the settings panel and tests type into it like a user.
    using QAbstractSpinBox::lineEdit;

    // Opens the magnifier, or raises the one already open.
    void show_magnifier();
    // Closes the magnifier, committing its text unless `commit` is false.
    void hide_magnifier(bool commit = true);
    // The open magnifier window and its field, or nullptr.
    QWidget* magnifier() const { return mag_; }
    QLineEdit* magnifier_edit() const;

    // The step follows the field under the text cursor: 1 minute, 1 second or 100 ms.
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where a magnifier of size `window` goes for a control at `control_global` on `screen`,
    // 8 px from the control and kept 8 px inside the screen, never over the control it edits:
    // centred below it, above it when there is no room below, else beside it (right, then
    // left). Only a screen with no room on any side gets the window on the control's roomier
    // side, pushed onto the screen.
    static QPoint magnifier_pos(const QRect& control_global, const QSize& window,
                                const QRect& screen);

signals:
    void valueChanged(double seconds);  // NOLINT(readability-identifier-naming): as QDoubleSpinBox

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void live_commit(const QString& text);
    void commit_text(const QString& text);
    // Adds a key to what was typed into a field since it was entered, clicked or left by a
    // cursor key; gives the whole timecode the key completes, and the key is then taken.
    static std::optional<QString> typed_whole(QString& typed, const QKeyEvent* key);

    double value_ = 0.0;
    QPointer<QWidget> mag_;
    QPointer<QLineEdit> mag_edit_;
    QString typed_;      // into the small field
    QString mag_typed_;  // into the magnifier
};

}  // namespace torvix
