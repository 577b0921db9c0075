// The queue kept between runs, as a file: what a save writes comes back as it was, work cut
// short waits again, a damaged file never stops a start, and the temporary files of killed
// encodes go while every other file stays.
#include "core/partial_output.h"
#include "ffmpeg/failure_reason.h"
#include "queue/queue_file.h"
#include "queue/task.h"
#include "queue/task_list.h"
#include "support/failure_words.h"
#include "support/task_status_print.h"
#include "support/temp_app.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace torvix {
namespace {

using test::read_file;
using test::TempApp;

// The stream list stays empty here, and the round-trip test still expects the whole record back
// for the Completed row that carries it. The numbers all differ, so two fields swapped on the way
// through the file would show up in the comparison.
MediaInfo sample_media() {
    MediaInfo m;
    m.duration = 12.345;
    m.width = 1080;
    m.height = 1920;
    m.fps = 29.97;
    m.has_video = true;
    m.has_audio = true;
    m.audio_bps = 128000;
    m.overall_bps = 4500000;
    m.video_bps = 4300000;
    m.container = "mov,mp4,m4a,3gp,3g2,mj2";
    m.vcodec = "hevc";
    m.vprofile = "Main";
    m.vlevel = "120";
    m.pix_fmt = "yuv420p";
    m.color_space = "bt709";
    m.acodec = "aac";
    m.aprofile = "LC";
    m.sample_rate = 48000;
    m.channels = 2;
    m.rotation = 90;
    return m;
}

// Only the fields a row needs are set, and the rest keep their defaults. No file is created, so a
// caller that needs the source on disk has to write it first. The size follows the number: seq 3
// gives 3000 bytes.
Task make(const QString& id, long long seq, const QString& input, TaskStatus status) {
    Task t;
    t.id = id;
    t.seq = seq;
    t.input_path = input;
    t.input_name = QFileInfo(input).fileName();
    t.status = status;
    t.source_size = 1000 * seq;
    return t;
}

// The list a user leaves after a run with a bit of everything in it, in a deliberate order.
std::vector<Task> realistic_list(const QString& dir) {
    // The numbers run 3, 1, 7, 2, 5, 6 down the list, so a restore that sorted by number would
    // fail the row-for-row check. The tests also reach these rows by index, so a new row belongs
    // at the end.
    std::vector<Task> list;
    Task done = make("t1.000a", 3, dir + "/第2课.mp4", TaskStatus::Completed);
    done.rel_dir = "课程/上";
    done.output_path = dir + "/out/第2课_1.mp4";
    done.output_size = 734003;
    done.media = sample_media();
    done.progress = 1.0;
    done.quality = QualityChoice{26, QualityMetric::Ssim, 0.9841, 0.983, 3, false};
    // These two lines are here to be lost: the test expects a Completed row to come back with an
    // empty log.
    done.log << log_line("frame=1") << log_line("frame=2");
    list.push_back(done);

    Task failed = make("t1.000b", 1, dir + "/broken clip.mkv", TaskStatus::Failed);
    failed.failure = failure_of(FailureKind::SourceIncomplete);
    failed.failure->seconds = 17.8;
    failed.failure->expected_seconds = 60.0;
    // An empty record is not the same as no record: the optional holds a value here, and the
    // comparison of records covers that case too.
    failed.media = MediaInfo{};
    failed.output_path = dir + "/out/broken clip_1.mkv";
    for (int i = 0; i < 30; ++i) {
        failed.log << log_line(QStringLiteral("ffmpeg line %1").arg(i));
    }
    list.push_back(failed);

    Task waiting = make("t1.000c", 7, dir + "/a.mov", TaskStatus::Queued);
    waiting.run_index = 2;
    waiting.requeued = true;
    // Its own cuts: an opening after a cold open and an ending.
    waiting.cuts = FileCuts{Segment{42.5, 132.25}, 1330.0};
    list.push_back(waiting);

    list.push_back(make("t1.000d", 2, dir + "/b.webm", TaskStatus::Cancelled));
    list.push_back(make("t1.000e", 5, dir + "/c.avi", TaskStatus::Paused));

    // Finished, but its output was larger than the source and was deleted.
    Task skipped = make("t1.000f", 6, dir + "/tiny.mp4", TaskStatus::Completed);
    skipped.output_path = dir + "/out/tiny_1.mp4";
    skipped.output_size = 18000;
    skipped.larger_dropped = true;
    list.push_back(skipped);
    return list;
}

// A failed ASSERT_TRUE returns from this helper only. The calling test is marked as failed but
// runs on to its next statement.
void write_queue(const QString& path, const std::vector<Task>& list, long long seq) {
    ASSERT_TRUE(write_queue_file(path, queue_document(list, seq)));
}

// Saves through the program's own writer and reads back through its own reader, so a field left
// out on either side shows up as a difference. None of the listed sources exist on disk, which
// means the stored figures are all the restore has to go by.
TEST(QueueFile, ARealisticListComesBackRowForRowInItsOrder) {
    TempApp app;
    const QString path = app.path("torvix/queue.json");
    const std::vector<Task> saved = realistic_list(app.root());
    write_queue(path, saved, 9);

    const RestoredQueue back = restore_queue(path);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.rows_dropped, 0);
    // The highest number in the list is 7, so 9 can only come from the count stored beside the
    // rows.
    EXPECT_EQ(back.seq, 9);
    // This has to stop the test on a mismatch, since the loop and the checks below index into the
    // restored rows.
    ASSERT_EQ(back.tasks.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].id.toStdString());
        // Every field the record holds, in the same row.
        EXPECT_EQ(queue_record(back.tasks[i]), queue_record(saved[i]));
        // This holds only because no row in the list was being worked on. An Encoding, Probing or
        // Retrying row would come back as Queued.
        EXPECT_EQ(back.tasks[i].status, saved[i].status);
    }
    const Task& done = back.tasks[0];
    EXPECT_EQ(done.media, sample_media());
    EXPECT_EQ(done.output_size, 734003);
    EXPECT_EQ(done.output_path, app.root() + "/out/第2课_1.mp4");
    EXPECT_EQ(done.rel_dir, "课程/上");
    EXPECT_TRUE(done.log.isEmpty()) << "a finished file's ffmpeg output is not kept";
    ASSERT_TRUE(done.quality.has_value());
    EXPECT_EQ(done.quality->crf, 26);
    EXPECT_DOUBLE_EQ(done.quality->score, 0.9841);
    EXPECT_FALSE(back.tasks[5].quality.has_value()) << "a record without one has none";
    const Task& failed = back.tasks[1];
    EXPECT_EQ(test::error_of(failed), QStringLiteral("源文件不完整：只压缩了 17.8 秒 / 60.0 秒"));
    EXPECT_EQ(failed.log.size(), 8) << "the last lines, as the info dialog shows them";
    EXPECT_EQ(log_lines(failed.log).back(), "ffmpeg line 29");
    EXPECT_EQ(back.tasks[2].run_index, 2);
    EXPECT_EQ(back.tasks[2].cuts, (FileCuts{Segment{42.5, 132.25}, 1330.0}));
    EXPECT_FALSE(back.tasks[0].cuts.has_value());
    EXPECT_TRUE(back.tasks[2].requeued);
    EXPECT_FALSE(back.tasks[3].run_index.has_value());
    EXPECT_FALSE(done.larger_dropped);
    EXPECT_TRUE(back.tasks[5].larger_dropped) << "a skipped output must not read as a kept one";
}

