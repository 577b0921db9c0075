// The info dialog: every section for real files probed by the real ffmpeg, the copy text, and
// the buttons.
#include "app/window_style.h"
#include "core/av1.h"
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "platform/reveal.h"
#include "table/cell_values.h"
#include "table/task_info_dialog.h"

#include "support/platform_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

namespace torvix {
namespace {

// A widget of the dialog by its object name.
template <typename T>
T* named(const QObject& dialog, const char* object_name) {
    // Gives null when no descendant of that type has the name. The missing_badge checks compare
    // that null on purpose; everywhere else the result is dereferenced at once, so a renamed
    // widget crashes the test instead of failing an expectation.
    return dialog.findChild<T*>(QString::fromLatin1(object_name));
}

// Media made once for the whole program.
struct InfoClips {
    // Holds the files the paths below name and deletes them when the object is destroyed, so the
    // object has to outlive every test that opens a clip.
    QTemporaryDir dir;
    QString hd;        // 1920x1080 H.264 with stereo AAC
    QString audio;     // AAC only
    QString surround;  // 5.1 AAC only
    QString tracks;    // Matroska: H.264, AAC "国语" (chi) and "English" (eng), a SubRip
                       // subtitle, two chapters
    InfoClips() {
        const QString ff = test::real_ffmpeg();
        hd = dir.filePath("全高清 片段.mp4");
        audio = dir.filePath("voice.m4a");
        surround = dir.filePath("surround.m4a");
        // Shared by every call: -y overwrites without asking, which matters because no one is
        // there to answer a prompt, and the log level keeps the output down to errors.
        const QStringList quiet{"-hide_banner", "-loglevel", "error", "-y"};
        // At 25 frames a second, 0.4 s is ten frames: enough for real stream data while the encode
        // stays quick. The file name holds Chinese characters and a space, so probing, copying and
        // revealing are tested with such a path as well.
        test::run_program(
            ff, quiet + QStringList{"-f", "lavfi", "-i", "color=c=blue:s=1920x1080:r=25:d=0.4",
                                    "-f", "lavfi", "-i", "sine=d=0.4", "-c:v", "libx264", "-preset",
                                    "ultrafast", "-c:a", "aac", "-shortest", hd});
        test::run_program(
            ff, quiet + QStringList{"-f", "lavfi", "-i", "sine=d=0.5", "-c:a", "aac", audio});
        // aevalsrc takes one expression per channel, separated by bars. The six zeros are
        // therefore six silent channels, matching the six of the 5.1 layout.
        test::run_program(
            ff, quiet + QStringList{"-f", "lavfi", "-i", "aevalsrc=0|0|0|0|0|0:c=5.1:d=0.5", "-c:a",
                                    "aac", surround});
        tracks = dir.filePath("tracks.mkv");
        const QString srt = dir.filePath("a.srt");
        const QString chapters = dir.filePath("chapters.txt");
        {
            // The inner block ends the life of both QFile objects, which flushes and closes them.
            // Without it ffmpeg below could read files whose text is still in Qt's write buffer.
            QFile f(srt);
            f.open(QIODevice::WriteOnly);
            // One cue from 0 to 300 ms, so it lies inside the 0.4 s picture it is muxed with.
            f.write("1\n00:00:00,000 --> 00:00:00,300\nhi\n");
            QFile c(chapters);
            c.open(QIODevice::WriteOnly);
            // A time base of 1/1000 makes START and END milliseconds: chapter A runs from 0 to 0.2
            // s and B from 0.2 to 0.4 s, together the length of the clip.
            c.write(
                ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=200\ntitle=A\n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=200\nEND=400\ntitle=B\n");
        }
        // Inputs count from 0 in the order given: picture, first sound, second sound, subtitle,
        // chapters. The explicit maps are needed because ffmpeg by default picks just one stream
        // of each kind. Mapping inputs 0 to 3 in order gives the output streams the same indices,
        // which the tests rely on as #1, #2 and #3. The metadata specifier s:a:0 counts sound
        // tracks alone, so it means stream 1.
        test::run_program(ff, quiet + QStringList{"-f",
                                                  "lavfi",
                                                  "-i",
                                                  "color=c=blue:s=320x240:r=25:d=0.4",
                                                  "-f",
                                                  "lavfi",
                                                  "-i",
                                                  "sine=d=0.4",
                                                  "-f",
                                                  "lavfi",
                                                  "-i",
                                                  "sine=d=0.4:sample_rate=44100",
                                                  "-i",
                                                  srt,
                                                  "-i",
                                                  chapters,
                                                  "-map",
                                                  "0",
                                                  "-map",
                                                  "1",
                                                  "-map",
                                                  "2",
                                                  "-map",
                                                  "3",
                                                  "-map_chapters",
                                                  "4",
                                                  "-c:v",
                                                  "libx264",
                                                  "-preset",
                                                  "ultrafast",
                                                  "-c:a",
                                                  "aac",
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
                                                  tracks});
    }
};

// The static is built on the first call, so ffmpeg makes the clips once, and a run whose filter
// picks none of the tests using them does not pay for it. Tests share the files and must copy one
// before removing it, as the missing file test does.
const InfoClips& info_clips() {
    static InfoClips clips;
    return clips;
}

// With probe false the media record stays empty, for tests that fill in their own or do not look
// at it. The size comes from the disk, so tests that check savings replace it with a round number.
Task task_for(const QString& path, bool probe = true) {
    Task t;
    t.id = QStringLiteral("t1");
    t.seq = 1;
    t.input_path = path;
    t.input_name = QFileInfo(path).fileName();
    t.source_size = QFileInfo(path).size();
    if (probe) {
        t.media = probe_media(path, test::real_ffmpeg());
    }
    return t;
}

// Returns a reference into the dump, so the dump must outlive it: callers either keep the dump in
// a variable or finish with the result within the same expression. A missing title throws, which
// fails a test that did not expect it and lets another assert that a section is absent.
const InfoSection& section(const InfoDump& dump, const QString& title) {
    for (const InfoSection& s : dump) {
        if (s.title == title) {
            return s;
        }
    }
    throw std::runtime_error("no such section");
}

QString value(const InfoDump& dump, const QString& title, const QString& key) {
    for (const auto& [k, v] : section(dump, title).rows) {
        if (k == key) {
            return v;
        }
    }
    return QStringLiteral("<none>");
}

// Shows the dialog at its smallest allowed size, where clipped text or crowding would be easiest
// to see, and saves a picture for a person to look at. The test itself checks just that the file
// could be written.
void save_shot(QWidget& w, const char* name) {
    // In the program the dialog inherits the window's style sheet.
    w.setStyleSheet(window_style_sheet());
    w.resize(w.minimumSize());
    w.show();
    // Lets the pending layout and paint events run, so that the grab shows the dialog at its new
    // size with the style applied.
    QCoreApplication::processEvents();
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(w.grab().save(QStringLiteral(TORVIX_BUILD_DIR "/screens/") + name));
}

// The ratios are the sizes divided by their greatest common divisor: 1920 and 1080 share 120,
// giving 16:9, and 720 and 576 share 144, giving 5:4. A zero or negative side has no ratio and
// gives an empty text, so it can be appended to the size without a check.
TEST(InfoText, AspectAndChannels) {
    EXPECT_EQ(aspect_text(1920, 1080), "（16:9）");
    EXPECT_EQ(aspect_text(1080, 1920), "（9:16）");
    EXPECT_EQ(aspect_text(720, 576), "（5:4）");
    EXPECT_EQ(aspect_text(0, 1080), "");
    EXPECT_EQ(aspect_text(-4, 3), "");
    // An unknown count and a count of 0 read the same. One, two, six and eight have names of their
    // own, and other counts such as 3 and 12 fall back to the bare number.
    const std::pair<std::optional<long long>, const char*> channels[] = {
        {std::nullopt, "—"}, {0, "—"},        {1, "单声道"},   {2, "立体声"},
        {3, "3 声道"},       {6, "5.1 声道"}, {8, "7.1 声道"}, {12, "12 声道"}};
    for (const auto& [n, text] : channels) {
        EXPECT_EQ(channel_text(n), QString::fromUtf8(text));
    }
}

// A phone clip stored 1920x1080 and turned 90° is shown upright, with its turn.
TEST(InfoSections, ARotatedVideoShowsItsDisplayedSize) {
    Task t = task_for(info_clips().hd, false);
    MediaInfo m;
    m.has_video = true;
    m.vcodec = "h264";
    // The record carries the size after the turn, so width and height are already swapped here.
    // Swapping them again because rotation is 90 would print 1920 × 1080.
    m.width = 1080;
    m.height = 1920;
    m.rotation = 90;
    t.media = m;
    const InfoDump dump = info_sections(t, BatchOptions{}, RunState{}, true, QDateTime());
    EXPECT_EQ(value(dump, "视频", "分辨率"), "1080 × 1920 （9:16） · 旋转 90°");
}

TEST(InfoSections, AFullHdVideoWithEverySection) {
    const Task t = task_for(info_clips().hd);
    // The modification time is passed in rather than read from the disk, so the expected text can
    // be written out in full. Single digits in the month, day and time show that the fields are
    // padded with zeros.
    const InfoDump dump = info_sections(t, BatchOptions{}, RunState{}, true,
                                        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    QStringList titles;
    for (const InfoSection& s : dump) {
        titles << s.title;
    }
    // Both the set and the order matter, since the copy text follows the same list. With one
    // picture and one sound there is no 全部轨道 section, and with no failure and no cuts of its own
    // the file gets no section for those either.
    EXPECT_EQ(titles, QStringList({"文件", "完整路径", "视频", "音频", "压缩预估"}));
    EXPECT_EQ(value(dump, "文件", "修改时间"), "2026-03-04 05:06:07");
    EXPECT_EQ(value(dump, "文件", "状态"), "排队");
    EXPECT_TRUE(value(dump, "文件", "原始大小").contains("  ·  "));
    EXPECT_TRUE(value(dump, "文件", "原始大小").endsWith(" 字节"));
    EXPECT_EQ(value(dump, "完整路径", "完整路径"), info_clips().hd);
    EXPECT_EQ(value(dump, "视频", "分辨率"), "1920 × 1080 （16:9）");
    // What follows the codec name comes from the real probe, so just the start is pinned and the
    // whole value is printed on failure.
    EXPECT_TRUE(value(dump, "视频", "视频编码").startsWith("H264 · "))
        << value(dump, "视频", "视频编码").toStdString();
    EXPECT_EQ(value(dump, "视频", "帧率"), "25.00 fps");
    EXPECT_EQ(value(dump, "视频", "像素格式"), "yuv420p");
    // ffmpeg's sine source makes a single channel and the command does not ask for more, hence
    // mono.
    EXPECT_EQ(value(dump, "音频", "声道"), "单声道");
    EXPECT_TRUE(value(dump, "音频", "音频编码").startsWith("AAC"));
    EXPECT_TRUE(value(dump, "音频", "采样率").endsWith(" Hz"));
    EXPECT_EQ(value(dump, "压缩预估", "CRF"), "28") << "the default preset, still to be used";
    EXPECT_EQ(value(dump, "压缩预估", "实际 CRF"), "<none>") << "nothing encoded yet";
    EXPECT_EQ(value(dump, "压缩预估", "当前档位"), "小体积（推荐）");
    // The AV1 preset shows its CRF on the program's scale and what SVT-AV1 is given for it.
    BatchOptions av1;
    av1.encode.preset = QStringLiteral("av1");
    // The expected text calls svt_crf itself, so the test pins the layout of the row and the
    // number passed in, 28, and not the conversion between the scales.
    EXPECT_EQ(value(info_sections(t, av1, {}, true, {}), "压缩预估", "CRF"),
              QStringLiteral("28（SVT-AV1 CRF %1）").arg(svt_crf(28)));
    // With the override on, the row takes the 23 set by hand in place of the preset's 28, and the
    // SVT-AV1 figure has to be converted from that same 23.
    av1.encode.crf_override = true;
    av1.encode.crf = 23;
    EXPECT_EQ(value(info_sections(t, av1, {}, true, {}), "压缩预估", "CRF"),
              QStringLiteral("23（SVT-AV1 CRF %1）").arg(svt_crf(23)));
    // The estimate depends on the size of a freshly encoded clip, so only its form is checked: the
    // tilde, a unit ending in B and the note that it came from a formula.
    EXPECT_TRUE(value(dump, "压缩预估", "预估输出").startsWith("~ "));
    EXPECT_TRUE(value(dump, "压缩预估", "预估输出").endsWith("B（按公式估算）"))
        << value(dump, "压缩预估", "预估输出").toStdString();
    EXPECT_TRUE(value(dump, "压缩预估", "预估节省").endsWith("%"));
    EXPECT_EQ(value(dump, "压缩预估", "实际输出"), "<none>");
}

TEST(InfoSections, AudioOnlyChannelsAndUnreadableFiles) {
    // A sound file keeps its video section, whose first row says that there is no picture, so the
    // dialog has the same shape for every file. The dump is kept in a variable because section()
    // returns a reference into it.
    const InfoDump audio =
        info_sections(task_for(info_clips().audio), BatchOptions{}, {}, true, {});
    EXPECT_EQ(section(audio, "视频").rows.front().second, "无视频流（可能是纯音频文件）");
    EXPECT_EQ(section(audio, "视频").rows.size(), 3u);
    EXPECT_EQ(section(audio, "音频").rows.size(), 4u);
    EXPECT_EQ(value(info_sections(task_for(info_clips().surround), BatchOptions{}, {}, true, {}),
                    "音频", "声道"),
              "5.1 声道");
    // This ffmpeg names every 3-channel layout (2.1, 3.0), so a record stands in for one that
    // reports "3 channels".
    Task three = task_for(info_clips().surround);
    three.media->channels = 3;
    EXPECT_EQ(value(info_sections(three, BatchOptions{}, {}, true, {}), "音频", "声道"), "3 声道");

    // Nothing could be read: an empty record counts as none.
    Task corrupt = task_for(test::clips().corrupt);
    // The record exists even though nothing could be read, so testing whether media is set is not
    // enough to tell a readable file from a broken one.
    ASSERT_TRUE(corrupt.media.has_value());
    const InfoDump none = info_sections(corrupt, BatchOptions{}, {}, true, {});
    EXPECT_EQ(value(none, "视频", "媒体信息"), "未能读取（文件可能已损坏、被占用或非标准封装）");
    // The two answers differ on purpose: a file that could not be read has unknown sound, while
    // one that was read and has none, as in the case below, is said to have no sound stream.
    EXPECT_EQ(value(none, "音频", "音频流"), "未知");
    Task silent = task_for(info_clips().hd);
    silent.media->has_audio = false;
    EXPECT_EQ(value(info_sections(silent, BatchOptions{}, {}, true, {}), "音频", "音频流"),
              "无音频流");
}

// A file with more than one picture and one sound lists every track, what the output does with
// each, its chapters, and why a stream the container cannot hold is dropped.
TEST(InfoSections, EveryTrackAndWhatBecomesOfIt) {
    Task t = task_for(info_clips().tracks);
    ASSERT_TRUE(t.media.has_value());
    // The row keys below are built from stream indices, so the test stops here if the clip did not
    // come out with its four streams, 0 to 3.
    ASSERT_EQ(t.media->streams.size(), 4u);
    // A Blu-ray's picture subtitle, which MP4 cannot hold and ffmpeg cannot turn into text.
    MediaStream pgs;
    // The next free index after 0 to 3. It becomes the #4 in the row's key and in the note that
    // explains the loss.
    pgs.index = 4;
    pgs.kind = "subtitle";
    pgs.codec = "hdmv_pgs_subtitle";
    pgs.language = "eng";
    t.media->streams.push_back(pgs);
    BatchOptions mp4;
    const InfoDump dump = info_sections(t, mp4, RunState{}, true, {});
    const InfoSection& tracks = section(dump, "全部轨道");
    EXPECT_TRUE(tracks.wide);
    // The part before the arrow describes the source track, the part after it what the output does
    // with it. By default the sound is encoded again even though it is AAC already.
    EXPECT_EQ(value(dump, "全部轨道", "#1 音频"),
              "AAC · 44100 Hz · 单声道 · chi · 「国语」 → 保留（转为 AAC）");
    EXPECT_EQ(value(dump, "全部轨道", "#2 音频"),
              "AAC · 44100 Hz · 单声道 · eng · 「English」 → 保留（转为 AAC）");
    // No language was given to the subtitle, so the row goes from the codec straight to the arrow.
    // MP4 takes the text once it is converted to mov_text, while the picture subtitle in the next
    // check is dropped.
    EXPECT_EQ(value(dump, "全部轨道", "#3 字幕"), "SUBRIP → 保留（转为 MOV_TEXT）");
    EXPECT_EQ(value(dump, "全部轨道", "#4 字幕"), "HDMV_PGS_SUBTITLE · eng → 去掉");
    EXPECT_EQ(value(dump, "全部轨道", "章节"), "2 个 → 保留（随剪切平移）");
    EXPECT_EQ(
        value(dump, "全部轨道", "说明"),
        "图形字幕 #4（hdmv_pgs_subtitle，eng）：MP4 容纳不了这种字幕，也无法转成文字，已去掉");

    // Matroska holds the picture subtitle; muted, the sound tracks go; AVI keeps no chapters.
    BatchOptions mkv;
    mkv.encode.format = QStringLiteral("mkv");
    mkv.encode.mute = true;
    const InfoDump in_mkv = info_sections(t, mkv, RunState{}, true, {});
    EXPECT_EQ(value(in_mkv, "全部轨道", "#1 音频"),
              "AAC · 44100 Hz · 单声道 · chi · 「国语」 → 去掉（静音）");
    EXPECT_EQ(value(in_mkv, "全部轨道", "#3 字幕"), "SUBRIP → 保留（原样复制）");
    EXPECT_EQ(value(in_mkv, "全部轨道", "#4 字幕"), "HDMV_PGS_SUBTITLE · eng → 保留（原样复制）");
    // Muting is the user's own choice and is told in the sound rows, so it adds no note; with the
    // picture subtitle kept there is nothing else to explain.
    EXPECT_EQ(value(in_mkv, "全部轨道", "说明"), "<none>");
    BatchOptions avi;
    avi.encode.format = QStringLiteral("avi");
    EXPECT_EQ(value(info_sections(t, avi, RunState{}, true, {}), "全部轨道", "章节"),
              "2 个 → 去掉（AVI 不能带章节）");

    // The file's own opening taken out of the middle: the subtitles go, and "保留原音轨" cannot
    // copy the joined sound.
    Task cut = t;
    // The opening starts after 0, so the output is joined from what lies before 0.1 s and what
    // lies after 0.2 s. An opening starting at 0 would leave a single piece and no join. The empty
    // second value means that no ending is cut.
    cut.cuts = FileCuts{Segment{0.1, 0.2}, std::nullopt};
    BatchOptions keep;
    keep.encode.format = QStringLiteral("mkv");
    keep.encode.keep_sound = true;
    const InfoDump joined = info_sections(cut, keep, RunState{}, true, {});
    EXPECT_EQ(value(joined, "全部轨道", "#3 字幕"), "SUBRIP → 去掉");
    EXPECT_EQ(value(joined, "全部轨道", "#1 音频"),
              "AAC · 44100 Hz · 单声道 · chi · 「国语」 → 保留（转为 AAC）");
    EXPECT_EQ(value(joined, "全部轨道", "说明"),
              "本文件去掉了中段片头：字幕和附件的时间对不上，已去掉");
    // Without the cut the same options copy the AAC track.
    EXPECT_EQ(value(info_sections(t, keep, RunState{}, true, {}), "全部轨道", "#1 音频"),
              "AAC · 44100 Hz · 单声道 · chi · 「国语」 → 保留（原样复制）");
}

TEST(InfoSections, EstimateModesAndFinishedTasks) {
    Task t = task_for(info_clips().hd);
    // Sizes are made up to give round figures: 10 MB out of 50 MB leaves a saving of 40 / 50, or
    // 80.0%. The clip itself is far smaller.
    t.source_size = 50 * 1048576LL;
    t.status = TaskStatus::Completed;
    t.output_size = 10 * 1048576LL;
    t.output_path = QStringLiteral("/out/dir/全高清 片段_1.mp4");
    BatchOptions s;
    InfoDump dump = info_sections(t, s, {}, true, {});
    EXPECT_EQ(value(dump, "压缩预估", "实际输出"), "10.0 MB");
    EXPECT_EQ(value(dump, "压缩预估", "实际节省"), "80.0%");
    // A finished file shows what was really saved, so the row with the guess must be gone and not
    // stand beside it.
    EXPECT_EQ(value(dump, "压缩预估", "预估节省"), "<none>");
    EXPECT_EQ(value(dump, "压缩预估", "输出路径"),
              QDir::toNativeSeparators("/out/dir/全高清 片段_1.mp4"))
        << "the whole path: the name alone does not say where it went";

    // The output size and path from the finished state stay set, so this also checks that the
    // section goes by the status and does not take leftovers for a result.
    t.status = TaskStatus::Queued;
    s.encode.compress = false;
    dump = info_sections(t, s, {}, true, {});
    // The mode has to be the first row: it tells the reader why the rows that usually follow are
    // missing.
    EXPECT_EQ(section(dump, "压缩预估").rows.front(),
              std::make_pair(QStringLiteral("模式"), QStringLiteral("未开启压缩")));
    EXPECT_EQ(value(dump, "压缩预估", "输出体积"), "—（未勾选去片头片尾，不会处理文件）");
    EXPECT_EQ(value(dump, "压缩预估", "预估节省"), "<none>");

    s.encode.trim = true;
    // A cut of 0.1 s leaves part of the 0.4 s clip, so there is an output to estimate. Trimming
    // with compression off selects the fast cut, which copies the streams.
    s.encode.head_seconds = 0.1;
    dump = info_sections(t, s, {}, true, {});
    EXPECT_EQ(value(dump, "压缩预估", "模式"), "极速剪切（不重新编码）");
    EXPECT_TRUE(value(dump, "压缩预估", "预估输出").startsWith("~ "));
    EXPECT_TRUE(value(dump, "压缩预估", "预估节省").endsWith("%"));
}

// "智能画质": before the encode the CRF row says how it will be chosen; after, what was chosen,
// with the metric and the measured score, in the dialog and the row's status tooltip.
TEST(InfoSections, TheCrfTheQualitySearchChose) {
    Task t = task_for(info_clips().hd);
    BatchOptions s;
    s.encode.smart_mode = SmartMode::TargetQuality;
    s.encode.quality_level = QualityLevel::High;
    EXPECT_EQ(value(info_sections(t, s, {}, true, {}), "压缩预估", "CRF"),
              "按「智能画质」（高）分析后选定");
    // No search has run yet, so the task carries no choice and the row has no tooltip.
    EXPECT_TRUE(status_tooltip(t).isEmpty());

    t.status = TaskStatus::Completed;
    t.source_size = 50 * 1048576LL;
    t.output_size = 1048576;
    // Score and target are printed with four decimals: 0.99123 becomes 0.9912 and 0.99 becomes
    // 0.9900. The score is given a fifth digit so that the rounding shows.
    t.quality = QualityChoice{21, QualityMetric::Ssim, 0.99123, 0.99, 4, false};
    EXPECT_EQ(value(info_sections(t, s, {}, true, {}), "压缩预估", "实际 CRF"),
              "CRF 21（SSIM 0.9912，目标 ≥ 0.9900）");
    EXPECT_EQ(status_tooltip(t), "智能画质：CRF 21（SSIM 0.9912，目标 ≥ 0.9900）");
    // Nothing but the flag changes, so the added ending can come from it alone: the target was out
    // of reach and the best quality was used.
    t.quality->unreachable = true;
    EXPECT_TRUE(status_tooltip(t).endsWith("未达到目标，已用最高画质"));
}

// "目标体积": the encode runs at a bit rate, so the row shows no CRF, before or after; the fast
// cut, which ignores the mode, has no such row.
TEST(InfoSections, HeldToASizeNoCrfIsShown) {
    Task t = task_for(info_clips().hd);
    BatchOptions s;
    s.encode.smart_mode = SmartMode::TargetSize;
    EXPECT_EQ(value(info_sections(t, s, {}, true, {}), "压缩预估", "CRF"),
              "不用 CRF：按「目标体积」控制码率");
    t.status = TaskStatus::Completed;
    t.source_size = 50 * 1048576LL;
    t.output_size = 1048576;
    EXPECT_EQ(value(info_sections(t, s, {}, true, {}), "压缩预估", "实际 CRF"),
              "不用 CRF：按「目标体积」控制码率");
    // Compression off with trimming on makes this the fast cut. The size mode stays set, which
    // shows that the fast cut wins over it and that both CRF rows go.
    s.encode.compress = false;
    s.encode.trim = true;
    s.encode.head_seconds = 0.1;
    EXPECT_EQ(value(info_sections(t, s, {}, true, {}), "压缩预估", "实际 CRF"), "<none>");
    EXPECT_EQ(value(info_sections(t, s, {}, true, {}), "压缩预估", "CRF"), "<none>");
}

// The failure card's "ffmpeg 输出" holds ffmpeg's words: when ffmpeg never ran, the task's log
// holds only the program's own reason, already shown as the cause, and the row is left out.
TEST(InfoSections, TheFailureOutputDoesNotRepeatTheProgramsOwnReason) {
    // The clip is not probed: this card is built from the failure and the log, not from the media.
    Task t = task_for(info_clips().hd, false);
    t.status = TaskStatus::Failed;
    const QString own = QStringLiteral("目标体积太小：1.0 MB 只够每秒 3 kbps，画面无法压到这么小");
    // One failed task and what its output row should hold. The log is given as plain lines, and
    // the loop wraps each with log_line as the task's own log needs.
    struct Case {
        const char* name;
        QStringList log;
        QString output;  // empty: no row
    };
    const Case cases[] = {
        {"ffmpeg never ran", {own}, {}},
        {"ffmpeg's lines before the program's reason",
         {QStringLiteral("[libx264 @ 0x1] broken"), own},
         QStringLiteral("[libx264 @ 0x1] broken")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason is the same text as the log's last line in both cases. That equality is what
        // lets the program's line be told apart from ffmpeg's and left out.
        t.failure = failure_of(FailureKind::Reason, own);
        t.log.clear();
        for (const QString& line : c.log) {
            t.log << log_line(line);
        }
        const InfoDump dump = info_sections(t, BatchOptions{}, {}, true, {});
        EXPECT_EQ(value(dump, "失败原因", "失败原因"), own);
        EXPECT_EQ(value(dump, "失败原因", "ffmpeg 输出"),
                  c.output.isEmpty() ? QStringLiteral("<none>") : c.output);
    }
}

TEST(InfoCopyText, HeaderBlocksInScreenOrderAndOneLineBreak) {
    const Task t = task_for(info_clips().hd);
    const InfoDump dump = info_sections(t, BatchOptions{}, {}, true, {});
    // The export time is a parameter, so the header can be compared word for word.
    const QString text = full_info_text(t, dump, QDateTime(QDate(2026, 12, 15), QTime(9, 8, 7)));
    const QStringList lines = text.split('\n');
    EXPECT_EQ(lines.at(0), "文件信息 · 全高清 片段.mp4");
    EXPECT_EQ(lines.at(1), "导出时间：2026-12-15 09:08:07");
    // The version is written out here, so this line has to change together with the program's.
    EXPECT_EQ(lines.at(2), "工具：托维视频压缩器 v2.10");
    EXPECT_EQ(lines.at(3), "");
    EXPECT_EQ(lines.at(4), "【文件】");
    // The heading is at 4 and the rows of the file section fill 5 to 8, so the blank line falls at
    // 9. A row added to that section moves every index from here on.
    EXPECT_EQ(lines.at(9), "");
    EXPECT_EQ(lines.at(10), "【完整路径】");
    EXPECT_EQ(lines.at(11), "完整路径：" + info_clips().hd);
    EXPECT_TRUE(text.endsWith("\n"));
    // Together with the check above this means exactly one line break at the end: blank lines
    // separate the blocks but do not follow the last one.
    EXPECT_FALSE(text.endsWith("\n\n"));
    EXPECT_TRUE(text.contains("修改时间：—")) << "no time given: the dash";
    int blocks = 0;
    for (const QString& line : lines) {
        blocks += line.startsWith("【") ? 1 : 0;
    }
    EXPECT_EQ(blocks, 5);
}

// Records what a dialog does to the outside: messages by the signal they came through, and paths
// it asked the file manager to show. Replacing the reveal handler also keeps the tests from
// opening a real file manager.
struct DialogFixture : ::testing::Test {
    QStringList toasts;
    QStringList floats;
    QStringList revealed;
    DialogFixture() {
        // An empty result means that the path was shown; any other text is the reason it could not
        // be, as the failing reveal test uses it.
        platform::set_reveal_handler([this](const QString& p) {
            revealed << p;
            return QString();
        });
    }
    // The handler set in the constructor captures this and must not outlive the fixture, so the
    // usual guards are installed again here.
    ~DialogFixture() override { test::install_platform_guards(); }
    // Has to be called before the first click, or the message is lost. The dialog is also the
    // context object, so the connections end with it, and a test may listen to several dialogs in
    // turn while the lists go on growing.
    void listen(const TaskInfoDialog& dlg) {
        QObject::connect(&dlg, &TaskInfoDialog::message, &dlg,
                         [this](const QString& m) { toasts << m; });
        QObject::connect(&dlg, &TaskInfoDialog::float_message, &dlg,
                         [this](const QString& m) { floats << m; });
    }
};

TEST_F(DialogFixture, ShowsTheSectionsAndCopiesWhatItShows) {
    TaskInfoDialog dlg(task_for(info_clips().hd), BatchOptions{}, {});
    listen(dlg);
    EXPECT_EQ(dlg.windowTitle(), "文件信息");
    EXPECT_EQ(dlg.minimumSize(), QSize(760, 660));
    EXPECT_EQ(named<QLabel>(dlg, "name_label")->text(), "全高清 片段.mp4");
    EXPECT_EQ(named<QLabel>(dlg, "status_badge")->text(), "排队");
    EXPECT_EQ(named<QLabel>(dlg, "missing_badge"), nullptr);
    EXPECT_EQ(dlg.test_seam().path_field->text(), info_clips().hd);
    EXPECT_TRUE(dlg.test_seam().path_field->isReadOnly());
    // With the cursor at the start a path longer than the field shows its beginning instead of its
    // end.
    EXPECT_EQ(dlg.test_seam().path_field->cursorPosition(), 0);
    // Every value on screen is in the copy text, keys and values alike.
    const QString text = dlg.copy_text();
    for (QLabel* label : dlg.findChildren<QLabel*>("infoVal")) {
        EXPECT_TRUE(text.contains(label->text())) << label->text().toStdString();
    }
    EXPECT_EQ(dlg.findChildren<QLabel*>("infoSection").size(), 5);
    named<QPushButton>(dlg, "copy_button")->click();
    EXPECT_EQ(toasts, QStringList{"完整信息已复制到剪贴板"});
    // The text is built anew on the click, so its export time may be a second later than that of
    // the first copy. Starting at field 3 skips title, time and tool lines and compares the rest.
    EXPECT_EQ(QApplication::clipboard()->text().section('\n', 3), text.section('\n', 3))
        << "the same text apart from the export time";
    named<QPushButton>(dlg, "open_button")->click();
    EXPECT_EQ(revealed, QStringList{info_clips().hd});
    EXPECT_EQ(named<QPushButton>(dlg, "copy_button")->height(), 40);
    save_shot(dlg, "info_dialog_video.png");
    named<QPushButton>(dlg, "close_button")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// A finished row's folder is the output's; a waiting one's, or a dropped larger output's, the
// source's; a finished row whose output is gone says so.
TEST_F(DialogFixture, OpenFolderShowsTheOutputOfAFinishedFile) {
    QTemporaryDir dir;
    const QString output = dir.filePath("全高清 片段_1.mp4");
    // The output has to exist on disk, because the button looks for the file before it shows it. A
    // copy of the clip is enough.
    ASSERT_TRUE(QFile::copy(info_clips().hd, output));
    Task done = task_for(info_clips().hd);
    done.status = TaskStatus::Completed;
    done.output_path = output;
    done.output_size = QFileInfo(output).size();
    // Each case changes a fresh copy of the finished task and says which path the button must
    // show.
    struct Case {
        const char* name;
        std::function<void(Task&)> change;
        QString revealed;  // empty: nothing shown, "被压缩文件不存在" said
    };
    const QList<Case> cases{
        {"finished", [](Task&) {}, output},
        {"waiting", [](Task& t) { t.status = TaskStatus::Queued; }, info_clips().hd},
        {"larger output dropped", [](Task& t) { t.larger_dropped = true; }, info_clips().hd},
        {"output gone", [&](Task& t) { t.output_path = dir.filePath("gone_1.mp4"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task t = done;
        c.change(t);
        // The lists belong to the fixture and live through the whole loop, so without clearing
        // them one case would see the clicks of the last.
        revealed.clear();
        floats.clear();
        TaskInfoDialog dlg(t, BatchOptions{}, {});
        listen(dlg);
        named<QPushButton>(dlg, "open_button")->click();
        // The two expectations are opposites: either one path is shown and nothing is said, or
        // nothing is shown and the message appears.
        EXPECT_EQ(revealed, c.revealed.isEmpty() ? QStringList() : QStringList{c.revealed});
        EXPECT_EQ(floats, c.revealed.isEmpty() ? QStringList{"被压缩文件不存在"} : QStringList());
        if (QString(c.name) == "finished") {
            EXPECT_EQ(value(dlg.dump(), "压缩预估", "输出路径"), QDir::toNativeSeparators(output));
            ASSERT_NE(dlg.test_seam().output_field, nullptr);
            EXPECT_EQ(dlg.test_seam().output_field->text(), QDir::toNativeSeparators(output));
            save_shot(dlg, "info_dialog_finished.png");
            dlg.resize(760, 800);  // the whole estimate card, the output's field below it
            QCoreApplication::processEvents();
            EXPECT_TRUE(dlg.grab().save(TORVIX_BUILD_DIR "/screens/info_dialog_finished_tall.png"));
        }
    }
}

TEST_F(DialogFixture, AnAudioOnlyFileAndAMissingOne) {
    TaskInfoDialog audio(task_for(info_clips().audio), BatchOptions{}, {});
    listen(audio);
    save_shot(audio, "info_dialog_audio.png");

    QTemporaryDir dir;
    const QString gone = dir.filePath("已删除.mp4");
    QFile::copy(info_clips().hd, gone);
    // The order matters: the task is made while the copy exists, so it has size and media like a
    // listed file, and the file is deleted before the dialog is built and looks for it.
    Task t = task_for(gone);
    QFile::remove(gone);
    TaskInfoDialog missing(t, BatchOptions{}, {});
    listen(missing);
    ASSERT_NE(named<QLabel>(missing, "missing_badge"), nullptr);
    EXPECT_EQ(named<QLabel>(missing, "missing_badge")->text(), "文件不存在");
    // A file that is gone has no modification time to read, so the row stays and shows the dash.
    EXPECT_EQ(value(missing.dump(), "文件", "修改时间"), "—");
    named<QPushButton>(missing, "open_button")->click();
    EXPECT_EQ(floats, QStringList{"被压缩文件不存在"});
    EXPECT_TRUE(revealed.isEmpty());
    save_shot(missing, "info_dialog_missing.png");
}

TEST_F(DialogFixture, AFileWithItsOwnCutsListsThem) {
    Task t = task_for(info_clips().hd);
    // The times are in seconds: 90 reads as 1:30, and 1330 is 22 × 60 + 10, so 22:10. They run far
    // past the end of this clip, but the row just prints the cuts as they are set.
    t.cuts = FileCuts{Segment{0, 90}, 1330.0};
    TaskInfoDialog dlg(t, BatchOptions{}, {});
    listen(dlg);
    EXPECT_EQ(value(dlg.dump(), "片头片尾", "本文件的片头片尾"),
              QStringLiteral("本文件片头 0:00–1:30，片尾 22:10 起"));
    // The usual five sections and the one for the cuts.
    EXPECT_EQ(dlg.findChildren<QLabel*>("infoSection").size(), 6);
    EXPECT_TRUE(dlg.copy_text().contains(QStringLiteral("本文件的片头片尾：本文件片头 0:00–1:30")));
    save_shot(dlg, "info_dialog_cuts.png");

    // A fast cut keeps an opening in the middle, and says so.
    t.cuts = FileCuts{Segment{42, 132}, std::nullopt};
    BatchOptions copy_only;
    copy_only.encode.compress = false;
    copy_only.encode.trim = true;
    copy_only.encode.tail_seconds = 0.56;
    const InfoDump dump = info_sections(t, copy_only, RunState{}, true, std::nullopt);
    EXPECT_EQ(value(dump, "片头片尾", "本文件的片头片尾"),
              QStringLiteral("本文件片头 0:42–2:12（快速剪切不能去掉中间的片头，已保留）"));
    // Without cuts of its own there is no such section.
    t.cuts.reset();
    EXPECT_THROW(section(info_sections(t, copy_only, RunState{}, true, std::nullopt), "片头片尾"),
                 std::runtime_error);
}

TEST_F(DialogFixture, ARevealThatFailsSaysWhy) {
    // Takes the place of the fixture's recorder for this test. The returned text is appended to
    // the message, which arrives as a toast and not as a floating message.
    platform::set_reveal_handler([](const QString&) { return QStringLiteral("没有文件管理器"); });
    TaskInfoDialog dlg(task_for(info_clips().audio), BatchOptions{}, {});
    listen(dlg);
    named<QPushButton>(dlg, "open_button")->click();
    EXPECT_EQ(toasts, QStringList{"打开失败：没有文件管理器"});
}

// The path holds a space and a step upwards: it has to come out inside quotes with the ".."
// resolved, so that Explorer takes it as one path. Just the two ends are compared, which leaves
// the separators between them open.
TEST(Reveal, ExplorerGetsTheQuotedNormalisedPath) {
    EXPECT_TRUE(platform::explorer_select_arguments("/v/a/../b c.mp4").startsWith("/select,\""));
    EXPECT_TRUE(platform::explorer_select_arguments("/v/a/../b c.mp4").endsWith("b c.mp4\""));
    EXPECT_FALSE(platform::explorer_select_arguments("/v/a/../b c.mp4").contains(".."));
}

}  // namespace
}  // namespace torvix
