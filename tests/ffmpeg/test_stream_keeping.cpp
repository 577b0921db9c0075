// Every stream of a source through real encodes: a clip made now with two sound tracks (language
// and title each), two text subtitles, an attachment and three chapters goes into each container;
// ffprobe says what came out.
#include "core/profiles.h"
#include "core/settings_store.h"
#include "core/stream_plan.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace torvix {
namespace {

using test::error_of;
using test::real_ffmpeg;
using test::real_ffprobe;

// Chapters of the clip, in seconds: "One" 0-0.5, "Two" 0.5-1.2, "Three" 1.2-2.0.
const char* const CHAPTERS =
    ";FFMETADATA1\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1200\ntitle=Two\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1200\nEND=2000\ntitle=Three\n";
// Both subtitle inputs of the clip read this same text, so the two tracks differ only in their
// language and title tags. The empty line between the cues is what ends the first one in SubRip.
const char* const SUBTITLES =
    "1\n00:00:00,100 --> 00:00:00,900\n你好\n\n"
    "2\n00:00:01,000 --> 00:00:01,900\nsecond\n";

// True only when the file opened and every byte was taken; a short write counts as a failure. An
// existing file is emptied first. The file is closed as f leaves scope, so ffmpeg can read it as
// soon as this returns.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// 2 s, 320x240: H.264; AAC 48 kHz mono "国语" (chi) and AAC 44.1 kHz stereo "English" (eng);
// SubRip "简体" (chi) and "Eng subs" (eng); a font attachment; the chapters above. Matroska.
const QString& tracks_clip() {
    // Stands before the path so that it is built first and destroyed last. Being static, it keeps
    // the clip on disk for every test that asks for it and removes the directory when the program
    // exits; a plain local would delete the clip on return.
    static QTemporaryDir dir;
    // The lambda runs on the first call only. Later calls hand back the same path without encoding
    // again, so tests must treat the clip as read-only.
    static const QString path = [] {
        const QDir d(dir.path());
        const QString srt = d.filePath("a.srt");
        const QString meta = d.filePath("chapters.txt");
        const QString font = d.filePath("font.ttf");
        // EXPECT and not ASSERT in here: a fatal assertion returns without a value, which a lambda
        // that returns a path cannot do.
        EXPECT_TRUE(write_file(srt, SUBTITLES));
        EXPECT_TRUE(write_file(meta, CHAPTERS));
        // The content is no real font. An attachment is stored as plain bytes, so only its
        // presence matters, and the mimetype Matroska wants is given by hand in the arguments.
        EXPECT_TRUE(write_file(font, QByteArray(2048, 'f')));
        const QString out = d.filePath("tracks.mkv");
        // The order of the -map options fixes the stream numbers the tests index by: video 0,
        // sounds 1 and 2, subtitles 3 and 4, with the attachment added last as 5. Input 5 holds
        // only the chapters and is never mapped as a stream, just named by -map_chapters. The sine
        // source is mono, so -ac:a:1 2 is what makes the second track stereo and lets channel
        // counts tell the two apart.
        const int rc =
            test::run_program(real_ffmpeg(), {"-y",
                                              "-hide_banner",
                                              "-loglevel",
                                              "error",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc2=size=320x240:rate=25:duration=2",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=440:sample_rate=48000:duration=2",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=660:sample_rate=44100:duration=2",
                                              "-i",
                                              srt,
                                              "-i",
                                              srt,
                                              "-i",
                                              meta,
                                              "-map",
                                              "0",
                                              "-map",
                                              "1",
                                              "-map",
                                              "2",
                                              "-map",
                                              "3",
                                              "-map",
                                              "4",
                                              "-map_chapters",
                                              "5",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "ultrafast",
                                              "-pix_fmt",
                                              "yuv420p",
                                              "-c:a",
                                              "aac",
                                              "-ac:a:1",
                                              "2",
                                              "-c:s",
                                              "srt",
                                              "-metadata:s:a:0",
                                              "language=chi",
                                              "-metadata:s:a:0",
                                              "title=国语",
                                              "-metadata:s:a:1",
                                              "language=eng",
                                              "-metadata:s:a:1",
                                              "title=English",
                                              "-metadata:s:s:0",
                                              "language=chi",
                                              "-metadata:s:s:0",
                                              "title=简体",
                                              "-metadata:s:s:1",
                                              "language=eng",
                                              "-metadata:s:s:1",
                                              "title=Eng subs",
                                              "-attach",
                                              font,
                                              "-metadata:s:t",
                                              "mimetype=font/ttf",
                                              out});
        // A failure is recorded, yet the path is still returned and kept, so later tests do not
        // try again; they stop at their own check of the stream count.
        EXPECT_EQ(rc, 0) << "cannot make the clip with tracks";
        return out;
    }();
    return path;
}

// One stream as ffprobe reports it, apart from the program's own probe record. Fields a stream
// does not have stay empty or 0, such as the rate and channels of a subtitle.
struct Track {
    QString type;
    QString codec;
    QString language;
    QString title;  // the title tag, or in MP4 and MOV the handler's name
    int sample_rate = 0;
    int channels = 0;
};
// Times are in seconds. The same type holds what ffprobe measured and what a case expects, so the
// two can be compared field by field.
struct Chapter {
    double start = 0.0;
    double end = 0.0;
    QString title;
};
struct Probed {
    QList<Track> tracks;
    QList<Chapter> chapters;
    // Picks the streams of one ffprobe type ("video", "audio", "subtitle", "attachment") and keeps
    // their order in the file, so sound[1] is the second sound track whatever other streams stand
    // between. No match gives an empty list.
    QList<Track> of(const QString& type) const {
        QList<Track> out;
        for (const Track& t : tracks) {
            if (t.type == type) {
                out << t;
            }
        }
        return out;
    }
};

// Asks ffprobe directly instead of going through probe_media, so a mistake in the program's own
// probing cannot hide one in its output. If ffprobe prints no usable JSON, the root object is
// empty and so are both lists, which the callers' size checks then catch.
Probed probe(const QString& path) {
    QProcess p;
    p.start(real_ffprobe(),
            {"-v", "error", "-show_streams", "-show_chapters", "-of", "json", path});
    // Waits up to 60 s; output is read only after the process ends, so the JSON is complete. False
    // also covers a program that did not start.
    EXPECT_TRUE(p.waitForFinished(60000));
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Probed out;
    for (const auto v : root.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        const QJsonObject tags = s.value("tags").toObject();
        Track t;
        t.type = s.value("codec_type").toString();
        t.codec = s.value("codec_name").toString();
        t.language = tags.value("language").toString();
        t.title = tags.value("title").toString();
        const QString handler = tags.value("handler_name").toString();
        // MP4 and MOV carry the track's name in the handler, used here only when there is no title
        // tag. Names ending in "Handler", such as ffmpeg's default "SoundHandler", are fillers for
        // an unnamed track; taking one as a title would make a lost title look like a wrong one.
        // "English" passes and becomes the title.
        if (t.title.isEmpty() && !handler.endsWith("Handler")) {
            t.title = handler;
        }
        // ffprobe writes the sample rate as a JSON string but the channel count as a number, hence
        // the two ways of reading. toInt() on the string value directly would give 0.
        t.sample_rate = s.value("sample_rate").toString().toInt();
        t.channels = s.value("channels").toInt();
        out.tracks << t;
    }
    for (const auto v : root.value("chapters").toArray()) {
        const QJsonObject c = v.toObject();
        out.chapters << Chapter{c.value("start_time").toString().toDouble(),
                                c.value("end_time").toString().toDouble(),
                                c.value("tags").toObject().value("title").toString()};
    }
    return out;
}

// One encode of `input` into `output` through the runner, with the source's probe.
EncodeResult encode_with(const QString& input, const QString& output, const BatchOptions& o,
                         const MediaInfo& media, const LogCallback& log = {}) {
    // Nothing is checked here: the result goes back to the caller, which asserts on it with its
    // own message. The callers open the output straight afterwards, so this has to return only
    // once the encode is over.
    EncodeJob job;
    job.input_path = input;
    job.output_path = output;
    job.options = o;
    job.duration = media.duration;
    job.log = log;
    job.ffmpeg = real_ffmpeg();
    // Only a pointer is stored, so the caller's probe record must outlive the run. It must also
    // describe this very input, since the duration above comes from it too.
    job.media = &media;
    return run_encode(job);
}

// The patch is merged over the default settings before being turned into options, so a case names
// only the keys it changes and "{}" stands for the defaults. A change of a default therefore
// reaches every test that does not set that key.
BatchOptions options(const char* patch) {
    BatchOptions o = options_from(deep_merge(default_settings(), Settings::parse(patch)));
    return o;
}

// Checks the program's own probe against the known make-up of the clip. The encode tests below
// hand this same kind of record to the runner, so a fault here would show up there as lost tracks
// or names.
TEST(StreamProbe, ListsEveryTrackAndChapter) {
    const MediaInfo m = probe_media(tracks_clip(), real_ffmpeg());
    // Fatal, because the lines below index up to s[5] and would read past the end of a shorter
    // list.
    ASSERT_EQ(m.streams.size(), 6u);
    const auto& s = m.streams;
    EXPECT_EQ(s[0].kind, "video");
    EXPECT_EQ(s[1].kind, "audio");
    EXPECT_EQ(s[1].language, "chi");
    EXPECT_EQ(s[1].title, "国语");
    EXPECT_EQ(s[1].sample_rate, 48000);
    EXPECT_EQ(s[1].channels, 1);
    EXPECT_EQ(s[2].language, "eng");
    EXPECT_EQ(s[2].title, "English");
    EXPECT_EQ(s[2].sample_rate, 44100);
    EXPECT_EQ(s[2].channels, 2);
    EXPECT_EQ(s[3].kind, "subtitle");
    // The encoder was asked for as "srt", but the codec's name in the probe is "subrip".
    EXPECT_EQ(s[3].codec, "subrip");
    EXPECT_EQ(s[3].title, "简体");
    EXPECT_EQ(s[4].title, "Eng subs");
    EXPECT_EQ(s[5].kind, "attachment");
    // Counts the sound streams alone: 2 of the 6.
    EXPECT_EQ(sound_tracks(m), 2);
    ASSERT_EQ(m.chapters.size(), 3u);
    // The clip's chapters are written in units of 1/1000 s, so "Two" with START=500 and END=1200
    // must read as 0.5 and 1.2.
    EXPECT_DOUBLE_EQ(m.chapters[1].start, 0.5);
    EXPECT_DOUBLE_EQ(m.chapters[1].end, 1.2);
    EXPECT_EQ(m.chapters[1].title, "Two");
    // The record survives the task list's JSON.
    EXPECT_EQ(media_from_json(to_json(m)), m);
}

// One container or setting with everything expected of its output. Codec names are those ffprobe
// reports, and the empty string means that no track of that kind may be left.
struct KeepCase {
    const char* name;
    // A std::string, unlike its neighbours, because trimmed() builds the text at run time and a
    // bare pointer to it would dangle.
    std::string patch;
    const char* ext;
    const char* sound_codec;     // "" : no sound
    const char* subtitle_codec;  // "" : no subtitle
    // Whether the output holds the clip's one attachment; otherwise it must hold none.
    bool attachment;
    // Chapters expected after the cut of 0.6 s at the head and 0.2 s at the tail (kept 0.6-1.8).
    QList<Chapter> chapters;
    // The empty default always passes, since every string contains the empty one. A case without a
    // note thus checks nothing about the log.
    const char* note = "";  // a line the task's log must hold
    // Cuts belonging to the one file, not part of the settings patch; the test sets them on the
    // options after the patch is applied.
    std::optional<FileCuts> cuts = std::nullopt;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as KeepCase.
// It makes a failing case show its name instead of a dump of the struct's bytes; the suite has no
// name generator, so the test names themselves hold just a number.
void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.name;
}

// The format's settings with 0.6 s cut at the head and 0.2 s at the tail.
std::string trimmed(const char* format) {
    // The leading std::string is needed because two character pointers cannot be added.
    // trimmed("mp4") gives {"format":"mp4","trim":{...}}. Of the 2 s clip the cuts keep 0.6-1.8:
    // "One" ends at 0.5 and drops out, "Two" (0.5-1.2) becomes 0-0.6, and "Three" (1.2-2.0)
    // becomes 0.6-1.2. Changing either number means working out the expected chapters again.
    return std::string(R"({"format":")") + format +
           R"(","trim":{"enabled":true,"head_seconds":0.6,"tail_seconds":0.2}})";
}
// "Two" keeps its last 0.6 s, "Three" runs from 0.6 to the end of the kept 1.2 s.
const QList<Chapter> SHIFTED = {{0.0, 0.6, "Two"}, {0.6, 1.2, "Three"}};

