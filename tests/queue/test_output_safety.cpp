// The scheduler with real encode workers, from the point of view of the files on disk: outputs
// appear under their final name only when complete and checked, no existing file is ever
// replaced or deleted, and a result shorter than asked fails with the reason.
#include "core/partial_output.h"
#include "ffmpeg/failure_reason.h"
#include "queue/scheduler_fixture.h"
#include "support/failure_words.h"
#include "table/log_text.h"
#include "table/task_info.h"

#if defined(__linux__)
#include <sys/mount.h>
#endif
#include <QRegularExpression>
#include <QStorageInfo>

namespace torvix {
namespace {

using test::SchedulerTest;
using test::wait_until;

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class OutputSafety : public SchedulerTest {
protected:
    // The row's note on its output name in the info dialog; empty when it shows none.
    QString output_note(const QString& id) {
        for (const InfoSection& sec : info_sections(task(id), settings, run, true, {})) {
            for (const auto& [key, value] : sec.rows) {
                if (key == QStringLiteral("输出说明")) {
                    return value;
                }
            }
        }
        return {};
    }
    // Every name in the output folder, hidden ones included.
    QStringList out_names() const {
        QStringList names = QDir(out_.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
    QObject context_;
};

TEST_F(OutputSafety, ATruncatedSourceFailsWithHowMuchOfTheKeptLengthWasEncoded) {
    const test::FileInfo header = test::ffprobe(test::clips().truncated);
    ASSERT_NEAR(header.duration, 4.0, 0.05) << "the header still claims the whole length";
    struct Case {
        const char* name;
        bool trim;
        const char* expected;  // the kept length as the message shows it
    };
    for (const Case& c : {Case{"whole", false, "4.0"}, Case{"trimmed", true, "3.0"}}) {
        settings.encode.trim = c.trim;
        settings.encode.head_seconds = 0.5;
        settings.encode.tail_seconds = 0.5;
        const QString name = QString::fromUtf8(c.name);
        const QString cut = add(test::clips().truncated, name + "_cut.mp4", header.duration);
        const QString intact = add(test::clips().clip, name + "_intact.mp4");
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return idle(); }));

        const Task& t = task(cut);
        EXPECT_EQ(t.status, TaskStatus::Failed) << c.name;
        const QRegularExpression reason(
            QStringLiteral("^源文件不完整：只压缩了 [0-2]\\.\\d 秒 / ") +
            QString::fromUtf8(c.expected) + QStringLiteral(" 秒$"));
        EXPECT_TRUE(reason.match(test::error_of(t).value_or("")).hasMatch())
            << c.name << ": " << test::error_of(t).value_or("").toStdString();
        EXPECT_TRUE(view.toasts.contains("失败：" + name + "_cut.mp4"));
        EXPECT_FALSE(log_lines(t.log).join('\n').contains("自动重试"))
            << "a shortened result is not retried";
        // The complete file of the same run passes the same check.
        EXPECT_EQ(task(intact).status, TaskStatus::Completed)
            << c.name << ": " << test::error_of(task(intact)).value_or("").toStdString();
    }
    // Only the two complete outputs are on disk: no shortened file, no temporary one.
    EXPECT_EQ(out_names(), (QStringList{"trimmed_intact_1.mp4", "whole_intact_1.mp4"}));
}

TEST_F(OutputSafety, AnEmptyOutputFromAnFfmpegThatExitedWellFails) {
    ASSERT_TRUE(test::replace_program(test::fake_exit_ffmpeg(), app_.path("ffmpeg")));
    test::ScopedEnv empty("FAKE_EMPTY_OUTPUT", "1");
    const QString id = add(test::clips().clip, "a.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(task(id).status, TaskStatus::Failed);
    EXPECT_EQ(test::error_of(task(id)).value_or(""), "输出文件为空");
    EXPECT_TRUE(view.toasts.contains("失败：a.mp4"));
    EXPECT_TRUE(out_names().isEmpty()) << out_names().join(", ").toStdString();
}

// A small tmpfs of the test's own, unmounted again at the end.
class SmallDisk {
public:
    explicit SmallDisk([[maybe_unused]] qint64 bytes) {
#if defined(__linux__)
        const QByteArray dir = QFile::encodeName(dir_.path());
        const QByteArray size = "size=" + QByteArray::number(bytes);
        mounted_ = ::mount("tmpfs", dir.constData(), "tmpfs", 0, size.constData()) == 0;
#endif
    }
    ~SmallDisk() {
#if defined(__linux__)
        if (mounted_) {
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        }
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const {
        return mounted_;
    }
    QString path() const {
        return dir_.path();
    }
    qint64 free_bytes() const {
        return QStorageInfo(dir_.path()).bytesAvailable();
    }
    // Takes space until `left` bytes (rounded down to whole pages) remain free.
    bool fill_until(qint64 left) {
        QFile filler(QDir(dir_.path()).filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly)) {
            return false;
        }
        const QByteArray page(4096, 'x');
        while (free_bytes() - page.size() >= left) {
            if (filler.write(page) != page.size() || !filler.flush()) {
                return false;
            }
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// The size of an MP4's index, its top-level "moov" box.
qint64 moov_size(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    qint64 at = 0;
    while (at + 8 <= f.size()) {
        f.seek(at);
        const QByteArray head = f.read(8);
        const qint64 size = (static_cast<quint8>(head[0]) << 24) |
                            (static_cast<quint8>(head[1]) << 16) |
                            (static_cast<quint8>(head[2]) << 8) | static_cast<quint8>(head[3]);
        if (head.mid(4, 4) == "moov") {
            return size;
        }
        if (size < 8) {
            return 0;
        }
        at += size;
    }
    return 0;
}

TEST_F(OutputSafety, AFullDiskAtTheIndexFailsAsDiskFullAndLeavesNoFile) {
    // Many small frames make an index of tens of KB, which +faststart writes last.
    const QString source = QDir(in_.path()).filePath("many_frames.mp4");
    ASSERT_EQ(test::run_program(test::real_ffmpeg(),
                                {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=96x64:rate=100",
                                 "-f", "lavfi", "-i", "sine=frequency=440", "-t", "20", "-c:v",
                                 "libx264", "-preset", "ultrafast", "-c:a", "aac", source}),
              0);
    // A plain encode, and a target size's two passes.
    for (const SmartMode mode : {SmartMode::Off, SmartMode::TargetSize}) {
        const QString name = mode == SmartMode::Off ? "crf" : "target";
        SCOPED_TRACE(name.toStdString());
        settings.encode.smart_mode = mode;
        settings.encode.target_unit = TargetUnit::Percent;
        settings.encode.target_percent = 60;
        settings.output_dir = out_.path();
        // The same encode with room to spare tells how large the output and its index are.
        const QString roomy = add(source, name + "_roomy.mp4", 20.0);
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return idle(); }));
        ASSERT_EQ(task(roomy).status, TaskStatus::Completed);
        const qint64 whole = QFileInfo(task(roomy).output_path.value_or("")).size();
        const qint64 index = moov_size(task(roomy).output_path.value_or(""));
        ASSERT_GT(index, 16 * 1024) << "the index must span several pages";

        SmallDisk disk(whole + 1024 * 1024);
        if (!disk.mounted()) {
#if defined(__linux__)
            GTEST_SKIP() << "mounting a small tmpfs needs root on Linux (CI runs as root)";
#else
            GTEST_SKIP() << "the small disk is a tmpfs the test mounts, which only Linux has";
#endif
        }
        // Room for the media, not for the index after it.
        ASSERT_TRUE(disk.fill_until(whole - index / 2));
        settings.output_dir = disk.path();
        const QString full = add(source, name + "_full.mp4", 20.0);
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return idle(); }));

