#include "ffmpeg/media_fixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#ifdef Q_OS_WIN
#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>
#else
#include <sys/stat.h>
#endif
#include <filesystem>
#include <functional>
#include <list>

namespace torvix::test {

namespace {

// Returns an empty path when the program is absent. ADD_FAILURE marks the running test as failed
// but does not end it.
QString need(const char* name) {
    const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (p.isEmpty()) {
        ADD_FAILURE() << name << " is not installed";
    }
    return p;
}

bool make(const QStringList& args) {
    // -y keeps ffmpeg from asking before it overwrites a file, and the log level leaves only
    // errors, which run_program lets through to the test's own output.
    QStringList full = {"-y", "-hide_banner", "-loglevel", "error"};
    full << args;
    const int rc = run_program(real_ffmpeg(), full);
    if (rc != 0) {
        ADD_FAILURE() << "clip generation failed: " << full.join(' ').toStdString();
    }
    return rc == 0;
}

// ctest starts one program per test, and generating a set of clips costs seconds of ffmpeg, so
// each set is generated once per build tree into a cache folder there, and every program works
// on copies of its own (see fill_from_cache). The cache entry's name changes with the text of
// this fixture and with the ffmpeg binary, so an edited recipe or another ffmpeg makes the clips
// anew. Empty when the fixture's source cannot be read: each program then generates its own.
QString cache_key() {
    // Worked out once per program, since every set asks for it.
    static const QString key = [] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char* name : {"media_fixture.cpp", "media_fixture.h"}) {
            QFile source(QStringLiteral(TORVIX_TEST_SOURCE_DIR "/") + QString::fromLatin1(name));
            if (!source.open(QIODevice::ReadOnly)) {
                return QString();
            }
            hash.addData(source.readAll());
        }
        // Path, size and modification time stand in for the binary's content, which is not read.
        // The canonical path follows symbolic links, so a link that is pointed at another build
        // changes the key.
        const QFileInfo ffmpeg(real_ffmpeg());
        hash.addData(ffmpeg.canonicalFilePath().toUtf8());
        hash.addData(QByteArray::number(ffmpeg.size()));
        hash.addData(QByteArray::number(ffmpeg.lastModified().toMSecsSinceEpoch()));
        return QString::fromLatin1(hash.result().toHex().left(16));
    }();
    return key;
}

// Copies a folder's files and subfolders, keeping each file's modification time.
bool copy_tree(const QString& from, const QString& to) {
    // mkpath also succeeds when the folder already exists, as the temporary folder at the top
    // level does.
    if (!QDir().mkpath(to)) {
        return false;
    }
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copy_tree(entry.filePath(), target)) {
                return false;
            }
            continue;
        }
        // QFile::copy refuses to overwrite, so the target folder has to start out empty.
        if (!QFile::copy(entry.filePath(), target)) {
            return false;
        }
        QFile copy(target);
        // setFileTime needs an open file, and ReadWrite opens it without truncating; WriteOnly
        // would empty the copy.
        if (!copy.open(QIODevice::ReadWrite) ||
            !copy.setFileTime(entry.lastModified(), QFileDevice::FileModificationTime)) {
            return false;
        }
    }
    return true;
}