// The text is written by hand because the program's own writer would not produce the damaged
// values. Each row has its own id and source, as a repeated one would be dropped before its cuts
// could be checked.
TEST(QueueFile, OwnCutsFromAnOlderOrEditedFile) {
    TempApp app;
    const QString path = app.path("torvix/queue.json");
    // A file from before files had cuts of their own, one with only an ending, and damaged
    // cuts (a reversed opening, a text time, a negative ending) that leave nothing.
    ASSERT_TRUE(write_queue_file(path, R"({"version":1,"seq":3,"tasks":[
{"id":"t1.0001","seq":1,"input_path":"/v/a.mp4","status":"Queued"},
{"id":"t1.0002","seq":2,"input_path":"/v/b.mp4","status":"Queued","cuts":{"opening":null,"ending":600.5}},
{"id":"t1.0003","seq":3,"input_path":"/v/c.mp4","status":"Queued",
 "cuts":{"opening":{"start":90,"end":10},"ending":-3}},
{"id":"t1.0004","seq":4,"input_path":"/v/d.mp4","status":"Queued","cuts":{"opening":{"start":"0","end":5}}}
]})"));
    const RestoredQueue back = restore_queue(path);
    ASSERT_EQ(back.tasks.size(), 4u);
    EXPECT_FALSE(back.tasks[0].cuts.has_value());
    EXPECT_EQ(back.tasks[1].cuts, (FileCuts{std::nullopt, 600.5}));
    // Both halves are refused here, the opening because 90 comes after 10 and the ending because
    // it is below zero. With neither left, the row has no cuts at all rather than an empty
    // FileCuts.
    EXPECT_FALSE(back.tasks[2].cuts.has_value());
    EXPECT_FALSE(back.tasks[3].cuts.has_value());
    // A record without cuts is written without the key, as before.
    EXPECT_FALSE(queue_record(back.tasks[0]).contains("cuts"));
}

