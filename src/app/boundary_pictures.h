#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>

class QProcess;

namespace torvix {

// The width of a boundary's picture in the result list of the opening and ending detection.
inline constexpr int BOUNDARY_PICTURE_WIDTH = 160;

// Takes single frames out of videos with the program's ffmpeg, one child at a time, so the
// result list can show the picture at each boundary it names. Each frame is sought to, scaled to
// BOUNDARY_PICTURE_WIDTH pixels wide and read back as PNG through a pipe; the work runs in the
// ffmpeg child, and the GUI thread only takes its finished picture. Pictures arrive in the order
// asked for, each as soon as it is made.
class BoundaryPictures : public QObject {
    Q_OBJECT
public:
    explicit BoundaryPictures(QString ffmpeg, QObject* parent = nullptr);
    ~BoundaryPictures() override;

    // Asks for the frame at `seconds` into `path`; `key` comes back with it.
    void request(const QString& key, const QString& path, double seconds);
    // How many requests are still waiting or running.
    int pending() const;

signals:
    void ready(const QString& key, const QImage& picture);
    // No picture: the file cannot be read there (the reason is ffmpeg's last line).
    void failed(const QString& key, const QString& why);

private:
    struct Job {
        QString key;
        QString path;
        double seconds = 0.0;
    };
    void next();
    void finish();

    QString ffmpeg_;
    std::deque<Job> queue_;
    std::unique_ptr<QProcess> child_;
    QString running_key_;
};

}  // namespace torvix