// Holds no state: each case makes its own output directory, and the source clip is all they share.
class KeepTest : public ::testing::TestWithParam<KeepCase> {};

// Encodes the shared clip with the case's settings, then reads the result with ffprobe and
// compares it kind by kind: video, sound, subtitles, attachment, chapters. The size checks come
// before any indexing and are fatal for that reason.
TEST_P(KeepTest, EveryTrackWithItsLanguageAndTitle) {
    const KeepCase& c = GetParam();
    BatchOptions o = options(c.patch.c_str());
    o.encode.own_cuts = c.cuts;
    const MediaInfo media = probe_media(tracks_clip(), real_ffmpeg());
    // Makes sure the source is whole first, so that a track missing from the output can be blamed
    // on the encode.
    ASSERT_EQ(media.streams.size(), 6u);
    QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath(QStringLiteral("out.") + c.ext);
    QStringList log;
    // The log is gathered as text for two uses: the message when the encode fails, and the search
    // for the case's note further down.
    const EncodeResult r = encode_with(tracks_clip(), out, o, media,
                                       [&log](const LogEntry& e) { log << log_entry_text(e); });
    ASSERT_TRUE(r.ok) << error_of(r).value_or("").toStdString() << log.join('\n').toStdString();

    const Probed p = probe(out);
    ASSERT_EQ(p.of("video").size(), 1);
    const QList<Track> sound = p.of("audio");
    // Wrapping the pointer in a QByteArray compares the text; comparing two const char* would
    // compare addresses.
    if (QByteArray(c.sound_codec).isEmpty()) {
        EXPECT_TRUE(sound.isEmpty());
    } else {
        ASSERT_EQ(sound.size(), 2);
        EXPECT_EQ(sound[0].codec, c.sound_codec);
        EXPECT_EQ(sound[1].codec, c.sound_codec);
        // The mono track must come first and the stereo one second. This shows that the tracks
        // were neither swapped nor mixed to a common layout, and in AVI, where no language is
        // compared, it is what tells them apart.
        EXPECT_EQ(sound[0].channels, 1);
        EXPECT_EQ(sound[1].channels, 2);
        // Each track keeps its own rate where the codec has it (Opus always runs at 48 kHz).
        const bool opus = QByteArray(c.sound_codec) == "opus";
        EXPECT_EQ(sound[0].sample_rate, 48000);
        // The 44.1 kHz track is the telling one: it stays at 44100 for AAC and MP3 and becomes
        // 48000 for Opus.
        EXPECT_EQ(sound[1].sample_rate, opus ? 48000 : 44100);
        // AVI's stream headers have no place for a language or a name; the order tells them.
        if (QByteArray(c.ext) != "avi") {
            EXPECT_EQ(sound[0].language, "chi");
            EXPECT_EQ(sound[1].language, "eng");
            EXPECT_EQ(sound[0].title, "国语");
            EXPECT_EQ(sound[1].title, "English");
        }
    }
    const QList<Track> subs = p.of("subtitle");
    if (QByteArray(c.subtitle_codec).isEmpty()) {
        EXPECT_TRUE(subs.isEmpty());
    } else {
        // Both tracks hold the same text, so a swap would be seen only in the language and title
        // compared below.
        ASSERT_EQ(subs.size(), 2);
        EXPECT_EQ(subs[0].codec, c.subtitle_codec);
        EXPECT_EQ(subs[0].language, "chi");
        EXPECT_EQ(subs[1].language, "eng");
        EXPECT_EQ(subs[0].title, "简体");
        EXPECT_EQ(subs[1].title, "Eng subs");
    }
    EXPECT_TRUE(log.join('\n').contains(QString::fromUtf8(c.note))) << log.join('\n').toStdString();
    EXPECT_EQ(p.of("attachment").size(), c.attachment ? 1 : 0);
    // Equal counts first, since the loop indexes both lists. For a case that expects no chapters,
    // this is the whole check.
    ASSERT_EQ(p.chapters.size(), c.chapters.size());
    for (qsizetype i = 0; i < c.chapters.size(); ++i) {
        // The 0.03 s of slack allows for rounding to the container's time units and stays under
        // one frame of the clip (0.04 s at 25 fps).
        EXPECT_NEAR(p.chapters[i].start, c.chapters[i].start, 0.03) << i;
        EXPECT_NEAR(p.chapters[i].end, c.chapters[i].end, 0.03) << i;
        EXPECT_EQ(p.chapters[i].title, c.chapters[i].title) << i;
    }
}