// A good record and a damaged copy of it go into one file, so the test shows that the damage costs
// the second row its quality choice only, and the first row nothing.
TEST(QueueFile, AnUnreadableQualityChoiceIsDropped) {
    TempApp app;
    const QString path = app.path("queue.json");
    Task t = make("t1", 1, app.path("v.mp4"), TaskStatus::Completed);
    t.quality = QualityChoice{30, QualityMetric::Vmaf, 88.5, 91.0, 5, true};
    Json good = queue_record(t);
    Json bad = good;
    // The copy needs an id and a source of its own. With either one repeated, the restore would
    // drop the row and the size check below would fail.
    bad["id"] = "t2";
    bad["input_path"] = u8(app.path("w.mp4"));
    // The crf is text where a number belongs and the score is missing. The restore gives up the
    // whole choice instead of filling the gaps with defaults.
    bad["quality"] = Json{{"crf", "thirty"}, {"metric", "vmaf"}};
    std::string text =
        "{\"version\":1,\"seq\":2,\"tasks\":[" + good.dump() + "," + bad.dump() + "]}";
    ASSERT_TRUE(write_queue_file(path, text));
    const RestoredQueue back = restore_queue(path);
    ASSERT_EQ(back.tasks.size(), 2u);
    EXPECT_EQ(back.tasks[0].quality, t.quality);
    EXPECT_FALSE(back.tasks[1].quality.has_value());
}

// Three states that need a running program come back as Queued with no progress. The Completed row
// is the control: its 0.6 survives, which shows that the reset depends on the status and is not
// applied to the whole list.
TEST(QueueFile, WorkCutShortWaitsAgainFromTheStart) {
    TempApp app;
    const QString path = app.path("queue.json");
    std::vector<Task> saved;
    for (TaskStatus s :
         {TaskStatus::Encoding, TaskStatus::Probing, TaskStatus::Retrying, TaskStatus::Completed}) {
        // The current list size, 0 to 3, names each row and its files, which keeps ids and sources
        // apart. The sequence number is 1 for all four, and that alone does not cost a row its
        // place.
        const QString n = QString::number(saved.size());
        Task t = make("t" + n, 1, app.path("v" + n + ".mp4"), s);
        t.progress = 0.6;
        t.output_path = app.path("v" + n + "_1.mp4");
        saved.push_back(t);
    }
    write_queue(path, saved, 1);

    const RestoredQueue back = restore_queue(path);
    ASSERT_EQ(back.tasks.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.tasks[i].status, TaskStatus::Queued) << status_text(saved[i].status);
        EXPECT_EQ(back.tasks[i].progress, 0.0);
    }
    EXPECT_EQ(back.tasks[3].status, TaskStatus::Completed);
    EXPECT_EQ(back.tasks[3].progress, 0.6);
}

