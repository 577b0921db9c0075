/*
 * Builds and runs the screen of a required update: overlay_geometry() picks the rectangle, the
 * constructor lays out the card, and the button slots run the three callbacks given by the owner.
 * upgrading_ is set by a click on upgrade and cleared by reset_state(), so one attempt runs at a
 * time, and the owner has to call reset_state() when an attempt fails after the callback has
 * returned. Closing is refused on each route, the Escape key, reject() and closeEvent(), until
 * allow_close() has been called.
 */
#include "update_ui/force_update_overlay.h"

#include "core/settings_store.h"
#include "palette/palette.h"
#include "update/log_category.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace torvix {

namespace {

// The PAL_ names must be string literals, since they are joined to their neighbours at compile
// time. The foCard selectors match the object name set in the constructor; renaming one without
// the other drops the card's look.
constexpr const char* OVERLAY_QSS =
    "QFrame#foCard{background:" PAL_WHITE
    ";border-radius:16px;border:1px solid rgba(15,23,42,0.06);}"
    "QFrame#foCard QLabel, QFrame#foCard QPushButton{font-family:'Microsoft YaHei UI';}"
    "QProgressBar{background:" PAL_SLATE_200
    ";border:none;border-radius:5px;}"
    "QProgressBar::chunk{border-radius:5px;background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
    "stop:0 " PAL_BRAND ",stop:1 " PAL_CYAN_500 ");}";

// Set on the button itself, so it wins over the dialog's own sheet; the quit and later buttons
// share it.
constexpr const char* QUIT_QSS =
    "QPushButton{background:" PAL_SLATE_100 ";color:" PAL_SLATE_700
    ";border:none;border-radius:10px;font-size:14px;"
    "font-weight:600;}"
    "QPushButton:hover{background:" PAL_SLATE_200
    ";}"
    "QPushButton:disabled{color:" PAL_SLATE_400 ";background:" PAL_SLATE_100 ";}";

constexpr const char* UPGRADE_QSS =
    "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 " PAL_BRAND
    ",stop:1 " PAL_CYAN_500
    ");"
    "color:" PAL_WHITE
    ";border:none;border-radius:10px;font-size:14px;font-weight:700;}"
    "QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 " PAL_INDIGO_700
    ","
    "stop:1 " PAL_CYAN_600
    ");}"
    "QPushButton:disabled{background:" PAL_SLATE_300 ";}";

}  // namespace

QRect overlay_geometry(const QWidget* target) {
    // Used when there is no primary screen or its free area is invalid, so the sizes below still
    // have an area to start from.
    QRect area(0, 0, 1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        if (screen->availableGeometry().isValid()) {
            area = screen->availableGeometry();
        }
    }
    if (target != nullptr && target->isVisible()) {
        const QRect frame = target->frameGeometry();
        if (frame.width() >= 480 && frame.height() >= 360) {
            return frame;
        }
    }
    // A hidden target, or one with a small frame, still lends its own size if that is large
    // enough; only its position is ignored.
    QSize size = target != nullptr ? target->size() : QSize();
    if (!size.isValid() || size.width() < 480 || size.height() < 360) {
        // The size a new window opens at, smaller on a small screen.
        const WindowSize window;
        // Each side is 70% of the free area, at least 1100 x 620, then capped at the default
        // window size. A free area of 1920 x 1040 gives 1344 x 728 before the cap; 1280 x 800
        // gives 896 x 560, raised to 1100 x 620.
        size = QSize(std::min(window.w, std::max(1100, static_cast<int>(area.width() * 0.7))),
                     std::min(window.h, std::max(620, static_cast<int>(area.height() * 0.7))));
    }
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    return r;
}

ForceUpdateOverlay::ForceUpdateOverlay(const UpdateInfo& info, std::function<void()> on_upgrade,
                                       std::function<void()> on_quit,
                                       std::function<void()> on_later, QWidget* target)
    : QDialog(nullptr),
      info_(info),
      on_upgrade_(std::move(on_upgrade)),
      on_quit_(std::move(on_quit)),
      on_later_(std::move(on_later)) {
    // No parent: it stays usable while the main window is disabled.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("需要更新"));
    setObjectName(QStringLiteral("foOverlay"));
    // A veil: the program shows through, darkened, around the card.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(OVERLAY_QSS));
    setGeometry(overlay_geometry(target));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("foCard"));
    card->setFixedWidth(440);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(40);
    shadow->setColor(QColor(0, 0, 0, 90));
    shadow->setOffset(0, 10);
    card->setGraphicsEffect(shadow);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 24);
    col->setSpacing(14);
    auto* rocket = new QLabel(QStringLiteral("🚀"), card);
    rocket->setAlignment(Qt::AlignCenter);
    rocket->setStyleSheet(QStringLiteral("font-size:46px;"));
    col->addWidget(rocket);
    const QString latest = info.latest.value_or(QString()).trimmed();
    title_label =
        new QLabel(tr("需要更新到 v%1").arg(latest.isEmpty() ? tr("最新版") : latest), card);
    title_label->setAlignment(Qt::AlignCenter);
    title_label->setStyleSheet(
        QStringLiteral("font-size:20px;font-weight:700;color:" PAL_SLATE_900 ";"));
    col->addWidget(title_label);
    const QString notes = info.release_notes.trimmed();
    notes_label = new QLabel(
        notes.isEmpty() ? tr("我们发布了重要更新，请升级后继续使用。") : info.release_notes, card);
    notes_label->setWordWrap(true);
    notes_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notes_label->setStyleSheet(
        QStringLiteral("font-size:13px;color:" PAL_SLATE_600 ";line-height:1.6;"));
    // The two bounds keep a one-line text from flattening the card and long notes from stretching
    // it without limit.
    notes_label->setMinimumHeight(56);
    notes_label->setMaximumHeight(170);
    col->addWidget(notes_label);
    bar = new QProgressBar(card);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    bar->hide();
    col->addWidget(bar);
    percent_label = new QLabel(card);
    percent_label->setAlignment(Qt::AlignCenter);
    percent_label->setStyleSheet(QStringLiteral("font-size:12px;color:" PAL_SLATE_500 ";"));
    percent_label->hide();
    col->addWidget(percent_label);
    col->addStretch(1);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    btn_quit = new QPushButton(tr("退出软件"), card);
    btn_later = new QPushButton(tr("稍后"), card);
    btn_upgrade = new QPushButton(tr("立即升级"), card);
    btn_quit->setStyleSheet(QString::fromLatin1(QUIT_QSS));
    btn_later->setStyleSheet(QString::fromLatin1(QUIT_QSS));
    btn_upgrade->setStyleSheet(QString::fromLatin1(UPGRADE_QSS));
    // Stays hidden until offer_later(), so at first the user can only upgrade or quit.
    btn_later->hide();
    for (QPushButton* b : {btn_quit, btn_later, btn_upgrade}) {
        b->setFixedHeight(44);
        b->setCursor(Qt::PointingHandCursor);
        // Push buttons in a QDialog are auto-default, so Enter would press one; with this off, a
        // stray Enter starts nothing.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    col->addLayout(row);
    connect(btn_upgrade, &QPushButton::clicked, this, &ForceUpdateOverlay::on_click_upgrade);
    connect(btn_quit, &QPushButton::clicked, this, &ForceUpdateOverlay::on_click_quit);
    connect(btn_later, &QPushButton::clicked, this, &ForceUpdateOverlay::on_click_later);
}