// The number in a log note is the source's stream index counted from 0: #5 is the attachment and
// #3 the first subtitle. In mkv_middle_cut, taking out 0.4-1.0 leaves 1.4 s and moves all that
// follows back by 0.6 s: "One" is cut to 0-0.4, the rest of "Two" (1.0-1.2) lands at 0.4-0.6, and
// "Three" (1.2-2.0) at 0.6-1.4. That case expects no attachment either, although it is MKV.
INSTANTIATE_TEST_SUITE_P(
    Containers, KeepTest,
    ::testing::Values(
        KeepCase{"mp4", trimmed("mp4"), "mp4", "aac", "mov_text", false, SHIFTED,
                 "附件 #5（none）：只有 MKV 能带附件，已去掉"},
        KeepCase{"mov", trimmed("mov"), "mov", "aac", "mov_text", false, SHIFTED},
        KeepCase{"mkv", trimmed("mkv"), "mkv", "aac", "subrip", true, SHIFTED},
        KeepCase{"webm", trimmed("webm"), "webm", "opus", "webvtt", false, SHIFTED},
        KeepCase{"avi",
                 trimmed("avi"),
                 "avi",
                 "mp3",
                 "",
                 false,
                 {},
                 "字幕 #3（subrip，简体）：AVI 不能带字幕，已去掉"},
        // Untrimmed, every chapter stays where it was.
        KeepCase{"mkv_whole",
                 R"({"format":"mkv"})",
                 "mkv",
                 "aac",
                 "subrip",
                 true,
                 {{0.0, 0.5, "One"}, {0.5, 1.2, "Two"}, {1.2, 2.0, "Three"}}},
        // "静音" drops every sound track, nothing else.
        KeepCase{"mkv_mute",
                 R"({"format":"mkv","mute":true})",
                 "mkv",
                 "",
                 "subrip",
                 true,
                 {{0.0, 0.5, "One"}, {0.5, 1.2, "Two"}, {1.2, 2.0, "Three"}}},
        // A stretch taken out of the middle (0.4-1.0 s): the chapters are laid out anew, "One"
        // shortened, "Two" only its part after the stretch; the subtitles, whose times would
        // still be the source's, are left out.
        KeepCase{"mkv_middle_cut",
                 R"({"format":"mkv"})",
                 "mkv",
                 "aac",
                 "",
                 false,
                 {{0.0, 0.4, "One"}, {0.4, 0.6, "Two"}, {0.6, 1.4, "Three"}},
                 "",
                 FileCuts{Segment{0.4, 1.0}, std::nullopt}},
        // A stream copy of the kept part keeps every track and converts the subtitles.
        KeepCase{"mp4_fast_cut",
                 R"({"compress_enabled":false,"format":"mp4",)"
                 R"("trim":{"enabled":true,"head_seconds":0.6,"tail_seconds":0.2}})",
                 "mp4", "aac", "mov_text", false, SHIFTED}));