TEST(QueueFile, AnUnreadableFileGivesAnEmptyListAndIsKeptAsBad) {
    std::string whole;
    {
        // This directory only lends its path to the text being built and is gone before the cases
        // run. Half of that text then serves as the truncated case.
        TempApp scratch;
        whole = queue_document(realistic_list(scratch.root()), 9);
    }
    // The binary case passes its length, 13, because its first byte is zero and a QByteArray built
    // without a length would stop there and hold nothing. An existing file of no bytes counts as
    // damaged, unlike a file that does not exist.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated", QByteArray::fromStdString(whole.substr(0, whole.size() / 2))},
        {"binary", QByteArray("\x00\xff\xfe garbage \x01", 13)},
        {"not a record", QByteArray("[1, 2, 3]")},
        {"no row array", QByteArray(R"({"version":1,"seq":3,"tasks":{"id":"x"}})")},
        {"nested too deep", QByteArray(200, '[') + QByteArray(200, ']')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a directory of its own, so a backup left by the case before cannot
        // satisfy the check on the kept bytes.
        TempApp app;
        const QString path = app.write("queue.json", c.bytes);
        const RestoredQueue back = restore_queue(path);
        EXPECT_TRUE(back.damaged);
        EXPECT_TRUE(back.tasks.empty());
        EXPECT_FALSE(QFileInfo::exists(path)) << "the next save starts a new file";
        // Together with the check above, this shows that the file is moved aside: nothing is left
        // under the old name, and the backup holds the same bytes.
        EXPECT_EQ(read_file(queue_backup_path(path)), c.bytes) << "kept as it was";
    }

    TempApp fresh;
    const RestoredQueue none = restore_queue(fresh.path("queue.json"));
    EXPECT_FALSE(none.damaged) << "no file at all is a first start, not a damage";
    EXPECT_TRUE(none.tasks.empty());
    EXPECT_FALSE(QFileInfo::exists(queue_backup_path(fresh.path("queue.json"))));
}

// The text parses and its "tasks" is an array, so the file as a whole is accepted, even without a
// version and with text for its count. From there on damage is judged row by row and field by
// field.
TEST(QueueFile, DamagedRowsCostTheirFieldsOrThemselvesNeverTheList) {
    TempApp app;
    const QString path = app.write("queue.json", R"({"seq": "x", "tasks": [
        {"id": "a", "input_path": "/v/a.mp4", "seq": 4, "status": 5, "progress": "half",
         "media": "none", "output_size": -3, "output_path": 7, "log": "text", "run_index": 1.5,
         "requeued": "yes", "source_size": "big"},
        {"id": "b", "input_path": "/v/b.mp4", "status": "Exploded",
         "media": {"width": "wide", "height": 720, "duration": 3.5, "vcodec": 264}},
        {"input_path": "/v/no id.mp4"},
        {"id": "c", "input_path": ""},
        {"id": "a", "input_path": "/v/same id.mp4"},
        42,
        {"id": "d", "input_path": "/v/d.mp4", "status": "Completed", "seq": 11}
    ]})");
    const RestoredQueue back = restore_queue(path);
    EXPECT_FALSE(back.damaged);
    // Seven entries go in. The one without an id, the one with an empty input path, the second "a"
    // and the bare 42 are dropped, which leaves a, b and d.
    EXPECT_EQ(back.rows_dropped, 4);
    // The stored count "x" is unreadable, so the highest row number takes over: a has 4 and d has
    // 11, which gives 11.
    EXPECT_EQ(back.seq, 11) << "never below a row's own number";
    ASSERT_EQ(back.tasks.size(), 3u);

    // This row has an id and a source, and that is enough to keep it. Each unreadable field falls
    // back on its own: a status of 5 becomes Queued, text for progress becomes 0, and a negative
    // output size leaves no value.
    const Task& a = back.tasks[0];
    EXPECT_EQ(a.input_name, "a.mp4");
    EXPECT_EQ(a.seq, 4);
    EXPECT_EQ(a.status, TaskStatus::Queued);
    EXPECT_EQ(a.progress, 0.0);
    EXPECT_FALSE(a.media.has_value());
    EXPECT_FALSE(a.output_size.has_value());
    EXPECT_FALSE(a.output_path.has_value());
    EXPECT_TRUE(a.log.isEmpty());
    // A fraction is not refused but cut to a whole number, so 1.5 reads as 1.
    EXPECT_EQ(a.run_index, 1);
    EXPECT_FALSE(a.requeued);
    EXPECT_EQ(a.source_size, 0);

    const Task& b = back.tasks[1];
    EXPECT_EQ(b.status, TaskStatus::Queued);
    // In row a the media was plain text and the whole record went. Here it is an object, so it
    // stays, and only the fields of the wrong type fall back: width to 0 and vcodec to empty text.
    ASSERT_TRUE(b.media.has_value());
    EXPECT_EQ(b.media->width, 0);
    EXPECT_EQ(b.media->height, 720);
    EXPECT_EQ(b.media->duration, 3.5);
    EXPECT_EQ(b.media->vcodec, "");
    EXPECT_EQ(back.tasks[2].status, TaskStatus::Completed);
}

