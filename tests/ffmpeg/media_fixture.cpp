#include "ffmpeg/media_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <memory>

namespace torvix::test {

namespace {

QString need(const char* name) {
    const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (p.isEmpty()) {
        ADD_FAILURE() << name << " is not installed";
    }
    return p;
}

void make(const QStringList& args) {
    QStringList full = {"-y", "-hide_banner", "-loglevel", "error"};
    full << args;
    const int rc = run_program(real_ffmpeg(), full);
    if (rc != 0) {
        ADD_FAILURE() << "clip generation failed: " << full.join(' ').toStdString();
    }
}

}  // namespace

QString real_ffmpeg() {
    static const QString p = need("ffmpeg");
    return p;
}

QString real_ffprobe() {
    static const QString p = need("ffprobe");
    return p;
}

QString fake_hw_ffmpeg() {
    return QStringLiteral(TORVIX_TEST_SOURCE_DIR "/fake_hw_ffmpeg.sh");
}
QString fake_exit_ffmpeg() {
    return QStringLiteral(TORVIX_TEST_SOURCE_DIR "/fake_exit_ffmpeg.sh");
}
QString fake_flooding_ffmpeg() {
    return QStringLiteral(TORVIX_TEST_SOURCE_DIR "/fake_flooding_ffmpeg.sh");
}
QString fake_hanging_ffmpeg() {
    return QStringLiteral(TORVIX_TEST_SOURCE_DIR "/fake_hanging_ffmpeg.sh");
}
QString fake_slow_ffmpeg() {
    return QStringLiteral(TORVIX_TEST_SOURCE_DIR "/fake_slow_ffmpeg.sh");
}
QString fake_refusing_ffmpeg() {
    return QStringLiteral(TORVIX_TEST_SOURCE_DIR "/fake_refusing_ffmpeg.sh");
}

const Clips& clips() {
    static std::unique_ptr<QTemporaryDir> dir;
    static const Clips c = [] {
        dir = std::make_unique<QTemporaryDir>();
        const QDir d(dir->path());
        Clips out;
        out.dir = dir->path();
        out.clip = d.filePath("clip.mp4");
        make({"-f",      "lavfi",     "-i",        "testsrc=size=320x240:rate=25:duration=2",
              "-f",      "lavfi",     "-i",        "sine=frequency=440:duration=2",
              "-ac",     "2",         "-c:v",      "libx264",
              "-preset", "ultrafast", "-pix_fmt",  "yuv420p",
              "-c:a",    "aac",       "-shortest", out.clip});
        out.mpeg4_mkv = d.filePath("mpeg4.mkv");
        make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-g", "5", "-c:a", "libmp3lame",
              "-shortest", out.mpeg4_mkv});
        out.long_clip = d.filePath("long.mp4");
        make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=60", "-f", "lavfi", "-i",
              "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
              "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", out.long_clip});
        const QString odd_dir = d.filePath(QStringLiteral("带 空格 [文件夹] it's"));
        d.mkpath(odd_dir);
        out.odd_name = QDir(odd_dir).filePath(QStringLiteral("视频 \"引号\" [1] (a) 'b'.mp4"));
        QFile::copy(out.clip, out.odd_name);
        out.corrupt = d.filePath("corrupt.mp4");
        QFile f(out.corrupt);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QByteArray("this is not a video file at all\n").repeated(64));
        }
        // 4:4:4 lets the source itself have odd sides; a 4:2:0 encode of it must make them even.
        out.odd_size = d.filePath("odd_size.mp4");
        make({"-f",      "lavfi",     "-i",        "testsrc=size=321x241:rate=25:duration=2",
              "-f",      "lavfi",     "-i",        "sine=frequency=440:duration=2",
              "-ac",     "2",         "-c:v",      "libx264",
              "-preset", "ultrafast", "-pix_fmt",  "yuv444p",
              "-c:a",    "aac",       "-shortest", out.odd_size});
        // ffmpeg prints each further line of a tag value on a line of its own, inside the
        // input description.
        out.tagged = d.filePath("tagged.mp4");
        make({"-i", out.clip, "-c", "copy", "-metadata",
              "description=Credits\n"
              "Video: Alice 9999x9998, 7 fps, 88 kb/s\n"
              "Audio: Bob, 8000 Hz, 5 channels, 99 kb/s\n"
              "Duration: 01:00:00.00, start: 0.000000, bitrate: 1 kb/s",
              "-metadata", "comment=Stream #0:0: Video: Carol 640x480, 9 fps", out.tagged});
        const QString srt = d.filePath("subtitle.srt");
        QFile sub(srt);
        if (sub.open(QIODevice::WriteOnly)) {
            sub.write("1\n00:00:00,000 --> 00:00:01,500\n你好，字幕\n\n");
            sub.close();
        }
        out.subtitled = d.filePath("subtitled.mp4");
        make({"-i", out.mpeg4_mkv, "-i", srt, "-map", "0", "-map", "1", "-c:v", "copy", "-c:a",
              "copy", "-c:s", "mov_text", out.subtitled});
        // A download or a copy that stopped early: the index at the front describes all 4 s.
        out.truncated = d.filePath("truncated.mp4");
        make({"-f",        "lavfi",      "-i",        "testsrc=size=320x240:rate=25:duration=4",
              "-f",        "lavfi",      "-i",        "sine=frequency=440:duration=4",
              "-ac",       "2",          "-c:v",      "libx264",
              "-preset",   "ultrafast",  "-pix_fmt",  "yuv420p",
              "-c:a",      "aac",        "-movflags", "+faststart",
              "-shortest", out.truncated});
        QFile cut(out.truncated);
        if (!cut.resize(cut.size() * 2 / 5)) {
            ADD_FAILURE() << "cannot cut " << out.truncated.toStdString();
        }
        return out;
    }();
    return c;
}