// Fills the empty folder `into` with what `generate` makes in an empty folder. The first program
// of the build tree to ask generates the set `name` into the cache, under a lock that makes the
// others wait for it; a generation that fails is reported to the test that asked and not kept.
// Each program then gets copies with the generated names and modification times, which its tests
// may change or delete without touching another program's.
bool fill_from_cache(const QString& name, const QString& into,
                     const std::function<bool(const QString&)>& generate,
                     const QByteArray& recipe = {}) {
    QString key = cache_key();
    if (!key.isEmpty() && !recipe.isEmpty()) {
        key += QString::fromLatin1(
            QCryptographicHash::hash(recipe, QCryptographicHash::Sha256).toHex().left(8));
    }
    const QDir cache(QStringLiteral(TORVIX_TEST_CLIP_CACHE));
    if (key.isEmpty() || !cache.mkpath(QStringLiteral("."))) {
        return generate(into);
    }
    const QString entry = cache.filePath(name + '-' + key);
    if (!QFileInfo::exists(entry)) {
        QLockFile lock(cache.filePath(name + QStringLiteral(".lock")));
        lock.setStaleLockTime(0);  // only the lock of a program that died is taken over
        if (!lock.lock()) {
            ADD_FAILURE() << "cannot lock the clip cache " << cache.path().toStdString();
            return generate(into);
        }
        if (!QFileInfo::exists(entry)) {
            // Half-made sets of programs that died while generating: only the lock holder makes
            // one.
            for (const QFileInfo& left : cache.entryInfoList({name + QStringLiteral(".new-*")},
                                                             QDir::Dirs | QDir::NoDotAndDotDot)) {
                QDir(left.filePath()).removeRecursively();
            }
            QTemporaryDir staging(cache.filePath(name + QStringLiteral(".new-XXXXXX")));
            if (!staging.isValid() || !generate(staging.path())) {
                return false;
            }
            if (!QDir().rename(staging.path(), entry)) {
                ADD_FAILURE() << "cannot keep the clips in " << entry.toStdString();
                return false;
            }
            staging.setAutoRemove(false);
            // Entries for older versions of the recipes are of no further use. Only this set's
            // own: "detect-<key>" must not take "detect-season-<key>" with it.
            const QRegularExpression own(
                QStringLiteral("^%1-[0-9a-f]+$").arg(QRegularExpression::escape(name)));
            for (const QFileInfo& old : cache.entryInfoList({name + QStringLiteral("-*")},
                                                            QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (old.filePath() != entry && own.match(old.fileName()).hasMatch()) {
                    QDir(old.filePath()).removeRecursively();
                }
            }
        }
    }
    if (!copy_tree(entry, into)) {
        ADD_FAILURE() << "cannot copy the clips of " << entry.toStdString();
        return false;
    }
    return true;
}

// Where each clip of a set lives in a folder.
Clips clip_paths(const QDir& d) {
    Clips out;
    out.dir = d.path();
    out.clip = d.filePath("clip.mp4");
    out.mpeg4_mkv = d.filePath("mpeg4.mkv");
    out.long_clip = d.filePath("long.mp4");
    out.odd_name = QDir(d.filePath(QStringLiteral("带 空格 [文件夹] it's")))
                       .filePath(QStringLiteral(ODD_NAME_STEM ".mp4"));
    out.corrupt = d.filePath("corrupt.mp4");
    out.odd_size = d.filePath("odd_size.mp4");
    out.tagged = d.filePath("tagged.mp4");
    out.subtitled = d.filePath("subtitled.mp4");
    out.truncated = d.filePath("truncated.mp4");
    return out;
}

bool generate_clips(const QString& folder) {
    const QDir d(folder);
    const Clips out = clip_paths(d);
    bool ok = make({"-f",      "lavfi",     "-i",        "testsrc=size=320x240:rate=25:duration=2",
                    "-f",      "lavfi",     "-i",        "sine=frequency=440:duration=2",
                    "-ac",     "2",         "-c:v",      "libx264",
                    "-preset", "ultrafast", "-pix_fmt",  "yuv420p",
                    "-c:a",    "aac",       "-shortest", out.clip});
    // In this and the following steps ok comes last in the condition, so every recipe runs even
    // after an earlier one failed, and one test run reports all the failures. -g 5 asks for a
    // keyframe at least every 5 frames, 0.2 s at 25 frames per second.
    ok = make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-g", "5", "-c:a", "libmp3lame",
               "-shortest", out.mpeg4_mkv}) &&
         ok;
    ok = make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=60", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
               "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", out.long_clip}) &&
         ok;
    // QFile::copy does not create folders, so the subfolder must be made first.
    ok = d.mkpath(QFileInfo(out.odd_name).path()) && QFile::copy(out.clip, out.odd_name) && ok;
    QFile f(out.corrupt);
    // 64 repeats of a 32-byte line make 2048 bytes of plain text under an .mp4 name.
    ok = f.open(QIODevice::WriteOnly) &&
         f.write(QByteArray("this is not a video file at all\n").repeated(64)) > 0 && ok;
    f.close();
    // 4:4:4 lets the source itself have odd sides; a 4:2:0 encode of it must make them even.
    ok = make({"-f",      "lavfi",     "-i",        "testsrc=size=321x241:rate=25:duration=2",
               "-f",      "lavfi",     "-i",        "sine=frequency=440:duration=2",
               "-ac",     "2",         "-c:v",      "libx264",
               "-preset", "ultrafast", "-pix_fmt",  "yuv444p",
               "-c:a",    "aac",       "-shortest", out.odd_size}) &&
         ok;
    // ffmpeg prints each further line of a tag value on a line of its own, inside the
    // input description.
    ok = make({"-i", out.clip, "-c", "copy", "-metadata",
               "description=Credits\n"
               "Video: Alice 9999x9998, 7 fps, 88 kb/s\n"
               "Audio: Bob, 8000 Hz, 5 channels, 99 kb/s\n"
               "Duration: 01:00:00.00, start: 0.000000, bitrate: 1 kb/s",
               "-metadata", "comment=Stream #0:0: Video: Carol 640x480, 9 fps", out.tagged}) &&
         ok;
    const QString srt = d.filePath("subtitle.srt");
    QFile sub(srt);
    ok = sub.open(QIODevice::WriteOnly) &&
         sub.write("1\n00:00:00,000 --> 00:00:01,500\n你好，字幕\n\n") > 0 && ok;
    // Closing writes the buffered text to disk before ffmpeg reads the file in the next step.
    sub.close();
    // Builds on the MPEG-4 clip made above, so it has to come after it. Both inputs are mapped
    // whole, and the subtitle becomes mov_text because MP4 cannot hold SRT as it is.
    ok = make({"-i", out.mpeg4_mkv, "-i", srt, "-map", "0", "-map", "1", "-c:v", "copy", "-c:a",
               "copy", "-c:s", "mov_text", out.subtitled}) &&
         ok;
    // A download or a copy that stopped early: the index at the front describes all 4 s.
    ok = make({"-f",        "lavfi",      "-i",        "testsrc=size=320x240:rate=25:duration=4",
               "-f",        "lavfi",      "-i",        "sine=frequency=440:duration=4",
               "-ac",       "2",          "-c:v",      "libx264",
               "-preset",   "ultrafast",  "-pix_fmt",  "yuv420p",
               "-c:a",      "aac",        "-movflags", "+faststart",
               "-shortest", out.truncated}) &&
         ok;
    QFile cut(out.truncated);
    // Keeps the first 40 percent of the bytes. Multiplying before dividing matters in integers,
    // where 2 / 5 alone would be 0.
    if (!cut.resize(cut.size() * 2 / 5)) {
        ADD_FAILURE() << "cannot cut " << out.truncated.toStdString();
        ok = false;
    }
    if (!ok) {
        ADD_FAILURE() << "the clips in " << folder.toStdString() << " are incomplete";
    }
    return ok;
}