// A queue file written before failures were kept as values holds each reason in words; it still
// loads, and the table tells the same cause with the same lines of ffmpeg as it did then.
TEST(QueueFile, AnEarlierFilesReasonsInWordsStillTellTheirCause) {
    TempApp app;
    // The error is the stored text, the cause is what the explanation must say, and the output is
    // the lines of ffmpeg shown with it. Where the text has several lines, the first is the
    // program's own and is left out of the output.
    struct Case {
        const char* error;
        const char* cause;
        QStringList output;
    };
    const std::vector<Case> cases{
        {"ffmpeg 退出码 1\n[mp4 @ 0x1] Error writing trailer: No space left on device\n"
         "Conversion failed!",
         "磁盘空间不足：输出所在的磁盘已满，请清理空间或换一个输出目录",
         {"[mp4 @ 0x1] Error writing trailer: No space left on device", "Conversion failed!"}},
        {"无法解析视频时长：/v/a.mp4\n/v/a.mp4: Invalid data found when processing input",
         "不是视频文件，或格式无法识别",
         {"/v/a.mp4: Invalid data found when processing input"}},
        {"源文件不完整：只压缩了 17.8 秒 / 60.0 秒",
         "源文件不完整：只压缩了 17.8 秒 / 60.0 秒",
         {}},
        {"ffmpeg 退出码 1（详见日志）", "ffmpeg 退出码 1（详见日志）", {}},
    };
    Json rows = Json::array();
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "v" + std::to_string(i) + ".mp4";
        rows.push_back({{"id", "t" + std::to_string(i)},
                        {"input_path", u8(app.write(QString::fromStdString(name), "video"))},
                        {"status", "Failed"},
                        {"error", cases[i].error}});
    }
    const Json doc = {{"version", QUEUE_FILE_VERSION}, {"seq", 4}, {"tasks", rows}};
    const RestoredQueue back =
        restore_queue(app.write("queue.json", QByteArray::fromStdString(doc.dump())));
    ASSERT_EQ(back.tasks.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].error);
        const Task& t = back.tasks[i];
        ASSERT_TRUE(t.failure.has_value());
        // The words are not turned back into a more exact kind. Even the third text, which reads
        // just like a SourceIncomplete failure, stays a Reason that carries its text.
        EXPECT_EQ(t.failure->kind, FailureKind::Reason);
        EXPECT_EQ(test::error_of(t), QString::fromUtf8(cases[i].error));
        const FailureReason r = explain_failure(*t.failure, true);
        EXPECT_EQ(r.cause, QString::fromUtf8(cases[i].cause));
        EXPECT_EQ(r.output, cases[i].output);
    }
    // Saved again, the reason stays the one read.
    Task again = back.tasks[0];
    // The record goes through text and back, as it would through a file, so a reason that survives
    // only in memory would not pass.
    const auto reread = task_from_json(Json::parse(to_json(again).dump()));
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->failure, again.failure);
}