// A film's AC-3 5.1 with side channels, which Opus refuses as it is, goes into WebM laid out as
// Opus's 5.1, all six channels kept.
TEST(SoundLayouts, SideSurroundIntoWebm) {
    QTemporaryDir dir;
    const QString src = QDir(dir.path()).filePath("side.mkv");
    // aformat turns the mono sine into 5.1 with side channels, the layout this test is about; the
    // plain "5.1" layout has back channels instead.
    ASSERT_EQ(test::run_program(real_ffmpeg(),
                                {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                 "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                                 "sine=duration=1,aformat=channel_layouts=5.1(side)", "-c:v",
                                 "libx264", "-preset", "ultrafast", "-c:a", "ac3", src}),
              0);
    const MediaInfo media = probe_media(src, real_ffmpeg());
    // Without this, a source made with no sound would be noticed only at the output, looking like
    // a fault of the encode.
    ASSERT_EQ(sound_tracks(media), 1);
    const QString out = QDir(dir.path()).filePath("out.webm");
    QStringList log;
    const EncodeResult r = encode_with(src, out, options(R"({"format":"webm"})"), media,
                                       [&log](const LogEntry& e) { log << log_entry_text(e); });
    ASSERT_TRUE(r.ok) << error_of(r).value_or("").toStdString() << log.join('\n').toStdString();
    const QList<Track> sound = probe(out).of("audio");
    ASSERT_EQ(sound.size(), 1);
    EXPECT_EQ(sound[0].codec, "opus");
    // Six channels show that the sound was laid out anew and not mixed down to stereo to please
    // the encoder.
    EXPECT_EQ(sound[0].channels, 6);
}