        const Task& t = task(full);
        EXPECT_EQ(t.status, TaskStatus::Failed);
        EXPECT_EQ(explain_failure(t.failure.value_or(Failure{}), true).cause, disk_full_text())
            << test::error_of(t).value_or("").toStdString();
        EXPECT_TRUE(view.toasts.contains("失败：" + name + "_full.mp4"));
        // The broken temporary file is gone and nothing took the final name.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    }
}

TEST_F(OutputSafety, SparseFramesCountTheirWholeLengthAsComplete) {
    // A frame every two seconds: ffmpeg's last reported time is the last frame's start, 6 s
    // before the real end; the output itself lasts the whole 20 s.
    const QString source = QDir(in_.path()).filePath("sparse.avi");
    ASSERT_EQ(test::run_program(test::real_ffmpeg(), {"-v", "error", "-f", "lavfi", "-i",
                                                      "testsrc2=size=320x240:rate=0.5", "-t", "20",
                                                      "-c:v", "cinepak", source}),
              0);
    for (const bool trim : {false, true}) {
        settings.encode.trim = trim;
        settings.encode.head_seconds = 2.0;
        settings.encode.tail_seconds = 2.0;
        const QString id = add(source, trim ? "trimmed.avi" : "whole.avi", 20.0);
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return idle(); }, 60000));
        EXPECT_EQ(task(id).status, TaskStatus::Completed)
            << trim << ": " << test::error_of(task(id)).value_or("").toStdString();
        EXPECT_NEAR(test::ffprobe(task(id).output_path.value_or("")).duration, trim ? 16.0 : 20.0,
                    2.01);
    }
}

