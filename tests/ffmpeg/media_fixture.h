#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace torvix::test {

// The system's ffmpeg and ffprobe; a test fails when they are missing.
QString real_ffmpeg();
QString real_ffprobe();

// The scripted ffmpeg stand-ins built beside the tests (ffmpeg_standin.cpp says what each one
// does), for outcomes the real program cannot show.
QString fake_hw_ffmpeg();
QString fake_exit_ffmpeg();
QString fake_refusing_ffmpeg();
QString fake_flooding_ffmpeg();
QString fake_hanging_ffmpeg();
QString fake_slow_ffmpeg();
QString fake_vmaf_ffmpeg();
QString fake_args_ffmpeg();

// Clips generated with lavfi once per test program, in a temporary folder removed at exit.
// The stem of `Clips::odd_name`: blanks, quotes, brackets and Chinese characters (Windows names
// cannot hold a straight double quote, so there the quotes are curly ones).
#ifdef Q_OS_WIN
#define ODD_NAME_STEM "视频 “引号” [1] (a) 'b'"
#else
#define ODD_NAME_STEM "视频 \"引号\" [1] (a) 'b'"
#endif

struct Clips {
    QString dir;
    QString clip;       // 2 s, 320x240, H.264 + stereo AAC, mp4
    QString mpeg4_mkv;  // 2 s, 320x240, MPEG-4 video (a keyframe every 5 frames) + MP3, mkv
    QString long_clip;  // 60 s, 320x240, H.264 + AAC: an encode that lasts long enough to cancel
    QString odd_name;   // a copy of `clip` under a folder and name with blanks, quotes, brackets
                        // and Chinese characters
    QString corrupt;    // bytes that are no media at all, named .mp4
    QString odd_size;   // 2 s, 321x241 (odd sides), H.264 4:4:4 + stereo AAC, mp4
    QString tagged;     // `clip` with a description and a comment whose lines look like
                        // "Video:", "Audio:", "Stream #0:0:" and "Duration:" lines
    QString subtitled;  // `mpeg4_mkv`'s streams in an mp4 plus a mov_text subtitle track (MP4's
                        // own, which Matroska cannot hold)
    QString truncated;  // a 4 s H.264 + AAC mp4 with its index in front, cut to 40 % of its
                        // bytes: the header still says 4 s, the media ends after about 1.4 s
};
const Clips& clips();

// Short silent clips (1 s, 5 fps) for the picture-size rules, generated once per test program
// on first use.
struct SizeClips {
    QString landscape;  // 2000x1000, wider than every box
    QString portrait;   // stored 960x540 with a quarter-turn display rotation: 540x960 upright
    QString small;      // 320x240, inside every box
    QString odd;        // 999x561, odd sides (4:4:4)
    QString ten_bit;    // 320x180, 10-bit 4:2:0 H.264
};
const SizeClips& size_clips();

// A phone's clip, generated once per test program on first use: 2 s, 320x240 H.264 + AAC mp4,
// 40 frames at a variable rate (30 fps for the first second, 10 fps after), tagged with
// PHONE_CREATION_TIME, PHONE_LOCATION and PHONE_MAKE, last modified at PHONE_MTIME.
inline constexpr int PHONE_FRAMES = 40;
inline constexpr const char* PHONE_CREATION_TIME = "2021-06-05T10:20:30.000000Z";
inline constexpr const char* PHONE_LOCATION = "+37.7749-122.4194/";
inline constexpr const char* PHONE_MAKE = "Apple";
inline constexpr qint64 PHONE_MTIME = 1600000000;  // September 2020, in seconds since 1970
const QString& phone_clip();

// A clip squeezed as far as x264 goes (1 s, 320x240, CRF 51, 16 kb/s sound), generated once per
// test program on first use: re-encoding its blocky picture at any of the presets' qualities
// gives a file several times larger (measured: 9 KB in, 19 KB out at CRF 28, 37 KB at CRF 18).
const QString& starved_clip();

// A set of clips of another test folder, made by `generate` in an empty folder once per build
// tree and cached like the sets above; `recipe` (the generating source's text) goes into the
// cache key, so an edited recipe makes the set anew. Returns this program's own copy (a temporary
// folder removed at exit).
QString cached_clip_set(const QString& name, const QByteArray& recipe,
                        const std::function<bool(const QString&)>& generate);

// The container's tags as ffprobe reads them, keys in lower case (Matroska writes them upper).
QMap<QString, QString> format_tags(const QString& path);

// Every video frame's time in seconds, in order (the presentation time, or where a container
// has none, as AVI, the time a reader infers).
QList<double> frame_times(const QString& path);

// What ffprobe sees in a file.
struct StreamInfo {
    QString type;  // "video", "audio"
    QString codec;
    QString tag;
    int width = 0;
    int height = 0;
    QString rotation;  // the display matrix's and the rotate tag's turn ("matrix -90"); empty
                       // when the stream has neither
};
struct FileInfo {
    double duration = 0.0;
    QList<StreamInfo> streams;
    std::optional<StreamInfo> first(const QString& type) const;
};
FileInfo ffprobe(const QString& path);

// A source whose reads never deliver, standing for a file on a stalled share: on Linux a pipe
// nobody writes, made under `name` in `dir`; on Windows, whose folders cannot hold a pipe, a named
// pipe (\\.\pipe\...) of this process that nobody writes, open until the program ends. Empty
// when it could not be made.
QString stalled_source(const QString& dir, const QString& name);

// Puts `program` in place as `to` the way a user's folder holds it: on Linux a link under that
// name, on Windows a hard link (else a copy) named `to` + ".exe", since a Windows link is a
// shortcut no program can start. False when it could not.
bool place_program(const QString& program, const QString& to);
// The file place_program makes for `to` (on Windows with ".exe").
QString placed_program(const QString& to);
// Takes away the program placed as `to`; false when there was none or it stayed.
bool remove_program(const QString& to);
// Puts `program` in place of the one placed as `to`; false when there was none or it failed.
bool replace_program(const QString& program, const QString& to);

// Runs a program to its end (60 s at most) and returns its exit code; -1 if it did not start.
int run_program(const QString& program, const QStringList& args);

// The state letter of a process in /proc/<pid>/stat ('R', 'S', 'T' for stopped, 'Z', ...); 0
// when there is no such process.
char process_state(qint64 pid);

// Whether a process with this id still exists (a zombie counts as existing).
bool process_exists(qint64 pid);

// Keeps the id of a started process from going to another process after it ends, until the
// hold is released: Windows (and Wine, very soon) reuses the id of an ended process once nothing
// refers to it, and a later process_exists() would then see the newcomer. A Linux id is held by
// its zombie until the parent reaps it, which the check above counts; the hold does nothing there.
class ProcessHold {
public:
    explicit ProcessHold(qint64 pid);
    ~ProcessHold();
    ProcessHold(const ProcessHold&) = delete;
    ProcessHold& operator=(const ProcessHold&) = delete;

private:
    void* handle_ = nullptr;
};

}  // namespace torvix::test