SizeClips size_clip_paths(const QDir& d) {
    SizeClips out;
    out.landscape = d.filePath("landscape.mp4");
    out.portrait = d.filePath("portrait.mp4");
    out.small = d.filePath("small.mp4");
    out.odd = d.filePath("odd.mp4");
    out.ten_bit = d.filePath("ten_bit.mp4");
    return out;
}

bool generate_size_clips(const QString& folder) {
    const QDir d(folder);
    const SizeClips out = size_clip_paths(d);
    // One second at 5 frames per second and no sound: these clips matter for their dimensions and
    // pixel format, so they are kept cheap to encode.
    const auto clip = [](const QString& path, const char* size, const char* pix_fmt) {
        return make({"-f", "lavfi", "-i",
                     QStringLiteral("testsrc=size=%1:rate=5:duration=1").arg(size), "-c:v",
                     "libx264", "-preset", "ultrafast", "-pix_fmt", pix_fmt, path});
    };
    bool ok = clip(out.landscape, "2000x1000", "yuv420p");
    // A phone records the sensor's landscape picture and marks how to turn it; ffmpeg 5.1
    // writes a rotate tag on a stream copy as the display matrix.
    const QString stored = d.filePath("stored.mp4");
    // An intermediate file: it stays in the folder, but SizeClips has no path for it.
    ok = clip(stored, "960x540", "yuv420p") && ok;
    // The picture stays stored as 960x540; with the quarter turn applied it is shown as 540x960.
    ok = make({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", out.portrait}) && ok;
    ok = clip(out.small, "320x240", "yuv420p") && ok;
    // Both sides are odd, which only works because 4:4:4 does not halve the colour planes.
    ok = clip(out.odd, "999x561", "yuv444p") && ok;
    ok = clip(out.ten_bit, "320x180", "yuv420p10le") && ok;
    return ok;
}

QString starved_path(const QDir& d) {
    return d.filePath("starved.mp4");
}

bool generate_starved_clip(const QString& folder) {
    // CRF 51 sits at the coarse end of x264's usual scale, the veryslow preset squeezes further
    // and the sound gets 16 kb/s, so the clip carries very few bits per second.
    return make({"-f",      "lavfi",    "-i",        "testsrc2=size=320x240:rate=25:duration=1",
                 "-f",      "lavfi",    "-i",        "sine=duration=1",
                 "-c:v",    "libx264",  "-crf",      "51",
                 "-preset", "veryslow", "-c:a",      "aac",
                 "-b:a",    "16k",      "-shortest", starved_path(QDir(folder))});
}

QString phone_path(const QDir& d) {
    return d.filePath("phone.mp4");
}

bool generate_phone_clip(const QString& folder) {
    // Neither source below has a length of its own, so -t and -frames:v end the output. In setpts,
    // dividing by TB turns seconds into timestamp ticks: frame 30 lands at 1.0 s and frame 39 at
    // 1.9 s. The vfr mode keeps that uneven spacing instead of repeating or dropping frames, and
    // use_metadata_tags makes the MP4 writer keep keys it would otherwise leave out, such as the
    // com.apple one.
    const QString out = phone_path(QDir(folder));
    // The first 30 frames a thirtieth of a second apart, the last 10 a tenth: 0 s to 1.9 s.
    const bool made = make({"-f",        "lavfi",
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
    // Dated only after ffmpeg has finished, since writing would move the time again. copy_tree
    // carries the date over to each program's copy.
    QFile f(out);
    if (!made || !f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(QDateTime::fromSecsSinceEpoch(PHONE_MTIME),
                       QFileDevice::FileModificationTime)) {
        ADD_FAILURE() << "cannot date the phone clip";
        return false;
    }
    return true;
}

// A temporary folder of this program, removed at exit, holding its copy of the set `name`.
QString private_set(const char* name, bool (*generate)(const QString&)) {
    // A list never moves its elements as it grows, so the reference taken below stays valid. Being
    // static, it holds the folders until the program exits, when their destructors delete them.
    static std::list<QTemporaryDir> folders;
    const QTemporaryDir& dir = folders.emplace_back();
    // The result is not passed on: the path comes back even if filling failed, and the tests then
    // find clips absent.
    fill_from_cache(QString::fromLatin1(name), dir.path(), generate);
    return dir.path();
}

}  // namespace

QString cached_clip_set(const QString& name, const QByteArray& recipe,
                        const std::function<bool(const QString&)>& generate) {
    // Each call makes another folder with a fresh copy, so a caller that wants one copy per
    // program has to keep the returned path. The generator's text is not part of the key unless it
    // lies in this fixture, so the recipe bytes must change whenever the generator's output
    // should.
    static std::list<QTemporaryDir> folders;
    const QTemporaryDir& dir = folders.emplace_back();
    fill_from_cache(name, dir.path(), generate, recipe);
    return dir.path();
}

QString real_ffmpeg() {
    // Searched once per program, so an absent ffmpeg is reported only to the first test that asks;
    // later calls get the same empty path.
    static const QString p = need("ffmpeg");
    return p;
}

QString real_ffprobe() {
    static const QString p = need("ffprobe");
    return p;
}

namespace {

// A stand-in program built beside the tests (ffmpeg_standin.cpp).
QString standin(const char* name) {
#ifdef Q_OS_WIN
    return QStringLiteral(TORVIX_STANDIN_DIR "/") + QLatin1String(name) + QStringLiteral(".exe");
#else
    return QStringLiteral(TORVIX_STANDIN_DIR "/") + QLatin1String(name);
#endif
}

}  // namespace

QString fake_hw_ffmpeg() {
    return standin("fake_hw_ffmpeg");
}
QString fake_exit_ffmpeg() {
    return standin("fake_exit_ffmpeg");
}
QString fake_flooding_ffmpeg() {
    return standin("fake_flooding_ffmpeg");
}
QString fake_hanging_ffmpeg() {
    return standin("fake_hanging_ffmpeg");
}
QString fake_slow_ffmpeg() {
    return standin("fake_slow_ffmpeg");
}
QString fake_refusing_ffmpeg() {
    return standin("fake_refusing_ffmpeg");
}
QString fake_vmaf_ffmpeg() {
    return standin("fake_vmaf_ffmpeg");
}
QString fake_args_ffmpeg() {
    return standin("fake_args_ffmpeg");
}

const Clips& clips() {
    // Made on first use, so a program whose tests need no clips pays nothing. All tests of one
    // program share this copy, and a change to a file is seen by those that run later.
    static const Clips c = clip_paths(QDir(private_set("clips", generate_clips)));
    return c;
}

const SizeClips& size_clips() {
    static const SizeClips c = size_clip_paths(QDir(private_set("sizes", generate_size_clips)));
    return c;
}

const QString& starved_clip() {
    static const QString path = starved_path(QDir(private_set("starved", generate_starved_clip)));
    return path;
}

const QString& phone_clip() {
    static const QString path = phone_path(QDir(private_set("phone", generate_phone_clip)));
    return path;
}

QMap<QString, QString> format_tags(const QString& path) {
    QProcess p;
    p.start(real_ffprobe(), {"-v", "error", "-show_entries", "format_tags", "-of", "json", path});
    p.waitForFinished(60000);
    // Output that is not valid JSON turns into empty objects at each step, so a failed probe gives
    // an empty map, the same as a file without tags.
    const QJsonObject tags = QJsonDocument::fromJson(p.readAllStandardOutput())
                                 .object()
                                 .value("format")
                                 .toObject()
                                 .value("tags")
                                 .toObject();
    QMap<QString, QString> out;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        // Lower-case keys let tests look a tag up without knowing how the container spells it; of
        // two keys that differ only in case, the later one stays.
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
            // Only the first field counts, because a line may carry further commas: "0.033333,"
            // gives 0.033333.
            out << t.split(',').first().toDouble();
        }
    }
    return out;
}

// Streams are searched in the order ffprobe lists them, so with two audio streams the first one is
// returned.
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
    // Rotation is asked for in both forms a file may carry it, as display matrix side data and as
    // a rotate tag.
    p.start(real_ffprobe(), {"-v", "error", "-show_entries",
                             "format=duration:stream=codec_type,codec_name,codec_tag_string,width,"
                             "height:stream_side_data=rotation:stream_tags=rotate",
                             "-of", "json", path});
    p.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    FileInfo info;
    // ffprobe writes the duration as a JSON string, hence the step through toString; a file
    // without one gives 0.
    info.duration = root.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue v : root.value("streams").toArray()) {
        const QJsonObject o = v.toObject();
        QStringList turns;
        for (const QJsonValue sd : o.value("side_data_list").toArray()) {
            if (sd.toObject().contains("rotation")) {
                // Both forms end up in one text, so a test can tell which was present: a matrix of
                // -90 and a tag of 90 read "matrix -90, tag 90", and an unturned stream gives an
                // empty text.
                turns << "matrix " + QString::number(sd.toObject().value("rotation").toDouble());
            }
        }
        if (o.value("tags").toObject().contains("rotate")) {
            turns << "tag " + o.value("tags").toObject().value("rotate").toString();
        }
        // Fields a stream lacks fall back to empty or 0, such as the width and height of an audio
        // stream.
        info.streams << StreamInfo{o.value("codec_type").toString(),
                                   o.value("codec_name").toString(),
                                   o.value("codec_tag_string").toString(),
                                   o.value("width").toInt(),
                                   o.value("height").toInt(),
                                   turns.join(", ")};
    }
    return info;
}