TEST_F(OutputSafety, AFileSavedAtThePlannedNameDuringTheRunIsKeptAndTheOutputTakesTheNextNumber) {
    // Two sources of the same name from two folders: planned a_1.mp4 and a_2.mp4.
    ASSERT_TRUE(QDir(in_.path()).mkpath("second"));
    const QString first = add(test::clips().clip, "a.mp4");
    const QString second = add(test::clips().clip, "second/a.mp4");
    const QByteArray users = "the user's own file, saved while the run goes";
    QObject::connect(&sched, &Scheduler::encode_started, &context_, [&](const QString& id, bool) {
        if (id == first) {
            write_file(task(first).output_path.value_or(""), users);
        }
    });
    sched.start_queue(settings);
    ASSERT_EQ(task(first).output_path.value_or(""), out_file("a_1.mp4"));
    ASSERT_TRUE(wait_until([&] { return idle(); }));

    EXPECT_EQ(test::read_file(out_file("a_1.mp4")), users);
    for (const QString& id : {first, second}) {
        EXPECT_EQ(task(id).status, TaskStatus::Completed)
            << test::error_of(task(id)).value_or("").toStdString();
    }
    // The next free number that no other file of the run was planned to take.
    EXPECT_EQ(task(first).output_path.value_or(""), out_file("a_3.mp4"));
    EXPECT_EQ(task(second).output_path.value_or(""), out_file("a_2.mp4"));
    EXPECT_EQ(task(first).output_size, QFileInfo(out_file("a_3.mp4")).size());
    EXPECT_NEAR(test::ffprobe(out_file("a_3.mp4")).duration, 2.0, 0.1);
    EXPECT_TRUE(log_lines(task(first).log).contains("「a_1.mp4」已被占用，输出改存为「a_3.mp4」"))
        << log_lines(task(first).log).join('\n').toStdString();
    EXPECT_EQ(out_names(), (QStringList{"a_1.mp4", "a_2.mp4", "a_3.mp4"}));
    // The finished row's info says so as well; the file that got its planned name has no note.
    EXPECT_EQ(output_note(first), "「a_1.mp4」已被占用，输出改存为「a_3.mp4」");
    EXPECT_EQ(output_note(second), "");
    // Queued again, the file has no output and no note until its next encode.
    sched.requeue_tasks({first});
    EXPECT_EQ(output_note(first), "");
}