// The limits must hold while reading, since a file edited by hand never went through the trimming
// done on a save. The sizes here are far above the limits, and the useful parts sit at both ends
// of the reason and at the end of the log.
TEST(QueueFile, OversizedStoredTextIsCutOnTheWayIn) {
    TempApp app;
    // A hand-made row: a reason of megabytes between our first line and ffmpeg's last words,
    // and a log of a hundred thousand lines, one of them a megabyte long.
    Json row = {{"id", "a"},
                {"input_path", u8(app.write("a.mp4", "not really a video"))},
                {"status", "Failed"}};
    // The filler is one line of 8 << 20, or 8388608, characters. The line that names the cause
    // comes after it, so a cut that kept only the beginning would lose the cause.
    row["error"] = "ffmpeg 退出码 1\n" + std::string(8 << 20, 'x') +
                   "\nInvalid data found when processing input";
    Json log = Json::array();
    for (int i = 0; i < 100000; ++i) {
        // Entry 99990 is the tenth from the end of 100000, so it is among the lines kept and has
        // to be shortened by itself. Placed early in the log, it would be dropped and the length
        // limit would go untested.
        log.push_back(i == 99990 ? std::string(1 << 20, 'y') : "frame= " + std::to_string(i));
    }
    row["log"] = std::move(log);
    const Json doc = {{"version", QUEUE_FILE_VERSION}, {"seq", 1}, {"tasks", {row}}};
    const RestoredQueue back =
        restore_queue(app.write("queue.json", QByteArray::fromStdString(doc.dump())));
    ASSERT_EQ(back.tasks.size(), 1u);
    const Task& t = back.tasks[0];

    // With no error at all, the empty text passes the length check but fails the one on its
    // beginning, so a lost reason still shows.
    const QString error = test::error_of(t).value_or("");
    EXPECT_LE(error.size(), TASK_REASON_CHARS);
    EXPECT_TRUE(error.startsWith("ffmpeg 退出码 1\n"));
    // The first line was checked above, and this cause can only be read from the last one. The cut
    // therefore has to come out of the middle.
    EXPECT_EQ(explain_failure(error, true).cause, "不是视频文件，或格式无法识别")
        << "the cut reason still tells why";

    EXPECT_LE(t.log.size(), TASK_LOG_LINES);
    EXPECT_EQ(log_lines(t.log).last(), "frame= 99999") << "the latest lines are the ones kept";
    for (const QString& line : log_lines(t.log)) {
        EXPECT_LE(line.size(), TASK_LOG_LINE_CHARS);
    }
    // The ellipsis counts towards the limit: TASK_LOG_LINE_CHARS - 1 characters of the line and
    // the mark make exactly TASK_LOG_LINE_CHARS.
    EXPECT_TRUE(log_lines(t.log).contains(QString(TASK_LOG_LINE_CHARS - 1, u'y') + u'…'));
}

// A list edited by hand, or files changed while the program was closed: what a row says of its
// files comes from the disk, a waiting row starts from nothing, a source is listed once, and a
// row whose source is no longer the file its media record describes loses that record.
TEST(QueueFile, RestoredFiguresComeFromTheDiskAndASourceIsListedOnce) {
    TempApp app;
    // A fixed time in the past lets a row state exactly the time its file has. With the time of
    // writing, a match would depend on when the test runs.
    const QDateTime then = QDateTime::fromSecsSinceEpoch(1600000000);
    const auto file = [&](const char* name, int size) {
        const QString path = app.write(name, QByteArray(size, 'v'));
        QFile f(path);
        // Setting a file's time needs the file open. The checks are EXPECT because the lambda
        // returns a value, and gtest's ASSERT macros work only in functions returning void.
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(then, QFileDevice::FileModificationTime));
        return path;
    };
    const QString done_src = file("v/done.mp4", 5000);
    const QString done_out = file("out/done_1.mp4", 1200);
    const QString replaced = file("v/replaced.mp4", 7000);
    const QString touched = file("v/touched.mp4", 3000);
    const QString same = file("v/same.mp4", 4000);
    const qint64 ms = then.toMSecsSinceEpoch();
    MediaInfo media;
    media.duration = 60.0;
    const auto stream = [](int index, const char* kind, const char* language) {
        MediaStream m;
        m.index = index;
        m.kind = kind;
        m.language = language;
        return m;
    };
    // Two sounds are listed, so a record that knows only the first one is visibly poorer than
    // this.
    media.streams = {stream(0, "video", ""), stream(1, "audio", "chi"), stream(2, "audio", "eng")};
    // What a version without the stream list wrote: the first picture and sound only.
    MediaInfo older = media;
    older.streams.clear();
    const QString old_record = file("v/old_record.mp4", 2000);
    // Starts from a record the program would write and then overwrites the figures under test, so
    // a row can claim a size or time its file does not have. Progress is 1.0 in each row, which
    // makes a reset to 0 visible.
    const auto row = [&](const char* id, const QString& input, TaskStatus status, long long size,
                         qint64 mtime, const MediaInfo& m) {
        Json j = queue_record(make(id, 1, input, status));
        j["source_size"] = size;
        j["media"] = to_json(m);
        j["progress"] = 1.0;
        if (mtime != 0) {
            j["source_mtime"] = mtime;
        }
        return j;
    };
    // The row claims a source of 100 bytes and an output of 1, while the files hold 5000 and 1200.
    // The restore must report the sizes on disk and drop the media record, but a Completed row
    // keeps its progress.
    Json done = row("t-done", done_src, TaskStatus::Completed, 100, ms, media);
    done["output_path"] = u8(done_out);
    done["output_size"] = 1;
    const Json rows = Json::array({
        done,
        // A waiting row whose file was replaced by a larger one, and one rewritten in place at
        // the same size.
        row("t-replaced", replaced, TaskStatus::Queued, 100, ms, media),
        row("t-touched", touched, TaskStatus::Paused, 3000, ms - 60000, media),
        row("t-same", same, TaskStatus::Cancelled, 4000, ms, media),
        // Unchanged, but its record lists no streams: encoded by it, the second sound would go.
        row("t-old-record", old_record, TaskStatus::Queued, 2000, ms, older),
        // The same sources again under other ids, one spelled another way.
        row("t-again", replaced, TaskStatus::Queued, 7000, ms, media),
        row("t-spelled", app.path("v/x/../done.mp4"), TaskStatus::Completed, 5000, ms, media),
    });
    const QString path = app.write(
        "queue.json", QByteArray::fromStdString(Json{{"seq", 6}, {"tasks", rows}}.dump()));

    const RestoredQueue back = restore_queue(path);
    // The dropped rows are t-again and t-spelled. The first row for a source wins, even though
    // t-again states the right size of 7000 and t-replaced does not. The path through "x/.."
    // counts as the same source, although no directory x exists.
    EXPECT_EQ(back.rows_dropped, 2);
    ASSERT_EQ(back.tasks.size(), 5u);
    // Only t-same keeps its media, as its size, time and stream list all hold up. For t-touched
    // the size matches and the time is 60000 ms, one minute, off, and that is enough to lose the
    // record.
    const struct {
        const char* id;
        long long source_size;
        double progress;
        bool media_kept;
    } expected[] = {
        {"t-done", 5000, 1.0, false},       {"t-replaced", 7000, 0.0, false},
        {"t-touched", 3000, 0.0, false},    {"t-same", 4000, 0.0, true},
        {"t-old-record", 2000, 0.0, false},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Task& t = back.tasks[i];
        SCOPED_TRACE(t.id.toStdString());
        EXPECT_EQ(t.id, expected[i].id);
        EXPECT_EQ(t.source_size, expected[i].source_size);
        EXPECT_EQ(t.progress, expected[i].progress);
        EXPECT_EQ(t.media.has_value(), expected[i].media_kept);
    }
    EXPECT_EQ(back.tasks[0].output_size, 1200) << "the output's size is read too";
}

