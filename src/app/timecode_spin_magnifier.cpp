// TimeCodeSpin's magnifier: a large pop-up editor for the same value.
#include "app/timecode_spin.h"

#include "app/popup_accessibility.h"
#include "core/timecode.h"
#include "palette/palette.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace torvix {

namespace {

constexpr int MAG_GAP = 8;  // between the control and the window, and to the screen edges
constexpr double MAG_MIN_POINTS = 11.0;

const char* const MAG_LABEL_STYLE =
    "color:" PAL_SLATE_L60 ";font-size:12px;background:transparent;";
const char* const MAG_MARK_STYLE =
    "color:" PAL_SLATE_L60 ";font-size:12px;font-weight:600;background:transparent;";
const char* const MAG_BUTTON_STYLE =
    "QPushButton{background:" PAL_BRAND ";color:" PAL_WHITE
    ";border:none;border-radius:9px;"
    "padding:5px 16px;font-weight:700;font-size:12.5px;}"
    "QPushButton:hover{background:" PAL_INDIGO_700
    ";}"
    "QPushButton:focus{outline:none;border:2px solid " PAL_INDIGO_950
    ";padding:3px 14px;}"
    "QPushButton:pressed{background:" PAL_INDIGO_800 ";}";
const char* const MAG_CARD_STYLE =
    "QFrame#magCard{background:" PAL_WHITE ";border:1px solid " PAL_SLATE_L90
    ";border-radius:14px;}"
    "QLineEdit{border:2px solid " PAL_BRAND
    ";border-radius:10px;padding:6px 18px;color:" PAL_GRAY_900
    ";"
    "background:" PAL_INDIGO_L99_2 ";selection-background-color:" PAL_BRAND ";}";

QLabel* mag_label(const QString& text, Qt::Alignment align, const char* style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(align);
    label->setStyleSheet(QString::fromUtf8(style));
    return label;
}

}  // namespace

QLineEdit* TimeCodeSpin::magnifier_edit() const {
    return mag_edit_;
}

void TimeCodeSpin::show_magnifier() {
    if (mag_ != nullptr) {
        mag_->raise();
        mag_->activateWindow();
        return;
    }
    mag_edit_ = nullptr;  // a window destroyed behind our back takes its field with it

    double f = font().pointSizeF();
    if (f <= 0.0) {
        f = MAG_MIN_POINTS;
    }
    f = std::max(f, MAG_MIN_POINTS);

    // No parent: the control's own style sheet must not reach the big field. The destructor of
    // the control deletes a window still open.
    auto* window = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    expose_popup_to_accessibility(window);
    window->setAccessibleName(tr("放大输入时间码"));
    auto* card = new QFrame(window);
    card->setObjectName(QStringLiteral("magCard"));
    card->setStyleSheet(QString::fromUtf8(MAG_CARD_STYLE));

    auto* edit = new QLineEdit(card);
    edit->setInputMask(QString::fromLatin1(TIMECODE_INPUT_MASK));
    edit->setText(fmt_timecode(value_));
    edit->setAlignment(Qt::AlignCenter);
    QFont big = edit->font();
    big.setPointSizeF(f * 5.0);
    big.setBold(true);
    edit->setFont(big);
    edit->setFixedHeight(static_cast<int>(f * 9.0));
    edit->setAccessibleName(tr("时间码（分:秒:毫秒）"));
    edit->selectAll();

    // The marks sit under the three parts of the big field.
    auto* marks = new QHBoxLayout;
    marks->setContentsMargins(14, 0, 14, 0);
    marks->setSpacing(0);
    marks->addWidget(mag_label(tr("分"), Qt::AlignCenter, MAG_MARK_STYLE, card), 20);
    marks->addWidget(mag_label(tr("秒"), Qt::AlignCenter, MAG_MARK_STYLE, card), 20);
    marks->addWidget(mag_label(tr("毫秒"), Qt::AlignCenter, MAG_MARK_STYLE, card), 26);

    auto* hint = mag_label(tr("回车或点外面确认 · Esc 取消"), Qt::AlignLeft | Qt::AlignVCenter,
                           MAG_LABEL_STYLE, card);
    auto* ok = new QPushButton(tr("确定"), card);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QString::fromUtf8(MAG_BUTTON_STYLE));
    connect(ok, &QPushButton::clicked, this, [this] { hide_magnifier(true); });

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 2, 0, 0);
    bottom->setSpacing(8);
    bottom->addWidget(hint, 1);
    bottom->addWidget(ok);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(22, 16, 22, 10);
    column->setSpacing(6);
    column->addWidget(edit);
    column->addLayout(marks);
    column->addLayout(bottom);

    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(card);

    // The field losing the focus inside the window (Tab to "确定") commits and leaves the window
    // open, the field all selected so that the next length typed replaces it; Return closes it
    // (the event filter). A window that is already closing is no longer the recorded one and
    // commits nothing.
    const QPointer<QWidget> this_window = window;
    const QPointer<QLineEdit> this_edit = edit;
    connect(edit, &QLineEdit::editingFinished, this, [this, this_window, this_edit] {
        if (this_window == nullptr || this_edit == nullptr || mag_ != this_window ||
            mag_edit_ != this_edit) {
            return;
        }
        commit_text(this_edit->text());
        this_edit->selectAll();
        mag_typed_.clear();
    });

    QScreen* screen = this->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    window->adjustSize();
    const QRect control(mapToGlobal(QPoint(0, 0)), size());
    window->move(magnifier_pos(control, window->size(), screen->geometry()));

    mag_ = window;
    mag_edit_ = edit;
    mag_typed_.clear();
    window->installEventFilter(this);
    edit->installEventFilter(this);
    edit->setFocus();
    window->show();
    edit->setFocus();
    edit->selectAll();
}