const SizeClips& size_clips() {
    static std::unique_ptr<QTemporaryDir> dir;
    static const SizeClips c = [] {
        dir = std::make_unique<QTemporaryDir>();
        const QDir d(dir->path());
        const auto clip = [&d](const char* name, const char* size, const char* pix_fmt) {
            const QString path = d.filePath(QString::fromLatin1(name));
            make({"-f", "lavfi", "-i",
                  QStringLiteral("testsrc=size=%1:rate=5:duration=1").arg(size), "-c:v", "libx264",
                  "-preset", "ultrafast", "-pix_fmt", pix_fmt, path});
            return path;
        };
        SizeClips out;
        out.landscape = clip("landscape.mp4", "2000x1000", "yuv420p");
        // A phone records the sensor's landscape picture and marks how to turn it; ffmpeg 5.1
        // writes a rotate tag on a stream copy as the display matrix.
        const QString stored = clip("stored.mp4", "960x540", "yuv420p");
        out.portrait = d.filePath("portrait.mp4");
        make({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", out.portrait});
        out.small = clip("small.mp4", "320x240", "yuv420p");
        out.odd = clip("odd.mp4", "999x561", "yuv444p");
        out.ten_bit = clip("ten_bit.mp4", "320x180", "yuv420p10le");
        return out;
    }();
    return c;
}

const QString& starved_clip() {
    static std::unique_ptr<QTemporaryDir> dir;
    static const QString path = [] {
        dir = std::make_unique<QTemporaryDir>();
        const QString out = QDir(dir->path()).filePath("starved.mp4");
        make({"-f",      "lavfi",    "-i",        "testsrc2=size=320x240:rate=25:duration=1",
              "-f",      "lavfi",    "-i",        "sine=duration=1",
              "-c:v",    "libx264",  "-crf",      "51",
              "-preset", "veryslow", "-c:a",      "aac",
              "-b:a",    "16k",      "-shortest", out});
        return out;
    }();
    return path;
}

const QString& phone_clip() {
    static std::unique_ptr<QTemporaryDir> dir;
    static const QString path = [] {
        dir = std::make_unique<QTemporaryDir>();
        const QString out = QDir(dir->path()).filePath("phone.mp4");
        // The first 30 frames a thirtieth of a second apart, the last 10 a tenth: 0 s to 1.9 s.
        make({"-f",        "lavfi",
              "-i",        "testsrc=size=320x240:rate=30",
              "-f",        "lavfi",
              "-i",        "sine=frequency=440:sample_rate=44100",
              "-t",        "2",
              "-vf",       "setpts='if(lt(N,30),N/30,1+(N-30)/10)/TB'",
              "-fps_mode", "vfr",
              "-frames:v", QString::number(PHONE_FRAMES),
              "-c:v",      "libx264",
              "-preset",   "ultrafast",
              "-pix_fmt",  "yuv420p",
              "-c:a",      "aac",
              "-metadata", QStringLiteral("creation_time=") + PHONE_CREATION_TIME,
              "-metadata", QStringLiteral("location=") + PHONE_LOCATION,
              "-metadata", QStringLiteral("com.apple.quicktime.make=") + PHONE_MAKE,
              "-movflags", "use_metadata_tags",
              out});
        QFile f(out);
        if (!f.open(QIODevice::ReadWrite) ||
            !f.setFileTime(QDateTime::fromSecsSinceEpoch(PHONE_MTIME),
                           QFileDevice::FileModificationTime)) {
            ADD_FAILURE() << "cannot date the phone clip";
        }
        return out;
    }();
    return path;
}

QMap<QString, QString> format_tags(const QString& path) {
    QProcess p;
    p.start(real_ffprobe(), {"-v", "error", "-show_entries", "format_tags", "-of", "json", path});
    p.waitForFinished(60000);
    const QJsonObject tags = QJsonDocument::fromJson(p.readAllStandardOutput())
                                 .object()
                                 .value("format")
                                 .toObject()
                                 .value("tags")
                                 .toObject();
    QMap<QString, QString> out;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        out.insert(it.key().toLower(), it.value().toString());
    }
    return out;
}

QList<double> frame_times(const QString& path) {
    QProcess p;
    p.start(real_ffprobe(), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                             "frame=best_effort_timestamp_time", "-of", "csv=p=0", path});
    p.waitForFinished(60000);
    QList<double> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QByteArray t = line.trimmed();
        if (!t.isEmpty()) {
            out << t.split(',').first().toDouble();
        }
    }
    return out;
}