// Two things must agree before a file is deleted: the row has to record a temporary path, and that
// path has to be the one belonging to the row's own output. The files laid out here each break one
// of these conditions or meet both.
TEST(QueueFile, OnlyTheListedTemporaryFilesOfKilledEncodesAreDeleted) {
    TempApp app;
    QDir root(app.root());
    const QString out = app.path("out");
    ASSERT_TRUE(root.mkpath("out"));
    const QString source = app.write("src/clip.mp4", "source");

    // The row that was encoding when the program died, saved the way the program saves it.
    Task encoding = make("t-enc", 1, source, TaskStatus::Encoding);
    encoding.output_path = out + "/clip_1.mp4";
    const QString partial = partial_output_path(*encoding.output_path);
    // The rest of the test spells these names out by hand. If the naming rule changed, the files
    // below would no longer be the ones the restore looks for, so the test stops here.
    ASSERT_EQ(QFileInfo(partial).fileName(), ".clip_1.torvix-part.mp4");
    app.write("out/.clip_1.torvix-part.mp4", "half an output");
    app.write("out/clip_1.mp4", "a file the user put under the final name");
    app.write("out/.other.torvix-part.mp4", "not listed in the queue");
    app.write("out/notes.txt", "unrelated");
    // A row whose recorded temporary name was edited to point at a final output, and one whose
    // temporary-looking name is not its own output's: both are left alone.
    // Each row has a source of its own: the list holds a source once.
    Task edited = make("t-edit", 2, app.write("src/keep.mp4", "source"), TaskStatus::Encoding);
    edited.output_path = out + "/keep_1.mp4";
    app.write("out/keep_1.mp4", "finished output");
    Task foreign = make("t-foreign", 3, app.write("src/mine.mp4", "source"), TaskStatus::Encoding);
    foreign.output_path = out + "/mine_1.mp4";
    // A finished row lists nothing: its temporary name is never touched.
    Task done = make("t-done", 4, app.write("src/done.mp4", "source"), TaskStatus::Completed);
    done.output_path = out + "/done_1.mp4";
    app.write("out/.done_1.torvix-part.mp4", "not this row's business any more");
    app.write("out/.done_1.torvix-part.mp4.pass-0.log", "nor its statistics");
    // Two-pass statistics: the encoding row's go with its temporary output; a row killed in its
    // first pass left nothing else.
    app.write("out/.clip_1.torvix-part.mp4.pass-0.log", "stats");
    app.write("out/.clip_1.torvix-part.mp4.pass-0.log.mbtree", "stats");
    // No temporary output is written for this row, only its statistics, so the clean-up cannot
    // depend on finding the output first.
    Task first_pass =
        make("t-pass1", 5, app.write("src/first.mp4", "source"), TaskStatus::Encoding);
    first_pass.output_path = out + "/first_1.mp4";
    app.write("out/.first_1.torvix-part.mp4.pass.x265", "stats");
    app.write("out/.first_1.torvix-part.mp4.pass.x265.cutree.temp", "stats");

    // The document is put together by hand, since two of the records are altered after
    // queue_record has made them.
    Json doc = Json::object();
    doc["seq"] = 5;
    doc["tasks"] = Json::array({queue_record(encoding), queue_record(edited), queue_record(foreign),
                                queue_record(done), queue_record(first_pass)});
    // The path is recorded for the row being encoded and left out for the finished one. Without it
    // in the record, the files of done_1 stay, although their names fit the pattern.
    EXPECT_EQ(doc["tasks"][0]["partial_path"], u8(partial));
    EXPECT_FALSE(doc["tasks"][3].contains("partial_path"));
    doc["tasks"][1]["partial_path"] = u8(out + "/keep_1.mp4");
    doc["tasks"][2]["partial_path"] = u8(out + "/.other.torvix-part.mp4");
    const QString path = app.write("queue.json", QByteArray::fromStdString(doc.dump()));

    const RestoredQueue back = restore_queue(path);
    // Five files go but the count is 2, one for the clip_1 row and one for the first_1 row, so
    // statistics files are not counted one by one.
    EXPECT_EQ(back.partials_removed, 2);
    EXPECT_FALSE(QFileInfo::exists(partial));
    for (const char* gone :
         {".clip_1.torvix-part.mp4.pass-0.log", ".clip_1.torvix-part.mp4.pass-0.log.mbtree",
          ".first_1.torvix-part.mp4.pass.x265", ".first_1.torvix-part.mp4.pass.x265.cutree.temp"}) {
        EXPECT_FALSE(QFileInfo::exists(out + "/" + gone)) << gone;
    }
    for (const char* kept : {"clip_1.mp4", ".other.torvix-part.mp4", "notes.txt", "keep_1.mp4",
                             ".done_1.torvix-part.mp4", ".done_1.torvix-part.mp4.pass-0.log"}) {
        EXPECT_TRUE(QFileInfo::exists(out + "/" + kept)) << kept;
    }
    EXPECT_EQ(read_file(source), "source");
    ASSERT_EQ(back.tasks.size(), 5u);
    EXPECT_EQ(back.tasks[0].status, TaskStatus::Queued);
    // The row waits again but keeps the output path it had, even though its temporary file is
    // gone.
    EXPECT_EQ(back.tasks[0].output_path, *encoding.output_path);
}

// An id or number used twice would make two rows look like one, so the list has to carry the
// restored count on. This works in memory alone, with no file involved.
TEST(QueueFile, RestoredIdsAndNumbersAreNeverHandedOutAgain) {
    TaskList list;
    std::vector<Task> kept;
    Task t = make("t-old", 40, "/v/a.mp4", TaskStatus::Completed);
    kept.push_back(t);
    list.restore(std::move(kept), 40);
    EXPECT_EQ(list.index_of("t-old"), 0);
    const Task fresh = list.make_task("/v/b.mp4", "", 1);
    // The restored count was 40 and the next task takes 40 + 1. The count itself moves to 41 as
    // well, which the last check relies on.
    EXPECT_EQ(fresh.seq, 41);
    // The empty list replaces the rows, but the count takes the larger of 41 and 3.
    list.restore({}, 3);
    EXPECT_EQ(list.seq, 41) << "an older file never turns the count back";
}

}  // namespace
}  // namespace torvix
