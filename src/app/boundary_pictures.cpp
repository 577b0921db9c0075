/*
 * Turns queued requests into ffmpeg runs that each write one PNG frame to standard output.
 * request() starts the queue when no child is running; after that finish() reports each result and
 * calls next() for the following job.
 */
#include "app/boundary_pictures.h"

#include "platform/child_process.h"

#include <QProcess>
#include <algorithm>
#include <cmath>
#include <utility>

namespace torvix {

int boundary_picture_pixels(double device_pixel_ratio) {
    // Rounds up, then to even: a ratio of 1.33 gives 212.8, so 213, so 214. A ratio below 1 still
    // gives 160.
    const int px = static_cast<int>(std::ceil(BOUNDARY_PICTURE_WIDTH * device_pixel_ratio));
    return std::max(BOUNDARY_PICTURE_WIDTH, px + px % 2);
}

BoundaryPictures::BoundaryPictures(QString ffmpeg, int pixel_width, QObject* parent)
    : QObject(parent), ffmpeg_(std::move(ffmpeg)), pixel_width_(pixel_width) {}

BoundaryPictures::~BoundaryPictures() {
    if (child_) {
        // Disconnected before the kill, so the child's end cannot call finish() on an object being
        // destroyed.
        child_->disconnect(this);
        platform::kill_child(*child_);
    }
}

void BoundaryPictures::request(const QString& key, const QString& path, double seconds) {
    queue_.push_back({key, path, std::max(0.0, seconds)});
    if (!child_) {
        next();
    }
}

int BoundaryPictures::pending() const {
    return static_cast<int>(queue_.size()) + (child_ ? 1 : 0);
}

void BoundaryPictures::next() {
    if (queue_.empty()) {
        return;
    }
    const Job job = queue_.front();
    queue_.pop_front();
    running_key_ = job.key;
    child_ = platform::make_child_process();
    connect(child_.get(), &QProcess::finished, this, &BoundaryPictures::finish);
    // -ss stands before -i, so ffmpeg seeks in the input instead of decoding everything up to that
    // time. The height of -2 keeps the proportions and an even number.
    const QStringList args{
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
        QStringLiteral("error"),        QStringLiteral("-nostdin"),
        QStringLiteral("-ss"),          QString::number(job.seconds, 'f', 3),
        QStringLiteral("-i"),           job.path,
        QStringLiteral("-frames:v"),    QStringLiteral("1"),
        QStringLiteral("-vf"),          QStringLiteral("scale=%1:-2").arg(pixel_width_),
        QStringLiteral("-an"),          QStringLiteral("-f"),
        QStringLiteral("image2pipe"),   QStringLiteral("-c:v"),
        QStringLiteral("png"),          QStringLiteral("-"),
    };
    // A process that fails to start emits no finished signal, so the failure is reported and the
    // queue moved on here.
    if (!platform::start_child(*child_, ffmpeg_, args)) {
        const QString why = child_->errorString();
        child_.reset();
        emit failed(job.key, why);
        next();
    }
}

void BoundaryPictures::finish() {
    // Taking the child out of child_ first means pending() no longer counts this job when its
    // signal goes out.
    std::unique_ptr<QProcess> done = std::move(child_);
    done->disconnect(this);
    const QString key = std::exchange(running_key_, QString());
    QImage picture;
    if (done->exitStatus() == QProcess::NormalExit && done->exitCode() == 0) {
        picture.loadFromData(done->readAllStandardOutput(), "PNG");
    }
    // Also catches a run that exits with 0 but writes no frame.
    if (picture.isNull()) {
        const QStringList lines =
            QString::fromUtf8(done->readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        const QString why = lines.isEmpty() ? tr("没有得到画面") : lines.last();
        // This slot runs inside the process's own finished signal, so its deletion is left to the
        // event loop.
        done.release()->deleteLater();
        emit failed(key, why);
    } else {
        done.release()->deleteLater();
        emit ready(key, picture);
    }
    next();
}

}  // namespace torvix