std::optional<StreamInfo> FileInfo::first(const QString& type) const {
    for (const StreamInfo& s : streams) {
        if (s.type == type) {
            return s;
        }
    }
    return std::nullopt;
}

FileInfo ffprobe(const QString& path) {
    QProcess p;
    p.start(real_ffprobe(), {"-v", "error", "-show_entries",
                             "format=duration:stream=codec_type,codec_name,codec_tag_string,width,"
                             "height:stream_side_data=rotation:stream_tags=rotate",
                             "-of", "json", path});
    p.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    FileInfo info;
    info.duration = root.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue v : root.value("streams").toArray()) {
        const QJsonObject o = v.toObject();
        QStringList turns;
        for (const QJsonValue sd : o.value("side_data_list").toArray()) {
            if (sd.toObject().contains("rotation")) {
                turns << "matrix " + QString::number(sd.toObject().value("rotation").toDouble());
            }
        }
        if (o.value("tags").toObject().contains("rotate")) {
            turns << "tag " + o.value("tags").toObject().value("rotate").toString();
        }
        info.streams << StreamInfo{o.value("codec_type").toString(),
                                   o.value("codec_name").toString(),
                                   o.value("codec_tag_string").toString(),
                                   o.value("width").toInt(),
                                   o.value("height").toInt(),
                                   turns.join(", ")};
    }
    return info;
}

int run_program(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        return -1;
    }
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

char process_state(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // "pid (name) S ...": the name may hold blanks and brackets, the state follows the last ')'.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

bool process_exists(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace torvix::test
