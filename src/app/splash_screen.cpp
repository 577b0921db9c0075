/*
 * Paints the boot splash and animates it from a timer. Each timeout hands the wall clock to
 * tick_at(), which turns elapsed time into an angle and asks for a repaint; paintEvent() then
 * draws the card, ring, arc and texts from that state. Showing the widget starts the timer and
 * hiding it stops it, so a hidden splash gets no ticks. A free function places a widget in the
 * middle of the primary screen.
 */
#include "app/splash_screen.h"

#include "core/app_info.h"
#include "palette/palette.h"

#include <QConicalGradient>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QScreen>

namespace torvix {

namespace {
const char* const SPLASH_FONT = "Microsoft YaHei UI";
}

SplashScreen::SplashScreen(const QString& version, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen),
      version_(version),
      title_(app_display_name()),
      message_(tr("正在加载…")) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(300, 280);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(FRAME_MS);
    connect(&timer_, &QTimer::timeout, this, &SplashScreen::tick);
}

void SplashScreen::tick() {
    tick_at(QDateTime::currentMSecsSinceEpoch());
}

void SplashScreen::tick_at(qint64 now_ms) {
    // The first tick after a show only sets the reference time, as there is no interval to add
    // yet.
    if (last_ms_ < 0) {
        last_ms_ = now_ms;
        return;
    }
    qint64 dt = now_ms - last_ms_;
    last_ms_ = now_ms;
    if (dt < 0 || dt > 200) {
        dt = FRAME_MS;  // a clock jump or a stalled event loop must not make the arc leap
    }
    elapsed_ms_ += static_cast<double>(dt);
    // Qt counts angles counter-clockwise, so the minus sign turns the arc clockwise: 400 ms of
    // 1600 gives -90 degrees.
    angle_ = -(elapsed_ms_ / SPIN_PERIOD_MS) * 360.0;
    update();
}

void SplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Forgets the last tick so that time spent hidden is not added; elapsed_ms_ stays, and the arc
    // goes on from where it stopped.
    last_ms_ = -1;
    timer_.start();
}

void SplashScreen::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 240));
    p.drawRoundedRect(QRectF(10, 10, w - 20, h - 20), 22, 22);

    const int cx = w / 2;
    const int cy = h / 2 - 34;
    const int r = 40;
    const QRectF ring(cx - r, cy - r, 2 * r, 2 * r);
    QPen track(QColor(QStringLiteral(PAL_SLATE_L93)), 8);
    track.setCapStyle(Qt::RoundCap);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);

    // The gradient starts 40 degrees before angle_ and the arc 40 after it, so a sweep of 280 ends
    // at angle_ + 320, just where the gradient closes. Its first and last colours are equal, which
    // keeps the round cap at that end free of a colour jump.
    QConicalGradient gradient(QPointF(cx, cy), angle_ - 40.0);
    gradient.setColorAt(0.0, QColor(QStringLiteral(PAL_TEAL_600)));
    gradient.setColorAt(0.3, QColor(QStringLiteral(PAL_CYAN_400)));
    gradient.setColorAt(0.65, QColor(QStringLiteral(PAL_INDIGO_500)));
    gradient.setColorAt(1.0, QColor(QStringLiteral(PAL_TEAL_600)));
    QPen arc(QBrush(gradient), 8);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // drawArc() takes sixteenths of a degree.
    p.drawArc(ring, static_cast<int>((angle_ + 40.0) * 16), 280 * 16);

    // The name in a smaller size where it would not fit the card with a margin each side (the
    // English name is longer than the Chinese one).
    QFont title_font(QString::fromUtf8(SPLASH_FONT), 15);
    title_font.setBold(true);
    while (title_font.pointSize() > 9 &&
           QFontMetrics(title_font).horizontalAdvance(title_) > w - 20 - 2 * 18) {
        title_font.setPointSize(title_font.pointSize() - 1);
    }
    p.setFont(title_font);
    p.setPen(QColor(QStringLiteral(PAL_SLATE_800)));
    p.drawText(QRect(0, cy + r + 28, w, 24), Qt::AlignCenter, title_);

    QFont small_font(QString::fromUtf8(SPLASH_FONT), 10);
    p.setFont(small_font);
    p.setPen(QColor(QStringLiteral(PAL_SLATE_400)));
    p.drawText(QRect(0, cy + r + 54, w, 18), Qt::AlignCenter,
               QStringLiteral("v") + version_ + QStringLiteral(" · ") + message_);
}

void center_on_screen(QWidget* widget) {
    QRect area(0, 0, 800, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // The area's own left and top are added because a taskbar or the screen layout can shift its
    // origin.
    widget->move(area.left() + (area.width() - widget->width()) / 2,
                 area.top() + (area.height() - widget->height()) / 2);
}

}  // namespace torvix