void TimeCodeSpin::hide_magnifier(bool commit) {
    // Forget both first: the late hide event of the dying window then matches nothing and
    // cannot commit a second time.
    const QPointer<QWidget> window = mag_;
    const QPointer<QLineEdit> edit = mag_edit_;
    mag_ = nullptr;
    mag_edit_ = nullptr;
    if (window == nullptr) {
        return;
    }
    if (commit && edit != nullptr) {
        commit_text(edit->text());
    }
    // The focus comes back to the small field wherever its cursor was left: all selected, what
    // is typed next replaces the length instead of overtyping it from the middle.
    lineEdit()->selectAll();
    typed_.clear();
    if (window != nullptr) {
        window->deleteLater();
    }
}

QPoint TimeCodeSpin::magnifier_pos(const QRect& control_global, const QSize& window,
                                   const QRect& screen) {
    const int left = screen.x() + MAG_GAP;
    const int top = screen.y() + MAG_GAP;
    const int right = screen.x() + screen.width() - MAG_GAP;    // one past the last usable x
    const int bottom = screen.y() + screen.height() - MAG_GAP;  // one past the last usable y
    const auto clamp_x = [&](int x) {
        // A window wider than the screen keeps its left edge visible.
        return std::max(std::min(x, right - window.width()), left);
    };
    const auto clamp_y = [&](int y) {
        return std::max(std::min(y, bottom - window.height()), top);
    };

    const int centred_x =
        clamp_x(control_global.x() + control_global.width() / 2 - window.width() / 2);
    const int below = control_global.y() + control_global.height() + MAG_GAP;
    const int above = control_global.y() - window.height() - MAG_GAP;
    if (below + window.height() <= bottom) {
        return {centred_x, below};
    }
    if (above >= top) {
        return {centred_x, above};
    }
    // Beside the control, level with it as far as the screen allows.
    const int level_y =
        clamp_y(control_global.y() + control_global.height() / 2 - window.height() / 2);
    const int beside_right = control_global.x() + control_global.width() + MAG_GAP;
    const int beside_left = control_global.x() - window.width() - MAG_GAP;
    if (beside_right + window.width() <= right) {
        return {beside_right, level_y};
    }
    if (beside_left >= left) {
        return {beside_left, level_y};
    }
    // No room anywhere: the roomier side, pushed onto the screen.
    const int room_below = bottom - (control_global.y() + control_global.height());
    const int room_above = control_global.y() - top;
    return {centred_x, clamp_y(room_below >= room_above ? below : above)};
}

}  // namespace torvix