// The buttons are locked before on_upgrade_ runs because the callback may report a failure before
// it returns. Its reset_state() then undoes a lock that is already in place; locking afterwards
// would leave the buttons disabled.
void ForceUpdateOverlay::on_click_upgrade() {
    if (upgrading_) {
        return;
    }
    upgrading_ = true;
    btn_upgrade->setEnabled(false);
    btn_quit->setEnabled(false);
    btn_later->setEnabled(false);
    btn_upgrade->setText(tr("正在升级…"));
    bar->show();
    percent_label->show();
    try {
        if (on_upgrade_) {
            on_upgrade_();
        }
    } catch (const std::exception& e) {
        qCWarning(log_update) << "upgrade from the update screen failed to start:" << e.what();
        // A callback that threw may not have reported a failure, so the screen unlocks itself
        // here.
        reset_state();
    } catch (...) {
        // on_upgrade_ is the flow's callback and may throw anything; the screen stays usable.
        qCWarning(log_update)
            << "upgrade from the update screen failed to start: unknown exception";
        reset_state();
    }
}

namespace {

// Runs a button's action; what it throws is logged, and the screen stays usable.
void run_action(const std::function<void()>& action, const char* what) {
    try {
        if (action) {
            action();
        }
    } catch (const std::exception& e) {
        qCWarning(log_update) << what << "failed:" << e.what();
    } catch (...) {
        // A button's action is a callback and may throw anything.
        qCWarning(log_update) << what << "failed: unknown exception";
    }
}

}  // namespace

// The callback may retire this very overlay while it runs. The overlay and its std::function must
// outlive the call, so the owner has to use deleteLater() there, not delete.
void ForceUpdateOverlay::on_click_quit() {
    run_action(on_quit_, "quit from the update screen");
}

void ForceUpdateOverlay::on_click_later() {
    run_action(on_later_, "leaving the update screen");
}

// A rejected package is told before the failure that ends the attempt, so the button usually
// appears disabled here and reset_state() enables it a moment later.
void ForceUpdateOverlay::offer_later() {
    btn_later->setEnabled(!upgrading_);
    btn_later->show();
}

void ForceUpdateOverlay::set_progress(double percent, const QString& text) {
    bar->show();
    percent_label->show();
    // Rounded, then held within the bar's range: 99.6 gives 100, 104 gives 100 and -3 gives 0. An
    // empty text falls back to this number, such as "37%".
    const int value = static_cast<int>(std::clamp(std::round(percent), 0.0, 100.0));
    bar->setValue(value);
    percent_label->setText(text.isEmpty() ? QStringLiteral("%1%").arg(value) : text);
}

// Returns the card to its state before the click. It leaves the visibility of btn_later alone, so
// once offered that button stays for the next attempt.
void ForceUpdateOverlay::reset_state() {
    upgrading_ = false;
    btn_upgrade->setEnabled(true);
    btn_quit->setEnabled(true);
    btn_later->setEnabled(true);
    btn_upgrade->setText(tr("立即升级"));
    bar->hide();
    bar->setValue(0);
    percent_label->hide();
    percent_label->clear();
}

void ForceUpdateOverlay::paintEvent(QPaintEvent* event) {
    // The veil: rgba(15,23,42,0.82) over whatever lies underneath.
    QPainter p(this);
    // The alpha is 0.82 x 255 = 209.1, cut to 209. The veil goes down before the base class
    // paints, and the card, being a child widget, is drawn above it.
    p.fillRect(rect(), QColor(15, 23, 42, 209));
    QDialog::paintEvent(event);
}

// QDialog's own close handling also goes through reject(), so this guard and the one in
// closeEvent() must open together; both read allow_close_.
void ForceUpdateOverlay::reject() {
    if (allow_close_) {
        QDialog::reject();
    }
}

// QDialog turns Escape into reject(). The key is dropped here even after allow_close(), so only
// the buttons or the owner end the screen from the keyboard's side.
void ForceUpdateOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ForceUpdateOverlay::closeEvent(QCloseEvent* event) {
    if (!allow_close_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace torvix