// AVI gets what its players read: MPEG-4 Part 2 under the Xvid tag at the preset's matched
// quality scale, MP3 for a stereo track and AC-3 for a 5.1 one (both kept as separate tracks).
TEST(AviCodecs, XvidWithMp3AndAc3) {
    // The scale follows the CRF: the measured matches of the presets' CRFs, never out of range.
    EXPECT_EQ(mpeg4_quality(23), 5);
    // On this scale a larger number is coarser, the reverse of a quality percentage, so the
    // results rise with the CRF: 26 gives 7, 28 gives 8, 30 gives 9.
    EXPECT_EQ(mpeg4_quality(26), 7);
    EXPECT_EQ(mpeg4_quality(28), 8);
    EXPECT_EQ(mpeg4_quality(30), 9);
    EXPECT_EQ(mpeg4_quality(CRF_MIN), 2);
    // 31 is the coarsest quantiser MPEG-4 Part 2 has, so even the largest CRF must not map beyond
    // it.
    EXPECT_LE(mpeg4_quality(CRF_MAX), 31);

    QTemporaryDir dir;
    const QString src = QDir(dir.path()).filePath("two.mkv");
    // One stereo and one 5.1 track, to get both sound codecs in a single file. The sine source is
    // mono, so -ac:a:0 2 is needed for the first track to be stereo at all.
    ASSERT_EQ(test::run_program(real_ffmpeg(),
                                {"-y",        "-hide_banner",
                                 "-loglevel", "error",
                                 "-f",        "lavfi",
                                 "-i",        "testsrc2=size=320x240:rate=25:duration=1",
                                 "-f",        "lavfi",
                                 "-i",        "sine=duration=1:sample_rate=48000",
                                 "-f",        "lavfi",
                                 "-i",        "sine=duration=1,aformat=channel_layouts=5.1(side)",
                                 "-map",      "0",
                                 "-map",      "1",
                                 "-map",      "2",
                                 "-c:v",      "libx264",
                                 "-preset",   "ultrafast",
                                 "-c:a:0",    "aac",
                                 "-ac:a:0",   "2",
                                 "-c:a:1",    "ac3",
                                 src}),
              0);
    const MediaInfo media = probe_media(src, real_ffmpeg());
    ASSERT_EQ(sound_tracks(media), 2);
    // Output size by the preset's CRF. The comparison after the loop looks up 26 and 28, the CRFs
    // of "compat" and "compact", and value() gives 0 for a key that is not there; if a preset's
    // CRF changes, those two keys must change with it.
    QMap<int, qint64> sizes;
    for (const char* preset : {"compat", "compact"}) {
        const QString out = QDir(dir.path()).filePath(QStringLiteral("%1.avi").arg(preset));
        const std::string patch = std::string(R"({"format":"avi","preset":")") + preset + "\"}";
        const BatchOptions o = options(patch.c_str());
        const EncodeResult r = encode_with(src, out, o, media, {});
        ASSERT_TRUE(r.ok) << error_of(r).value_or("").toStdString();
        sizes[video_params(o).crf] = QFileInfo(out).size();
        // A second reader beside probe(), because Track does not hold the codec tag, and the tag
        // is what marks the video as Xvid.
        const test::FileInfo info = test::ffprobe(out);
        ASSERT_TRUE(info.first("video").has_value());
        EXPECT_EQ(info.first("video")->codec, "mpeg4");
        EXPECT_EQ(info.first("video")->tag, "XVID");
        const QList<Track> sound = probe(out).of("audio");
        ASSERT_EQ(sound.size(), 2);
        EXPECT_EQ(sound[0].codec, "mp3");
        // The order must hold too: the stereo track first as MP3, the 5.1 one second as AC-3 with
        // its six channels.
        EXPECT_EQ(sound[0].channels, 2);
        EXPECT_EQ(sound[1].codec, "ac3");
        EXPECT_EQ(sound[1].channels, 6);
    }
    // The better preset's finer scale writes more.
    EXPECT_GT(sizes.value(26), sizes.value(28));
}