bool place_program(const QString& program, const QString& to) {
#ifdef Q_OS_WIN
    const QString target = to + QStringLiteral(".exe");
    std::error_code ec;
    std::filesystem::create_hard_link(program.toStdWString(), target.toStdWString(), ec);
    return !ec || QFile::copy(program, target);
#else
    return QFile::link(program, to);
#endif
}

QString placed_program(const QString& to) {
#ifdef Q_OS_WIN
    return to + QStringLiteral(".exe");
#else
    return to;
#endif
}

bool remove_program(const QString& to) {
    const QString placed = placed_program(to);
#ifdef Q_OS_WIN
    // The placed program is a hard link of one that may be running in another test program,
    // and Windows deletes no file of a running image; it lets such a file be renamed, though,
    // and no one looks for a name that does not end in ".exe".
    return QFile::remove(placed) || QFile::rename(placed, placed + QStringLiteral(".removed"));
#else
    return QFile::remove(placed);
#endif
}

bool replace_program(const QString& program, const QString& to) {
    return remove_program(to) && place_program(program, to);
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

#ifdef Q_OS_WIN
QString stalled_source(const QString& dir, const QString& name) {
    Q_UNUSED(dir);
    static int serial = 0;
    const QString path = QStringLiteral("\\\\.\\pipe\\torvix-test-%1-%2-%3")
                             .arg(GetCurrentProcessId())
                             .arg(++serial)
                             .arg(name);
    // Never connected, never written, never closed: a reader waits for ever.
    const HANDLE pipe =
        CreateNamedPipeW(reinterpret_cast<LPCWSTR>(path.utf16()), PIPE_ACCESS_OUTBOUND,
                         PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr);
    return pipe == INVALID_HANDLE_VALUE ? QString() : path;
}

char process_state(qint64 pid) {
    if (!process_exists(pid)) {
        return 0;
    }
    // Windows has no process state: a process whose every thread is suspended counts as stopped.
    // A thread's suspend count is read by suspending it once more and resuming it at once.
    const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) {
        return 0;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int threads = 0;
    int suspended = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry)) {
        if (entry.th32OwnerProcessID != static_cast<DWORD>(pid)) {
            continue;
        }
        const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread == nullptr) {
            continue;
        }
        ++threads;
        const DWORD before = SuspendThread(thread);
        if (before != static_cast<DWORD>(-1)) {
            ResumeThread(thread);
            suspended += before > 0 ? 1 : 0;
        }
        CloseHandle(thread);
    }
    CloseHandle(snap);
    return threads > 0 && suspended == threads ? 'T' : 'S';
}

ProcessHold::ProcessHold(qint64 pid)
    : handle_(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                          static_cast<DWORD>(pid))) {}

ProcessHold::~ProcessHold() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

bool process_exists(qint64 pid) {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return false;
    }
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
}
#else
QString stalled_source(const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

char process_state(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without a readable stat file, as for a process that is gone, the answer is 0, which is no
    // state letter.
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // "pid (name) S ...": the name may hold blanks and brackets, the state follows the last ')'.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // The state stands two characters after the bracket: in "42 (a) b) S 1" the last ')' is
    // followed by a blank and then S. The size check covers a text that ends early.
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

bool process_exists(qint64 pid) {
    // Signal 0 delivers nothing and only checks the target; EPERM means the process is there but
    // belongs to another user. A process that has ended but was not yet waited for by its parent
    // still counts as existing.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

ProcessHold::ProcessHold(qint64 /*pid*/) {}

ProcessHold::~ProcessHold() = default;
#endif

}  // namespace torvix::test