// A name as long as the system allows, once the output's "_1" is added: the temporary name must
// still fit (255 bytes for a name on Linux), and so must the statistics a two-pass encode keeps
// beside it. The output keeps its full name; nothing else is left in the folder.
TEST_F(OutputSafety, ANameAtTheSystemsLimitIsEncodedUnderItsFullName) {
    struct Case {
        const char* name;
        QString stem;
        bool two_pass;
    };
    const QList<Case> cases{
        {"241 bytes", QString(237, u'a'), false},
        {"253 bytes, Chinese", QString(83, QChar(0x89C6)), false},  // 249 + ".mp4"
        {"241 bytes, held to a size", QString(237, u'b'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.encode.smart_mode = c.two_pass ? SmartMode::TargetSize : SmartMode::Off;
        settings.encode.target_mb = 0.2;
        const QString source = c.stem + QStringLiteral(".mp4");
        const QString output = c.stem + QStringLiteral("_1.mp4");
        ASSERT_LE(output.toUtf8().size(), 255);
        const QString id = add(test::clips().clip, source);
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return idle(); }));
        EXPECT_EQ(task(id).status, TaskStatus::Completed)
            << test::error_of(task(id)).value_or("").toStdString() << "\n"
            << log_lines(task(id).log).join('\n').toStdString();
        EXPECT_EQ(task(id).output_path.value_or(""), out_file(output));
        EXPECT_NEAR(test::ffprobe(out_file(output)).duration, 2.0, 0.1);
        EXPECT_EQ(out_names(), QStringList{output});
        ASSERT_TRUE(QFile::remove(out_file(output)));
    }
}

TEST_F(OutputSafety, StopCancelAndClearDeleteOnlyTheTemporaryFile) {
    const std::pair<const char*, std::function<void(const QString&)>> actions[] = {
        {"stop", [this](const QString&) { sched.stop_queue(); }},
        {"cancel", [this](const QString& id) { sched.cancel_task(id); }},
        {"clear", [this](const QString&) { sched.clear_queue(); }},
    };
    for (const auto& [name, act] : actions) {
        const QString id = add(test::clips().long_clip, QString::fromUtf8(name) + ".mp4", 60.0);
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return encoding(id, 0.01); })) << name;
        const QString planned = task(id).output_path.value_or("");
        const QString partial = partial_output_path(planned);
        EXPECT_TRUE(QFileInfo::exists(partial)) << name << ": ffmpeg writes the temporary name";
        EXPECT_FALSE(QFileInfo::exists(planned)) << name << ": nothing under the final name yet";
        // Somebody saves a file under the planned name meanwhile.
        const QByteArray users = QByteArray("saved during the ") + name;
        write_file(planned, users);

        act(id);
        ASSERT_TRUE(wait_until([&] { return idle(); })) << name;
        EXPECT_EQ(test::read_file(planned), users) << name;
        EXPECT_FALSE(QFileInfo::exists(partial)) << name;
        // Out of the list (as Del does), so that the next start takes only the next file.
        tasks.remove_if([](const Task&) { return true; });
    }
}

TEST_F(OutputSafety, ARunRemovesTheTemporaryFilesAnEarlierRunLeftInTheFoldersItWrites) {
    write_file(out_file(".old_1.torvix-part.mp4"), "left by a crash");
    write_file(out_file("keep.mp4"), "the user's");
    write_file(out_file(".keep_1.mp4"), "the user's, hidden");
    // A folder this run does not write to is not looked at.
    const QString elsewhere = QDir(in_.path()).filePath(".other_1.torvix-part.mp4");
    write_file(elsewhere, "left by a crash");
    add(test::clips().clip, "a.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(out_names(), (QStringList{".keep_1.mp4", "a_1.mp4", "keep.mp4"}));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));

    // Beside the sources the sources' folder is swept, yet never a source, whatever its name.
    settings.output_to_source = true;
    const QString odd = add(test::clips().clip, ".odd.torvix-part.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo::exists(task(odd).input_path));
    EXPECT_EQ(task(odd).status, TaskStatus::Completed)
        << test::error_of(task(odd)).value_or("").toStdString();
}

}  // namespace
}  // namespace torvix