// The MD5 of one sound track's packets as they are stored.
QByteArray sound_packets_md5(const QString& path, int track) {
    // Stream copy passes the packets on without decoding, so the sum depends on the stored bytes
    // and not on how they sound. The md5 format takes in packet data but no timestamps, so the
    // same packets give the same sum from Matroska, MP4 or WebM. The track is counted among the
    // sound tracks from 0: 1 means 0:a:1, the second one.
    QProcess p;
    p.start(real_ffmpeg(), {"-hide_banner", "-loglevel", "error", "-i", path, "-map",
                            QStringLiteral("0:a:%1").arg(track), "-c", "copy", "-f", "md5", "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    // Only standard output is read; error messages go to the other channel and do not mix with the
    // sum. trimmed() drops the line end.
    return p.readAllStandardOutput().trimmed();
}

// A clip with an AAC (48 kHz), an Opus and an MP3 track, 1 s, in Matroska.
const QString& mixed_sound_clip() {
    // Static and declared ahead of the path for the same reasons as in tracks_clip(): the clip is
    // made once and lasts until the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString out = QDir(dir.path()).filePath("mixed.mkv");
        // The sound tracks come out as AAC, Opus, MP3 in this order, and the lists in the PassTest
        // cases follow it; reordering the maps or codecs here breaks them all. Each sine has its
        // own pitch, so no two tracks hold the same sound.
        const int rc = test::run_program(
            real_ffmpeg(), {"-y",        "-hide_banner",
                            "-loglevel", "error",
                            "-f",        "lavfi",
                            "-i",        "testsrc2=size=320x240:rate=25:duration=1",
                            "-f",        "lavfi",
                            "-i",        "sine=frequency=300:sample_rate=48000:duration=1",
                            "-f",        "lavfi",
                            "-i",        "sine=frequency=500:sample_rate=48000:duration=1",
                            "-f",        "lavfi",
                            "-i",        "sine=frequency=700:sample_rate=44100:duration=1",
                            "-map",      "0",
                            "-map",      "1",
                            "-map",      "2",
                            "-map",      "3",
                            "-c:v",      "libx264",
                            "-preset",   "ultrafast",
                            "-c:a:0",    "aac",
                            "-b:a:0",    "160k",
                            "-c:a:1",    "libopus",
                            "-c:a:2",    "libmp3lame",
                            out});
        EXPECT_EQ(rc, 0) << "cannot make the clip with three sound codecs";
        return out;
    }();
    return path;
}

// The list of tracks also sets how many the output must have, in the order of the source clip.
struct PassCase {
    const char* name;
    const char* patch;
    const char* ext;
    // Per track: the output codec, and whether its packets are the source's own.
    std::vector<std::pair<const char*, bool>> tracks;
};

// As for KeepCase: GoogleTest picks it up through the namespace of PassCase and prints the name
// when a case fails.
void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class PassTest : public ::testing::TestWithParam<PassCase> {};

// "保留原音轨": a track whose codec the container holds is copied packet for packet, every
// other one encoded as usual; off, every track is encoded.
TEST_P(PassTest, FittingSoundIsCopiedUntouched) {
    const PassCase& c = GetParam();
    const MediaInfo media = probe_media(mixed_sound_clip(), real_ffmpeg());
    // Three tracks in the source, or the comparison by index below would mean nothing.
    ASSERT_EQ(sound_tracks(media), 3);
    QTemporaryDir dir;
    const QString out = QDir(dir.path()).filePath(QStringLiteral("out.") + c.ext);
    const EncodeResult r = encode_with(mixed_sound_clip(), out, options(c.patch), media, {});
    ASSERT_TRUE(r.ok) << error_of(r).value_or("").toStdString();
    const QList<Track> sound = probe(out).of("audio");
    ASSERT_EQ(sound.size(), static_cast<qsizetype>(c.tracks.size()));
    // An int index because sound_packets_md5 takes the track as an int; the count is cast to
    // match.
    for (int i = 0; i < static_cast<int>(c.tracks.size()); ++i) {
        EXPECT_EQ(sound[i].codec, c.tracks[i].first) << i;
        // The codec name alone cannot tell a copy from an encode: an AAC track encoded to AAC is
        // still "aac". Equal sums mean the packets went through untouched, and a new encode gives
        // other bytes. Each side is read from its own file at the same track number.
        const bool same = sound_packets_md5(out, i) == sound_packets_md5(mixed_sound_clip(), i);
        EXPECT_EQ(same, c.tracks[i].second) << i;
    }
}

// The cases follow from what each container takes. MKV holds all three codecs, so all are copied;
// MP4 copies the AAC and encodes the other two to AAC; WebM copies the Opus and encodes the other
// two to Opus. In mkv_off the first track is AAC on both sides and still expects false, which
// shows that it was really encoded.
INSTANTIATE_TEST_SUITE_P(
    Containers, PassTest,
    ::testing::Values(
        PassCase{"mkv_off",
                 R"({"format":"mkv"})",
                 "mkv",
                 {{"aac", false}, {"aac", false}, {"aac", false}}},
        PassCase{"mkv_on",
                 R"({"format":"mkv","keep_sound":true})",
                 "mkv",
                 {{"aac", true}, {"opus", true}, {"mp3", true}}},
        PassCase{"mp4_on",
                 R"({"format":"mp4","keep_sound":true})",
                 "mp4",
                 {{"aac", true}, {"aac", false}, {"aac", false}}},
        PassCase{"webm_on",
                 R"({"format":"webm","keep_sound":true})",
                 "webm",
                 {{"opus", false}, {"opus", true}, {"opus", false}}},
        // Held to a size, the sound is encoded at the planned rate all the same.
        PassCase{
            "mkv_on_target",
            R"({"format":"mkv","keep_sound":true,"smart":{"mode":"target_size","target_mb":1}})",
            "mkv",
            {{"aac", false}, {"aac", false}, {"aac", false}}}));

// Each track keeps its own sample rate; only a rate AAC has no table for is brought down to
// its highest, 96 kHz.
TEST(SoundRates, KeptUnlessTheCodecCannotCarryIt) {
    QTemporaryDir dir;
    const QString src = QDir(dir.path()).filePath("rates.mkv");
    // FLAC carries both rates unchanged into the source. AAC could not be used here, as it has no
    // 192 kHz and the case to be tested would be lost before the encode.
    ASSERT_EQ(
        test::run_program(real_ffmpeg(), {"-y",        "-hide_banner",
                                          "-loglevel", "error",
                                          "-f",        "lavfi",
                                          "-i",        "testsrc2=size=320x240:rate=25:duration=1",
                                          "-f",        "lavfi",
                                          "-i",        "sine=duration=1:sample_rate=192000",
                                          "-f",        "lavfi",
                                          "-i",        "sine=duration=1:sample_rate=22050",
                                          "-map",      "0",
                                          "-map",      "1",
                                          "-map",      "2",
                                          "-c:v",      "libx264",
                                          "-preset",   "ultrafast",
                                          "-c:a",      "flac",
                                          src}),
        0);
    const MediaInfo media = probe_media(src, real_ffmpeg());
    ASSERT_EQ(sound_tracks(media), 2);
    const QString out = QDir(dir.path()).filePath("out.mp4");
    // "{}" keeps the default settings, so this covers what a user gets without touching anything.
    const EncodeResult r = encode_with(src, out, options("{}"), media, {});
    ASSERT_TRUE(r.ok) << error_of(r).value_or("").toStdString();
    const QList<Track> sound = probe(out).of("audio");
    ASSERT_EQ(sound.size(), 2);
    // 192000 is beyond AAC's table and comes down to 96000, not to a usual 48000. The second
    // track's 22050 is in the table and must stay, which also shows that the limit is applied per
    // track.
    EXPECT_EQ(sound[0].sample_rate, 96000);
    EXPECT_EQ(sound[1].sample_rate, 22050);
}

}  // namespace
}  // namespace torvix
