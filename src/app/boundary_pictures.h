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

// The device pixels a picture BOUNDARY_PICTURE_WIDTH wide needs at a device pixel ratio: an even
// width (the scaler keeps the height even too), never less than the logical width.
int boundary_picture_pixels(double device_pixel_ratio);

// Takes single frames out of videos with the program's ffmpeg, one child at a time, so the
// result list can show the picture at each boundary it names. Each frame is sought to, scaled to
// `pixel_width` device pixels wide and read back as PNG through a pipe; the work runs in the
// ffmpeg child, and the GUI thread only takes its finished picture. Pictures arrive in the order
// asked for, each as soon as it is made.
class BoundaryPictures : public QObject {
    Q_OBJECT
public:
    // `pixel_width`: the picture's width in device pixels, BOUNDARY_PICTURE_WIDTH times the
    // screen's scaling (boundary_picture_pixels), so a 150 % or 200 % screen gets a sharp
    // picture, not a small one blown up.
    explicit BoundaryPictures(QString ffmpeg, int pixel_width = BOUNDARY_PICTURE_WIDTH,
                              QObject* parent = nullptr);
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
    int pixel_width_;
    std::deque<Job> queue_;
    std::unique_ptr<QProcess> child_;
    QString running_key_;
};

}  // namespace torvix
